#pragma once

#include "editor/look/Theme.h"

#include <juce_core/juce_core.h>

#include <functional>

class QueldProcessor;

namespace qlui
{
// The editor-wide state every panel of the face reaches through one pointer.
struct UiContext
{
    QueldProcessor* processor = nullptr;
    Theme theme;
    int mode = 0;               // editor view: 0 piano roll, 1 audio slice editor, 2 mixer
    int tool = 0;               // note tool: 0 pencil, 1 select, 2 cut
    double grid = 0.25;         // note grid in beats
    float humanize = 0.25f;     // amount of the humanise tile
    int selectedSlice = -1;     // slice of the audio editor, -1 none
    bool dropHover = false;     // an accepted file drag is over the window
    int flash = 0;              // generate-flash ticks left
    std::function<void()> onChange; // a panel changed the session: refresh the face
    // An alert in the window's style (title, message), closed with the face.
    std::function<void (const juce::String&, const juce::String&)> alert;
    int designWidth = 1600;     // 1600 wide, 1248 narrow
    bool wide = true;
};
} // namespace qlui
