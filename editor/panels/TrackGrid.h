#pragma once

#include "editor/face/UiContext.h"
#include "engine/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class QueldProcessor;

namespace qlui
{
// The grid of six tracks by four ideas.
class TrackGrid : public juce::Component
{
public:
    explicit TrackGrid (UiContext* context);
    ~TrackGrid() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // What a point of the grid lands on; the track is -1 outside every element.
    struct Hit
    {
        enum Kind { none, card, cell, midiTile, wavTile, mute, solo };
        Kind kind = none;
        int track = -1;
        int idea = -1;
    };

    static int rowAt (float y);
    static Hit elementAt (juce::Point<float> p);
    void paintCell (juce::Graphics&, int track, int idea);

    // The note previews of very large ideas, kept as pictures at the shown pixel size and
    // drawn again only when the idea, the look or the scale changes: painting every one of
    // their notes at each playing tick would stall the window.
    struct PreviewPicture
    {
        juce::Image image;
        std::vector<double> inputs;
    };
    std::array<PreviewPicture, (size_t) (ql::kNumTracks * ql::kNumIdeas)> previewPictures;
    int previewRenders = 0;
    size_t notesForPicture = 4000; // previews of more notes are kept as pictures

    static juce::PopupMenu buildCellMenu (const QueldProcessor&, int track, int idea);
    std::function<void (int)> onCellMenuResult (int track, int idea);
    static std::function<void (ql::Session&)> toggleMuteEdit (int track);
    static std::function<void (ql::Session&)> toggleSoloEdit (int track);

    // The idea cells whose play head appeared, moved or went since the last call, in the grid's
    // coordinates: the timer repaints only these while the transport runs.
    juce::RectangleList<int> movedPlayHeads();

    UiContext* context;
    int hover = -1;        // drag tile under the mouse: track x 10 + 1 MIDI, + 2 WAV; -1 none
    int armedTile = -1;    // drag tile pressed by the last mouse-down
    bool dragStarted = false;

private:
    // The play head each track's active cell showed at the last movedPlayHeads: its idea (-1 none)
    // and its offset in the cell.
    struct ShownPlayHead
    {
        int idea = -1;
        float x = 0.0f;
    };
    ShownPlayHead shownPlayHeads[ql::kNumTracks];

    void showCellMenu (int track, int idea);
    juce::File renderArmedTile();
    void changed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackGrid)
};
} // namespace qlui
