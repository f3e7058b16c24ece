#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/Session.h"

#include <array>
#include <memory>
#include <vector>

namespace ql
{

// One queue slot of side-chain audio, handed from the audio thread to the message thread.
struct alignas (32) ListenBlock
{
    static constexpr int kSize = 512;

    double beat = 0.0;      // beat position of the first sample
    bool playing = false;   // transport running when the block was taken
    int count = 0;          // valid samples, kSize for every pushed block
    float samples[kSize] = {};
};

// Krumhansl-Kessler key profiles, tonic first.
extern const double kMajorKeyProfile[12];
extern const double kMinorKeyProfile[12];

// Pitch-class profile of one 4096-sample frame.
//
// A bin from kFirstResolvingBin up is at most a semitone wide at any sample rate and counts
// for the pitch class of its centre frequency. A lower bin spans several semitones, so its
// centre says little about the tone it holds: its power counts for the pitch class of the
// frequency it actually measures, reassigned from the phase slope given by a transform with
// the window's derivative (taken in the same complex FFT as the windowed frame, as its
// imaginary part). The chroma of a tone therefore does not follow the bin grid of the sample
// rate.
struct ChromaAnalyser
{
    static constexpr int kOrder = 12;
    static constexpr int kFrameSize = 1 << kOrder;
    static constexpr int kFirstResolvingBin = 18; // (i + 0.5) / (i - 0.5) <= 2^(1/12)

    ChromaAnalyser();

    // 12 values, pitch class 0 (C) to 11 (B), the strongest normalised to 1 (all zero for a silent frame).
    std::array<double, 12> chromaOfFrame (const float* frame, double sampleRate);

    template <size_t N>
    struct alignas (32) AlignedFloats
    {
        float data[N] = {};
    };

    juce::dsp::FFT fft { kOrder };
    std::unique_ptr<AlignedFloats<(size_t) kFrameSize>> window;   // symmetric Hann
    std::unique_ptr<AlignedFloats<(size_t) kFrameSize * 2>> work;     // complex FFT input
    std::unique_ptr<AlignedFloats<(size_t) kFrameSize>> slopeWindow;   // derivative of the Hann, per sample
    std::unique_ptr<AlignedFloats<(size_t) kFrameSize * 2>> spectrum; // complex FFT output

    // Pitch class (-1 outside 60..4000 Hz) and weight of each resolving bin at `rate`, rebuilt
    // when the rate changes.
    struct BinTable
    {
        double rate = 0.0;
        int pitchClass[kFrameSize / 2] = {};
        double weight[kFrameSize / 2] = {};
    };
    std::unique_ptr<BinTable> bins;
};

// Pearson correlation of a chroma with a key profile rotated to a root.
double keyCorrelation (const double* chroma, const double* profile, int root);

// Best-correlating key of a 12-value chroma; root 9 minor with confidence 0 for a silent one.
void detectKey (const double* chroma, int& root, bool& minor, double& confidence);

// Best diatonic major or minor triad of a chroma in a key.
Chord fitChord (const double* chroma, int keyRoot, bool minor);

// What the side-chain input has been doing: fed by the audio thread, analysed on the message thread.
struct ListenState
{
    static constexpr int kQueueSlots = 256;
    static constexpr int kBarSlots = 8;

    ListenState();

    // Read callback of the queue: analyses slots [start, start + num).
    void consumeBlocks (int start, int num, double sampleRate, bool& frameCompleted);

    // One chord per bar from the per-bar chroma, or empty when too few bars were heard.
    std::vector<Chord> chordsPerBar (int keyRoot, bool minor, int bars) const;

    juce::AbstractFifo fifo { kQueueSlots };
    std::vector<ListenBlock> blocks; // kQueueSlots entries, 32-byte aligned
    ListenBlock filling;             // audio thread only
    ChromaAnalyser analyser;
    std::vector<float> gathered;
    double gatherBeat = 0.0;
    bool gatherPlaying = false;
    double inputChroma[12] = {};
    double barChroma[kBarSlots][12] = {};
    int barCounts[kBarSlots] = {};
    int analysisCount = 0;
    float inputLevel = 0.0f;
    int detectedRoot = 9;
    bool detectedMinor = true;
    double keyConfidence = 0.0;
};

} // namespace ql
