#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ql::syn
{
// A loaded one-shot: two channels of n + 4 samples, the last 4 zero; never written once loaded.
struct Sample
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    int rootNote = 60;
    juce::String name;
    juce::String path;
};
}
