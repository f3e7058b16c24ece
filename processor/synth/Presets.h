#pragma once

#include "processor/synth/EngineKind.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ql::syn
{
// One built-in sound: an engine and its eight parameters (their meaning depends on the engine).
struct Preset
{
    juce::String name;
    juce::String description;
    int engine;
    float p0, p1, p2, p3, p4, p5, p6, p7;
    bool mono; // one legato voice with glide, unless the track plays a library sample
};

// The presets of a track role: 0 guitar, 1 bass, 2 drums, 3 keys, 4 vocal chops, anything else pads.
// The lists never change and live until the program exits, so pointers into them stay valid.
const std::vector<Preset>& presetList (int trackRole);
}
