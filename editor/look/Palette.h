#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <utility>

namespace zep
{
// The look-and-feel's chassis colours.
struct Palette
{
    juce::Colour text, textDim, outline, field, tick, track;
};

// Accent A and accent B; the editor overwrites them with its theme's first two accents.
std::pair<juce::Colour, juce::Colour>& accentColours();

// True while the applied theme resolves to a light chassis.
extern std::atomic<bool> lightChassis;

// The light set while lightChassis is on, else the dark one.
const Palette& palette();
} // namespace zep
