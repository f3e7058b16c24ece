#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <emmintrin.h>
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
// to the bit), computed a chunk at a time. The sixteen combs run side by side in SIMD lanes,
// four samples at a time; the allpasses run along the samples, a chunk per filter, and no chunk
// is longer than the shortest allpass, so no sample of a chunk reads what the same chunk writes.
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

    // A circular delay. A comb's also keeps, past its end, a copy of its first samples, so
    // that four samples from any position can be read at once.
    struct Delay
    {
        float* data = nullptr;
        int size = 1;
        int pos = 0;
    };
    static constexpr int kCopyBefore = 4, kCopyAfter = 8;

    void processChunk (float* left, float* right, int n) noexcept;
    template <bool dampingRamps>
    void combQuads (int quads) noexcept;
    template <bool dampingRamps, bool careful>
    void combQuad (int i, __m128* state, float* const* at, int offset) noexcept;
    void combSample (int i) noexcept;

    Parameters parameters;
    float gain = 0.015f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    std::vector<float> storage;
    Delay comb[kCombs], allPass[kAllPasses];
    int chunkLimit = 1;
    bool combsTooShortForQuads = false;

    // The damping filters' states, one lane per comb.
    alignas (16) float last[kCombs] {};

    // Per chunk: the combs' sums per channel, then the allpasses' outputs.
    alignas (16) float input[kChunk] {}, outL[kChunk] {}, outR[kChunk] {};
    alignas (16) float damp[kChunk] {}, undamp[kChunk] {}, feedbk[kChunk] {};
    alignas (16) float dry[kChunk] {}, wet1[kChunk] {}, wet2[kChunk] {};
};
}
