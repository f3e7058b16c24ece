/*
 * Checks that the maker's logo is a valid 500 by 200 image with a clear corner and opaque strokes,
 * then paints it on a dark ground and keeps that as a picture.
 */
#include "tests/TestSupport.h"
#include "tests/editor/ContentPaintArtefacts.h"

#include "editor/face/paint/Logo.h"

TEST (ContentPaintLogo, IsOurOwnDrawingAtItsSizeAndShared)
{
    const auto logo = qlui::makerLogoImage();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 500);
    EXPECT_EQ (logo.getHeight(), 200);
    // Equal pixel data pointers mean both calls share one image, not two drawings that look alike.
    EXPECT_EQ (logo.getPixelData(), qlui::makerLogoImage().getPixelData());
    EXPECT_TRUE (logo.getPixelAt (5, 5).isTransparent());
    EXPECT_GT (logo.getPixelAt (300, 68).getAlpha(), 200);   // inside the top bar
    EXPECT_GT (logo.getPixelAt (74, 100).getAlpha(), 200);   // the monogram's upright

    juce::Image onBox (juce::Image::ARGB, 500, 200, true);
    {
        juce::Graphics g (onBox);
        g.fillAll (juce::Colour (0xff0b0a10));
        g.drawImageAt (logo, 0, 0);
    }
    EXPECT_TRUE (qltest::writePngArtefact (onBox, "face-logo.png"));
}
