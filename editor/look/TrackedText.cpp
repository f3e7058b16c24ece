/*
 * Measures and draws one line of text with extra space between glyphs. Drawing measures first to
 * find the start x, then lays the line out again there, spreads the glyphs and paints them.
 */
#include "editor/look/TrackedText.h"
#include "editor/look/Fonts.h"

namespace zep
{
namespace
{
// Width of the union of the glyph boxes (x to x + advance), zero-width glyphs skipped.
float lineWidth (juce::GlyphArrangement& glyphs)
{
    float left = 0.0f, right = 0.0f;
    bool any = false;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (glyph.getBounds().getWidth() <= 0.0f)
            continue;
        const float l = glyph.getLeft(), r = glyph.getRight();
        // The first visible glyph sets both ends; starting from 0 would stretch the union to the
        // origin.
        left = any ? juce::jmin (left, l) : l;
        right = any ? juce::jmax (right, r) : r;
        any = true;
    }
    return any ? right - left : 0.0f;
}
} // namespace

float measureTrackedText (const juce::String& text, const juce::Font& font, float tracking)
{
    if (text.isEmpty())
        return 0.0f;
    juce::GlyphArrangement glyphs;
    layoutLine (glyphs, text, font, 0.0f, 0.0f);
    const int n = text.length();
    // Only gaps count: four characters at tracking 2 add 6.
    return lineWidth (glyphs) + tracking * (float) juce::jmax (n - 1, 0);
}

float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, float tracking, int justification)
{
    if (text.isEmpty())
        return 0.0f;

    const float w = measureTrackedText (text, font, tracking);
    float x = area.getX();
    // Centred wins if both bits are set; with neither, the line starts at the left.
    if ((justification & 4) != 0)
        x = area.getX() + area.getWidth() / 2.0f - w / 2.0f;
    else if ((justification & 2) != 0)
        x = area.getX() + area.getWidth() - w;

    const float baseline = area.getY() + area.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f;

    juce::GlyphArrangement glyphs;
    layoutLine (glyphs, text, font, x, baseline);
    // Each glyph is moved once by its own index, so shifts don't add up: glyph 3 at tracking 2
    // moves 6.
    for (int k = 1; k < glyphs.getNumGlyphs(); ++k)
        glyphs.moveRangeOfGlyphs (k, 1, (float) k * tracking, 0.0f);
    glyphs.draw (g);
    return w;
}
} // namespace zep
