/*
 * Pins the pitch arithmetic that composing rests on, using small known cases and then sweeps over
 * keys and chords. Scale membership and snapping come first, then chords as intervals above a
 * root, then the placing of pitch classes at real pitches. The voicing test joins these: it checks
 * what voiceChord returns against chordIntervals for the same chord. Roots are pitch classes from
 * 0 to 11, with C as 0, and a bool picks minor over major.
 */
#include "tests/TestSupport.h"

#include "engine/compose/ScaleTheory.h"

using Pitches = std::vector<int>;

TEST (ScaleTheory, InScaleAndSnapping)
{
    // Below the root the difference folds into 0..11: 2 - 9 = -7 -> 5, a scale tone of A minor.
    EXPECT_TRUE (ql::inScale (2, 9, true));
    // 1 - 9 = -8 folds to 4, which falls between the minor scale's 3 and 5.
    EXPECT_FALSE (ql::inScale (1, 9, true));
    EXPECT_TRUE (ql::inScale (-3, 9, true));
    EXPECT_TRUE (ql::inScale (71, 0, false));
    EXPECT_FALSE (ql::inScale (70, 0, false));
    EXPECT_TRUE (ql::inScale (70, 0, true));

    // 61 is equally far from 60 and 62, so direction 0 settles the tie upwards; only -1 goes down.
    EXPECT_EQ (ql::snapToScale (61, 0, false, 0), 62);
    EXPECT_EQ (ql::snapToScale (61, 0, false, 1), 62);
    EXPECT_EQ (ql::snapToScale (61, 0, false, -1), 60);
    for (int dir : { -1, 0, 1 })
        EXPECT_EQ (ql::snapToScale (64, 0, false, dir), 64);
    // Every pitch snaps to a scale tone at most one semitone away, in both scales and all keys.
    for (int root = 0; root < 12; ++root)
        for (bool minor : { false, true })
            for (int p = 0; p < 128; ++p)
                for (int dir : { -1, 1 })
                {
                    // Neighbouring tones of both scales are at most two semitones apart, so a
                    // pitch outside the scale has a scale tone directly on each side.
                    const int s = ql::snapToScale (p, root, minor, dir);
                    ASSERT_TRUE (ql::inScale (s, root, minor));
                    ASSERT_LE (std::abs (s - p), 1);
                }
}

TEST (ScaleTheory, ChordIntervalsAndDegreeChords)
{
    // Quality 0 is major, 1 minor and 2 diminished. The seventh follows the quality: 11, 10 or 9
    // semitones. The ninth is 14 for all three, and without the seventh it comes straight after
    // the fifth.
    EXPECT_EQ (ql::chordIntervals ({ 0, 0 }, false, false), (Pitches { 0, 4, 7 }));
    EXPECT_EQ (ql::chordIntervals ({ 0, 1 }, true, false), (Pitches { 0, 3, 7, 10 }));
    EXPECT_EQ (ql::chordIntervals ({ 0, 0 }, true, true), (Pitches { 0, 4, 7, 11, 14 }));
    EXPECT_EQ (ql::chordIntervals ({ 0, 2 }, true, true), (Pitches { 0, 3, 6, 9, 14 }));
    EXPECT_EQ (ql::chordIntervals ({ 0, 1 }, false, true), (Pitches { 0, 3, 7, 14 }));

    // Triads built from scale tones only: in major the diminished one is on the last degree, in
    // minor on the second. The fifth degree in minor stays minor, as the seventh scale tone is not
    // raised.
    const int majorQualities[] = { 0, 1, 1, 0, 0, 1, 2 };
    const int minorQualities[] = { 1, 2, 0, 1, 1, 0, 0 };
    for (int d = 0; d < 7; ++d)
    {
        const auto maj = ql::degreeChord (0, false, d);
        EXPECT_EQ (maj.root, ql::kMajorScale[(size_t) d]);
        EXPECT_EQ (maj.quality, majorQualities[d]) << d;
        const auto mnr = ql::degreeChord (9, true, d);
        // Roots fold back into one octave: in A minor degree 2 is 9 + 3 = 12, which becomes 0, or
        // C.
        EXPECT_EQ (mnr.root, (9 + ql::kMinorScale[(size_t) d]) % 12);
        EXPECT_EQ (mnr.quality, minorQualities[d]) << d;
    }
    // Degrees wrap both ways: 7 is degree 0 again, and -1 is degree 6, the diminished chord on 11
    // in C major.
    const auto seven = ql::degreeChord (9, true, 7);
    EXPECT_EQ (seven.root, 9);
    EXPECT_EQ (seven.quality, 1);
    const auto minusOne = ql::degreeChord (0, false, -1);
    EXPECT_EQ (minusOne.root, 11);
    EXPECT_EQ (minusOne.quality, 2);
}

TEST (ScaleTheory, PlaceNearAndRanges)
{
    struct Case { int pc, target, expected; };
    const Case cases[] = {
        { 0, 66, 60 },  // 60 and 72 equally near: the lower wins
        { 7, 45, 43 },
        { 9, 45, 45 },
        { -3, 60, 57 }, // pitch classes fold
        { 14, 60, 62 },
        { 0, 5, 0 },
        { 11, 3, -1 },  // the nearest may lie below 0; callers clamp
        { 4, 127, 124 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ql::placeNear (c.pc, c.target), c.expected) << c.pc << " near " << c.target;

    // Both ends belong to the range, so a full octave from root to root holds eight tones. A range
    // without scale tones, or with its ends reversed, gives an empty list.
    EXPECT_EQ (ql::scaleNotesInRange (0, false, 60, 72), (Pitches { 60, 62, 64, 65, 67, 69, 71, 72 }));
    EXPECT_EQ (ql::scaleNotesInRange (9, true, 57, 60), (Pitches { 57, 59, 60 }));
    EXPECT_TRUE (ql::scaleNotesInRange (0, false, 61, 61).empty());
    EXPECT_TRUE (ql::scaleNotesInRange (0, false, 70, 60).empty());
    // A melody pool of basePitch - 12 .. basePitch + 14 holds 15 or 16 tones.
    for (int root = 0; root < 12; ++root)
        for (bool minor : { false, true })
        {
            // 52 to 78 is 27 semitones: two octaves with 14 tones, plus three semitones that hold
            // one or two more.
            const auto n = ql::scaleNotesInRange (root, minor, 52, 78).size();
            EXPECT_TRUE (n == 15 || n == 16) << n;
        }
}

TEST (ScaleTheory, VoicingWithVoiceLeading)
{
    // With no previous chord the tones gather around the centre 60, so the fifth, 55, may lie
    // below the root.
    const auto c = ql::voiceChord ({ 0, 0 }, 60, false, false, {});
    EXPECT_EQ (c, (Pitches { 55, 60, 64 }));
    // Given C major as 55, 60, 64, F major keeps 60 and moves the others by two semitones and one.
    EXPECT_EQ (ql::voiceChord ({ 5, 0 }, 60, false, false, c), (Pitches { 57, 60, 65 }));
    EXPECT_EQ (ql::voiceChord ({ 9, 1 }, 60, true, false, {}), (Pitches { 55, 57, 60, 64 }));

    // A ninth is stacked as its pitch class above the previous tone; voicings are ascending.
    for (int root = 0; root < 12; ++root)
        for (int q = 0; q < 3; ++q)
            for (bool sev : { false, true })
                for (bool nin : { false, true })
                {
                    const ql::Chord chord { root, q };
                    const auto v = ql::voiceChord (chord, 60, sev, nin, {});
                    const auto iv = ql::chordIntervals (chord, sev, nin);
                    ASSERT_EQ (v.size(), iv.size());
                    // Strict order also rules out the same pitch appearing twice.
                    for (size_t i = 1; i < v.size(); ++i)
                        ASSERT_LT (v[i - 1], v[i]);
                    for (int p : v)
                    {
                        bool found = false;
                        // Octaves are ignored: for C major, 55 - 0 - 7 = 48 is a multiple of 12,
                        // so 55 counts as the fifth.
                        for (int x : iv)
                            found = found || ((p - root - x) % 12 + 12) % 12 == 0;
                        ASSERT_TRUE (found) << p;
                    }
                }
}
