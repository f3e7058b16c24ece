/*
 * Makes three typefaces act as one by splitting text into runs and handing each run to the
 * typeface that can draw it. Measuring and glyph lookup go from characters to a part through
 * partFor; drawing gets only a glyph number back and finds the part again through partOfGlyph.
 * That works because each part's glyph numbers are shifted by its own base on the way out and
 * shifted back before its typeface is asked. Widths, offsets and outlines of a part are all
 * multiplied by the same scale, so layout and drawing agree.
 */
#include "editor/look/FallbackTypeface.h"
#include "editor/look/Fonts.h"

namespace zep
{
namespace
{
// Glyph numbers of the second and third typefaces, clear of any font's own numbers.
constexpr int symbolGlyphBase = 0x1000000;
// Has to stay the highest base, as partOfGlyph tests from the top down.
constexpr int iconGlyphBase = 0x2000000;

// DejaVu's line is shorter than Poppins' for the same em, as in symbolFont.
constexpr float symbolScale = 0.86f;
} // namespace

// The primary typeface must not be null, since its name and style are read here; the symbol and
// icon typefaces may be, and partFor then passes them over.
FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryTypeface, GlyphCoverage primaryMap,
                                    juce::Typeface::Ptr symbolTypeface, GlyphCoverage symbolMap,
                                    juce::Typeface::Ptr iconTypeface)
    : juce::Typeface (primaryTypeface->getName() + " with symbols", primaryTypeface->getStyle()),
      primary { primaryTypeface, 1.0f, 0 },
      symbols { symbolTypeface, symbolScale, symbolGlyphBase },
      icons { iconTypeface, 1.0f, iconGlyphBase },
      primaryCoverage (std::move (primaryMap)),
      symbolCoverage (std::move (symbolMap))
{
}

const FallbackTypeface::Part& FallbackTypeface::partFor (juce::juce_wchar c) const
{
    // Without a readable character map nothing can be said to be lacking, so the primary takes the
    // whole text.
    if (c < 0x80 || c == 0xa0 || ! primaryCoverage.isValid() || primaryCoverage.covers (c))
        return primary;
    // Icons come before symbols, so a drawn icon wins even where the symbol font has the character
    // too.
    if (icons.typeface != nullptr && isIconCharacter (c))
        return icons;
    if (symbols.typeface != nullptr && symbolCoverage.covers (c))
        return symbols;
    // No part has the character: the primary draws its missing-glyph box.
    return primary;
}

const FallbackTypeface::Part& FallbackTypeface::partOfGlyph (int glyphNumber) const
{
    if (glyphNumber >= iconGlyphBase)
        return icons;
    if (glyphNumber >= symbolGlyphBase)
        return symbols;
    return primary;
}

template <typename Function>
void FallbackTypeface::forEachRun (const juce::String& text, Function&& f) const
{
    const Part* runPart = &primary;
    auto runStart = text.getCharPointer();
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto here = p;
        const auto* part = &partFor (p.getAndAdvance());
        if (part != runPart)
        {
            // Text that opens with a symbol changes part at its first character, and this test
            // keeps an empty run from being reported.
            if (here != runStart)
                f (*runPart, juce::String (runStart, here));
            runPart = part;
            runStart = here;
        }
    }
    if (! runStart.isEmpty())
        f (*runPart, juce::String (runStart));
}

// Line metrics come from the primary alone, so a symbol in the text does not change the line's
// height or baseline.
float FallbackTypeface::getAscent() const { return primary.typeface->getAscent(); }
float FallbackTypeface::getDescent() const { return primary.typeface->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const { return primary.typeface->getHeightToPointsFactor(); }
bool FallbackTypeface::isHinted() const { return primary.typeface->isHinted(); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    float width = 0.0f;
    forEachRun (text, [&width] (const Part& part, const juce::String& run)
                { width += part.typeface->getStringWidth (run) * part.scale; });
    return width;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // As the platform typefaces do: offsets start at 0 and hold one more entry than the glyphs.
    xOffsets.add (0.0f);
    float x = 0.0f;
    forEachRun (text, [&] (const Part& part, const juce::String& run)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        part.typeface->getGlyphPositions (run, runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs[i] + part.firstGlyph);
            // Entry i + 1 is where glyph i ends. After a first run 1.2 wide, a symbol 0.5 wide
            // ends at 1.2 + 0.5 * 0.86 = 1.63.
            xOffsets.add (x + runOffsets[i + 1] * part.scale);
        }
        x += (runOffsets.isEmpty() ? 0.0f : runOffsets.getLast()) * part.scale;
    });
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const auto& part = partOfGlyph (glyphNumber);
    if (part.typeface == nullptr || ! part.typeface->getOutlineForGlyph (glyphNumber - part.firstGlyph, path))
        return false;
    if (part.scale != 1.0f)
        path.applyTransform (juce::AffineTransform::scale (part.scale));
    return true;
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                        float fontHeight)
{
    const auto& part = partOfGlyph (glyphNumber);
    if (part.typeface == nullptr)
        return nullptr;
    // The part's scale is applied first, about the glyph's own origin, so it does not shrink the
    // position held in the transform.
    return part.typeface->getEdgeTableForGlyph (glyphNumber - part.firstGlyph,
                                                juce::AffineTransform::scale (part.scale).followedBy (transform),
                                                fontHeight * part.scale);
}

juce::Font withSymbolFallback (const juce::Font& font)
{
    auto* gfx = SharedGfx::getInstance();
    if (gfx == nullptr)
        return font;
    // Null means the typeface is not one of the Poppins three, and the font is returned as it
    // came.
    if (auto typeface = gfx->withSymbols (font.getTypefacePtr()))
        return juce::Font (typeface).withHeight (font.getHeight());
    return font;
}
} // namespace zep
