// The panels' soft shadows: the fast, cached blur paints exactly what juce::DropShadow paints.
#include "tests/TestSupport.h"
#include "editor/look/Look.h"

#include <algorithm>

namespace
{
// r, offset and clip are in units before scale, because paintShadow sets the transform first. At
// scale 2 the 110 by 90 panel covers 220 by 180 pixels.
struct ShadowCase
{
    const char* name;
    juce::Rectangle<float> r;
    float corner;
    int radius;
    juce::Point<int> offset;
    juce::Colour colour;
    float scale;                 // transform on the target, as a HiDPI frame has
    juce::Rectangle<int> clip;   // empty: the whole image
};

juce::Image paintShadow (const ShadowCase& c, bool reference)
{
    // The false leaves the pixels unset, so the clear below is what gives both paintings the same
    // start. The software image type keeps JUCE's own renderer on every platform, so an exact
    // comparison does not depend on a native one.
    juce::Image image (juce::Image::ARGB, 420, 320, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour (0xff202830));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (c.scale));
    if (! c.clip.isEmpty())
        g.reduceClipRegion (c.clip);
    if (reference)
    {
        juce::Path path;
        path.addRoundedRectangle (c.r, c.corner);
        juce::DropShadow (c.colour, c.radius, c.offset).drawForPath (g, path);
    }
    else
    {
        qlui::drawRoundedShadow (g, c.r, c.corner, c.colour, c.radius, c.offset);
    }
    return image;
}

// Returns the largest gap in a single channel, not a sum: red off by 3 and blue off by 5 gives 5.
// Zero therefore means that every pixel is identical. The loops run over a's bounds, so both
// images must have the same size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return worst;
}
} // namespace

TEST (LookShadow, SameAsTheDropShadowPixelForPixel)
{
    // The first shadow stays inside the 420 by 320 image: the panel's bottom at 220 plus offset 16
    // plus radius 34 is 270. The last panel runs past both edges, to 580 and 480, so its shadow is
    // cut by the image instead of by a clip.
    const ShadowCase cases[] = {
        { "panel, deep", { 60.0f, 40.0f, 220.0f, 180.0f }, 24.0f, 34, { 0, 16 }, juce::Colour (0x8c000000), 1.0f, {} },
        { "panel, close", { 60.0f, 40.0f, 220.0f, 180.0f }, 24.0f, 6, { 0, 2 }, juce::Colour (0x6622344a), 1.0f, {} },
        { "fractional place", { 50.5f, 33.25f, 101.75f, 90.0f }, 13.0f, 9, { -3, 5 }, juce::Colour (0xff000000), 1.0f, {} },
        { "odd radius, no corner", { 100.0f, 100.0f, 40.0f, 30.0f }, 0.0f, 1, { 2, 2 }, juce::Colour (0x80ff0000), 1.0f, {} },
        { "clipped", { 60.0f, 40.0f, 220.0f, 180.0f }, 24.0f, 34, { 0, 16 }, juce::Colour (0x8c000000), 1.0f, { 0, 0, 150, 120 } },
        { "twice the pixels", { 30.0f, 20.0f, 110.0f, 90.0f }, 24.0f, 34, { 0, 16 }, juce::Colour (0x33000000), 2.0f, {} },
        { "off the image", { 380.0f, 280.0f, 200.0f, 200.0f }, 24.0f, 6, { 0, 2 }, juce::Colour (0xff000000), 1.0f, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = paintShadow (c, true);
        EXPECT_EQ (largestDifference (paintShadow (c, false), expected), 0);
        // Same case, second call: a mask stored by the first call can be reused here, so a wrong
        // store or lookup shows up even if the first painting was right.
        EXPECT_EQ (largestDifference (paintShadow (c, false), expected), 0) << "from the kept mask";
    }

    // A kept mask tinted in another colour is that colour's shadow.
    auto other = cases[0];
    other.colour = juce::Colour (0x33ffffff);
    EXPECT_EQ (largestDifference (paintShadow (other, false), paintShadow (other, true)), 0);
}

// The framed panel as it was painted before its shadows were cached and its core skipped.
namespace
{
// The order matters: both shadows go down first so that the gradient fill covers their part inside
// the panel, and the two edge lines come last, over the fill.
void referenceChrome (juce::Graphics& g, juce::Rectangle<float> r, float corner, const qlui::Theme& t)
{
    juce::Path path;
    path.addRoundedRectangle (r, corner);
    juce::DropShadow (t.shadow.withAlpha (t.dark ? 0.55f : 0.2f), 34, { 0, 16 }).drawForPath (g, path);
    juce::DropShadow (t.shadow.withAlpha (t.dark ? 0.4f : 0.1f), 6, { 0, 2 }).drawForPath (g, path);
    g.setGradientFill (juce::ColourGradient::vertical (t.chromeTop, r.getY(), t.chromeBottom, r.getBottom()));
    g.fillPath (path);
    g.setColour (juce::Colour (t.dark ? 0x12ffffffu : 0xffffffffu));
    // Both lines are inset by the corner so they stay on the straight part of the edge: a panel
    // from 24 to 160 with corner 24 gets a line from 48 to 136.
    g.drawLine (r.getX() + corner, r.getY() + 1.0f, r.getRight() - corner, r.getY() + 1.0f, 1.2f);
    g.setColour (juce::Colour (0x0d000000));
    g.drawLine (r.getX() + corner, r.getBottom() - 1.0f, r.getRight() - corner, r.getBottom() - 1.0f, 1.0f);
}
} // namespace

TEST (LookShadow, FramedPanelUnchangedAtEveryDensityAndChassis)
{
    // The panels stand close enough for their shadows to overlap: the first ends at 160, and a
    // radius of 34 carries its shadow past 180, where the second begins. Both paintings must
    // therefore go through them in the same order.
    const juce::Rectangle<float> panels[] = { { 24.0f, 22.0f, 136.0f, 208.0f }, { 180.0f, 30.0f, 200.0f, 60.0f },
                                              { 190.0f, 120.0f, 40.0f, 40.0f } };
    // Density 1.25 puts edges between pixels, as 22 * 1.25 = 27.5, so the antialiased rim of a
    // panel is compared too.
    for (float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
        for (bool light : { false, true })
        {
            SCOPED_TRACE (juce::String (scale) + (light ? " light" : " dark"));
            qlui::Theme theme;
            qlui::applyThemePreset (theme, 2, light);
            auto paint = [&] (bool reference)
            {
                juce::Image image (juce::Image::ARGB, juce::roundToInt (420.0f * scale), juce::roundToInt (300.0f * scale),
                                   true, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (theme.backdrop);
                g.fillAll();
                for (const auto& r : panels)
                {
                    if (reference)
                        referenceChrome (g, r, 24.0f, theme);
                    else
                        qlui::drawHeaderChrome (g, r, 24.0f, theme);
                }
                return image;
            };
            EXPECT_EQ (largestDifference (paint (false), paint (true)), 0);
        }
}

// A pill's glow and inner shadow, filled only where they reach, paint what filling the whole pill painted.
namespace
{
void referencePill (juce::Graphics& g, juce::Rectangle<float> r, float corner, const qlui::Theme& t, float glow)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour (t.well);
    g.fillRoundedRectangle (r, corner);
    // The glow is radial, centred on the middle of the top edge and gone at 0.9 of the height. A
    // glow of 0.8 becomes alpha 204, and on a pill 157 high it fades out 141.3 units from that
    // point.
    g.setGradientFill (juce::ColourGradient (t.accent1.withAlpha ((juce::uint8) juce::roundToInt (glow * 255.0f)), x + w / 2.0f, y,
                                             t.accent1.withAlpha ((juce::uint8) 0), x + w / 2.0f, y + 0.9f * h, true));
    g.fillRoundedRectangle (r, corner);
    // The inner shadow fades to nothing 10 units below the top, whatever the height. On a pill 6
    // high it is cut off while still at 40 percent of its strength.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x99000000), y, juce::Colour (0x00000000), y + 10.0f));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colour (t.dark ? 0x0dffffffu : 0x99ffffffu));
    // This line lies 0.6 below the bottom edge, outside the pill's fill, so limiting the painting
    // to the pill's own bounds would lose part of it.
    g.drawLine (x + corner, y + h + 0.6f, x + w - corner, y + h + 0.6f, 1.0f);
}
} // namespace

TEST (LookShadow, PillsUnchangedWhereverTheirGradientsReach)
{
    // The shapes decide where the glow ends: it covers 141.3 of the 194 units to either end of the
    // first pill, but passes the sides of the 40 wide one, with a reach of 72 against 20. The last
    // pill is lower than the inner shadow is deep.
    const juce::Rectangle<float> pills[] = { { 16.0f, 14.0f, 388.0f, 157.0f }, { 20.5f, 190.25f, 93.333f, 36.0f },
                                             { 150.0f, 200.0f, 40.0f, 80.0f }, { 220.0f, 190.0f, 96.0f, 6.0f } };
    for (float scale : { 1.0f, 1.5f })
        for (float glow : { 0.0f, 0.1f, 0.8f })
        {
            SCOPED_TRACE (juce::String (scale) + " glow " + juce::String (glow));
            qlui::Theme theme;
            qlui::applyThemePreset (theme, 4, false);
            auto paint = [&] (bool reference)
            {
                juce::Image image (juce::Image::ARGB, juce::roundToInt (420.0f * scale), juce::roundToInt (300.0f * scale),
                                   true, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (juce::Colour (0xff30343d));
                g.fillAll();
                for (const auto& r : pills)
                {
                    if (reference)
                        referencePill (g, r, 11.0f, theme, glow);
                    else
                        qlui::drawPill (g, r, 11.0f, theme, glow);
                }
                return image;
            };
            EXPECT_EQ (largestDifference (paint (false), paint (true)), 0);
        }
}
