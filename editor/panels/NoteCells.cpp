#include "editor/panels/NoteCells.h"
#include "editor/look/Look.h"

namespace qlui
{
NoteCells::NoteCells (UiContext* c) : ctx (c) {}
NoteCells::~NoteCells() = default;

void NoteCells::mouseDown (const juce::MouseEvent&) {}
void NoteCells::mouseDrag (const juce::MouseEvent&) {}
void NoteCells::mouseUp (const juce::MouseEvent&) {}

void NoteCells::paint (juce::Graphics& g)
{
    const auto& t = ctx->theme;
    auto r = getLocalBounds().toFloat();
    g.setColour (t.well);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (t.textFaint.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}
} // namespace qlui
