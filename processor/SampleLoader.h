#pragma once

#include "processor/Sample.h"

#include <memory>

namespace ql::syn
{
// Loads at most the first 20 seconds of an audio file as a stereo one-shot; empty when the file
// cannot be read or holds no samples.
std::shared_ptr<Sample> loadSample (const juce::String& path);

// The last valid note name in a file name ("Pad_C#3", "Bb3 lead") as a MIDI note, or -1.
int rootNoteFromFileName (const juce::String& name);

// The pitch of a one-shot (channel 0) as the nearest MIDI note, or -1 when it has none.
int detectRootNote (const juce::AudioBuffer<float>& audio, double sampleRate);
}
