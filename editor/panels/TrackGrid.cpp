#include "editor/panels/TrackGrid.h"
#include "editor/look/Look.h"

namespace qlui
{
TrackGrid::TrackGrid (UiContext* c) : context (c) {}
TrackGrid::~TrackGrid() = default;

void TrackGrid::mouseMove (const juce::MouseEvent&) {}
void TrackGrid::mouseExit (const juce::MouseEvent&) {}
void TrackGrid::mouseDown (const juce::MouseEvent&) {}
void TrackGrid::mouseDrag (const juce::MouseEvent&) {}
void TrackGrid::mouseUp (const juce::MouseEvent&) {}
void TrackGrid::mouseDoubleClick (const juce::MouseEvent&) {}

void TrackGrid::paint (juce::Graphics& g)
{
    const auto& t = context->theme;
    auto r = getLocalBounds().toFloat();
    g.setColour (t.well);
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (t.textFaint.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);
}
} // namespace qlui
