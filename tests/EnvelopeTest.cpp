// The voices' envelope gives juce::ADSR's values bit for bit, sample by sample and block by
// block, through every stage change, a note-off in any stage, zero times and parameter changes.
#include "processor/synth/Envelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct EnvelopeCase
{
    float attack, decay, sustain, release;
    int noteOffAt; // samples after note-on; past the run for none
};

// The envelope's value bits, so that -0 and +0 or NaN would not pass for each other.
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Runs both envelopes through the same calls, in blocks of the given sizes (0: one sample at a
// time by getNextSample), and compares every value and the activity after each block.
void compareRuns (const EnvelopeCase& c, double rate, const std::vector<int>& blocks)
{
    juce::ADSR reference;
    ql::syn::Envelope envelope;
    reference.setSampleRate (rate);
    envelope.setSampleRate (rate);
    reference.setParameters ({ c.attack, c.decay, c.sustain, c.release });
    envelope.setParameters ({ c.attack, c.decay, c.sustain, c.release });
    reference.reset();
    envelope.reset();
    reference.noteOn();
    envelope.noteOn();

    int position = 0;
    bool released = false;
    for (int round = 0; position < (int) (rate * 1.5); ++round)
    {
        if (! released && position >= c.noteOffAt)
        {
            reference.noteOff();
            envelope.noteOff();
            released = true;
        }

        const int size = blocks[(size_t) round % blocks.size()];
        if (size == 0)
        {
            const float a = reference.getNextSample(), b = envelope.getNextSample();
            ASSERT_EQ (bitsOf (a), bitsOf (b)) << "sample " << position;
            ++position;
        }
        else
        {
            juce::AudioBuffer<float> a (1, size), b (1, size);
            a.clear();
            b.clear();
            for (int i = 0; i < size; ++i)
                a.setSample (0, i, 1.0f), b.setSample (0, i, 1.0f);
            reference.applyEnvelopeToBuffer (a, 0, size);
            envelope.applyEnvelopeToBuffer (b, 0, size);
            for (int i = 0; i < size; ++i)
                ASSERT_EQ (bitsOf (a.getSample (0, i)), bitsOf (b.getSample (0, i))) << "sample " << position + i;
            position += size;
        }
        ASSERT_EQ (reference.isActive(), envelope.isActive()) << "sample " << position;
    }
}
}

TEST (Envelope, MatchesJuceAdsrInEveryStage)
{
    const EnvelopeCase cases[] = {
        { 0.01f, 0.1f, 0.85f, 0.3f, 24000 },   // released while sustaining
        { 0.6f, 2.0f, 0.85f, 1.6f, 9000 },     // released in the attack
        { 0.05f, 0.5f, 0.4f, 0.2f, 6000 },     // released in the decay
        { 0.003f, 0.2f, 0.0f, 0.32f, 30000 },  // decays to nothing and stays active
        { 0.0f, 0.1f, 0.5f, 0.1f, 20000 },     // no attack: starts at the top
        { 0.0f, 0.0f, 0.7f, 0.1f, 20000 },     // neither attack nor decay
        { 0.02f, 0.0f, 0.6f, 0.1f, 20000 },    // attack straight into sustain
        { 0.02f, 0.1f, 1.0f, 0.1f, 20000 },    // full sustain: no decay
        { 0.02f, 0.1f, 0.8f, 0.0f, 20000 },    // no release: ends at the note-off
        { 0.02f, 0.1f, 0.8f, 0.2f, 0 },        // released before the first sample
        { 0.02f, 0.1f, 0.8f, 0.2f, 1 << 30 },  // never released
    };

    const std::vector<int> blockings[] = { { 0 }, { 64 }, { 37, 0, 5, 512 }, { 1, 16 } };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
            for (const auto& blocks : blockings)
            {
                SCOPED_TRACE (testing::Message() << "attack " << c.attack << " decay " << c.decay << " sustain "
                                                 << c.sustain << " release " << c.release << " at " << rate
                                                 << " Hz, blocks from " << blocks[0]);
                compareRuns (c, rate, blocks);
            }
}

TEST (Envelope, ParameterChangeMidNoteMatchesJuceAdsr)
{
    // New parameters move a stage on where its rate is gone or its end already passed.
    const juce::ADSR::Parameters changes[] = { { 0.0f, 0.1f, 0.5f, 0.2f }, { 0.1f, 0.0f, 0.5f, 0.2f },
                                               { 0.1f, 0.1f, 0.9f, 0.2f }, { 0.1f, 0.1f, 0.5f, 0.0f } };
    for (const auto& change : changes)
        for (int at : { 100, 3000, 9000 })
        {
            juce::ADSR reference;
            ql::syn::Envelope envelope;
            reference.setSampleRate (48000.0);
            envelope.setSampleRate (48000.0);
            reference.setParameters ({ 0.05f, 0.1f, 0.6f, 0.3f });
            envelope.setParameters ({ 0.05f, 0.1f, 0.6f, 0.3f });
            reference.noteOn();
            envelope.noteOn();
            for (int i = 0; i < 20000; ++i)
            {
                if (i == at)
                {
                    reference.setParameters (change);
                    envelope.setParameters (change);
                }
                if (i == at + 4000)
                {
                    reference.noteOff();
                    envelope.noteOff();
                }
                ASSERT_EQ (bitsOf (reference.getNextSample()), bitsOf (envelope.getNextSample()))
                    << "sample " << i << " change at " << at;
                ASSERT_EQ (reference.isActive(), envelope.isActive());
            }
        }
}
