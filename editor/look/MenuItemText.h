#pragma once

#include <juce_core/juce_core.h>

namespace qlui
{
// The most characters a menu item shows of a name from outside, the ellipsis included.
constexpr int maxMenuItemCharacters = 60;

// A name from outside (a file, a session, a sample) as a menu item shows it: one line, control
// characters as spaces, at most maxMenuItemCharacters long, cut with an ellipsis.
juce::String menuItemText (const juce::String& name);
} // namespace qlui
