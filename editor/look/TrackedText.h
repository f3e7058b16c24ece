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

// The text as one line no wider than maxWidth when tracked: control characters (a line break in a
// file name) become spaces, and a line too wide is cut and ends with an ellipsis.
juce::String fitTrackedText (const juce::String& text, const juce::Font& font, float tracking, float maxWidth);

// The text with every control character replaced by a space.
juce::String withoutControlCharacters (const juce::String& text);
} // namespace zep
