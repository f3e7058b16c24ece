#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qlui
{
// Gradients written straight into the pixels of an ARGB image: each pixel of `area` gets what
// JUCE's software renderer gives when it fills the same gradient, untransformed, over a shape
// covering that pixel whole. No edge table is built, and a vertical gradient costs one colour a row.
void fillRadialGradient (juce::Image& image, const juce::ColourGradient& gradient, const juce::RectangleList<int>& area);

// As fillRadialGradient, for a linear gradient whose two points lie one above the other; any
// other gradient writes nothing and gives false.
bool fillVerticalGradient (juce::Image& image, const juce::ColourGradient& gradient, const juce::RectangleList<int>& area);
} // namespace qlui
