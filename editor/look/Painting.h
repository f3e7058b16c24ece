#pragma once

#include "editor/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlui
{
// The one text function of the panels: Poppins of the size and weight; tracked when tracking > 0.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, int justification, float tracking = 0.0f);

void drawHeaderChrome (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t);
void drawCard (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, bool glow, bool raised);
void drawPill (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, float glow);
void drawAccentBar (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t);
void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float radius);
void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> r, const Theme& t);
} // namespace qlui
