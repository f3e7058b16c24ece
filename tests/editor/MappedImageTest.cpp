// Pictures in pages of their own paint, copy, convert and clip as software images do.
#include "tests/TestSupport.h"

#include "editor/look/MappedImage.h"

namespace
{
// The gradient fades to a partly transparent colour and the rectangle has fractional edges, so the
// result depends on blending and edge coverage as well as on plain fills.
void paintSomething (juce::Image& image)
{
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffff7a1a), 0.0f, 0.0f, juce::Colour (0x608a2be2), 90.0f, 40.0f, false));
    g.fillRoundedRectangle (3.5f, 2.25f, 80.0f, 30.0f, 9.0f);
    g.setColour (juce::Colours::white);
    g.drawText ("QUELD", juce::Rectangle<float> (10.0f, 5.0f, 70.0f, 20.0f), juce::Justification::centred);
}

int differing (const juce::Image& a, const juce::Image& b)
{
    // A different size or format gives -1, which fails both the checks for 0 and the check for
    // more than 100.
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y);
    return n;
}
} // namespace

TEST (MappedImage, BehavesAsASoftwareImage)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        SCOPED_TRACE ((int) format);
        // Odd widths: lines padded to four bytes as JUCE's own.
        juce::Image mapped (format, 91, 37, false, qlui::MappedImageType());
        // A line of 91 pixels takes 273 bytes in RGB and 91 in SingleChannel, neither a multiple
        // of four, so padding matters in both.
        juce::Image software (format, 91, 37, true, juce::SoftwareImageType());
        ASSERT_TRUE (mapped.isValid());
        EXPECT_EQ (differing (mapped, software), 0); // starts cleared even when not asked to
        paintSomething (mapped);
        paintSomething (software);
        EXPECT_EQ (differing (mapped, software), 0);
        // Two pictures left blank would also compare equal, so this proves that the painting
        // reached the pixels.
        EXPECT_GT (differing (mapped, juce::Image (format, 91, 37, true)), 100);

        const auto copy = mapped.createCopy();
#if JUCE_LINUX
        // Type IDs are compared because createType() hands back a new object on each call.
        EXPECT_EQ (copy.getPixelData()->createType()->getTypeID(), qlui::MappedImageType().getTypeID());
#endif
        EXPECT_EQ (differing (copy, software), 0);
        EXPECT_EQ (differing (mapped.convertedToFormat (juce::Image::ARGB), software.convertedToFormat (juce::Image::ARGB)), 0);
        const juce::Rectangle<int> part (7, 5, 40, 20);
        // The part lies wholly inside the 91 x 37 picture, and createCopy() turns the shared
        // section into pixels of its own.
        EXPECT_EQ (differing (mapped.getClippedImage (part).createCopy(), software.getClippedImage (part).createCopy()), 0);

        // Drawn into another picture as a software image is.
        juce::Image into (juce::Image::ARGB, 91, 37, true), reference (juce::Image::ARGB, 91, 37, true);
        // The offset pushes two columns and three rows past the target's edge, so clipping is
        // covered too.
        juce::Graphics (into).drawImageAt (mapped, 2, 3);
        juce::Graphics (reference).drawImageAt (software, 2, 3);
        EXPECT_EQ (differing (into, reference), 0);
    }
}
