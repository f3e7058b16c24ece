// A hostile play head: NaN, infinite, negative and huge tempos and positions (and time in
// samples and loop points, which playback does not read) in single blocks and runs of blocks
// between good ones, while an audio-edited idea and a voiced idea play through the sends.
#include "tests/PlaybackSupport.h"

#include <limits>

using qltest::note;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A play head whose next block can carry any value in any field.
struct HostilePlayHead : juce::AudioPlayHead
{
    bool playing = true;
    double bpm = 120.0;
    double ppq = 0.0;
    juce::int64 timeInSamples = 0;
    bool badBlock = false;
    std::function<void (PositionInfo&)> spoil;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeInSamples (timeInSamples);
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 0.0, 16.0 });
        info.setIsPlaying (playing);
        if (badBlock && spoil)
            spoil (info);
        return info;
    }
};

struct Rig
{
    Rig()
    {
        p.prepareToPlay (48000.0, 512);
        p.cancelPendingUpdate();
        p.applyEdit ([] (ql::Session& s)
        {
            s = ql::Session();
            s.tracks[0].rvb = 0.5f;
            s.tracks[0].dly = 0.5f;
            s.tracks[3].rvb = 0.5f;
            s.tracks[3].dly = 0.5f;
            s.tracks[0].clips[0] = qltest::clip (1, { note (64, 0.0, 0.5), note (67, 1.0, 0.5), note (71, 2.0, 1.5) });
            // An audio-edited idea: trimmed, faded and louder, played as its rendered loop.
            s.tracks[3].clips[0] = qltest::clip (1, { note (60, 0.0, 1.0), note (64, 1.0, 2.0) });
            auto& e = s.tracks[3].clips[0].edit;
            e.aon = true;
            e.ta = 0.1f;
            e.fi = 0.05f;
            e.gdb = 3.0f;
        }, false);
        p.setPlayHead (&head);
    }

    ~Rig() { p.setPlayHead (nullptr); }

    // One block; the host moves on by it at its own tempo, as a real one would.
    bool run (bool bad = false)
    {
        head.badBlock = bad;
        juce::MidiBuffer midi;
        buffer.clear();
        p.processBlock (buffer, midi);
        head.ppq += 512.0 * 120.0 / (60.0 * 48000.0);
        head.timeInSamples += 512;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 1.0f)
                    return false;
        return true;
    }

    float peak() const { return juce::jmax (buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512)); }

    QueldProcessor p;
    HostilePlayHead head;
    juce::AudioBuffer<float> buffer { 2, 512 };
};

struct Case
{
    const char* what;
    std::function<void (juce::AudioPlayHead::PositionInfo&)> spoil;
};

const Case kCases[] = {
    { "tempo NaN", [] (auto& i) { i.setBpm (kNaN); } },
    { "tempo +inf", [] (auto& i) { i.setBpm (kInf); } },
    { "tempo -inf", [] (auto& i) { i.setBpm (-kInf); } },
    { "tempo negative", [] (auto& i) { i.setBpm (-120.0); } },
    { "tempo zero", [] (auto& i) { i.setBpm (0.0); } },
    { "tempo huge", [] (auto& i) { i.setBpm (1.0e300); } },
    { "tempo denormal", [] (auto& i) { i.setBpm (1.0e-310); } },
    { "position NaN", [] (auto& i) { i.setPpqPosition (kNaN); } },
    { "position +inf", [] (auto& i) { i.setPpqPosition (kInf); } },
    { "position -inf", [] (auto& i) { i.setPpqPosition (-kInf); } },
    { "position huge", [] (auto& i) { i.setPpqPosition (1.0e300); } },
    { "position hugely negative", [] (auto& i) { i.setPpqPosition (-1.0e300); } },
    { "position past the int range", [] (auto& i) { i.setPpqPosition (3.0e9); } },
    { "position beyond ten million beats", [] (auto& i) { i.setPpqPosition (-2.0e7); } },
    { "tempo and position NaN", [] (auto& i) { i.setBpm (kNaN); i.setPpqPosition (kNaN); } },
    { "time in samples negative", [] (auto& i) { i.setTimeInSamples (std::numeric_limits<juce::int64>::min()); } },
    { "time in samples huge", [] (auto& i) { i.setTimeInSamples (std::numeric_limits<juce::int64>::max()); } },
    { "loop points NaN and huge", [] (auto& i) { i.setLoopPoints (juce::AudioPlayHead::LoopPoints { kNaN, 1.0e300 }); } },
    { "loop points infinite", [] (auto& i) { i.setLoopPoints (juce::AudioPlayHead::LoopPoints { -kInf, kInf }); } },
};
}

TEST (HostPlayHeadFaults, BadBlocksBetweenGoodOnesWhileTheHostPlays)
{
    for (const auto& c : kCases)
    {
        Rig rig;
        rig.head.spoil = c.spoil;

        for (int b = 0; b < 12; ++b)
            ASSERT_TRUE (rig.run()) << c.what;

        // One bad block, good ones, then a run of bad blocks, then good ones again.
        const int pattern[] = { 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        for (int bad : pattern)
            ASSERT_TRUE (rig.run (bad != 0)) << c.what << (bad ? " (bad block)" : " (good block)");

        // The transport follows the host again, and both ideas still sound.
        const double hostBeat = rig.head.ppq;
        float peak = 0.0f, audioTrackPeak = 0.0f, voicedTrackPeak = 0.0f;
        for (int b = 0; b < 24; ++b)
        {
            ASSERT_TRUE (rig.run()) << c.what;
            peak = juce::jmax (peak, rig.peak());
            audioTrackPeak = juce::jmax (audioTrackPeak, rig.p.trackPeak[3].load());
            voicedTrackPeak = juce::jmax (voicedTrackPeak, rig.p.trackPeak[0].load());
        }
        EXPECT_TRUE (rig.p.playing.load()) << c.what;
        EXPECT_NEAR (rig.p.beatPosition.load(), hostBeat + 23 * 512.0 * 120.0 / (60.0 * 48000.0), 1.0e-9) << c.what;
        EXPECT_GT (peak, 1.0e-3f) << c.what;
        EXPECT_GT (audioTrackPeak, 1.0e-3f) << c.what;
        EXPECT_GT (voicedTrackPeak, 1.0e-3f) << c.what;
        EXPECT_TRUE (std::isfinite (rig.p.hostBpm.load())) << c.what;
        EXPECT_TRUE (std::isfinite (rig.p.getEffectiveBpm())) << c.what;
    }
}

TEST (HostPlayHeadFaults, OneBadBlockNeitherStopsNorJumps)
{
    // While the host plays, a bad block carries on at the beat the last good one led to:
    // no release of the sounding notes, no fade, and the next good block joins up.
    Rig rig;
    rig.head.spoil = [] (auto& i) { i.setPpqPosition (kNaN); i.setBpm (kNaN); };
    for (int b = 0; b < 4; ++b)
        rig.run();
    const double before = rig.p.beatPosition.load();
    rig.run (true);
    EXPECT_TRUE (rig.p.playing.load());
    EXPECT_NEAR (rig.p.beatPosition.load(), before + 512.0 * 120.0 / (60.0 * 48000.0), 1.0e-12);
    EXPECT_EQ (rig.p.hostBpm.load(), 120.0);
    EXPECT_TRUE (rig.p.hostTempoValid.load());

    // A bad block in which the host says it stopped is a stop.
    rig.head.playing = false;
    rig.run (true);
    EXPECT_FALSE (rig.p.playing.load());
}

TEST (HostPlayHeadFaults, InternalTransportOutlivesABadTempo)
{
    // Standalone-like: the host does not play, the internal transport runs at the host's tempo.
    for (const auto& c : kCases)
    {
        Rig rig;
        rig.head.playing = false;
        rig.head.spoil = c.spoil;
        rig.p.togglePlay();

        for (int b = 0; b < 6; ++b)
            ASSERT_TRUE (rig.run()) << c.what;
        ASSERT_TRUE (rig.run (true)) << c.what;
        ASSERT_TRUE (std::isfinite (rig.p.internalBeat.load())) << c.what;

        // It still advances by one block at 120 bpm per block, and the ideas still sound.
        float audioTrackPeak = 0.0f, voicedTrackPeak = 0.0f;
        for (int b = 0; b < 24; ++b)
        {
            const double beat = rig.p.internalBeat.load();
            ASSERT_TRUE (rig.run()) << c.what;
            ASSERT_NEAR (rig.p.internalBeat.load() - beat, 512.0 * 120.0 / (60.0 * 48000.0), 1.0e-12) << c.what;
            audioTrackPeak = juce::jmax (audioTrackPeak, rig.p.trackPeak[3].load());
            voicedTrackPeak = juce::jmax (voicedTrackPeak, rig.p.trackPeak[0].load());
        }
        EXPECT_TRUE (rig.p.playing.load()) << c.what;
        EXPECT_GT (audioTrackPeak, 1.0e-3f) << c.what;
        EXPECT_GT (voicedTrackPeak, 1.0e-3f) << c.what;
    }
}

TEST (HostPlayHeadFaults, NegativePositionsAreAPreRollNotAFault)
{
    // A count-in before bar 1 reports negative quarter notes: they play as they are.
    Rig rig;
    rig.head.ppq = -2.0;
    rig.run();
    EXPECT_TRUE (rig.p.playing.load());
    EXPECT_EQ (rig.p.beatPosition.load(), -2.0);
    for (int b = 0; b < 40; ++b)
        ASSERT_TRUE (rig.run());
    EXPECT_GT (rig.p.trackPeak[3].load(), 1.0e-3f);
}

TEST (HostPlayHeadFaults, APositionWithAnUnusableTempoIsStillFollowed)
{
    // A host that reports a tempo of 0 in every block still gives a good position: playback
    // follows it (at the session tempo, as for a host without tempo).
    Rig rig;
    rig.head.bpm = 0.0;
    for (int b = 0; b < 10; ++b)
    {
        const double hostBeat = rig.head.ppq;
        ASSERT_TRUE (rig.run());
        EXPECT_TRUE (rig.p.playing.load());
        EXPECT_EQ (rig.p.beatPosition.load(), hostBeat);
    }
    EXPECT_FALSE (rig.p.hostTempoValid.load());
    EXPECT_EQ (rig.p.getEffectiveBpm(), rig.p.session.bpm);
}
