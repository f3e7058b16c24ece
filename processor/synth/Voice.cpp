/*
 * Sets up and computes a single voice for the engines that work sample by sample, from plucked
 * string to library sample. start clears what the last note left behind and works out per-note
 * constants at the current sample rate, so prepare has to run first for the right pitch. After
 * that nextSample or mixInto advances the state one sample at a time, and render808Chunk does the
 * same for the 808 a chunk at a time. An engine ends its note by clearing active, which frees the
 * voice for the next start.
 */
#include "processor/synth/Synth.h"
#include "processor/synth/VoiceLanes.h"
#include "processor/synth/VoiceMix.h"
#include "processor/synth/Vowels.h"

namespace ql::syn
{
namespace
{

// Drawbar frequencies as multiples of the note: 0.5 sounds an octave below it, 6.0 is the sixth
// harmonic.
constexpr double organRatios[7] = { 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0 };

// Drops all whole cycles at once, so a fast modulator whose step exceeds one cycle still lands in
// 0..1: 2.3 becomes 0.3. The phase must not be negative.
inline void wrapPhase (float& p)
{
    if (p >= 1.0f)
        p -= (float) (int) p;
}
}

Voice::Voice()
    : line ((size_t) lineSize, 0.0f) // a note before prepare must still find a whole line
{
    envelope.setSampleRate (44100.0);
    envelope.setParameters ({ 0.1f, 0.1f, 1.0f, 0.1f });
}

// Filters, decays and rotors are worked out in start for the rate of that moment, so a sounding
// note cannot carry on at the new rate and is dropped here.
void Voice::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    secondsPerSample = 1.0 / newSampleRate;
    inverseSampleRate = (float) secondsPerSample;
    envelope.setSampleRate (newSampleRate);
    line.assign ((size_t) lineSize, 0.0f);
    active = false;
}

// Restarts the envelope for a new note. An attack of 0 has no rise to wait for, so the decay-floor
// ending in renderFm may then apply from the first sample.
void Voice::setEnvelope (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds)
{
    envelope.setParameters ({ attackSeconds, decaySeconds, sustainLevel, releaseSeconds });
    envelope.reset();
    envelope.noteOn();
    envelopeAttacking = attackSeconds > 0.0f;
}

float Voice::nextEnvelope()
{
    const float env = envelope.getNextSample();
    if (env >= 1.0f)
        envelopeAttacking = false;
    return env;
}

// Begins a note on this voice, whether it was idle or is being taken over. The common state is
// reset first, then the case for the engine sets what its render function reads; fields of other
// engines keep their old values, so a new engine must set all it uses.
void Voice::start (const Preset* newPreset, const std::shared_ptr<Sample>& newSample, int newNote,
                   float newVelocity, std::uint64_t newStartOrder, const VoiceStartSettings& settings)
{
    preset = newPreset;
    sample = newSample;
    velocity = newVelocity;
    startOrder = newStartOrder;
    note = newNote;
    active = gate = true;
    samplesElapsed = 0;
    fadeRemaining = -1;
    if (preset == nullptr)
    {
        active = gate = false; // nothing to play
        return;
    }

    // A loaded sample overrides the preset's engine. The clamp keeps an out-of-range engine number
    // on an existing kind.
    kind = sample != nullptr ? EngineKind::sample : (EngineKind) juce::jlimit (0, 9, preset->engine);

    // With a coefficient of 1 a pitch change lands at once; the saw and the 808 replace it with a
    // real glide below.
    glideCoefficient = 1.0;
    releaseLevel = 1.0f;
    releasing = false;
    silentSamples = 0;
    // The start order goes into the seed, so repeats of the same note get different noise, while
    // the same sequence of starts gives the same output again.
    noiseSeed = (std::uint32_t) note ^ (std::uint32_t) (startOrder * 0x9E3779B1ull) ^ 0x9E3779B9u;
    // A fresh note starts on its pitch. A glide comes about only when noteOn moves targetPitch on
    // a held voice.
    currentPitch = targetPitch = note;
    lastPitchArgument = -1.0e9;
    envelopeAttacking = false;
    right = 0.0f;

    // Low notes lean left and high ones right: note 60 is centred, 72 gives 0.3, and from 84 up
    // the pan stays at 0.6.
    pan = juce::jlimit (-0.6f, 0.6f, (float) (note - 60) / 40.0f);

    const Preset& p = *preset;
    const float a = 0.5f * settings.attack;
    // Release in seconds, squared for finer control at the short end: 0 gives 0.01 s, 0.35 gives
    // about 0.38 s and 1 gives 3.01 s.
    const float r = 3.0f * settings.release * settings.release + 0.01f;
    const float sr = (float) sampleRate;

    switch (kind)
    {
        case EngineKind::pluckedString:
        {
            releaseTime = juce::jmax (0.4f * r, 0.05f);
            // releaseTime is a time constant, not the full length: the level is down to 1/e after
            // it, and reaches the 1e-4 ending after about 9.2 of them.
            releaseFactor = (float) std::exp (-1.0 / ((double) releaseTime * sampleRate));

            const float f = midiToHz (note);
            // The upper limit stays below lineSize, so the read position cannot run a whole line
            // behind the write position. A4 at 48 kHz gives about 109.1 samples.
            period = juce::jlimit (4.0f, 4000.0f, sr / f);
            std::fill (line.begin(), line.end(), 0.0f);
            writeIndex = 0;
            lastTap = exciteNoise = 0.0f;
            const float decayTime = p.p1 * std::pow (220.0f / f, 0.45f);
            // The string passes the loop f times a second, so this gain loses 60 dB in decayTime:
            // 220 Hz with 2 s gives 10^(-3/440), about 0.984 per pass.
            loopGain = std::pow (10.0f, -3.0f / (f * decayTime));
            // Harder notes and a higher p0 lower the damping, from 0.5 (darkest) to 0.08
            // (brightest).
            damping = 0.5f - 0.42f * juce::jlimit (0.0f, 1.0f, (0.4f * velocity + 0.6f) * p.p0);
            // One period of noise fills the loop once; from then on the string only recirculates.
            exciteRemaining = (int) period;
            exciteBrightness = std::sqrt (velocity) * 0.8f * p.p0 + 0.12f;
            body1.setBandPass (sampleRate, 110.0, 2.0);
            body2.setBandPass (sampleRate, 235.0, 2.5);
            body1.clear();
            body2.clear();
            pickNoiseSamples = (std::uint64_t) (sampleRate * 0.004);
            break;
        }

        case EngineKind::feltPiano:
        {
            setEnvelope (a + 0.002f, 0.01f, 1.0f, 0.5f * r + 0.12f);

            const double f0 = midiToHz (note);
            partialCount = 0;
            for (int i = 1; i <= 9; ++i)
            {
                // Stiff-string stretch: each partial lies a little above its harmonic, the ninth
                // about 1.4 % sharp. Frequencies rise with i, so the first one too close to half
                // the sample rate ends the series.
                const double fi = i * f0 * std::sqrt (1.0 + 0.00035 * i * i);
                if (fi > 0.42 * sampleRate)
                    break;

                const int k = partialCount++;
                const double w = 2.0 * juce::MathConstants<double>::pi * fi / sampleRate;
                rotCos[k] = (float) std::cos (w);
                rotSin[k] = (float) std::sin (w);
                phasorX[k] = 1.0f;
                phasorY[k] = 0.0f;
                // Velocity flattens the fall-off of the upper partials. With p0 at 1 the second
                // partial is about 0.13 at velocity 0 and 0.33 at velocity 1, against 1 for the
                // first.
                partialAmp[k] = std::exp ((1.25f - 0.9f * velocity * p.p0) * (float) (1 - i))
                              * std::pow ((float) i, -1.1f);
                // The time in which a partial falls by 60 dB (6.9 is about ln 1000). Higher notes
                // and higher partials die sooner: the sixth lasts a third as long as the first.
                const double ti = std::pow (261.0 / f0, 0.45) * 3.2 * p.p1 / (1.0 + 0.4 * (i - 1));
                partialDecay[k] = (float) std::exp (-6.9 / (ti * sampleRate));
            }
            hammerDecay.start (0.006, sampleRate);
            break;
        }

        case EngineKind::electricPiano:
        case EngineKind::bell:
        {
            setEnvelope (a + 0.002f, 0.01f, 1.0f, 0.6f * r + 0.1f);
            phase[0] = phase[1] = phase[2] = 0.0f;
            noteHz = midiToHz (note);
            // Time constant of the amplitude, p2 seconds at 261 Hz and shorter above: an octave up
            // it is about 0.81 of that.
            fmDecayTime = std::pow (261.0f / noteHz, 0.3f) * p.p2;
            fmIndexDecay.start (kind == EngineKind::electricPiano ? 0.45 : 1.2, sampleRate);
            tineDecay.start (0.05, sampleRate);
            fmAmpDecay.start (fmDecayTime, sampleRate);
            break;
        }

        case EngineKind::organ:
        {
            setEnvelope (a + 0.006f, 0.05f, 0.95f, 0.3f * r + 0.06f);
            noteHz = midiToHz (note);
            // The factor 1.0003 raises all drawbars together by about half a cent, so their ratios
            // stay exact.
            for (int k = 0; k < 7; ++k)
                organRotor[k].start ((double) noteHz * organRatios[k] * 1.0003, sampleRate);
            percussionDecay.start (0.12, sampleRate);
            break;
        }

        case EngineKind::superSaw:
        {
            // Slow-attack and mono presets hold at 0.85. The others decay to nothing over p6 even
            // while the key is down.
            const float sustain = (p.p4 > 0.1f || p.mono) ? 0.85f : 0.0f;
            setEnvelope (p.p4 + a, juce::jmax (p.p6, 0.01f), sustain, (r + 0.4f) * p.p5);

            sawCount = juce::jlimit (1, 7, (int) p.p0);
            for (int i = 0; i < sawCount; ++i)
            {
                // Random start phases keep the saws from lining up into one loud edge at the start
                // of the note.
                sawPhase[i] = (noise() + 1.0f) * 0.5f;
                // Spreads the saws evenly from -1 to 1, with p1 as the outermost detune in cents:
                // with 7 saws and p1 = 20 the ratios run from 2^(-20/1200) to 2^(20/1200).
                const float s = sawCount == 1 ? 0.0f : 2.0f * (float) i / (float) (sawCount - 1) - 1.0f;
                sawRatio[i] = std::exp2 (s * p.p1 / 1200.0f);
                sawLeft[i] = sawCount == 1 ? 1.0f : ((i & 1) == 0 ? 0.8f : 0.35f);
                sawRight[i] = sawCount == 1 ? 1.0f : ((i & 1) == 0 ? 0.35f : 0.8f);
            }
            {
                const double tau = (double) juce::jmax (p.p6, 0.02f) * sampleRate;
                // The first cutoff update falls on sample 1 and the next ones 16 samples apart,
                // hence one sample's decay as the start value and 16 samples' decay per step.
                sawEnvelopeValue = std::exp (-1.0 / tau);
                sawEnvelopeStep = std::exp (-16.0 / tau);
            }
            // A reused voice may have had more saws before. The unused slots must be silent,
            // because a loop over all eight slots would still add them.
            for (int i = sawCount; i < sawSlots; ++i)
            {
                sawPhase[i] = 0.0f;
                sawRatio[i] = 1.0f;
                sawLeft[i] = sawRight[i] = 0.0f;
            }
            // No real frequency equals -1, so the first cutoff update works out the tilt afresh.
            sawTiltHz = -1.0f;
            sawFilterLeft.clear();
            sawFilterRight.clear();
            glideCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * 0.03));
            // An exponential cutoff control: p2 of 0 gives 90 Hz, 0.5 about 1026 Hz and 1 gives
            // 11700 Hz, before envelope and pitch tilt.
            sawCutoffBase = 90.0f * std::pow (130.0f, p.p2);
            // Saws at unrelated phases add up in power, so dividing by the square root of their
            // number keeps the loudness about even: seven get 0.083 each at full velocity.
            sawLevel = velocity * 0.22f / std::sqrt ((float) sawCount);
            vibratoRotor.start (5.0, sampleRate);
            break;
        }

        case EngineKind::sub808:
        {
            releaseTime = 0.3f * r + 0.06f;
            releaseFactor = (float) std::exp (-1.0 / ((double) releaseTime * sampleRate));
            phase[0] = 0.0f;
            // The time constant is 0.35 of p3, so a glide has covered about 94 % of its way after
            // p3 seconds. The 5 ms floor avoids a division by 0.
            glideCoefficient = 1.0 - std::exp (-1.0 / (juce::jmax ((double) p.p3, 0.005) * 0.35 * sampleRate));
            // Brings a full-scale sine back to a peak of 1 after the shaper. The drive here must
            // match the one in render808 and render808Chunk, or the level shifts with p0.
            driveNorm = 1.0f / std::tanh (7.0f * p.p0 + 1.0f);
            dropDecay.start (0.035, sampleRate);
            levelDecay.start (p.p1, sampleRate);
            clickDecay.start (0.003, sampleRate);
            clickRotor.start (2200.0, sampleRate);
            break;
        }

        case EngineKind::vocal:
        {
            setEnvelope (a + 0.008f, 0.15f, 0.75f, 0.4f * r + 0.07f);
            phase[0] = phase[1] = phase[2] = 0.0f;
            vowel = (int) p.p0;
            // Values from 3 up ask for a changing vowel rather than naming one.
            if (vowel >= 3)
                vowel = settings.noteCount % 5; // successive notes change vowel
            vowel = juce::jlimit (0, 4, vowel);
            noteHz = midiToHz (note);
            scoopDecay.start (0.03, sampleRate);
            vibratoRotor.start (5.6, sampleRate);
            filter1.clear();
            filter2.clear();
            filter3.clear();
            // Comes after the vowel is chosen, which selects the table row.
            setupFormants (settings.formant);
            break;
        }

        case EngineKind::drumKit:
        {
            drumKit = settings.drumKit;
            phase[0] = 0.0f;
            filter1.clear();
            filter2.clear();
            filter3.clear();
            setupDrum();
            break;
        }

        case EngineKind::sample:
        {
            setEnvelope (a + 0.001f, 0.01f, 1.0f, 0.6f * r + 0.03f);
            samplePosition = 0.0;
            // Source samples per output sample. A 44.1 kHz recording on its root note steps by
            // 0.91875 at 48 kHz, and by twice that an octave higher.
            sampleStep = std::exp2 ((note - sample->rootNote) / 12.0) * (sample->sampleRate / sampleRate);
            break;
        }
    }
}

// Ends the held part of a note without stopping it: the voice stays active until its own release
// or envelope has run out. Clearing envelopeAttacking lets a note released during its attack end
// at the decay floor.
void Voice::release()
{
    gate = false;
    envelopeAttacking = false;

    if (kind == EngineKind::pluckedString || kind == EngineKind::sub808)
        releasing = true;
    else if (kind != EngineKind::drumKit) // drums are one-shots and ring out
        envelope.noteOff();
}

// Starts a 4 ms fade-out, 192 samples at 48 kHz and at least one. A fadeRemaining of 0 or more
// marks the voice as fading; gate is left alone, which is why noteOn checks both before a legato
// takeover.
void Voice::startFade()
{
    fadeLength = fadeRemaining = juce::jmax (1, (int) (sampleRate * 0.004));
}

// Moves all three formants by the same ratio, 0.45 octave per unit, so a formant of 1 multiplies
// them by about 1.37. The filter states are kept, so the caller clears them for a new note.
void Voice::setupFormants (float formant)
{
    const double factor = std::exp2 (0.45 * formant);
    const float* f = kVowels[vowel];
    filter1.setBandPass (sampleRate, factor * f[0], 6.0);
    filter2.setBandPass (sampleRate, factor * f[1], 8.0);
    filter3.setBandPass (sampleRate, factor * f[2], 10.0);
}

float Voice::nextSample()
{
    // Counted before rendering, so the first sample has t = 1 / sampleRate, in step with the
    // decays and rotors, which also begin at n = 1. Taking t from the count keeps rounding errors
    // from piling up.
    ++samplesElapsed;
    const float t = (float) ((double) samplesElapsed * secondsPerSample);

    switch (kind)
    {
        case EngineKind::pluckedString: return renderPluck();
        case EngineKind::feltPiano:     return renderFeltPiano();
        case EngineKind::electricPiano:
        case EngineKind::bell:          return renderFm();
        case EngineKind::organ:         return renderOrgan();
        case EngineKind::superSaw:      return renderSuperSaw (t);
        case EngineKind::sub808:        return render808 (t);
        case EngineKind::vocal:         return renderVocal (t);
        case EngineKind::drumKit:       return renderDrum (t) * 0.36f;
        case EngineKind::sample:        return renderSample();
    }

    active = false;
    return 0.0f;
}

// Picks the engine once per call instead of once per sample, handing mixWith a render function for
// the loop. The kinds must map to the same functions as in nextSample.
void Voice::mixInto (float* outLeft, float* outRight, int numSamples, float gainLeft, float gainRight)
{
    switch (kind)
    {
        case EngineKind::pluckedString:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float) { return renderPluck(); });
        case EngineKind::feltPiano:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float) { return renderFeltPiano(); });
        case EngineKind::electricPiano:
        case EngineKind::bell:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float) { return renderFm(); });
        case EngineKind::organ:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float) { return renderOrgan(); });
        case EngineKind::superSaw:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float t) { return renderSuperSaw (t); });
        case EngineKind::sub808:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float t) { return render808 (t); });
        case EngineKind::vocal:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float t) { return renderVocal (t); });
        case EngineKind::drumKit:
            return mixDrumInto (outLeft, outRight, numSamples, gainLeft, gainRight);
        case EngineKind::sample:
            return mixWith (outLeft, outRight, numSamples, gainLeft, gainRight, [this] (float) { return renderSample(); });
    }

    active = false;
}

// A string as a delay loop: read one period back, average neighbouring taps for damping, add the
// pick noise, and write the result in again. Body resonance, pick click and release level act on
// the output alone and do not enter the loop.
float Voice::renderPluck()
{
    float readPos = (float) writeIndex - period;
    while (readPos < 0.0f)
        readPos += (float) lineSize;

    // The period is rarely whole, so the tap is interpolated: with writeIndex 200 and period 109.1
    // it lies at 90.9, nine tenths of the way from entry 90 to 91. The masks wrap the neighbour of
    // the last entry to entry 0.
    const int i = (int) readPos;
    const float frac = readPos - (float) i;
    const float a = line[(size_t) (i & (lineSize - 1))];
    const float b = line[(size_t) ((i + 1) & (lineSize - 1))];
    const float tap = a + (b - a) * frac;

    float s = (1.0f - damping) * tap + damping * lastTap;
    // Keeps the raw tap, not the damped value: the damping is a plain average of two taps, with
    // weights that sum to 1, and has no feedback of its own.
    lastTap = tap;

    float excitation = 0.0f;
    if (exciteRemaining >= 1)
    {
        --exciteRemaining;
        exciteNoise += (noise() - exciteNoise) * exciteBrightness;
        excitation = exciteNoise * velocity * 1.2f;
    }
    s = s * loopGain + excitation;

    line[(size_t) writeIndex] = s;
    writeIndex = (writeIndex + 1) & (lineSize - 1);

    float out = s;
    if (preset->p2 != 0.0f)
        out += (0.9f * body1.process (s) + 0.6f * body2.process (s)) * preset->p2;

    if (samplesElapsed < pickNoiseSamples)
        out += noise() * preset->p3 * 0.15f * velocity;

    if (releasing)
    {
        releaseLevel *= releaseFactor;
        if (releaseLevel < 1.0e-4f)
            active = false;
    }

    return out * releaseLevel * 0.5f;
}

float Voice::renderFeltPiano()
{
    // The partials turn side by side (this loop vectorises); their sum is then taken in order.
    float partials[10];
    for (int k = 0; k < partialCount; ++k)
    {
        const float x = phasorX[k], y = phasorY[k];
        // The new y needs the old x, so it is worked out before phasorX is overwritten.
        const float ny = x * rotSin[k] + y * rotCos[k];
        phasorX[k] = x * rotCos[k] - y * rotSin[k];
        phasorY[k] = ny;
        partials[k] = partialAmp[k] * ny;
        partialAmp[k] *= partialDecay[k];
    }

    float sum = 0.0f;
    for (int k = 0; k < partialCount; ++k)
        sum += partials[k];

    // Rotation drifts in single precision: pull the phasors back onto the unit circle now and then.
    if ((samplesElapsed & 1023) == 0)
    {
        for (int k = 0; k < partialCount; ++k)
        {
            const float len = std::sqrt (phasorX[k] * phasorX[k] + phasorY[k] * phasorY[k]);
            if (len > 0.0f)
            {
                phasorX[k] /= len;
                phasorY[k] /= len;
            }
        }
    }

    hammerNoise += (noise() - hammerNoise) * 0.25f;

    const float env = nextEnvelope();
    // Velocity counts twice for the hammer noise, so soft notes lose the knock faster than they
    // lose the tone.
    const float out = env * (sum + hammerDecay.next() * hammerNoise * 0.4f * velocity) * velocity * 0.2f;

    if (! envelope.isActive())
        active = false;

    return out;
}

// Two-operator phase modulation, with a third sine for the electric piano's tine. The index falls
// over the note, so the sound starts bright and settles, but 0.25 remains and the tone does not
// become a pure sine.
float Voice::renderFm()
{
    const bool electric = kind == EngineKind::electricPiano;
    const float f = noteHz * inverseSampleRate; // cycles per sample
    const float index = 0.25f + preset->p0 * velocity * fmIndexDecay.next();

    phase[1] += preset->p1 * f;
    wrapPhase (phase[1]);
    phase[0] += f;
    wrapPhase (phase[0]);

    float g = std::sin (std::sin (twoPi * phase[1]) * index + twoPi * phase[0]);

    if (electric)
    {
        phase[2] += 7.0f * f;
        wrapPhase (phase[2]);
        const float tine = tineDecay.next();
        // Once the decay has reached 0 it stays there, so the sine call can be left out for the
        // rest of the note.
        if (tine > 0.0f)
            g += 0.12f * tine * std::sin (twoPi * phase[2]);
    }

    const float decay = fmAmpDecay.next();
    const float env = nextEnvelope();

    // The decay floor only counts once the attack is over: a slow attack starts below it.
    if (! envelope.isActive() || (! envelopeAttacking && env * decay < 1.0e-4f))
        active = false;

    return env * decay * g * velocity * 0.2f;
}

float Voice::renderOrgan()
{
    static constexpr float levels[7] = { 0.6f, 1.0f, 0.5f, 0.55f, 0.35f, 0.28f, 0.15f };

    // Each drawbar is a sine from phase 0, stepped by a rotating phasor rather than sin calls.
    float sum = 0.0f;
    float third = 0.0f;

    for (int k = 0; k < 7; ++k)
    {
        const float s = organRotor[k].next();
        // Index 4 is the drawbar at ratio 3, the third harmonic, which the percussion below sounds
        // again.
        sum += levels[k] * s;
        if (k == 4)
            third = s;
    }

    if ((samplesElapsed & 1023) == 0)
        for (auto& r : organRotor)
            r.renormalise();

    sum += percussionDecay.next() * third * preset->p0;

    const float env = nextEnvelope();
    if (! envelope.isActive())
        active = false;

    return env * sum * velocity * 0.1f;
}

float Voice::renderSuperSaw (float t)
{
    const Preset& p = *preset;
    glide();

    // Stepped even while no vibrato is applied, so its phase follows the note's age and is right
    // when the vibrato sets in after 0.3 s.
    const float vibratoWave = vibratoRotor.next(); // sin (2 pi 5 t)
    float vibrato = 0.0f;
    if (p.p4 > 0.3f && t > 0.3f)
        vibrato = 0.06f * vibratoWave;

    // 2^(v / 12) on the settled pitch: the exact pitch function only runs while the pitch moves.
    const float settledHz = pitchToHz (currentPitch);
    float f = settledHz;
    if (vibrato != 0.0f)
        f *= exp2Small (vibrato * (1.0f / 12.0f));
    const float fPerSample = f * inverseSampleRate;

    float sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < sawCount; ++i)
    {
        const float inc = fPerSample * sawRatio[i];
        float ph = sawPhase[i] + inc;
        if (ph >= 1.0f)
            ph -= 1.0f;
        sawPhase[i] = ph;

        // The naive saw jumps from 1 to -1 at the wrap; the correction rounds off the sample on
        // either side of it and so reduces aliasing.
        const float saw = 2.0f * ph - 1.0f - polyBlep (ph, inc);
        sumL += sawLeft[i] * saw;
        sumR += sawRight[i] * saw;
    }

    // True on samples 1, 17, 33 and so on. It must hold on the first sample and come before the
    // filters run, since their coefficients may still be those of an earlier note.
    if (samplesElapsed % 16 == 1)
        updateSawFilter (settledHz, vibrato);

    const float env = nextEnvelope();
    const float scale = env * sawLevel;

    right = sawFilterRight.processLowPass (sumR) * scale;
    const float out = sawFilterLeft.processLowPass (sumL) * scale;

    if (! envelope.isActive())
        active = false;

    return out;
}

// The tangent in setup is costly, so it runs for the left filter and the right one takes over g
// and k; both sides then share one cutoff.
void Voice::updateSawFilter (float settledHz, float vibrato)
{
    sawFilterLeft.setup (sampleRate, nextSawCutoff (settledHz, vibrato), preset->p7);
    sawFilterRight.setCoefficients (sawFilterLeft.g, sawFilterLeft.k);
}

// Each call moves the filter envelope on by 16 samples, so it may run just once per update. At an
// envelope near 1, p3 = 0.5 and full velocity, the cutoff is about four times its base.
float Voice::nextSawCutoff (float settledHz, float vibrato)
{
    const Preset& p = *preset;

    // (f / 261)^0.3 = (settled / 261)^0.3 x 2^(0.3 v / 12): the power only runs when the pitch moves.
    if (settledHz != sawTiltHz)
    {
        sawTiltHz = settledHz;
        sawPitchTilt = std::pow (settledHz / 261.0f, 0.3f);
    }
    float tilt = sawPitchTilt;
    if (vibrato != 0.0f)
        tilt *= exp2Small (0.3f * vibrato * (1.0f / 12.0f));

    const float filterEnvelope = (float) sawEnvelopeValue;
    sawEnvelopeValue = sawEnvelopeValue < 1.0e-30 ? 0.0 : sawEnvelopeValue * sawEnvelopeStep;

    return sawCutoffBase * (1.0f + 6.0f * p.p3 * filterEnvelope * velocity) * tilt;
}

float Voice::render808 (float t)
{
    const Preset& p = *preset;
    glide();

    float f = pitchToHz (currentPitch);
    // Below a millionth of a semitone the drop no longer changes a single-precision frequency.
    const float drop = p.p2 * dropDecay.next(); // semitones
    if (std::abs (drop) > 1.0e-6f)
        f *= std::exp2 (drop * (1.0f / 12.0f));
    phase[0] += f * inverseSampleRate;
    wrapPhase (phase[0]);

    // The linear 1.2 ms fade-in softens the onset. Its first step at 48 kHz is about 0.017, well
    // above the 1e-4 floor below, so the ramp does not end the note by mistake.
    const float level = levelDecay.next() * (t < 0.0012f ? t / 0.0012f : 1.0f);
    const float clickEnv = clickDecay.next();
    const float click = clickEnv > 0.0f ? clickEnv * std::sin (twoPi * 2200.0f * t) * p.p4 * 0.5f : 0.0f;
    const float drive = 7.0f * p.p0 + 1.0f;
    // The click goes through the shaper together with the tone, so strong drive squashes both.
    const float y = tanhApprox ((click + std::sin (twoPi * phase[0])) * drive) * driveNorm;

    if (releasing)
    {
        releaseLevel *= releaseFactor;
        if (releaseLevel < 1.0e-4f)
            active = false;
    }

    if (level < 1.0e-4f)
        active = false;

    return y * level * releaseLevel * (0.45f * velocity + 0.55f) * 0.34f;
}

// Writes n samples to out, stride apart. engineEnd receives the index of the sample on which the
// note ended, or n if it goes on. Neither active nor samplesElapsed is changed here, so the caller
// has to update both. n may be at most lanes::kChunk.
void Voice::render808Chunk (float* out, int stride, int n, int& engineEnd, const lanes::LaneKernels& kernels)
{
    // The recurrences sample by sample (pitch, phase, decays, release), the wave shaping of
    // the whole chunk at once. The state is held in locals through the loop: the stores into
    // the shaping buffers could otherwise alias it.
    const Preset& p = *preset;
    const float gain = (0.45f * velocity + 0.55f) * 0.34f;
    const float dropDepth = p.p2, clickLevel = p.p4;
    lanes::ShapeLanes shape;
    shape.drive = 7.0f * p.p0 + 1.0f;
    shape.norm = driveNorm;
    engineEnd = n;
    int m = n;

    ExpDecay drop = dropDecay, level = levelDecay, click = clickDecay;
    SineRotor clickSine = clickRotor;
    float tone = phase[0], released = releaseLevel;
    const bool isReleasing = releasing;
    const float releaseStep = releaseFactor, toneStep = inverseSampleRate;
    // The 1.2 ms fade-in: the chunk index from which t < 0.0012 no longer holds.
    int rampEnd = 0;
    // Tests the same rounded time as render808, so both paths leave the ramp on the same sample:
    // at 48 kHz a new note has 57 ramp samples.
    while (rampEnd < n && (float) ((double) (samplesElapsed + 1 + (std::uint64_t) rampEnd) * secondsPerSample) < 0.0012f)
        ++rampEnd;

    for (int i = 0; i < n; ++i)
    {
        glide();

        float f = pitchToHz (currentPitch);
        const float semitones = dropDepth * drop.next();
        if (std::abs (semitones) > 1.0e-6f)
            f *= std::exp2 (semitones * (1.0f / 12.0f));
        tone += f * toneStep;
        wrapPhase (tone);
        shape.phase[i] = tone;

        float levelNow = level.next();
        if (i < rampEnd)
        {
            const float t = (float) ((double) (samplesElapsed + 1 + (std::uint64_t) i) * secondsPerSample);
            levelNow *= t / 0.0012f;
        }
        // The click's envelope is above 0 from the first sample until it underflows to 0 for
        // good: its sine turns exactly while it is heard.
        const float clickEnv = click.next();
        shape.click[i] = clickEnv > 0.0f ? clickEnv * clickSine.next() * clickLevel * 0.5f : 0.0f;

        bool ends = false;
        if (isReleasing)
        {
            released *= releaseStep;
            ends = released < 1.0e-4f;
        }
        ends = ends || levelNow < 1.0e-4f;
        shape.gain[i] = levelNow * released * gain;

        if (ends)
        {
            // The ending sample still sounds: if it is sample 10, engineEnd is 10, m is 11, and
            // the output is 0 from index 11 on.
            engineEnd = i;
            m = i + 1;
            break;
        }
    }

    dropDecay = drop;
    levelDecay = level;
    clickDecay = click;
    clickRotor = clickSine;
    phase[0] = tone;
    releaseLevel = released;

    // Clears the rest of the buffers, so a kernel that works in whole lanes past m finds zeros
    // there and not leftovers.
    for (int i = m; i < lanes::kChunk; ++i)
        shape.phase[i] = shape.click[i] = shape.gain[i] = 0.0f;
    shape.n = m;
    kernels.shape808 (shape);
    for (int i = 0; i < n; ++i)
        out[i * stride] = i < m ? shape.out[i] : 0.0f;
}

// A saw with breath noise, sent through three formant filters in parallel. The pitch scoops up
// from about 0.8 semitone below with a 30 ms time constant, and vibrato joins after 0.15 s.
float Voice::renderVocal (float t)
{
    const Preset& p = *preset;
    const float scoop = -0.8f * scoopDecay.next();
    const float vibratoWave = vibratoRotor.next(); // sin (2 pi 5.6 t)
    const float vibrato = t > 0.15f ? vibratoWave * p.p2 * 0.25f : 0.0f;

    const float bend = scoop + vibrato; // semitones, within +-0.95
    // The largest bend, 0.95 / 12 or about 0.079 octave, stays inside the 0.1 for which exp2Near
    // holds.
    const float f = bend != 0.0f ? noteHz * exp2Near (bend * (1.0f / 12.0f)) : noteHz;
    const float inc = f * inverseSampleRate;
    phase[0] += inc;
    if (phase[0] >= 1.0f)
        phase[0] -= 1.0f;

    const float source = 2.0f * phase[0] - 1.0f - polyBlep (phase[0], inc) + noise() * p.p1;
    const float out = filter1.process (source) + 0.55f * filter2.process (source) + 0.28f * filter3.process (source);

    const float env = nextEnvelope();
    if (! envelope.isActive())
        active = false;

    return env * out * velocity * 0.5f;
}

// Plays the recording once, without looping, interpolating between neighbouring samples. The left
// channel is returned and the right one goes into the field right, which is also zeroed at the end
// so that no old value is left there.
float Voice::renderSample()
{
    const Sample* s = sample.get();
    const int length = s != nullptr ? s->audio.getNumSamples() : 0;

    // Stopping two samples before the end keeps i + 1 inside the buffer. A recording of two
    // samples or fewer ends at once.
    if (s == nullptr || s->audio.getNumChannels() == 0
        || samplePosition >= (double) (length - 2) || samplePosition < 0.0)
    {
        active = false;
        right = 0.0f;
        return 0.0f;
    }

    const int i = (int) samplePosition;
    const float frac = (float) (samplePosition - (double) i);
    const float* ch0 = s->audio.getReadPointer (0);
    // A mono recording feeds both sides from its one channel.
    const float* ch1 = s->audio.getNumChannels() > 1 ? s->audio.getReadPointer (1) : ch0;
    const float l = ch0[i] + (ch0[i + 1] - ch0[i]) * frac;
    const float r = ch1[i] + (ch1[i + 1] - ch1[i]) * frac;
    samplePosition += sampleStep;

    const float env = nextEnvelope();
    if (! envelope.isActive())
        active = false;

    const float gain = env * velocity * 0.5f;
    right = gain * r;
    return gain * l;
}
}
