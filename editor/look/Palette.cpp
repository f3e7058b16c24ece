/*
 * Keeps the shared accent pair and picks one of two fixed chassis colour sets. palette() reads the
 * atomic flag on each call, so a reference held across a theme change still names the earlier set.
 */
#include "editor/look/Palette.h"

namespace zep
{
std::atomic<bool> lightChassis { false };

std::pair<juce::Colour, juce::Colour>& accentColours()
{
    // Built on the first call and then shared, so writing through the returned reference changes
    // the accents for later readers.
    static std::pair<juce::Colour, juce::Colour> accents { juce::Colour (0xff24c9ff), juce::Colour (0xffb46bff) };
    return accents;
}

const Palette& palette()
{
    static const Palette light { juce::Colour (0xff121826), juce::Colour (0xff667085), juce::Colour (0xffd6dce8),
                                 juce::Colour (0xffeef1f7), juce::Colour (0xffc6cdda), juce::Colour (0xffdfe4ed) };
    static const Palette dark { juce::Colour (0xffe9eef8), juce::Colour (0xff7c879a), juce::Colour (0xff1c2432),
                                juce::Colour (0xff0b1018), juce::Colour (0xff2b3546), juce::Colour (0xff151c28) };
    return lightChassis.load() ? light : dark;
}
} // namespace zep
