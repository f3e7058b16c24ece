#include "processor/synth/DrumKits.h"
#include "processor/synth/Synth.h"
#include "processor/synth/VoiceMix.h"

namespace ql::syn
{
namespace
{

inline float square (float cycles)
{
    return cycles - std::floor (cycles) < 0.5f ? 1.0f : -1.0f;
}
}

void Voice::setupDrum()
{
    switch (note)
    {
        case 35: drumNote = 36; break;
        case 40: drumNote = 38; break;
        case 44: drumNote = 42; break;
        case 57: drumNote = 49; break;
        case 62: drumNote = 63; break;
        case 47: drumNote = 45; break;
        default: drumNote = note; break;
    }

    const auto& kit = kDrumKits[juce::jlimit (0, 4, drumKit)];

    if (drumNote == 36)
    {
        kickPitchDecay.start (kit.kickPitchTime, sampleRate);
        kickClickDecay.start (0.002, sampleRate);
        kickToneDecay.start (kit.kickDecay, sampleRate);
        kickDriveNorm = 1.0f / std::tanh (kit.kickDrive * 4.0f + 1.0f);
    }

    // The recurrences of renderDrumChunk: exp (-t / tau) and sin (2 pi f t) at t = n / sampleRate.
    auto decays = [this] (double a, double b, double c)
    {
        drumDecay[0].start (a, sampleRate);
        drumDecay[1].start (b, sampleRate);
        drumDecay[2].start (c, sampleRate);
    };
    auto sines = [this] (double a, double b)
    {
        drumSine[0].start (a, sampleRate);
        drumSine[1].start (b, sampleRate);
    };
    switch (drumNote)
    {
        case 37: decays (0.012, 0.008, 0.0); sines (1700.0, 0.0); break;
        case 38: decays (0.055, kit.snareNoiseDecay, 0.0); sines (1.6f * kit.snareBodyHz, kit.snareBodyHz); break;
        case 42: decays (kit.closedHatDecay, 0.0, 0.0); break;
        case 46: decays (kit.openHatDecay, 0.0, 0.0); break;
        case 45: case 48: case 50: decays (0.03, 0.26, 0.004); break;
        case 49: decays (0.9, 0.0, 0.0); break;
        case 51: decays (0.5, 0.0, 0.0); break;
        case 56: decays (0.16, 0.02, 0.0); break;
        case 63: decays (0.01, 0.003, 0.16); break;
        case 64: decays (0.01, 0.003, 0.21); break;
        case 70: decays (0.05, 0.0, 0.0); break;
        case 73: decays (0.07, 0.0, 0.0); sines (48.0, 0.0); break;
        case 75: decays (0.035, 0.0, 0.0); sines (2500.0, 0.0); break;
        case 39:
            for (int b = 0; b < 4; ++b)
            {
                clapDecay[b].start (b < 3 ? 0.0045 : (double) kit.clapTail, sampleRate);
                clapStarted[b] = false;
            }
            break;
        case 36: break;
        default: decays (0.1, 0.0, 0.0); sines (midiToHz (drumNote), 0.0); break;
    }

    switch (drumNote)
    {
        case 37: filter1.setBandPass (sampleRate, 2400.0, 3.0); break;
        case 38:
            filter1.setBandPass (sampleRate, 4000.0, 0.7);
            filter2.setHighPass (sampleRate, kit.snareHighPassHz, 0.7);
            break;
        case 39: filter1.setBandPass (sampleRate, 1250.0, 1.1); break;
        case 42:
        case 46:
            filter1.setHighPass (sampleRate, 7200.0, 0.7);
            filter2.setBandPass (sampleRate, 10000.0, 1.0);
            break;
        case 49:
        case 51: filter1.setHighPass (sampleRate, 5000.0, 0.7); break;
        case 56: filter1.setBandPass (sampleRate, 800.0, 1.6); break;
        case 70: filter1.setHighPass (sampleRate, 5500.0, 0.7); break;
        case 73: filter1.setBandPass (sampleRate, 3200.0, 2.0); break;
        default: break;
    }
}

void Voice::mixDrumInto (float* outLeft, float* outRight, int numSamples, float gainLeft, float gainRight)
{
    mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float t) { return renderDrum (t) * 0.36f; });
}

float Voice::renderDrum (float t)
{
    const auto& k = kDrumKits[juce::jlimit (0, 4, drumKit)];
    const float sr = (float) sampleRate;

    auto ended = [this, t] (float length)
    {
        if (t > length)
        {
            active = false;
            return true;
        }
        return false;
    };

    auto advanceTone = [this, sr] (float freq)
    {
        phase[0] += freq / sr;
        if (phase[0] >= 1.0f)
            phase[0] -= (float) (int) phase[0];
        return std::sin (twoPi * phase[0]);
    };

    float out = 0.0f;

    switch (drumNote)
    {
        case 36:
        {
            if (ended (6.0f * k.kickDecay))
                return 0.0f;
            const float freq = (k.kickStartHz - k.kickEndHz) * kickPitchDecay.next() + k.kickEndHz;
            const float tone = advanceTone (freq);
            const float d = k.kickDrive * 4.0f + 1.0f;
            const float n = noise();
            out = tanhApprox ((kickClickDecay.next() * n * k.kickClick + kickToneDecay.next() * tone) * d)
                * kickDriveNorm;
            break;
        }

        case 37:
        {
            if (ended (0.15f))
                return 0.0f;
            out = decayExp (t, 0.012f) * std::sin (twoPi * 1700.0f * t) * 0.7f
                + decayExp (t, 0.008f) * filter1.process (noise()) * 0.8f;
            break;
        }

        case 38:
        {
            if (ended (0.8f))
                return 0.0f;
            const float nB = noise();
            const float nA = noise();
            const float w = filter2.process (0.5f * nB + 0.5f * filter1.process (nA));
            const float b = k.snareBodyHz;
            out = (0.3f * std::sin (twoPi * 1.6f * b * t) + 0.6f * std::sin (twoPi * b * t)) * decayExp (t, 0.055f) * 0.55f
                + w * decayExp (t, k.snareNoiseDecay) * 1.1f;
            break;
        }

        case 39:
        {
            if (ended (0.8f))
                return 0.0f;
            float sum = 0.0f;
            for (float burst : { 0.0f, 0.011f, 0.022f })
                if (t >= burst)
                    sum += decayExp (t - burst, 0.0045f);
            if (t >= 0.03f)
                sum += 0.8f * decayExp (t - 0.03f, k.clapTail);
            out = filter1.process (noise()) * sum * 1.6f;
            break;
        }

        case 42:
        case 46:
        {
            const float d = drumNote == 42 ? k.closedHatDecay : k.openHatDecay;
            if (ended (8.0f * d))
                return 0.0f;
            const float metal = (square (5270.0f * t) * 0.25f + square (3510.0f * t) * 0.25f) * 0.6f + noise();
            out = decayExp (t, d) * filter2.process (filter1.process (metal)) * 0.9f;
            break;
        }

        case 45:
        case 48:
        case 50:
        {
            if (ended (1.6f))
                return 0.0f;
            const float base = drumNote == 45 ? 95.0f : (drumNote == 48 ? 135.0f : 180.0f);
            const float tone = advanceTone (base * (1.0f + 0.5f * decayExp (t, 0.03f)));
            out = decayExp (t, 0.26f) * tone + noise() * decayExp (t, 0.004f) * 0.3f;
            break;
        }

        case 49:
        case 51:
        {
            if (ended (4.0f))
                return 0.0f;
            out = decayExp (t, drumNote == 49 ? 0.9f : 0.5f) * filter1.process (noise()) * 0.5f;
            break;
        }

        case 56:
        {
            if (ended (1.0f))
                return 0.0f;
            const float metal = (square (815.0f * t) + square (545.0f * t)) * 0.5f;
            out = (0.5f * decayExp (t, 0.16f) + 0.6f * decayExp (t, 0.02f)) * filter1.process (metal);
            break;
        }

        case 63:
        case 64:
        {
            if (ended (1.2f))
                return 0.0f;
            const float base = drumNote == 63 ? 330.0f : 215.0f;
            const float tone = advanceTone (base * (1.0f + 0.25f * decayExp (t, 0.01f)));
            out = noise() * decayExp (t, 0.003f) * 0.3f
                + decayExp (t, drumNote == 63 ? 0.16f : 0.21f) * tone * 0.9f;
            break;
        }

        case 70:
        {
            if (ended (0.4f))
                return 0.0f;
            out = decayExp (t, 0.05f) * filter1.process (noise()) * juce::jmin (t / 0.006f, 1.0f) * 0.9f;
            break;
        }

        case 73:
        {
            if (ended (0.5f))
                return 0.0f;
            out = (0.5f * std::sin (twoPi * 48.0f * t) + 0.5f) * filter1.process (noise()) * decayExp (t, 0.07f) * 1.2f;
            break;
        }

        case 75:
        {
            if (ended (0.3f))
                return 0.0f;
            out = decayExp (t, 0.035f) * std::sin (twoPi * 2500.0f * t) * 0.7f;
            break;
        }

        default:
        {
            if (ended (0.8f))
                return 0.0f;
            const float f = midiToHz (drumNote);
            out = std::sin (twoPi * f * t) * decayExp (t, 0.1f) * 0.5f;
            break;
        }
    }

    return out * velocity;
}
}

namespace ql::syn
{
// renderDrum block by block: the drum is chosen once per chunk, and every exp (-t / tau) and sine
// of a fixed frequency is a recurrence (set up in setupDrum) instead of a library call per sample.
// The square waves and the clap's bursts keep the float time t of the scalar drums, so their
// edges fall on the same samples.
void Voice::renderDrumChunk (float* out, int stride, int n, int& engineEnd)
{
    const auto& k = kDrumKits[juce::jlimit (0, 4, drumKit)];
    const float sr = (float) sampleRate;
    float t[64];
    n = std::min (n, 64);
    for (int i = 0; i < n; ++i)
        t[i] = (float) ((double) (samplesElapsed + 1 + (std::uint64_t) i) * secondsPerSample);

    auto lengthEnds = [&] (float length)
    {
        engineEnd = n;
        for (int i = 0; i < n; ++i)
        {
            if (t[i] > length)
            {
                engineEnd = i;
                break;
            }
        }
        return engineEnd;
    };

    auto advanceTone = [this, sr] (float freq)
    {
        phase[0] += freq / sr;
        if (phase[0] >= 1.0f)
            phase[0] -= (float) (int) phase[0];
        return sinApprox (twoPi * phase[0]);
    };

    auto& d0 = drumDecay[0];
    auto& d1 = drumDecay[1];
    auto& d2 = drumDecay[2];
    auto& s0 = drumSine[0];
    auto& s1 = drumSine[1];
    const float gain = velocity * 0.36f;
    int m = n;

    switch (drumNote)
    {
        case 36:
        {
            m = lengthEnds (6.0f * k.kickDecay);
            const float d = k.kickDrive * 4.0f + 1.0f;
            for (int i = 0; i < m; ++i)
            {
                const float freq = (k.kickStartHz - k.kickEndHz) * kickPitchDecay.next() + k.kickEndHz;
                const float tone = advanceTone (freq);
                const float nz = noise();
                out[i * stride] = tanhFloat ((kickClickDecay.next() * nz * k.kickClick + kickToneDecay.next() * tone) * d)
                                * kickDriveNorm * velocity * 0.36f;
            }
            break;
        }

        case 37:
            m = lengthEnds (0.15f);
            for (int i = 0; i < m; ++i)
                out[i * stride] = (d0.next() * s0.next() * 0.7f + d1.next() * filter1.process (noise()) * 0.8f) * gain;
            break;

        case 38:
            m = lengthEnds (0.8f);
            for (int i = 0; i < m; ++i)
            {
                const float nB = noise();
                const float nA = noise();
                const float w = filter2.process (0.5f * nB + 0.5f * filter1.process (nA));
                out[i * stride] = ((0.3f * s0.next() + 0.6f * s1.next()) * d0.next() * 0.55f + w * d1.next() * 1.1f) * gain;
            }
            break;

        case 39:
        {
            // Each burst's decay starts from its value at its first sample, then steps.
            auto burstValue = [this] (int b, float sinceStart, float tau)
            {
                auto& d = clapDecay[b];
                if (! clapStarted[b])
                {
                    clapStarted[b] = true;
                    d.value = decayExp (sinceStart, tau); // next() returns it, then steps
                }
                return d.next();
            };
            m = lengthEnds (0.8f);
            static constexpr float bursts[3] = { 0.0f, 0.011f, 0.022f };
            for (int i = 0; i < m; ++i)
            {
                const float ti = t[i];
                float sum = 0.0f;
                for (int b = 0; b < 3; ++b)
                    if (ti >= bursts[b])
                        sum += burstValue (b, ti - bursts[b], 0.0045f);
                if (ti >= 0.03f)
                    sum += 0.8f * burstValue (3, ti - 0.03f, k.clapTail);
                out[i * stride] = filter1.process (noise()) * sum * 1.6f * gain;
            }
            break;
        }

        case 42:
        case 46:
            m = lengthEnds (8.0f * (drumNote == 42 ? k.closedHatDecay : k.openHatDecay));
            for (int i = 0; i < m; ++i)
            {
                const float metal = (square (5270.0f * t[i]) * 0.25f + square (3510.0f * t[i]) * 0.25f) * 0.6f + noise();
                out[i * stride] = d0.next() * filter2.process (filter1.process (metal)) * 0.9f * gain;
            }
            break;

        case 45:
        case 48:
        case 50:
        {
            m = lengthEnds (1.6f);
            const float base = drumNote == 45 ? 95.0f : (drumNote == 48 ? 135.0f : 180.0f);
            for (int i = 0; i < m; ++i)
            {
                const float tone = advanceTone (base * (1.0f + 0.5f * d0.next()));
                out[i * stride] = (d1.next() * tone + noise() * d2.next() * 0.3f) * gain;
            }
            break;
        }

        case 49:
        case 51:
            m = lengthEnds (4.0f);
            for (int i = 0; i < m; ++i)
                out[i * stride] = d0.next() * filter1.process (noise()) * 0.5f * gain;
            break;

        case 56:
            m = lengthEnds (1.0f);
            for (int i = 0; i < m; ++i)
            {
                const float metal = (square (815.0f * t[i]) + square (545.0f * t[i])) * 0.5f;
                out[i * stride] = (0.5f * d0.next() + 0.6f * d1.next()) * filter1.process (metal) * gain;
            }
            break;

        case 63:
        case 64:
        {
            m = lengthEnds (1.2f);
            const float base = drumNote == 63 ? 330.0f : 215.0f;
            for (int i = 0; i < m; ++i)
            {
                const float tone = advanceTone (base * (1.0f + 0.25f * d0.next()));
                const float click = noise() * d1.next() * 0.3f;
                out[i * stride] = (click + d2.next() * tone * 0.9f) * gain;
            }
            break;
        }

        case 70:
            m = lengthEnds (0.4f);
            for (int i = 0; i < m; ++i)
                out[i * stride] = d0.next() * filter1.process (noise()) * juce::jmin (t[i] / 0.006f, 1.0f) * 0.9f * gain;
            break;

        case 73:
            m = lengthEnds (0.5f);
            for (int i = 0; i < m; ++i)
                out[i * stride] = (0.5f * s0.next() + 0.5f) * filter1.process (noise()) * d0.next() * 1.2f * gain;
            break;

        case 75:
            m = lengthEnds (0.3f);
            for (int i = 0; i < m; ++i)
                out[i * stride] = d0.next() * s0.next() * 0.7f * gain;
            break;

        default:
            m = lengthEnds (0.8f);
            for (int i = 0; i < m; ++i)
                out[i * stride] = s0.next() * d0.next() * 0.5f * gain;
            break;
    }

    // The sample past the length is silent; nothing after it is heard.
    for (int i = m; i < n; ++i)
        out[i * stride] = 0.0f;
}
}
