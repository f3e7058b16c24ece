#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qlui
{
// One built-in colour theme.
struct ThemePreset
{
    juce::Colour accent1, accent2, accent3;
    bool dark;
    const char* name; // UTF-8
};

constexpr int numThemePresets = 6;

// The preset at the index clamped to 0..5.
const ThemePreset& themePreset (int index);

// The resolved theme the panels paint with.
struct Theme
{
    juce::Colour accent1, accent2, accent3;
    bool presetDark = true;
    const char* name = ""; // UTF-8
    juce::Colour backdrop, backdropEdge, chromeTop, chromeBottom, text, textDim, textFaint, well,
                 cardTop, cardBottom, shadow;
    bool dark = true;
    juce::Colour accentInk;
};

// Fills the whole theme from a preset index and the chassis-inversion flag.
void applyThemePreset (Theme& out, int index, bool invert);
} // namespace qlui
