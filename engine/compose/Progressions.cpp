/*
 * Turns a style, key and mood into four chords. A row of scale degrees is drawn from the minor or
 * major table, then each degree becomes a triad of the key. One stream seeded from the session
 * seed serves both the row and the later chord changes, so the row must be drawn first.
 */
#include "engine/compose/Progressions.h"

#include "engine/compose/ScaleTheory.h"
#include "engine/compose/Seeds.h"

namespace ql
{
std::vector<int> minorProgressionCandidates (int style)
{
    switch (style)
    {
        // A repeated index counts twice: styles 1 and 2 draw row 0 two times in six.
        case 0: case 4:  return { 1, 2, 4, 6, 9, 5 };
        case 1: case 2:  return { 0, 0, 1, 3, 5, 9 };
        case 3: case 6:  return { 3, 5, 8, 0, 7 };
        case 8: case 10: return { 6, 3, 7, 0 };
        case 11:         return { 6, 3, 0, 7 };
        default:         return { 0, 1, 3, 5, 7, 8 };
    }
}

std::vector<Chord> pickProgression (int style, int root, bool minor, int mood, std::uint32_t seed,
                                    float creativity)
{
    // A sad prompt gives minor harmony on the same root, even in a major key.
    const bool minorBranch = mood < 0 || minor;
    Rng rng (streamSeed (seed, kSaltProgression));

    Progression degrees;
    if (minorBranch)
    {
        auto candidates = minorProgressionCandidates (style);
        // Adding every row keeps the style's own rows likelier: for style 0, row 1 then holds 2 of
        // 16 entries.
        if (creativity > 0.8f)
            for (int i = 0; i < (int) kMinorProgressions.size(); ++i)
                candidates.push_back (i);
        degrees = kMinorProgressions[(size_t) candidates[(size_t) rng.nextIndex ((int) candidates.size())]];
    }
    else
    {
        degrees = kMajorProgressions[(size_t) rng.nextIndex ((int) kMajorProgressions.size())];
    }

    const bool latinDominant = style == 8 || style == 10 || style == 11;
    std::vector<Chord> chords;
    chords.reserve (4);
    for (int degree : degrees)
    {
        auto chord = degreeChord (root, minorBranch, degree);
        // The minor fifth degree often borrows the major (dominant) chord.
        if (minorBranch && degree == 4)
        {
            // The Latin styles always take the major chord and draw nothing.
            if (latinDominant)
                chord.quality = 0;
            else if (rng.nextUnit() < 0.25f)
                chord.quality = 0;
        }
        chords.push_back (chord);
    }
    return chords;
}
} // namespace ql
