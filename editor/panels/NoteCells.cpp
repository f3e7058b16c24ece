/*
 * Shows and edits the selected notes of the current idea. A press takes a snapshot of the notes,
 * and each drag event recomputes the whole result from that snapshot and the total distance, then
 * hands it to the processor as an edit. The selection is a flag on the note itself, so it survives
 * the re-sorting that a change of start can cause.
 */
#include "editor/panels/NoteCells.h"

#include "editor/panels/EditorView.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

#include <algorithm>
#include <cmath>

namespace qlui
{
namespace
{
// Returns a reference into the live session, looked up anew on each call, so it follows a change
// of the current idea.
const ql::Clip& clipOf (const QueldProcessor& p)
{
    const auto at = currentIdea (p);
    return p.session.tracks[(size_t) at.track].clips[(size_t) at.idea];
}
} // namespace

NoteCells::NoteCells (UiContext* context) : ctx (context)
{
}

NoteCells::~NoteCells() = default;

std::vector<int> NoteCells::selectedNoteIndices() const
{
    std::vector<int> indices;
    const auto& notes = clipOf (*ctx->processor).notes;
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].selected)
            indices.push_back ((int) i);
    return indices;
}

// The 18 pixels are the three 6-pixel gaps. At a width of 418 each cell is 100 wide and they start
// at 0, 106, 212 and 318.
float NoteCells::cellWidth() const
{
    return ((float) getWidth() - 18.0f) / 4.0f;
}

// Uses the same x positions as paint, so both must change together. A point in a gap hits no cell.
int NoteCells::cellAt (juce::Point<float> p) const
{
    const float c = cellWidth();
    for (int i = 0; i < 4; ++i)
        if (juce::Rectangle<float> ((float) i * (c + 6.0f), 0.0f, c, (float) getHeight()).contains (p))
            return i;
    return -1;
}

std::vector<ql::Note> NoteCells::steppedNotes (const std::vector<ql::Note>& source, int cell, int k,
                                               double g, double L)
{
    // Works on a copy, so k is the total since the press. A note held at a limit gets its old
    // distance from the others back when the drag reverses.
    auto notes = source;
    for (auto& n : notes)
    {
        if (! n.selected)
            continue;
        switch (cell)
        {
            case 0: n.pitch = juce::jlimit (0, 127, n.pitch + k); break;
            case 1:
            {
                const double s = n.start + k * g;
                // The last start allowed is one grid step before the end: with L 16 and g 0.25
                // that is 15.75.
                n.start = s < 0.0 ? 0.0 : std::min (s, L - g);
                break;
            }
            case 2:
            {
                const double len = n.length + k * g;
                // Half a grid step is the shortest length, so a note can't shrink to nothing.
                n.length = len < g / 2.0 ? g / 2.0 : std::min (len, L);
                break;
            }
            case 3: n.velocity = juce::jlimit (0.02f, 1.0f, n.velocity + 0.02f * (float) k); break;
            default: break;
        }
    }

    // Moved starts would leave the list out of order; playback and export read it in order.
    if (cell == 1)
        std::stable_sort (notes.begin(), notes.end(), [] (const ql::Note& a, const ql::Note& b)
        {
            // Equal starts are ordered by pitch, and full ties keep their order.
            return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
        });
    return notes;
}

void NoteCells::mouseDown (const juce::MouseEvent& e)
{
    activeCell = cellAt (e.position);
    if (activeCell < 0)
        return;
    // Without a selection the press is disarmed before pushUndo, so it leaves no empty undo step.
    if (selectedNoteIndices().empty())
    {
        activeCell = -1;
        return;
    }
    // The undo state is pushed once per press, before any change, and the drag edits that follow
    // pass false to applyEdit.
    ctx->processor->pushUndo();
    pressNotes = clipOf (*ctx->processor).notes;
    pressY = e.position.y;
}

void NoteCells::mouseDrag (const juce::MouseEvent& e)
{
    if (activeCell < 0)
        return;

    auto* proc = ctx->processor;
    const auto at = currentIdea (*proc);
    // The cast truncates toward zero: 7 pixels either way give 0, and 24 pixels upward give 3.
    const int k = (int) ((pressY - e.position.y) * 0.125f);
    const double L = clipOf (*proc).bars * 4.0;
    auto notes = steppedNotes (pressNotes, activeCell, k, ctx->grid, L);

    proc->applyEdit (EditorView::setClipNotesEdit (at.track, at.idea, std::move (notes)), false);
    if (ctx->onChange)
        ctx->onChange();
}

juce::StringArray NoteCells::valueTexts() const
{
    const auto indices = selectedNoteIndices();
    if (indices.empty())
        return { "-", "-", "-", "-" };

    const auto* proc = ctx->processor;
    const auto& notes = clipOf (*proc).notes;
    const auto& n = notes[(size_t) indices.front()];

    // Pitches on track 2 stand for drum lanes. The first selected note in list order supplies the
    // name, start and length, and a plus sign tells that more are selected.
    juce::String nota = currentIdea (*proc).track == 2 ? drumLaneName (n.pitch) : noteName (n.pitch);
    if (indices.size() > 1)
        nota << "+";

    // Starts count quarter notes from zero, the text counts from one: 5.75 gives bar 2, beat 2,
    // sixteenth 4, or "2.2.4".
    const double s = n.start;
    const int bar = (int) (s / 4.0) + 1;
    const int beat = (int) std::fmod (s, 4.0) + 1;
    const int sixteenth = (int) std::fmod (4.0 * s, 4.0) + 1;
    const juce::String inicio = juce::String (bar) + "." + juce::String (beat) + "." + juce::String (sixteenth);

    double sum = 0.0;
    for (int i : indices)
        sum += notes[(size_t) i].velocity;
    // Velocity is the mean over the selection on the 127 scale: 0.5 and 0.7 give 76.
    const int vel = (int) std::round (sum / (double) indices.size() * 127.0);

    return { nota, inicio, lengthLabel (n.length), juce::String (vel) };
}

void NoteCells::paint (juce::Graphics& g)
{
    const auto& t = ctx->theme;
    const float c = cellWidth();
    const float h = (float) getHeight();
    const auto values = valueTexts();
    static const char* const titles[4] = { "NOTA", "INICIO", "LARGO", "VEL" };

    for (int i = 0; i < 4; ++i)
    {
        const float x = (float) i * (c + 6.0f);
        drawPill (g, { x, 0.0f, c, h }, 10.0f, t, 0.06f);
        g.setColour (juce::Colour (0x73ffffffu));
        zep::drawTrackedText (g, titles[i], { x + 8.0f, 6.0f, c - 8.0f, 11.0f }, zep::font (7.5f, 1),
                              1.4f, juce::Justification::centredLeft);
        drawText (g, values[i], { x + 8.0f, 19.0f, c - 8.0f, 18.0f }, 12.0f, 1, juce::Colours::white,
                  juce::Justification::centredLeft, 0.0f);
    }
}
} // namespace qlui
