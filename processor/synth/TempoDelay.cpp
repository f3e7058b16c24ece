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
    const double d = std::min (seconds * sampleRate, (double) length);
    return std::clamp ((int) d, 1, std::max (1, length - 1));
}

void TempoDelay::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n, double bpm)
{
    if (lineLeft.empty())
        return;

    const int length = (int) lineLeft.size();
    const int d = delaySamples (bpm);
    const bool inputFinite = allFinite (inLeft, n) && allFinite (inRight, n);

    for (int i = 0; i < n; ++i)
    {
        int r = position - d; // (position - d + length) modulo length, without a division
        if (r < 0)
            r += length;
        const float tapL = lineLeft[(size_t) r];
        const float tapR = lineRight[(size_t) r];
        dampLeft += (tapL - dampLeft) * 0.35f;
        dampRight += (tapR - dampRight) * 0.35f;
        lineLeft[(size_t) position] = (inLeft[i] + inRight[i]) * 0.5f + 0.38f * dampRight;
        lineRight[(size_t) position] = 0.38f * dampLeft;
        outLeft[i] += tapL;
        outRight[i] += tapR;

        if (++position >= length)
            position = 0;
    }

    if (! inputFinite || ! std::isfinite (dampLeft) || ! std::isfinite (dampRight))
        reset();
}
}
