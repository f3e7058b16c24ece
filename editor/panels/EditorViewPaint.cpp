#include "editor/panels/EditorView.h"
#include "editor/look/Look.h"

namespace qlui
{
void EditorView::paint (juce::Graphics& g)
{
    if (ctx->mode == 1) { paintAudio (g); return; }
    if (ctx->mode == 2) { paintMixer (g); return; }

    const auto& t = ctx->theme;
    auto r = getLocalBounds().toFloat();
    g.setColour (t.well);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (t.textFaint.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}
} // namespace qlui
