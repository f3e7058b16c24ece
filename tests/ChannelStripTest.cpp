// Channel strip: filter bypass, drive, chorus, volume ramp, width, pan and sends, measured.
#include "tests/TestSupport.h"

#include "processor/synth/ChannelStrip.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr float kCentre = 0.70710677f * 1.414f; // pan 0: 0.99985 on each side

struct Block
{
    explicit Block (int n, float l = 0.0f, float r = 0.0f) : left ((size_t) n, l), right ((size_t) n, r) {}
    std::vector<float> left, right;
};

Block sine (int n, double hz, float level = 0.5f)
{
    Block b (n);
    for (int i = 0; i < n; ++i)
        b.left[(size_t) i] = b.right[(size_t) i] = level * (float) std::sin (2.0 * 3.14159265358979 * hz * i / kRate);
    return b;
}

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
        EXPECT_LT (peakFrom (b.left, 4800), 0.5f * kCentre * c.maxGain) << c.cut << " " << c.tone;
        EXPECT_GT (peakFrom (b.left, 4800), 0.0f);
    }
    // Low frequencies pass a closed-down filter.
    auto strip = prepared();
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
    s.vol = -60.0f;
    run (strip, b, s);
    const int ramp = 1440; // 30 ms at 48 kHz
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
    EXPECT_NEAR (b.left[0], 0.5f * kCentre, 1.0e-5f);
    float echo = 0.0f;
    int at = -1;
    for (int i = 1; i < 2048; ++i)
        if (std::abs (b.left[(size_t) i]) > echo)
            echo = std::abs (b.left[(size_t) (at = i)]);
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
    s.cho = 1.0f;
    Block b (512, 0.5f, 0.5f);
    run (strip, b, s);
    // No ramp yet, so the volume applies at once; the chorus stage waits for its lines.
    for (float v : b.left)
        ASSERT_FLOAT_EQ (v, 0.5f * kCentre);
}
