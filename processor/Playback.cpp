#include "processor/QueldProcessor.h"

// Placeholder until audio-thread playback lands: the instrument is silent.
void QueldProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}
