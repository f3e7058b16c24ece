/*
 * Holds the geometry the note editor shares between its gestures and its painting: beats to x,
 * pitches to rows, and back. Hit tests and the play head's repaint strip are built on these
 * conversions, which read the current clip, zoom and scroll at each call. A finished gesture goes
 * the other way: its working notes are sorted and handed to the processor as an edit.
 */
#include "editor/panels/EditorView.h"
#include "processor/QueldProcessor.h"
#include "engine/SessionCommands.h"

#include <algorithm>
#include <cmath>

namespace qlui
{
IdeaRef currentIdea (const QueldProcessor& p)
{
    // The track is clamped first because it then indexes the session's tracks to read `act`.
    const int track = juce::jlimit (0, ql::kNumTracks - 1, p.session.sel);
    return { track, juce::jlimit (0, ql::kNumIdeas - 1, p.session.tracks[(size_t) track].act) };
}

// Gives a reference into the live session, not a copy, so it follows later changes to that clip.
const ql::Clip& currentClip (const QueldProcessor& p)
{
    const auto at = currentIdea (p);
    return p.session.tracks[(size_t) at.track].clips[(size_t) at.idea];
}

// Notes alike in both start and pitch keep their relative order, as the sort is stable.
void sortNotesForEditor (std::vector<ql::Note>& notes)
{
    // By start; equal starts by pitch, so a commit leaves one order whatever the gesture did.
    std::stable_sort (notes.begin(), notes.end(), [] (const ql::Note& a, const ql::Note& b)
    {
        if (a.start != b.start)
            return a.start < b.start;
        return a.pitch < b.pitch;
    });
}

EditorView::EditorView (UiContext* context)
    : ctx (context)
{
    setWantsKeyboardFocus (true);
}

EditorView::~EditorView() = default;

bool EditorView::isDrumTrack() const
{
    return ctx->processor->session.sel == 2;
}

double EditorView::clipLengthBeats() const
{
    return currentClip (*ctx->processor).bars * 4.0;
}

// A stored zoom of 0 or less means the whole clip.
double EditorView::visibleBeatsNow() const
{
    const double L = clipLengthBeats();
    return visibleBeats <= 0.0 ? L : std::min (L, visibleBeats);
}

// The time axis leaves 34 pixels at the left and 4 at the right. At width 838 with 16 beats
// visible from 0, beat 4 lands at 4 / 16 * 800 + 34 = 234. xToBeat must stay its exact inverse.
float EditorView::beatToX (double beat) const
{
    const double V = visibleBeatsNow();
    return (float) ((beat - scrollBeats) / V * (getWidth() - 38) + 34.0);
}

double EditorView::xToBeat (float x) const
{
    return (x - 34.0) / (double) (getWidth() - 38) * visibleBeatsNow() + scrollBeats;
}

int EditorView::rowCount() const
{
    return isDrumTrack() ? (int) drumLanes.size() : topPitch - lowPitch + 1;
}

// Of the 90 pixels kept from the rows, 8 lie above them (see rowToY). The lower bound of 1 avoids
// dividing by zero while there are no drum lanes.
float EditorView::rowHeight() const
{
    return (float) (getHeight() - 90) / (float) std::max (rowCount(), 1);
}

float EditorView::rowToY (int row) const
{
    return rowHeight() * (float) row + 8.0f;
}

// Points above or below the grid give the nearest end row. With rows 10 high, y 33 gives (33 - 8)
// / 10, so row 2.
int EditorView::yToRow (float y) const
{
    const int n = rowCount();
    return juce::jlimit (0, std::max (n - 1, 0), (int) ((y - 8.0f) / rowHeight()));
}

// Drum rows are clamped to the lanes, with 36 when there are none; melodic rows are not, so a row
// outside the window gives a pitch outside it.
int EditorView::rowToPitch (int row) const
{
    if (isDrumTrack())
    {
        if (drumLanes.empty())
            return 36;
        return drumLanes[(size_t) (row < 0 ? 0 : std::min (row, (int) drumLanes.size() - 1))];
    }
    return topPitch - row;
}

int EditorView::pitchToRow (int pitch) const
{
    if (isDrumTrack())
    {
        const auto it = std::find (drumLanes.begin(), drumLanes.end(), pitch);
        return it == drumLanes.end() ? -1 : (int) (it - drumLanes.begin());
    }
    const int row = topPitch - pitch;
    return row >= 0 && row < rowCount() ? row : -1;
}

juce::Rectangle<int> EditorView::playHeadArea() const
{
    const auto* p = ctx->processor;
    const auto& clip = currentClip (*p);
    if (ctx->mode == 2 || ! clip.used || ! p->playing.load())
        return {};

    // As the painter places it: 40 pixels of trail behind the line, the glow 3.5 past it.
    const float w = (float) getWidth(), h = (float) getHeight();
    const double L = clipLengthBeats();
    // The transport position is wrapped into the clip: beat 17.5 of a 16-beat clip shows at 1.5.
    const double pos = std::fmod (p->beatPosition.load(), L);
    float x = 0.0f, H = 0.0f;
    if (ctx->mode == 0)
    {
        x = beatToX (pos);
        H = h - 32.0f;
        if (x < 34.0f || x > w)
            return {};
    }
    else
    {
        // Outside the piano roll the whole clip spans the full width, so zoom and scroll play no
        // part.
        x = (float) (pos / L * w);
        H = h - 30.0f;
    }
    return juce::Rectangle<float> (x - 40.0f, 0.0f, 43.5f, H).getSmallestIntegerContainer().expanded (1, 0);
}

// Both the old and the new strip are returned, so the old line is erased, also when playback stops
// and the new strip is empty. The widened strip is what gets stored, so a head that then stands
// still differs once more and is repainted a last time.
juce::RectangleList<int> EditorView::movedPlayHead()
{
    juce::RectangleList<int> moved;
    if (ctx->mode == 2)
    {
        shownPlayHead = {};
        return movedMixerMeters();
    }

    auto now = playHeadArea();
    if (now == shownPlayHead)
        return moved;
    // The painter reads the transport a moment after the timer: the new strip reaches as far
    // again as the head has just moved, so the line never falls outside what is repainted.
    if (! now.isEmpty() && ! shownPlayHead.isEmpty() && now.getX() > shownPlayHead.getX())
        now.setRight (now.getRight() + std::min (now.getX() - shownPlayHead.getX(), 48));
    moved.add (shownPlayHead);
    moved.add (now);
    moved.clipTo (getLocalBounds());
    shownPlayHead = now;
    return moved;
}

// Searches from the end of the list, so where notes overlap the later one wins. The bar is at most
// 13 pixels high and centred in its row, with a margin of 1 pixel at the left and 2 on the other
// sides.
int EditorView::noteAt (juce::Point<float> p, bool& onRightEdge) const
{
    onRightEdge = false;
    const auto& notes = currentClip (*ctx->processor).notes;
    const float R = rowHeight();
    const float B = std::min (R - 3.0f, 13.0f);

    for (int i = (int) notes.size() - 1; i >= 0; --i)
    {
        const auto& n = notes[(size_t) i];
        const int row = pitchToRow (n.pitch);
        if (row < 0)
            continue;

        const float left = beatToX (n.start);
        const float x1 = beatToX (n.start + n.length);
        const float top = rowToY (row) + (R - B) / 2.0f;
        if (left - 1.0f <= p.x && p.x <= x1 + 2.0f && top - 2.0f <= p.y && p.y <= top + B + 2.0f)
        {
            // Only bars wider than 10 pixels have a resize edge, so short ones can still be
            // grabbed as a whole. A bar from 100 to 130 has its edge beyond 124.
            onRightEdge = p.x > x1 - 6.0f && x1 - left > 10.0f;
            return i;
        }
    }
    return -1;
}

// The edit owns its notes and copies them when run, so it can be run repeatedly; an index out of
// range leaves the session untouched.
std::function<void (ql::Session&)> EditorView::setClipNotesEdit (int track, int idea, std::vector<ql::Note> notes)
{
    return [track, idea, notes = std::move (notes)] (ql::Session& s)
    {
        if (ql::isTrackIndex (track) && ql::isIdeaIndex (idea))
            s.tracks[(size_t) track].clips[(size_t) idea].notes = notes;
    };
}

void EditorView::commitNotes (bool withUndo)
{
    auto* p = ctx->processor;
    // Sorting a copy leaves workNotes in the gesture's order.
    auto notes = workNotes;
    sortNotesForEditor (notes);

    const int track = juce::jlimit (0, ql::kNumTracks - 1, p->session.sel);
    const int idea = juce::jlimit (0, ql::kNumIdeas - 1, p->session.tracks[(size_t) track].act);
    p->applyEdit (setClipNotesEdit (track, idea, std::move (notes)), withUndo);

    // Cleared before the callback, so whoever it notifies finds the drag already over.
    dragging = false;
    if (ctx->onChange)
        ctx->onChange();
}
} // namespace qlui
