#pragma once

#include <algorithm>
#include <cmath>

namespace ql::syn
{
constexpr float twoPi = 6.283185307f;

// exp (-t / tau); exactly 0 once the float result has underflowed, without calling exp.
inline float decayExp (float t, float tau)
{
    const float x = t / tau;
    return x > 104.0f ? 0.0f : std::exp (-x);
}

// Equal-tempered frequency of a (possibly fractional) MIDI note, A4 = 440 Hz.
inline float midiToHz (double note)
{
    return (float) (440.0 * std::exp2 ((note - 69.0) / 12.0));
}

// Polynomial band-limited step correction for a naive saw at phase t (cycles) with increment dt.
inline float polyBlep (float t, float dt)
{
    if (t < dt)
    {
        const float u = t / dt;
        return u + u - u * u - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + u + u + 1.0f;
    }

    return 0.0f;
}

// Second-order section in transposed direct form II, a0 normalised to 1.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    // Band-pass with a 0 dB peak; keeps the filter state.
    void setBandPass (double sampleRate, double frequency, double q)
    {
        const double f = std::clamp (frequency, 10.0, 0.45 * sampleRate);
        const double w = 2.0 * 3.14159265358979323846 * f / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double n = 1.0 + alpha;
        b0 = (float) (alpha / n);
        b1 = 0.0f;
        b2 = (float) (-alpha / n);
        a1 = (float) (-2.0 * std::cos (w) / n);
        a2 = (float) ((1.0 - alpha) / n);
    }

    void setHighPass (double sampleRate, double frequency, double q)
    {
        const double f = std::clamp (frequency, 10.0, 0.45 * sampleRate);
        const double w = 2.0 * 3.14159265358979323846 * f / sampleRate;
        const double cw = std::cos (w);
        const double alpha = std::sin (w) / (2.0 * q);
        const double n = 1.0 + alpha;
        b0 = (float) ((1.0 + cw) / 2.0 / n);
        b1 = (float) (-(1.0 + cw) / n);
        b2 = b0;
        a1 = (float) (-2.0 * cw / n);
        a2 = (float) ((1.0 - alpha) / n);
    }

    void clear() { z1 = z2 = 0.0f; }

    // z1 = b1 x - a1 y + z2 with the input terms added first: the output feeds back through one
    // product and one subtraction only. Bit-identical for the band-passes (b1 = 0).
    float process (float x)
    {
        const float y = b0 * x + z1;
        z1 = (b1 * x + z2) - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Trapezoidal (zero-delay feedback) state-variable filter. Change g and k only through
// setup or setCoefficients, which keep the derived gains in step.
struct Svf
{
    float g = 0.5f, k = 1.4f;
    float ic1 = 0.0f, ic2 = 0.0f;

    void setup (double sampleRate, double frequency, float resonance)
    {
        const double f = std::clamp (frequency, 20.0, 0.45 * sampleRate);
        setCoefficients ((float) std::tan (3.14159265358979323846 * f / sampleRate),
                         2.0f - 1.9f * std::clamp (resonance, 0.0f, 0.95f));
    }

    // Takes g and k (from another filter's set-up) and works out the per-sample gains once.
    void setCoefficients (float newG, float newK)
    {
        g = newG;
        k = newK;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        deriveStateGains();
    }

    void clear() { ic1 = ic2 = 0.0f; }

    // m1 = a1 ic1 + a2 (x - ic2), m2 = ic2 + g m1, ic1 = 2 m1 - ic1, ic2 = 2 m2 - ic2, output m2,
    // with the terms multiplied out so that each new state is one sum of three products: the
    // state-to-state chain is three operations long instead of seven.
    float processLowPass (float x)
    {
        const float s1 = ic1, s2 = ic2;
        const float m2 = lowFrom1 * s1 + lowFrom2 * s2 + lowFromX * x;
        ic1 = band1From1 * s1 + band1From2 * s2 + band1FromX * x;
        ic2 = 2.0f * m2 - s2;
        return m2;
    }

    // The six per-sample gains in the order low1, low2, lowX, band1, band2, bandX, for code
    // that runs the filter elsewhere (the voice lanes).
    void getGains (float* gains) const
    {
        gains[0] = lowFrom1;
        gains[1] = lowFrom2;
        gains[2] = lowFromX;
        gains[3] = band1From1;
        gains[4] = band1From2;
        gains[5] = band1FromX;
    }

private:
    void deriveStateGains()
    {
        lowFrom1 = g * a1;
        lowFrom2 = 1.0f - g * a2;
        lowFromX = g * a2;
        band1From1 = 2.0f * a1 - 1.0f;
        band1From2 = -2.0f * a2;
        band1FromX = 2.0f * a2;
    }

    float a1 = 1.0f / (1.0f + 0.5f * (0.5f + 1.4f)), a2 = 0.5f * a1;
    float lowFrom1 = 0.5f * a1, lowFrom2 = 1.0f - 0.5f * a2, lowFromX = 0.5f * a2;
    float band1From1 = 2.0f * a1 - 1.0f, band1From2 = -2.0f * a2, band1FromX = 2.0f * a2;
};

// exp (-t / tau) at t = 1, 2, 3 ... samples, one multiplication per sample instead of an exp.
struct ExpDecay
{
    double value = 0.0, factor = 0.0;

    void start (double tau, double sampleRate)
    {
        factor = tau > 0.0 ? std::exp (-1.0 / (tau * sampleRate)) : 0.0;
        value = factor;
    }

    float next()
    {
        const float v = (float) value;
        value *= factor;
        if (value < 1.0e-30) // far below anything audible; stays 0 rather than going denormal
            value = 0.0;
        return v;
    }
};

// sin (2 pi f n / sampleRate) at n = 1, 2, 3 ... by rotating a phasor in double precision.
struct SineRotor
{
    double c = 1.0, s = 0.0, rc = 1.0, rs = 0.0;

    void start (double hz, double sampleRate)
    {
        const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
        rc = std::cos (w);
        rs = std::sin (w);
        c = 1.0;
        s = 0.0;
    }

    float next()
    {
        const double nc = c * rc - s * rs;
        s = s * rc + c * rs;
        c = nc;
        return (float) s;
    }

    // Pulls the phasor back onto the unit circle; call now and then on notes that last.
    void renormalise()
    {
        const double len = std::sqrt (c * c + s * s);
        if (len > 0.0)
        {
            c /= len;
            s /= len;
        }
    }
};

// 2^x for |x| below about 0.01 (vibrato-sized bends in octaves), exact to single precision.
inline float exp2Small (float x)
{
    const float y = x * 0.6931471806f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f)));
}

// 2^x for |x| up to 0.1 (bends of about a semitone, in octaves), to single precision: the Taylor
// series of e^y, y = x ln 2, to the sixth power (the rest is below 1e-10).
inline float exp2Near (float x)
{
    const float y = x * 0.6931471806f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f + y * (1.0f / 120.0f + y * (1.0f / 720.0f))))));
}

// sin x for |x| up to a few hundred, within a few float roundings of std::sin: reduced by
// multiples of pi/2 in three parts, then minimax polynomials of sin and cos on |r| <= pi/4.
inline float sinApprox (float x)
{
    const float scaled = x * 0.636619772f;
    const int q = (int) (scaled + (scaled >= 0.0f ? 0.5f : -0.5f));
    const float qf = (float) q;
    float r = x - qf * 1.5703125f;
    r = r - qf * 4.837512969970703125e-4f;
    r = r - qf * 7.54978995489188216e-8f;
    const float r2 = r * r;
    const float result = (q & 1) != 0
        ? 1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f))
        : r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    return (q & 2) != 0 ? -result : result;
}

// tanh in single precision without exp: a rational minimax fit (odd degree 13 over even
// degree 6) on |x| <= 7.9, past which tanh is 1 to within a float rounding.
inline float tanhFloat (float x)
{
    const float c = std::clamp (x, -7.90531110763549805f, 7.90531110763549805f);
    const float x2 = c * c;
    float p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = x2 * p + -8.60467152213735e-11f;
    p = x2 * p + 5.12229709037114e-08f;
    p = x2 * p + 1.48572235717979e-05f;
    p = x2 * p + 6.37261928875436e-04f;
    p = x2 * p + 4.89352455891786e-03f;
    p = c * p;
    float q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = x2 * q + 2.26843463243900e-03f;
    q = x2 * q + 4.89352518554385e-03f;
    return p / q;
}

// tanh to single precision at a fraction of the library's float tanh cost: one double exp.
inline float tanhApprox (float x)
{
    const double ax = std::abs ((double) x);
    if (ax < 1.0e-4)
        return x - x * x * x * (1.0f / 3.0f);
    if (ax > 10.0)
        return x > 0.0f ? 1.0f : -1.0f;
    const double e = std::exp (-2.0 * ax);
    const float r = (float) ((1.0 - e) / (1.0 + e));
    return x > 0.0f ? r : -r;
}
}
