#pragma once

// Voices of one kind computed side by side: the state of up to eight voices laid out as
// structure-of-arrays, one lane per voice, and the kernels that step them through a chunk of
// samples. The kernels are compiled twice (plain SSE2 and AVX2 with FMA) from one source; this
// header is shared by both and by the scalar code that fills and empties the lanes, so it
// includes nothing that has inline functions of its own.
#include <cstdint>

namespace ql::syn::lanes
{
constexpr int kLanes = 8;   // voices per group
constexpr int kChunk = 64;  // samples per kernel call
constexpr int kSawSlots = 8;
constexpr int kPartials = 10;

// Per-sample values laid out lane by lane: [sample][lane].
using LaneBuffer = float[kChunk][kLanes];

// The lanes' raw output and the first sample at which an engine ends a lane (n when it does not).
struct LaneOutput
{
    alignas (32) LaneBuffer left;
    alignas (32) LaneBuffer right;
    alignas (32) int endAt[kLanes];
};

// A per-lane sine by a phasor rotated in double precision (the vibrato of saws and vocals).
struct RotorLanes
{
    alignas (64) double c[kLanes], s[kLanes], rc[kLanes], rs[kLanes];
};

// A per-lane exp (-t / tau) stepped by one multiplication per sample in double precision.
struct DecayLanes
{
    alignas (64) double value[kLanes], factor[kLanes];
};

struct SawLanes
{
    int n = 0;     // samples in this chunk
    int saws = 1;  // saws of every lane
    int count = kLanes; // lanes from the first that hold a voice: the kernel skips vectors past them
    bool anyVibrato = false; // some lane's preset has vibrato
    float inverseSampleRate = 0.0f;

    // Pitch: the settled frequency per sample, the vibrato rotor and the first sample index of
    // the chunk that takes vibrato (a large number for none).
    bool anyGlide = false; // else settledHz is not filled: each lane keeps settledConst
    alignas (32) float settledConst[kLanes];
    alignas (32) float level[kLanes]; // velocity and saw-count scaling
    alignas (32) LaneBuffer settledHz;
    RotorLanes vibrato;
    alignas (32) float vibratoFrom[kLanes];

    alignas (32) float phase[kSawSlots][kLanes];
    alignas (32) float ratio[kSawSlots][kLanes];
    alignas (32) float inverseRatio[kSawSlots][kLanes];

    // The two low-pass filters share their gains; a lane takes new gains at the sample of the
    // chunk's 16-sample windows given by updateOffset.
    alignas (32) float ic1Left[kLanes], ic2Left[kLanes], ic1Right[kLanes], ic2Right[kLanes];
    alignas (32) float gains[6][kLanes];
    alignas (32) float newGains[kChunk / 16][6][kLanes];
    // The cutoff of each window's update (written by the scalar side), the sample rate and
    // 2 - 1.9 x resonance, from which the gains kernel works out newGains.
    alignas (32) float newCutoff[kChunk / 16][kLanes];
    alignas (32) float damping[kLanes];
    float sampleRate = 48000.0f;
    alignas (32) int updateOffset[kLanes];

    // The envelopes, stepped by the kernel and kept here from chunk to chunk: each lane's stage
    // (idle, attack, decay, sustain, release as 0..4), value and rates; envTop is set where an
    // attack reached the top in the chunk.
    alignas (32) int envStage[kLanes];
    alignas (32) float envValue[kLanes];
    alignas (32) float attackRate[kLanes], decayRate[kLanes], releaseRate[kLanes], sustainLevel[kLanes];
    alignas (32) int envTop[kLanes];
    alignas (32) LaneBuffer perSampleStep;   // written by the pitch pass: f / sampleRate
    alignas (32) LaneBuffer vibratoValue;    // written by the pitch pass: semitones
};

struct FmLanes
{
    int n = 0;
    alignas (32) float step[kLanes];        // f / sampleRate
    alignas (32) float modulatorRatio[kLanes];
    alignas (32) float indexDepth[kLanes];  // p0 x velocity
    alignas (32) float tineLevel[kLanes];   // 0.12 for the electric piano, 0 for bells
    alignas (32) float velocity[kLanes];
    alignas (32) float phase[3][kLanes];
    DecayLanes index, tine, amp;
    alignas (32) LaneBuffer env;
    alignas (32) LaneBuffer attacking;      // 1 while the envelope still rises
};

struct PianoLanes
{
    int n = 0;
    int partials = 0; // slots in use by the widest lane
    alignas (32) float rotCos[kPartials][kLanes], rotSin[kPartials][kLanes];
    alignas (32) float x[kPartials][kLanes], y[kPartials][kLanes];
    alignas (32) float amp[kPartials][kLanes], decay[kPartials][kLanes];
    alignas (32) float hammer[kLanes];
    alignas (32) float velocity[kLanes];
    alignas (32) std::uint32_t seed[kLanes];
    alignas (32) int renormaliseOffset[kLanes]; // chunk index of the first multiple of 1024
    DecayLanes hammerDecay;
    alignas (32) LaneBuffer env;
    alignas (32) LaneBuffer hammerAfter;    // hammerNoise after each sample
};

struct VocalLanes
{
    int n = 0;
    float inverseSampleRate = 0.0f;
    alignas (32) float noteHz[kLanes];
    alignas (32) float vibratoDepth[kLanes]; // p2
    alignas (32) float breath[kLanes];       // p1
    alignas (32) float velocity[kLanes];
    alignas (32) float vibratoFrom[kLanes];
    alignas (32) float phase[kLanes];
    alignas (32) std::uint32_t seed[kLanes];
    RotorLanes vibrato;
    DecayLanes scoop;
    // Three band-passes: b0, b2 (b1 = 0), a1, a2 and the states.
    alignas (32) float b0[3][kLanes], b2[3][kLanes], a1[3][kLanes], a2[3][kLanes];
    alignas (32) float z1[3][kLanes], z2[3][kLanes];
    alignas (32) LaneBuffer env;
};

// Adds the lanes that nothing ends in this chunk into the two spans, each with its pan gains
// (0 for the lanes left to the scalar side), and finds for each lane the index after its last
// sample above the silence threshold (0 when all are below).
struct OrganLanes
{
    int n = 0;
    alignas (64) double c[7][kLanes], s[7][kLanes], rc[7][kLanes], rs[7][kLanes];
    DecayLanes percussion;
    alignas (32) float percussionLevel[kLanes]; // p0
    alignas (32) float velocity[kLanes];
    alignas (32) int renormaliseOffset[kLanes]; // chunk index of the first multiple of 1024
    alignas (32) LaneBuffer env;
};

struct PluckLanes
{
    int n = 0;
    int count = 0;                           // lanes with a voice (and a line)
    float* line[kLanes] {};                  // each voice's 4096-sample line
    alignas (32) int writeIndex[kLanes];
    alignas (32) float period[kLanes], loopGain[kLanes], damping[kLanes], lastTap[kLanes];
    alignas (32) float exciteNoise[kLanes], exciteBrightness[kLanes];
    alignas (32) int exciteRemaining[kLanes];
    alignas (32) int pickUntil[kLanes];      // chunk index where the pick noise stops
    alignas (32) float bodyLevel[kLanes];    // p2
    alignas (32) float pickLevel[kLanes];    // p3
    alignas (32) float velocity[kLanes];
    alignas (32) int releasing[kLanes];
    alignas (32) float releaseLevel[kLanes], releaseFactor[kLanes];
    alignas (32) std::uint32_t seed[kLanes];
    // The two body band-passes: b0, b2, a1, a2 and the states.
    alignas (32) float b0[2][kLanes], b2[2][kLanes], a1[2][kLanes], a2[2][kLanes];
    alignas (32) float z1[2][kLanes], z2[2][kLanes];
};

struct SampleLanes
{
    int n = 0;
    const float* left[kLanes] {};  // channel 0 of each voice's sample
    const float* right[kLanes] {}; // channel 1, or channel 0 again
    alignas (32) int last[kLanes]; // the highest first index of an interpolation: length - 2
    alignas (64) double position[kLanes], step[kLanes];
    alignas (32) float velocity[kLanes];
    alignas (32) LaneBuffer env;
};

// The 808's wave shaping for a chunk, eight samples side by side:
// out = tanh ((click + sin (2 pi phase)) x drive) x norm x gain.
struct ShapeLanes
{
    int n = 0;
    float drive = 1.0f, norm = 1.0f;
    alignas (32) float phase[kChunk], click[kChunk], gain[kChunk];
    alignas (32) float out[kChunk];
};

// The drum kit's voices, whatever their sound: each lane lays its sound out as the same parts,
// and the parts no lane of a group uses in a chunk are not computed.
//   in1  = (square A x gain A + square B x gain B) x squareMix + noise draws x noiseGain
//   y    = filter 2 (fromFiltered x filter 1 (in1) + fromNoise x first draw)
//   body = (sine 0 x sineLevel 0 + sine 1 x sineLevel 1 + tone x toneLevel) x body decay x bodyLevel
//   hits = y x (noise decay x noiseLevel 0 + second decay x noiseLevel 1 + clap sum x clapLevel)
//          x (sine 0 x modSine + modConst) x (the 6 ms ramp where ramp is set)
//   out  = (shape ? tanh ((body + hits) x drive) x driveNorm : body + hits) x gain, 0 from endIndex
// The tone's frequency is (sweep x pitch decay + sweepBase) x toneHz; an unused filter passes its
// input (b0 = 1), an unused decay stays 0.
struct DrumLanes
{
    int n = 0;
    int count = 0; // lanes with a voice
    float sampleRate = 48000.0f;
    bool anySquare = false, anyFilter = false, anyTone = false, anySine = false;
    bool anyClap = false, anyRamp = false, anyShape = false;

    alignas (64) double elapsed[kLanes];          // samples before the chunk's first
    alignas (64) double secondsPerSample[kLanes];
    alignas (32) int endIndex[kLanes];            // chunk index of the first sample past the length
    alignas (32) std::uint32_t seed[kLanes];
    alignas (32) int draws[kLanes];               // noise values per sample: 0, 1 or 2
    alignas (32) float noiseGain[2][kLanes];
    alignas (32) float squareHz[2][kLanes], squareGain[2][kLanes], squareMix[kLanes];
    alignas (32) float b0[2][kLanes], b1[2][kLanes], b2[2][kLanes], a1[2][kLanes], a2[2][kLanes];
    alignas (32) float z1[2][kLanes], z2[2][kLanes];
    alignas (32) float fromFiltered[kLanes], fromNoise[kLanes];

    alignas (32) float phase[kLanes], sweep[kLanes], sweepBase[kLanes], toneHz[kLanes];
    DecayLanes pitch, body, noise, second;
    RotorLanes sine[2];

    // The clap's three bursts and its tail: each decay is 0 until its first sample (startAt in
    // the chunk, kChunk when not in it), where it takes startValue.
    DecayLanes clap[4];
    alignas (32) int clapStartAt[4][kLanes];
    alignas (64) double clapStartValue[4][kLanes];

    alignas (32) float sineLevel[2][kLanes], toneLevel[kLanes], bodyLevel[kLanes];
    alignas (32) float noiseLevel[2][kLanes], clapLevel[kLanes];
    alignas (32) float modSine[kLanes], modConst[kLanes];
    alignas (32) int ramp[kLanes], shape[kLanes];
    alignas (32) float drive[kLanes], driveNorm[kLanes], gain[kLanes];
};

struct LaneMix
{
    int n = 0;
    bool stereo = false;
    alignas (32) float gainLeft[kLanes], gainRight[kLanes];
    alignas (32) int take[kLanes]; // 1 for the lanes mixed here
    alignas (32) int loudUntil[kLanes];
};

struct LaneKernels
{
    void (*mix) (LaneMix&, const LaneOutput&, float* left, float* right);
    void (*superSawPitch) (SawLanes&);
    void (*superSawGains) (SawLanes&);
    void (*superSaw) (SawLanes&, LaneOutput&);
    void (*fm) (FmLanes&, LaneOutput&);
    void (*feltPiano) (PianoLanes&, LaneOutput&);
    void (*vocal) (VocalLanes&, LaneOutput&);
    void (*organ) (OrganLanes&, LaneOutput&);
    void (*pluck) (PluckLanes&, LaneOutput&);
    void (*sample) (SampleLanes&, LaneOutput&);
    void (*shape808) (ShapeLanes&);
    void (*drumKit) (DrumLanes&, LaneOutput&);
};

const LaneKernels& sse2Kernels();
const LaneKernels& avx2Kernels();
}
