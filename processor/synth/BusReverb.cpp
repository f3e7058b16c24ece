#include "processor/synth/BusReverb.h"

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

void fillSmoothed (juce::SmoothedValue<float>& v, float* out, int n) noexcept
{
    if (v.isSmoothing())
        for (int i = 0; i < n; ++i)
            out[i] = v.getNextValue();
    else
        std::fill (out, out + n, v.getTargetValue());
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
            total += (size_t) (comb[ch * 8 + i].size = sized (kCombTunings[i] + ch * kStereoSpread));
        for (int i = 0; i < 4; ++i)
            total += (size_t) (allPass[ch * 4 + i].size = sized (kAllPassTunings[i] + ch * kStereoSpread));
    }

    storage.assign (total, 0.0f);
    float* p = storage.data();
    chunkLimit = kChunk;
    auto place = [&p, this] (Delay& d)
    {
        d.data = p;
        p += d.size;
        chunkLimit = std::min (chunkLimit, d.size);
    };
    for (auto& d : comb)
        place (d);
    for (auto& d : allPass)
        place (d);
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
    fillSmoothed (damping, damp, n);
    fillSmoothed (feedback, feedbk, n);
    fillSmoothed (dryGain, dry, n);
    fillSmoothed (wetGain1, wet1, n);
    fillSmoothed (wetGain2, wet2, n);
    for (int i = 0; i < n; ++i)
    {
        undamp[i] = 1.0f - damp[i];
        input[i] = (left[i] + right[i]) * gain;
        outL[i] = 0.0f;
        outR[i] = 0.0f;
    }

    runCombs (n);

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

void BusReverb::runCombs (int n) noexcept
{
    // Read each comb's next n outputs: summed per channel in the combs' order, and kept
    // scaled by (1 - damping) for the filter.
    for (int k = 0; k < kCombs; ++k)
    {
        float* sum = k < 8 ? outL : outR;
        float* row = combRows[k];
        const float* scale = undamp;
        const auto& d = comb[k];
        forEachRun (d.data, d.size, d.pos, n, [sum, row, scale] (float* buf, int i0, int len)
        {
            int j = 0;
            for (; j + 4 <= len; j += 4)
            {
                const __m128 o = _mm_loadu_ps (buf + j);
                _mm_storeu_ps (sum + i0 + j, _mm_add_ps (_mm_loadu_ps (sum + i0 + j), o));
                _mm_storeu_ps (row + i0 + j, _mm_mul_ps (o, _mm_loadu_ps (scale + i0 + j)));
            }
            for (; j < len; ++j)
            {
                const float o = buf[j];
                sum[i0 + j] += o;
                row[i0 + j] = o * scale[i0 + j];
            }
        });
    }

    // The damping filters, one lane per comb, four samples at a time: each group of four rows
    // is turned into samples, stepped, and turned back.
    __m128 state[4];
    for (int g = 0; g < 4; ++g)
        state[g] = _mm_load_ps (last + 4 * g);

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 d0 = _mm_set1_ps (damp[i]);
        const __m128 d1 = _mm_set1_ps (damp[i + 1]);
        const __m128 d2 = _mm_set1_ps (damp[i + 2]);
        const __m128 d3 = _mm_set1_ps (damp[i + 3]);
        for (int g = 0; g < 4; ++g)
        {
            float* r = &combRows[4 * g][i];
            __m128 x0 = _mm_load_ps (r);
            __m128 x1 = _mm_load_ps (r + kChunk);
            __m128 x2 = _mm_load_ps (r + 2 * kChunk);
            __m128 x3 = _mm_load_ps (r + 3 * kChunk);
            _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
            __m128 s = state[g];
            x0 = s = undenormalise (_mm_add_ps (x0, _mm_mul_ps (s, d0)));
            x1 = s = undenormalise (_mm_add_ps (x1, _mm_mul_ps (s, d1)));
            x2 = s = undenormalise (_mm_add_ps (x2, _mm_mul_ps (s, d2)));
            x3 = s = undenormalise (_mm_add_ps (x3, _mm_mul_ps (s, d3)));
            state[g] = s;
            _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
            _mm_store_ps (r, x0);
            _mm_store_ps (r + kChunk, x1);
            _mm_store_ps (r + 2 * kChunk, x2);
            _mm_store_ps (r + 3 * kChunk, x3);
        }
    }
    for (; i < n; ++i)
    {
        const __m128 d = _mm_set1_ps (damp[i]);
        for (int g = 0; g < 4; ++g)
        {
            float* r = &combRows[4 * g][i];
            alignas (16) float x[4] = { r[0], r[kChunk], r[2 * kChunk], r[3 * kChunk] };
            state[g] = undenormalise (_mm_add_ps (_mm_load_ps (x), _mm_mul_ps (state[g], d)));
            _mm_store_ps (x, state[g]);
            r[0] = x[0];
            r[kChunk] = x[1];
            r[2 * kChunk] = x[2];
            r[3 * kChunk] = x[3];
        }
    }
    for (int g = 0; g < 4; ++g)
        _mm_store_ps (last + 4 * g, state[g]);

    // Feed each comb: the input plus its filter's state times the feedback.
    for (int k = 0; k < kCombs; ++k)
    {
        const float* row = combRows[k];
        const float* in = input;
        const float* fb = feedbk;
        auto& d = comb[k];
        d.pos = forEachRun (d.data, d.size, d.pos, n, [row, in, fb] (float* buf, int i0, int len)
        {
            int j = 0;
            for (; j + 4 <= len; j += 4)
            {
                const __m128 t = _mm_add_ps (_mm_loadu_ps (in + i0 + j),
                                             _mm_mul_ps (_mm_loadu_ps (row + i0 + j), _mm_loadu_ps (fb + i0 + j)));
                _mm_storeu_ps (buf + j, undenormalise (t));
            }
            for (; j < len; ++j)
                buf[j] = undenormalise (in[i0 + j] + row[i0 + j] * fb[i0 + j]);
        });
    }
}
}
