/*
 * Checks the audible behaviour of the tempo delay by sending one impulse through it and looking at
 * where the echoes land and how much they add up to. The helper feeds the impulse in blocks and
 * returns both outputs, which the tests then search for the first sound or sum over a span. A
 * delay needs prepare before it can echo, and one case covers what happens without it.
 */
#include "tests/TestSupport.h"

#include "processor/synth/TempoDelay.h"

#include <vector>

namespace
{
struct Echoes
{
    std::vector<float> left, right;
};

// An impulse on the left of the bus, processed in blocks of 512.
Echoes impulseResponse (ql::TempoDelay& delay, double bpm, int length)
{
    std::vector<float> inL ((size_t) length, 0.0f), inR ((size_t) length, 0.0f);
    inL[0] = 1.0f;
    Echoes out { std::vector<float> ((size_t) length, 0.0f), std::vector<float> ((size_t) length, 0.0f) };
    for (int i = 0; i < length; i += 512)
    {
        // The last block is whatever remains, so the length need not be a multiple of 512.
        const int n = std::min (512, length - i);
        delay.process (inL.data() + i, inR.data() + i, out.left.data() + i, out.right.data() + i, n, bpm);
    }
    return out;
}

// Returns -1 when nothing exceeds the threshold, which cannot be mistaken for a position.
int firstAbove (const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}

double sum (const std::vector<float>& x, int from, int to)
{
    double s = 0.0;
    for (int i = from; i < to; ++i)
        s += x[(size_t) i];
    return s;
}
}

TEST (TempoDelay, PingPongAtThreeSixteenths)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        ql::TempoDelay delay;
        delay.prepare (rate);
        // The cast truncates, so 44100 Hz gives 16537 rather than 16538; 48000 Hz gives exactly
        // 18000.
        const int d = (int) (45.0 / 120.0 * rate); // 0.375 s
        EXPECT_EQ (delay.delaySamples (120.0), d);
        const auto out = impulseResponse (delay, 120.0, 3 * d + 1000);

        // First repeat: on the left only, the mono bus at full level, undamped.
        EXPECT_EQ (firstAbove (out.left, 1.0e-6f), d);
        // The bus averages both sides, so a 1 on the left alone becomes 0.5.
        EXPECT_FLOAT_EQ (out.left[(size_t) d], 0.5f);
        // Next: on the right, 0.38 times the first, smeared by the damping (unit gain overall).
        EXPECT_EQ (firstAbove (out.right, 1.0e-6f), 2 * d);
        // Damping spreads the echo over many samples but keeps their sum, so the gain is read from
        // the sum, 0.19, and not from a peak.
        EXPECT_NEAR (sum (out.right, 2 * d, 3 * d), 0.38 * 0.5, 1.0e-4);
        // Then the left again, another 0.38 down.
        EXPECT_NEAR (sum (out.left, 3 * d, 3 * d + 1000), 0.38 * 0.38 * 0.5, 1.0e-3);
        EXPECT_NEAR (sum (out.left, d + 1, 3 * d), 0.0, 1.0e-9);
    }
}

TEST (TempoDelay, SlowTemposPlayAs40)
{
    ql::TempoDelay delay;
    delay.prepare (48000.0);
    EXPECT_EQ (delay.delaySamples (20.0), 54000); // 1.125 s
    EXPECT_EQ (delay.delaySamples (40.0), 54000);
    EXPECT_EQ (delay.delaySamples (120.0), 18000);
    const auto slow = impulseResponse (delay, 20.0, 60000);
    EXPECT_EQ (firstAbove (slow.left, 1.0e-6f), 54000);
}

TEST (TempoDelay, UnpreparedDelayAddsNothing)
{
    ql::TempoDelay delay;
    std::vector<float> in (256, 1.0f), outL (256, 0.25f), outR (256, 0.25f);
    delay.process (in.data(), in.data(), outL.data(), outR.data(), 256, 120.0);
    EXPECT_EQ (outL, std::vector<float> (256, 0.25f));
    EXPECT_EQ (outR, std::vector<float> (256, 0.25f));
}
