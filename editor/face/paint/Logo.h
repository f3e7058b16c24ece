#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qlui
{
// The maker's logo, the project's own drawing: a hexagon holding a monogram, then three bars.
// The outline lies in a 500 x 200 box.
juce::Path makerLogoPath();

// The logo painted into a 500 x 200 picture; every face shares one copy through JUCE's image cache.
juce::Image makerLogoImage();

// The logo the face shows in its header (the picture above).
juce::Image logoImage();
} // namespace qlui
