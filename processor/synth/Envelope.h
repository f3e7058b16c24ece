/*
 * Produces a gain per sample that rises to 1, falls to the sustain level, holds there and drops to
 * 0 after the note ends. Parameters and sample rate are turned into per-sample steps in advance,
 * so getNextSample only adds or subtracts and checks for the end of the stage. noteOn and noteOff
 * choose the stage, and goToNextStage moves on from it. The sample rate has to be set before the
 * parameters, because only setting the parameters recomputes the steps.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ql::syn
{
// The voices' linear attack-decay-sustain-release envelope: juce::ADSR's arithmetic and stage
// rules, operation for operation, with its stage and value open to the lanes, which step the
// envelopes of several voices side by side and hand the result back.
class Envelope
{
public:
    using Parameters = juce::ADSR::Parameters;
    enum Stage { idle = 0, attack, decay, sustain, release };

    Envelope() { recalculateRates(); }

    void setParameters (const Parameters& newParameters)
    {
        jassert (sampleRate > 0.0);
        parameters = newParameters;
        recalculateRates();
    }

    const Parameters& getParameters() const noexcept { return parameters; }
    bool isActive() const noexcept { return stage != idle; }

    // Leaves the steps as they are; they follow the new rate at the next setParameters.
    void setSampleRate (double newSampleRate) noexcept
    {
        jassert (newSampleRate > 0.0);
        sampleRate = newSampleRate;
    }

    void reset() noexcept
    {
        value = 0.0f;
        stage = idle;
    }

    void noteOn() noexcept
    {
        // The attack starts from the current value, not from zero, so a note struck again while
        // sounding climbs on without a jump. With no attack time the value starts at 1, or at the
        // sustain level if there is no decay either.
        if (attackRate > 0.0f)
        {
            stage = attack;
        }
        else if (decayRate > 0.0f)
        {
            value = 1.0f;
            stage = decay;
        }
        else
        {
            value = parameters.sustain;
            stage = sustain;
        }
    }

    void noteOff() noexcept
    {
        if (stage != idle)
        {
            if (parameters.release > 0.0f)
            {
                // Measured from the present value, so the release lasts its full time from any
                // level: from 0.5 over 0.1 s at 44100 Hz, the step is 0.5 / 4410, about 0.000113.
                releaseRate = (float) (value / (parameters.release * sampleRate));
                stage = release;
            }
            else
            {
                reset();
            }
        }
    }

    float getNextSample() noexcept
    {
        switch (stage)
        {
            case idle:
                return 0.0f;

            case attack:
                value += attackRate;
                if (value >= 1.0f)
                {
                    value = 1.0f;
                    goToNextStage();
                }
                break;

            case decay:
                value -= decayRate;
                if (value <= parameters.sustain)
                {
                    value = parameters.sustain;
                    goToNextStage();
                }
                break;

            case sustain:
                value = parameters.sustain;
                break;

            case release:
                value -= releaseRate;
                // The reset sets the value to 0, so a step past zero is never returned.
                if (value <= 0.0f)
                    goToNextStage();
                break;
        }

        return value;
    }

    // Multiplies the samples by the envelope; a sustained envelope is a plain gain and leaves
    // the value as it is.
    template <typename FloatType>
    void applyEnvelopeToBuffer (juce::AudioBuffer<FloatType>& buffer, int startSample, int numSamples)
    {
        jassert (startSample + numSamples <= buffer.getNumSamples());

        // Must clear rather than return early: an idle envelope stands for a gain of 0.
        if (stage == idle)
        {
            buffer.clear (startSample, numSamples);
            return;
        }

        if (stage == sustain)
        {
            buffer.applyGain (startSample, numSamples, parameters.sustain);
            return;
        }

        const int numChannels = buffer.getNumChannels();
        while (--numSamples >= 0)
        {
            const auto env = getNextSample();
            for (int i = 0; i < numChannels; ++i)
                buffer.getWritePointer (i)[startSample] *= env;
            ++startSample;
        }
    }

    // What the lanes read and write back.
    Stage getStage() const noexcept { return stage; }
    float getValue() const noexcept { return value; }
    float getAttackRate() const noexcept { return attackRate; }
    float getDecayRate() const noexcept { return decayRate; }
    float getReleaseRate() const noexcept { return releaseRate; }
    void setStageAndValue (Stage newStage, float newValue) noexcept
    {
        stage = newStage;
        value = newValue;
    }

private:
    void recalculateRates() noexcept
    {
        auto getRate = [] (float distance, float timeInSeconds, double sr)
        {
            // A stage without time gets -1, which the "> 0" tests treat as one to skip. An attack
            // of 0.01 s at 44100 Hz gives 1 / 441, about 0.00227 per sample.
            return timeInSeconds > 0.0f ? (float) (distance / (timeInSeconds * sr)) : -1.0f;
        };

        attackRate = getRate (1.0f, parameters.attack, sampleRate);
        // A sustain level of 1 leaves no distance to fall, so this is 0 and the decay is skipped.
        decayRate = getRate (1.0f - parameters.sustain, parameters.decay, sampleRate);
        releaseRate = getRate (parameters.sustain, parameters.release, sampleRate);

        // New parameters can leave the running stage without a usable step, or the decay already
        // at or below its sustain level; such a stage ends here.
        if ((stage == attack && attackRate <= 0.0f)
            || (stage == decay && (decayRate <= 0.0f || value <= parameters.sustain))
            || (stage == release && releaseRate <= 0.0f))
        {
            goToNextStage();
        }
    }

    void goToNextStage() noexcept
    {
        if (stage == attack)
        {
            stage = decayRate > 0.0f ? decay : sustain;
            return;
        }

        if (stage == decay)
        {
            stage = sustain;
            return;
        }

        if (stage == release)
            reset();
    }

    Stage stage = idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float value = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
}
