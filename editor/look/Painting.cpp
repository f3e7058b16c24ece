#include "editor/look/Painting.h"
#include "editor/look/Fonts.h"
#include "editor/look/TrackedText.h"

namespace qlui
{
namespace
{
juce::uint8 alphaOf (float fraction)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0f));
}
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, int justification, float tracking)
{
    g.setColour (colour);
    const auto f = zep::font (size, weight);

    if (tracking > 0.0f)
    {
        zep::drawTrackedText (g, text, area, f, tracking, justification);
        return;
    }

    if (zep::fontCoversText (f, text))
    {
        g.setFont (f);
        g.drawText (text, area, juce::Justification (justification), false);
        return;
    }

    // Symbols Poppins lacks come from the symbol font; laid out and placed as drawText would.
    juce::GlyphArrangement glyphs;
    zep::layoutLine (glyphs, text, f, 0.0f, 0.0f);
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        if (glyphs.getGlyph (i).getRight() > area.getWidth() + 1.0f)
        {
            glyphs.removeRangeOfGlyphs (i, -1);
            break;
        }
    }
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification (justification));
    glyphs.draw (g);
}

void drawHeaderChrome (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t)
{
    juce::Path path;
    path.addRoundedRectangle (r, corner);

    juce::DropShadow (t.shadow.withAlpha (t.dark ? 0.55f : 0.2f), 34, { 0, 16 }).drawForPath (g, path);
    juce::DropShadow (t.shadow.withAlpha (t.dark ? 0.4f : 0.1f), 6, { 0, 2 }).drawForPath (g, path);

    g.setGradientFill (juce::ColourGradient::vertical (t.chromeTop, r.getY(), t.chromeBottom, r.getBottom()));
    g.fillPath (path);

    g.setColour (juce::Colour (t.dark ? 0x12ffffffu : 0xffffffffu));
    g.drawLine (r.getX() + corner, r.getY() + 1.0f, r.getRight() - corner, r.getY() + 1.0f, 1.2f);
    g.setColour (juce::Colour (0x0d000000));
    g.drawLine (r.getX() + corner, r.getBottom() - 1.0f, r.getRight() - corner, r.getBottom() - 1.0f, 1.0f);
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, bool glow, bool raised)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (t.shadow.withAlpha (t.dark ? 0.45f : 0.13f));
    g.fillRoundedRectangle (x - 0.5f, y + 2.0f, juce::jmax (w + 1.0f, 0.0f), juce::jmax (h + 1.0f, 0.0f), corner);

    if (glow)
    {
        g.setColour (t.accent1.withAlpha ((juce::uint8) 36));
        g.fillRoundedRectangle (x - 5.0f, y - 5.0f, juce::jmax (w + 10.0f, 0.0f), juce::jmax (h + 10.0f, 0.0f), corner + 5.0f);
        g.setColour (t.accent1.withAlpha ((juce::uint8) 46));
        g.fillRoundedRectangle (x - 2.5f, y - 2.5f, juce::jmax (w + 5.0f, 0.0f), juce::jmax (h + 5.0f, 0.0f), corner + 2.5f);
    }

    const auto top = raised ? t.cardTop.brighter (0.05f) : t.cardTop;
    g.setGradientFill (juce::ColourGradient::vertical (top, y, t.cardBottom, y + h));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colour (t.dark ? 0x14ffffffu : 0xffffffffu));
    g.drawLine (x + 0.7f * corner, y + 0.8f, x + w - 0.7f * corner, y + 0.8f, 1.0f);

    if (glow)
    {
        g.setColour (t.accent1.withAlpha ((juce::uint8) 166));
        g.drawRoundedRectangle (x + 0.6f, y + 0.6f, juce::jmax (w - 1.2f, 0.0f), juce::jmax (h - 1.2f, 0.0f), corner, 1.5f);
    }
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, float glow)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (t.well);
    g.fillRoundedRectangle (r, corner);

    g.setGradientFill (juce::ColourGradient (t.accent1.withAlpha (alphaOf (juce::jlimit (0.0f, 1.0f, glow))), x + w / 2.0f, y,
                                             t.accent1.withAlpha ((juce::uint8) 0), x + w / 2.0f, y + 0.9f * h, true));
    g.fillRoundedRectangle (r, corner);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x99000000), y, juce::Colour (0x00000000), y + 10.0f));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colour (t.dark ? 0x0dffffffu : 0x99ffffffu));
    g.drawLine (x + corner, y + h + 0.6f, x + w - corner, y + h + 0.6f, 1.0f);
}

void drawAccentBar (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (t.accent1.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle (x - 4.0f, y - 4.0f, juce::jmax (w + 8.0f, 0.0f), juce::jmax (h + 8.0f, 0.0f), corner + 4.0f);

    g.setGradientFill (juce::ColourGradient::horizontal (t.accent1, x, t.accent2, x + w));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colour (0x55ffffff));
    g.drawLine (x + corner, y + 1.0f, x + w - corner, y + 1.0f, 1.0f);
}

void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float q)
{
    g.setColour (colour.withAlpha ((juce::uint8) 64));
    g.fillEllipse (juce::Rectangle<float> (4.0f * q, 4.0f * q).withCentre (centre));
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (2.0f * q, 2.0f * q).withCentre (centre));
    g.setColour (juce::Colour (0xccffffff));
    g.fillEllipse (juce::Rectangle<float> (0.8f * q, 0.8f * q).withCentre (centre - juce::Point<float> (0.25f * q, 0.25f * q)));
}

void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> r, const Theme& t)
{
    const float u = r.getHeight() / 38.0f;
    auto P = [&] (float a, float b) { return juce::Point<float> (r.getX() + a * u, r.getY() + b * u); };

    juce::Path outer;
    outer.startNewSubPath (P (17, 1));
    outer.cubicTo (P (19, 8), P (28, 11), P (28, 22));
    outer.cubicTo (P (28, 28), P (23, 33), P (17, 33));
    outer.cubicTo (P (11, 33), P (6, 28), P (6, 22));
    outer.cubicTo (P (6, 16), P (10, 14), P (11, 9));
    outer.cubicTo (P (12, 13), P (13, 14), P (15, 15));
    outer.cubicTo (P (14, 9), P (15, 5), P (17, 1));
    outer.closeSubPath();

    g.setColour (t.accent1.withAlpha ((juce::uint8) 64));
    g.strokePath (outer, juce::PathStrokeType (6.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setGradientFill (juce::ColourGradient (t.accent2, 0.0f, P (0, 33).y, t.accent3, 0.0f, P (0, 0).y, false));
    g.fillPath (outer);

    juce::Path inner;
    inner.startNewSubPath (P (17, 20));
    inner.cubicTo (P (18, 22), P (22, 24), P (22, 28));
    inner.cubicTo (P (22, 31), P (20, 33), P (17, 33));
    inner.cubicTo (P (14, 33), P (12, 31), P (12, 28));
    inner.cubicTo (P (12, 25), P (14, 24), P (14, 22));
    inner.cubicTo (P (15, 23), P (16, 24), P (17, 20));
    inner.closeSubPath();
    g.setColour (juce::Colour (0xebffffff));
    g.fillPath (inner);
}
} // namespace qlui
