#pragma once

#include "editor/face/UiContext.h"
#include "engine/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qlui
{
// Four cells (NOTA, INICIO, LARGO, VEL) showing the selected notes of the current idea; a
// vertical drag on a cell moves every selected note's value, one step per 8 pixels.
class NoteCells : public juce::Component
{
public:
    explicit NoteCells (UiContext* context);
    ~NoteCells() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::vector<int> selectedNoteIndices() const;

    // The cell under an x position (-1 none) and the cells' width.
    int cellAt (juce::Point<float> p) const;
    float cellWidth() const;

    // The four value texts, all "-" with no note selected.
    juce::StringArray valueTexts() const;

    // The notes after k steps of cell `cell` on the selected notes of `notes`.
    static std::vector<ql::Note> steppedNotes (const std::vector<ql::Note>& notes, int cell, int k,
                                               double grid, double ideaLength);

    UiContext* ctx;
    int activeCell = -1;
    float pressY = 0.0f;
    std::vector<ql::Note> pressNotes;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteCells)
};
} // namespace qlui
