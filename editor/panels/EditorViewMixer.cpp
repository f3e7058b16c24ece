#include "editor/panels/EditorView.h"
#include "editor/look/Look.h"

namespace qlui
{
void EditorView::paintMixer (juce::Graphics& g)
{
    g.setColour (ctx->theme.well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}

void EditorView::mixerMouseDown (const juce::MouseEvent&) {}
void EditorView::mixerMouseDrag (const juce::MouseEvent&) {}
void EditorView::mixerMouseUp (const juce::MouseEvent&) {}
void EditorView::mixerDoubleClick (const juce::MouseEvent&) {}
void EditorView::mixerMouseWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
} // namespace qlui
