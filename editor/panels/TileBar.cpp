#include "editor/panels/TileBar.h"
#include "editor/look/Look.h"

namespace qlui
{
TileBar::TileBar (UiContext* c) : context (c) {}
TileBar::~TileBar() = default;

void TileBar::mouseDown (const juce::MouseEvent&) {}
void TileBar::mouseDrag (const juce::MouseEvent&) {}
void TileBar::mouseUp (const juce::MouseEvent&) {}

void TileBar::paint (juce::Graphics& g)
{
    const auto& t = context->theme;
    auto r = getLocalBounds().toFloat();
    g.setColour (t.well);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (t.textFaint.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}
} // namespace qlui
