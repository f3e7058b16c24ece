/*
 * Feeds synthetic audio files to ql::analyseAudioFile and checks the tempo, key, groove,
 * brightness, energy and overview it reports, then checks how QueldProcessor::analyseReferenceFile
 * applies such a result to the session. clickTrack and tonalLoop build signals whose tempo and key
 * are known by construction, and writeWav puts them on disk for the analysis to read back. The
 * processor tests take a SessionFacts snapshot before the call and compare it with the session
 * afterwards or after an undo. Where tempo matters they set hostTempoValid first, because it
 * decides whether the session tempo may change.
 */
#include "tests/TestSupport.h"
#include "tests/AudioTestFiles.h"
#include "engine/analysis/ReferenceAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = juce::MathConstants<double>::pi;

// Short decaying 1.5 kHz clicks on every beat.
juce::AudioBuffer<float> clickTrack (double bpm, double rate, double seconds, int channels = 2)
{
    const int frames = (int) (rate * seconds);
    const double beat = 60.0 / bpm;
    return qltest::makeBuffer (channels, frames, [=] (int, int i) {
        const double t = i / rate;
        // Time since the last beat: at 120 bpm a beat lasts 0.5 s, so t = 1.2 gives 0.2. Decay and
        // sine both run on this value, which restarts the click on each beat.
        const double since = std::fmod (t, beat);
        return (float) (0.7 * std::exp (-since * 120.0) * std::sin (2.0 * kPi * 1500.0 * since));
    });
}

// Equal temperament with MIDI note 69 at 440 Hz; note 60 gives about 261.6 Hz.
double hz (int midi) { return 440.0 * std::pow (2.0, (midi - 69) / 12.0); }

// A tonal loop: the triad strong, the rest of the scale softer.
juce::AudioBuffer<float> tonalLoop (int root, bool minor, double rate, double seconds)
{
    const int major[7] = { 0, 2, 4, 5, 7, 9, 11 };
    const int minorScale[7] = { 0, 2, 3, 5, 7, 8, 10 };
    const int* scale = minor ? minorScale : major;
    std::vector<std::pair<double, double>> partials;
    for (int d = 0; d < 7; ++d)
    {
        // Scale degrees 0, 2 and 4 are the root, third and fifth, and the third is what sets a
        // major triad apart from a minor one.
        const bool triad = d == 0 || d == 2 || d == 4;
        partials.push_back ({ hz (60 + root + scale[d]), triad ? 0.2 : 0.05 });
    }
    // A bass root one octave lower weights the tonic further. The amplitudes add up to 4 x 0.2 + 4
    // x 0.05 = 1.0, so the loop stays within full scale.
    partials.push_back ({ hz (48 + root), 0.2 });
    const int frames = (int) (rate * seconds);
    return qltest::makeBuffer (2, frames, [=] (int, int i) {
        const double t = i / rate;
        double v = 0.0;
        for (auto& p : partials)
            v += p.second * std::sin (2.0 * kPi * p.first * t);
        return (float) v;
    });
}

juce::File writeWav (const juce::String& folder, const juce::String& name, const juce::AudioBuffer<float>& b, double rate)
{
    auto f = qltest::scratchFolder (folder).getChildFile (name);
    // This has to be EXPECT, because ASSERT returns without a value and does not compile in a
    // function that returns a file.
    EXPECT_TRUE (qltest::writeAudioFile (f, "wav", b, rate));
    return f;
}

// A failed analysis must leave neutral values and not half a result: A minor with zero confidence,
// no tempo, and brightness and energy in the middle.
void expectFailure (const ql::ReferenceAnalysis& a)
{
    EXPECT_FALSE (a.valid);
    EXPECT_EQ (a.root, 9);
    EXPECT_TRUE (a.minor);
    EXPECT_EQ (a.keyConfidence, 0.0);
    EXPECT_EQ (a.bpm, 0.0);
    EXPECT_EQ (a.brightness, 0.5f);
    EXPECT_EQ (a.energy, 0.5f);
    EXPECT_TRUE (a.overview.empty());
    EXPECT_TRUE (a.name.isEmpty());
}
}

TEST (ReferenceAnalysis, ClickTrackTempoAndGroove)
{
    for (double bpm : { 120.0, 95.0 })
    {
        auto f = writeWav ("ref-clicks", "clicks.wav", clickTrack (bpm, 44100.0, 12.0), 44100.0);
        const auto a = ql::analyseAudioFile (f);
        ASSERT_TRUE (a.valid);
        EXPECT_DOUBLE_EQ (a.bpm, bpm);
        // Quarter-note clicks accent every fourth sixteenth, starting at the phase step.
        for (int k = 0; k < 16; ++k)
        {
            // A beat spans four sixteenths, so the clicks fall on steps 0, 4, 8 and 12 and the
            // steps between must stay clearly weaker.
            if (k % 4 == 0)
                EXPECT_GT (a.groove[k], 0.75f) << bpm << " step " << k;
            else
                EXPECT_LT (a.groove[k], 0.5f) << bpm << " step " << k;
        }
        EXPECT_EQ (*std::max_element (std::begin (a.groove), std::end (a.groove)), 1.0f);
        EXPECT_EQ (a.name, "clicks");
        EXPECT_EQ (a.overview.size(), 64u);
        EXPECT_GT (a.brightness, 0.5f); // clicks are all high frequency
    }

    // Onsets land on 512-sample blocks, so other rates can be half a step off.
    for (double bpm : { 120.0, 140.0, 95.0 })
    {
        // At 120 bpm and 48 kHz a beat is 24000 samples, or 46.875 blocks of 512, so beats drift
        // against the block edges and the tempo gets a tolerance.
        auto f = writeWav ("ref-clicks", "clicks48.wav", clickTrack (bpm, 48000.0, 12.0), 48000.0);
        const auto a = ql::analyseAudioFile (f);
        EXPECT_NEAR (a.bpm, bpm, 0.5);
    }
}

TEST (ReferenceAnalysis, TonalLoopKey)
{
    struct Case { int root; bool minor; };
    // C major and A minor use the same seven notes, so only the louder triad and the bass root can
    // tell them apart. The pair therefore tests how notes are weighted, not just which notes
    // occur.
    for (auto c : { Case { 0, false }, Case { 9, true }, Case { 7, false }, Case { 2, true } })
    {
        auto f = writeWav ("ref-key", "loop.wav", tonalLoop (c.root, c.minor, 44100.0, 4.0), 44100.0);
        const auto a = ql::analyseAudioFile (f);
        ASSERT_TRUE (a.valid);
        EXPECT_EQ (a.root, c.root);
        EXPECT_EQ (a.minor, c.minor);
        EXPECT_GT (a.keyConfidence, 0.2);
    }
}

TEST (ReferenceAnalysis, LengthLimits)
{
    auto quiet = [] (int frames) { return qltest::makeBuffer (1, frames, [] (int, int i) { return 0.1f * (float) std::sin (i * 0.01); }); };

    expectFailure (ql::analyseAudioFile (writeWav ("ref-len", "short.wav", quiet (4095), 48000.0)));

    // 4096 samples is the shortest length accepted, one more than the failing file above. The
    // result is valid, yet the key stays at the A minor default with zero confidence.
    const auto exact = ql::analyseAudioFile (writeWav ("ref-len", "exact.wav", quiet (4096), 48000.0));
    ASSERT_TRUE (exact.valid);
    EXPECT_EQ (exact.root, 9);
    EXPECT_TRUE (exact.minor);
    EXPECT_EQ (exact.keyConfidence, 0.0);
    EXPECT_EQ (exact.overview.size(), 64u);

    // 70 s at 8 kHz, loud only after 60 s: the loud part is never seen.
    const int rate = 8000;
    // A constant 0.1 for the first 60 s gives a flat overview, so one point near 0.9 would show
    // that the later part was read.
    auto longer = qltest::makeBuffer (1, rate * 70, [=] (int, int i) {
        return i < rate * 60 ? 0.1f : 0.9f * (float) std::sin (i * 0.3);
    });
    const auto cut = ql::analyseAudioFile (writeWav ("ref-len", "long.wav", longer, rate));
    ASSERT_TRUE (cut.valid);
    for (float p : cut.overview)
        EXPECT_NEAR (p, 0.1f, 1.0e-3f);
    // A steady level of 0.1 comes out as an energy of 0.4.
    EXPECT_NEAR (cut.energy, 0.4f, 1.0e-3f);
}

TEST (ReferenceAnalysis, ChannelLayouts)
{
    const auto clicks = clickTrack (120.0, 44100.0, 6.0, 1);
    auto stereo = qltest::makeBuffer (2, clicks.getNumSamples(), [&] (int, int i) { return clicks.getSample (0, i); });
    // The third channel flips between 0.95 and -0.95 on each sample, louder than the clicks. If it
    // were mixed in, the results would move away from those of the mono file.
    auto three = qltest::makeBuffer (3, clicks.getNumSamples(), [&] (int c, int i) {
        return c < 2 ? clicks.getSample (0, i) : (i % 2 ? 0.95f : -0.95f);
    });

    const auto m = ql::analyseAudioFile (writeWav ("ref-ch", "m.wav", clicks, 44100.0));
    const auto s = ql::analyseAudioFile (writeWav ("ref-ch", "s.wav", stereo, 44100.0));
    const auto t = ql::analyseAudioFile (writeWav ("ref-ch", "t.wav", three, 44100.0));
    // The mono result is the reference, and equality is exact: combining two identical channels
    // must give back the same signal, not a louder one.
    for (const auto* a : { &s, &t })
    {
        ASSERT_TRUE (a->valid);
        EXPECT_EQ (a->bpm, m.bpm);
        EXPECT_EQ (a->root, m.root);
        EXPECT_EQ (a->keyConfidence, m.keyConfidence);
        EXPECT_EQ (a->brightness, m.brightness);
        EXPECT_EQ (a->energy, m.energy);
        EXPECT_EQ (a->overview, m.overview);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (a->groove[k], m.groove[k]);
    }
    EXPECT_EQ (m.bpm, 120.0);
}

TEST (ReferenceAnalysis, EveryFormatIsRead)
{
    auto dir = qltest::scratchFolder ("ref-formats");
    const auto clicks = clickTrack (120.0, 44100.0, 8.0);
    for (auto* format : { "wav", "aiff", "flac", "ogg" })
    {
        auto f = dir.getChildFile (juce::String ("beat.") + format);
        ASSERT_TRUE (qltest::writeAudioFile (f, format, clicks, 44100.0));
        const auto a = ql::analyseAudioFile (f);
        ASSERT_TRUE (a.valid) << format;
        EXPECT_EQ (a.bpm, 120.0) << format;
    }

    // The upper-case extension checks that the format is recognised whatever the letter case.
    auto mp3 = dir.getChildFile ("silence.MP3");
    ASSERT_TRUE (qltest::writeSilentMp3 (mp3, 200));
    const auto a = ql::analyseAudioFile (mp3);
    ASSERT_TRUE (a.valid);
    EXPECT_EQ (a.name, "silence");
    EXPECT_EQ (a.bpm, 0.0);
}

TEST (ReferenceAnalysis, SilenceAndBadFiles)
{
    juce::AudioBuffer<float> silent (2, 48000);
    silent.clear();
    // Only the last extension is dropped from the name, so the earlier dot survives in loop.take2.
    const auto a = ql::analyseAudioFile (writeWav ("ref-bad", "loop.take2.wav", silent, 48000.0));
    ASSERT_TRUE (a.valid);
    EXPECT_EQ (a.name, "loop.take2");
    EXPECT_EQ (a.root, 9);
    EXPECT_TRUE (a.minor);
    EXPECT_EQ (a.keyConfidence, 0.0);
    EXPECT_EQ (a.bpm, 0.0);
    for (float g : a.groove)
        EXPECT_EQ (g, 0.0f);
    // Readable silence is a valid result with brightness and energy at 0, whereas a failed read
    // reports 0.5 for both.
    EXPECT_EQ (a.brightness, 0.0f);
    EXPECT_EQ (a.energy, 0.0f);

    auto dir = qltest::scratchFolder ("ref-bad2");
    auto zero = dir.getChildFile ("zero.wav");
    ASSERT_TRUE (qltest::writeRawWav (zero, 0, 2, 48000));
    expectFailure (ql::analyseAudioFile (zero));

    auto corrupt = dir.getChildFile ("corrupt.wav");
    ASSERT_TRUE (corrupt.replaceWithText ("RIFF....WAVEfmt garbage garbage garbage"));
    expectFailure (ql::analyseAudioFile (corrupt));

    expectFailure (ql::analyseAudioFile (dir.getChildFile ("missing.wav")));
    expectFailure (ql::analyseAudioFile (dir));

    // Broken samples never reach the results.
    auto nan = dir.getChildFile ("nan.wav");
    auto bad = clickTrack (120.0, 48000.0, 3.0);
    bad.setSample (0, 1000, std::nanf (""));
    bad.setSample (1, 2000, INFINITY);
    // 32 bits are requested because JUCE writes such WAV files as floats, which can hold NaN and
    // infinity; integer samples could not carry them into the analysis.
    ASSERT_TRUE (qltest::writeAudioFile (nan, "wav", bad, 48000.0, 32));
    const auto n = ql::analyseAudioFile (nan);
    ASSERT_TRUE (n.valid);
    EXPECT_TRUE (std::isfinite (n.brightness) && std::isfinite (n.energy) && std::isfinite (n.keyConfidence));
    for (float p : n.overview)
        EXPECT_TRUE (std::isfinite (p));
}

namespace
{
float param (QueldProcessor& p, const char* id)
{
    // The raw value is in the parameter's own range, not normalised to 0 to 1, and is atomic,
    // hence the load.
    return p.parameters.getRawParameterValue (id)->load();
}

// A beat with a clear key and tempo: a C major loop under 120 bpm clicks.
juce::File keyedBeat()
{
    const auto tone = tonalLoop (0, false, 44100.0, 8.0);
    const auto clicks = clickTrack (120.0, 44100.0, 8.0);
    auto mix = qltest::makeBuffer (2, tone.getNumSamples(), [&] (int c, int i) {
        return 0.5f * tone.getSample (c, i) + clicks.getSample (c, i);
    });
    return writeWav ("ref-apply", "Beat C 120.wav", mix, 44100.0);
}

// A copy of the state an analysis may change, held by value so that later edits leave it alone.
// The size of the undo stack is included, so an extra undo step counts as a difference too.
struct SessionFacts
{
    int key; bool minor, keyAuto; double bpm; bool bpmAuto; juce::String ref; bool grooveOn;
    std::vector<float> groove; size_t undo; float moodx, moody; std::vector<float> overview;

    static SessionFacts of (QueldProcessor& p)
    {
        const auto& s = p.session;
        // Values are matched to fields by position, so this list has to follow the order in which
        // the fields are declared.
        return { s.key, s.minor, s.keyAuto, s.bpm, s.bpmAuto, s.ref, s.grooveOn,
                 std::vector<float> (std::begin (s.groove), std::end (s.groove)),
                 p.undoStack.size(), param (p, "moodx"), param (p, "moody"), p.referenceOverview };
    }

    bool operator== (const SessionFacts& o) const
    {
        return key == o.key && minor == o.minor && keyAuto == o.keyAuto && bpm == o.bpm
            && bpmAuto == o.bpmAuto && ref == o.ref && grooveOn == o.grooveOn && groove == o.groove
            && undo == o.undo && moodx == o.moodx && moody == o.moody && overview == o.overview;
    }
};
}

TEST (ReferenceBeat, AppliesKeyTempoGrooveAndMoodAsOneUndoStep)
{
    qltest::freshUserData();
    QueldProcessor p;
    p.session = ql::Session(); // no prompt: its mood would steer the mode of a key change
    p.hostTempoValid = false;
    // The start-up demo's prompt may read sad, which keeps any new key minor.
    p.applyEdit ([] (ql::Session& s) { s.prompt = {}; }, false);
    // Taken after the applyEdit above, so that edit cannot be mistaken for the one undo step
    // expected later.
    const auto before = SessionFacts::of (p);
    const auto clipBefore = p.session.tracks[0].clips[0].notes;

    ASSERT_TRUE (p.analyseReferenceFile (keyedBeat()));
    const auto& s = p.session;
    EXPECT_EQ (s.key, 0);
    EXPECT_FALSE (s.minor);
    EXPECT_FALSE (s.keyAuto);
    EXPECT_EQ (s.bpm, 120.0);
    EXPECT_FALSE (s.bpmAuto);
    EXPECT_EQ (s.ref, "Beat C 120");
    EXPECT_TRUE (s.grooveOn);
    EXPECT_EQ (*std::max_element (std::begin (s.groove), std::end (s.groove)), 1.0f);
    EXPECT_EQ (p.referenceOverview.size(), 64u);
    // Key, tempo, groove and reference name have to share one step, because the single undo below
    // must take them all back.
    EXPECT_EQ (p.undoStack.size(), before.undo + 1);
    // Mood brightness is held between 0.05 and 0.95. The small margin allows for rounding when the
    // parameter is converted to normalised form and back.
    EXPECT_GE (param (p, "moodx"), 0.05f - 1.0e-6f);
    EXPECT_LE (param (p, "moodx"), 0.95f + 1.0e-6f);

    p.undo();
    const auto after = SessionFacts::of (p);
    EXPECT_EQ (after.key, before.key);
    EXPECT_EQ (after.minor, before.minor);
    EXPECT_EQ (after.bpm, before.bpm);
    EXPECT_EQ (after.ref, before.ref);
    EXPECT_EQ (after.grooveOn, before.grooveOn);
    EXPECT_EQ (p.session.tracks[0].clips[0].notes.size(), clipBefore.size());
}

TEST (ReferenceBeat, HostTempoKeepsTheSessionTempo)
{
    qltest::freshUserData();
    QueldProcessor p;
    p.session = ql::Session(); // no prompt: its mood would steer the mode of a key change
    // With a host tempo present, the 120 bpm found in the file must leave bpm and bpmAuto alone,
    // while the key and the reference name still apply.
    p.hostTempoValid = true;
    const double bpm = p.session.bpm;
    const bool bpmAuto = p.session.bpmAuto;
    ASSERT_TRUE (p.analyseReferenceFile (keyedBeat()));
    EXPECT_EQ (p.session.bpm, bpm);
    EXPECT_EQ (p.session.bpmAuto, bpmAuto);
    EXPECT_EQ (p.session.key, 0);
    EXPECT_EQ (p.session.ref, "Beat C 120");
}

TEST (ReferenceBeat, SilenceKeepsTheKeyAndIsItsOwnUndoStep)
{
    qltest::freshUserData();
    QueldProcessor p;
    p.session = ql::Session(); // no prompt: its mood would steer the mode of a key change
    p.hostTempoValid = false;
    const auto before = SessionFacts::of (p);

    juce::AudioBuffer<float> silent (2, 44100);
    silent.clear();
    ASSERT_TRUE (p.analyseReferenceFile (writeWav ("ref-silent", "quiet.wav", silent, 44100.0)));
    // Zero key confidence and a tempo of 0 mean that nothing was detected, so key, tempo and their
    // auto flags stay as they were.
    EXPECT_EQ (p.session.key, before.key);
    EXPECT_EQ (p.session.keyAuto, before.keyAuto);
    EXPECT_EQ (p.session.bpm, before.bpm);
    EXPECT_EQ (p.session.bpmAuto, before.bpmAuto);
    EXPECT_TRUE (p.session.grooveOn);
    for (float g : p.session.groove)
        EXPECT_EQ (g, 0.0f);
    // Silence has brightness 0 and energy 0, which land on 0.05 for moodx and 0.3 for moody.
    EXPECT_FLOAT_EQ (param (p, "moodx"), 0.05f);
    EXPECT_FLOAT_EQ (param (p, "moody"), 0.3f);
    EXPECT_EQ (p.undoStack.size(), before.undo + 1);

    p.undo();
    EXPECT_FALSE (p.session.grooveOn);
    EXPECT_TRUE (p.session.ref.isEmpty());
}

TEST (ReferenceBeat, UnreadableFilesChangeNothing)
{
    qltest::freshUserData();
    QueldProcessor p;
    p.session = ql::Session();
    // Without a loaded reference, a failed call that clears the name, groove or overview would go
    // unnoticed.
    ASSERT_TRUE (p.analyseReferenceFile (keyedBeat())); // a previous reference stays in place
    const auto before = SessionFacts::of (p);
    const int changes = p.changeCounter.load();

    auto dir = qltest::scratchFolder ("ref-unreadable");
    auto zero = dir.getChildFile ("zero.wav");
    ASSERT_TRUE (qltest::writeRawWav (zero, 0, 2, 48000));
    auto corrupt = dir.getChildFile ("corrupt.wav");
    ASSERT_TRUE (corrupt.replaceWithText ("RIFF\x24\x00\x00\x00WAVEfmt "));
    auto shortFile = dir.getChildFile ("short.wav");
    // 4095 samples is one below the minimum. Should the length calculation round down to 4094, the
    // file is still too short.
    ASSERT_TRUE (qltest::writeAudioFile (shortFile, "wav", clickTrack (120.0, 48000.0, 4095.0 / 48000.0), 48000.0));

    for (const auto& f : { zero, corrupt, shortFile, dir.getChildFile ("missing.wav"), dir })
    {
        EXPECT_FALSE (p.analyseReferenceFile (f)) << f.getFileName();
        EXPECT_TRUE (SessionFacts::of (p) == before) << f.getFileName();
        // The counter also catches an edit that happens to leave the compared values equal.
        EXPECT_EQ (p.changeCounter.load(), changes);
    }
}
