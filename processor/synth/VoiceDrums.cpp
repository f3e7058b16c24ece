/*
 * Turns a MIDI note into a synthesised percussion sound, built from decaying sines, swept tones,
 * square pairs and filtered noise. setupDrum picks the drum and prepares its decays, sines and
 * filters. After that the sound can be made one sample at a time by renderDrum, or in lanes, where
 * loadDrumLane copies the voice's state out, startDrumChunk prepares each run of samples and
 * storeDrumLane copies the state back. Both routes share the noise seed, phase and filter
 * memories, and they repeat the same constants, so a change to a drum's levels, times or
 * frequencies has to be made in each place.
 */
#include "processor/synth/DrumKits.h"
#include "processor/synth/Synth.h"
#include "processor/synth/VoiceLanes.h"
#include "processor/synth/VoiceMix.h"

namespace ql::syn
{
namespace
{

// Takes a position in cycles, not radians, and gives +1 for the first half of each cycle and -1
// for the second. An input of 2.75 has the fraction 0.75 and gives -1.
inline float square (float cycles)
{
    return cycles - std::floor (cycles) < 0.5f ? 1.0f : -1.0f;
}
}

void Voice::setupDrum()
{
    // Several notes share one drum, so everything after this switch tests drumNote rather than
    // note. A note not listed keeps its own number, and if no later case knows it either, it
    // becomes a plain decaying sine at that note's pitch.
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

    // Clamping keeps the table index within 0 to 4, so a kit number outside that range picks the
    // nearest end. The other functions that read a kit clamp the same way and so agree on which
    // one is playing.
    const auto& kit = kDrumKits[juce::jlimit (0, 4, drumKit)];

    if (drumNote == 36)
    {
        kickPitchDecay.start (kit.kickPitchTime, sampleRate);
        kickClickDecay.start (0.002, sampleRate);
        kickToneDecay.start (kit.kickDecay, sampleRate);
        // Undoes the level change of the drive stage, so that an input of 1 comes out near 1 at
        // any drive. With kickDrive 0 the drive is 1 and the factor is 1 / tanh (1), about 1.31;
        // with 0.5 the drive is 3 and the factor is about 1.005.
        kickDriveNorm = 1.0f / std::tanh (kit.kickDrive * 4.0f + 1.0f);
    }

    // The recurrences of the drum lanes: exp (-t / tau) and sin (2 pi f t) at t = n / sampleRate.
    auto decays = [this] (double a, double b, double c)
    {
        // What each of the three slots means depends on the drum, and drumParts holds the mapping.
        // renderDrum does not read these slots; it computes the same curves from t, so the time
        // constants here must match the ones written there.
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
        // The higher partial goes in slot 0 and the fundamental in slot 1. loadDrumLane relies on
        // this order when it gives them the levels 0.3 and 0.6.
        case 38: decays (0.055, kit.snareNoiseDecay, 0.0); sines (1.6f * kit.snareBodyHz, kit.snareBodyHz); break;
        case 42: decays (kit.closedHatDecay, 0.0, 0.0); break;
        case 46: decays (kit.openHatDecay, 0.0, 0.0); break;
        case 45: case 48: case 50: decays (0.03, 0.26, 0.004); break;
        case 49: decays (0.9, 0.0, 0.0); break;
        case 51: decays (0.5, 0.0, 0.0); break;
        case 56: decays (0.16, 0.02, 0.0); break;
        // The order differs from the 45, 48 and 50 drums: here slot 1 is the noise click and slot
        // 2 the body, while there slot 1 is the body and slot 2 the noise.
        case 63: decays (0.01, 0.003, 0.16); break;
        case 64: decays (0.01, 0.003, 0.21); break;
        case 70: decays (0.05, 0.0, 0.0); break;
        case 73: decays (0.07, 0.0, 0.0); sines (48.0, 0.0); break;
        case 75: decays (0.035, 0.0, 0.0); sines (2500.0, 0.0); break;
        case 39:
            for (int b = 0; b < 4; ++b)
            {
                // The first three decays are the short bursts and the fourth is the longer tail,
                // whose length comes from the kit.
                clapDecay[b].start (b < 3 ? 0.0045 : (double) kit.clapTail, sampleRate);
                // Clearing the flags lets startDrumChunk trigger every burst again when the voice
                // is reused for a new clap.
                clapStarted[b] = false;
            }
            break;
        case 36: break;
        default: decays (0.1, 0.0, 0.0); sines (midiToHz (drumNote), 0.0); break;
    }

    // Drums without a case here use no filter, and drumParts leaves both filter flags false for
    // them. A drum that gains a filter needs an entry in both places.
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
    // The factor 0.36 is the overall drum level. loadDrumLane folds the same number into its gain
    // together with the velocity, so the two must change together.
    mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float t) { return renderDrum (t) * 0.36f; });
}

// Produces one sample at t seconds after the start. Only part of the sound follows from t: the
// filters, the noise, the tone phase and the kick's decays move on by one step per call, so it
// must be called once per sample, in order.
float Voice::renderDrum (float t)
{
    const auto& k = kDrumKits[juce::jlimit (0, 4, drumKit)];
    const float sr = (float) sampleRate;

    auto ended = [this, t] (float length)
    {
        // The sample at exactly the given length still sounds; the first one past it marks the
        // voice inactive and returns silence. The lengths passed in here are repeated in
        // drumLength.
        if (t > length)
        {
            active = false;
            return true;
        }
        return false;
    };

    auto advanceTone = [this, sr] (float freq)
    {
        // Adding up the phase keeps the wave continuous while the frequency falls; sin (2 pi f t)
        // with a changing f would bend the pitch wrongly. At 48000 Hz a 480 Hz tone adds 0.01
        // cycles per sample.
        phase[0] += freq / sr;
        // Removes all whole cycles at once, so the phase returns below 1 even if a single step was
        // longer than a cycle.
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
            // The pitch decay carries the frequency from kickStartHz towards kickEndHz.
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
            // The order of the two draws matters: the first is mixed in directly and the second
            // goes through filter1. loadDrumLane assigns its two draws the same way, and swapping
            // them here would make the two routes differ.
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
            // The bursts overlap, so their envelopes are added. At t = 0.022 the third has just
            // begun at 1, the second is down to about 0.087 and the first to about 0.008, giving
            // about 1.09.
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
            // After eight time constants the envelope is down to about 0.0003, so the cut is not
            // heard as a click. The length therefore follows the kit's decay.
            if (ended (8.0f * d))
                return 0.0f;
            // The two squares together reach at most 0.3 in either direction, so they only colour
            // the noise, which has full weight.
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
            // The pitch starts up to half as high again and settles within a few hundredths of a
            // second: the 95 Hz drum falls from about 142 Hz to 95 Hz.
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
            // Each square is +1 or -1, so the halved sum takes only the values -1, 0 and 1.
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
            // A linear fade-in over the first 6 ms softens the attack: at t = 0.003 the factor is
            // 0.5, and from 0.006 on it stays at 1.
            out = decayExp (t, 0.05f) * filter1.process (noise()) * juce::jmin (t / 0.006f, 1.0f) * 0.9f;
            break;
        }

        case 73:
        {
            if (ended (0.5f))
                return 0.0f;
            // The 48 Hz sine is shifted to run between 0 and 1, so it opens and closes the noise
            // 48 times a second instead of being heard as a tone.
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
namespace
{
// Which of a drum voice's recurrences stand for which part of the drum lanes.
struct DrumParts
{
    // These point into the voice itself and own nothing. A null pointer means the drum lacks that
    // part.
    ExpDecay* pitch = nullptr;
    ExpDecay* body = nullptr;
    ExpDecay* noise = nullptr;
    ExpDecay* second = nullptr;
    bool filter1 = false, filter2 = false, sine0 = false, sine1 = false;
};

// Loading and storing both call this, so state returns to the members it came from as long as
// drumNote does not change in between.
DrumParts drumParts (Voice& v)
{
    DrumParts p;
    auto* d = v.drumDecay;
    switch (v.drumNote)
    {
        case 36: p.pitch = &v.kickPitchDecay; p.body = &v.kickToneDecay; p.noise = &v.kickClickDecay; break;
        case 37: p.body = &d[0]; p.noise = &d[1]; p.filter1 = p.sine0 = true; break;
        case 38: p.body = &d[0]; p.noise = &d[1]; p.filter1 = p.filter2 = p.sine0 = p.sine1 = true; break;
        // The clap's four decays do not fit these parts and are copied separately wherever
        // drumNote is 39.
        case 39: p.filter1 = true; break;
        case 42:
        case 46: p.noise = &d[0]; p.filter1 = p.filter2 = true; break;
        case 45:
        case 48:
        case 50: p.pitch = &d[0]; p.body = &d[1]; p.noise = &d[2]; break;
        case 49:
        case 51:
        case 70: p.noise = &d[0]; p.filter1 = true; break;
        case 56: p.noise = &d[0]; p.second = &d[1]; p.filter1 = true; break;
        case 63:
        case 64: p.pitch = &d[0]; p.noise = &d[1]; p.body = &d[2]; break;
        case 73: p.noise = &d[0]; p.filter1 = p.sine0 = true; break;
        default: p.body = &d[0]; p.sine0 = true; break; // 75 and the tuned drums
    }
    return p;
}

void loadDecay (lanes::DecayLanes& lanes, int l, const ExpDecay* decay)
{
    // With value and factor both zero, a missing decay holds its lane at silence, so lanes with
    // different drums can run side by side.
    lanes.value[l] = decay != nullptr ? decay->value : 0.0;
    lanes.factor[l] = decay != nullptr ? decay->factor : 0.0;
}

void loadRotor (lanes::RotorLanes& lanes, int l, const SineRotor& rotor)
{
    lanes.c[l] = rotor.c;
    lanes.s[l] = rotor.s;
    lanes.rc[l] = rotor.rc;
    lanes.rs[l] = rotor.rs;
}

void loadFilter (lanes::DrumLanes& s, int j, int l, const Biquad* f)
{
    s.b0[j][l] = f != nullptr ? f->b0 : 1.0f; // else the input passes unchanged
    s.b1[j][l] = f != nullptr ? f->b1 : 0.0f;
    s.b2[j][l] = f != nullptr ? f->b2 : 0.0f;
    s.a1[j][l] = f != nullptr ? f->a1 : 0.0f;
    s.a2[j][l] = f != nullptr ? f->a2 : 0.0f;
    s.z1[j][l] = f != nullptr ? f->z1 : 0.0f;
    s.z2[j][l] = f != nullptr ? f->z2 : 0.0f;
    // The flag only ever turns on, so one lane with a filter is enough to set it for the whole
    // group. The other any flags set during loading work the same way.
    s.anyFilter = s.anyFilter || f != nullptr;
}
}

// The sound of renderDrum, laid out as the parts of the drum lanes (see DrumLanes): the same
// recurrences as setupDrum starts, the same coefficients in the order the drum applies them.
int Voice::drumLaneGroup() const
{
    // Sorts drums by the parts they need: 0 for swept tones, 1 for plain sines without noise, 2
    // for noise through filters, and 3 for drums with a pair of squares.
    switch (drumNote)
    {
        case 36: case 45: case 48: case 50: case 63: case 64: return 0;
        case 42: case 46: case 56: return 3;
        case 37: case 38: case 39: case 49: case 51: case 70: case 73: return 2;
        default: return 1;
    }
}

void Voice::loadDrumLane (lanes::DrumLanes& s, int l)
{
    const auto& k = kDrumKits[juce::jlimit (0, 4, drumKit)];
    const DrumParts parts = drumParts (*this);

    // The lines up to the switch write a neutral setting into every field of the lane, so nothing
    // remains from the voice that used it before; each case then changes only what its drum needs.
    s.seed[l] = noiseSeed;
    s.secondsPerSample[l] = secondsPerSample;
    // The number of noise values used per sample. It has to equal the number of noise() calls
    // renderDrum makes for the drum, or the seed would drift apart between the two routes.
    s.draws[l] = 1;
    s.noiseGain[0][l] = 1.0f;
    s.noiseGain[1][l] = 0.0f;
    s.squareHz[0][l] = s.squareHz[1][l] = 0.0f;
    s.squareGain[0][l] = s.squareGain[1][l] = s.squareMix[l] = 0.0f;
    loadFilter (s, 0, l, parts.filter1 ? &filter1 : nullptr);
    loadFilter (s, 1, l, parts.filter2 ? &filter2 : nullptr);
    s.fromFiltered[l] = 1.0f;
    s.fromNoise[l] = 0.0f;

    s.phase[l] = phase[0];
    s.sweep[l] = s.sweepBase[l] = s.toneHz[l] = 0.0f;
    loadDecay (s.pitch, l, parts.pitch);
    loadDecay (s.body, l, parts.body);
    loadDecay (s.noise, l, parts.noise);
    loadDecay (s.second, l, parts.second);
    loadRotor (s.sine[0], l, drumSine[0]);
    loadRotor (s.sine[1], l, drumSine[1]);
    // Testing the first sine is enough, because the only drum with a second one, 38, also uses the
    // first.
    s.anySine = s.anySine || parts.sine0;
    s.anyTone = s.anyTone || parts.pitch != nullptr;

    for (int b = 0; b < 4; ++b)
    {
        // A burst that has not begun is loaded as zero, although setupDrum has already started its
        // decay.
        loadDecay (s.clap[b], l, drumNote == 39 && clapStarted[b] ? &clapDecay[b] : nullptr);
        // The factor is loaded even for a waiting burst, so that it can decay from the moment it
        // begins inside a chunk.
        s.clap[b].factor[l] = drumNote == 39 ? clapDecay[b].factor : 0.0;
        s.clapStartAt[b][l] = lanes::kChunk;
        s.clapStartValue[b][l] = 0.0;
    }

    s.sineLevel[0][l] = s.sineLevel[1][l] = s.toneLevel[l] = 0.0f;
    s.bodyLevel[l] = 1.0f;
    s.noiseLevel[0][l] = s.noiseLevel[1][l] = s.clapLevel[l] = 0.0f;
    s.modSine[l] = 0.0f;
    s.modConst[l] = 1.0f;
    s.ramp[l] = s.shape[l] = 0;
    s.drive[l] = s.driveNorm[l] = 1.0f;
    s.gain[l] = velocity * 0.36f;

    auto square = [&] (float hzA, float hzB, float gain, float mix)
    {
        s.squareHz[0][l] = hzA;
        s.squareHz[1][l] = hzB;
        s.squareGain[0][l] = s.squareGain[1][l] = gain;
        s.squareMix[l] = mix;
        s.anySquare = true;
    };
    // Expresses the frequency as hz * (base + sweep * pitch decay). The kick puts real frequencies
    // in sweep and base and leaves hz at 1, while the other swept drums use ratios around a base
    // of 1.
    auto tone = [&] (float sweep, float base, float hz)
    {
        s.sweep[l] = sweep;
        s.sweepBase[l] = base;
        s.toneHz[l] = hz;
    };

    switch (drumNote)
    {
        case 36:
            tone (k.kickStartHz - k.kickEndHz, k.kickEndHz, 1.0f);
            s.toneLevel[l] = 1.0f;
            s.noiseLevel[0][l] = k.kickClick;
            s.shape[l] = 1;
            s.drive[l] = k.kickDrive * 4.0f + 1.0f;
            s.driveNorm[l] = kickDriveNorm;
            s.anyShape = true;
            break;
        case 37:
            s.sineLevel[0][l] = 0.7f;
            s.noiseLevel[0][l] = 0.8f;
            break;
        case 38:
            // The first draw goes past the first filter, the second through it.
            s.draws[l] = 2;
            s.noiseGain[0][l] = 0.0f;
            s.noiseGain[1][l] = 1.0f;
            s.fromFiltered[l] = 0.5f;
            s.fromNoise[l] = 0.5f;
            s.sineLevel[0][l] = 0.3f;
            s.sineLevel[1][l] = 0.6f;
            s.bodyLevel[l] = 0.55f;
            s.noiseLevel[0][l] = 1.1f;
            break;
        case 39:
            s.clapLevel[l] = 1.6f;
            s.anyClap = true;
            break;
        case 42:
        case 46:
            square (5270.0f, 3510.0f, 0.25f, 0.6f);
            s.noiseLevel[0][l] = 0.9f;
            break;
        case 45:
        case 48:
        case 50:
            tone (0.5f, 1.0f, drumNote == 45 ? 95.0f : (drumNote == 48 ? 135.0f : 180.0f));
            s.toneLevel[l] = 1.0f;
            s.noiseLevel[0][l] = 0.3f;
            break;
        case 49:
        case 51:
            s.noiseLevel[0][l] = 0.5f;
            break;
        case 56:
            // This drum has no noise; its squares are the only input to the filter, and the two
            // noise levels weight its slow and fast decays.
            s.draws[l] = 0;
            s.noiseGain[0][l] = 0.0f;
            square (815.0f, 545.0f, 1.0f, 0.5f);
            s.noiseLevel[0][l] = 0.5f;
            s.noiseLevel[1][l] = 0.6f;
            break;
        case 63:
        case 64:
            tone (0.25f, 1.0f, drumNote == 63 ? 330.0f : 215.0f);
            s.toneLevel[l] = 0.9f;
            s.noiseLevel[0][l] = 0.3f;
            break;
        case 70:
            s.noiseLevel[0][l] = 0.9f;
            s.ramp[l] = 1;
            s.anyRamp = true;
            break;
        case 73:
            s.noiseLevel[0][l] = 1.2f;
            s.modSine[l] = 0.5f;
            s.modConst[l] = 0.5f;
            break;
        case 75:
            s.draws[l] = 0;
            s.sineLevel[0][l] = 0.7f;
            break;
        default:
            s.draws[l] = 0;
            s.sineLevel[0][l] = 0.5f;
            break;
    }
}

// Gives the time in seconds after which renderDrum would end the voice, without changing any
// state. Each value must equal the one passed to ended for the same drum.
float Voice::drumLength() const
{
    const auto& k = kDrumKits[juce::jlimit (0, 4, drumKit)];
    switch (drumNote)
    {
        case 36: return 6.0f * k.kickDecay;
        case 37: return 0.15f;
        case 42: return 8.0f * k.closedHatDecay;
        case 46: return 8.0f * k.openHatDecay;
        case 45: case 48: case 50: return 1.6f;
        case 49: case 51: return 4.0f;
        case 56: return 1.0f;
        case 63: case 64: return 1.2f;
        case 70: return 0.4f;
        case 73: return 0.5f;
        case 75: return 0.3f;
        default: return 0.8f; // 38, 39 and the tuned drums
    }
}

// The clap's bursts that begin in the next n samples: where, and each decay's value there,
// exp (-(t - start) / tau) at the float time t of the scalar clap.
void Voice::startDrumChunk (lanes::DrumLanes& s, int l, int n)
{
    s.elapsed[l] = (double) samplesElapsed;
    if (drumNote != 39)
        return;

    const auto& k = kDrumKits[juce::jlimit (0, 4, drumKit)];
    static constexpr float starts[4] = { 0.0f, 0.011f, 0.022f, 0.03f };
    for (int b = 0; b < 4; ++b)
    {
        // The value kChunk lies past the last sample index and means that no burst begins in this
        // chunk, which holds as long as n is no larger than kChunk. Resetting it each time keeps a
        // start from an earlier chunk from firing again.
        s.clapStartAt[b][l] = lanes::kChunk;
        if (clapStarted[b])
            continue;
        for (int i = 0; i < n; ++i)
        {
            // Sample i is counted from one, so the first sample of a voice lies one sample period
            // after zero. The cast to float comes last, so that the comparison falls on the same
            // sample as in the scalar clap.
            const float t = (float) ((double) (samplesElapsed + 1 + (std::uint64_t) i) * secondsPerSample);
            if (t >= starts[b])
            {
                clapStarted[b] = true;
                s.clapStartAt[b][l] = i;
                // A start time usually falls between two samples, so the burst enters slightly
                // below 1. At 44100 Hz the second one begins at sample 486, about 0.00002 s late,
                // with a value near 0.995.
                s.clapStartValue[b][l] = decayExp (t - starts[b], b < 3 ? 0.0045f : k.clapTail);
                break;
            }
        }
    }
}

void Voice::storeDrumLane (const lanes::DrumLanes& s, int l)
{
    const DrumParts parts = drumParts (*this);
    // Only what changes while sounding is copied back: seed, phase, filter memories, decay values
    // and sine positions. Coefficients and factors stay as setupDrum left them.
    noiseSeed = s.seed[l];
    phase[0] = s.phase[l];
    Biquad* filters[2] = { parts.filter1 ? &filter1 : nullptr, parts.filter2 ? &filter2 : nullptr };
    for (int j = 0; j < 2; ++j)
    {
        if (filters[j] != nullptr)
        {
            filters[j]->z1 = s.z1[j][l];
            filters[j]->z2 = s.z2[j][l];
        }
    }
    const std::pair<ExpDecay*, const lanes::DecayLanes*> decays[4] = {
        { parts.pitch, &s.pitch }, { parts.body, &s.body }, { parts.noise, &s.noise }, { parts.second, &s.second }
    };
    for (const auto& [decay, lanes] : decays)
        if (decay != nullptr)
            decay->value = lanes->value[l];
    SineRotor* sines[2] = { &drumSine[0], &drumSine[1] };
    for (int j = 0; j < 2; ++j)
    {
        sines[j]->c = s.sine[j].c[l];
        sines[j]->s = s.sine[j].s[l];
    }
    if (drumNote == 39)
        for (int b = 0; b < 4; ++b)
            clapDecay[b].value = s.clap[b].value[l];
}
}
