#include "editor/panels/EditorView.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
EditorView::EditorView (UiContext* c) : ctx (c) {}
EditorView::~EditorView() = default;

void EditorView::mouseDown (const juce::MouseEvent& e)
{
    if (ctx->mode == 1) { audioMouseDown (e); return; }
    if (ctx->mode == 2) { mixerMouseDown (e); return; }
}

void EditorView::mouseDrag (const juce::MouseEvent& e)
{
    if (ctx->mode == 1) { audioMouseDrag (e); return; }
    if (ctx->mode == 2) { mixerMouseDrag (e); return; }
}

void EditorView::mouseUp (const juce::MouseEvent& e)
{
    if (ctx->mode == 1) { audioMouseUp (e); return; }
    if (ctx->mode == 2) { mixerMouseUp (e); return; }
}

void EditorView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (ctx->mode == 1) { audioDoubleClick (e); return; }
    if (ctx->mode == 2) { mixerDoubleClick (e); return; }
}

void EditorView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    if (ctx->mode == 2) { mixerMouseWheel (e, w); return; }
}

bool EditorView::keyPressed (const juce::KeyPress&) { return false; }

double EditorView::clipLengthBeats() const { return 32.0; }
float EditorView::beatToX (double) const { return 34.0f; }
double EditorView::xToBeat (float) const { return 0.0; }
float EditorView::rowHeight() const { return 1.0f; }
int EditorView::rowToPitch (int) const { return 60; }
float EditorView::rowToY (int) const { return 8.0f; }
int EditorView::yToRow (float) const { return 0; }
void EditorView::updatePitchRows (const std::vector<ql::Note>&) {}
} // namespace qlui
