/*
 * Runs the processor's session commands and checks what they leave in the session, on the undo
 * stack and in the change counter. A fixture first overwrites the session and empties both history
 * stacks, so the tests can compare against absolute stack depths. Selection is expected to clamp
 * its indexes, while the commands that edit ideas ignore bad ones. Key changes transpose or snap
 * the melodic notes and leave the drum track, index 2, alone.
 */
#include "tests/TestSupport.h"

#include "engine/compose/ScaleTheory.h"
#include "engine/SessionCommands.h"

namespace
{
// Notes start half a unit apart from 0, so three pitches start at 0, 0.5 and 1.0. Bars and seed
// differ from those of a cleared clip (2 against 8, 77 against 0), so the clear test can see them
// reset.
ql::Clip clipWith (std::initializer_list<int> pitches, int bars = 2)
{
    ql::Clip c;
    c.used = true;
    c.bars = bars;
    c.name = "idea";
    c.seed = 77;
    double t = 0.0;
    for (int p : pitches)
    {
        c.notes.push_back ({ p, t, 0.5, 0.8f });
        t += 0.5;
    }
    return c;
}

std::vector<int> pitchesOf (const ql::Clip& c)
{
    std::vector<int> out;
    for (const auto& n : c.notes)
        out.push_back (n.pitch);
    return out;
}

// A processor with no undo history and a small known session.
struct Fixture
{
    // Writes the session directly, past the commands, then drops whatever history the processor
    // already had. Both stacks must be empty here, or the depth checks in the tests would be off.
    Fixture()
    {
        p.session = ql::Session();
        p.session.tracks[0].clips[1] = clipWith ({ 60, 64, 69 });
        p.session.tracks[2].clips[0] = clipWith ({ 36, 38, 42 });
        p.session.tracks[5].clips[3] = clipWith ({ 57 });
        p.undoStack.clear();
        p.redoStack.clear();
    }

    QueldProcessor p;
};
}

TEST (SessionCommands, SelectionLeavesNoUndoStep)
{
    Fixture f;
    auto& p = f.p;
    const int counter = p.changeCounter.load();

    p.selectTrack (9);
    // The index is clamped to the six tracks: 9 becomes 5, and below, -3 becomes 0.
    EXPECT_EQ (p.session.sel, 5);
    p.selectTrack (-3);
    EXPECT_EQ (p.session.sel, 0);

    p.selectTrackIdea (3, -1);
    EXPECT_EQ (p.session.sel, 3);
    EXPECT_EQ (p.session.tracks[3].act, 0);
    p.selectTrackIdea (8, 7);
    // Track and idea clamp separately: track 8 becomes 5 and idea 7 becomes 3.
    EXPECT_EQ (p.session.sel, 5);
    EXPECT_EQ (p.session.tracks[5].act, 3);

    EXPECT_TRUE (p.undoStack.empty());
    // Four selections give four increments: the counter moves even though no undo step is
    // recorded.
    EXPECT_EQ (p.changeCounter.load(), counter + 4);
}

TEST (SessionCommands, CopyPasteClearAreOneStepEach)
{
    Fixture f;
    auto& p = f.p;
    const auto before = p.session;

    p.copyIdea (0, 1, 3);
    EXPECT_EQ (p.undoStack.size(), 1u);
    EXPECT_EQ (pitchesOf (p.session.tracks[0].clips[3]), (std::vector<int> { 60, 64, 69 }));
    // Copying also makes the target idea the active one.
    EXPECT_EQ (p.session.tracks[0].act, 3);

    // Paste with an empty clipboard: nothing, not even an undo step.
    p.pasteClip (1, 2);
    EXPECT_EQ (p.undoStack.size(), 1u);
    EXPECT_FALSE (p.session.tracks[1].clips[2].used);

    p.clipboard = p.session.tracks[2].clips[0];
    p.clipboard.edit.aon = true;
    p.clipboard.edit.pit = 5;
    p.clipboardFull = true;
    // The source track decides at paste time whether the audio edit survives, so it has to be set
    // along with the clip and the full flag.
    p.clipboardTrack = 2;

    // Drums into the bass: the audio edit is reset; into drums again: kept. The clipboard stays full.
    p.pasteClip (1, 2);
    EXPECT_EQ (p.undoStack.size(), 2u);
    EXPECT_EQ (pitchesOf (p.session.tracks[1].clips[2]), (std::vector<int> { 36, 38, 42 }));
    EXPECT_FALSE (p.session.tracks[1].clips[2].edit.aon);
    EXPECT_EQ (p.session.tracks[1].clips[2].edit.pit, 0);
    EXPECT_EQ (p.session.tracks[1].act, 2);

    p.pasteClip (2, 3);
    EXPECT_TRUE (p.session.tracks[2].clips[3].edit.aon);
    EXPECT_EQ (p.session.tracks[2].clips[3].edit.pit, 5);
    EXPECT_TRUE (p.clipboardFull);

    // Clearing idea 1 must leave the active idea alone, so it is first moved to a third slot.
    p.session.tracks[0].act = 2;
    p.clearClip (0, 1);
    const auto& cleared = p.session.tracks[0].clips[1];
    EXPECT_FALSE (cleared.used);
    EXPECT_TRUE (cleared.notes.empty());
    EXPECT_EQ (cleared.bars, 8);
    EXPECT_TRUE (cleared.name.isEmpty());
    EXPECT_EQ (cleared.seed, 0);
    EXPECT_EQ (p.session.tracks[0].act, 2);
    // One copy, two pastes and one clear; the refused paste added nothing.
    EXPECT_EQ (p.undoStack.size(), 4u);

    // Four undos return to the start.
    for (int i = 0; i < 4; ++i)
        p.undo();
    EXPECT_EQ (pitchesOf (p.session.tracks[0].clips[1]), pitchesOf (before.tracks[0].clips[1]));
    EXPECT_FALSE (p.session.tracks[0].clips[3].used);
    EXPECT_FALSE (p.session.tracks[1].clips[2].used);
    // An undo step restores the whole earlier session, so the direct write of act = 2 above is
    // gone too.
    EXPECT_EQ (p.session.tracks[0].act, 0);
}

TEST (SessionCommands, IndexesOutsideTheSessionAreIgnored)
{
    Fixture f;
    auto& p = f.p;
    p.clipboard = clipWith ({ 40 });
    p.clipboardFull = true;
    const int counter = p.changeCounter.load();

    // Valid tracks are 0 to 5 and valid ideas 0 to 3. The three copies fail on the track, the
    // target and the source in turn.
    p.copyIdea (6, 0, 1);
    p.copyIdea (0, 1, 4);
    p.copyIdea (0, -1, 2);
    p.pasteClip (-1, 0);
    p.pasteClip (0, 4);
    p.clearClip (6, 0);
    p.clearClip (0, -2);

    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_EQ (p.changeCounter.load(), counter);

    // The edits themselves, as the editor applies them, leave the session alone too.
    ql::Session s = p.session;
    // Each edit function returns a callable that takes the session. Applied here without the
    // processor, it has to check the bounds itself.
    ql::editCopyIdea (0, 9, 0) (s);
    ql::editPasteClip (7, 0, p.clipboard) (s);
    ql::editClearClip (0, 4) (s);
    EXPECT_EQ (pitchesOf (s.tracks[0].clips[1]), (std::vector<int> { 60, 64, 69 }));
    EXPECT_EQ (s.tracks[0].act, 0);
}

TEST (SessionCommands, SetChordWrapsAndKeyAutoIsUndoable)
{
    Fixture f;
    auto& p = f.p;

    p.setChord (2, { 5, 0 }); // empty list: nothing changes, but a step is recorded
    EXPECT_TRUE (p.session.chords.empty());
    EXPECT_EQ (p.undoStack.size(), 1u);

    p.session.chords = { { 9, 1 }, { 5, 0 }, { 0, 0 }, { 7, 0 } };
    // The position wraps by the length of the list: 6 % 4 = 2.
    p.setChord (6, { 2, 1 });
    EXPECT_EQ (p.session.chords[2].root, 2);
    EXPECT_EQ (p.session.chords[2].quality, 1);
    EXPECT_EQ (p.session.chords.size(), 4u);

    p.setKeyAuto (false);
    EXPECT_FALSE (p.session.keyAuto);
    p.undo();
    EXPECT_TRUE (p.session.keyAuto);
}

TEST (SessionCommands, KeyChangeMovesByTheShortestInterval)
{
    struct Case { int root; int delta; };
    // From key 9 the shift is folded into -5 to 6. Root 4 is 7 up, so the notes go 5 down; root 3
    // is 6 away both ways, and up wins.
    const Case cases[] = { { 3, 6 }, { 2, 5 }, { 4, -5 }, { 0, 3 }, { 9, 0 } };

    for (const auto& c : cases)
    {
        Fixture f;
        auto& p = f.p;
        ASSERT_EQ (p.session.key, 9);
        ASSERT_TRUE (p.session.minor);
        p.session.chords = { { 9, 1 }, { 5, 0 }, { 0, 0 }, { 7, 0 } };

        p.setKey (c.root, true);

        EXPECT_EQ (pitchesOf (p.session.tracks[0].clips[1]),
                   (std::vector<int> { 60 + c.delta, 64 + c.delta, 69 + c.delta })) << c.root;
        EXPECT_EQ (pitchesOf (p.session.tracks[5].clips[3]), (std::vector<int> { 57 + c.delta }));
        EXPECT_EQ (pitchesOf (p.session.tracks[2].clips[0]), (std::vector<int> { 36, 38, 42 }));
        ASSERT_EQ (p.session.chords.size(), 4u);
        EXPECT_EQ (p.session.chords[0].root, (9 + c.delta + 12) % 12);
        EXPECT_EQ (p.session.chords[3].root, (7 + c.delta + 12) % 12);
        EXPECT_EQ (p.session.key, c.root);
        EXPECT_FALSE (p.session.keyAuto);
        // This holds for the case with delta 0 too: choosing the current key still records a step
        // and turns keyAuto off.
        EXPECT_EQ (p.undoStack.size(), 1u);

        p.undo();
        EXPECT_EQ (pitchesOf (p.session.tracks[0].clips[1]), (std::vector<int> { 60, 64, 69 }));
        EXPECT_EQ (p.session.key, 9);
        EXPECT_TRUE (p.session.keyAuto);
    }
}

TEST (SessionCommands, ModeChangeSnapsIntoTheNewScale)
{
    Fixture f;
    auto& p = f.p;
    p.session.key = 0;
    p.session.minor = false;
    p.session.prompt = "";
    p.session.chords = { { 0, 0 }, { 7, 0 }, { 9, 1 }, { 5, 0 } };
    p.session.tracks[3].clips[0] = clipWith ({ 60, 62, 64, 65, 67, 69, 71 });
    p.session.tracks[2].clips[0] = clipWith ({ 64, 69, 71 });

    // E, A and B each lie one semitone from a scale note on both sides, and the upper one is
    // expected: 64 goes to 65, not 63.
    p.setKey (0, true);

    // C D F G stay, E -> F, A -> B flat, B -> C.
    EXPECT_EQ (pitchesOf (p.session.tracks[3].clips[0]), (std::vector<int> { 60, 62, 65, 65, 67, 70, 72 }));
    EXPECT_EQ (pitchesOf (p.session.tracks[2].clips[0]), (std::vector<int> { 64, 69, 71 }));
    EXPECT_TRUE (p.session.minor);
    ASSERT_EQ (p.session.chords.size(), 4u); // a new progression, in C minor
    EXPECT_EQ (p.session.chords[0].root, 0);
    EXPECT_EQ (p.session.chords[0].quality, 1);
}

TEST (SessionCommands, ModeChangeKeepsPitchesInRange)
{
    // In C sharp minor, G is out of the scale and G sharp in it: a top G would snap to 128.
    Fixture f;
    auto& p = f.p;
    p.session.key = 1;
    p.session.minor = false;
    p.session.tracks[0].clips[0] = clipWith ({ 127, 0 });

    p.setKey (1, true);
    // The range wins over the scale: 127 is held at 127, although G is not in C sharp minor. 0
    // goes up to 1, as the scale note below it would be -1.
    EXPECT_EQ (pitchesOf (p.session.tracks[0].clips[0]), (std::vector<int> { 127, 1 }));
}

TEST (SessionCommands, SadPromptKeepsTheModeMinor)
{
    Fixture f;
    auto& p = f.p;
    p.session.prompt = "piano triste";
    p.setKey (0, false); // A minor to C major, but the prompt reads sad
    EXPECT_EQ (p.session.key, 0);
    EXPECT_TRUE (p.session.minor);
    // The fixture starts with no chords, so these four were made by setKey.
    EXPECT_EQ (p.session.chords.size(), 4u);
}
