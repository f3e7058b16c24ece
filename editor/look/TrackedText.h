#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zep
{
// Draws one line with `tracking` extra pixels after every glyph, centred vertically; reads only
// the horizontally-centred (4) and right (2) bits of the justification. Returns the tracked width.
float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, float tracking, int justification);

// The width drawTrackedText would return.
float measureTrackedText (const juce::String& text, const juce::Font& font, float tracking);
} // namespace zep
