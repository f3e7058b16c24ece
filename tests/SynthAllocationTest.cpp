// Voice allocation: stealing, mono legato, drum choke and substitution, same-note release, pan law.
#include "tests/SynthTestSupport.h"
#include "tests/TestSupport.h"

using namespace qltest;

TEST (SynthAllocation, NoteBeforeAnInstrumentIsIgnored)
{
    ql::syn::Synth synth;
    synth.prepare (48000.0);
    synth.noteOn (60, 1.0f);
    EXPECT_EQ (activeVoices (synth), 0);
    EXPECT_EQ (synth.noteCount, 0);
    EXPECT_EQ (peak (render (synth, 512)), 0.0f);
}

TEST (SynthAllocation, TwentyFirstNoteStealsTheOldestAndPlaysInFull)
{
    auto synth = makeSynth (3, 2, 48000.0); // organ: held notes sustain
    for (int i = 0; i < 20; ++i)
    {
        synth->noteOn (40 + i, 0.8f);
        render (*synth, 64);
    }
    ASSERT_EQ (activeVoices (*synth), 20);

    synth->noteOn (70, 0.8f);
    EXPECT_EQ (activeVoices (*synth), 20);
    EXPECT_EQ (activeVoiceWithNote (*synth, 40), nullptr); // the first note started lost its voice
    ASSERT_NE (activeVoiceWithNote (*synth, 41), nullptr);

    const auto* stolen = activeVoiceWithNote (*synth, 70);
    ASSERT_NE (stolen, nullptr);
    EXPECT_EQ (stolen->startOrder, 21u);
    EXPECT_EQ (stolen->samplesElapsed, 0u);
    EXPECT_TRUE (stolen->gate);

    // The stolen voice starts without a pending fade and keeps sounding.
    render (*synth, 4800);
    stolen = activeVoiceWithNote (*synth, 70);
    ASSERT_NE (stolen, nullptr);
    EXPECT_EQ (stolen->fadeRemaining, -1);

    // The next steal takes the second-oldest.
    synth->noteOn (71, 0.8f);
    EXPECT_EQ (activeVoiceWithNote (*synth, 41), nullptr);
    EXPECT_NE (activeVoiceWithNote (*synth, 70), nullptr);
}

TEST (SynthAllocation, SameNoteReleasesThePreviousVoice)
{
    auto synth = makeSynth (3, 2, 48000.0);
    synth->noteOn (60, 0.8f);
    render (*synth, 1000);
    synth->noteOn (60, 0.8f);
    ASSERT_EQ (activeVoices (*synth), 2);

    int held = 0, released = 0;
    for (const auto& v : synth->voices)
        if (v.active)
            (v.gate ? held : released) += 1;
    EXPECT_EQ (held, 1);
    EXPECT_EQ (released, 1);

    // noteOff releases only held voices of the note; the released one rings out on its own.
    synth->noteOff (60);
    for (const auto& v : synth->voices)
        EXPECT_FALSE (v.active && v.gate);
    render (*synth, 48000);
    EXPECT_EQ (activeVoices (*synth), 0);
}

TEST (SynthAllocation, MonoPresetGlidesAHeldVoiceWithoutRestarting)
{
    for (int preset : { 0, 2, 4 }) // 808 Clean, 808 Long Glide, Tuba
    {
        SCOPED_TRACE (preset);
        auto synth = makeSynth (1, preset, 48000.0);
        synth->noteOn (36, 1.0f);
        render (*synth, 4800);
        synth->noteOn (43, 1.0f); // 36 still held
        ASSERT_EQ (activeVoices (*synth), 1);

        const auto* v = activeVoiceWithNote (*synth, 43);
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->startOrder, 1u);
        EXPECT_EQ (v->samplesElapsed, 4800u); // no new start
        EXPECT_DOUBLE_EQ (v->targetPitch, 43.0);
        EXPECT_LT (v->currentPitch, 37.0);

        render (*synth, 24000);
        EXPECT_NEAR (v->currentPitch, 43.0, 0.05); // glided there
        EXPECT_EQ (activeVoices (*synth), 1);

        // After every key is up, a new note starts a fresh voice and fades the old one in 4 ms.
        synth->noteOff (43);
        render (*synth, 480);
        synth->noteOn (40, 1.0f);
        EXPECT_EQ (activeVoices (*synth), 2);
        render (*synth, 192);
        ASSERT_EQ (activeVoices (*synth), 1);
        const auto* fresh = activeVoiceWithNote (*synth, 40);
        ASSERT_NE (fresh, nullptr);
        EXPECT_EQ (fresh->startOrder, 2u);
        EXPECT_DOUBLE_EQ (fresh->currentPitch, 40.0);
    }
}

TEST (SynthAllocation, MonoNoteAfterAFadeStartsANewVoice)
{
    // A held voice that is fading (transport jump, new instrument) cannot carry a legato note:
    // the note would vanish with the fade.
    auto synth = makeSynth (1, 0, 48000.0);
    synth->noteOn (36, 1.0f);
    render (*synth, 2400);
    synth->fadeAll();
    synth->noteOn (38, 1.0f);
    render (*synth, 4800);

    ASSERT_EQ (activeVoices (*synth), 1);
    const auto* v = activeVoiceWithNote (*synth, 38);
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->startOrder, 2u);
    EXPECT_GT (peak (render (*synth, 2400)), 0.05f);

    // Likewise after a change of instrument while a key is held.
    synth->setInstrument (1, 1, nullptr);
    synth->noteOn (41, 1.0f);
    render (*synth, 4800);
    ASSERT_NE (activeVoiceWithNote (*synth, 41), nullptr);
    EXPECT_EQ (activeVoices (*synth), 1);
    EXPECT_GT (peak (render (*synth, 2400)), 0.05f);
}

TEST (SynthAllocation, DrumChokeAndRetrigger)
{
    auto synth = makeSynth (2, 0, 48000.0);
    const int fade = 192; // 4 ms at 48 kHz

    // A closed hat cuts a ringing open hat within 4 ms.
    synth->noteOn (46, 1.0f);
    render (*synth, 2400);
    synth->noteOn (42, 1.0f);
    render (*synth, fade);
    EXPECT_EQ (activeVoiceWithNote (*synth, 46), nullptr);
    EXPECT_NE (activeVoiceWithNote (*synth, 42), nullptr);

    // A new 42 does not cut earlier 42s.
    synth->noteOn (42, 1.0f);
    render (*synth, fade);
    int hats = 0;
    for (const auto& v : synth->voices)
        hats += (v.active && v.note == 42) ? 1 : 0;
    EXPECT_EQ (hats, 2);

    // A pedal hat cuts the open hat and earlier pedal hats.
    synth->noteOn (46, 1.0f);
    synth->noteOn (44, 1.0f);
    render (*synth, 100);
    synth->noteOn (44, 1.0f);
    render (*synth, fade);
    EXPECT_EQ (activeVoiceWithNote (*synth, 46), nullptr);
    int pedals = 0;
    for (const auto& v : synth->voices)
        pedals += (v.active && v.note == 44) ? 1 : 0;
    EXPECT_EQ (pedals, 1);

    // A retriggered kick cuts the previous kick.
    synth->noteOn (36, 1.0f);
    render (*synth, 4800);
    synth->noteOn (36, 1.0f);
    render (*synth, fade);
    int kicks = 0;
    for (const auto& v : synth->voices)
        kicks += (v.active && v.note == 36) ? 1 : 0;
    EXPECT_EQ (kicks, 1);
}

TEST (SynthAllocation, DrumSubstitutionTable)
{
    const std::pair<int, int> table[] = { { 35, 36 }, { 40, 38 }, { 44, 42 }, { 57, 49 }, { 62, 63 }, { 47, 45 },
                                          { 36, 36 }, { 60, 60 }, { 75, 75 } };
    for (auto [played, sounds] : table)
    {
        auto synth = makeSynth (2, 1, 48000.0);
        synth->noteOn (played, 1.0f);
        const auto* v = activeVoiceWithNote (*synth, played);
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->drumNote, sounds) << played;
    }

    // 47 sounds exactly as the 45 tom; 60 is a sine at middle C for 0.8 s.
    auto tomA = makeSynth (2, 1, 48000.0);
    auto tomB = makeSynth (2, 1, 48000.0);
    tomA->noteOn (45, 0.9f);
    tomB->noteOn (47, 0.9f);
    const auto a = render (*tomA, 9600), b = render (*tomB, 9600);
    // Different notes seed different noise, so compare the level rather than sample by sample.
    EXPECT_NEAR (peak (a, 2000), peak (b, 2000), 0.05f * peak (a, 2000));

    auto sine = makeSynth (2, 0, 48000.0);
    sine->noteOn (60, 1.0f);
    const auto out = render (*sine, seconds (0.9, 48000.0));
    EXPECT_NEAR (estimatePitch (out.left, 2000, 4800, 48000.0, 100.0, 700.0) / 261.626, 1.0, 0.005);
    EXPECT_EQ (activeVoices (*sine), 0);
}

TEST (SynthAllocation, PanLaw)
{
    struct Case { int note; float pan; float left; float right; };
    const Case cases[] = { { 60, 0.0f, 0.99985f, 0.99985f },
                           { 36, -0.6f, 1.2647f, 0.6324f },
                           { 80, 0.5f, 0.7070f, 1.2245f },
                           { 100, 0.6f, 0.6324f, 1.2647f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        auto synth = makeSynth (2, 0, 48000.0); // drums are mono voices, panned by note too
        synth->noteOn (c.note, 1.0f);
        const auto* v = activeVoiceWithNote (*synth, c.note);
        ASSERT_NE (v, nullptr);
        EXPECT_FLOAT_EQ (v->pan, c.pan);

        // Every output pair is the same mono sample times the two gains.
        const auto out = render (*synth, 2000);
        int checked = 0;
        for (int i = 0; i < out.size(); ++i)
        {
            if (std::abs (out.left[(size_t) i]) > 1.0e-3f)
            {
                EXPECT_NEAR (out.right[(size_t) i] / out.left[(size_t) i], c.right / c.left, 1.0e-3);
                ++checked;
            }
        }
        EXPECT_GT (checked, 100);
    }

    // The absolute gains: a single kick sample against its unpanned value.
    auto kick = makeSynth (2, 0, 48000.0);
    kick->noteOn (36, 1.0f);
    auto& voice = kick->voices[0];
    ql::syn::Voice twin = voice; // same state: yields the same next sample
    const float mono = twin.nextSample();
    float l = 0.0f, r = 0.0f;
    kick->render (&l, &r, 1);
    EXPECT_NEAR (l, mono * 1.2647f, 1.0e-4f * std::abs (mono) + 1.0e-9f);
    EXPECT_NEAR (r, mono * 0.6324f, 1.0e-4f * std::abs (mono) + 1.0e-9f);
}

TEST (SynthAllocation, VoxMixCyclesThroughTheVowels)
{
    auto synth = makeSynth (4, 3, 48000.0);
    std::vector<int> vowels;
    for (int i = 0; i < 6; ++i)
    {
        synth->noteOn (60 + i, 1.0f);
        vowels.push_back (activeVoiceWithNote (*synth, 60 + i)->vowel);
    }
    EXPECT_EQ (vowels, (std::vector<int> { 1, 2, 3, 4, 0, 1 }));

    auto fixed = makeSynth (4, 2, 48000.0);
    fixed->noteOn (60, 1.0f);
    fixed->noteOn (61, 1.0f);
    EXPECT_EQ (activeVoiceWithNote (*fixed, 60)->vowel, 2);
    EXPECT_EQ (activeVoiceWithNote (*fixed, 61)->vowel, 2);
}

TEST (SynthAllocation, SetInstrumentClampsAndFadesOldVoices)
{
    ql::syn::Synth synth;
    synth.prepare (48000.0);
    synth.setInstrument (0, 7, nullptr);
    EXPECT_EQ (synth.preset->name, "Pluck Synth");
    synth.setInstrument (0, -2, nullptr);
    EXPECT_EQ (synth.preset->name, "Nylon Acoustic");
    synth.setInstrument (4, 4, nullptr);
    EXPECT_EQ (synth.preset->name, "Vox Mix");
    synth.setInstrument (2, 3, nullptr);
    EXPECT_EQ (synth.drumKit, 3);
    synth.setInstrument (3, 0, nullptr);
    EXPECT_EQ (synth.drumKit, 0);

    synth.noteOn (60, 1.0f);
    synth.noteOn (64, 1.0f);
    render (synth, 1000);
    synth.setInstrument (3, 2, nullptr);
    EXPECT_EQ (activeVoices (synth), 2); // still sounding their old engine
    EXPECT_EQ (synth.voices[0].kind, ql::syn::EngineKind::feltPiano);
    render (synth, 192);
    EXPECT_EQ (activeVoices (synth), 0);

    synth.noteOn (60, 1.0f);
    EXPECT_EQ (activeVoiceWithNote (synth, 60)->kind, ql::syn::EngineKind::organ);
}
