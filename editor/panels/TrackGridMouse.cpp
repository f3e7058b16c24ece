// The track grid's mouse: selection, mute and solo, the cell menu, generation by double click,
// and the drag tiles that reveal or drag out the rendered file of a track's active idea.
#include "editor/panels/TrackGrid.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"
#include "editor/face/DesktopSeams.h"
#include "editor/face/WriteFailures.h"

#include "engine/SessionCommands.h"

namespace qlui
{
// Rows repeat every 35 pixels but are 28 tall, with the bottom edge excluded: y = 67.9 is row 0, y
// = 70 falls in the gap and gives -1, y = 75 is row 1. The same numbers place the rows in rowTop
// and movedPlayHeads.
int TrackGrid::rowAt (float y)
{
    for (int t = 0; t < ql::kNumTracks; ++t)
    {
        const float top = 40.0f + 35.0f * (float) t;
        if (top <= y && y < top + 28.0f)
            return t;
    }
    return -1;
}

// Finds the row first, then the column by x alone. The column spans don't overlap, so at most one
// test sets the kind; x = 300 lands in cell 1, which covers 294 up to 412. The idea stays -1 for
// everything but a cell.
TrackGrid::Hit TrackGrid::elementAt (juce::Point<float> p)
{
    Hit hit;
    hit.track = rowAt (p.y);
    if (hit.track < 0)
        return hit;

    auto within = [&p] (float left, float width) { return left <= p.x && p.x < left + width; };
    if (within (14.0f, 150.0f))
        hit.kind = Hit::card;
    for (int j = 0; j < ql::kNumIdeas; ++j)
        if (within (170.0f + 124.0f * (float) j, 118.0f))
        {
            hit.kind = Hit::cell;
            hit.idea = j;
        }
    if (within (668.0f, 58.0f))
        hit.kind = Hit::midiTile;
    else if (within (732.0f, 54.0f))
        hit.kind = Hit::wavTile;
    else if (within (794.0f, 26.0f))
        hit.kind = Hit::mute;
    else if (within (824.0f, 26.0f))
        hit.kind = Hit::solo;

    // Between two columns, such as x = 290, the row was found but no element was, so the track is
    // cleared to keep the promise that -1 means nothing was hit.
    if (hit.kind == Hit::none)
        hit.track = -1;
    return hit;
}

// The index is checked when the edit runs, and the flag is flipped from the value in the session
// it is given then, so a bad track leaves the session unchanged.
std::function<void (ql::Session&)> TrackGrid::toggleMuteEdit (int track)
{
    return [track] (ql::Session& s)
    {
        if (ql::isTrackIndex (track))
            s.tracks[(size_t) track].mute = ! s.tracks[(size_t) track].mute;
    };
}

std::function<void (ql::Session&)> TrackGrid::toggleSoloEdit (int track)
{
    return [track] (ql::Session& s)
    {
        if (ql::isTrackIndex (track))
            s.tracks[(size_t) track].solo = ! s.tracks[(size_t) track].solo;
    };
}

// Encodes the tile as paint compares it: the WAV tile of track 2 is 22. The whole grid is
// repainted, so this happens only when the code changes and not at each mouse movement.
void TrackGrid::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = elementAt (e.position);
    const int now = hit.kind == Hit::midiTile ? hit.track * 10 + 1
                  : hit.kind == Hit::wavTile  ? hit.track * 10 + 2 : -1;
    if (now != hover)
    {
        hover = now;
        repaint();
    }
}

void TrackGrid::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void TrackGrid::changed()
{
    if (context->onChange)
        context->onChange();
}

// Clears the previous press before anything else, because mouseDrag and mouseUp act on these two
// members. A drag tile is only armed here: its file is rendered on the drag or on the release.
void TrackGrid::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    armedTile = -1;

    auto* p = context->processor;
    const auto hit = elementAt (e.position);
    const int t = hit.track;
    switch (hit.kind)
    {
        case Hit::card:
            p->selectTrack (t);
            changed();
            break;
        case Hit::cell:
            // The selection moves before the menu opens, and a right click leaves changed() to the
            // menu's result callback.
            p->selectTrackIdea (t, hit.idea);
            if (e.mods.isRightButtonDown() || e.mods.isPopupMenu())
                showCellMenu (t, hit.idea);
            else
                changed();
            break;
        case Hit::midiTile: armedTile = t * 10 + 1; break;
        case Hit::wavTile:  armedTile = t * 10 + 2; break;
        case Hit::mute:
            p->applyEdit (toggleMuteEdit (t), true);
            changed();
            break;
        case Hit::solo:
            p->applyEdit (toggleSoloEdit (t), true);
            changed();
            break;
        case Hit::none:
            break;
    }
}

// Expects an armed tile; both callers check for -1 first. Code 32 splits into track 3 and
// remainder 2, the WAV tile. An active idea out of range is clamped, so -1 renders idea 0.
juce::File TrackGrid::renderArmedTile()
{
    auto* p = context->processor;
    const int track = juce::jlimit (0, ql::kNumTracks - 1, armedTile / 10);
    const int idea = juce::jlimit (0, ql::kNumIdeas - 1, p->session.tracks[(size_t) track].act);
    const int failuresBefore = p->failedExportWrites;
    const auto file = armedTile % 10 == 1 ? p->exportClipMidi (track, idea, juce::File())
                                          : p->exportClipWav (track, idea, juce::File());
    // The counter is compared with its value from before the export, so only a failure during this
    // call raises the alert.
    if (p->failedExportWrites != failuresBefore && context->alert)
        context->alert (writeFailure::exportTitle(), writeFailure::exportMessage());
    return file;
}

void TrackGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (armedTile == -1 || dragStarted)
        return;
    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) < fileDragThreshold)
        return;

    // Once per press, whatever comes of it.
    dragStarted = true;
    // The flag is already set at this point, so later drag events can't render again, and mouseUp
    // won't reveal the file even if this render gave none.
    const auto file = renderArmedTile();
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        desktop().dragOut (file, this);
}

// A press released without a drag counts as a click and reveals the file. The tile is disarmed in
// either case.
void TrackGrid::mouseUp (const juce::MouseEvent&)
{
    if (armedTile != -1 && ! dragStarted)
    {
        const auto file = renderArmedTile();
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            desktop().reveal (file);
    }
    armedTile = -1;
}

// JUCE sends mouseDown ahead of the double click, so the cell is already selected when its clip is
// regenerated.
void TrackGrid::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto hit = elementAt (e.position);
    if (hit.kind != Hit::cell)
        return;
    context->processor->regenerateClip (hit.track, hit.idea);
    context->flash = 12;
    changed();
}

// The item numbers are a contract with onCellMenuResult: 1 to 5 are actions, and 10 + i duplicates
// into idea i, so choosing "Idea 3" returns 12. JUCE keeps 0 for a dismissed menu. An empty cell
// can still generate, or paste when the clipboard is full.
juce::PopupMenu TrackGrid::buildCellMenu (const QueldProcessor& p, int track, int idea)
{
    const bool used = p.session.tracks[(size_t) track].clips[(size_t) idea].used;

    juce::PopupMenu duplicate;
    for (int i = 0; i < ql::kNumIdeas; ++i)
        if (i != idea)
            duplicate.addItem (10 + i, "Idea " + juce::String (i + 1));

    juce::PopupMenu menu;
    menu.addItem (1, juce::String::fromUTF8 ("\xe2\x9a\xa1 Generar aqu\xc3\xad (KINDRA)"));
    menu.addItem (2, "Variar 20 %", used);
    menu.addSubMenu ("Duplicar en", duplicate, used);
    menu.addSeparator();
    menu.addItem (3, "Copiar", used);
    menu.addItem (4, "Pegar", p.clipboardFull);
    menu.addItem (5, "Borrar", used);
    return menu;
}

void TrackGrid::showCellMenu (int track, int idea)
{
    // The menu opens against the cell itself.
    const juce::Rectangle<int> cell (170 + 124 * idea, 40 + 35 * track, 118, 28);
    desktop().showMenuWith (buildCellMenu (*context->processor, track, idea),
                            juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (cell)),
                            onCellMenuResult (track, idea));
}

// The callback may run after the grid is gone, so it holds a SafePointer, which turns null on
// deletion, and its own copies of the indices.
std::function<void (int)> TrackGrid::onCellMenuResult (int track, int idea)
{
    juce::Component::SafePointer<TrackGrid> safe (this);
    return [safe, track, idea] (int r)
    {
        if (safe == nullptr)
            return;
        auto* p = safe->context->processor;

        if (r == 1)
            p->regenerateClip (track, idea);
        else if (r == 2)
            p->varySelectedClip (0.2f);
        else if (r == 3)
        {
            // This branch subscripts the session itself, so it checks both indices first.
            if (ql::isTrackIndex (track) && ql::isIdeaIndex (idea))
            {
                p->clipboard = p->session.tracks[(size_t) track].clips[(size_t) idea];
                p->clipboardFull = true;
                p->clipboardTrack = track;
            }
        }
        else if (r == 4)
            p->pasteClip (track, idea);
        else if (r == 5)
            p->clearClip (track, idea);
        else if (r >= 10 && r < 10 + ql::kNumIdeas)
            p->copyIdea (track, idea, r - 10);

        // Runs for every result, even one that matches no action, which also reports the selection
        // made by the right click.
        safe->changed();
    };
}
} // namespace qlui
