#include "editor/panels/EditorView.h"
#include "editor/look/Look.h"

namespace qlui
{
void EditorView::paintAudio (juce::Graphics& g)
{
    g.setColour (ctx->theme.well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}

void EditorView::audioMouseDown (const juce::MouseEvent&) {}
void EditorView::audioMouseDrag (const juce::MouseEvent&) {}
void EditorView::audioMouseUp (const juce::MouseEvent&) {}
void EditorView::audioDoubleClick (const juce::MouseEvent&) {}
} // namespace qlui
