// Every preset measured: finite, bounded output, the right pitch, and silence once released.
#include "tests/SynthTestSupport.h"
#include "tests/TestSupport.h"

using ql::syn::EngineKind;
using namespace qltest;

namespace
{
constexpr double kRates[] = { 44100.0, 48000.0 };

// Indexed by role, so role must be 0 to 5. The held-note test keeps this note only for engines
// that are not checked for pitch.
int heldNoteFor (int role)
{
    static constexpr int notes[] = { 60, 36, 36, 60, 67, 60 };
    return notes[role];
}

bool isPitched (EngineKind k)
{
    // Without a default case, compilers that warn about unhandled enum values point out a newly
    // added engine here; until it is listed, it falls through to false and its pitch goes
    // unchecked.
    switch (k)
    {
        case EngineKind::pluckedString:
        case EngineKind::feltPiano:
        case EngineKind::electricPiano:
        case EngineKind::organ:
        case EngineKind::superSaw:
        case EngineKind::sub808:
        case EngineKind::vocal:
            return true;
        case EngineKind::bell:
        case EngineKind::drumKit:
        case EngineKind::sample:
            return false;
    }
    return false;
}

// Where a note's pitch has settled: after the 808's pitch drop and the vocal scoop, early for
// the plucks whose envelope decays to nothing.
double pitchWindowStart (const ql::syn::Preset& p)
{
    // The start returned plus the 0.15 s that is measured must fit in the 0.6 s that the held-note
    // test renders; the latest window, from 0.35 s, ends at 0.5 s.
    const auto k = (EngineKind) p.engine;
    if (k == EngineKind::sub808)
        return 0.35;
    if (k == EngineKind::superSaw && ! (p.p4 > 0.1f || p.mono))
        return 0.04;
    return 0.25;
}

std::string describe (int role, int index, double rate, int note)
{
    return "role " + std::to_string (role) + " preset " + std::to_string (index) + " ("
         + ql::syn::presetList (role)[(size_t) index].name.toStdString() + ") at "
         + std::to_string ((int) rate) + " Hz, note " + std::to_string (note);
}
}

TEST (SynthVoices, EveryPresetHeldNoteIsFiniteBoundedAndInTune)
{
    for (int role = 0; role < 6; ++role)
    {
        const auto& list = ql::syn::presetList (role);
        for (int index = 0; index < (int) list.size(); ++index)
        {
            const auto& preset = list[(size_t) index];
            const auto kind = (EngineKind) preset.engine;

            std::vector<int> notes { heldNoteFor (role) };
            // Pitched engines swap the single held note for three, so that tuning is checked
            // across a range; role 1 gets a lower set.
            if (isPitched (kind))
                notes = role == 1 ? std::vector<int> { 36, 43, 48 } : std::vector<int> { 48, 60, 67 };

            for (double rate : kRates)
            {
                for (int note : notes)
                {
                    SCOPED_TRACE (describe (role, index, rate, note));
                    // A new synth for each note, so no tail of the previous one disturbs the peak
                    // or the pitch.
                    auto synth = makeSynth (role, index, rate);
                    synth->noteOn (note, 0.9f);
                    const auto out = render (*synth, seconds (0.6, rate));

                    // An assertion rather than an expectation, because a peak or pitch taken from
                    // non-finite samples would mean nothing.
                    ASSERT_TRUE (allFinite (out));
                    const float p = peak (out);
                    EXPECT_GT (p, 0.01f);
                    EXPECT_LT (p, 1.0f);

                    if (isPitched (kind))
                    {
                        // Note 60 is about 261.6 Hz, so the organ is expected at about 130.8 Hz.
                        const double expected = ql::syn::midiToHz (note)
                                              * (kind == EngineKind::organ ? 0.5 : 1.0); // the 16' drawbar
                        // The search runs from 0.4 to 2.5 times the expected pitch. That takes in
                        // the octaves below and above, so a voice that is an octave out can be
                        // measured as such and fail, instead of being forced near the right
                        // answer.
                        const double measured = estimatePitch (out.left, seconds (pitchWindowStart (preset), rate),
                                                               seconds (0.15, rate), rate,
                                                               expected * 0.4, expected * 2.5);
                        // Comparing the ratio gives every note the same tolerance: 1 % is about 17
                        // cents.
                        EXPECT_NEAR (measured / expected, 1.0, 0.01) << "measured " << measured << " Hz";
                    }
                }
            }
        }
    }
}

// Overlapping notes test what one held note cannot: the sum of several voices, notes changing
// while another key is down, and a complete end to the sound.
TEST (SynthVoices, EveryPresetPhraseIsBoundedAndEndsInSilence)
{
    for (int role = 0; role < 6; ++role)
    {
        const auto& list = ql::syn::presetList (role);
        for (int index = 0; index < (int) list.size(); ++index)
        {
            for (double rate : kRates)
            {
                SCOPED_TRACE (describe (role, index, rate, 0));
                auto synth = makeSynth (role, index, rate);
                synth->attack = 0.2f;
                synth->release = 0.35f;

                // Both phrases repeat notes (36 and 42 for the drums, 55 otherwise), so some are
                // struck again after their earlier release.
                const std::vector<int> phrase = role == 2 ? std::vector<int> { 36, 42, 38, 46, 42, 39, 49, 36, 56, 75 }
                                                          : std::vector<int> { 48, 52, 55, 60, 64, 62, 59, 55, 67, 72 };
                StereoAudio out;
                // A chord of the first four, then the rest one by one, each released after the next starts.
                for (int i = 0; i < 4; ++i)
                    synth->noteOn (phrase[(size_t) i], 0.6f + 0.1f * (float) i);
                renderInto (*synth, out, seconds (0.4, rate));
                for (int i = 0; i < 4; ++i)
                    synth->noteOff (phrase[(size_t) i]);

                // On the first pass phrase[i - 1] is the chord's last note, already released
                // above, so it gets a second note-off. The last note gets none here and is ended
                // by releaseAll.
                for (size_t i = 4; i < phrase.size(); ++i)
                {
                    synth->noteOn (phrase[i], 1.0f);
                    renderInto (*synth, out, seconds (0.07, rate));
                    synth->noteOff (phrase[i - 1]);
                    renderInto (*synth, out, seconds (0.06, rate));
                }
                synth->releaseAll();

                // Leaves time for long releases and ringing drums to finish before silence is
                // checked.
                renderInto (*synth, out, seconds (6.0, rate));

                ASSERT_TRUE (allFinite (out));
                // A wider limit than the 1.0 for a single note, since several voices add up here.
                EXPECT_LT (peak (out), 2.0f);
                EXPECT_GT (peak (out), 0.01f);
                EXPECT_EQ (activeVoices (*synth), 0);
                // Exactly zero, not merely quiet: once no voice is active, nothing may still be
                // written to the output.
                EXPECT_EQ (peak (out, out.size() - seconds (0.5, rate)), 0.0f);
            }
        }
    }
}

// Compares sample for sample with no tolerance, so any random start value in a voice has to be
// repeatable from one synth to the next.
TEST (SynthVoices, SameNotesGiveIdenticalAudio)
{
    for (int role = 0; role < 6; ++role)
    {
        auto a = makeSynth (role, 0, 48000.0);
        auto b = makeSynth (role, 0, 48000.0);
        StereoAudio outA, outB;
        // The first synth plays its whole part before the second starts. State shared between
        // instances, such as one common noise generator, would have moved on by then and show up
        // as a difference.
        for (auto* s : { a.get(), b.get() })
        {
            auto& out = s == a.get() ? outA : outB;
            s->noteOn (40, 0.8f);
            s->noteOn (47, 0.7f);
            renderInto (*s, out, 5000);
            s->noteOff (40);
            s->noteOn (52, 0.5f);
            renderInto (*s, out, 9000);
        }
        EXPECT_EQ (outA.left, outB.left) << "role " << role;
        EXPECT_EQ (outA.right, outB.right) << "role " << role;
    }
}

TEST (SynthVoices, BellsAndVocalsAreFiniteAndStopAfterRelease)
{
    // Not checked for pitch above: the bell's FM ratio is inharmonic by design.
    for (double rate : kRates)
    {
        auto bells = makeSynth (3, 3, rate);
        bells->noteOn (72, 1.0f);
        auto out = render (*bells, seconds (0.5, rate));
        bells->noteOff (72);
        renderInto (*bells, out, seconds (1.0, rate));
        EXPECT_TRUE (allFinite (out));
        // Only the held half second counts, so sound in the release cannot satisfy this check.
        EXPECT_GT (peak (out, 0, seconds (0.5, rate)), 0.01f);
        EXPECT_EQ (activeVoices (*bells), 0);
    }
}

TEST (SynthVoices, SamplePlaysAtItsRootAndTransposes)
{
    for (double rate : kRates)
    {
        // A 220 Hz sine recorded at 44.1 kHz with its root at A3 (57).
        auto sample = makeSineSample (220.0, 44100.0, 44100, 57);
        // The root, a fifth above and an octave above.
        for (int note : { 57, 64, 69 })
        {
            SCOPED_TRACE (std::to_string (note) + " at " + std::to_string ((int) rate));
            auto synth = makeSynth (1, 0, rate, sample); // a mono preset plays a sample polyphonically
            synth->noteOn (note, 1.0f);
            // The octave is there only to show that a second voice starts beside the first. It is
            // released before a sample is rendered, so that it has gone by the time the pitch is
            // measured.
            synth->noteOn (note + 12, 1.0f);
            EXPECT_EQ (activeVoices (*synth), 2);
            synth->noteOff (note + 12);

            // At note 69 the one-second sample is read at double speed and lasts 0.5 s, still
            // longer than this render; higher notes or a longer render would need a longer sample.
            const auto out = render (*synth, seconds (0.4, rate));
            ASSERT_TRUE (allFinite (out));
            EXPECT_LT (peak (out), 1.5f);
            // Each semitone from the root multiplies the pitch by 2^(1/12): note 64 gives about
            // 329.6 Hz and note 69 gives 440 Hz.
            const double expected = 220.0 * std::pow (2.0, (note - 57) / 12.0);
            // After the released octave has faded.
            const double measured = estimatePitch (out.right, seconds (0.27, rate), seconds (0.1, rate), rate,
                                                   expected * 0.4, expected * 2.5);
            EXPECT_NEAR (measured / expected, 1.0, 0.005);
        }
    }
}
