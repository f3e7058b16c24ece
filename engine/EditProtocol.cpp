/*
 * Changes the session and keeps undo and redo as stacks of whole-session copies. Each change swaps
 * or edits the session under sessionLock, then raises the counter, publishes the play state and
 * tells the host, in that order.
 */
#include "processor/QueldProcessor.h"

void QueldProcessor::pushUndo()
{
    undoStack.push_back (session);
    while (undoStack.size() > 40)
        undoStack.pop_front();
    // A new edit starts another branch, so the undone states no longer follow from it.
    redoStack.clear();
}

void QueldProcessor::applyEdit (const std::function<void (ql::Session&)>& edit, bool undoable)
{
    if (undoable)
        pushUndo();

    {
        const juce::ScopedLock sl (sessionLock);
        edit (session);
    }

    changeCounter.fetch_add (1);
    publishPlayState();
    tellHostSessionChanged();
}

void QueldProcessor::undo()
{
    if (undoStack.empty())
        return;

    // Saved before the session is overwritten, or redo would have nothing to return to.
    redoStack.push_back (session);
    {
        const juce::ScopedLock sl (sessionLock);
        session = undoStack.back();
    }
    undoStack.pop_back();

    changeCounter.fetch_add (1);
    publishPlayState();
    tellHostSessionChanged();
}

void QueldProcessor::redo()
{
    if (redoStack.empty())
        return;

    undoStack.push_back (session);
    {
        const juce::ScopedLock sl (sessionLock);
        session = redoStack.back();
    }
    redoStack.pop_back();

    changeCounter.fetch_add (1);
    publishPlayState();
    tellHostSessionChanged();
}
