#include "processor/synth/BusReverb.h"
#include "processor/synth/SmoothedSteps.h"

#include <emmintrin.h>

#include <algorithm>

// Every sum here is one of juce::Reverb's, with its operands rounded in the same order: no
// product may be fused into an addition (this file is built for the baseline instruction set,
// which has no fused multiply-add), and the denormal guard (+ 0.1 then - 0.1) must stay.
namespace ql
{
namespace
{
constexpr int kCombTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
constexpr int kAllPassTunings[] = { 556, 441, 341, 225 };
constexpr int kStereoSpread = 23;

inline __m128 undenormalise (__m128 x) noexcept
{
    const __m128 k = _mm_set1_ps (0.1f);
    return _mm_sub_ps (_mm_add_ps (x, k), k);
}

inline float undenormalise (float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

// The next n samples of a circular delay, as at most two runs split at its end:
// run (pointer into the delay, index in the chunk, length). Returns the position after them.
template <typename Run>
int forEachRun (float* data, int size, int pos, int n, Run&& run) noexcept
{
    for (int i = 0; i < n;)
    {
        const int len = std::min (n - i, size - pos);
        run (data + pos, i, len);
        i += len;
        pos += len;
        if (pos == size)
            pos = 0;
    }
    return pos;
}

}

BusReverb::BusReverb()
{
    // As juce::Reverb: the defaults are taken at once, then the rate of 44.1 kHz.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void BusReverb::setParameters (const Parameters& newParams)
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    const bool frozen = newParams.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParams;

    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;
    if (frozen)
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void BusReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    const int rate = (int) sampleRate;

    // A delay of no samples (a rate below a few hundred hertz) would have nothing to read.
    auto sized = [rate] (int tuning) { return std::max (1, (rate * tuning) / 44100); };
    size_t total = 0;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 8; ++i)
            total += (size_t) (kCopyBefore + (comb[ch * 8 + i].size = sized (kCombTunings[i] + ch * kStereoSpread)) + kCopyAfter);
        for (int i = 0; i < 4; ++i)
            total += (size_t) (allPass[ch * 4 + i].size = sized (kAllPassTunings[i] + ch * kStereoSpread));
    }

    storage.assign (total, 0.0f);
    float* p = storage.data();
    combsTooShortForQuads = false;
    for (auto& d : comb)
    {
        d.data = p + kCopyBefore;
        p += kCopyBefore + d.size + kCopyAfter;
        combsTooShortForQuads = combsTooShortForQuads || d.size < 8;
    }
    chunkLimit = kChunk;
    for (auto& d : allPass)
    {
        d.data = p;
        p += d.size;
        chunkLimit = std::min (chunkLimit, d.size);
    }
    reset();

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void BusReverb::reset() noexcept
{
    // Delays of zeros sound the same from any position: each starts again at its first sample.
    std::fill (storage.begin(), storage.end(), 0.0f);
    for (auto& d : comb)
        d.pos = 0;
    for (auto& d : allPass)
        d.pos = 0;
    std::fill (std::begin (last), std::end (last), 0.0f);
}

void BusReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);
    for (int off = 0; off < numSamples;)
    {
        const int n = std::min (chunkLimit, numSamples - off);
        processChunk (left + off, right + off, n);
        off += n;
    }
}

void BusReverb::processChunk (float* left, float* right, int n) noexcept
{
    const bool dampingRamps = damping.isSmoothing();
    fillSmoothed (damping, damp, n);
    fillSmoothed (feedback, feedbk, n);
    fillSmoothed (dryGain, dry, n);
    fillSmoothed (wetGain1, wet1, n);
    fillSmoothed (wetGain2, wet2, n);
    for (int i = 0; i < n; ++i)
    {
        undamp[i] = 1.0f - damp[i];
        input[i] = (left[i] + right[i]) * gain;
    }

    const int quads = combsTooShortForQuads ? 0 : n / 4;
    if (dampingRamps)
        combQuads<true> (quads);
    else
        combQuads<false> (quads);
    for (int i = 4 * quads; i < n; ++i)
        combSample (i);

    // The allpasses in series, each over the whole chunk: none is shorter than the chunk.
    for (int a = 0; a < kAllPasses; ++a)
    {
        float* out = a < 4 ? outL : outR;
        auto& d = allPass[a];
        d.pos = forEachRun (d.data, d.size, d.pos, n, [out] (float* buf, int i0, int len)
        {
            float* s = out + i0;
            int j = 0;
            for (; j + 4 <= len; j += 4)
            {
                const __m128 held = _mm_loadu_ps (buf + j);
                const __m128 in = _mm_loadu_ps (s + j);
                _mm_storeu_ps (buf + j, undenormalise (_mm_add_ps (in, _mm_mul_ps (held, _mm_set1_ps (0.5f)))));
                _mm_storeu_ps (s + j, _mm_sub_ps (held, in));
            }
            for (; j < len; ++j)
            {
                const float held = buf[j];
                const float in = s[j];
                buf[j] = undenormalise (in + held * 0.5f);
                s[j] = held - in;
            }
        });
    }

    for (int i = 0; i < n; ++i)
    {
        left[i] = outL[i] * wet1[i] + outR[i] * wet2[i] + left[i] * dry[i];
        right[i] = outR[i] * wet1[i] + outL[i] * wet2[i] + right[i] * dry[i];
    }
}

// Four samples of every comb, from the chunk's sample i. Each group of four combs is read as
// four rows of samples (summed per channel in the combs' order), turned into four samples of
// four lanes for the damping filters, turned back, and fed. A quad that touches a comb's end
// or its first three samples also keeps the copy past the end ("careful"); the others read and
// write at `at[k] + offset`.
template <bool dampingRamps, bool careful>
forcedinline void BusReverb::combQuad (int i, __m128* state, float* const* at, int offset) noexcept
{
    __m128 d0, d1, d2, d3;
    if constexpr (dampingRamps)
    {
        d0 = _mm_set1_ps (damp[i]);
        d1 = _mm_set1_ps (damp[i + 1]);
        d2 = _mm_set1_ps (damp[i + 2]);
        d3 = _mm_set1_ps (damp[i + 3]);
    }
    else
    {
        d0 = d1 = d2 = d3 = _mm_set1_ps (damp[0]);
    }
    const __m128 scale = _mm_loadu_ps (undamp + i);
    const __m128 in = _mm_loadu_ps (input + i);
    const __m128 fb = _mm_loadu_ps (feedbk + i);

    auto where = [&] (int k) -> float*
    {
        if constexpr (careful)
            return comb[k].data + comb[k].pos;
        else
            return at[k] + offset;
    };

    __m128 x[4][4];
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            x[g][k] = _mm_loadu_ps (where (4 * g + k));

    __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        sumL = _mm_add_ps (sumL, x[k / 4][k % 4]);
#pragma GCC unroll 8
    for (int k = 8; k < 16; ++k)
        sumR = _mm_add_ps (sumR, x[k / 4][k % 4]);
    _mm_storeu_ps (outL + i, sumL);
    _mm_storeu_ps (outR + i, sumR);

#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g)
    {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            x[g][k] = _mm_mul_ps (x[g][k], scale);
        _MM_TRANSPOSE4_PS (x[g][0], x[g][1], x[g][2], x[g][3]);
    }

    // The four groups' filters stepped together, a sample at a time.
    const __m128 dj[4] = { d0, d1, d2, d3 };
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
#pragma GCC unroll 4
        for (int g = 0; g < 4; ++g)
            x[g][j] = state[g] = undenormalise (_mm_add_ps (x[g][j], _mm_mul_ps (state[g], dj[j])));

#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g)
    {
        _MM_TRANSPOSE4_PS (x[g][0], x[g][1], x[g][2], x[g][3]);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            const __m128 feed = undenormalise (_mm_add_ps (in, _mm_mul_ps (x[g][k], fb)));
            float* to = where (4 * g + k);
            _mm_storeu_ps (to, feed);
            if constexpr (careful)
            {
                Delay& d = comb[4 * g + k];
                if (d.pos + 3 >= d.size)
                    _mm_storeu_ps (to - d.size, feed);
                if (d.pos < 3)
                    _mm_storeu_ps (to + d.size, feed);
                d.pos += 4;
                if (d.pos >= d.size)
                    d.pos -= d.size;
            }
        }
    }
}

template <bool dampingRamps>
void BusReverb::combQuads (int quads) noexcept
{
    __m128 state[4];
    for (int g = 0; g < 4; ++g)
        state[g] = _mm_load_ps (last + 4 * g);

    for (int q = 0; q < quads;)
    {
        // As many quads as no comb needs care for.
        int run = quads - q;
        for (const auto& d : comb)
            run = std::min (run, d.pos >= 3 ? (d.size - d.pos) / 4 : 0);
        if (run == 0)
        {
            combQuad<dampingRamps, true> (4 * q, state, nullptr, 0);
            ++q;
            continue;
        }
        float* at[kCombs];
        for (int k = 0; k < kCombs; ++k)
            at[k] = comb[k].data + comb[k].pos;
        for (int t = 0; t < run; ++t)
            combQuad<dampingRamps, false> (4 * (q + t), state, at, 4 * t);
        for (auto& d : comb)
            if ((d.pos += 4 * run) == d.size)
                d.pos = 0;
        q += run;
    }

    for (int g = 0; g < 4; ++g)
        _mm_store_ps (last + 4 * g, state[g]);
}

// One sample of every comb, as juce::Reverb steps them.
void BusReverb::combSample (int i) noexcept
{
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < kCombs; ++k)
    {
        Delay& d = comb[k];
        const float output = d.data[d.pos];
        (k < 8 ? sumL : sumR) += output;
        last[k] = undenormalise (output * undamp[i] + last[k] * damp[i]);
        const float feed = undenormalise (input[i] + last[k] * feedbk[i]);
        d.data[d.pos] = feed;
        if (d.pos < 3)
            d.data[d.pos + d.size] = feed;
        if (++d.pos == d.size)
            d.pos = 0;
    }
    outL[i] = sumL;
    outR[i] = sumR;
}
}
