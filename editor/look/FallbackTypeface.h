#pragma once

#include "editor/look/GlyphCoverage.h"

#include <juce_graphics/juce_graphics.h>

namespace zep
{
// A Poppins typeface that takes the characters it has no glyph for from the symbol font (and the
// drawn icons), for text JUCE lays out and draws itself: alert windows and text editors. JUCE 7
// has no font fallback of its own. Poppins' glyphs are its own, drawn exactly as before.
class FallbackTypeface : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr primary, GlyphCoverage primaryCoverage,
                      juce::Typeface::Ptr symbols, GlyphCoverage symbolCoverage, juce::Typeface::Ptr icons);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    struct Part
    {
        juce::Typeface::Ptr typeface;
        float scale;
        int firstGlyph; // glyph numbers of this part start here
    };

    const Part& partFor (juce::juce_wchar c) const;
    const Part& partOfGlyph (int glyphNumber) const;

    // Calls f (part, run) for each run of characters one part draws, in order.
    template <typename Function>
    void forEachRun (const juce::String& text, Function&& f) const;

    Part primary, symbols, icons;
    GlyphCoverage primaryCoverage, symbolCoverage;
};

// The font with the same typeface, height and style, falling back to the symbol font for
// characters its Poppins typeface lacks. Fonts of other typefaces come back unchanged.
juce::Font withSymbolFallback (const juce::Font& font);
} // namespace zep
