#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ql
{
// Whether every sample of the span is a finite number. Reads the exponent bits (all ones for
// inf and NaN) as integers, which the compiler vectorises: checking a block costs far less
// than producing it.
inline bool allFinite (const float* x, int n)
{
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        any |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return any == 0;
}

// A value read from outside (a setting, a parameter) within lo..hi: infinities go to the
// nearer end, not a number gives the fallback (juce::jlimit would pass a NaN through).
inline float clampOr (float v, float lo, float hi, float fallback)
{
    if (std::isnan (v))
        return fallback;
    return v < lo ? lo : (hi < v ? hi : v);
}

inline double clampOr (double v, double lo, double hi, double fallback)
{
    if (std::isnan (v))
        return fallback;
    return v < lo ? lo : (hi < v ? hi : v);
}
}
