// The note editor's mouse, wheel and keys: the branch of the piano roll and drum grid, and the
// dispatch that every mode shares.
#include "editor/panels/EditorView.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"
#include "editor/face/DesktopSeams.h"

#include "engine/compose/ScaleTheory.h"
#include "engine/SessionCommands.h"

#include <algorithm>
#include <cmath>

namespace qlui
{
namespace
{
// Callers use this to choose between acting on the selection and acting on a wider set. The arrow
// keys fall back to every note, the velocity lane to the notes under the pointer. An empty list
// gives false.
bool anySelected (const std::vector<ql::Note>& notes)
{
    return std::any_of (notes.begin(), notes.end(), [] (const ql::Note& n) { return n.selected; });
}

void deselectAll (std::vector<ql::Note>& notes)
{
    for (auto& n : notes)
        n.selected = false;
}

// Rounds to the nearest grid line: with a grid of 0.25, 0.37 becomes 0.25 and 0.4 becomes 0.5. A
// grid of zero or less means no snapping, which also keeps the division away from zero.
double snap (double beats, double grid)
{
    return grid > 0.0 ? std::round (beats / grid) * grid : beats;
}

const char* const kPitchNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

juce::String chordLabel (const ql::Chord& chord)
{
    // The double modulo brings any root into 0..11, negative ones too: -1 gives 11, "B". A root of
    // 9 with quality 1 reads "Am", and a quality other than 1 or 2 leaves the bare note name.
    juce::String s (kPitchNames[((chord.root % 12) + 12) % 12]);
    if (chord.quality == 1)
        s << "m";
    else if (chord.quality == 2)
        s << "dim";
    return s;
}

ql::Chord chordOfBar (const ql::Session& s, int bar)
{
    const int c = (int) s.chords.size();
    // With no chords stored, every bar gets the chord on degree 0 of the session's key, and the
    // modulo below never sees a zero divisor.
    if (c == 0)
        return ql::degreeChord (s.key, s.minor, 0);
    // The chord list repeats along the bars: with 4 chords, bar 5 uses chord 1 and bar -1 uses
    // chord 3.
    return s.chords[(size_t) (((bar % c) + c) % c)];
}

int transposeDelta (const std::vector<ql::Note>& notes, bool selectedOnly, int delta)
{
    // One delta for every moved note, limited so the highest stays <= 127 and the lowest >= 0:
    // a chord keeps its shape at the edge instead of collapsing onto one pitch.
    int lo = 127, hi = 0;
    bool any = false;
    for (const auto& n : notes)
        if (! selectedOnly || n.selected)
        {
            lo = std::min (lo, n.pitch);
            hi = std::max (hi, n.pitch);
            any = true;
        }
    if (! any)
        return 0;
    // Notes at 120 and 124 asked to rise by 12 rise by 3, to 123 and 127. The min and max with 0
    // keep the range around zero, so its lower bound can't pass its upper one even if a pitch
    // already lies outside 0..127. With selectedOnly and nothing selected the result is 0.
    return juce::jlimit (std::min (0, -lo), std::max (0, 127 - hi), delta);
}

//==============================================================================
void EditorView::mouseDown (const juce::MouseEvent& e)
{
    // Only a view on screen can hold the focus (a headless one is painted and driven directly).
    if (isShowing())
        grabKeyboardFocus();
    // These are reset before any early return, so a press that starts no gesture leaves dragNone
    // behind and the drag and release that follow it find nothing to do in the note editor.
    downPos = e.position;
    dragMode = dragNone;
    lassoActive = false;

    if (! currentClip (*ctx->processor).used)
        return;

    if (ctx->mode == 2)
    {
        mixerMouseDown (e);
        return;
    }

    const float w = (float) getWidth(), h = (float) getHeight();
    // The zoom bar is tested after the mixer branch but before the audio one, so mode 2 has no
    // zoom bar here while mode 1 shares it with the piano roll.
    if (juce::Rectangle<float> (w - 90.0f, h - 28.0f, 86.0f, 24.0f).contains (e.position))
    {
        dragMode = dragZoom;
        setZoomFromBar (e.position.x);
        return;
    }

    if (ctx->mode == 1)
    {
        audioMouseDown (e);
        return;
    }

    // The chord strip runs from x = 38 to w - 94, ending 4 pixels short of the zoom bar's left
    // edge at w - 90.
    if (juce::Rectangle<float> (38.0f, h - 24.0f, w - 132.0f, 16.0f).contains (e.position))
    {
        showChordMenu (e.position.x);
        return;
    }

    pianoRollMouseDown (e);
}

void EditorView::showChordMenu (float x)
{
    const auto& s = ctx->processor->session;
    const int bars = std::max (1, currentClip (*ctx->processor).bars);
    const float W = (float) getWidth() - 132.0f;
    // The strip is divided evenly among the bars. With W = 400 and 4 bars, x = 250 gives 212 / 400
    // * 4 = 2.12, so bar 2, shown to the user as 3. The limit keeps a press on the right edge
    // within the last bar.
    const int bar = juce::jlimit (0, bars - 1, (int) ((x - 38.0f) / W * (float) bars));

    std::vector<ql::Chord> candidates;
    for (int d = 0; d < 7; ++d)
    {
        const auto c = ql::degreeChord (s.key, s.minor, d);
        // Diminished chords are not offered, so if the bar's current chord is one, no item in the
        // menu is ticked.
        if (c.quality != 2)
            candidates.push_back (c);
    }

    const auto current = chordOfBar (s, bar);
    juce::PopupMenu menu;
    menu.addSectionHeader (juce::String::fromUTF8 ("ACORDE DEL COMP\xc3\x81S ") + juce::String (bar + 1));
    // Item ids start at 1 because PopupMenu reports 0 when it is dismissed without a choice.
    for (size_t i = 0; i < candidates.size(); ++i)
        menu.addItem ((int) i + 1, chordLabel (candidates[i]), true,
                      candidates[i].root == current.root && candidates[i].quality == current.quality);
    menu.addSeparator();
    menu.addItem (100, juce::String::fromUTF8 ("La pr\xc3\xb3xima idea (KINDRA) usa estos acordes"), false);

    juce::Component::SafePointer<EditorView> safe (this);
    // The menu opens against the strip.
    const auto strip = juce::Rectangle<float> (38.0f, (float) getHeight() - 24.0f, W, 16.0f).getSmallestIntegerContainer();
    // The answer arrives after this method has returned, when the view may be gone, hence the
    // SafePointer. The candidates and the bar are captured by value, so the result refers to the
    // list the user saw even if the key has changed since.
    desktop().showMenuWith (std::move (menu), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (strip)),
                            [safe, candidates, bar] (int r)
    {
        if (safe != nullptr)
            safe->onChordMenuResult (r, candidates, bar);
    });
}

void EditorView::onChordMenuResult (int result, const std::vector<ql::Chord>& candidates, int bar)
{
    // Rejects 0, the dismissed menu, and any id beyond the list before result - 1 is used as an
    // index.
    if (result < 1 || result > (int) candidates.size())
        return;
    ctx->processor->applyEdit (ql::editSetChord (bar, candidates[(size_t) result - 1]), true);
    if (ctx->onChange)
        ctx->onChange();
}

void EditorView::pianoRollMouseDown (const juce::MouseEvent& e)
{
    auto* p = ctx->processor;
    const auto& clip = currentClip (*p);
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto pos = e.position;

    // Gestures edit this copy, and the clip is only changed through commitNotes. Every path below
    // relies on workNotes matching the clip at the moment of the press.
    workNotes = clip.notes;

    // The velocity lane spans h - 76 to h - 32, the same 44 pixels that setVelocityFromY maps to a
    // level. The press sets a value at once, so a click without a drag also counts.
    if (juce::Rectangle<float> (34.0f, h - 76.0f, w - 38.0f, 44.0f).contains (pos))
    {
        dragMode = dragVelocity;
        dragging = true;
        ++dragSerial;
        setVelocityFromY (pos);
        return;
    }

    if (pos.y > h - 82.0f || pos.x < 34.0f)
        return;

    bool onRightEdge = false;
    const int i = noteAt (pos, onRightEdge);
    const bool shift = e.mods.isShiftDown();
    const double grid = ctx->grid;

    // The right button deletes under every tool. dragMode stays dragNone, so the release does not
    // commit a second time.
    if (i >= 0 && e.mods.isRightButtonDown())
    {
        workNotes.erase (workNotes.begin() + i);
        commitNotes (true);
        return;
    }

    if (i < 0 && ctx->tool == 0)
    {
        deselectAll (workNotes);
        const double L = clipLengthBeats();
        // Rounds down rather than to the nearest line, so the note begins in the grid cell that
        // was pressed.
        double start = grid > 0.0 ? std::floor (xToBeat (pos.x) / grid) * grid : xToBeat (pos.x);
        // A press right of the idea's end still draws inside the idea.
        if (start > L - 0.01)
            start = grid > 0.0 ? std::floor ((L - 0.01) / grid) * grid : L - 0.01;
        start = std::max (start, 0.0);

        ql::Note n {};
        n.pitch = rowToPitch (yToRow (pos.y));
        n.start = start;
        n.length = isDrumTrack() ? 0.2 : std::max (lastNoteLength, grid);
        n.velocity = 0.8f;
        n.selected = true;
        workNotes.push_back (n);

        // The snapshot is taken after the new note is added, because dragResizeTo rebuilds
        // workNotes from it on each move and would otherwise lose the note. The drag then sets its
        // length, and mouseUp recognises the creation by the changed note count.
        dragStartNotes = workNotes;
        dragNote = (int) workNotes.size() - 1;
        dragMode = dragResize;
        dragging = true;
        ++dragSerial;
        p->queuePreviewNote (n.pitch, 0.8f, true);
        previewPitch = n.pitch;
        repaint();
        return;
    }

    if (i < 0)
    {
        // Shift keeps the existing selection. The snapshot below then holds it as the base to
        // which the lasso adds.
        if (! shift)
            deselectAll (workNotes);
        dragStartNotes = workNotes;
        dragMode = dragLasso;
        lassoActive = true;
        dragging = true;
        ++dragSerial;
        lasso = juce::Rectangle<float> (pos.x, pos.y, 0.0f, 0.0f);
        repaint();
        return;
    }

    if (ctx->tool == 2)
    {
        // A copy, not a reference: the original's length is overwritten next, and push_back may
        // move the vector's storage.
        const auto n = workNotes[(size_t) i];
        const double K = grid > 0.0 ? std::round (xToBeat (pos.x) / grid) * grid : xToBeat (pos.x);
        // The cut must lie at least 0.01 beats inside both ends, so no sliver is made. A note from
        // 1 to 2 pressed at 1.6 with a grid of 0.25 is cut at 1.5 into two notes of 0.5; the tail
        // keeps the pitch, velocity and selection.
        if (n.start + 0.01 < K && K < n.start + n.length - 0.01)
        {
            workNotes[(size_t) i].length = K - n.start;
            auto tail = n;
            tail.start = K;
            tail.length = n.start + n.length - K;
            workNotes.push_back (tail);
            commitNotes (true);
        }
        return;
    }

    auto& hit = workNotes[(size_t) i];
    // Pressing a note that is already selected leaves the selection alone, so a whole group can be
    // dragged by any of its members. With shift the pressed note leaves the selection, and the
    // drag skips it.
    if (! hit.selected)
    {
        if (! shift)
            deselectAll (workNotes);
        hit.selected = true;
    }
    else if (shift)
    {
        hit.selected = false;
    }

    dragStartNotes = workNotes;
    dragNote = i;
    dragMode = onRightEdge ? dragResize : dragMove;
    dragging = true;
    ++dragSerial;
    p->queuePreviewNote (hit.pitch, hit.velocity, true);
    previewPitch = hit.pitch;
    repaint();
}

void EditorView::mouseDrag (const juce::MouseEvent& e)
{
    // An empty idea takes no mouse input in any mode, so no mode sees the rest of such a press.
    if (! currentClip (*ctx->processor).used)
        return;
    // Tested before the modes because a zoom drag can begin in the audio mode as well as in the
    // piano roll.
    if (dragMode == dragZoom)
    {
        setZoomFromBar (e.position.x);
        return;
    }
    if (ctx->mode == 2)
    {
        mixerMouseDrag (e);
        return;
    }
    if (ctx->mode == 1)
    {
        audioMouseDrag (e);
        return;
    }

    switch (dragMode)
    {
        case dragVelocity: setVelocityFromY (e.position); break;
        case dragLasso:    dragLassoTo (e.position); break;
        case dragMove:     dragMoveTo (e.position, e.mods.isAltDown()); break;
        case dragResize:   dragResizeTo (e.position, e.mods.isAltDown()); break;
        default: break;
    }
}

void EditorView::dragLassoTo (juce::Point<float> pos)
{
    lasso = juce::Rectangle<float> (downPos, pos);
    // Each move starts again from the snapshot, so a note the lasso no longer touches returns to
    // the selection state it had at the press.
    workNotes = dragStartNotes;

    const float R = rowHeight();
    for (auto& n : workNotes)
    {
        const int row = pitchToRow (n.pitch);
        if (row < 0)
            continue;
        const float x = beatToX (n.start);
        // The box is at least 2 pixels wide, so a very short note can still be caught when zoomed
        // out.
        const juce::Rectangle<float> box (x, rowToY (row), std::max (beatToX (n.start + n.length) - x, 2.0f), R);
        if (box.getWidth() > 0 && box.getHeight() > 0 && lasso.getWidth() > 0 && lasso.getHeight() > 0
            && box.intersects (lasso))
            n.selected = true;
    }
    ++dragSerial;
    repaint();
}

void EditorView::dragMoveTo (juce::Point<float> pos, bool free)
{
    workNotes = dragStartNotes;
    const double L = clipLengthBeats();
    double d = xToBeat (pos.x) - xToBeat (downPos.x);
    if (! free)
        d = snap (d, ctx->grid);
    const int r = yToRow (pos.y) - yToRow (downPos.y);

    // The pitch change is one delta for the whole selection, so a chord keeps its shape. On the
    // drum grid rows are lanes, so the delta is limited to the lane list instead.
    const int n = rowCount();
    int rowDelta = r;
    if (isDrumTrack())
    {
        for (const auto& note : workNotes)
        {
            if (! note.selected)
                continue;
            const int row = pitchToRow (note.pitch);
            // Each pass narrows the delta further, so it ends within the limits of every selected
            // note. With notes in lanes 0 and 3, a drag two lanes up is cut to 0 by the first and
            // neither changes lane.
            if (row >= 0)
                rowDelta = juce::jlimit (std::min (0, -row), std::max (0, n - 1 - row), rowDelta);
        }
    }
    // Rows count downwards while pitch rises upwards, hence the minus sign.
    const int pitchDelta = isDrumTrack() ? 0 : transposeDelta (workNotes, true, -r);

    for (auto& note : workNotes)
    {
        if (! note.selected)
            continue;
        // The inner max keeps the upper limit from falling below 0 when the idea is shorter than
        // 0.01 beats.
        note.start = juce::jlimit (0.0, std::max (L - 0.01, 0.0), note.start + d);
        if (isDrumTrack())
        {
            const int row = pitchToRow (note.pitch);
            if (row >= 0)
                note.pitch = rowToPitch (juce::jlimit (0, n - 1, row + rowDelta));
        }
        else
        {
            note.pitch += pitchDelta;
        }
    }

    if (juce::isPositiveAndBelow (dragNote, (int) workNotes.size()))
    {
        const int followed = workNotes[(size_t) dragNote].pitch;
        // The preview sounds again only when the followed note's pitch changes, so a sideways drag
        // stays silent. The old pitch is released before the new one starts.
        if (followed != previewPitch)
        {
            if (previewPitch >= 0)
                ctx->processor->queuePreviewNote (previewPitch, 0.0f, false);
            ctx->processor->queuePreviewNote (followed, 0.7f, true);
            previewPitch = followed;
        }
    }
    ++dragSerial;
    repaint();
}

void EditorView::dragResizeTo (juce::Point<float> pos, bool free)
{
    workNotes = dragStartNotes;
    if (! juce::isPositiveAndBelow (dragNote, (int) dragStartNotes.size()))
        return;

    const double L = clipLengthBeats();
    double E = xToBeat (pos.x);
    if (! free)
        E = snap (E, ctx->grid);
    const auto& followed = dragStartNotes[(size_t) dragNote];
    // The end of the followed note is snapped, and the resulting change is given to every selected
    // note. If its end goes from 2.0 to 2.5, another selected note of 0.25 becomes 0.75; lengths
    // are not made equal.
    const double delta = E - (followed.start + followed.length);

    for (auto& note : workNotes)
    {
        if (! note.selected)
            continue;
        const double len = note.length + delta;
        note.length = len < 0.03 ? 0.03 : std::min (len, L - note.start);
    }
    ++dragSerial;
    repaint();
}

void EditorView::mouseUp (const juce::MouseEvent& e)
{
    // The preview note is released before any early return, so it can't keep sounding if the mode
    // or the clip changed during the press.
    if (previewPitch >= 0)
    {
        ctx->processor->queuePreviewNote (previewPitch, 0.0f, false);
        previewPitch = -1;
    }

    if (! currentClip (*ctx->processor).used)
    {
        lassoActive = false;
        dragMode = dragNone;
        return;
    }

    if (ctx->mode == 2)
    {
        mixerMouseUp (e);
        return;
    }
    if (ctx->mode == 1)
    {
        audioMouseUp (e);
        return;
    }

    const int mode = dragMode;
    // Remembered for the next note drawn on the piano roll, which takes this length or the grid
    // step, whichever is larger. New drum notes use a fixed 0.2 instead.
    if (mode == dragResize && juce::isPositiveAndBelow (dragNote, (int) workNotes.size()))
        lastNoteLength = workNotes[(size_t) dragNote].length;

    if (mode == dragMove || mode == dragResize)
    {
        // The distance is rounded to whole pixels, so 2.4 still counts as a click and 2.6 as a
        // move. A plain click on a note commits with false, as other selection-only changes do,
        // while a newly drawn note commits with true even if the pointer never moved.
        const bool moved = juce::roundToInt (e.position.getDistanceFrom (downPos)) > 2;
        const bool created = workNotes.size() != currentClip (*ctx->processor).notes.size();
        commitNotes (moved || created);
    }
    else if (mode == dragLasso)
    {
        commitNotes (false);
    }
    else if (mode == dragVelocity)
    {
        commitNotes (true);
    }

    lassoActive = false;
    dragMode = dragNone;
}

void EditorView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! currentClip (*ctx->processor).used)
        return;
    if (ctx->mode == 1)
    {
        audioDoubleClick (e);
        return;
    }
    if (ctx->mode == 2)
    {
        mixerDoubleClick (e);
        return;
    }

    bool onRightEdge = false;
    const int i = noteAt (e.position, onRightEdge);
    if (i < 0)
        return;
    workNotes = currentClip (*ctx->processor).notes;
    workNotes.erase (workNotes.begin() + i);
    commitNotes (true);
}

void EditorView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! currentClip (*ctx->processor).used)
        return;
    if (ctx->mode == 2)
    {
        mixerMouseWheel (e, wheel);
        return;
    }
    if (ctx->mode != 0)
        return;

    if (e.mods.isShiftDown() || std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        // Shift with an ordinary wheel delivers its movement in deltaY, so that is used when
        // deltaX is zero. A full unit scrolls half the visible width: with 8 beats in view, 0.5
        // moves the view by 2 beats.
        const double a = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
        const double L = clipLengthBeats(), V = visibleBeatsNow();
        scrollBeats = juce::jlimit (0.0, std::max (L - V, 0.0), scrollBeats - a * V * 0.5);
    }
    else if (! isDrumTrack())
    {
        const int step = wheel.deltaY > 0.0f ? 1 : -1;
        // Both ends move together or not at all, so the number of visible pitches stays constant
        // at the limits of 0 and 127.
        if (topPitch + step <= 127 && lowPitch + step >= 0)
        {
            topPitch += step;
            lowPitch += step;
        }
    }
    repaint();
}

bool EditorView::keyPressed (const juce::KeyPress& key)
{
    auto* p = ctx->processor;
    // Returning false passes the key on to other handlers; the branches below return true to mark
    // it as used.
    if (ctx->mode != 0 || ! currentClip (*p).used)
        return false;

    workNotes = currentClip (*p).notes;
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // Nothing selected: the key is taken, and the idea and the undo history stay as they are.
        if (! anySelected (workNotes))
            return true;
        workNotes.erase (std::remove_if (workNotes.begin(), workNotes.end(),
                                         [] (const ql::Note& n) { return n.selected; }),
                         workNotes.end());
        commitNotes (true);
        return true;
    }

    if (mods.isCommandDown() && letter == 'A')
    {
        for (auto& n : workNotes)
            n.selected = true;
        commitNotes (false);
        return true;
    }

    // On the drum grid too: these keys move drum notes to other voices, as the piano roll's
    // keys always have (the tool bar's transposition leaves drums alone).
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const int step = (code == juce::KeyPress::upKey ? 1 : -1) * (mods.isShiftDown() ? 12 : 1);
        // Each note is clamped on its own, as the tool bar's transposition does: a note at the
        // edge stays there while the others move.
        const bool selectedOnly = anySelected (workNotes);
        for (auto& n : workNotes)
            if (! selectedOnly || n.selected)
                n.pitch = juce::jlimit (0, 127, n.pitch + step);
        commitNotes (true);
        return true;
    }

    if (mods.isCommandDown() && letter == 'Z')
    {
        p->undo();
        if (ctx->onChange)
            ctx->onChange();
        return true;
    }

    if (mods.isCommandDown() && letter == 'Y')
    {
        p->redo();
        if (ctx->onChange)
            ctx->onChange();
        return true;
    }

    return false;
}

void EditorView::setVelocityFromY (juce::Point<float> pos)
{
    // In a view 400 high the lane runs from y = 324 to 368, so y = 346 gives 22 / 44 = 0.5. The
    // floor of 0.05 keeps a note from reaching velocity 0.
    const float v = juce::jlimit (0.05f, 1.0f, ((float) getHeight() - 32.0f - pos.y) / 44.0f);
    const bool selectedOnly = anySelected (workNotes);
    for (auto& n : workNotes)
        if (selectedOnly ? n.selected : std::abs (beatToX (n.start) + 2.0f - pos.x) < 5.0f)
            n.velocity = v;
    ++dragSerial;
    repaint();
}

void EditorView::setZoomFromBar (float x)
{
    // In a view 600 wide the bar maps x = 514 to 0 and x = 592 to 1. At the middle, a 16-beat idea
    // shows 16 - 0.5 * 12 = 10 beats; the right end shows 4. An idea of 4 beats or less stays
    // fully visible.
    const float u = juce::jlimit (0.0f, 1.0f, (x - ((float) getWidth() - 86.0f)) / 78.0f);
    const double L = clipLengthBeats();
    visibleBeats = L - u * std::max (L - 4.0, 0.0);
    // The scroll is limited again after the zoom changes, because zooming out lowers the furthest
    // position at which the view still ends inside the idea.
    scrollBeats = juce::jlimit (0.0, std::max (L - visibleBeatsNow(), 0.0), scrollBeats);
    repaint();
}
} // namespace qlui
