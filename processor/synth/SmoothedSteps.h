#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace ql
{
// A smoother's next n values into out, for loops that then run without a branch: its own steps
// while it ramps, else its value n times.
inline void fillSmoothed (juce::SmoothedValue<float>& v, float* out, int n) noexcept
{
    if (v.isSmoothing())
        for (int i = 0; i < n; ++i)
            out[i] = v.getNextValue();
    else
        std::fill (out, out + n, v.getTargetValue());
}
}
