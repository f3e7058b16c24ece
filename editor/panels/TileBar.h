#pragma once

#include "editor/face/UiContext.h"
#include "engine/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qlui
{
// The tool bar: note tools or audio tools, and the export tiles.
class TileBar : public juce::Component
{
public:
    explicit TileBar (UiContext* context);
    ~TileBar() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    UiContext* context;
    int armedExport = 0;     // export tile pressed by the last mouse-down: 1 MIDI, 2 audio, 3 stems
    int highlightTile = 0;   // tile lit after a one-shot action: 3 quantise, 4 humanise, 0 none
    int highlightTicks = 0;  // ticks the highlight has been shown
    bool dragStarted = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TileBar)
};
} // namespace qlui
