#pragma once

#include "editor/face/UiContext.h"
#include "engine/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qlui
{
// The cells of the selected notes: NOTA, INICIO, LARGO, VEL.
class NoteCells : public juce::Component
{
public:
    explicit NoteCells (UiContext* context);
    ~NoteCells() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    UiContext* ctx;
    int activeCell = -1;              // cell being dragged, -1 none
    float pressY = 0.0f;
    std::vector<ql::Note> pressNotes; // the idea's notes at the press

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteCells)
};
} // namespace qlui
