#pragma once

#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"
#include "engine/SessionFiles.h"

#include <juce_graphics/juce_graphics.h>

namespace qlui
{
// Small helpers shared by the face's painters.
namespace facePaint
{
constexpr int left = 33;    // juce::Justification::centredLeft
constexpr int right = 34;   // juce::Justification::centredRight
constexpr int centred = 36; // juce::Justification::centred

inline juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

// A section caption: Medium 10, dim, left, tracking 3.
void caption (juce::Graphics&, const juce::String& text, juce::Rectangle<float> r, const Theme&);

// dB of a peak floored at -60 (and -60 for no signal), as the meters show it.
float peakDecibels (float peak);

// The six track names and twelve style names as the face shows them.
juce::String trackName (int track);
juce::String styleName (int style);
} // namespace facePaint

// One value box of the create column: the value at the left, a small tag at the right.
void drawLabelledRow (juce::Graphics&, juce::Rectangle<float> r, const juce::String& value,
                      const juce::String& tag, juce::Colour tagColour);
} // namespace qlui
