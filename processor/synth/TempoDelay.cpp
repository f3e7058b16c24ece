/*
 * Echoes the mono sum of the bus through two circular lines that feed each other, so the repeats
 * alternate sides. prepare sizes the lines; until then process adds nothing. Line contents, write
 * position and damping states carry over from block to block.
 */
#include "processor/synth/TempoDelay.h"
#include "processor/Finite.h"

#include <algorithm>
#include <cstdint>

namespace ql
{
void TempoDelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto length = (size_t) (std::uint64_t) (2.5 * newSampleRate);
    lineLeft.assign (length, 0.0f);
    lineRight.assign (length, 0.0f);
    position = 0;
    dampLeft = dampRight = 0.0f;
}

void TempoDelay::reset()
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    position = 0;
    dampLeft = dampRight = 0.0f;
}

int TempoDelay::delaySamples (double bpm) const
{
    const int length = (int) lineLeft.size();
    // Clamped before the conversion: the line is at most 2.5 s long.
    const double seconds = 45.0 / clampOr (bpm, 40.0, 1.0e6, 120.0);
    // Three sixteenths are 0.75 beat, hence 45 / bpm seconds: 120 bpm at 48 kHz gives 0.375 s, or
    // 18000 samples.
    const double d = std::min (seconds * sampleRate, (double) length);
    // Neither 0 nor the full length may come out: both would put the read position on the write
    // position.
    return std::clamp ((int) d, 1, std::max (1, length - 1));
}

void TempoDelay::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n, double bpm)
{
    if (lineLeft.empty())
        return;

    const int length = (int) lineLeft.size();
    const int d = delaySamples (bpm);
    const bool inputFinite = allFinite (inLeft, n) && allFinite (inRight, n);

    // Run by run between the wraps of the write and read positions, the state in locals: the
    // stores into the lines could otherwise alias it.
    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();
    float dampL = dampLeft, dampR = dampRight;
    int write = position;
    for (int i = 0; i < n;)
    {
        int read = write - d; // (write - d + length) modulo length, without a division
        if (read < 0)
            read += length;
        const int run = std::min (n - i, std::min (length - write, length - read));
        for (int j = 0; j < run; ++j)
        {
            // Read before the store and in step order: when the delay is shorter than the run,
            // later taps read what this loop has just written.
            const float tapL = lineL[read + j];
            const float tapR = lineR[read + j];
            dampL += (tapL - dampL) * 0.35f;
            dampR += (tapR - dampR) * 0.35f;
            // The input enters on the left alone. Each line takes the other's damped tap at 0.38,
            // while the output gets the taps undamped.
            lineL[write + j] = (inLeft[i + j] + inRight[i + j]) * 0.5f + 0.38f * dampR;
            lineR[write + j] = 0.38f * dampL;
            outLeft[i + j] += tapL;
            outRight[i + j] += tapR;
        }
        i += run;
        write += run;
        if (write >= length)
            write = 0;
    }
    position = write;
    dampLeft = dampL;
    dampRight = dampR;

    if (! inputFinite || ! std::isfinite (dampLeft) || ! std::isfinite (dampRight))
        reset();
}
}
