/*
 * Turns presses on a bar of seven tiles, three export tiles and a menu card into edits and file
 * exports. mouseDown tests the export tiles first, then the card, then the seven tiles, where the
 * context's mode chooses between applyAudioTile, which alters a copy of the idea's clip edit, and
 * applyNoteTile, which sets tools and amounts or runs a note transform. Changes to the idea go
 * through the processor's applyEdit. An armed export lasts from mouseDown to mouseUp, and
 * dragStarted keeps a drag and its release from both writing files.
 */
#include "editor/panels/TileBar.h"

#include "editor/face/DesktopSeams.h"
#include "editor/face/WriteFailures.h"
#include "editor/panels/EditorView.h"
#include "processor/Export.h"
#include "processor/QueldProcessor.h"

#include <algorithm>
#include <cmath>

namespace qlui
{
namespace
{
// Indexes without a range check, so the reference must name an existing track and idea.
const ql::Clip& clipOf (const QueldProcessor& p, IdeaRef r)
{
    return p.session.tracks[(size_t) r.track].clips[(size_t) r.idea];
}

bool lets (const ql::Note& n, bool selectedOnly)
{
    return ! selectedOnly || n.selected;
}
} // namespace

TileBar::TileBar (UiContext* c) : context (c)
{
}

TileBar::~TileBar() = default;

std::function<bool (const juce::StringArray&, juce::Component*)>& TileBar::dragFilesOut()
{
    // One hook for the whole program, returned by reference so that a caller can replace it. The
    // false passed to JUCE means the receiver may copy the files but not move them.
    static std::function<bool (const juce::StringArray&, juce::Component*)> hook =
        [] (const juce::StringArray& paths, juce::Component* source)
        {
            return juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, source);
        };
    return hook;
}

//==============================================================================
// Hit tests: the bar's fixed design coordinates.

int TileBar::tileAt (juce::Point<float> p)
{
    if (p.y < 6.0f || p.y >= 114.0f || p.x < 6.0f)
        return -1;
    const int i = (int) std::floor ((p.x - 6.0f) / tileWidth);
    return i >= 0 && i < 7 ? i : -1;
}

bool TileBar::tileHasSteppers (int tile)
{
    // Tiles 1 and 2 have no sides to step: they are toggles for audio and tool choices for notes,
    // so a press anywhere on them gives step 0.
    return tile == 0 || tile >= 3;
}

int TileBar::stepAt (int tile, float x)
{
    if (! tileHasSteppers (tile))
        return 0;
    const float left = 6.0f + tileWidth * (float) tile;
    // The outer 18 units on each side step down or up. The middle gives 0, which the handlers take
    // as the tile's own action, such as a reset or a transform.
    if (x < left + 18.0f)
        return -1;
    if (x > left + tileWidth - 18.0f)
        return 1;
    return 0;
}

int TileBar::exportTileAt (juce::Point<float> p)
{
    if (p.y >= 6.0f && p.y < 114.0f)
    {
        // The result is the code kept in armedExport: 1 writes MIDI, 2 writes WAV, 3 writes all
        // tracks. The gap from 658 to 664 belongs to neither neighbour.
        if (p.x >= 540.0f && p.x < 658.0f) return 1;
        if (p.x >= 664.0f && p.x < 782.0f) return 2;
    }
    if (p.x >= 788.0f && p.x < 850.0f && p.y >= 8.0f && p.y < 58.0f)
        return 3;
    return 0;
}

bool TileBar::exportMenuCardContains (juce::Point<float> p)
{
    return p.x >= 788.0f && p.x < 850.0f && p.y >= 62.0f && p.y < 112.0f;
}

//==============================================================================
// Note transforms.

NoteTransform TileBar::transposeNotes (int semitones)
{
    // Each pitch is limited on its own, so a chord pushed against an end loses its intervals: 120
    // and 125 raised by 12 both become 127.
    return [semitones] (std::vector<ql::Note>& notes, bool selectedOnly)
    {
        for (auto& n : notes)
            if (lets (n, selectedOnly))
                n.pitch = juce::jlimit (0, 127, n.pitch + semitones);
    };
}

NoteTransform TileBar::quantiseNotes (double grid)
{
    return [grid] (std::vector<ql::Note>& notes, bool selectedOnly)
    {
        // Written as a negation so that NaN is turned away along with zero and negative grids,
        // before the division. With a grid of 0.25, a start of 0.4 is 1.6 steps, rounds to 2 and
        // becomes 0.5.
        if (! (grid > 0.0))
            return;
        for (auto& n : notes)
            if (lets (n, selectedOnly))
                n.start = std::max (std::round (n.start / grid) * grid, 0.0);
    };
}

NoteTransform TileBar::humaniseNotes (float amount)
{
    return [amount] (std::vector<ql::Note>& notes, bool selectedOnly)
    {
        auto& random = juce::Random::getSystemRandom();
        for (auto& n : notes)
        {
            if (! lets (n, selectedOnly))
                continue;
            const float r1 = random.nextFloat();
            const float r2 = random.nextFloat();
            // At an amount of 0.6 the start moves by up to 0.024 either way and the velocity is
            // scaled by 0.82 to 1. The factor never exceeds 1, so repeated use makes notes
            // quieter, down to the 0.05 floor.
            n.start = std::max (n.start + (double) ((2.0f * r1 - 1.0f) * amount * 0.04f), 0.0);
            n.velocity = juce::jlimit (0.05f, 1.0f, (1.0f - amount * 0.3f * r2) * n.velocity);
        }
    };
}

std::function<void (ql::Session&)> TileBar::noteTransformEdit (int track, int idea, NoteTransform transform)
{
    return [track, idea, transform] (ql::Session& s)
    {
        if (track < 0 || track >= ql::kNumTracks || idea < 0 || idea >= ql::kNumIdeas)
            return;
        auto& notes = s.tracks[(size_t) track].clips[(size_t) idea].notes;
        // Decided when the edit runs, from the notes it is given: with none selected, the
        // transform applies to the whole idea.
        const bool selectedOnly = std::any_of (notes.begin(), notes.end(), [] (const ql::Note& n) { return n.selected; });
        transform (notes, selectedOnly);
        // A transform may move starts past each other, so order by start is restored here. The
        // stable sort keeps notes that share a start in their existing order.
        std::stable_sort (notes.begin(), notes.end(),
                          [] (const ql::Note& a, const ql::Note& b) { return a.start < b.start; });
    };
}

void TileBar::applyNoteTransform (NoteTransform transform)
{
    auto* p = context->processor;
    const auto at = currentIdea (*p);
    p->applyEdit (noteTransformEdit (at.track, at.idea, std::move (transform)), true);
}

double TileBar::gridAfterStep (double grid, int step)
{
    static constexpr double grids[] = { 0.125, 0.25, 0.5, 1.0 };
    // A grid that matches no entry counts as 0.25, so a step up from it gives 0.5. Steps past
    // either end stay on the end value.
    int index = 1;
    for (int i = 0; i < 4; ++i)
        if (std::abs (grid - grids[i]) < 1.0e-6)
            index = i;
    return grids[juce::jlimit (0, 3, index + step)];
}

void TileBar::stepGrid (int step)
{
    context->grid = gridAfterStep (context->grid, step);
}

//==============================================================================
// Mouse.

void TileBar::mouseDown (const juce::MouseEvent& e)
{
    armedExport = 0;
    dragStarted = false;

    const auto p = e.position;
    // A press only arms the export. The files are written once a drag passes the threshold or at
    // the release, which decides whether they are dragged out or revealed.
    if (const int tile = exportTileAt (p); tile != 0)
    {
        armedExport = tile;
        return;
    }

    if (exportMenuCardContains (p))
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("EXPORTAR (WAV 24 bit + MIDI)");
        menu.addItem (1, "Solo esta idea");
        menu.addItem (2, "Toda la pista (las 4 ideas)");
        menu.addItem (3, "Todo (stems + MIDI de las 6 pistas)");
        menu.addSeparator();
        menu.addItem (4, "Abrir carpeta de exportados");

        // Opened against the EXPORT card itself, not the whole bar.
        const juce::Rectangle<int> card (788, 62, 62, 50);
        // The menu's answer arrives in a later callback, when the bar may have been deleted. The
        // safe pointer is null by then, whereas a captured this would dangle.
        juce::Component::SafePointer<TileBar> safe (this);
        desktop().showMenuWith (std::move (menu), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (card)),
                                [safe] (int r)
                                {
                                    if (safe != nullptr)
                                        safe->onExportMenuResult (r);
                                });
        return;
    }

    auto* proc = context->processor;
    // Exports were handled above whatever the mode. The seven tiles need an idea in use and a mode
    // other than 2.
    if (context->mode == 2 || ! clipOf (*proc, currentIdea (*proc)).used)
        return;

    const int tile = tileAt (p);
    if (tile < 0)
        return;
    const int step = stepAt (tile, p.x);

    if (context->mode == 1)
        applyAudioTile (tile, step);
    else
        applyNoteTile (tile, step);

    if (context->onChange)
        context->onChange();
}

void TileBar::applyAudioTile (int tile, int s)
{
    auto* proc = context->processor;
    const auto at = currentIdea (*proc);
    ql::ClipEdit edit = clipOf (*proc, at).edit;

    switch (tile)
    {
        case 0:
            if (s == 0)
            {
                edit.ta = 0.0f;
                edit.tb = 1.0f;
            }
            else
            {
                // The end moves to the next eighth but stays at least 0.0625 after ta: with ta at
                // 0.5, stepping down from 0.625 gives 0.5, which is raised to 0.5625. The limit of
                // 1 is applied last, so it wins when ta is above 0.9375.
                const float tb = std::round ((edit.tb + (float) s * 0.125f) * 8.0f) / 8.0f;
                edit.tb = std::min (std::max (tb, edit.ta + 0.0625f), 1.0f);
            }
            break;
        case 1: edit.str = ! edit.str; break;
        case 2: edit.rev = ! edit.rev; break;
        case 3:
            if (s == 0)
            {
                // A middle press is a toggle: if either fade is set both are cleared, otherwise
                // both become 0.06.
                const float v = (edit.fi > 0.0f || edit.fo > 0.0f) ? 0.0f : 0.06f;
                edit.fi = edit.fo = v;
            }
            else
            {
                // Steps from the longer fade and writes both, so uneven fades become equal: 0.03
                // and 0.09 stepped up both become 0.12.
                const float v = juce::jlimit (0.0f, 0.4f, std::max (edit.fi, edit.fo) + (float) s * 0.03f);
                edit.fi = edit.fo = v;
            }
            break;
        case 4: edit.pit = s == 0 ? 0 : juce::jlimit (-24, 24, edit.pit + s); break;
        case 5: edit.frm = s == 0 ? 0.0f : juce::jlimit (-1.0f, 1.0f, edit.frm + (float) s * 0.1f); break;
        case 6:
            if (s != 0)
            {
                static constexpr int counts[] = { 4, 8, 16 };
                // A count outside the list is treated as 8, so stepping up from it gives 16.
                int index = 1;
                for (int i = 0; i < 3; ++i)
                    if (edit.sl == counts[i])
                        index = i;
                edit.sl = counts[juce::jlimit (0, 2, index + s)];
                // All 16 places go back to playing their own slice forwards, because an order made
                // for 16 slices could name ones that a count of 4 lacks. This happens even when
                // the count is already at its end.
                for (int k = 0; k < 16; ++k)
                {
                    edit.ord[k] = k;
                    edit.reversed[k] = false;
                }
            }
            else
            {
                auto& random = juce::Random::getSystemRandom();
                const int count = juce::jlimit (1, 16, edit.sl);
                for (int k = 0; k < count; ++k)
                {
                    // Even places draw a slice at random. Odd places do so four times in ten and
                    // otherwise repeat the one before, which gives pairs. Place 0 is even, so k -
                    // 1 is never negative.
                    if (k % 2 == 0)
                        edit.ord[k] = random.nextInt (count);
                    else if (random.nextFloat() < 0.4f)
                        edit.ord[k] = random.nextInt (count);
                    else
                        edit.ord[k] = edit.ord[k - 1];
                    edit.reversed[k] = random.nextFloat() < 0.15f;
                }
                // Place 0 is set back to slice 0, forwards, only after the loop, so place 1 may
                // still repeat the slice first drawn for place 0.
                edit.ord[0] = 0;
                edit.reversed[0] = false;
            }
            break;
        default: return;
    }

    edit.aon = true;
    proc->applyEdit (EditorView::setClipAudioEdit (at.track, at.idea, edit), true);
}

void TileBar::applyNoteTile (int tile, int s)
{
    auto* proc = context->processor;
    switch (tile)
    {
        case 0:
            if (s != 0)
                stepGrid (s);
            context->tool = 0;
            break;
        case 1: context->tool = 1; break;
        case 2: context->tool = 2; break;
        case 3:
            // The sides only change the grid, leaving the notes as they are. The middle rounds the
            // notes to the grid as it stands now.
            if (s != 0)
            {
                stepGrid (s);
            }
            else
            {
                applyNoteTransform (quantiseNotes (context->grid));
                highlightTile = 3;
                highlightTicks = 0;
            }
            break;
        case 4:
            if (s != 0)
            {
                context->humanize = juce::jlimit (0.05f, 0.6f, context->humanize + (float) s * 0.05f);
            }
            else
            {
                applyNoteTransform (humaniseNotes (context->humanize));
                highlightTile = 4;
                highlightTicks = 0;
            }
            break;
        case 5:
        case 6:
            // Tile 5 moves by semitones and tile 6 by octaves. A middle press changes no notes,
            // and neither does any press on track 2.
            if (s != 0 && currentIdea (*proc).track != 2)
                applyNoteTransform (transposeNotes (tile == 5 ? s : 12 * s));
            break;
        default: break;
    }
    repaint();
}

juce::Array<juce::File> TileBar::writeArmedExport()
{
    auto* proc = context->processor;
    const auto at = currentIdea (*proc);
    // The export calls return files, not errors, so a failure is noticed by the processor's count
    // having changed. Some files may still have been written, and these are returned along with
    // the alert.
    const int failuresBefore = proc->failedExportWrites;
    juce::Array<juce::File> files;
    auto keep = [&files] (const juce::File& f)
    {
        if (f.existsAsFile())
            files.add (f);
    };

    if (armedExport == 1)
        keep (proc->exportClipMidi (at.track, at.idea, juce::File()));
    else if (armedExport == 2)
        keep (proc->exportClipWav (at.track, at.idea, juce::File()));
    else if (armedExport == 3)
        for (const auto& f : proc->exportAllTracks (juce::File(), false))
            keep (f);
    if (proc->failedExportWrites != failuresBefore && context->alert)
        context->alert (writeFailure::exportTitle(), writeFailure::exportMessage());
    return files;
}

void TileBar::mouseDrag (const juce::MouseEvent& e)
{
    if (armedExport == 0 || dragStarted)
        return;
    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) < fileDragThreshold)
        return;

    // Set before writing, so that later drag events and the release do not export again, even if
    // no file came out.
    dragStarted = true;
    const auto files = writeArmedExport();
    if (files.isEmpty())
        return;
    if (files.size() == 1)
    {
        desktop().dragOut (files.getFirst(), this);
    }
    else
    {
        juce::StringArray paths;
        for (const auto& f : files)
            paths.add (f.getFullPathName());
        dragFilesOut() (paths, this);
    }
}

void TileBar::mouseUp (const juce::MouseEvent&)
{
    if (armedExport != 0 && ! dragStarted)
    {
        const auto files = writeArmedExport();
        if (! files.isEmpty())
            desktop().reveal (files.getFirst());
    }
    armedExport = 0;
}

void TileBar::onExportMenuResult (int r)
{
    auto* proc = context->processor;
    // Items 1 to 3 map to selections 0 to 2. A dismissed menu gives 0, which matches neither
    // branch.
    if (r >= 1 && r <= 3)
    {
        // The same dated folder and files as the processor's own selection export.
        const int failuresBefore = proc->failedExportWrites;
        const auto folder = proc->exportSelection (r - 1);
        desktop().reveal (folder);
        if (proc->failedExportWrites != failuresBefore && context->alert)
            context->alert (writeFailure::exportTitle(), writeFailure::exportMessage());
    }
    else if (r == 4)
    {
        desktop().reveal (ql::exportsFolder());
    }
}
} // namespace qlui
