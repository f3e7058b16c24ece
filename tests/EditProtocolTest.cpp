/*
 * Pins how edits, undo and redo work together in QueldProcessor. applyEdit runs a command on the
 * session and moves changeCounter; an undoable edit stores the earlier session on undoStack first.
 * undo and redo swap whole sessions between the two stacks.
 */
#include "tests/TestSupport.h"

namespace
{
void setEnergy (QueldProcessor& p, float v, bool undoable = true)
{
    p.applyEdit ([v] (ql::Session& s) { s.energy = v; }, undoable);
}
}

TEST (EditProtocol, FortyStepsOfUndo)
{
    QueldProcessor p;
    // These 41 edits store 41 earlier states, one over the limit of 40. Forty undos then lead from
    // 0.41 back to 0.01.
    for (int i = 1; i <= 41; ++i)
        setEnergy (p, (float) i / 100.0f);
    EXPECT_EQ (p.undoStack.size(), 40u);

    for (int i = 0; i < 40; ++i)
        p.undo();
    // The oldest step (before the first edit) was dropped: we reach the state after edit 1.
    EXPECT_FLOAT_EQ (p.session.energy, 0.01f);
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_EQ (p.redoStack.size(), 40u);

    const int counter = p.changeCounter.load();
    // With nothing left to undo, the call must not count as a change either.
    p.undo();
    EXPECT_FLOAT_EQ (p.session.energy, 0.01f);
    EXPECT_EQ (p.changeCounter.load(), counter);
}

TEST (EditProtocol, UndoRedoReturnExactly)
{
    QueldProcessor p;
    p.applyEdit ([] (ql::Session& s)
    {
        s.tracks[2].clips[1].notes.push_back ({ 36, 0.5, 0.25, 0.9f });
        s.tracks[2].clips[1].used = true;
        s.prompt = juce::String::fromUTF8 ("guitarra ac\xc3\xbastica");
    }, true);
    const ql::Session edited = p.session;

    p.undo();
    EXPECT_TRUE (p.session.tracks[2].clips[1].notes.empty());
    p.redo();
    ASSERT_EQ (p.session.tracks[2].clips[1].notes.size(), 1u);
    EXPECT_EQ (p.session.tracks[2].clips[1].notes[0].pitch, 36);
    EXPECT_EQ (p.session.prompt, edited.prompt);

    // An edit after undo empties redo.
    p.undo();
    setEnergy (p, 0.2f);
    EXPECT_TRUE (p.redoStack.empty());
    const int counter = p.changeCounter.load();
    p.redo();
    EXPECT_EQ (p.changeCounter.load(), counter);
    EXPECT_FLOAT_EQ (p.session.energy, 0.2f);
}

TEST (EditProtocol, GestureIsOneStep)
{
    QueldProcessor p;
    const float original = p.session.tracks[0].cut;
    // A drag stores its starting state once, then sends its edits as not undoable, so one undo
    // takes back all fifty.
    p.pushUndo();
    for (int i = 0; i < 50; ++i)
        p.applyEdit ([i] (ql::Session& s) { s.tracks[0].cut = (float) i / 50.0f; }, false);
    EXPECT_EQ (p.undoStack.size(), 1u);
    p.undo();
    EXPECT_FLOAT_EQ (p.session.tracks[0].cut, original);
}

TEST (EditProtocol, UndoRestoresSelection)
{
    QueldProcessor p;
    setEnergy (p, 0.1f);
    // Selecting adds no step, but the state stored by the energy edit still holds selection 0,
    // which undo brings back.
    p.applyEdit ([] (ql::Session& s) { s.sel = 4; }, false);
    EXPECT_EQ (p.session.sel, 4);
    p.undo();
    EXPECT_EQ (p.session.sel, 0);
}

TEST (EditProtocol, CounterMovesOncePerEdit)
{
    QueldProcessor p;
    const int before = p.changeCounter.load();
    setEnergy (p, 0.3f, false);
    EXPECT_EQ (p.changeCounter.load(), before + 1);
    EXPECT_TRUE (p.undoStack.empty());
}

TEST (EditProtocol, EmptyCommandThrowsAfterUnlocking)
{
    QueldProcessor p;
    EXPECT_THROW (p.applyEdit ({}, true), std::bad_function_call);
    // The step is stored before the command runs, so it remains after the throw.
    EXPECT_EQ (p.undoStack.size(), 1u);
    // The lock was released: another edit goes through.
    setEnergy (p, 0.4f);
    EXPECT_FLOAT_EQ (p.session.energy, 0.4f);
}
