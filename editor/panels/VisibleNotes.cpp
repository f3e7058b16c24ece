/*
 * Narrows a note list to the notes worth visiting for a window of beats. The constructor makes one
 * pass to learn the order, the longest short note and the long notes; the queries then
 * binary-search the starts, widened by that length where it matters. The list is held by pointer,
 * so it must outlive the search and stay unchanged.
 */
#include "editor/panels/VisibleNotes.h"

#include <algorithm>

namespace qlui
{
namespace
{
// Notes longer than this are kept apart: a bar is a common length, longer ones are rare.
constexpr double longNote = 4.0;
}

NoteSearch::NoteSearch (const std::vector<ql::Note>& list)
    : notes (list.data()), count (list.size())
{
    for (size_t i = 0; i < count; ++i)
    {
        // Negated, so a NaN among several starts also marks the list as unsorted and keeps the
        // binary searches off it.
        if (i > 0 && ! (notes[i - 1].start <= notes[i].start))
            sorted = false;
        if (notes[i].length > longNote)
            longNotes.push_back (i);
        else
            longestShort = std::max (longestShort, notes[i].length);
    }
}

size_t NoteSearch::lowerBound (double beat) const
{
    return (size_t) (std::lower_bound (notes, notes + count, beat,
                                       [] (const ql::Note& n, double b) { return n.start < b; }) - notes);
}

size_t NoteSearch::upperBound (double beat) const
{
    return (size_t) (std::upper_bound (notes, notes + count, beat,
                                       [] (double b, const ql::Note& n) { return b < n.start; }) - notes);
}

NoteRange NoteSearch::starting (double from, double to) const
{
    if (! sorted || ! (from <= to))
        return { 0, count };
    const auto first = lowerBound (from);
    return { first, std::max (first, upperBound (to)) };
}

NoteRange NoteSearch::reaching (double from, double to) const
{
    if (! sorted || ! (from <= to))
        return { 0, count };
    // With longestShort 1 and from 8 the search begins at 7: a short note starting at 6.5 has
    // ended by 7.5.
    const auto first = lowerBound (from - longestShort);
    return { first, std::max (first, upperBound (to)) };
}

NoteRange NoteSearch::centred (double from, double to) const
{
    if (! sorted || ! (from <= to))
        return { 0, count };
    // Half the length is enough here, since only the middle has to reach the window.
    auto first = lowerBound (from - longestShort / 2.0);
    // A long note before that run whose middle lies at or after the window's start opens it.
    for (const auto i : longNotes)
        if (i < first && notes[i].start + notes[i].length / 2.0 >= from)
        {
            first = i;
            break;
        }
    return { first, std::max (first, upperBound (to)) };
}

NoteRange notesReaching (const std::vector<ql::Note>& notes, double fromBeat, double toBeat)
{
    const NoteSearch search (notes);
    NoteRange run { notes.size(), 0 };
    search.forEachReaching (fromBeat, toBeat, [&] (size_t i)
    {
        run.begin = std::min (run.begin, i);
        run.end = std::max (run.end, i + 1);
    });
    // With no visit, begin stays at the list's size and end at 0, which becomes an empty run.
    return run.begin <= run.end ? run : NoteRange { 0, 0 };
}
} // namespace qlui
