/*
 * Reads a font file's own character map and keeps the characters it covers as sorted ranges. The
 * constructor finds the cmap table, picks a Unicode subtable and collects the characters that map
 * to a real glyph. covers then answers by binary search. The reads go through Reader, which checks
 * them against the size of the data.
 */
#include "editor/look/GlyphCoverage.h"

#include <algorithm>

namespace zep
{
namespace
{
// Reads big-endian numbers. A read that would pass the end gives 0, so a truncated font leads to
// missing entries instead of an access outside the data.
struct Reader
{
    const juce::uint8* data;
    size_t size;

    // Comparing with size - offset avoids a sum that could wrap around. With size 10, offset 9 and
    // 2 bytes, 2 exceeds 1 and the read is refused.
    bool has (size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
    juce::uint32 u16 (size_t o) const { return has (o, 2) ? (juce::uint32) ((data[o] << 8) | data[o + 1]) : 0; }
    juce::uint32 u32 (size_t o) const
    {
        return has (o, 4) ? ((juce::uint32) data[o] << 24) | ((juce::uint32) data[o + 1] << 16)
                                | ((juce::uint32) data[o + 2] << 8) | (juce::uint32) data[o + 3]
                          : 0;
    }
};
} // namespace

GlyphCoverage::GlyphCoverage (const void* fontData, size_t size)
{
    const Reader r { static_cast<const juce::uint8*> (fontData), size };

    size_t cmap = 0;
    const auto numTables = r.u16 (4);
    for (juce::uint32 i = 0; i < numTables; ++i)
    {
        // Table records are 16 bytes long and follow a 12 byte header; the table's position is at
        // byte 8 of the record.
        const size_t record = 12 + 16 * (size_t) i;
        if (r.u32 (record) == 0x636d6170) // 'cmap'
            cmap = r.u32 (record + 8);
    }
    if (cmap == 0)
        return;

    // Prefer the full Unicode map (format 12), else the basic plane one (format 4).
    size_t format12 = 0, format4 = 0;
    const auto subtables = r.u16 (cmap + 2);
    for (juce::uint32 i = 0; i < subtables; ++i)
    {
        const size_t record = cmap + 4 + 8 * (size_t) i;
        const auto platform = r.u16 (record), encoding = r.u16 (record + 2);
        // Subtable offsets count from the start of the cmap table, not of the file.
        const size_t offset = cmap + r.u32 (record + 4);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (! unicode)
            continue;
        const auto format = r.u16 (offset);
        if (format == 12 && format12 == 0) format12 = offset;
        if (format == 4 && format4 == 0) format4 = offset;
    }

    if (format12 != 0)
    {
        const auto groups = r.u32 (format12 + 12);
        // The group count comes from the font, so the loop also stops where the data ends.
        for (juce::uint32 i = 0; i < groups && r.has (format12 + 16 + 12 * (size_t) i, 12); ++i)
        {
            const size_t g = format12 + 16 + 12 * (size_t) i;
            const auto first = r.u32 (g), last = r.u32 (g + 4), glyph = r.u32 (g + 8);
            if (last < first)
                continue;
            // A group starting at glyph 0 maps its first character to the missing glyph.
            const auto from = glyph == 0 ? first + 1 : first;
            // A group holding just the missing glyph is dropped: first and last 0x20 with glyph 0
            // give from 0x21, beyond last.
            if (from <= last)
                ranges.push_back ({ from, last });
        }
    }
    else if (format4 != 0)
    {
        const auto segCount = r.u16 (format4 + 6) / 2;
        // The arrays follow one another, with 2 unused bytes after the end codes. Three segments
        // put ends at 14, starts at 22, deltas at 28 and range offsets at 34.
        const size_t ends = format4 + 14, starts = ends + 2 * (size_t) segCount + 2;
        const size_t deltas = starts + 2 * (size_t) segCount, rangeOffsets = deltas + 2 * (size_t) segCount;
        for (juce::uint32 s = 0; s < segCount; ++s)
        {
            const auto end = r.u16 (ends + 2 * s), start = r.u16 (starts + 2 * s);
            const auto delta = r.u16 (deltas + 2 * s);
            const size_t rangeOffsetAt = rangeOffsets + 2 * (size_t) s;
            const auto rangeOffset = r.u16 (rangeOffsetAt);
            // A start of 0xffff marks the closing segment, which maps no real character.
            if (start > end || start == 0xffff)
                continue;
            for (juce::uint32 c = start; c <= end; ++c)
            {
                juce::uint32 glyph;
                if (rangeOffset == 0)
                    glyph = (c + delta) & 0xffff;
                else
                {
                    // The range offset counts from the position of its own entry, so that address
                    // is part of the sum.
                    const size_t at = rangeOffsetAt + rangeOffset + 2 * (size_t) (c - start);
                    glyph = r.u16 (at);
                    if (glyph != 0)
                        glyph = (glyph + delta) & 0xffff;
                }
                if (glyph == 0)
                    continue;
                // Neighbouring characters extend the last range, which keeps the list short
                // although characters are tested one by one.
                if (! ranges.empty() && ranges.back().last + 1 == c)
                    ranges.back().last = c;
                else
                    ranges.push_back ({ c, c });
            }
        }
    }

    // The binary search in covers needs ranges ordered by first character, and the font's order is
    // not relied on.
    std::sort (ranges.begin(), ranges.end(), [] (const Range& a, const Range& b) { return a.first < b.first; });
}

bool GlyphCoverage::covers (juce::juce_wchar c) const
{
    const auto code = (juce::uint32) c;
    // Finds the first range starting after the code; the one before it is the candidate. With
    // ranges 32 to 126 and 160 to 255, code 130 steps back to the first and fails, as 130 exceeds
    // 126.
    auto it = std::upper_bound (ranges.begin(), ranges.end(), code,
                                [] (juce::uint32 value, const Range& range) { return value < range.first; });
    if (it == ranges.begin())
        return false;
    --it;
    return code >= it->first && code <= it->last;
}
} // namespace zep
