#pragma once

#include "processor/synth/EngineKind.h"
#include "processor/synth/Envelope.h"
#include "processor/synth/Presets.h"
#include "processor/Sample.h"
#include "processor/synth/SimdPath.h"
#include "processor/synth/SynthDsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ql::syn
{
namespace lanes
{
struct LaneKernels;
struct DrumLanes;
}

// The track settings a voice start reads from its synthesiser.
struct VoiceStartSettings
{
    float attack = 0.0f;  // track attack control 0..1
    float release = 0.35f; // track release control 0..1
    float formant = 0.0f; // formant shift of the idea
    int drumKit = 0;
    int noteCount = 0;    // notes started so far, this one included
};

// One voice: computes its engine sample by sample. All audio arithmetic in single precision.
class Voice
{
public:
    Voice();

    void prepare (double newSampleRate);

    void start (const Preset* newPreset, const std::shared_ptr<Sample>& newSample, int newNote,
                float newVelocity, std::uint64_t newStartOrder, const VoiceStartSettings& settings);
    void release();
    void startFade();

    // One sample; the stereo kinds leave their right channel in `right`.
    float nextSample();

    // Adds the next samples into both spans with the given pan gains, sample by sample as
    // nextSample would, including the fade-out and the silence ending.
    void mixInto (float* outLeft, float* outRight, int numSamples, float gainLeft, float gainRight);

    void setupFormants (float formant);
    void setupDrum();
    float renderDrum (float t);

    bool isStereo() const { return kind == EngineKind::superSaw || kind == EngineKind::sample; }

    bool active = false;
    bool gate = false;
    int note = -1;
    std::uint64_t startOrder = 0;
    EngineKind kind = EngineKind::pluckedString;
    const Preset* preset = nullptr;
    std::shared_ptr<Sample> sample;
    double sampleRate = 48000.0;
    double secondsPerSample = 1.0 / 48000.0;
    float inverseSampleRate = 1.0f / 48000.0f;
    std::uint64_t samplesElapsed = 0;
    float velocity = 0.0f;
    float pan = 0.0f;
    float right = 0.0f;

    double currentPitch = 60.0, targetPitch = 60.0;
    double glideCoefficient = 1.0;

    std::uint32_t noiseSeed = 0x01234567u;

    Envelope envelope;
    // The envelope is still rising; the decay-floor ending of the FM kinds waits for it.
    bool envelopeAttacking = false;

    int fadeRemaining = -1;
    int fadeLength = 1;
    int silentSamples = 0;

    bool releasing = false;
    float releaseLevel = 1.0f;
    float releaseTime = 0.1f;
    float releaseFactor = 1.0f; // per-sample multiplier of the own release

    // Plucked string.
    static constexpr int lineSize = 4096;
    std::vector<float> line;
    int writeIndex = 0; // kept within the line (masked), the read position is relative to it
    float period = 100.0f;
    float loopGain = 0.99f;
    float damping = 0.5f;
    float lastTap = 0.0f;
    float exciteNoise = 0.0f;
    float exciteBrightness = 0.5f;
    int exciteRemaining = 0;
    Biquad body1, body2;
    std::uint64_t pickNoiseSamples = 0;

    // Felt piano.
    int partialCount = 0;
    float rotCos[10] {}, rotSin[10] {};
    float phasorX[10] {}, phasorY[10] {};
    float partialAmp[10] {}, partialDecay[10] {};
    float hammerNoise = 0.0f;

    // Oscillator phases in cycles.
    float phase[3] {}; // carrier or tone, modulator, tine
    SineRotor organRotor[7]; // the seven drawbars
    // Up to seven saws in eight slots, so the saw loop runs a fixed, vectorisable length; the
    // unused slots turn with ratio 1 and count for nothing.
    static constexpr int sawSlots = 8;
    float sawPhase[sawSlots] {};
    float sawRatio[sawSlots] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float sawLeft[sawSlots] {}, sawRight[sawSlots] {}; // each saw's share of the two sums
    int sawCount = 1;

    Svf sawFilterLeft, sawFilterRight;
    Biquad filter1, filter2, filter3;

    int vowel = 0;
    int drumKit = 0;
    int drumNote = 36;
    double samplePosition = 0.0;

    // Per-note constants worked out at the start.
    float noteHz = 440.0f;
    float fmDecayTime = 1.0f;
    float sawCutoffBase = 90.0f;
    float sawLevel = 0.22f; // velocity and saw-count scaling
    // The saw filter envelope exp (-t / tau), stepped at each 16-sample cutoff update.
    double sawEnvelopeValue = 0.0, sawEnvelopeStep = 0.0;
    // (f / 261)^0.3 of the settled pitch, and the pitch it belongs to.
    float sawPitchTilt = 1.0f, sawTiltHz = -1.0f;
    double sampleStep = 1.0;
    float driveNorm = 1.0f;
    double lastPitchArgument = -1.0e9;
    float lastPitchHz = 0.0f;

    // The engines' exponential decays, stepped per sample.
    ExpDecay hammerDecay;                          // felt piano
    ExpDecay fmIndexDecay, tineDecay, fmAmpDecay;  // electric piano, bells
    ExpDecay percussionDecay;                      // organ
    ExpDecay dropDecay, levelDecay, clickDecay;    // 808
    ExpDecay scoopDecay;                           // vocal
    ExpDecay kickPitchDecay, kickClickDecay, kickToneDecay;
    float kickDriveNorm = 1.0f;
    SineRotor vibratoRotor;                        // superSaw, vocal
    // The block-wise drums: their exp (-t / tau) and fixed-frequency sines as recurrences.
    ExpDecay drumDecay[3];
    SineRotor drumSine[2];
    ExpDecay clapDecay[4];      // the clap's three bursts and its tail, each from its start
    bool clapStarted[4] {};

    // The drum in lane l of the drum lanes (as renderDrum (t) x 0.36 gives it), its length in
    // seconds, the clap's bursts of the next n samples, and the state back from the lanes.
    void loadDrumLane (lanes::DrumLanes& s, int l);
    float drumLength() const;
    void startDrumChunk (lanes::DrumLanes& s, int l, int n);
    void storeDrumLane (const lanes::DrumLanes& s, int l);
    // The drums that use the same parts of the lanes share a number: the swept tone (0), the
    // sines alone (1), noise through filters (2), the metal squares (3).
    int drumLaneGroup() const;

    // The 808 the same way, its click sine a recurrence.
    SineRotor clickRotor;
    void render808Chunk (float* out, int stride, int n, int& engineEnd, const lanes::LaneKernels& kernels);

private:
    friend struct LaneRender; // fills the voice lanes from voices and back

    float noise()
    {
        noiseSeed = noiseSeed * 1664525u + 1013904223u;
        return (float) (std::int32_t) noiseSeed * (1.0f / 2147483648.0f);
    }

    // midiToHz, reusing the last result while the pitch stands still.
    float pitchToHz (double pitch)
    {
        if (pitch != lastPitchArgument)
        {
            lastPitchArgument = pitch;
            lastPitchHz = midiToHz (pitch);
        }
        return lastPitchHz;
    }

    template <typename Render>
    void mixWith (float* outLeft, float* outRight, int numSamples, float gainLeft, float gainRight, Render&& render);
    void mixDrumInto (float* outLeft, float* outRight, int numSamples, float gainLeft, float gainRight);

    void setEnvelope (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds);
    float nextEnvelope();
    // A settled pitch would only add 0: skip the arithmetic then.
    void glide()
    {
        if (currentPitch != targetPitch)
            currentPitch += (targetPitch - currentPitch) * glideCoefficient;
    }

    float renderPluck();
    float renderFeltPiano();
    float renderFm();
    float renderOrgan();
    float renderSuperSaw (float t);
    // The cutoff update of the saw filters, every 16 samples.
    void updateSawFilter (float settledHz, float vibrato);
    // Its cutoff, stepping the filter envelope.
    float nextSawCutoff (float settledHz, float vibrato);
    float render808 (float t);
    float renderVocal (float t);
    float renderSample();
};

// One track's instrument: 20 voices playing a built-in preset or a library sample.
class Synth
{
public:
    static constexpr int numVoices = 20;

    Synth() = default;

    void prepare (double newSampleRate);
    void setInstrument (int trackRole, int presetIndex, const std::shared_ptr<Sample>& newSample);

    // Audio thread: none of these allocates or locks.
    void noteOn (int note, float velocity);
    void noteOff (int note);
    void releaseAll();
    void fadeAll();
    void render (float* left, float* right, int numSamples); // adds into both spans

    Voice voices[numVoices];
    const Preset* preset = nullptr;
    // Kept alive by its owner, which releases samples on the message thread.
    std::shared_ptr<Sample> sample;
    float attack = 0.0f;
    float release = 0.35f;
    float formant = 0.0f;
    int drumKit = 0;
    int noteCount = 0;
    std::uint64_t startCounter = 0;
    double sampleRate = 48000.0;

private:
    void renderVoice (Voice& v, float* left, float* right, int numSamples);
    // Whether some kind has enough active voices to take the lanes; when none has, the indices
    // of the active voices.
    bool anyLaneGroup (bool avx2, std::uint8_t* activeVoices, int& activeCount) const;
    // Voices of one kind side by side in lanes; groups too small to pay for the lanes one at a time.
    void renderLanes (bool avx2, float* left, float* right, int numSamples);
};
}
