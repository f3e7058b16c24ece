/*
 * Measures rendered test audio: whether it is finite, how loud it gets and what pitch it has. The
 * stereo versions of allFinite and peak combine the results of the single-channel ones.
 * estimatePitch works on one channel and compares the signal with delayed copies of itself.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace qltest
{
// Stereo audio rendered in a test.
struct StereoAudio
{
    // Both channels are expected to have the same length, as size() looks at left alone.
    std::vector<float> left, right;

    int size() const { return (int) left.size(); }
};

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

inline bool allFinite (const StereoAudio& a) { return allFinite (a.left) && allFinite (a.right); }

// Covers from up to but not including to; a negative or too large to means the end, and an empty
// range gives 0. A NaN loses each comparison and is skipped, so use allFinite to detect it.
inline float peak (const std::vector<float>& x, int from = 0, int to = -1)
{
    if (to < 0 || to > (int) x.size())
        to = (int) x.size();
    float p = 0.0f;
    for (int i = std::max (0, from); i < to; ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

inline float peak (const StereoAudio& a, int from = 0, int to = -1)
{
    return std::max (peak (a.left, from, to), peak (a.right, from, to));
}

// Fundamental frequency of x[from .. from + length) by the cumulative mean normalised
// difference (YIN): the first lag whose normalised difference dips below the threshold,
// refined by a parabola. Returns 0 when no period is found.
inline double estimatePitch (const std::vector<float>& x, int from, int length, double sampleRate,
                             double minHz = 40.0, double maxHz = 3000.0)
{
    const int maxLag = (int) (sampleRate / minHz);
    const int minLag = std::max (2, (int) (sampleRate / maxHz));
    // Leaves room for the longest delay: the highest index read is from + length - 2.
    const int window = length - maxLag - 2;
    if (window < 64 || from + length > (int) x.size())
        return 0.0;

    std::vector<double> d ((size_t) maxLag + 2, 0.0), cmnd ((size_t) maxLag + 2, 1.0);
    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (int j = 0; j < window; ++j)
        {
            const double diff = (double) x[(size_t) (from + j)] - (double) x[(size_t) (from + j + lag)];
            sum += diff * diff;
        }
        d[(size_t) lag] = sum;
    }

    double running = 0.0;
    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        running += d[(size_t) lag];
        // Silence keeps the running sum at 0; using 1.0 there avoids dividing by zero.
        cmnd[(size_t) lag] = running > 0.0 ? d[(size_t) lag] * lag / running : 1.0;
    }

    int best = -1;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (cmnd[(size_t) lag] < 0.15)
        {
            // Walks on to the bottom of the dip, since the first lag under the threshold is still
            // on its slope.
            while (lag + 1 <= maxLag && cmnd[(size_t) lag + 1] < cmnd[(size_t) lag])
                ++lag;
            best = lag;
            break;
        }
    }

    if (best < 0)
    {
        // With no lag below 0.15 the smallest value in range is taken, so unclear input still
        // gives a number.
        best = minLag;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (cmnd[(size_t) lag] < cmnd[(size_t) best])
                best = lag;
    }

    // Both neighbours exist: best lies between 2 and maxLag, and the array reaches maxLag + 1.
    const double a = cmnd[(size_t) best - 1], b = cmnd[(size_t) best], c = cmnd[(size_t) best + 1];
    const double denom = a - 2.0 * b + c;
    const double shift = std::abs (denom) > 1.0e-12 ? 0.5 * (a - c) / denom : 0.0;
    return sampleRate / ((double) best + std::clamp (shift, -1.0, 1.0));
}
}
