#pragma once

#include <juce_core/juce_core.h>

#include "engine/Session.h"

#include <functional>
#include <vector>

namespace ql
{
// What a reference beat file reveals: key, tempo, groove, brightness, energy, overview.
// The defaults are the values of a failed analysis.
struct ReferenceAnalysis
{
    bool valid = false;
    int root = 9;
    bool minor = true;
    double keyConfidence = 0.0;
    double bpm = 0.0;          // 70..180 in steps of 0.5, 0 when none was found
    float groove[16] = {};     // accent per sixteenth, the strongest 1
    float brightness = 0.5f;
    float energy = 0.5f;
    std::vector<float> overview; // 64 peaks
    juce::String name;
};

// Analyses at most the first 60 seconds of an audio file; never throws.
ReferenceAnalysis analyseAudioFile (const juce::File& file);

// Stores the reference's name and groove in the session, and its tempo when takeTempo is set.
std::function<void (Session&)> editStoreReference (const ReferenceAnalysis& analysis, bool takeTempo);
}
