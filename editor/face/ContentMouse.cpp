#include "editor/face/Content.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
void Content::mouseDown (const juce::MouseEvent&)
{
    tempoDragActive = false;
    masterDragActive = false;
}

void Content::mouseDrag (const juce::MouseEvent&) {}
void Content::mouseUp (const juce::MouseEvent&) {}
void Content::mouseDoubleClick (const juce::MouseEvent&) {}

void Content::generateFromPrompt()
{
    // KINDRA on the prompt's track (or the selected one), its active idea: one undo step.
    ui.processor->generateForPrompt();
    ui.flash = 12;
    refresh();
}
} // namespace qlui
