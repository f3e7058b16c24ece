#pragma once

#include "engine/Session.h"
#include "processor/synth/SynthDsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ql
{
// The volume range a strip plays (and a session stores): at or below -60 dB it is silent.
inline constexpr float kMinVolumeDb = -100.0f;
inline constexpr float kMaxVolumeDb = 24.0f;

// The values one strip call works with: the track's mix controls and the mood's tone.
struct StripSettings
{
    float cut = 1.0f;  // low-pass 0..1
    float drv = 0.0f;  // drive 0..1
    float cho = 0.0f;  // chorus 0..1
    float wid = 0.5f;  // stereo width 0..1, 0.5 leaves the image
    float vol = 0.0f;  // dB
    float pan = 0.0f;  // -1..1
    float rvb = 0.0f;  // reverb send 0..1
    float dly = 0.0f;  // delay send 0..1
    float tone = 1.0f; // multiplies the cutoff
};

// A track's mix controls as strip settings, with the given tone.
inline StripSettings stripSettingsOf (const Track& t, float tone)
{
    StripSettings s;
    s.cut = t.cut;
    s.drv = t.drv;
    s.cho = t.cho;
    s.wid = t.wid;
    s.vol = t.vol;
    s.pan = t.pan;
    s.rvb = t.rvb;
    s.dly = t.dly;
    s.tone = tone;
    return s;
}

// One track's strip: tone filter, drive, chorus, smoothed volume, width, pan and two sends.
class ChannelStrip
{
public:
    static constexpr int chorusLength = 4096;

    ChannelStrip();

    void prepare (double newSampleRate);

    // Processes the span in place and adds the post-fader sends; either send pair may be null.
    // Settings outside their ranges are clamped; a block whose output is not finite is
    // silenced and the strip starts again from rest, so one bad value cannot poison it.
    void process (float* left, float* right, int n, const StripSettings& settings,
                  float* reverbLeft, float* reverbRight, float* delayLeft, float* delayRight);

    // Clears the filters, chorus lines and LFO, keeping the rate and the volume target.
    void reset();

    // Puts the volume at the gain these settings ask for at once, with no ramp to it: a render
    // that starts from silence has nothing to smooth.
    void startAt (const StripSettings& settings);

    int getChorusWriteIndex() const { return chorusWrite; }
    // False after a block that had to be silenced.
    bool lastBlockWasFinite() const { return finiteLastBlock; }

private:
    double sampleRate = 48000.0;
    syn::Svf filterLeft, filterRight;
    std::vector<float> chorusLeft, chorusRight;
    int chorusWrite = 0; // always within the line, so it can never overflow
    float chorusPhase = 0.0f;
    bool finiteLastBlock = true;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
};
}
