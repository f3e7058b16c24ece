#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace ql
{
// One idea rendered for the editor's audio view; never changed once cached.
struct ClipRender
{
    std::shared_ptr<juce::AudioBuffer<float>> audio;
    std::vector<float> peaks;   // one per 128 samples, 0..1
    double sampleRate = 48000.0;
    double bpm = 120.0;
    double lengthBeats = 32.0;
};
}
