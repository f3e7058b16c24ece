#pragma once

#include <juce_core/juce_core.h>

namespace ql
{
// One entry of a track's sound-source list: a built-in preset or a library sample.
struct SoundSource
{
    juce::String name;
    juce::String description;
    juce::String group;      // menu heading
    int kind = 0;            // 0 built-in preset, 1 library sample
    int presetIndex = 0;
    juce::String path;       // empty for presets
};
}
