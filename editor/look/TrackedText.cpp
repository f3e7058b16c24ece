/*
 * Lays text out as a single line of glyphs, spreads them by a tracking distance and places the
 * line in a rectangle. Drawing and fitting both take their widths from the same measurement, so
 * alignment, cutting and the returned width agree.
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
    // Starting from the first glyph with a width, not from 0, keeps the result independent of
    // where the line begins.
    float left = 0.0f, right = 0.0f;
    bool any = false;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (glyph.getBounds().getWidth() <= 0.0f)
            continue;
        const float l = glyph.getLeft(), r = glyph.getRight();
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
    // Tracking counts only between characters: 5 characters at 2 pixels add 8, not 10.
    return lineWidth (glyphs) + tracking * (float) juce::jmax (n - 1, 0);
}

float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, float tracking, int justification)
{
    if (text.isEmpty())
        return 0.0f;

    const float w = measureTrackedText (text, font, tracking);
    float x = area.getX();
    if ((justification & 4) != 0)
        x = area.getX() + area.getWidth() / 2.0f - w / 2.0f;
    else if ((justification & 2) != 0)
        x = area.getX() + area.getWidth() - w;

    // Centres the span from ascent to descent: in an area from 0 to 20, ascent 12 and descent 4
    // put the baseline at 14, so the text spans 2 to 18.
    const float baseline = area.getY() + area.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f;

    juce::GlyphArrangement glyphs;
    layoutLine (glyphs, text, font, x, baseline);
    for (int k = 1; k < glyphs.getNumGlyphs(); ++k)
        glyphs.moveRangeOfGlyphs (k, 1, (float) k * tracking, 0.0f);
    glyphs.draw (g);
    return w;
}

juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // One space per character, so a CR LF pair leaves two.
        out << juce::String::charToString (c < 0x20 || (c >= 0x7f && c < 0xa0) ? (juce::juce_wchar) ' ' : c);
    }
    return out;
}

juce::String fitTrackedText (const juce::String& text, const juce::Font& font, float tracking, float maxWidth)
{
    const auto line = withoutControlCharacters (text);
    if (measureTrackedText (line, font, tracking) <= maxWidth)
        return line;

    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    auto cut = [&] (int n) { return line.substring (0, n).trimEnd() + ellipsis; };

    // The longest start of the line that fits with its ellipsis (widths grow with the length).
    int lo = 0, hi = line.length() - 1;
    while (lo < hi)
    {
        // Rounding up is needed for the loop to end: with lo 3 and hi 4, rounding down would test
        // 3 again forever.
        const int mid = (lo + hi + 1) / 2;
        if (measureTrackedText (cut (mid), font, tracking) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    // At lo 0 this is the ellipsis alone, returned without having been measured.
    return cut (lo);
}
} // namespace zep
