// The chassis written straight into its pixels (the way a new theme or layout gets it) is the
// chassis painted through a Graphics, pixel for pixel; so are the gradients it writes.
#include "tests/editor/FaceFixture.h"
#include "tests/editor/ContentPaintArtefacts.h"

#include "editor/look/GradientPixels.h"

#include <algorithm>

using namespace qltest;

namespace
{
// Returns the largest difference between two bytes at the same place, so 0 means identical pixels.
// Images of different size give 256, which no pair of bytes can reach. The pixel stride of the
// first image is used for both, so they must share a format.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int worst = 0;
    // Each row is fetched through its own line pointer, since rows may be padded and need not
    // follow one another in memory.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int i = 0; i < a.getWidth() * da.pixelStride; ++i)
            worst = std::max (worst, std::abs ((int) da.getLinePointer (y)[i] - (int) db.getLinePointer (y)[i]));
    return worst;
}

using ChassisTest = FaceFixture;
} // namespace

TEST_F (ChassisTest, WrittenPixelsAreThePaintedChassisForEveryThemeAndLayout)
{
    // Two layouts, six themes and two inversions make 24 chassis, each compared in full.
    for (bool wide : { true, false })
        for (int theme = 0; theme < 6; ++theme)
            for (bool invert : { false, true })
            {
                SCOPED_TRACE (juce::String (wide ? "wide" : "narrow") + " theme " + juce::String (theme)
                              + (invert ? " inverted" : ""));
                face->setWideLayout (wide);
                processor->setTheme (theme, invert);
                // Called after the layout and the processor's theme are set, so that both ways of
                // drawing below start from the same state.
                face->themeChanged();
                const int w = face->ui.designWidth;
                juce::Image painted (juce::Image::ARGB, w, 1000, true), written (juce::Image::ARGB, w, 1000, true);
                {
                    // The block ends the Graphics before the pixels are compared, so all drawing
                    // has reached the image by then.
                    juce::Graphics g (painted);
                    face->paintChassis (g);
                }
                face->paintChassisPixels (written);
                const int difference = largestDifference (written, painted);
                // A non-fatal check: the loop goes on, and each combination that differs leaves
                // its own picture.
                EXPECT_EQ (difference, 0);
                if (difference != 0)
                    writePngArtefact (written, "chassis-written-" + juce::String (wide ? "wide-" : "narrow-")
                                                   + juce::String (theme) + (invert ? "-inverted" : "") + ".png");
            }
}

TEST (GradientPixels, SameAsTheRendererFillingTheGradient)
{
    struct Case
    {
        const char* name;
        juce::ColourGradient gradient;
        juce::Colour under;   // what the image holds before the fill
        juce::Rectangle<int> area;
    };
    juce::ColourGradient threeColours (juce::Colour (0xff203040), 0.0f, 10.0f, juce::Colour (0xffe0d0c0), 0.0f, 170.0f, false);
    // The stop lies 0.3 of the way from y = 10 to y = 170, at y = 58, so the two halves have
    // different slopes.
    threeColours.addColour (0.3, juce::Colour (0xff10ff40));
    // The cases cover what a writer could get wrong: centres between pixels, blending over an
    // existing colour, and areas outside the gradient. In the third, the radius is about 31.6, so
    // most of the area lies beyond the last colour. In the fourth, rows above 92 hold the first
    // colour and the last is never reached.
    const Case cases[] = {
        { "radial, on a clear image", { juce::Colour (0xff1b1d24), 70.0f, 0.0f, juce::Colour (0xff07080b), 1270.0f, 700.0f, true },
          juce::Colour(), { 0, 0, 300, 200 } },
        { "radial, fractional centre, translucent, over colour",
          { juce::Colour (0x80ff8020), 33.25f, 61.5f, juce::Colour (0x10000000), 120.75f, 150.0f, true },
          juce::Colour (0xff304050), { 5, 7, 280, 180 } },
        { "radial, reaching past its edge", { juce::Colour (0xffffffff), 150.0f, 100.0f, juce::Colour (0xff000000), 180.0f, 110.0f, true },
          juce::Colour(), { 0, 0, 300, 200 } },
        { "vertical, opaque", juce::ColourGradient::vertical (juce::Colour (0xff25262d), 92.0f, juce::Colour (0xff17181d), 900.0f),
          juce::Colour (0xff102030), { 10, 0, 200, 200 } },
        { "vertical, short and fractional", juce::ColourGradient::vertical (juce::Colour (0xffff0000), 20.5f, juce::Colour (0xff0000ff), 41.25f),
          juce::Colour(), { 0, 0, 300, 200 } },
        { "vertical, translucent, over colour", juce::ColourGradient::vertical (juce::Colour (0x99000000), 50.0f, juce::Colour (0x00000000), 60.0f),
          juce::Colour (0xff808080), { 0, 40, 300, 40 } },
        { "vertical, three colours", threeColours, juce::Colour(), { 0, 0, 300, 200 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image painted (juce::Image::ARGB, 300, 200, true), written (juce::Image::ARGB, 300, 200, true);
        painted.clear (painted.getBounds(), c.under);
        written.clear (written.getBounds(), c.under);
        {
            juce::Graphics g (painted);
            g.setGradientFill (c.gradient);
            g.fillRect (c.area);
        }
        // Two rectangles, to check that pieces of an area are each what the whole fill gives.
        juce::RectangleList<int> area (c.area);
        // An area of 300 by 200 becomes a frame around a middle of 220 by 140. Where the area is
        // only 40 high the middle is empty, and the pieces still add up to the whole.
        area.subtract (c.area.reduced (40, 30));
        area.add (c.area.reduced (40, 30));
        if (c.gradient.isRadial)
            qlui::fillRadialGradient (written, c.gradient, area);
        else
            EXPECT_TRUE (qlui::fillVerticalGradient (written, c.gradient, area));
        EXPECT_EQ (largestDifference (written, painted), 0);
    }

    // A slanted gradient is not written at all.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    // Both ends differ in x and y, so the function returns false. The image must then be
    // untouched, which leaves a caller free to paint the gradient another way.
    EXPECT_FALSE (qlui::fillVerticalGradient (image, { juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 30.0f, 40.0f, false },
                                              juce::RectangleList<int> (image.getBounds())));
    EXPECT_EQ (largestDifference (image, juce::Image (juce::Image::ARGB, 40, 40, true)), 0);
}

// Below full size the chassis is the full-size one scaled down bilinearly: each target pixel
// centred on its place in the source, weights in 256ths, each channel rounded after the rows'
// mix and again after the columns'.
TEST_F (ChassisTest, AChassisBelowFullSizeIsTheFullOneScaledBilinearly)
{
    for (bool wide : { true, false })
    {
        SCOPED_TRACE (wide ? "wide" : "narrow");
        face->setWideLayout (wide);
        const int sw = face->ui.designWidth, sh = 1000;
        juce::Image full (juce::Image::ARGB, sw, sh, true);
        face->paintChassisPixels (full);
        // The narrow width, 1248, gives 998.4 and is rounded to 998, so the horizontal ratio is
        // not exactly 0.8. The expected values below use the rounded sizes.
        const int tw = juce::roundToInt ((float) sw * 0.8f), th = 800;
        const auto& scaled = face->chassisLayer (tw, th, 0.8f);
        ASSERT_EQ (scaled.getBounds(), juce::Rectangle<int> (0, 0, tw, th));

        const juce::Image::BitmapData src (full, juce::Image::BitmapData::readOnly), dst (scaled, juce::Image::BitmapData::readOnly);
        // Finds the first of two neighbouring source pixels and the weight of the second. From
        // 1000 to 800, target 0 lands at 0.5 * 1.25 - 0.5 = 0.125: first 0, weight 32. Target 799
        // lands at 998.875: first 998, weight 224.
        auto place = [] (int i, int from, int to, int& first, int& weight)
        {
            const double u = juce::jlimit (0.0, (double) (from - 1), ((double) i + 0.5) * (double) from / (double) to - 0.5);
            // Stops at from - 2 so that first + 1 is still inside the source; the very last pixel
            // would be reached with weight 256.
            first = juce::jmin ((int) u, from - 2);
            weight = juce::roundToInt ((u - (double) first) * 256.0);
        };
        // Mismatches are counted and checked once, since a check for each byte of some million
        // pixels could flood the log.
        int mismatches = 0;
        for (int y = 0; y < th; ++y)
        {
            int y0, wy;
            place (y, sh, th, y0, wy);
            for (int x = 0; x < tw; ++x)
            {
                int x0, wx;
                place (x, sw, tw, x0, wx);
                // An opaque layer keeps the colour channels alone.
                for (int c = 0; c < dst.pixelStride; ++c)
                {
                    auto column = [&] (int sx)
                    {
                        // The source is ARGB, hence the fixed 4, whatever the stride of the layer.
                        // Adding 128 before the shift rounds to nearest: 10 and 20 with weight 32
                        // give 2880 + 128 = 3008, and 3008 >> 8 is 11.
                        return (src.getLinePointer (y0)[sx * 4 + c] * (256 - wy) + src.getLinePointer (y0 + 1)[sx * 4 + c] * wy + 128) >> 8;
                    };
                    const int expected = (column (x0) * (256 - wx) + column (x0 + 1) * wx + 128) >> 8;
                    mismatches += dst.getPixelPointer (x, y)[c] != expected ? 1 : 0;
                }
            }
        }
        EXPECT_EQ (mismatches, 0);
    }
}
