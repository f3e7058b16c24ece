#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qlui
{
// The maker's logo (500 x 200), decoded once through the image cache; null when it cannot be.
juce::Image logoImage();
} // namespace qlui
