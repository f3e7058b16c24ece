/*
 * Applies a clip's edit to an audio buffer in place, keeping its length. The trim fractions select
 * a region, which is rebuilt slice by slice, optionally reversed as a whole, then either stretched
 * over the full loop or put back at its own position with silence around it. Fades, edge ramps and
 * gain follow. Each channel goes through the same steps, and its samples are overwritten only at
 * the end, so slices can read from anywhere in the original.
 */
#include "processor/AudioEdit.h"
#include "processor/Finite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ql
{
void applyAudioEdit (juce::AudioBuffer<float>& loop, const ClipEdit& edit)
{
    const int n = loop.getNumSamples();
    const int channels = loop.getNumChannels();
    // Shorter loops stay untouched; this also keeps the limit n - 32 below from going negative.
    if (n < 32 || channels < 1)
        return;

    // The fractions come from stored sessions: within 0..1 before any conversion to a sample
    // count (a float beyond the int range converts to nothing defined).
    const float ta = clampOr (edit.ta, 0.0f, 1.0f, 0.0f);
    const float tb = clampOr (edit.tb, 0.0f, 1.0f, 1.0f);
    const float fi = clampOr (edit.fi, 0.0f, 1.0f, 0.0f);
    const float fo = clampOr (edit.fo, 0.0f, 1.0f, 0.0f);
    const float gdb = clampOr (edit.gdb, kMinEditGainDb, kMaxEditGainDb, 0.0f);

    // Trim: a region of at least 32 samples.
    const int S = juce::jlimit (0, n - 32, (int) ((float) n * ta));
    // An end too close to or before the start gives the minimum region: n = 1000, ta = 0.5, tb =
    // 0.2 yields 500..532.
    int E = S + 32;
    const int trimEnd = (int) ((float) n * tb);
    if (trimEnd >= S + 32)
        E = juce::jmin (n, trimEnd);
    const int O = E - S;

    // Slices.
    int P, Q;
    if (edit.sl > 1)
    {
        P = juce::jmin (edit.sl, 16);
        Q = juce::jmin (O / P / 4, 64);
    }
    else
    {
        P = 2;
        Q = juce::jmin (O / 8, 64);
    }

    bool changed = false;
    for (int l = 0; l < juce::jmin (edit.sl, 16); ++l)
        if (edit.ord[l] != l || edit.reversed[l])
            changed = true;

    const bool covers = S == 0 && E == n;
    const int placedLength = edit.str ? n : O;
    const float gain = gdb > -100.0f ? std::pow (10.0f, gdb / 20.0f) : 0.0f;

    // An edit that changes nothing (the editor's own renders, most ideas) leaves every sample as
    // it is: each step below would copy it or multiply it by one.
    bool inPlace = covers && ! changed && ! edit.rev && ! edit.str && (int) ((float) n * fi) == 0
                   && (int) ((float) n * fo) == 0 && gain == 1.0f;
    // Without slices the copy loop still works in two halves, which the check above does not fully
    // cover.
    for (int j = 0; j < P && inPlace; ++j)
        inPlace = juce::jlimit (0, P - 1, edit.ord[j]) == j && ! edit.reversed[j];
    if (inPlace)
        return;

    std::vector<float> region ((size_t) O);
    std::vector<float> placed ((size_t) n);

    for (int ch = 0; ch < channels; ++ch)
    {
        float* data = loop.getWritePointer (ch);

        for (int j = 0; j < P; ++j)
        {
            // 64-bit products avoid overflow, and shared boundaries leave no gaps: O = 100, P = 3
            // gives 0, 33, 66, 100.
            const int from = (int) ((juce::int64) O * j / P);
            const int to = (int) ((juce::int64) O * (j + 1) / P);
            const int c = to - from;
            const int s = juce::jlimit (0, P - 1, edit.ord[j]);
            const int start = S + (int) ((juce::int64) O * s / P);

            for (int k = 0; k < c; ++k)
            {
                const int src = edit.reversed[j] ? start + c - 1 - k : start + k;
                float v = data[juce::jlimit (0, n - 1, src)];

                // Reordered pieces meet at unrelated samples, so each one ramps from and to zero.
                // Q is 0 for very short slices, hence the guard.
                if (changed && Q > 0)
                {
                    if (k < Q)
                        v *= (float) k / (float) Q;
                    if (k >= c - Q)
                        v *= (float) (c - 1 - k) / (float) Q;
                }
                region[(size_t) (from + k)] = v;
            }
        }

        // Runs after slicing, so a slice reversed on its own plays forwards again, at the mirrored
        // position.
        if (edit.rev)
            std::reverse (region.begin(), region.end());

        std::fill (placed.begin(), placed.end(), 0.0f);
        int placedStart;
        if (edit.str)
        {
            placedStart = 0;
            const double span = (double) juce::jmax (n - 1, 1);
            for (int k = 0; k < n; ++k)
            {
                // Maps the first and last output samples onto the region's ends; linear
                // interpolation fills between, so pitch shifts with the length.
                const double pos = (double) (O - 1) * k / span;
                const int i0 = juce::jmin ((int) pos, O - 1);
                const int i1 = juce::jmin (i0 + 1, O - 1);
                const float frac = (float) (pos - i0);
                placed[(size_t) k] = region[(size_t) i0] + (region[(size_t) i1] - region[(size_t) i0]) * frac;
            }
        }
        else
        {
            placedStart = S;
            std::copy (region.begin(), region.end(), placed.begin() + S);
        }

        float* r = placed.data() + placedStart;

        // Fade lengths are fractions of the whole loop, not the region, so they are capped at the
        // placed length.
        const int fadeIn = juce::jmin (placedLength, (int) ((float) n * fi));
        for (int i = 0; i < fadeIn; ++i)
            r[i] *= (float) i / (float) fadeIn;

        const int fadeOut = juce::jmin (placedLength, (int) ((float) n * fo));
        for (int i = 0; i < fadeOut; ++i)
            r[placedLength - fadeOut + i] *= 1.0f - (float) i / (float) fadeOut;

        // Here the region borders silence, so short ramps, multiplied onto the fades, soften its
        // edges.
        if (! edit.str && ! covers)
        {
            const int d = juce::jmin (placedLength / 4, 48);
            for (int i = 0; i < d; ++i)
            {
                r[i] *= (float) i / (float) d;
                r[placedLength - d + i] *= 1.0f - (float) i / (float) d;
            }
        }

        for (int i = 0; i < n; ++i)
            data[i] = placed[(size_t) i] * gain;
    }
}
}
