// The audio path heals itself: a channel strip, the tempo delay or the reverb whose state
// became non-finite (a NaN in, a setting out of range) is back to finite sound by the next
// block, with no prepareToPlay in between.
#include "tests/PlaybackSupport.h"
#include "processor/synth/ChannelStrip.h"
#include "processor/synth/TempoDelay.h"

#include <limits>

using qltest::note;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool allFiniteIn (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

// The offset lets blocks join without a jump: tone (512, 512) carries on where tone (512, 0)
// stopped.
std::vector<float> tone (int n, int offset)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.3f * std::sin (0.05f * (float) (i + offset));
    return x;
}
}

TEST (AudioPathHeals, StripAfterABadSampleOrSetting)
{
    struct Case { const char* what; float input; ql::StripSettings settings; };
    // Each case starts from the same non-default cut, cho and drv and changes at most a few
    // fields, so a failure points to that change.
    auto with = [] (auto f) { ql::StripSettings s; s.cut = 0.5f; s.cho = 0.5f; s.drv = 0.3f; f (s); return s; };
    const Case cases[] = {
        { "NaN sample", kNaN, with ([] (auto&) {}) },
        { "infinite sample", kInf, with ([] (auto&) {}) },
        { "huge sample", 3.0e38f, with ([] (auto& s) { s.drv = 0.0f; s.vol = 24.0f; }) },
        { "pan 5", 0.3f, with ([] (auto& s) { s.pan = 5.0f; }) },
        { "pan -3", 0.3f, with ([] (auto& s) { s.pan = -3.0f; }) },
        { "pan NaN", 0.3f, with ([] (auto& s) { s.pan = kNaN; }) },
        { "volume 1e30 dB", 0.3f, with ([] (auto& s) { s.vol = 1.0e30f; }) },
        { "volume NaN", 0.3f, with ([] (auto& s) { s.vol = kNaN; }) },
        { "cut NaN", 0.3f, with ([] (auto& s) { s.cut = kNaN; }) },
        { "tone NaN", 0.3f, with ([] (auto& s) { s.tone = kNaN; }) },
        { "tone infinite", 0.3f, with ([] (auto& s) { s.tone = kInf; }) },
        { "drive 1e30", 0.3f, with ([] (auto& s) { s.drv = 1.0e30f; }) },
        { "width -1e30", 0.3f, with ([] (auto& s) { s.wid = -1.0e30f; }) },
        { "sends 1e30", 0.3f, with ([] (auto& s) { s.rvb = s.dly = 1.0e30f; }) },
    };
    for (const auto& c : cases)
    {
        // A new strip for each case, so that no case inherits state from the one before.
        ql::ChannelStrip strip;
        strip.prepare (48000.0);
        const ql::StripSettings good = with ([] (auto&) {});

        // The bad block: its own output and sends are finite too, or silence.
        auto l = tone (512, 0), r = tone (512, 7);
        // The value lands in mid-block and at different places in the two channels. For the
        // settings cases it is an ordinary 0.3, which leaves the setting as the sole fault.
        l[100] = r[300] = c.input;
        std::vector<float> sendL (512, 0.0f), sendR (512, 0.0f), dL (512, 0.0f), dR (512, 0.0f);
        strip.process (l.data(), r.data(), 512, c.settings, sendL.data(), sendR.data(), dL.data(), dR.data());
        EXPECT_TRUE (allFiniteIn (l) && allFiniteIn (r)) << c.what;

        // Good blocks after it sound, finite.
        float peak = 0.0f;
        for (int b = 1; b < 20; ++b)
        {
            l = tone (512, 512 * b);
            r = tone (512, 512 * b + 7);
            // The later blocks judge the strip's direct output, so no send buffers are passed.
            strip.process (l.data(), r.data(), 512, good, nullptr, nullptr, nullptr, nullptr);
            ASSERT_TRUE (allFiniteIn (l) && allFiniteIn (r)) << c.what << " block " << b;
            for (float v : l)
                peak = std::max (peak, std::abs (v));
        }
        // The input tone reaches 0.3; a strip that stayed finite by going silent for good would
        // fail here.
        EXPECT_GT (peak, 0.05f) << c.what;
    }
}

TEST (AudioPathHeals, DelayAfterABadBlock)
{
    // 3.0e38 is still finite by itself, but adding two such values or amplifying one overflows to
    // infinity.
    for (const float bad : { kNaN, kInf, -kInf, 3.0e38f })
    {
        ql::TempoDelay delay;
        delay.prepare (48000.0);
        std::vector<float> outL (512), outR (512);
        // Three seconds of echoes: longer than the line, so anything kept would come back.
        for (int b = 0; b < 300; ++b)
        {
            auto inL = tone (512, 512 * b), inR = tone (512, 512 * b + 3);
            // The bad values arrive in block 10, when earlier blocks have already gone through the
            // delay, and 289 good blocks follow.
            if (b == 10)
                inL[5] = inR[6] = bad;
            // Cleared before each block, so the check below sees the output of this block alone.
            std::fill (outL.begin(), outL.end(), 0.0f);
            std::fill (outR.begin(), outR.end(), 0.0f);
            delay.process (inL.data(), inR.data(), outL.data(), outR.data(), 512, 120.0);
            ASSERT_TRUE (allFiniteIn (outL) && allFiniteIn (outR)) << bad << " block " << b;
        }
        // Looks at the last block: the delay still has to give echoes and not just zeros.
        EXPECT_GT (std::abs (outL[100]) + std::abs (outR[100]), 0.0f) << bad;
    }
}

TEST (AudioPathHeals, DelayTimeFromAnyTempo)
{
    ql::TempoDelay delay;
    delay.prepare (48000.0);
    // No tempo may give an unusable delay: NaN counts as 120 bpm, while negative and tiny tempos
    // count as 40.
    EXPECT_EQ (delay.delaySamples (std::numeric_limits<double>::quiet_NaN()), delay.delaySamples (120.0));
    EXPECT_EQ (delay.delaySamples (-1.0e300), delay.delaySamples (40.0));
    EXPECT_EQ (delay.delaySamples (-std::numeric_limits<double>::infinity()), delay.delaySamples (40.0));
    // An infinite tempo would make the delay time zero, but at least one sample must remain.
    EXPECT_GE (delay.delaySamples (std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ (delay.delaySamples (1.0e-300), delay.delaySamples (40.0));
}

TEST (AudioPathHeals, ProcessorAfterItsStripDelayOrReverbWentNonFinite)
{
    // The live units' states are poisoned directly (as a fault anywhere upstream would), then
    // the processor plays on: finite from the next block, and the sound comes back.
    struct Case { const char* what; std::function<void (QueldProcessor&)> poison; };
    const Case cases[] = {
        { "reverb", [] (QueldProcessor& p)
          {
              std::vector<float> l (512, kNaN), r (512, kNaN);
              p.reverb.processStereo (l.data(), r.data(), 512);
          } },
        { "delay", [] (QueldProcessor& p)
          {
              // The output buffers are thrown away; what matters is what the call leaves inside
              // the delay.
              std::vector<float> in (512, kNaN), outL (512, 0.0f), outR (512, 0.0f);
              p.delay.process (in.data(), in.data(), outL.data(), outR.data(), 512, 120.0);
          } },
        { "strip", [] (QueldProcessor& p)
          {
              std::vector<float> l (512, kNaN), r (512, kNaN), s (512, 0.0f);
              ql::StripSettings settings;
              settings.cut = 0.5f;
              settings.cho = 0.5f;
              // One scratch buffer stands in for all four sends, because their content is not
              // looked at.
              p.strips[3].process (l.data(), r.data(), 512, settings, s.data(), s.data(), s.data(), s.data());
          } },
        { "master gain", [] (QueldProcessor& p) { p.masterGain.setCurrentAndTargetValue (kNaN); } },
    };
    for (const auto& c : cases)
    {
        qltest::PlaybackRig rig;
        // The track sends to both reverb and delay, so trouble in either unit can reach the output
        // that is checked.
        rig.edit ([] (ql::Session& s)
        {
            s.tracks[3].rvb = 0.5f;
            s.tracks[3].dly = 0.5f;
            s.tracks[3].cut = 0.6f;
            s.tracks[3].cho = 0.4f;
        });
        rig.setClip (3, { note (60, 0.0, 30.0), note (64, 0.0, 30.0) });
        for (int b = 0; b < 8; ++b)
            rig.run();
        // Without sound before the poisoning, the peak check at the end would prove nothing about
        // recovery.
        ASSERT_GT (rig.peak(), 1.0e-3f);

        c.poison (rig.p);
        // The very first block after the poisoning has to be finite already; the sound itself may
        // take longer, up to the 300 blocks below.
        rig.run();
        EXPECT_TRUE (rig.finite()) << c.what << ", the block after";
        float peak = 0.0f;
        for (int b = 0; b < 300; ++b)
        {
            rig.run();
            ASSERT_TRUE (rig.finite()) << c.what << " block " << b;
            peak = juce::jmax (peak, rig.peak());
        }
        EXPECT_GT (peak, 1.0e-3f) << c.what;
        // The meter values are stored apart from the audio, so finite output does not prove that
        // they recovered too.
        EXPECT_TRUE (std::isfinite (rig.p.masterPeak[0].load()) && std::isfinite (rig.p.trackPeak[3].load())) << c.what;
    }
}

TEST (AudioPathHeals, HostParametersThatAreNoNumber)
{
    // A host that sets a parameter to NaN leaves it so in release builds (JUCE only asserts),
    // which the raw value shows here directly.
    for (const char* id : { "master", "moodx", "moody" })
    {
        qltest::PlaybackRig rig;
        rig.setClip (3, { note (60, 0.0, 30.0) });
        rig.run();
        // Writes straight into the raw value that the parameter tree hands out, without going
        // through the parameter's own range conversion.
        rig.p.parameters.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());
        for (int b = 0; b < 20; ++b)
        {
            rig.run();
            ASSERT_TRUE (rig.finite()) << id << " block " << b;
        }
        // The middle of each parameter's own range, converted to its real units, so one line suits
        // all three ids.
        rig.p.parameters.getRawParameterValue (id)->store (rig.p.parameters.getParameterRange (id).convertFrom0to1 (0.5f));
        float peak = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            rig.run();
            ASSERT_TRUE (rig.finite()) << id;
            peak = juce::jmax (peak, rig.peak());
        }
        // A usable value has to bring the sound back within 20 blocks, with no other reset.
        EXPECT_GT (peak, 1.0e-3f) << id;
    }
}
