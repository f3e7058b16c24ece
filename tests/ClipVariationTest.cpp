/*
 * Exercises ql::varyClip, which alters an existing clip according to a role, a parameter set and
 * an amount, and then the two routes that lead to it: the session command from editVaryClip and
 * QueldProcessor::varySelectedClip. Direct calls come first, on generated clips or on small
 * hand-built ones whose outcome can be counted. The source clip and the variation take separate
 * parameter seeds, so the idea can stay fixed while the variation changes. Several expectations
 * depend on the exact sequence of random draws, so an extra, missing or reordered draw in varyClip
 * can fail them.
 */
#include "tests/TestSupport.h"
#include "tests/GeneratorTestSupport.h"

#include "engine/compose/ClipGenerator.h"
#include "engine/compose/ClipVariation.h"
#include "engine/GenerationCommands.h"
#include "engine/compose/ScaleTheory.h"
#include "engine/compose/Seeds.h"

#include <map>
#include <set>

using qltest::hashNotes;
using qltest::plainParams;
using qltest::sameNotes;

namespace
{
// Root 9 with minor set is A minor, the key the bass test passes to inScale. The parameters
// describe 8 bars whatever the length of the clip they are applied to.
ql::GenParams variationParams (int style, std::uint32_t seed)
{
    auto p = plainParams (style, 8);
    p.root = 9;
    p.minor = true;
    p.seed = seed;
    return p;
}

// Kicks fall on the first and third beat of each bar; the other two beats are snares (38) in even
// bars and claps (39) in odd ones. Two bars give 36 38 36 38 36 39 36 39 on beats 0 to 7. These
// are the pitches a variation must keep, so such a clip can only grow.
ql::Clip backbeatClip (int bars)
{
    ql::Clip clip;
    clip.used = true;
    clip.bars = bars;
    for (int b = 0; b < bars; ++b)
        for (int beat = 0; beat < 4; ++beat)
            clip.notes.push_back ({ beat % 2 == 0 ? 36 : (b % 2 == 0 ? 38 : 39), 4.0 * b + beat, 0.2, 0.9f });
    return clip;
}
} // namespace

TEST (ClipVariation, SameParametersGiveTheSameVariation)
{
    for (int role = 0; role < 6; ++role)
    {
        auto gen = variationParams (ql::DEMBOW, 77u);
        const auto original = ql::generateClip (role, gen);
        const auto params = variationParams (ql::DEMBOW, 31337u);

        // Both copies start equal and get equal arguments, so a difference between them could only
        // come from state kept outside the call.
        auto a = original;
        auto b = original;
        ql::varyClip (a, role, params, 0.4f);
        ql::varyClip (b, role, params, 0.4f);
        EXPECT_TRUE (sameNotes (a.notes, b.notes)) << "role " << role;
        EXPECT_EQ (a.name, original.name);
        EXPECT_EQ (a.bars, original.bars);
        // The clip keeps the seed it was generated with; the variation's own seed is not written
        // into it.
        EXPECT_EQ (a.seed, original.seed);

        // Another parameter seed varies differently.
        auto c = original;
        ql::varyClip (c, role, variationParams (ql::DEMBOW, 31338u), 0.4f);
        EXPECT_FALSE (sameNotes (a.notes, c.notes)) << "role " << role;

        // Moved notes and added hits can land out of order, so the notes must come back sorted by
        // start. Equal starts are allowed.
        for (size_t i = 1; i < a.notes.size(); ++i)
            EXPECT_LE (a.notes[i - 1].start, a.notes[i].start);
    }
}

// The variation of fixed inputs, pinned so that any change in what it does shows.
TEST (ClipVariation, GoldenResult)
{
    static const std::uint64_t golden[6] = {
        0x95bafb5d2006a9f2ull, 0x380cb604d213d14aull, 0xce65549825e89bb5ull,
        0xaba66078c2726271ull, 0x1b36b6f1fa297827ull, 0x8679755e273a7c3eull,
    };
    // With this variable set, the hashes are printed in the table's format and nothing is
    // compared, so the run passes whatever they are.
    const bool print = juce::SystemStats::getEnvironmentVariable ("QUELD_PRINT_GOLDEN", {}).isNotEmpty();

    for (int role = 0; role < 6; ++role)
    {
        // The hashed notes come out of generateClip first, so a change in a generator moves these
        // values too, even with varyClip untouched.
        auto clip = ql::generateClip (role, variationParams (ql::TRAP, 4821u));
        ql::varyClip (clip, role, variationParams (ql::TRAP, 123456u), 0.2f);
        const auto h = hashNotes (clip.notes);
        if (print)
            std::printf ("0x%llxull, ", (unsigned long long) h);
        else
            EXPECT_EQ (h, golden[role]) << "role " << role;
    }
    if (print)
        std::printf ("\n");
}

TEST (ClipVariation, DrumsKeepTheBackbeatAndAddHitsInsideTheIdea)
{
    // Kicks, snares and claps survive even the strongest variation.
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto params = variationParams (ql::TRAP, seed);
        auto clip = ql::generateClip (2, params);
        // A multiset keeps count of hits that share pitch and start, so losing one of two stacked
        // kicks is noticed, and so is doubling one. Starts are compared exactly: a protected hit
        // may not shift at all.
        std::multiset<std::pair<int, double>> backbeat;
        for (const auto& n : clip.notes)
            if (n.pitch == 36 || n.pitch == 38 || n.pitch == 39)
                backbeat.insert ({ n.pitch, n.start });

        ql::varyClip (clip, 2, variationParams (ql::TRAP, seed * 7u), 1.0f);
        std::multiset<std::pair<int, double>> after;
        for (const auto& n : clip.notes)
            if (n.pitch == 36 || n.pitch == 38 || n.pitch == 39)
                after.insert ({ n.pitch, n.start });
        for (const auto& hit : backbeat)
            EXPECT_EQ (after.count (hit), backbeat.count (hit)) << hit.first << " at " << hit.second;
    }

    // With nothing to thin, the count grows by the added hits: four for 8 bars at 0.2, none for 1.
    struct Case { int bars; float amount; size_t added; };
    // The added count is bars * 12 * 0.25 * amount with the fraction dropped: 8 bars at 0.2 give
    // 4.8, so 4; 1 bar gives 0.6, so 0; 4 bars at 0.5 and 2 bars at 1.0 both give 6.
    const Case cases[] = { { 8, 0.2f, 4 }, { 1, 0.2f, 0 }, { 4, 0.5f, 6 }, { 2, 1.0f, 6 } };
    for (const auto& c : cases)
    {
        auto clip = backbeatClip (c.bars);
        const auto before = clip.notes.size();
        ql::varyClip (clip, 2, variationParams (ql::AFRO, 99u), c.amount);
        EXPECT_EQ (clip.notes.size(), before + c.added) << c.bars << " bars";
        // backbeatClip holds only the three skipped pitches, so whatever passes this filter was
        // added by the variation.
        for (const auto& n : clip.notes)
            if (n.pitch != 36 && n.pitch != 38 && n.pitch != 39)
            {
                EXPECT_TRUE (n.pitch == 42 || n.pitch == 63) << n.pitch; // AFRO adds congas
                EXPECT_DOUBLE_EQ (n.length, 0.2);
                EXPECT_GE (n.velocity, 0.4f);
                EXPECT_LE (n.velocity, 0.7f);
            }
    }
}

TEST (ClipVariation, AddedDrumHitsStayInsideAShortIdeaOfALongSession)
{
    // A 2-bar idea varied with the parameters of an 8-bar session.
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        auto clip = backbeatClip (2);
        const auto before = clip.notes.size();
        auto params = variationParams (ql::POP, seed);
        // Guards the premise: if the parameters were as short as the clip, the test could not tell
        // which of the two lengths limits the hits.
        ASSERT_EQ (params.bars, 8);
        ql::varyClip (clip, 2, params, 1.0f);

        EXPECT_EQ (clip.notes.size(), before + 6u); // 2 bars * 12 * 0.25, not 8 bars' 24
        for (const auto& n : clip.notes)
            EXPECT_LT (n.start, 8.0);
    }
}

TEST (ClipVariation, BassMovesInPitchOnlyAndIntoTheKey)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto gen = variationParams (ql::REGGAETON, seed);
        gen.cplx = 0.0f;
        auto clip = ql::generateClip (1, gen);
        const auto original = clip;
        ql::varyClip (clip, 1, variationParams (ql::REGGAETON, seed + 100u), 1.0f);

        // The loop below indexes both clips with one counter, so it must stop here if the sizes
        // differ.
        ASSERT_EQ (clip.notes.size(), original.notes.size());
        // Starts are collected separately from pitches, so the comparison ignores note order but
        // still catches a start that moved, vanished or was doubled.
        std::multiset<double> startsBefore, startsAfter;
        for (size_t i = 0; i < clip.notes.size(); ++i)
        {
            startsBefore.insert (original.notes[i].start);
            startsAfter.insert (clip.notes[i].start);
            const auto& n = clip.notes[i];
            EXPECT_TRUE (ql::inScale (n.pitch, 9, true)) << n.pitch;
            EXPECT_LE (n.pitch, 45);
        }
        EXPECT_EQ (startsBefore, startsAfter);
    }

    // A varied bass note goes up an octave or a fifth, then snaps and drops above 45.
    ql::Clip one;
    one.used = true;
    one.bars = 1;
    one.notes.push_back ({ 33, 0.0, 1.0, 0.9f });
    std::set<int> results;
    // At amount 1.0 the single note is varied for every seed, so 33 itself must never show up, and
    // forty seeds are enough for both outcomes to appear.
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        auto c = one;
        ql::varyClip (c, 1, variationParams (ql::TRAP, seed), 1.0f);
        results.insert (c.notes[0].pitch);
    }
    // 33 + 12 = 45 stays; 33 + 7 = 40 (E, in A minor) stays.
    EXPECT_EQ (results, (std::set<int> { 40, 45 }));
}

TEST (ClipVariation, PadsChangeOnlyVelocityAndKeysEitherVelocityOrPitch)
{
    ql::Clip clip;
    clip.used = true;
    clip.bars = 8;
    for (int i = 0; i < 32; ++i)
        clip.notes.push_back ({ 57 + (i % 5) * 2, (double) i, 0.9, 0.5f });

    for (std::uint32_t seed = 1; seed <= 10; ++seed)
    {
        auto pads = clip;
        ql::varyClip (pads, 5, variationParams (ql::POP, seed), 1.0f);
        ASSERT_EQ (pads.notes.size(), clip.notes.size());
        for (size_t i = 0; i < clip.notes.size(); ++i)
        {
            EXPECT_EQ (pads.notes[i].pitch, clip.notes[i].pitch);
            EXPECT_DOUBLE_EQ (pads.notes[i].start, clip.notes[i].start);
            // The velocity moves by at most 0.15 around 0.5; the small margin absorbs
            // single-precision rounding.
            EXPECT_GE (pads.notes[i].velocity, 0.35f - 1e-6f);
            EXPECT_LE (pads.notes[i].velocity, 0.65f + 1e-6f);
        }

        // Starts one beat apart keep their order after a move of a sixteenth.
        auto keys = clip;
        ql::varyClip (keys, 3, variationParams (ql::POP, seed), 1.0f);
        int pitchChanges = 0, velocityChanges = 0;
        for (size_t i = 0; i < clip.notes.size(); ++i)
        {
            const bool pitch = keys.notes[i].pitch != clip.notes[i].pitch;
            const bool velocity = keys.notes[i].velocity != clip.notes[i].velocity;
            const bool moved = keys.notes[i].start != clip.notes[i].start;
            // Each varied note takes one of two paths: velocity alone, or pitch with a possible
            // timing move. A velocity change therefore excludes both others.
            EXPECT_FALSE (pitch && velocity);
            EXPECT_FALSE (velocity && moved);
            pitchChanges += pitch ? 1 : 0;
            velocityChanges += velocity ? 1 : 0;
        }
        // Without these counts, a variation that changed nothing would satisfy the exclusions
        // above.
        EXPECT_GT (pitchChanges, 0);
        EXPECT_GT (velocityChanges, 0);
    }
}

// Keys, draw by draw: selection, velocity-or-pitch, then either the velocity draw alone or the
// pitch draw followed by the timing draw (and its direction when it moves).
TEST (ClipVariation, KeysDrawOrderNoteByNote)
{
    ql::Clip clip;
    clip.used = true;
    clip.bars = 4;
    // Steps of five semitones modulo 12 visit all twelve pitch classes (60, 65, 70, 63, ...), so
    // the scale snap also meets notes outside C major.
    for (int i = 0; i < 16; ++i)
        clip.notes.push_back ({ 60 + (i * 5) % 12, (double) i, 0.5, 0.7f });

    auto params = variationParams (ql::POP, 4242u);
    params.root = 0;
    params.minor = false;
    const float amount = 0.7f;
    auto varied = clip;
    ql::varyClip (varied, 3, params, amount);

    // The replay must start from the same stream as varyClip: the parameter seed mixed with this
    // constant and cut to 32 bits.
    ql::Rng r (static_cast<std::uint32_t> (ql::mixSeed (4242u, 0x0244D2BBu)));
    auto expected = clip.notes;
    int velocityOnly = 0, firstVelocityOnly = -1, pitched = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto& n = expected[i];
        // A note that is passed over still uses up its selection draw; skipping the draw would
        // shift the results of the notes after it.
        if (! (r.nextUnit() < amount))
            continue;
        if (r.nextUnit() < 0.5f)
        {
            // The draw is stretched to a change between -0.15 and +0.15: 0.75 gives +0.075, so 0.7
            // becomes 0.775.
            n.velocity = juce::jlimit (0.1f, 1.0f, n.velocity + (2.0f * r.nextUnit() - 1.0f) * 0.15f);
            firstVelocityOnly = firstVelocityOnly < 0 ? (int) i : firstVelocityOnly;
            ++velocityOnly;
            continue;
        }
        const int d = r.nextUnit() < 0.5f ? 2 : -2;
        n.pitch = juce::jlimit (12, 120, ql::snapToScale (n.pitch + d, 0, false, d));
        // The direction is drawn only once the move is decided, so a pitched note costs four draws
        // if it stays and five if it moves. The first note, at 0.0, cannot go earlier and stays
        // there.
        if (r.nextUnit() < 0.3f)
            n.start = std::max (0.0, n.start + (r.nextUnit() < 0.5f ? 0.25 : -0.25));
        ++pitched;
    }

    ASSERT_GT (velocityOnly, 0);
    ASSERT_GT (pitched, 0);
    ASSERT_LT (firstVelocityOnly, 12); // later notes depend on the velocity path's draw count
    EXPECT_TRUE (sameNotes (varied.notes, expected)); // starts stay a beat apart: order is kept
}

TEST (ClipVariation, PitchesEndInsideTheRangeAndAudioEditIsCleared)
{
    ql::Clip clip;
    clip.used = true;
    clip.bars = 2;
    clip.name = "Arpegio";
    clip.seed = 42;
    clip.edit.aon = true;
    clip.edit.pit = 3;
    // 0 and 5 start below the range and 127 above it, while 119 is close enough to the top to be
    // pushed over by a step up.
    clip.notes = { { 0, 0.0, 0.5, 0.8f }, { 5, 1.0, 0.5, 0.8f }, { 127, 2.0, 0.5, 0.8f }, { 119, 3.0, 0.5, 0.8f } };

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto c = clip;
        auto params = variationParams (ql::POP, seed);
        params.scaleOnly = seed % 2 == 0;
        ql::varyClip (c, 0, params, 1.0f);
        for (const auto& n : c.notes)
        {
            EXPECT_GE (n.pitch, 12);
            EXPECT_LE (n.pitch, 120);
            EXPECT_GE (n.start, 0.0);
        }
        EXPECT_FALSE (c.edit.aon);
        EXPECT_EQ (c.edit.pit, 3); // only the audio flag is cleared
        EXPECT_EQ (c.name, "Arpegio");
        EXPECT_EQ (c.seed, 42);
        EXPECT_EQ (c.bars, 2);
    }

    // Amount 0 touches nothing but still plays the idea as notes.
    auto c = clip;
    // The clip contains pitches outside 12 to 120, so equality here also shows that amount 0 does
    // not pull them into range.
    ql::varyClip (c, 0, variationParams (ql::POP, 5u), 0.0f);
    EXPECT_TRUE (sameNotes (c.notes, clip.notes));
    EXPECT_FALSE (c.edit.aon);
}

TEST (ClipVariation, EditVariesTheSelectedActiveIdea)
{
    ql::Session s;
    s.sel = 3;
    s.tracks[3].act = 2;
    s.tracks[3].clips[2] = ql::generateClip (3, variationParams (ql::POP, 5u));
    s.tracks[3].clips[2].edit.aon = true;
    const auto untouched = s.tracks[3].clips[1];
    const auto before = s.tracks[3].clips[2];

    const auto params = variationParams (ql::POP, 8u);
    ql::editVaryClip (params, 0.5f) (s);

    // The track index doubles as the role, so varying the saved copy with role 3 must match what
    // the command did to track 3.
    auto expected = before;
    ql::varyClip (expected, 3, params, 0.5f);
    EXPECT_TRUE (sameNotes (s.tracks[3].clips[2].notes, expected.notes));
    EXPECT_FALSE (s.tracks[3].clips[2].edit.aon);
    EXPECT_TRUE (sameNotes (s.tracks[3].clips[1].notes, untouched.notes));

    // Out-of-range selections leave the session alone.
    s.sel = 6;
    // Taken after the first edit, so the comparison below is against the varied session, not the
    // initial one.
    const auto copy = s.tracks;
    ql::editVaryClip (params, 0.5f) (s);
    s.sel = 3;
    s.tracks[3].act = -1;
    ql::editVaryClip (params, 0.5f) (s);
    for (int t = 0; t < ql::kNumTracks; ++t)
        for (int i = 0; i < ql::kNumIdeas; ++i)
            EXPECT_TRUE (sameNotes (s.tracks[(size_t) t].clips[(size_t) i].notes,
                                    copy[(size_t) t].clips[(size_t) i].notes));
}

TEST (ClipVariation, CommandIsOneUndoStepWithAFreshSeed)
{
    QueldProcessor p;
    p.applyEdit ([] (ql::Session& s)
    {
        s.sel = 0;
        s.tracks[0].act = 1;
        s.tracks[0].clips[1] = ql::generateClip (0, variationParams (ql::TRAP, 4u));
        s.tracks[0].clips[1].edit.aon = true;
    }, false);
    // Leaves the setup out of the count, so the size checked below belongs to varySelectedClip
    // alone.
    p.undoStack.clear();

    const auto before = p.session;
    const int sessionSeed = p.session.seed;

    // The command draws its parameter seed from this thread's random source, so fixing the source
    // makes the variation repeatable.
    ql::threadRandom().setSeed (2024);
    p.varySelectedClip (0.2f);
    ASSERT_EQ (p.undoStack.size(), 1u);
    const auto varied = p.session.tracks[0].clips[1];
    EXPECT_FALSE (varied.edit.aon);
    EXPECT_FALSE (sameNotes (varied.notes, before.tracks[0].clips[1].notes));
    EXPECT_EQ (varied.name, before.tracks[0].clips[1].name);
    // The drawn seed serves this variation only; the session's own seed must not change.
    EXPECT_EQ (p.session.seed, sessionSeed);
    EXPECT_TRUE (sameNotes (p.session.tracks[0].clips[0].notes, before.tracks[0].clips[0].notes));

    // One undo restores the idea; the same random source repeats the same variation.
    p.undo();
    EXPECT_TRUE (sameNotes (p.session.tracks[0].clips[1].notes, before.tracks[0].clips[1].notes));
    EXPECT_TRUE (p.session.tracks[0].clips[1].edit.aon);
    ql::threadRandom().setSeed (2024);
    p.varySelectedClip (0.2f);
    EXPECT_TRUE (sameNotes (p.session.tracks[0].clips[1].notes, varied.notes));

    // Varying again draws another parameter seed.
    p.varySelectedClip (0.2f);
    EXPECT_FALSE (sameNotes (p.session.tracks[0].clips[1].notes, varied.notes));
}

TEST (ClipVariation, CommandComposesAnEmptyIdea)
{
    QueldProcessor p;
    p.applyEdit ([] (ql::Session& s)
    {
        s.sel = 4;
        s.tracks[4].act = 3;
        s.tracks[4].clips[3] = ql::Clip();
    }, false);
    p.undoStack.clear();

    // There are no notes to vary, so the command composes an idea instead, still as a single undo
    // step.
    p.varySelectedClip (0.2f);
    EXPECT_EQ (p.undoStack.size(), 1u);
    const auto& clip = p.session.tracks[4].clips[3];
    EXPECT_TRUE (clip.used);
    EXPECT_FALSE (clip.notes.empty());
    // The name shows that a new idea was composed for the selected track, not that the blank clip
    // was merely marked as used.
    EXPECT_EQ (clip.name.substring (0, 5), "Chops");
}
