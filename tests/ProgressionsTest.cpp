/*
 * Tests ql::pickProgression, which turns style, root, mode, mood, seed and creativity into four
 * chords. Fixed cases pin exact results, a sweep over many inputs checks rules that hold whatever
 * the seed picks, and a count over 400 seeds measures which progressions can be reached. A chord
 * is a root and a quality: the root is a pitch class from 0 for C to 11 for B, and the quality is
 * 0 for major or 1 for minor.
 */
#include "tests/TestSupport.h"

#include "engine/compose/Progressions.h"
#include "engine/compose/ScaleTheory.h"

#include <set>

namespace
{
using Chords = std::vector<std::pair<int, int>>;

Chords asPairs (const std::vector<ql::Chord>& chords)
{
    Chords out;
    for (const auto& c : chords)
        out.push_back ({ c.root, c.quality });
    return out;
}

// Builds each row of the major pool at the given root through degreeChord and accepts the
// progression only if all four chords match one row in root and quality. The input needs at least
// four chords, which the caller asserts first.
bool isMajorPoolProgression (const std::vector<ql::Chord>& chords, int root)
{
    for (const auto& p : ql::kMajorProgressions)
    {
        bool same = true;
        for (int i = 0; i < 4; ++i)
        {
            const auto c = ql::degreeChord (root, false, p[(size_t) i]);
            same = same && c.root == chords[(size_t) i].root && c.quality == chords[(size_t) i].quality;
        }
        if (same)
            return true;
    }
    return false;
}
}

// Reference progressions from an independent implementation of the choice and the dominant rule.
TEST (Progressions, GoldenProgressions)
{
    struct Case { int style, root; bool minor; int mood; std::uint32_t seed; float creat; Chords expected; };
    // The first row, with root 9, reads A minor, F, C, G. In the rows about the dominant, the
    // fifth degree is (9 + 7) % 12 = 4, so { 4, 0 } is E major and { 4, 1 } is E minor; within
    // each pair only the seed differs.
    const Case cases[] = {
        { 1, 9, true, 0, 4821u, 0.6f, { { 9, 1 }, { 5, 0 }, { 0, 0 }, { 7, 0 } } },
        { 0, 0, false, 0, 4821u, 0.6f, { { 0, 0 }, { 7, 0 }, { 9, 1 }, { 5, 0 } } },
        { 0, 0, false, -1, 4821u, 0.6f, { { 0, 1 }, { 5, 1 }, { 10, 0 }, { 8, 0 } } }, // sad: C minor harmony
        { 8, 2, true, 1, 77u, 0.9f, { { 2, 1 }, { 2, 1 }, { 10, 0 }, { 0, 0 } } },
        { 4, 5, true, 0, 0xFFFFFFFFu, 0.81f, { { 5, 1 }, { 5, 1 }, { 1, 0 }, { 3, 0 } } },
        { 9, 7, false, 0, 1u, 0.2f, { { 7, 0 }, { 2, 0 }, { 4, 1 }, { 0, 0 } } },
        // The dominant draw: below 0.25 the fifth degree turns major, else it stays minor.
        { 1, 9, true, 0, 33u, 0.6f, { { 9, 1 }, { 5, 0 }, { 2, 1 }, { 4, 0 } } },
        { 1, 9, true, 0, 5u, 0.6f, { { 9, 1 }, { 5, 0 }, { 2, 1 }, { 4, 1 } } },
        { 9, 9, true, 0, 1u, 0.6f, { { 9, 1 }, { 5, 0 }, { 7, 0 }, { 4, 1 } } },
        { 9, 9, true, 0, 8u, 0.6f, { { 9, 1 }, { 5, 0 }, { 7, 0 }, { 4, 0 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (asPairs (ql::pickProgression (c.style, c.root, c.minor, c.mood, c.seed, c.creat)), c.expected)
            << "style " << c.style << " seed " << c.seed;
}

TEST (Progressions, EveryStyleAndMood)
{
    // The sweep covers 14 styles, 12 roots, 2 modes, 3 moods, 3 seeds and 4 creativity values,
    // 12096 combinations in all. The values 0.8 and 0.81 lie on either side of the creativity edge
    // tested further down.
    for (int style = -1; style <= 12; ++style)
        for (int root = 0; root < 12; ++root)
            for (bool minor : { false, true })
                for (int mood : { -1, 0, 1 })
                    for (std::uint32_t seed : { 1u, 4821u, 999998u })
                        for (float creat : { 0.0f, 0.8f, 0.81f, 1.0f })
                        {
                            const auto p = ql::pickProgression (style, root, minor, mood, seed, creat);
                            ASSERT_EQ (p.size(), 4u);
                            // A second call with the same arguments must give the same chords, so
                            // the choice cannot depend on state left by earlier calls.
                            const auto again = ql::pickProgression (style, root, minor, mood, seed, creat);
                            ASSERT_EQ (asPairs (p), asPairs (again));

                            // A sad mood sends even a major key to the minor progressions, so the
                            // major pool check applies only without either condition.
                            const bool minorBranch = minor || mood < 0;
                            for (const auto& c : p)
                            {
                                ASSERT_GE (c.root, 0);
                                ASSERT_LT (c.root, 12);
                                ASSERT_TRUE (c.quality == 0 || c.quality == 1); // never diminished
                            }
                            if (! minorBranch)
                            {
                                ASSERT_TRUE (isMajorPoolProgression (p, root));
                            }
                            else if (style == 8 || style == 10 || style == 11)
                            {
                                for (const auto& c : p)
                                {
                                    // A progression without the fifth degree passes here, since
                                    // the rule is about the chord's quality and not its presence.
                                    if (c.root == (root + 7) % 12)
                                    {
                                        ASSERT_EQ (c.quality, 0); // the dominant is always major
                                    }
                                }
                            }
                        }
}

TEST (Progressions, CandidatesAndCreativityEdge)
{
    // The repeated 0 belongs to the expected list, so removing duplicates would fail here. An
    // unknown style such as 99 gets the list of style 5.
    EXPECT_EQ (ql::minorProgressionCandidates (1), (std::vector<int> { 0, 0, 1, 3, 5, 9 }));
    EXPECT_EQ (ql::minorProgressionCandidates (99), ql::minorProgressionCandidates (5));

    // At 0.8 TRAP never reaches progressions outside its list (0, 3, 7, 8); at 0.81 it does.
    auto firstDegrees = [] (float creat)
    {
        // Only roots are stored, so two results that differ just in the dominant's quality share
        // one entry and the set size counts progressions.
        std::set<std::vector<int>> seen;
        for (std::uint32_t seed = 0; seed < 400; ++seed)
        {
            const auto p = ql::pickProgression (0, 9, true, 0, seed, creat);
            std::vector<int> roots;
            for (const auto& c : p)
                roots.push_back (c.root);
            seen.insert (roots);
        }
        return seen;
    };
    const auto at08 = firstDegrees (0.8f);
    const auto at081 = firstDegrees (0.81f);
    EXPECT_EQ (at08.size(), 6u);   // six candidates, the dominant rule changes quality only
    EXPECT_EQ (at081.size(), 10u); // every minor progression
}
