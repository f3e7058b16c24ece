// Channel strip: filter bypass, drive, chorus, volume ramp, width, pan and sends, measured.
#include "tests/TestSupport.h"

#include "processor/synth/ChannelStrip.h"
#include "processor/Finite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Test signals are built as stereo blocks, pushed in place through a strip prepared at one rate,
// and the result is measured against levels worked out by hand. The strip carries filter, chorus
// and ramp state from one block to the next, so the order of blocks within a test matters, and
// separate cases start from a new strip. The last test feeds the same stream to a plain one-loop
// model of the strip and compares outputs, sends and chorus position after each block.
constexpr double kRate = 48000.0;
constexpr float kCentre = 0.70710677f * 1.414f; // pan 0: 0.99985 on each side

// Both channels have the same length and start at a constant, so a plain block is silence and one
// filled with 1 shows the strip's gain directly in its output. Tests copy a block before running
// it when they need the input afterwards.
struct Block
{
    explicit Block (int n, float l = 0.0f, float r = 0.0f) : left ((size_t) n, l), right ((size_t) n, r) {}
    std::vector<float> left, right;
};

// Both channels carry the same wave, so there is no side signal and the width setting cannot
// change its level.
Block sine (int n, double hz, float level = 0.5f)
{
    Block b (n);
    for (int i = 0; i < n; ++i)
        b.left[(size_t) i] = b.right[(size_t) i] = level * (float) std::sin (2.0 * 3.14159265358979 * hz * i / kRate);
    return b;
}

// Starting late leaves out a filter's settling or a volume ramp. The result is 0 when from lies at
// or past the end, and a NaN sample is passed over because its comparison is false.
float peakFrom (const std::vector<float>& x, int from)
{
    float p = 0.0f;
    for (size_t i = (size_t) from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

ql::ChannelStrip prepared()
{
    ql::ChannelStrip s;
    s.prepare (kRate);
    return s;
}

// The strip overwrites b and adds into the send blocks, which must be at least as long as b. A
// send that is left out reaches the strip as a pair of null pointers.
void run (ql::ChannelStrip& strip, Block& b, const ql::StripSettings& settings,
          Block* reverb = nullptr, Block* delay = nullptr)
{
    strip.process (b.left.data(), b.right.data(), (int) b.left.size(), settings,
                   reverb ? reverb->left.data() : nullptr, reverb ? reverb->right.data() : nullptr,
                   delay ? delay->left.data() : nullptr, delay ? delay->right.data() : nullptr);
}
}

TEST (ChannelStrip, NeutralSettingsPassTheSignal)
{
    auto strip = prepared();
    // 15 kHz is high enough for a low-pass near 18 kHz to lower it, as the first case of the next
    // test shows, so unchanged samples mean the filter was skipped.
    auto b = sine (4800, 15000.0);
    const auto in = b;
    run (strip, b, {}); // cut 1 and tone 1: 19200 Hz, at or above 18000, so no filter
    for (size_t i = 0; i < b.left.size(); ++i)
    {
        ASSERT_FLOAT_EQ (b.left[i], in.left[i] * kCentre);
        ASSERT_FLOAT_EQ (b.right[i], in.right[i] * kCentre);
    }
}

TEST (ChannelStrip, LowPassFilters)
{
    struct Case { float cut, tone; double hz; float maxGain; };
    // The cutoff is 120 Hz times 160 to the power of cut, times tone. Cut 1 with tone 0.9 gives
    // 17280 Hz, and cut 0.5 gives 12.65 x 120, or 1518 Hz. The last number bounds the gain left at
    // the tested frequency.
    const Case cases[] = { { 1.0f, 0.9f, 15000.0, 0.9f },   // a dark mood brings cut 1 below 18 kHz
                           { 0.0f, 1.0f, 2000.0, 0.02f },   // 120 Hz
                           { 0.5f, 1.0f, 8000.0, 0.1f } };  // about 1.5 kHz
    for (const auto& c : cases)
    {
        auto strip = prepared();
        auto b = sine (9600, c.hz);
        ql::StripSettings s;
        s.cut = c.cut;
        s.tone = c.tone;
        run (strip, b, s);
        // The peak is taken from the second half, 100 ms in, when the filter's start-up transient
        // has died away. The lower bound after it keeps a silent output from passing.
        EXPECT_LT (peakFrom (b.left, 4800), 0.5f * kCentre * c.maxGain) << c.cut << " " << c.tone;
        EXPECT_GT (peakFrom (b.left, 4800), 0.0f);
    }
    // Low frequencies pass a closed-down filter.
    auto strip = prepared();
    // 50 Hz is below the lowest cutoff at tone 1, 120 Hz, and the tolerance of about a tenth
    // leaves room for the filter's own response there.
    auto b = sine (9600, 50.0);
    ql::StripSettings s;
    s.cut = 0.0f;
    run (strip, b, s);
    EXPECT_NEAR (peakFrom (b.left, 4800), 0.5f * kCentre, 0.05f);
}

TEST (ChannelStrip, VolumeRampsToSilenceOver30ms)
{
    auto strip = prepared();
    Block b (4000, 1.0f, 1.0f);
    ql::StripSettings s;
    // -60 dB is treated as a gain of exactly 0, not 0.001, which is why the tail can be compared
    // with zero below.
    s.vol = -60.0f;
    run (strip, b, s);
    const int ramp = 1440; // 30 ms at 48 kHz
    // The gain steps before it is applied, so sample i has taken i + 1 steps: sample 0 is at
    // 1439/1440, sample 719 at one half, sample 1438 at 1/1440, and sample 1439 lands on the
    // target.
    EXPECT_NEAR (b.left[0], kCentre * (1.0f - 1.0f / ramp), 1.0e-4f);
    EXPECT_NEAR (b.left[ramp / 2 - 1], kCentre * 0.5f, 1.0e-3f);
    EXPECT_GT (b.left[ramp - 2], 0.0f);
    EXPECT_EQ (peakFrom (b.left, ramp), 0.0f);

    // The same target starts no new ramp; a new one ramps from where it stands.
    Block again (100, 1.0f, 1.0f);
    run (strip, again, s);
    EXPECT_EQ (peakFrom (again.left, 0), 0.0f);
    s.vol = -6.0f;
    Block up (2000, 1.0f, 1.0f);
    run (strip, up, s);
    // From silence towards 0.501, sample 10 has taken 11 of 1440 steps and stands near 0.004. A
    // jump to the new gain would fail here.
    EXPECT_LT (up.left[10], 0.01f);
    EXPECT_NEAR (up.left[1999], kCentre * std::pow (10.0f, -6.0f / 20.0f), 1.0e-4f);
}

TEST (ChannelStrip, WidthAndPan)
{
    struct Case { float wid, pan, left, right; };
    // Input: left 1, right 0 (mid 0.5, side 0.5).
    const Case cases[] = { { 0.0f, 0.0f, 0.5f * kCentre, 0.5f * kCentre },
                           { 0.5f, 0.0f, 1.0f * kCentre, 0.0f },
                           { 1.0f, 0.0f, 1.5f * kCentre, -0.5f * kCentre },
                           { 0.5f, -1.0f, 1.414f, 0.0f },
                           { 0.5f, 1.0f, 0.0f, 0.0f },
                           { 0.0f, 1.0f, 0.0f, 0.5f * 1.414f } };
    for (const auto& c : cases)
    {
        auto strip = prepared();
        Block b (16, 1.0f, 0.0f);
        ql::StripSettings s;
        s.wid = c.wid;
        s.pan = c.pan;
        run (strip, b, s);
        EXPECT_NEAR (b.left[15], c.left, 1.0e-5f) << c.wid << " " << c.pan;
        EXPECT_NEAR (b.right[15], c.right, 1.0e-5f) << c.wid << " " << c.pan;
    }
}

TEST (ChannelStrip, PostFaderSends)
{
    auto strip = prepared();
    Block b (256, 0.5f, 0.25f);
    // The sends start at values other than zero so that the checks can tell adding from
    // overwriting.
    Block reverb (256, 0.1f, 0.1f), delay (256, 0.2f, 0.2f);
    ql::StripSettings s;
    s.rvb = 0.001f; // at the threshold: nothing
    s.dly = 0.5f;
    s.vol = -6.0f;
    s.pan = 0.3f;
    run (strip, b, s, &reverb, &delay);
    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_EQ (reverb.left[i], 0.1f);
        ASSERT_EQ (reverb.right[i], 0.1f);
        // b now holds the output, so this ties the send to the signal after volume and pan,
        // including the volume ramp still running in these 256 samples.
        ASSERT_FLOAT_EQ (delay.left[i], 0.2f + 0.5f * b.left[i]);
        ASSERT_FLOAT_EQ (delay.right[i], 0.2f + 0.5f * b.right[i]);
    }

    // Null send spans are simply skipped.
    s.rvb = 0.8f;
    Block c (64, 0.5f, 0.5f);
    run (strip, c, s);
    EXPECT_GT (c.left[63], 0.0f);
}

TEST (ChannelStrip, DriveIsBoundedAndNormalised)
{
    auto strip = prepared();
    // Drive 1 means a gain of 10, so a peak of 3 reaches the tanh as 30, deep in saturation.
    // Without the limiting, the output would stand far above 1.
    auto b = sine (4800, 200.0, 3.0f);
    ql::StripSettings s;
    s.drv = 1.0f;
    run (strip, b, s);
    // tanh (x g) / tanh (g) never exceeds 1 / tanh (10) in level.
    EXPECT_LE (peakFrom (b.left, 0), kCentre / std::tanh (10.0f) + 1.0e-5f);
    EXPECT_GT (peakFrom (b.left, 0), 0.9f);
}

TEST (ChannelStrip, ChorusDelaysAndItsIndexStaysWrapped)
{
    auto strip = prepared();
    ql::StripSettings s;
    s.cho = 1.0f; // mix 0.5

    // An impulse comes back 8 to 16 ms later at half level, spread over two taps.
    Block b (2048);
    b.left[0] = 1.0f;
    run (strip, b, s);
    // Half of the dry impulse passes at once, while the taps still read the empty delay line.
    EXPECT_NEAR (b.left[0], 0.5f * kCentre, 1.0e-5f);
    float echo = 0.0f;
    int at = -1;
    // The search skips the dry impulse at 0. The assignment inside the index stores the position
    // together with the level, so both belong to the same sample.
    for (int i = 1; i < 2048; ++i)
        if (std::abs (b.left[(size_t) i]) > echo)
            echo = std::abs (b.left[(size_t) (at = i)]);
    // 8 to 16 ms is 384 to 768 samples at 48 kHz. One sample of slack on each side covers the
    // interpolation between neighbours.
    EXPECT_GE (at, (int) (0.008 * kRate) - 1);
    EXPECT_LE (at, (int) (0.016 * kRate) + 1);
    EXPECT_GT (echo, 0.2f);

    // Hours of audio would overflow a counter that only grows; the index stays inside the line.
    long long total = 2048;
    Block noise (4096);
    juce::Random rng (7);
    for (int block = 0; block < 300; ++block)
    {
        for (size_t i = 0; i < 4096; ++i)
            noise.left[i] = noise.right[i] = rng.nextFloat() - 0.5f;
        // Lengths run from 4096 down to 4090, so the wrap falls at changing places in a block. The
        // index goes from 2048 to 2048 after the first block, then to 2047 after 4095 more
        // samples.
        const int n = 4096 - (block % 7);
        strip.process (noise.left.data(), noise.right.data(), n, s, nullptr, nullptr, nullptr, nullptr);
        total += n;
        ASSERT_GE (strip.getChorusWriteIndex(), 0);
        ASSERT_LT (strip.getChorusWriteIndex(), 4096);
        ASSERT_EQ (strip.getChorusWriteIndex(), (int) (total % 4096));
        ASSERT_TRUE (std::isfinite (noise.left[0]) && std::abs (noise.left[0]) < 2.0f);
    }
}

TEST (ChannelStrip, UnpreparedStripDoesNotTouchMissingLines)
{
    ql::ChannelStrip strip;
    ql::StripSettings s;
    // The chorus is asked for in full, so only the strip's own check keeps it out. Mixing with an
    // empty line would give half the level expected below.
    s.cho = 1.0f;
    Block b (512, 0.5f, 0.5f);
    run (strip, b, s);
    // No ramp yet, so the volume applies at once; the chorus stage waits for its lines.
    for (float v : b.left)
        ASSERT_FLOAT_EQ (v, 0.5f * kCentre);
}

namespace
{
// The strip as it was computed sample by sample, every stage behind its branch inside one loop:
// the reference the staged strip is held to.
class ReferenceStrip
{
public:
    // A power of two, so that masking with length - 1 wraps an index. The longest delay, 16 ms,
    // takes 1536 samples at 96 kHz and fits.
    static constexpr int chorusLength = 4096;

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        chorusLeft.assign ((size_t) chorusLength, 0.0f);
        chorusRight.assign ((size_t) chorusLength, 0.0f);
        chorusWrite = 0;
        chorusPhase = 0.0f;
        filterLeft.clear();
        filterRight.clear();
        // The ramp length is set in whole steps, 1323 at 44.1 kHz, and the gain then starts at 1,
        // so a first block at 0 dB has no ramp.
        gain.reset ((int) std::floor (newSampleRate * 0.03));
        gain.setCurrentAndTargetValue (1.0f);
    }

    void reset()
    {
        std::fill (chorusLeft.begin(), chorusLeft.end(), 0.0f);
        std::fill (chorusRight.begin(), chorusRight.end(), 0.0f);
        chorusWrite = 0;
        chorusPhase = 0.0f;
        filterLeft.clear();
        filterRight.clear();
        // The ramp jumps to its end instead of resuming part way, and the delay lines keep their
        // size, so processing can go on without another prepare.
        const float target = gain.getTargetValue();
        gain.setCurrentAndTargetValue (std::isfinite (target) ? target : 0.0f);
    }

    // Settings are worked out once per block; within it only the gain ramp and the chorus sweep
    // move. The signal goes through filter, drive, chorus, then width, pan and volume, and the
    // sends take that result.
    void process (float* left, float* right, int n, const ql::StripSettings& settings,
                  float* reverbLeft, float* reverbRight, float* delayLeft, float* delayRight)
    {
        using ql::clampOr;
        // Everything below reads this limited copy, not the caller's settings. Pan, for one, must
        // stay within -1 and 1 or the square roots further down would get a negative argument.
        ql::StripSettings s;
        s.cut = clampOr (settings.cut, 0.0f, 1.0f, 1.0f);
        s.drv = clampOr (settings.drv, 0.0f, 1.0f, 0.0f);
        s.cho = clampOr (settings.cho, 0.0f, 1.0f, 0.0f);
        s.wid = clampOr (settings.wid, 0.0f, 1.0f, 0.5f);
        s.vol = clampOr (settings.vol, ql::kMinVolumeDb, ql::kMaxVolumeDb, 0.0f);
        s.pan = clampOr (settings.pan, -1.0f, 1.0f, 0.0f);
        s.rvb = clampOr (settings.rvb, 0.0f, 1.0f, 0.0f);
        s.dly = clampOr (settings.dly, 0.0f, 1.0f, 0.0f);
        s.tone = clampOr (settings.tone, 0.0f, 4.0f, 1.0f);

        const float cutoff = std::pow (160.0f, juce::jlimit (0.0f, 1.0f, s.cut)) * 120.0f * s.tone;
        const bool filtering = cutoff < 18000.0f;
        if (filtering)
        {
            filterLeft.setup (sampleRate, cutoff, 0.15f);
            // The right filter takes over the left one's coefficients, while each channel keeps
            // its own running state.
            filterRight.setCoefficients (filterLeft.g, filterLeft.k);
        }

        const float driveGain = 1.0f + 9.0f * s.drv;
        // Dividing by tanh of the gain brings an input of 1 back to about 1 at every drive
        // setting.
        const float norm = std::tanh (driveGain);
        const bool driving = s.drv > 0.01f;

        // The squares of the two gains add up to about 2 at any pan: 0.99985 on each side in the
        // centre, 1.414 and 0 at the ends.
        const float panLeft = std::sqrt ((1.0f - s.pan) / 2.0f) * 1.414f;
        const float panRight = std::sqrt ((1.0f + s.pan) / 2.0f) * 1.414f;

        const float targetGain = s.vol > -60.0f ? std::pow (10.0f, s.vol / 20.0f) : 0.0f;
        // Only a changed target starts a ramp, so repeating the same volume block after block lets
        // a running one finish.
        if (! juce::approximatelyEqual (targetGain, gain.getTargetValue()))
            gain.setTargetValue (targetGain);

        const float mix = s.cho * 0.5f;
        // When the chorus is off the write index stands still, and the strip under test has to do
        // the same for the positions to match.
        const bool chorusing = mix > 0.001f && chorusLeft.size() == (size_t) chorusLength;
        const float phaseStep = (float) (0.55 / sampleRate);
        const float sr = (float) sampleRate;
        constexpr int mask = chorusLength - 1;

        const float sideGain = 2.0f * s.wid;
        const bool sendReverb = s.rvb > 0.001f && reverbLeft != nullptr && reverbRight != nullptr;
        const bool sendDelay = s.dly > 0.001f && delayLeft != nullptr && delayRight != nullptr;

        for (int i = 0; i < n; ++i)
        {
            float l = left[i], r = right[i];

            if (filtering)
            {
                l = filterLeft.processLowPass (l);
                r = filterRight.processLowPass (r);
            }

            if (driving)
            {
                l = ql::syn::tanhApprox (l * driveGain) / norm;
                r = ql::syn::tanhApprox (r * driveGain) / norm;
            }

            if (chorusing)
            {
                // The line stores the signal before the mix below, so echoes are not fed back into
                // it.
                chorusLeft[(size_t) chorusWrite] = l;
                chorusRight[(size_t) chorusWrite] = r;

                chorusPhase += phaseStep;
                if (chorusPhase > 1.0f)
                    chorusPhase -= 1.0f;
                const float a = 6.283185307f * chorusPhase;

                auto tap = [mask] (const std::vector<float>& line, float position)
                {
                    // A tap can reach back past the start of the line: write index 100 less 576
                    // samples is -476, which becomes 3620. The position must not be negative
                    // before the cast, which cuts towards zero. The masks let a tap beyond sample
                    // 4095 blend with sample 0.
                    while (position < 0.0f)
                        position += (float) chorusLength;
                    const int k = (int) position;
                    const float frac = position - (float) k;
                    const float x0 = line[(size_t) (k & mask)];
                    const float x1 = line[(size_t) ((k + 1) & mask)];
                    return x0 + (x1 - x0) * frac;
                };

                // The delay swings 4 ms around 12 ms. Sine on the left and cosine on the right
                // keep the channels a quarter of a cycle apart.
                const float tapLeft = tap (chorusLeft, (float) chorusWrite - (0.012f + 0.004f * std::sin (a)) * sr);
                const float tapRight = tap (chorusRight, (float) chorusWrite - (0.012f + 0.004f * std::cos (a)) * sr);

                l = tapLeft * mix + (1.0f - mix) * l;
                r = tapRight * mix + (1.0f - mix) * r;
                chorusWrite = (chorusWrite + 1) & mask;
            }

            // Each call moves the ramp on, so it is taken once per sample and shared by both
            // channels.
            const float g = gain.getNextValue();
            const float mid = (l + r) * 0.5f;
            const float side = (l - r) * 0.5f * sideGain;
            const float outL = panLeft * (mid + side) * g;
            const float outR = panRight * (mid - side) * g;
            left[i] = outL;
            right[i] = outR;

            if (sendReverb)
            {
                reverbLeft[i] += s.rvb * outL;
                reverbRight[i] += s.rvb * outR;
            }

            if (sendDelay)
            {
                delayLeft[i] += s.dly * outL;
                delayRight[i] += s.dly * outR;
            }
        }

        // The check comes after the sends were added to, so a bad block leaves its values there
        // although its output is silenced whole. The reset is needed because filters and delay
        // lines would otherwise carry a NaN into later blocks.
        finiteLastBlock = ql::allFinite (left, n) && ql::allFinite (right, n);
        if (! finiteLastBlock)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
            reset();
        }
    }

    int chorusWrite = 0;
    bool finiteLastBlock = true;

private:
    double sampleRate = 48000.0;
    ql::syn::Svf filterLeft, filterRight;
    std::vector<float> chorusLeft, chorusRight;
    float chorusPhase = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
};
}

// Equal bit for bit, or both not a number (a send takes what a bad block left in it).
bool same (float a, float b)
{
    // Any two NaNs count as equal, whatever their bits. Comparing the bits of other values also
    // tells 0 from -0, which == would not.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

// The strip runs stage by stage over a span; it computes what the one-loop strip computed: bit
// for bit (output, sends, chorus position, the silencing of a block that is not finite), except
// that the drive's tanh is a single-precision rational where the reference takes a double exp:
// with drive, the difference stays below -100 dB of the output's peak (measured -140 to -159 dB).
TEST (ChannelStrip, StagesMatchTheSampleBySampleStrip)
{
    struct Case
    {
        const char* name;
        ql::StripSettings first, second; // the second from the fifth block on
        bool sends;
        bool drives; // compared in dB, else bit for bit
    };
    auto settings = [] (float cut, float drv, float cho, float wid, float vol, float pan, float rvb, float dly, float tone)
    {
        ql::StripSettings s;
        s.cut = cut; s.drv = drv; s.cho = cho; s.wid = wid; s.vol = vol; s.pan = pan; s.rvb = rvb; s.dly = dly; s.tone = tone;
        return s;
    };
    const ql::StripSettings neutral;
    // Most pairs switch a stage or move it mid-stream. In the dark mood the cutoff goes from 9600
    // Hz to 24960 Hz, so the filter drops out; the second drive of 0.005 is under the 0.01 limit
    // and turns that stage off.
    const Case cases[] = {
        { "neutral", neutral, neutral, true, false },
        { "filter", settings (0.3f, 0, 0, 0.5f, 0, 0, 0, 0, 1), settings (0.6f, 0, 0, 0.5f, 0, 0, 0, 0, 0.8f), false, false },
        { "dark mood", settings (1, 0, 0, 0.5f, 0, 0, 0.2f, 0, 0.5f), settings (1, 0, 0, 0.5f, 0, 0, 0.2f, 0, 1.3f), true, false },
        { "drive", settings (1, 0.7f, 0, 0.5f, -3, 0.2f, 0, 0, 1), settings (1, 0.005f, 0, 0.5f, -3, 0.2f, 0, 0, 1), true, true },
        { "chorus", settings (1, 0, 0.8f, 0.9f, 0, -0.4f, 0.3f, 0.1f, 1), settings (1, 0, 0.3f, 0.1f, 0, 0.4f, 0.3f, 0.1f, 1), true, false },
        { "everything", settings (0.45f, 1, 1, 1, 6, -1, 1, 1, 2), settings (0.2f, 0.3f, 0.5f, 0, -12, 1, 0.5f, 0.7f, 0.7f), true, true },
        { "width and pan", settings (1, 0, 0, 0, -6, 0.7f, 0, 0.4f, 1), settings (1, 0, 0, 1, -6, -0.7f, 0.001f, 0.4f, 1), true, false },
        { "gain ramps", settings (1, 0, 0, 0.5f, -70, 0, 0.5f, 0.5f, 1), settings (1, 0, 0, 0.5f, 12, 0, 0.5f, 0.5f, 1), true, false },
        { "out of range", settings (7, -1, 3, 2, 100, 5, 2, -2, 9), settings (NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN), true, false },
    };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    // The first four blocks hold 806 samples, fewer than the shortest ramp of 1323, so the second
    // settings can arrive during a volume ramp. The infinity in block 6 comes 1087 samples later,
    // again before a new ramp has ended. Block 9 needs more than three samples for its NaN.
    const int sizes[] = { 512, 37, 1, 256, 1023, 64, 300, 7, 2048, 129, 511, 16 };

    for (const auto& c : cases)
    {
        for (double rate : rates)
        {
            ql::ChannelStrip strip;
            ReferenceStrip reference;
            strip.prepare (rate);
            reference.prepare (rate);
            juce::Random rng (11);
            double t = 0.0;
            float largestDifference = 0.0f, peak = 0.0f;

            for (int block = 0; block < (int) std::size (sizes); ++block)
            {
                const int n = sizes[block];
                Block in (n), send (n), echo (n);
                // Time runs on across blocks, so the tone has no jump at their edges. The channels
                // differ, which gives the width stage a side signal to work on.
                for (int i = 0; i < n; ++i, t += 1.0 / rate)
                {
                    const float tone = 0.6f * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * t);
                    in.left[(size_t) i] = tone + 0.3f * (rng.nextFloat() - 0.5f);
                    in.right[(size_t) i] = 0.8f * tone - 0.2f * (rng.nextFloat() - 0.5f);
                    send.left[(size_t) i] = send.right[(size_t) i] = 0.01f * (float) i;
                    echo.left[(size_t) i] = echo.right[(size_t) i] = -0.02f;
                }
                // The bad samples sit in the sixth and ninth blocks counted from zero, so the
                // blocks after them show both strips recovering alike.
                if (block == 6)
                    in.right[(size_t) (n / 2)] = std::numeric_limits<float>::infinity();
                if (block == 9)
                    in.left[3] = std::numeric_limits<float>::quiet_NaN();

                auto out = in, refOut = in;
                auto sendOut = send, refSend = send, echoOut = echo, refEcho = echo;
                const auto& s = block < 4 ? c.first : c.second;
                strip.process (out.left.data(), out.right.data(), n, s,
                               c.sends ? sendOut.left.data() : nullptr, c.sends ? sendOut.right.data() : nullptr,
                               c.sends ? echoOut.left.data() : nullptr, c.sends ? echoOut.right.data() : nullptr);
                reference.process (refOut.left.data(), refOut.right.data(), n, s,
                                   c.sends ? refSend.left.data() : nullptr, c.sends ? refSend.right.data() : nullptr,
                                   c.sends ? refEcho.left.data() : nullptr, c.sends ? refEcho.right.data() : nullptr);

                const std::string where = std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz, block "
                                        + std::to_string (block);
                ASSERT_EQ (strip.lastBlockWasFinite(), reference.finiteLastBlock) << where;
                ASSERT_EQ (strip.getChorusWriteIndex(), reference.chorusWrite) << where;
                auto expectSame = [&] (const Block& got, const Block& want, const char* what)
                {
                    for (size_t k = 0; k < got.left.size(); ++k)
                    {
                        // Only finite samples of a driven case get the tolerance. Where the
                        // reference is not finite, as in the sends of a bad block, the strict
                        // comparison still applies.
                        if (c.drives && std::isfinite (want.left[k]) && std::isfinite (want.right[k]))
                        {
                            largestDifference = std::max ({ largestDifference, std::abs (got.left[k] - want.left[k]),
                                                            std::abs (got.right[k] - want.right[k]) });
                            peak = std::max ({ peak, std::abs (want.left[k]), std::abs (want.right[k]) });
                            continue;
                        }
                        ASSERT_TRUE (same (got.left[k], want.left[k])) << where << ", " << what << " left " << k;
                        ASSERT_TRUE (same (got.right[k], want.right[k])) << where << ", " << what << " right " << k;
                    }
                };
                expectSame (out, refOut, "output");
                // When a case passes no sends, these copies must still equal what they were filled
                // with.
                expectSame (sendOut, refSend, "reverb send");
                expectSame (echoOut, refEcho, "delay send");
                // A failed ASSERT inside the lambda leaves only the lambda, so the test itself has
                // to stop here.
                if (::testing::Test::HasFailure())
                    return;
            }

            if (c.drives)
            {
                // The difference is judged relative to the peak gathered over the whole run, sends
                // included, so that peak must be well above silence. A limit of -100 dB allows a
                // hundred-thousandth of it, and -999 avoids the logarithm of zero when nothing
                // differs.
                ASSERT_GT (peak, 0.1f) << c.name;
                const double db = largestDifference > 0.0f ? 20.0 * std::log10 (largestDifference / peak) : -999.0;
                EXPECT_LT (db, -100.0) << c.name << " at " << rate << " Hz";
                std::printf ("strip %s at %d Hz: largest difference %.1f dB of the peak\n", c.name, (int) rate, db);
            }
        }
    }
}
