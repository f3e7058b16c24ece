#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ql::syn
{
// A loaded one-shot audio file, never written after loading: shared between the sample
// cache, play snapshots and voices, and read by the audio thread without a lock.
struct Sample
{
    juce::AudioBuffer<float> audio; // 2 channels, the samples read plus 4 zeros
    double sampleRate = 44100.0;
    int rootNote = 60;              // the note at which the file plays at its own speed
    juce::String name;              // file name without extension
    juce::String path;              // full path given to the loader
};
}
