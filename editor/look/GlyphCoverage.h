#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zep
{
// Which characters a TrueType font maps to a glyph of its own, read from the font's character
// map (formats 4 and 12). Platform text engines draw the missing-glyph box, or borrow from a
// system font, for characters outside it; this answers the same on every platform.
class GlyphCoverage
{
public:
    GlyphCoverage() = default;
    GlyphCoverage (const void* fontData, size_t size);

    bool covers (juce::juce_wchar c) const;
    bool isValid() const { return ! ranges.empty(); }

private:
    struct Range { juce::uint32 first, last; };
    std::vector<Range> ranges; // sorted, characters with a non-zero glyph
};
} // namespace zep
