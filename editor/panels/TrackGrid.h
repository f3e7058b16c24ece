#pragma once

#include "editor/face/UiContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    UiContext* context;
    int hover = -1;        // drag tile under the mouse: track x 10 + 1 MIDI, + 2 WAV; -1 none
    int armedTile = -1;    // drag tile pressed by the last mouse-down
    bool dragStarted = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackGrid)
};
} // namespace qlui
