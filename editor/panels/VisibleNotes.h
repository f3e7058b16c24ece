#pragma once

#include "engine/Session.h"

#include <cstddef>
#include <vector>

namespace qlui
{
// A contiguous run of a note list: indices [begin, end).
struct NoteRange
{
    size_t begin = 0, end = 0;
};

// Finds the notes near a window of beats by a search over their starts, when the list is
// sorted by start (the editor, the generators and the tools leave it so); a list in any other
// order gives the whole list. The few long notes are kept apart, so that one that starts long
// before the window but lasts into it is found without widening the search for all the others.
// Every note left out lies wholly outside the window; a note found may still lie outside.
class NoteSearch
{
public:
    // Takes the list's order and its long notes: one pass, far cheaper than painting them.
    explicit NoteSearch (const std::vector<ql::Note>& notes);

    // The notes whose start lies in [from, to].
    NoteRange starting (double from, double to) const;

    // A run holding every note whose middle (start + length / 2) lies in [from, to].
    NoteRange centred (double from, double to) const;

    // Every note that reaches into [from, to], in list order: the long notes that start before
    // the short notes' run, then the run.
    template <typename Visit>
    void forEachReaching (double from, double to, Visit&& visit) const
    {
        const auto run = reaching (from, to);
        for (const auto i : longNotes)
            if (i < run.begin && notes[i].start + notes[i].length >= from)
                visit (i);
        for (size_t i = run.begin; i < run.end; ++i)
            visit (i);
    }

    size_t size() const { return count; }

private:
    NoteRange reaching (double from, double to) const;
    size_t lowerBound (double beat) const;
    size_t upperBound (double beat) const;

    const ql::Note* notes = nullptr;
    size_t count = 0;
    bool sorted = true;
    double longestShort = 0.0;        // the longest of the notes not kept apart
    std::vector<size_t> longNotes;    // in list order
};

// One search for a single list, not kept.
NoteRange notesReaching (const std::vector<ql::Note>& notes, double fromBeat, double toBeat);
} // namespace qlui
