// The delay bus runs between the wraps of its positions; it computes what the sample-by-sample
// loop computed, bit for bit, across tempo changes, odd blocks and a block that is not finite.
#include "tests/TestSupport.h"

#include "processor/Finite.h"
#include "processor/synth/TempoDelay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The delay as it was, one branch per sample for each wrap.
struct ReferenceDelay
{
    // Both lines hold 2.5 s, for example 110250 samples at 44100 Hz. This must run before process,
    // which indexes the lines without checking that they have any length.
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        const auto length = (size_t) (std::uint64_t) (2.5 * newSampleRate);
        lineLeft.assign (length, 0.0f);
        lineRight.assign (length, 0.0f);
        position = 0;
        dampLeft = dampRight = 0.0f;
    }

    void reset()
    {
        std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
        std::fill (lineRight.begin(), lineRight.end(), 0.0f);
        position = 0;
        dampLeft = dampRight = 0.0f;
    }

    // Three sixteenths last 45 / bpm seconds: 120 bpm at 44100 Hz gives 0.375 s, or 16537.5
    // samples, cut to 16537. The lower tempo limit of 40 caps the delay at 1.125 s, well inside
    // the line.
    int delaySamples (double bpm) const
    {
        const int length = (int) lineLeft.size();
        const double seconds = 45.0 / ql::clampOr (bpm, 40.0, 1.0e6, 120.0);
        const double d = std::min (seconds * sampleRate, (double) length);
        // A million bpm at 8000 Hz gives 0.36 samples, which the cast turns into 0; the clamp
        // raises it to 1 so that the tap never lands on the cell being written.
        return std::clamp ((int) d, 1, std::max (1, length - 1));
    }

    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n, double bpm)
    {
        const int length = (int) lineLeft.size();
        const int d = delaySamples (bpm);
        const bool inputFinite = ql::allFinite (inLeft, n) && ql::allFinite (inRight, n);

        for (int i = 0; i < n; ++i)
        {
            int r = position - d;
            // The delay is shorter than the line, so adding the length once is enough: position 10
            // less 16537 is -16527, which becomes 93723 in a line of 110250.
            if (r < 0)
                r += length;
            const float tapL = lineLeft[(size_t) r];
            const float tapR = lineRight[(size_t) r];
            dampLeft += (tapL - dampLeft) * 0.35f;
            dampRight += (tapR - dampRight) * 0.35f;
            // The input enters the left line alone and each line feeds the other, so repeats
            // alternate: left after d, right after 2 d, left after 3 d. The feedback is damped,
            // while the output gets the raw tap.
            lineLeft[(size_t) position] = (inLeft[i] + inRight[i]) * 0.5f + 0.38f * dampRight;
            lineRight[(size_t) position] = 0.38f * dampLeft;
            outLeft[i] += tapL;
            outRight[i] += tapR;

            if (++position >= length)
                position = 0;
        }

        // A bad input can still be waiting in the line when the block ends, with both damping
        // states finite, so the input check is needed as well. The reset comes after the block's
        // output has been written.
        if (! inputFinite || ! std::isfinite (dampLeft) || ! std::isfinite (dampRight))
            reset();
    }

    double sampleRate = 48000.0;
    std::vector<float> lineLeft, lineRight;
    int position = 0;
    float dampLeft = 0.0f, dampRight = 0.0f;
};

// Comparing the bits tells 0.0 from -0.0 and lets identical NaNs match, neither of which == does.
bool sameBits (float a, float b)
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}
}

TEST (TempoDelay, RunsMatchTheSampleBySampleDelay)
{
    // Tempos from a delay shorter than a block (a million bpm) through the clamp at 40 bpm to no
    // number; blocks of odd sizes.
    const double tempos[] = { 120.0, 97.3, 1.0e6, 3000.0, 40.0, 10.0, std::numeric_limits<double>::quiet_NaN(), 174.0 };
    const int sizes[] = { 512, 37, 1, 4096, 1023, 7, 2049, 300 };

    for (double rate : { 8000.0, 44100.0, 96000.0 })
    {
        ql::TempoDelay delay;
        ReferenceDelay reference;
        delay.prepare (rate);
        reference.prepare (rate);
        juce::Random rng (5);

        // Long enough to wrap the 2.5 s lines several times.
        for (int block = 0; block < 160; ++block)
        {
            const int n = sizes[block % (int) std::size (sizes)];
            // Each tempo holds for 20 blocks, so the 160 blocks go through the eight tempos once
            // while the sizes keep cycling.
            const double bpm = tempos[(block / 20) % (int) std::size (tempos)];
            std::vector<float> inL ((size_t) n), inR ((size_t) n), outL ((size_t) n), outR ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                inL[(size_t) i] = rng.nextFloat() - 0.5f;
                inR[(size_t) i] = 0.5f * (rng.nextFloat() - 0.5f);
                // The outputs start from a pattern that is not silent, so a delay that overwrote
                // them instead of adding would fail.
                outL[(size_t) i] = outR[(size_t) i] = 0.125f * (float) (i % 3);
            }
            // Block 70 has 2049 samples at 3000 bpm. At 44100 Hz the delay is 661 samples, so the
            // infinity from sample 1024 returns inside the block; at 96000 Hz it is about 1440, so
            // the infinity stays in the line.
            if (block == 70)
                inR[(size_t) (n / 2)] = std::numeric_limits<float>::infinity();
            auto refL = outL, refR = outR;

            delay.process (inL.data(), inR.data(), outL.data(), outR.data(), n, bpm);
            reference.process (inL.data(), inR.data(), refL.data(), refR.data(), n, bpm);

            const std::string where = std::to_string ((int) rate) + " Hz, block " + std::to_string (block);
            for (size_t i = 0; i < (size_t) n; ++i)
            {
                ASSERT_TRUE (sameBits (outL[i], refL[i])) << where << ", sample " << i;
                ASSERT_TRUE (sameBits (outR[i], refR[i])) << where << ", sample " << i;
            }
        }
    }
}
