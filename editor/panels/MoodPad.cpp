#include "editor/panels/MoodPad.h"
#include "editor/look/Look.h"

namespace qlui
{
MoodPad::MoodPad (UiContext* c) : ctx (c) {}
MoodPad::~MoodPad() = default;

void MoodPad::mouseDown (const juce::MouseEvent&) {}
void MoodPad::mouseDrag (const juce::MouseEvent&) {}
void MoodPad::mouseUp (const juce::MouseEvent&) {}

void MoodPad::paint (juce::Graphics& g)
{
    const auto& t = ctx->theme;
    auto r = getLocalBounds().toFloat();
    g.setColour (t.well);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (t.textFaint.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}
} // namespace qlui
