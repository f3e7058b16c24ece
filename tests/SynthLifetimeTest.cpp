// How long voices last: envelopes, own releases, drum and sample lengths, fades and the silence reaper.
#include "tests/SynthTestSupport.h"
#include "tests/TestSupport.h"

using namespace qltest;

namespace
{
// Samples rendered until the synthesiser has no active voice (or the limit).
int samplesUntilSilent (ql::syn::Synth& synth, int limit)
{
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < limit; ++i)
    {
        if (activeVoices (synth) == 0)
            return i;
        synth.render (&l, &r, 1);
    }
    return limit;
}
}

TEST (SynthLifetime, EnvelopeReleaseTimes)
{
    // Release control R = 0.35 gives r = 3 R^2 + 0.01 = 0.3775 s.
    struct Case { int role, preset; double releaseSeconds; };
    const Case cases[] = { { 3, 0, 0.5 * 0.3775 + 0.12 },  // felt piano
                           { 3, 1, 0.6 * 0.3775 + 0.1 },   // electric piano
                           { 3, 2, 0.3 * 0.3775 + 0.06 },  // organ
                           { 4, 0, 0.4 * 0.3775 + 0.07 },  // vocal
                           { 5, 3, (0.3775 + 0.4) * 0.9 } }; // strings

    for (const auto& c : cases)
    {
        SCOPED_TRACE (ql::syn::presetList (c.role)[(size_t) c.preset].name);
        auto synth = makeSynth (c.role, c.preset, 48000.0);
        synth->release = 0.35f;
        synth->noteOn (57, 1.0f);
        render (*synth, 48000);
        ASSERT_EQ (activeVoices (*synth), 1);
        synth->noteOff (57);
        const int length = samplesUntilSilent (*synth, 5 * 48000);
        // The reaper may end the last few milliseconds of a linear release early; the
        // envelope's single-precision steps may add a few samples.
        EXPECT_LE (length, (int) (c.releaseSeconds * 48000.0 * 1.001) + 2);
        EXPECT_GT (length, (int) (c.releaseSeconds * 48000.0 * 0.7));
    }
}

TEST (SynthLifetime, OwnReleaseOfStringAnd808)
{
    for (int role : { 0, 1 })
    {
        auto synth = makeSynth (role, 0, 48000.0);
        synth->release = 0.35f;
        synth->noteOn (45, 1.0f);
        render (*synth, 4800);
        synth->noteOff (45);
        EXPECT_TRUE (synth->voices[0].releasing);
        const double releaseTime = role == 0 ? std::max (0.4 * 0.3775, 0.05) : 0.3 * 0.3775 + 0.06;
        // The level falls by e every releaseTime and the voice ends below 1e-4.
        const int length = samplesUntilSilent (*synth, 10 * 48000);
        EXPECT_LE (length, (int) (releaseTime * std::log (1.0e4) * 48000.0 * 1.001) + 2);
        EXPECT_GT (length, (int) (releaseTime * 48000.0));
    }
}

TEST (SynthLifetime, DrumLengths)
{
    struct Case { int kit, note; double seconds; };
    const Case cases[] = { { 0, 36, 6 * 0.55 }, { 4, 36, 6 * 0.22 }, { 0, 42, 8 * 0.03 }, { 2, 46, 8 * 0.30 },
                           { 1, 75, 0.3 }, { 3, 70, 0.4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.kit) + " / " + std::to_string (c.note));
        auto synth = makeSynth (2, c.kit, 48000.0);
        synth->noteOn (c.note, 1.0f);
        // Ends by its length; the quiet hats may be reaped a little earlier.
        const int length = samplesUntilSilent (*synth, 10 * 48000);
        EXPECT_LE (length, (int) (c.seconds * 48000.0) + 2);
        EXPECT_GT (length, (int) (c.seconds * 48000.0 * 0.5));
    }

    // The kick rings to its full length: loud enough that the reaper never cuts it.
    auto kick = makeSynth (2, 0, 48000.0);
    kick->noteOn (36, 1.0f);
    EXPECT_NEAR (samplesUntilSilent (*kick, 10 * 48000), 3.3 * 48000.0, 2.0);
}

TEST (SynthLifetime, SampleStopsTwoSamplesBeforeItsEnd)
{
    // 1000 samples of a sine plus the loader's 4 zeros, played at its own speed.
    auto sample = makeSineSample (441.0, 48000.0, 996, 60);
    ASSERT_EQ (sample->audio.getNumSamples(), 1000);
    auto synth = makeSynth (0, 0, 48000.0, sample);
    synth->noteOn (60, 1.0f);
    EXPECT_EQ (synth->voices[0].kind, ql::syn::EngineKind::sample);
    // Positions 0 .. 997 are read, the read at 998 ends the voice.
    EXPECT_EQ (samplesUntilSilent (*synth, 5000), 999);

    // Without a sample a sample voice cannot start: the preset plays instead.
    auto plain = makeSynth (0, 0, 48000.0);
    plain->noteOn (60, 1.0f);
    EXPECT_EQ (plain->voices[0].kind, ql::syn::EngineKind::pluckedString);
}

TEST (SynthLifetime, FadeAllReachesSilenceWithin4ms)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto synth = makeSynth (5, 0, rate);
        for (int n : { 48, 55, 60, 64 })
            synth->noteOn (n, 1.0f);
        render (*synth, 9000);
        synth->fadeAll();
        const int fade = (int) (rate * 0.004);
        const auto out = render (*synth, fade + 64);
        EXPECT_EQ (activeVoices (*synth), 0);
        EXPECT_GT (peak (out, 0, 8), 0.001f);
        EXPECT_EQ (peak (out, fade - 1), 0.0f);
    }
}

TEST (SynthLifetime, ReleaseAllReleasesEveryVoice)
{
    auto synth = makeSynth (3, 2, 48000.0);
    synth->noteOn (60, 1.0f);
    synth->noteOn (67, 1.0f);
    render (*synth, 512);
    synth->releaseAll();
    for (const auto& v : synth->voices)
        EXPECT_FALSE (v.active && v.gate);
    render (*synth, 48000);
    EXPECT_EQ (activeVoices (*synth), 0);
}

TEST (SynthLifetime, SilentPadIsFreedAfter80ms)
{
    // Pluck Synth sustains at 0: its envelope sits in sustain, silent, while the key is held.
    auto synth = makeSynth (0, 4, 48000.0);
    synth->noteOn (60, 1.0f);
    const int decayEnd = (int) ((0.002 + 0.28) * 48000.0);
    render (*synth, decayEnd + 100);
    ASSERT_EQ (activeVoices (*synth), 1);
    EXPECT_TRUE (synth->voices[0].gate);
    const int freedAfter = samplesUntilSilent (*synth, 48000);
    EXPECT_GE (freedAfter, (int) (0.08 * 48000.0) - 200);
    EXPECT_LE (freedAfter, (int) (0.08 * 48000.0) + 2);
}

TEST (SynthLifetime, SlowAttackFmNotesSurvive)
{
    // With a slow attack the first envelope samples are far below the decay floor of 1e-4.
    for (int preset : { 1, 3 }) // electric piano, bells
    {
        for (double rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (std::to_string (preset) + " at " + std::to_string ((int) rate));
            auto synth = makeSynth (3, preset, rate);
            synth->attack = 1.0f; // 0.502 s attack
            synth->noteOn (60, 1.0f);
            const auto out = render (*synth, seconds (0.8, rate));
            EXPECT_EQ (activeVoices (*synth), 1);
            EXPECT_GT (peak (out, seconds (0.4, rate)), 0.05f);

            // Released and decaying, the floor still ends the note.
            synth->noteOff (60);
            render (*synth, seconds (1.0, rate));
            EXPECT_EQ (activeVoices (*synth), 0);
        }
    }
}

TEST (SynthLifetime, SampleSilentOnTheLeftIsNotReaped)
{
    auto sample = makeSineSample (220.0, 48000.0, 48000, 57, true);
    auto synth = makeSynth (0, 0, 48000.0, sample);
    synth->noteOn (57, 1.0f);
    const auto out = render (*synth, 24000);
    EXPECT_EQ (activeVoices (*synth), 1);
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_GT (peak (out.right, 20000), 0.2f);
}

TEST (SynthLifetime, NoteBeforePrepareHasAWholeString)
{
    ql::syn::Synth synth; // never prepared
    synth.setInstrument (0, 1, nullptr);
    synth.noteOn (40, 1.0f);
    synth.noteOn (52, 1.0f);
    const auto out = render (synth, 8192);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (peak (out), 0.01f);
    EXPECT_LT (peak (out), 2.0f);
}
