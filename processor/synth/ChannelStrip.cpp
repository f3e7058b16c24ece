#include "processor/synth/ChannelStrip.h"
#include "processor/Finite.h"
#include "processor/synth/SmoothedSteps.h"

#include <algorithm>

namespace ql
{
namespace
{
// to += amount x from, on both sides.
void addScaled (float* __restrict toLeft, float* __restrict toRight, const float* __restrict fromLeft,
                const float* __restrict fromRight, float amount, int n)
{
    for (int i = 0; i < n; ++i)
    {
        toLeft[i] += amount * fromLeft[i];
        toRight[i] += amount * fromRight[i];
    }
}

// The linear gain of a volume in dB, silent at or below -60 dB.
float volumeGain (float volumeDb)
{
    const float vol = clampOr (volumeDb, kMinVolumeDb, kMaxVolumeDb, 0.0f);
    return vol > -60.0f ? std::pow (10.0f, vol / 20.0f) : 0.0f;
}
}

ChannelStrip::ChannelStrip()
{
    gain.reset (0);
    gain.setCurrentAndTargetValue (0.0f);
}

void ChannelStrip::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    chorusLeft.assign ((size_t) chorusLength, 0.0f);
    chorusRight.assign ((size_t) chorusLength, 0.0f);
    chorusWrite = 0;
    chorusPhase = 0.0f;
    filterLeft.clear();
    filterRight.clear();
    gain.reset ((int) std::floor (newSampleRate * 0.03));
    gain.setCurrentAndTargetValue (1.0f);
}

void ChannelStrip::reset()
{
    std::fill (chorusLeft.begin(), chorusLeft.end(), 0.0f);
    std::fill (chorusRight.begin(), chorusRight.end(), 0.0f);
    chorusWrite = 0;
    chorusPhase = 0.0f;
    filterLeft.clear();
    filterRight.clear();
    const float target = gain.getTargetValue();
    gain.setCurrentAndTargetValue (std::isfinite (target) ? target : 0.0f);
}

void ChannelStrip::startAt (const StripSettings& settings)
{
    gain.setCurrentAndTargetValue (volumeGain (settings.vol));
}

void ChannelStrip::process (float* left, float* right, int n, const StripSettings& settings,
                            float* reverbLeft, float* reverbRight, float* delayLeft, float* delayRight)
{
    // The settings come from stored sessions and host parameters: within range before use
    // (a pan beyond -1..1 would take the square root of a negative number).
    StripSettings s;
    s.cut = clampOr (settings.cut, 0.0f, 1.0f, 1.0f);
    s.drv = clampOr (settings.drv, 0.0f, 1.0f, 0.0f);
    s.cho = clampOr (settings.cho, 0.0f, 1.0f, 0.0f);
    s.wid = clampOr (settings.wid, 0.0f, 1.0f, 0.5f);
    s.vol = clampOr (settings.vol, kMinVolumeDb, kMaxVolumeDb, 0.0f);
    s.pan = clampOr (settings.pan, -1.0f, 1.0f, 0.0f);
    s.rvb = clampOr (settings.rvb, 0.0f, 1.0f, 0.0f);
    s.dly = clampOr (settings.dly, 0.0f, 1.0f, 0.0f);
    s.tone = clampOr (settings.tone, 0.0f, 4.0f, 1.0f);

    const float cutoff = std::pow (160.0f, juce::jlimit (0.0f, 1.0f, s.cut)) * 120.0f * s.tone;
    const bool filtering = cutoff < 18000.0f;
    if (filtering)
    {
        filterLeft.setup (sampleRate, cutoff, 0.15f);
        filterRight.setCoefficients (filterLeft.g, filterLeft.k);
    }

    const float driveGain = 1.0f + 9.0f * s.drv;
    const float norm = std::tanh (driveGain);
    const bool driving = s.drv > 0.01f;

    const float panLeft = std::sqrt ((1.0f - s.pan) / 2.0f) * 1.414f;
    const float panRight = std::sqrt ((1.0f + s.pan) / 2.0f) * 1.414f;

    const float targetGain = volumeGain (s.vol);
    if (! juce::approximatelyEqual (targetGain, gain.getTargetValue()))
        gain.setTargetValue (targetGain);

    const float mix = s.cho * 0.5f;
    // An unprepared strip has no chorus lines yet.
    const bool chorusing = mix > 0.001f && chorusLeft.size() == (size_t) chorusLength;
    const float phaseStep = (float) (0.55 / sampleRate);
    const float sr = (float) sampleRate;
    constexpr int mask = chorusLength - 1;

    const float sideGain = 2.0f * s.wid;
    const bool sendReverb = s.rvb > 0.001f && reverbLeft != nullptr && reverbRight != nullptr;
    const bool sendDelay = s.dly > 0.001f && delayLeft != nullptr && delayRight != nullptr;

    // Stage by stage over the whole span, each with the operations of one sample in the same
    // order: the filters and the chorus keep their state in locals (a store to a float span
    // could otherwise alias it), and the stages without state run as plain vector loops.
    if (filtering)
    {
        auto fl = filterLeft, fr = filterRight;
        for (int i = 0; i < n; ++i)
        {
            const float l = fl.processLowPass (left[i]);
            const float r = fr.processLowPass (right[i]);
            left[i] = l;
            right[i] = r;
        }
        filterLeft = fl;
        filterRight = fr;
    }

    // The drive's tanh as the single-precision rational (within a few float roundings of the
    // double-precision exp it replaces): a loop without calls or branches, which vectorises.
    if (driving)
    {
        float* __restrict l = left;
        float* __restrict r = right;
        for (int i = 0; i < n; ++i)
        {
            l[i] = syn::tanhFloat (l[i] * driveGain) / norm;
            r[i] = syn::tanhFloat (r[i] * driveGain) / norm;
        }
    }

    if (chorusing)
    {
        float* lineLeft = chorusLeft.data();
        float* lineRight = chorusRight.data();
        int write = chorusWrite;
        float phase = chorusPhase;

        auto tap = [mask] (const float* line, float position)
        {
            while (position < 0.0f)
                position += (float) chorusLength;
            const int k = (int) position;
            const float frac = position - (float) k;
            const float x0 = line[k & mask];
            const float x1 = line[(k + 1) & mask];
            return x0 + (x1 - x0) * frac;
        };

        for (int i = 0; i < n; ++i)
        {
            const float l = left[i], r = right[i];
            lineLeft[write] = l;
            lineRight[write] = r;

            phase += phaseStep;
            if (phase > 1.0f)
                phase -= 1.0f;
            const float a = 6.283185307f * phase;

            const float tapLeft = tap (lineLeft, (float) write - (0.012f + 0.004f * std::sin (a)) * sr);
            const float tapRight = tap (lineRight, (float) write - (0.012f + 0.004f * std::cos (a)) * sr);

            left[i] = tapLeft * mix + (1.0f - mix) * l;
            right[i] = tapRight * mix + (1.0f - mix) * r;
            write = (write + 1) & mask;
        }
        chorusWrite = write;
        chorusPhase = phase;
    }

    // Volume, width and pan, then the sends, a chunk at a time: the volume's ramp steps into a
    // table first (the smoother's own steps), so the arithmetic loops carry no branch.
    constexpr int chunk = 256;
    float ramp[chunk];
    for (int from = 0; from < n; from += chunk)
    {
        const int m = std::min (chunk, n - from);
        float* __restrict l = left + from;
        float* __restrict r = right + from;

        fillSmoothed (gain, ramp, m);
        for (int i = 0; i < m; ++i)
        {
            const float mid = (l[i] + r[i]) * 0.5f;
            const float side = (l[i] - r[i]) * 0.5f * sideGain;
            const float g = ramp[i];
            const float outL = panLeft * (mid + side) * g;
            const float outR = panRight * (mid - side) * g;
            l[i] = outL;
            r[i] = outR;
        }

        if (sendReverb)
            addScaled (reverbLeft + from, reverbRight + from, l, r, s.rvb, m);
        if (sendDelay)
            addScaled (delayLeft + from, delayRight + from, l, r, s.dly, m);
    }

    finiteLastBlock = allFinite (left, n) && allFinite (right, n);
    if (! finiteLastBlock)
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        reset();
    }
}
}
