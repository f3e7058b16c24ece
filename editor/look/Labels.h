#pragma once

#include <juce_core/juce_core.h>

namespace qlui
{
juce::String noteName (int pitch);              // "C4" for 60
juce::String keyName (int root, bool minor);    // "A minor"
juce::String keyNameShort (int root, bool minor); // "A min"
juce::String lengthLabel (double beats);        // "1/16", "1/8T", "1 compás"
juce::String drumLaneName (int pitch);          // "KICK" for 36
} // namespace qlui
