#pragma once

#include "editor/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qlui
{
// The one text function of the panels: Poppins of the size and weight; tracked when tracking > 0.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, int justification, float tracking = 0.0f);

// drawText for a name that comes from outside (a session, a file, a sample): always one line
// inside the area, shortened with an ellipsis when it is too wide.
void drawName (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, int justification, float tracking = 0.0f);

// A soft shadow under a rounded rectangle, as juce::DropShadow (colour, radius, offset).drawForPath
// would paint it, pixel for pixel, at a fraction of the cost (masks are kept per geometry).
void drawRoundedShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour, int radius,
                        juce::Point<int> offset);

// The pixels a panel of drawHeaderChrome covers completely with its opaque fill (two overlapping
// bands clear of the rounded corners): painting under them before the panel is wasted.
std::array<juce::Rectangle<int>, 2> panelCore (juce::Rectangle<float> r, float corner);

void drawHeaderChrome (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t);

// drawHeaderChrome's pixels, for `g` painting `image` untransformed: its gradient's core and its
// shadows written straight into the image, far cheaper than the renderer; the rest through `g`.
// False, with nothing painted, for a panel that is not opaque.
bool drawHeaderChromeInto (juce::Image& image, juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t);
void drawCard (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, bool glow, bool raised);
void drawPill (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, float glow);
void drawAccentBar (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t);
void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float radius);
void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> r, const Theme& t);
} // namespace qlui
