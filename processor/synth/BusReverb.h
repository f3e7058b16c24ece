#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ql
{
// The reverb bus: a large, fully wet room, the same live and in offline renders.
inline juce::Reverb::Parameters busReverbParameters()
{
    juce::Reverb::Parameters rp;
    rp.roomSize = 0.78f;
    rp.damping = 0.45f;
    rp.wetLevel = 1.0f;
    rp.dryLevel = 0.0f;
    rp.width = 1.0f;
    rp.freezeMode = 0.0f;
    return rp;
}

// The bus's room: the same sums as juce::Reverb (eight combs and four allpasses per channel,
// the same tunings, smoothing and denormal guard, in the same order, so the output is the same
// to the bit), computed a chunk at a time. The sixteen combs' damping filters run side by side
// in SIMD lanes, everything else runs along the samples; no chunk is longer than the shortest
// delay, so no sample of a chunk reads what the same chunk writes.
// Buffers are allocated in setSampleRate; processStereo neither allocates nor locks.
class BusReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    BusReverb();

    const Parameters& getParameters() const noexcept { return parameters; }
    void setParameters (const Parameters& newParams);

    // Sizes the delays for this rate and empties them; a ramp under way ends at its target.
    void setSampleRate (double sampleRate);

    // Empties the delays; the parameters and their ramps stay.
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int kCombs = 16;     // eight per channel, the left's first
    static constexpr int kAllPasses = 8;  // four per channel, in series
    static constexpr int kChunk = 128;

    struct Delay
    {
        float* data = nullptr;
        int size = 1;
        int pos = 0;
    };

    void processChunk (float* left, float* right, int n) noexcept;
    void runCombs (int n) noexcept;

    Parameters parameters;
    float gain = 0.015f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    std::vector<float> storage;
    Delay comb[kCombs], allPass[kAllPasses];
    int chunkLimit = 1;

    // The damping filters' states, one lane per comb.
    alignas (16) float last[kCombs] {};

    // Per chunk: each comb's output, scaled by (1 - damping), then its filter's state.
    alignas (16) float combRows[kCombs][kChunk] {};
    alignas (16) float input[kChunk] {}, outL[kChunk] {}, outR[kChunk] {};
    alignas (16) float damp[kChunk] {}, undamp[kChunk] {}, feedbk[kChunk] {};
    alignas (16) float dry[kChunk] {}, wet1[kChunk] {}, wet2[kChunk] {};
};
}
