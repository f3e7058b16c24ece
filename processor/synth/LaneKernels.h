// The lane kernels, written once on the compiler's vector types and compiled by
// LaneKernelsSse2.cpp and LaneKernelsAvx2.cpp, each under its own namespace (LANE_TARGET) and
// with its own instruction set. Everything here has internal linkage: nothing compiled for AVX2
// can stand in for a baseline function at link time.
//
// The formulas are those of the scalar voices in Voice.cpp, operation for operation, so a lane
// computes what the scalar voice computes (AVX2 fuses some products and sums: a rounding apart).
#include "processor/synth/VoiceLanes.h"

#if ! defined (LANE_TARGET) || ! defined (LANE_BYTES)
 #error "define LANE_TARGET and LANE_BYTES (the vector width) before including LaneKernels.h"
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ql::syn::lanes::LANE_TARGET
{
namespace
{
// The lanes a vector holds: the eight of a group at once with AVX2, four at a time with SSE2
// (wider vectors than the instruction set has are split by the compiler, compares and selects
// element by element). Each kernel runs over the group's lanes W at a time.
constexpr int W = LANE_BYTES / 4;
typedef float vf __attribute__ ((vector_size (LANE_BYTES)));
typedef int vi __attribute__ ((vector_size (LANE_BYTES)));
typedef std::uint32_t vu __attribute__ ((vector_size (LANE_BYTES)));
typedef float vfh __attribute__ ((vector_size (LANE_BYTES / 2)));
typedef int vih __attribute__ ((vector_size (LANE_BYTES / 2)));
typedef double vdh __attribute__ ((vector_size (LANE_BYTES)));
typedef long long vlh __attribute__ ((vector_size (LANE_BYTES)));

#if LANE_BYTES == 32
 #define QL_WHOLE 0, 1, 2, 3, 4, 5, 6, 7
 #define QL_LOW 0, 1, 2, 3
 #define QL_HIGH 4, 5, 6, 7
#else
 #define QL_WHOLE 0, 1, 2, 3
 #define QL_LOW 0, 1
 #define QL_HIGH 2, 3
#endif

// W doubles as two halves: one vector twice the width would be split through the stack.
struct vd
{
    vdh lo, hi;
};

#define QL_LANE inline __attribute__ ((always_inline))

QL_LANE vf load (const float* p) { vf v; __builtin_memcpy (&v, p, sizeof v); return v; }
QL_LANE vi loadInt (const int* p) { vi v; __builtin_memcpy (&v, p, sizeof v); return v; }
QL_LANE vu loadSeed (const std::uint32_t* p) { vu v; __builtin_memcpy (&v, p, sizeof v); return v; }
QL_LANE vd loadDouble (const double* p)
{
    vd v;
    __builtin_memcpy (&v.lo, p, sizeof v.lo);
    __builtin_memcpy (&v.hi, p + W / 2, sizeof v.hi);
    return v;
}
QL_LANE void store (float* p, vf v) { __builtin_memcpy (p, &v, sizeof v); }
QL_LANE void storeInt (int* p, vi v) { __builtin_memcpy (p, &v, sizeof v); }
QL_LANE void storeSeed (std::uint32_t* p, vu v) { __builtin_memcpy (p, &v, sizeof v); }
QL_LANE void storeDouble (double* p, vd v)
{
    __builtin_memcpy (p, &v.lo, sizeof v.lo);
    __builtin_memcpy (p + W / 2, &v.hi, sizeof v.hi);
}
QL_LANE vf toFloat (vd v)
{
    const vfh lo = __builtin_convertvector (v.lo, vfh), hi = __builtin_convertvector (v.hi, vfh);
    return __builtin_shufflevector (lo, hi, QL_WHOLE);
}
QL_LANE vf splat (float x) { return vf {} + x; }
QL_LANE vi splatInt (int x) { return vi {} + x; }

constexpr float twoPi = 6.283185307f;

// p -= (int) p once it has reached 1, as the scalar wrapPhase.
QL_LANE vf wrapPhase (vf p)
{
    const vf whole = __builtin_convertvector (__builtin_convertvector (p, vi), vf);
    return p >= 1.0f ? p - whole : p;
}

// sin x for |x| up to a few hundred: reduced by multiples of pi/2 in three parts, then the
// minimax polynomials of sin and cos on |r| <= pi/4 (within a few float roundings of sinf).
QL_LANE vf sinOf (vf x)
{
    const vf scaled = x * 0.636619772f;
    const vi q = __builtin_convertvector (scaled + (scaled >= 0.0f ? splat (0.5f) : splat (-0.5f)), vi);
    const vf qf = __builtin_convertvector (q, vf);
    vf r = x - qf * 1.5703125f;
    r = r - qf * 4.837512969970703125e-4f;
    r = r - qf * 7.54978995489188216e-8f;
    const vf r2 = r * r;
    const vf s = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const vf c = 1.0f - 0.5f * r2
               + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    const vf result = (q & 1) != 0 ? c : s;
    return (q & 2) != 0 ? -result : result;
}

// exp (-t / tau) at the next sample, as ExpDecay::next.
QL_LANE vdh decayStep (vdh value, vdh factor)
{
    value *= factor;
    return value < 1.0e-30 ? vdh {} : value;
}

QL_LANE vf nextDecay (vd& value, vd factor)
{
    const vf v = toFloat (value);
    value.lo = decayStep (value.lo, factor.lo);
    value.hi = decayStep (value.hi, factor.hi);
    return v;
}

// Whether a decay has ended in every lane: it then stays 0 and gives 0, with no step needed.
QL_LANE bool decayEnded (const vd& value)
{
    bool ended = true;
    for (int l = 0; l < W / 2; ++l)
        ended = ended && value.lo[l] == 0.0 && value.hi[l] == 0.0;
    return ended;
}

// The next sine of a rotated phasor, as SineRotor::next.
QL_LANE void rotorStep (vdh& c, vdh& s, vdh rc, vdh rs)
{
    const vdh nc = c * rc - s * rs;
    s = s * rc + c * rs;
    c = nc;
}

QL_LANE vf nextRotor (vd& c, vd& s, vd rc, vd rs)
{
    rotorStep (c.lo, s.lo, rc.lo, rs.lo);
    rotorStep (c.hi, s.hi, rc.hi, rs.hi);
    return toFloat (s);
}

// The voices' noise generator, one per lane.
QL_LANE vf nextNoise (vu& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return __builtin_convertvector ((vi) seed, vf) * (1.0f / 2147483648.0f);
}

QL_LANE vf exp2Small (vf x)
{
    const vf y = x * 0.6931471806f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f)));
}

QL_LANE vf exp2Near (vf x)
{
    const vf y = x * 0.6931471806f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f + y * (1.0f / 120.0f + y * (1.0f / 720.0f))))));
}

// polyBlep (t, dt) with one division: the two ends of the cycle share it.
QL_LANE vf polyBlep (vf t, vf dt)
{
    const vi low = t < dt;
    const vf u = (low != 0 ? t : t - 1.0f) / dt;
    const vf rising = u + u - u * u - 1.0f;
    const vf falling = u * u + u + u + 1.0f;
    return low != 0 ? rising : (t > 1.0f - dt ? falling : vf {});
}

// The chunk samples at which some lane pulls its phasors back onto the unit circle.
QL_LANE void markRenormalisations (const int* offsets, int n, bool (&at)[kChunk])
{
    for (int i = 0; i < kChunk; ++i)
        at[i] = false;
    for (int l = 0; l < kLanes; ++l)
        if (offsets[l] < n)
            at[offsets[l]] = true;
}

// Records i as the end of every lane whose condition holds and that has not ended yet.
QL_LANE void markEnd (vi& endAt, vi condition, int i, int n)
{
    endAt = (condition != 0 && endAt == n) ? splatInt (i) : endAt;
}

// tan x for 0 < x < pi / 2, from the sine and cosine polynomials of sinOf.
QL_LANE vf tanOf (vf x)
{
    const vi q = __builtin_convertvector (x * 0.636619772f + 0.5f, vi);
    const vf qf = __builtin_convertvector (q, vf);
    vf r = x - qf * 1.5703125f;
    r = r - qf * 4.837512969970703125e-4f;
    r = r - qf * 7.54978995489188216e-8f;
    const vf r2 = r * r;
    const vf s = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const vf c = 1.0f - 0.5f * r2
               + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    return (q & 1) != 0 ? -c / s : s / c;
}

// Svf::setup and its gains for every window's cutoff, all lanes at once.
void superSawGains (SawLanes& s, int h)
{
    const float rate = s.sampleRate;
    const vf k = load (s.damping + h);
    for (int w = 0; w < (s.n + 15) / 16; ++w)
    {
        vf f = load (s.newCutoff[w] + h);
        f = f < 20.0f ? splat (20.0f) : f;
        f = f > 0.45f * rate ? splat (0.45f * rate) : f;
        const vf g = tanOf (f * (3.14159265358979f / rate));
        const vf a1 = 1.0f / (1.0f + g * (g + k));
        const vf a2 = g * a1;
        store (s.newGains[w][0] + h, g * a1);
        store (s.newGains[w][1] + h, 1.0f - g * a2);
        store (s.newGains[w][2] + h, g * a2);
        store (s.newGains[w][3] + h, 2.0f * a1 - 1.0f);
        store (s.newGains[w][4] + h, -2.0f * a2);
        store (s.newGains[w][5] + h, 2.0f * a2);
    }
}

// The saw kernels run on whole vectors (F = vf) and, on the wide path, also on half vectors
// (F = vfq) for groups of up to four voices, which would leave half of every vector idle.
typedef float vfq __attribute__ ((vector_size (16)));

template <typename F> using IntsOf = decltype (F {} < F {});

template <typename V, typename T>
QL_LANE V loadAs (const T* p) { V v; __builtin_memcpy (&v, p, sizeof v); return v; }
template <typename V, typename T>
QL_LANE void storeAs (T* p, V v) { __builtin_memcpy (p, &v, sizeof v); }

// exp2Small on either width.
template <typename F>
QL_LANE F exp2SmallOf (F x)
{
    const F y = x * 0.6931471806f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f)));
}

// The vibrato rotors of a whole vector of lanes, and of half a vector on the wide path.
struct SawRotors
{
    vd c, sn, rc, rs;
    SawRotors (const RotorLanes& r, int h)
        : c (loadDouble (r.c + h)), sn (loadDouble (r.s + h)), rc (loadDouble (r.rc + h)), rs (loadDouble (r.rs + h)) {}
    QL_LANE vf next() { return nextRotor (c, sn, rc, rs); }
    void storeTo (RotorLanes& r, int h) const
    {
        storeDouble (r.c + h, c);
        storeDouble (r.s + h, sn);
    }
};

#if LANE_BYTES == 32
struct SawRotorsHalf
{
    vdh c, sn, rc, rs;
    SawRotorsHalf (const RotorLanes& r, int h)
        : c (loadAs<vdh> (r.c + h)), sn (loadAs<vdh> (r.s + h)), rc (loadAs<vdh> (r.rc + h)), rs (loadAs<vdh> (r.rs + h)) {}
    QL_LANE vfq next()
    {
        rotorStep (c, sn, rc, rs);
        return __builtin_convertvector (sn, vfq);
    }
    void storeTo (RotorLanes& r, int h) const
    {
        storeAs (r.c + h, c);
        storeAs (r.s + h, sn);
    }
};
#endif

template <typename F, typename Rotors>
void superSawPitch (SawLanes& s, int h)
{
    const F from = loadAs<F> (s.vibratoFrom + h);
    const float isr = s.inverseSampleRate;
    const F settledConst = loadAs<F> (s.settledConst + h);
    const bool glides = s.anyGlide;

    if (! s.anyVibrato)
    {
        // No lane takes vibrato (its preset has none): the rotors are never read.
        for (int i = 0; i < s.n; ++i)
        {
            storeAs (s.perSampleStep[i] + h, (glides ? loadAs<F> (s.settledHz[i] + h) : settledConst) * isr);
            storeAs (s.vibratoValue[i] + h, F {});
        }
        return;
    }

    Rotors rotors (s.vibrato, h);
    for (int i = 0; i < s.n; ++i)
    {
        const F wave = rotors.next();
        const F vibrato = (F {} + (float) i) >= from ? 0.06f * wave : F {};
        // exp2Small (0) is exactly 1: a lane without vibrato keeps its settled frequency.
        const F f = (glides ? loadAs<F> (s.settledHz[i] + h) : settledConst) * exp2SmallOf (vibrato * (1.0f / 12.0f));
        storeAs (s.perSampleStep[i] + h, f * isr);
        storeAs (s.vibratoValue[i] + h, vibrato);
    }
    rotors.storeTo (s.vibrato, h);
}

// polyBlep (t, dt) given 1 / dt: a multiplication where the scalar voice divides (a rounding
// apart), so that a sample of five saws takes one division instead of five.
template <typename F>
QL_LANE F polyBlepInverse (F t, F dt, F inverseDt)
{
    const IntsOf<F> low = t < dt;
    const F u = (low != 0 ? t : t - 1.0f) * inverseDt;
    const F rising = u + u - u * u - 1.0f;
    const F falling = u * u + u + u + 1.0f;
    return low != 0 ? rising : (t > 1.0f - dt ? falling : F {});
}

// Whether any lane of a mask is set: the sign bits of its lanes, gathered in one instruction.
template <typename I>
QL_LANE bool anyLane (I mask)
{
#if LANE_BYTES == 32
    if constexpr (sizeof (I) == 32)
        return __builtin_ia32_movmskps256 ((vf) mask) != 0;
    else
#endif
        return __builtin_ia32_movmskps ((vfq) mask) != 0;
}

// The envelopes of the lanes (Envelope's stages, one per lane), stepped as getNextSample steps
// them: each sample adds the stage's rate and clamps the value into the stage's bounds, which
// gives the stage's end value where the stage ends; a stage ends where the value reaches its
// limits, which is rare enough to take a branch.
template <typename F>
struct SawEnvelopes
{
    using I = IntsOf<F>;
    I stage;
    F value, attackRate, decayRate, releaseRate, sustain;
    F delta, low, high, endLow, endHigh;

    QL_LANE void setBounds()
    {
        const F inf = F {} + __builtin_inff();
        const F one = F {} + 1.0f;
        const I isAttack = stage == 1, isDecay = stage == 2, isSustain = stage == 3, isRelease = stage == 4;
        delta = isAttack != 0 ? attackRate : (isDecay != 0 ? -decayRate : (isRelease != 0 ? -releaseRate : F {}));
        low = isAttack != 0 ? -inf : ((isDecay != 0 || isSustain != 0) ? sustain : F {});
        high = isAttack != 0 ? one : (isSustain != 0 ? sustain : ((isDecay != 0 || isRelease != 0) ? inf : F {}));
        endLow = isDecay != 0 ? sustain : (isRelease != 0 ? F {} : -inf);
        endHigh = isAttack != 0 ? one : inf;
    }

    // The next value of every lane; ends the stages that reach their limits (an attack at the top
    // is recorded in top, a release at the bottom ends the lane at sample i).
    QL_LANE F next (int i, int n, I& endAt, I& top)
    {
        F v = value + delta;
        v = v < low ? low : v;
        v = v > high ? high : v;
        value = v;
        const I ends = v <= endLow || v >= endHigh;
        if (__builtin_expect (anyLane (ends), 0))
        {
            top = (ends != 0 && stage == 1) ? I {} + 1 : top;
            endAt = (ends != 0 && stage == 4 && endAt == n) ? I {} + i : endAt;
            const I toDecay = I {} + 2, toSustain = I {} + 3;
            const I afterAttack = decayRate > 0.0f ? toDecay : toSustain;
            const I following = stage == 1 ? afterAttack : (stage == 2 ? toSustain : I {});
            stage = ends != 0 ? following : stage;
            setBounds();
        }
        return v;
    }
};

template <int Saws, typename F>
void superSawRun (SawLanes& s, LaneOutput& out, int h)
{
    using I = IntsOf<F>;

    // Every lane of a group has Saws saws: their shares of the two sums are constants (one saw
    // takes both whole, else even saws lean left and odd ones right), which leaves the
    // registers to the phases.
    F phase[kSawSlots], ratio[kSawSlots], inverseRatio[kSawSlots];
    for (int j = 0; j < Saws; ++j)
    {
        phase[j] = loadAs<F> (s.phase[j] + h);
        ratio[j] = loadAs<F> (s.ratio[j] + h);
        inverseRatio[j] = loadAs<F> (s.inverseRatio[j] + h);
    }

    F g[6];
    for (int j = 0; j < 6; ++j)
        g[j] = loadAs<F> (s.gains[j] + h);
    F ic1L = loadAs<F> (s.ic1Left + h), ic2L = loadAs<F> (s.ic2Left + h);
    F ic1R = loadAs<F> (s.ic1Right + h), ic2R = loadAs<F> (s.ic2Right + h);
    const I offset = loadAs<I> (s.updateOffset + h);
    const F level = loadAs<F> (s.level + h);

    // A sustained envelope is a plain gain for the chunk and keeps its value (as applying it to
    // a block does); an idle one gives 0 and ends its lane at once.
    SawEnvelopes<F> e;
    e.stage = loadAs<I> (s.envStage + h);
    e.value = loadAs<F> (s.envValue + h);
    e.attackRate = loadAs<F> (s.attackRate + h);
    e.decayRate = loadAs<F> (s.decayRate + h);
    e.releaseRate = loadAs<F> (s.releaseRate + h);
    e.sustain = loadAs<F> (s.sustainLevel + h);
    const I held = e.stage == 3 || e.stage == 0;
    const F heldValue = e.value;
    e.setBounds();
    I endAt = e.stage == 0 ? I {} : I {} + s.n;
    I top {};

    // The chunk samples at which some lane takes new filter gains.
    bool updates[16] {};
    for (int l = 0; l < kLanes; ++l)
        if (s.updateOffset[l] < 16)
            updates[s.updateOffset[l]] = true;

    for (int i = 0; i < s.n; ++i)
    {
        const F step = loadAs<F> (s.perSampleStep[i] + h);
        const F inverseStep = 1.0f / step;
        F sumL {}, sumR {};
        for (int j = 0; j < Saws; ++j)
        {
            const F inc = step * ratio[j];
            F ph = phase[j] + inc;
            ph = ph >= 1.0f ? ph - 1.0f : ph;
            phase[j] = ph;
            // The correction is 0 away from the wrap, where most samples of every lane are.
            F saw = 2.0f * ph - 1.0f;
            if (anyLane (ph < inc || ph > 1.0f - inc))
                saw = saw - polyBlepInverse (ph, inc, inverseStep * inverseRatio[j]);
            const float toLeft = Saws == 1 ? 1.0f : ((j & 1) == 0 ? 0.8f : 0.35f);
            const float toRight = Saws == 1 ? 1.0f : ((j & 1) == 0 ? 0.35f : 0.8f);
            sumL += toLeft * saw;
            sumR += toRight * saw;
        }

        if (updates[i & 15])
        {
            const I update = offset == (i & 15);
            const float (&fresh)[6][kLanes] = s.newGains[i >> 4];
            for (int j = 0; j < 6; ++j)
                g[j] = update != 0 ? loadAs<F> (fresh[j] + h) : g[j];
        }

        const F scale = e.next (i, s.n, endAt, top) * level;
        // Svf::processLowPass on both sides: gains low1, low2, lowX, band1, band2, bandX.
        const F m2L = g[0] * ic1L + g[1] * ic2L + g[2] * sumL;
        ic1L = g[3] * ic1L + g[4] * ic2L + g[5] * sumL;
        ic2L = 2.0f * m2L - ic2L;
        const F m2R = g[0] * ic1R + g[1] * ic2R + g[2] * sumR;
        ic1R = g[3] * ic1R + g[4] * ic2R + g[5] * sumR;
        ic2R = 2.0f * m2R - ic2R;

        storeAs (out.right[i] + h, m2R * scale);
        storeAs (out.left[i] + h, m2L * scale);
    }

    for (int j = 0; j < Saws; ++j)
        storeAs (s.phase[j] + h, phase[j]);
    for (int j = 0; j < 6; ++j)
        storeAs (s.gains[j] + h, g[j]);
    storeAs (s.ic1Left + h, ic1L);
    storeAs (s.ic2Left + h, ic2L);
    storeAs (s.ic1Right + h, ic1R);
    storeAs (s.ic2Right + h, ic2R);
    storeAs (s.envStage + h, e.stage);
    storeAs (s.envValue + h, held != 0 ? heldValue : e.value);
    storeAs (s.envTop + h, top);
    storeAs (out.endAt + h, endAt);
}

template <typename F>
void superSawOf (SawLanes& s, LaneOutput& out, int h)
{
    switch (s.saws)
    {
        case 1: return superSawRun<1, F> (s, out, h);
        case 2: return superSawRun<2, F> (s, out, h);
        case 3: return superSawRun<3, F> (s, out, h);
        case 4: return superSawRun<4, F> (s, out, h);
        case 5: return superSawRun<5, F> (s, out, h);
        case 6: return superSawRun<6, F> (s, out, h);
        default: return superSawRun<7, F> (s, out, h);
    }
}

// Tine: some lane has a tine level (electric pianos). Without one (bells) the tine's phase and
// decay still step, but its sine would only be multiplied by 0 and is left out.
template <bool Tine>
void fmRun (FmLanes& s, LaneOutput& out, int h)
{
    const vf step = load (s.step + h), ratio = load (s.modulatorRatio + h), depth = load (s.indexDepth + h);
    const vf tineLevel = load (s.tineLevel + h), velocity = load (s.velocity + h);
    vf carrier = load (s.phase[0] + h), modulator = load (s.phase[1] + h), tinePhase = load (s.phase[2] + h);
    vd index = loadDouble (s.index.value + h), tine = loadDouble (s.tine.value + h), amp = loadDouble (s.amp.value + h);
    const vd indexFactor = loadDouble (s.index.factor + h), tineFactor = loadDouble (s.tine.factor + h),
             ampFactor = loadDouble (s.amp.factor + h);
    const int n = s.n;
    vi endAt = splatInt (n);
    const bool tineEnded = decayEnded (tine);
    // The phases step by rounded products, as the scalar voice adds them: fused into the sums,
    // their rounding would differ every sample and the phases drift apart.
    const vf modulatorStep = ratio * step, tineStep = 7.0f * step;

    for (int i = 0; i < n; ++i)
    {
        const vf idx = 0.25f + depth * nextDecay (index, indexFactor);
        modulator = wrapPhase (modulator + modulatorStep);
        carrier = wrapPhase (carrier + step);
        vf g = sinOf (sinOf (twoPi * modulator) * idx + twoPi * carrier);

        // Bells carry a tine level of 0: their sum is left as it is.
        tinePhase = wrapPhase (tinePhase + tineStep);
        const vf t = tineEnded ? vf {} : nextDecay (tine, tineFactor);
        if (Tine)
            g += tineLevel * t * sinOf (twoPi * tinePhase);

        const vf decay = nextDecay (amp, ampFactor);
        const vf env = load (s.env[i] + h);
        markEnd (endAt, load (s.attacking[i] + h) == 0.0f && env * decay < 1.0e-4f, i, n);
        store (out.left[i] + h, env * decay * g * velocity * 0.2f);
    }

    store (s.phase[0] + h, carrier);
    store (s.phase[1] + h, modulator);
    store (s.phase[2] + h, tinePhase);
    storeDouble (s.index.value + h, index);
    storeDouble (s.tine.value + h, tine);
    storeDouble (s.amp.value + h, amp);
    storeInt (out.endAt + h, endAt);
}

void fm (FmLanes& s, LaneOutput& out, int h)
{
    bool tine = false;
    for (int l = h; l < h + W; ++l)
        tine = tine || s.tineLevel[l] != 0.0f;
    if (tine)
        fmRun<true> (s, out, h);
    else
        fmRun<false> (s, out, h);
}

template <int Partials>
void feltPianoRun (PianoLanes& s, LaneOutput& out, int h)
{
    vf rc[kPartials], rs[kPartials], x[kPartials], y[kPartials], amp[kPartials], decay[kPartials];
    for (int k = 0; k < Partials; ++k)
    {
        rc[k] = load (s.rotCos[k] + h);
        rs[k] = load (s.rotSin[k] + h);
        x[k] = load (s.x[k] + h);
        y[k] = load (s.y[k] + h);
        amp[k] = load (s.amp[k] + h);
        decay[k] = load (s.decay[k] + h);
    }
    vf hammer = load (s.hammer + h);
    const vf velocity = load (s.velocity + h);
    vu seed = loadSeed (s.seed + h);
    vd hammerDecay = loadDouble (s.hammerDecay.value + h);
    const vd hammerFactor = loadDouble (s.hammerDecay.factor + h);
    const int n = s.n;

    bool renormalises[kChunk];
    markRenormalisations (s.renormaliseOffset, n, renormalises);
    const vi renormaliseAt = loadInt (s.renormaliseOffset + h);
    const bool hammerEnded = decayEnded (hammerDecay);

    for (int i = 0; i < n; ++i)
    {
        vf sum {};
        for (int k = 0; k < Partials; ++k)
        {
            const vf ny = x[k] * rs[k] + y[k] * rc[k];
            x[k] = x[k] * rc[k] - y[k] * rs[k];
            y[k] = ny;
            sum += amp[k] * ny;
            amp[k] *= decay[k];
        }

        if (renormalises[i])
        {
            const vi due = renormaliseAt == splatInt (i);
            for (int k = 0; k < Partials; ++k)
            {
                const vf square = x[k] * x[k] + y[k] * y[k];
                vf len;
                for (int l = 0; l < W; ++l)
                    len[l] = __builtin_sqrtf (square[l]);
                const vi scale = due != 0 && len > 0.0f;
                x[k] = scale != 0 ? x[k] / len : x[k];
                y[k] = scale != 0 ? y[k] / len : y[k];
            }
        }

        hammer += (nextNoise (seed) - hammer) * 0.25f;
        store (s.hammerAfter[i] + h, hammer);

        const vf hd = hammerEnded ? vf {} : nextDecay (hammerDecay, hammerFactor);
        const vf env = load (s.env[i] + h);
        store (out.left[i] + h, env * (sum + hd * hammer * 0.4f * velocity) * velocity * 0.2f);
    }

    for (int k = 0; k < Partials; ++k)
    {
        store (s.x[k] + h, x[k]);
        store (s.y[k] + h, y[k]);
        store (s.amp[k] + h, amp[k]);
    }
    store (s.hammer + h, hammer);
    storeSeed (s.seed + h, seed);
    storeDouble (s.hammerDecay.value + h, hammerDecay);
    storeInt (out.endAt + h, splatInt (n));
}

void feltPiano (PianoLanes& s, LaneOutput& out, int h)
{
    switch (s.partials)
    {
        case 0:
        case 1: return feltPianoRun<1> (s, out, h);
        case 2: return feltPianoRun<2> (s, out, h);
        case 3: return feltPianoRun<3> (s, out, h);
        case 4: return feltPianoRun<4> (s, out, h);
        case 5: return feltPianoRun<5> (s, out, h);
        case 6: return feltPianoRun<6> (s, out, h);
        case 7: return feltPianoRun<7> (s, out, h);
        case 8: return feltPianoRun<8> (s, out, h);
        case 9: return feltPianoRun<9> (s, out, h);
        default: return feltPianoRun<10> (s, out, h);
    }
}

void vocal (VocalLanes& s, LaneOutput& out, int h)
{
    const vf noteHz = load (s.noteHz + h), depth = load (s.vibratoDepth + h), breath = load (s.breath + h);
    const vf velocity = load (s.velocity + h), from = load (s.vibratoFrom + h);
    const float isr = s.inverseSampleRate;
    vf phase = load (s.phase + h);
    vu seed = loadSeed (s.seed + h);
    vd c = loadDouble (s.vibrato.c + h), sn = loadDouble (s.vibrato.s + h);
    const vd rc = loadDouble (s.vibrato.rc + h), rs = loadDouble (s.vibrato.rs + h);
    vd scoopValue = loadDouble (s.scoop.value + h);
    const vd scoopFactor = loadDouble (s.scoop.factor + h);

    vf b0[3], b2[3], a1[3], a2[3], z1[3], z2[3];
    for (int j = 0; j < 3; ++j)
    {
        b0[j] = load (s.b0[j] + h);
        b2[j] = load (s.b2[j] + h);
        a1[j] = load (s.a1[j] + h);
        a2[j] = load (s.a2[j] + h);
        z1[j] = load (s.z1[j] + h);
        z2[j] = load (s.z2[j] + h);
    }

    vf source[kChunk];
    const bool scooped = decayEnded (scoopValue);
    for (int i = 0; i < s.n; ++i)
    {
        const vf scoop = -0.8f * (scooped ? vf {} : nextDecay (scoopValue, scoopFactor));
        const vf wave = nextRotor (c, sn, rc, rs);
        const vf vibrato = splat ((float) i) >= from ? wave * depth * 0.25f : vf {};
        const vf bend = scoop + vibrato;
        // exp2Near (0) is exactly 1, as the scalar voice's unbent frequency.
        const vf inc = noteHz * exp2Near (bend * (1.0f / 12.0f)) * isr;
        phase += inc;
        phase = phase >= 1.0f ? phase - 1.0f : phase;

        source[i] = 2.0f * phase - 1.0f - polyBlep (phase, inc) + nextNoise (seed) * breath;
    }

    // The formant filters in a pass of their own: the two halves together would not fit the
    // registers.
    for (int i = 0; i < s.n; ++i)
    {
        vf y[3];
        for (int j = 0; j < 3; ++j)
        {
            // Biquad::process of a band-pass (b1 = 0).
            y[j] = b0[j] * source[i] + z1[j];
            z1[j] = z2[j] - a1[j] * y[j];
            z2[j] = b2[j] * source[i] - a2[j] * y[j];
        }
        const vf formants = y[0] + 0.55f * y[1] + 0.28f * y[2];
        store (out.left[i] + h, load (s.env[i] + h) * formants * velocity * 0.5f);
    }

    store (s.phase + h, phase);
    storeSeed (s.seed + h, seed);
    storeDouble (s.vibrato.c + h, c);
    storeDouble (s.vibrato.s + h, sn);
    storeDouble (s.scoop.value + h, scoopValue);
    for (int j = 0; j < 3; ++j)
    {
        store (s.z1[j] + h, z1[j]);
        store (s.z2[j] + h, z2[j]);
    }
    storeInt (out.endAt + h, splatInt (s.n));
}

QL_LANE float sumOfLanes (vf v)
{
#if LANE_BYTES == 32
    typedef float vf4 __attribute__ ((vector_size (16)));
    const vf4 lo = __builtin_shufflevector (v, v, 0, 1, 2, 3), hi = __builtin_shufflevector (v, v, 4, 5, 6, 7);
    const vf4 a = lo + hi;
#else
    const vf a = v;
#endif
    const auto b = a + __builtin_shufflevector (a, a, 2, 3, 0, 1);
    return b[0] + b[1];
}

QL_LANE vf absOf (vf v) { return (vf) ((vi) v & 0x7fffffff); }

// [a0 + a1, a2 + a3, b0 + b1, b2 + b3] in each 128-bit half: the shuffles of one instruction each.
QL_LANE vf pairSums (vf a, vf b)
{
#if LANE_BYTES == 32
    return __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14) + __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
#else
    return __builtin_shufflevector (a, b, 0, 2, 4, 6) + __builtin_shufflevector (a, b, 1, 3, 5, 7);
#endif
}

// The sums of W rows, row r's in element r.
QL_LANE vf rowSums (const vf* rows)
{
#if LANE_BYTES == 32
    // Each half ends with the sums of its own four elements, rows 0-3 then 4-7 in each half.
    const vf x = pairSums (pairSums (rows[0], rows[1]), pairSums (rows[2], rows[3]));
    const vf y = pairSums (pairSums (rows[4], rows[5]), pairSums (rows[6], rows[7]));
    return __builtin_shufflevector (x, y, 0, 1, 2, 3, 8, 9, 10, 11) + __builtin_shufflevector (x, y, 4, 5, 6, 7, 12, 13, 14, 15);
#else
    return pairSums (pairSums (rows[0], rows[1]), pairSums (rows[2], rows[3]));
#endif
}

// Stereo: the lanes give both sides (else the left output feeds both).
template <bool Stereo>
void mixRun (LaneMix& m, const LaneOutput& out, float* left, float* right, int h)
{
    const vi take = loadInt (m.take + h) != 0;
    const vf gl = take != 0 ? load (m.gainLeft + h) : vf {}, gr = take != 0 ? load (m.gainRight + h) : vf {};
    const vf threshold = splat (1.0e-5f);
    vi loudUntil {};
    const int n = m.n;

    // W samples at a time: their W rows of lanes are summed side by side, so each sample adds
    // one element of a vector instead of reducing a row of its own.
    int i = 0;
    for (; i + W <= n; i += W)
    {
        vf rowsLeft[W], rowsRight[W];
        for (int k = 0; k < W; ++k)
        {
            const vf a = load (out.left[i + k] + h);
            const vf b = Stereo ? load (out.right[i + k] + h) : a;
            rowsLeft[k] = take != 0 ? a * gl : vf {};
            rowsRight[k] = take != 0 ? b * gr : vf {};
            const vi loud = Stereo ? (absOf (a) >= threshold || absOf (b) >= threshold) : absOf (a) >= threshold;
            loudUntil = loud != 0 ? splatInt (i + k + 1) : loudUntil;
        }
        store (left + i, load (left + i) + rowSums (rowsLeft));
        store (right + i, load (right + i) + rowSums (rowsRight));
    }

    for (; i < n; ++i)
    {
        const vf a = load (out.left[i] + h);
        const vf b = Stereo ? load (out.right[i] + h) : a;
        left[i] += sumOfLanes (take != 0 ? a * gl : vf {});
        right[i] += sumOfLanes (take != 0 ? b * gr : vf {});
        const vi loud = Stereo ? (absOf (a) >= threshold || absOf (b) >= threshold) : absOf (a) >= threshold;
        loudUntil = loud != 0 ? splatInt (i + 1) : loudUntil;
    }
    storeInt (m.loudUntil + h, loudUntil);
}

void mix (LaneMix& m, const LaneOutput& out, float* left, float* right, int h)
{
    if (m.stereo)
        mixRun<true> (m, out, left, right, h);
    else
        mixRun<false> (m, out, left, right, h);
}

void organ (OrganLanes& s, LaneOutput& out, int h)
{
    static constexpr float levels[7] = { 0.6f, 1.0f, 0.5f, 0.55f, 0.35f, 0.28f, 0.15f };
    const vf depth = load (s.percussionLevel + h), velocity = load (s.velocity + h);
    vd percussion = loadDouble (s.percussion.value + h);
    const vd percussionFactor = loadDouble (s.percussion.factor + h);
    const int n = s.n;

    bool renormalises[kChunk];
    markRenormalisations (s.renormaliseOffset, n, renormalises);

    for (int i = 0; i < n; ++i)
    {
        vf sum {}, third {};
        for (int k = 0; k < 7; ++k)
        {
            vd c = loadDouble (s.c[k] + h), sn = loadDouble (s.s[k] + h);
            const vf wave = nextRotor (c, sn, loadDouble (s.rc[k] + h), loadDouble (s.rs[k] + h));
            storeDouble (s.c[k] + h, c);
            storeDouble (s.s[k] + h, sn);
            sum += levels[k] * wave;
            if (k == 4)
                third = wave;
        }

        if (renormalises[i])
        {
            // SineRotor::renormalise for the lanes due at this sample.
            for (int l = h; l < h + W; ++l)
            {
                if (s.renormaliseOffset[l] != i)
                    continue;
                for (int k = 0; k < 7; ++k)
                {
                    const double len = __builtin_sqrt (s.c[k][l] * s.c[k][l] + s.s[k][l] * s.s[k][l]);
                    if (len > 0.0)
                    {
                        s.c[k][l] /= len;
                        s.s[k][l] /= len;
                    }
                }
            }
        }

        sum += nextDecay (percussion, percussionFactor) * third * depth;
        store (out.left[i] + h, load (s.env[i] + h) * sum * velocity * 0.1f);
    }

    storeDouble (s.percussion.value + h, percussion);
    storeInt (out.endAt + h, splatInt (n));
}

// Full: every lane of the W has a line of its own. Else the lanes without one read the first
// lane's line (their output is never mixed) and only the writes are tested.
template <bool Full>
void pluckRun (PluckLanes& s, LaneOutput& out, int h)
{
    float* line[W];
    for (int l = 0; l < W; ++l)
        line[l] = h + l < s.count ? s.line[h + l] : s.line[0];
    constexpr int mask = 4095;
    vi writeIndex = loadInt (s.writeIndex + h), exciteRemaining = loadInt (s.exciteRemaining + h);
    const vf period = load (s.period + h), loopGain = load (s.loopGain + h), damping = load (s.damping + h);
    const vf brightness = load (s.exciteBrightness + h), bodyLevel = load (s.bodyLevel + h), pickLevel = load (s.pickLevel + h);
    const vf velocity = load (s.velocity + h), releaseFactor = load (s.releaseFactor + h);
    const vi releasing = loadInt (s.releasing + h) != 0, pickUntil = loadInt (s.pickUntil + h);
    vf lastTap = load (s.lastTap + h), exciteNoise = load (s.exciteNoise + h), releaseLevel = load (s.releaseLevel + h);
    vu seed = loadSeed (s.seed + h);
    vf b0[2], b2[2], a1[2], a2[2], z1[2], z2[2];
    for (int j = 0; j < 2; ++j)
    {
        b0[j] = load (s.b0[j] + h);
        b2[j] = load (s.b2[j] + h);
        a1[j] = load (s.a1[j] + h);
        a2[j] = load (s.a2[j] + h);
        z1[j] = load (s.z1[j] + h);
        z2[j] = load (s.z2[j] + h);
    }
    const int n = s.n;
    vi endAt = splatInt (n);

    vf strings[kChunk], picks[kChunk];
    for (int i = 0; i < n; ++i)
    {
        vf readPos = __builtin_convertvector (writeIndex, vf) - period;
        readPos = readPos < 0.0f ? readPos + 4096.0f : readPos;
        const vi whole = __builtin_convertvector (readPos, vi);
        const vf frac = readPos - __builtin_convertvector (whole, vf);
        vf a {}, b {};
        for (int l = 0; l < W; ++l)
        {
            a[l] = line[l][whole[l] & mask];
            b[l] = line[l][(whole[l] + 1) & mask];
        }
        const vf tap = a + (b - a) * frac;

        vf sample = (1.0f - damping) * tap + damping * lastTap;
        lastTap = tap;

        // The excitation's noise and the pick's noise step the generator only where they sound.
        const vi exciting = exciteRemaining >= 1;
        exciteRemaining = exciting != 0 ? exciteRemaining - 1 : exciteRemaining;
        const vu excitedSeed = seed * 1664525u + 1013904223u;
        seed = exciting != 0 ? excitedSeed : seed;
        const vf exciteValue = __builtin_convertvector ((vi) excitedSeed, vf) * (1.0f / 2147483648.0f);
        exciteNoise = exciting != 0 ? exciteNoise + (exciteValue - exciteNoise) * brightness : exciteNoise;
        const vf excitation = exciting != 0 ? exciteNoise * velocity * 1.2f : vf {};
        sample = sample * loopGain + excitation;

        for (int l = 0; l < W; ++l)
            if (Full || h + l < s.count)
                line[l][writeIndex[l]] = sample[l];
        writeIndex = (writeIndex + 1) & mask;
        strings[i] = sample;

        const vi picking = splatInt (i) < pickUntil;
        const vu pickedSeed = seed * 1664525u + 1013904223u;
        seed = picking != 0 ? pickedSeed : seed;
        const vf pickValue = __builtin_convertvector ((vi) pickedSeed, vf) * (1.0f / 2147483648.0f);
        picks[i] = pickValue * pickLevel * 0.15f * velocity;
    }

    // The body, the pick and the release in a pass of their own: the string's state and the
    // body's together would not fit the registers.
    for (int i = 0; i < n; ++i)
    {
        const vf sample = strings[i];
        vf result = sample;
        vf y[2];
        for (int j = 0; j < 2; ++j)
        {
            y[j] = b0[j] * sample + z1[j];
            z1[j] = z2[j] - a1[j] * y[j];
            z2[j] = b2[j] * sample - a2[j] * y[j];
        }
        result = bodyLevel != 0.0f ? result + (0.9f * y[0] + 0.6f * y[1]) * bodyLevel : result;

        const vi picking = splatInt (i) < pickUntil;
        result = picking != 0 ? result + picks[i] : result;

        releaseLevel = releasing != 0 ? releaseLevel * releaseFactor : releaseLevel;
        markEnd (endAt, releasing != 0 && releaseLevel < 1.0e-4f, i, n);
        store (out.left[i] + h, result * releaseLevel * 0.5f);
    }

    storeInt (s.writeIndex + h, writeIndex);
    storeInt (s.exciteRemaining + h, exciteRemaining);
    store (s.lastTap + h, lastTap);
    store (s.exciteNoise + h, exciteNoise);
    store (s.releaseLevel + h, releaseLevel);
    storeSeed (s.seed + h, seed);
    for (int j = 0; j < 2; ++j)
    {
        store (s.z1[j] + h, z1[j]);
        store (s.z2[j] + h, z2[j]);
    }
    storeInt (out.endAt + h, endAt);
}

void pluck (PluckLanes& s, LaneOutput& out, int h)
{
    if (s.count <= 0 || s.line[0] == nullptr)
    {
        storeInt (out.endAt + h, splatInt (s.n));
        return;
    }
    if (h + W <= s.count)
        pluckRun<true> (s, out, h);
    else
        pluckRun<false> (s, out, h);
}

void sample (SampleLanes& s, LaneOutput& out, int h)
{
    vd position = loadDouble (s.position + h);
    const vd step = loadDouble (s.step + h);
    const vf velocity = load (s.velocity + h);
    const vi lastIndex = loadInt (s.last + h);
    const vdh lastLo = __builtin_convertvector (__builtin_shufflevector (lastIndex, lastIndex, QL_LOW), vdh);
    const vdh lastHi = __builtin_convertvector (__builtin_shufflevector (lastIndex, lastIndex, QL_HIGH), vdh);
    const int n = s.n;
    vi endAt = splatInt (n);

    for (int i = 0; i < n; ++i)
    {
        // The end: at or past length - 2, or before the start.
        const vlh outLo = position.lo >= lastLo || position.lo < 0.0;
        const vlh outHi = position.hi >= lastHi || position.hi < 0.0;
        const vih outLo32 = __builtin_convertvector (outLo, vih), outHi32 = __builtin_convertvector (outHi, vih);
        const vi ended = __builtin_shufflevector (outLo32, outHi32, QL_WHOLE);
        markEnd (endAt, ended, i, n);

        const vih wholeLo = __builtin_convertvector (position.lo, vih), wholeHi = __builtin_convertvector (position.hi, vih);
        const vdh fracLo = position.lo - __builtin_convertvector (wholeLo, vdh);
        const vdh fracHi = position.hi - __builtin_convertvector (wholeHi, vdh);
        const vf frac = toFloat (vd { fracLo, fracHi });
        vi whole = __builtin_shufflevector (wholeLo, wholeHi, QL_WHOLE);
        // Lanes that have ended read index 0: their result is not used.
        whole = ended != 0 ? vi {} : whole;

        vf a0, a1, c0, c1;
        for (int l = 0; l < W; ++l)
        {
            a0[l] = s.left[h + l][whole[l]];
            a1[l] = s.left[h + l][whole[l] + 1];
            c0[l] = s.right[h + l][whole[l]];
            c1[l] = s.right[h + l][whole[l] + 1];
        }
        const vf leftValue = a0 + (a1 - a0) * frac;
        const vf rightValue = c0 + (c1 - c0) * frac;
        position.lo += step.lo;
        position.hi += step.hi;

        const vf gain = load (s.env[i] + h) * velocity * 0.5f;
        store (out.left[i] + h, ended != 0 ? vf {} : gain * leftValue);
        store (out.right[i] + h, ended != 0 ? vf {} : gain * rightValue);
    }

    storeDouble (s.position + h, position);
    storeInt (out.endAt + h, endAt);
}

// tanhFloat of SynthDsp.h, eight at a time.
QL_LANE vf tanhOf (vf x)
{
    const float limit = 7.90531110763549805f;
    const vf c = x < -limit ? splat (-limit) : (x > limit ? splat (limit) : x);
    const vf x2 = c * c;
    vf p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = x2 * p + -8.60467152213735e-11f;
    p = x2 * p + 5.12229709037114e-08f;
    p = x2 * p + 1.48572235717979e-05f;
    p = x2 * p + 6.37261928875436e-04f;
    p = x2 * p + 4.89352455891786e-03f;
    p = c * p;
    vf q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = x2 * q + 2.26843463243900e-03f;
    q = x2 * q + 4.89352518554385e-03f;
    return p / q;
}

void shape808 (ShapeLanes& s)
{
    for (int i = 0; i < s.n; i += W)
    {
        const vf wave = sinOf (twoPi * load (s.phase + i));
        const vf y = tanhOf ((load (s.click + i) + wave) * s.drive) * s.norm;
        store (s.out + i, y * load (s.gain + i));
    }
}

// Keeps a value as rounded: no product is fused into the sum that follows it (the square waves'
// edges must fall on the samples where the scalar drums put them).
QL_LANE vf rounded (vf v)
{
    __asm__ ("" : "+x" (v));
    return v;
}

// A decay of the drum lanes within a chunk: stepped in float from its double value at the
// chunk's start, which then moves on by factor^n at once (a few roundings of the scalar decay,
// which steps in double sample by sample).
struct ChunkDecay
{
    vf value, factor;
};

QL_LANE ChunkDecay chunkDecay (const double* value, const double* factor)
{
    return { toFloat (loadDouble (value)), toFloat (loadDouble (factor)) };
}

QL_LANE vf nextChunkDecay (ChunkDecay& d)
{
    const vf v = d.value;
    d.value = v * d.factor;
    return v;
}

// x^e per double for e up to 127.
QL_LANE vdh powerOf (vdh x, vlh e)
{
    vdh r = vdh {} + 1.0;
    for (int bit = 0; bit < 7; ++bit)
    {
        r = (e & (1ll << bit)) != 0 ? r * x : r;
        x *= x;
    }
    return r;
}

// value x factor^e, and 0 below ExpDecay's floor.
QL_LANE void advanceDecay (double* value, const double* factor, vi e)
{
    vd v = loadDouble (value);
    const vd f = loadDouble (factor);
    const vlh eLo = __builtin_convertvector (__builtin_shufflevector (e, e, QL_LOW), vlh);
    const vlh eHi = __builtin_convertvector (__builtin_shufflevector (e, e, QL_HIGH), vlh);
    v.lo *= powerOf (f.lo, eLo);
    v.hi *= powerOf (f.hi, eHi);
    v.lo = v.lo < 1.0e-30 ? vdh {} : v.lo;
    v.hi = v.hi < 1.0e-30 ? vdh {} : v.hi;
    storeDouble (value, v);
}

// A sine rotor of the drum lanes: turned in float through the chunk from its double phasor,
// which then turns by n steps at once.
struct ChunkRotor
{
    vf c, s, rc, rs;
};

QL_LANE ChunkRotor chunkRotor (const RotorLanes& r, int h)
{
    return { toFloat (loadDouble (r.c + h)), toFloat (loadDouble (r.s + h)), toFloat (loadDouble (r.rc + h)),
             toFloat (loadDouble (r.rs + h)) };
}

QL_LANE vf nextChunkRotor (ChunkRotor& r)
{
    const vf c = r.c * r.rc - r.s * r.rs;
    r.s = r.s * r.rc + r.c * r.rs;
    r.c = c;
    return r.s;
}

QL_LANE void advanceRotorHalf (vdh& c, vdh& s, vdh rc, vdh rs, int n)
{
    vdh pc = vdh {} + 1.0, ps = vdh {};
    for (int bit = 0; bit < 7; ++bit)
    {
        if ((n & (1 << bit)) != 0)
        {
            const vdh t = pc * rc - ps * rs;
            ps = ps * rc + pc * rs;
            pc = t;
        }
        const vdh t = rc * rc - rs * rs;
        rs = 2.0 * rc * rs;
        rc = t;
    }
    const vdh t = c * pc - s * ps;
    s = s * pc + c * ps;
    c = t;
}

QL_LANE void advanceRotor (RotorLanes& r, int h, int n)
{
    vd c = loadDouble (r.c + h), s = loadDouble (r.s + h);
    const vd rc = loadDouble (r.rc + h), rs = loadDouble (r.rs + h);
    advanceRotorHalf (c.lo, s.lo, rc.lo, rs.lo, n);
    advanceRotorHalf (c.hi, s.hi, rc.hi, rs.hi, n);
    storeDouble (r.c + h, c);
    storeDouble (r.s + h, s);
}

// The drum kit's voices (see DrumLanes) in passes through the chunk, each stepping independent
// recurrences side by side: the noise, metal and filters; the tone; the sines, decays and their
// sum; the kick's shaping. The parts no lane of the group uses are left out.
void drumKit (DrumLanes& s, LaneOutput& out, int h)
{
    const int n = s.n;
    vf in[kChunk], t[kChunk];

    // Lanes that neither draw noise nor ring metal have no input to their filters (the ramp
    // reads the times of the first pass).
    bool anyInput = s.anySquare || s.anyRamp;
    for (int l = h; l < h + W; ++l)
        anyInput = anyInput || s.draws[l] > 0;
    if (! anyInput)
    {
        for (int i = 0; i < n; ++i)
            in[i] = vf {};
    }
    else
    {
        // The noise generator takes one step per draw: per lane, the step to the first draw
        // and the step over the whole sample (none, one or two draws), so that the sample's
        // seed is one multiplication from the last.
        vu seed = loadSeed (s.seed + h);
        const vi draws = loadInt (s.draws + h);
        const vu one = vu {} + 1u, none = vu {};
        const vu firstMul = draws >= 1 ? vu {} + 1664525u : one;
        const vu firstAdd = draws >= 1 ? vu {} + 1013904223u : none;
        const vu sampleMul = draws >= 2 ? vu {} + 1664525u * 1664525u : firstMul;
        const vu sampleAdd = draws >= 2 ? vu {} + (1013904223u * 1664525u + 1013904223u) : firstAdd;
        const vf g0 = load (s.noiseGain[0] + h), g1 = load (s.noiseGain[1] + h);

        const bool anyTime = s.anySquare || s.anyRamp, anySquare = s.anySquare, anyFilter = s.anyFilter;
        vd count = loadDouble (s.elapsed + h);
        const vd step = loadDouble (s.secondsPerSample + h);
        const vf hzA = load (s.squareHz[0] + h), hzB = load (s.squareHz[1] + h);
        const vf gA = load (s.squareGain[0] + h), gB = load (s.squareGain[1] + h), mixGain = load (s.squareMix + h);

        const vf fromFiltered = load (s.fromFiltered + h), fromNoise = load (s.fromNoise + h);
        vf b0[2], b1[2], b2[2], a1[2], a2[2], z1[2], z2[2];
        for (int j = 0; j < 2; ++j)
        {
            b0[j] = load (s.b0[j] + h);
            b1[j] = load (s.b1[j] + h);
            b2[j] = load (s.b2[j] + h);
            a1[j] = load (s.a1[j] + h);
            a2[j] = load (s.a2[j] + h);
            z1[j] = load (s.z1[j] + h);
            z2[j] = load (s.z2[j] + h);
        }

        for (int i = 0; i < n; ++i)
        {
            const vu a = seed * firstMul + firstAdd;
            const vu b = seed * sampleMul + sampleAdd;
            seed = b;
            const vf na = __builtin_convertvector ((vi) a, vf) * (1.0f / 2147483648.0f);
            const vf nb = __builtin_convertvector ((vi) b, vf) * (1.0f / 2147483648.0f);
            vf x = g0 * na + g1 * nb;

            if (anyTime)
            {
                count.lo += 1.0;
                count.hi += 1.0;
                t[i] = toFloat (vd { count.lo * step.lo, count.hi * step.hi });
            }
            if (anySquare)
            {
                const vf ca = rounded (hzA * t[i]), cb = rounded (hzB * t[i]);
                const vf fa = ca - __builtin_convertvector (__builtin_convertvector (ca, vi), vf);
                const vf fb = cb - __builtin_convertvector (__builtin_convertvector (cb, vi), vf);
                const vf sa = fa < 0.5f ? splat (1.0f) : splat (-1.0f);
                const vf sb = fb < 0.5f ? splat (1.0f) : splat (-1.0f);
                x = (sa * gA + sb * gB) * mixGain + x;
            }

            // The two filters in series (Biquad::process), or their input where no lane filters.
            if (anyFilter)
            {
                const vf y = b0[0] * x + z1[0];
                z1[0] = (b1[0] * x + z2[0]) - a1[0] * y;
                z2[0] = b2[0] * x - a2[0] * y;
                const vf x2 = fromFiltered * y + fromNoise * na;
                const vf y2 = b0[1] * x2 + z1[1];
                z1[1] = (b1[1] * x2 + z2[1]) - a1[1] * y2;
                z2[1] = b2[1] * x2 - a2[1] * y2;
                in[i] = y2;
            }
            else
            {
                in[i] = fromFiltered * x + fromNoise * na;
            }
        }

        storeSeed (s.seed + h, seed);
        for (int j = 0; j < 2; ++j)
        {
            store (s.z1[j] + h, z1[j]);
            store (s.z2[j] + h, z2[j]);
        }
    }

    {
        const bool anyTone = s.anyTone, anySine = s.anySine, anyClap = s.anyClap;
        const bool anyRamp = s.anyRamp, anyShape = s.anyShape;

        // The tone: a phase stepped by its swept frequency. The sweep's decay steps in double
        // as the scalar one: the phase sums every rounding of the frequency.
        vd pitch = loadDouble (s.pitch.value + h);
        const vd pitchFactor = loadDouble (s.pitch.factor + h);
        const vf sweep = load (s.sweep + h), base = load (s.sweepBase + h), hz = load (s.toneHz + h);
        const float rate = s.sampleRate;
        vf phase = load (s.phase + h);

        // The sines of fixed frequencies, as rotated phasors.
        ChunkRotor sine[2] = { chunkRotor (s.sine[0], h), chunkRotor (s.sine[1], h) };

        // The clap's bursts.
        ChunkDecay clap[4];
        vf clapStartValue[4];
        vi clapStartAt[4];
        for (int b = 0; b < 4; ++b)
        {
            clap[b] = chunkDecay (s.clap[b].value + h, s.clap[b].factor + h);
            clapStartValue[b] = toFloat (loadDouble (s.clapStartValue[b] + h));
            clapStartAt[b] = loadInt (s.clapStartAt[b] + h);
        }

        ChunkDecay body = chunkDecay (s.body.value + h, s.body.factor + h);
        ChunkDecay noise = chunkDecay (s.noise.value + h, s.noise.factor + h);
        ChunkDecay second = chunkDecay (s.second.value + h, s.second.factor + h);
        const vf sineLevel0 = load (s.sineLevel[0] + h), sineLevel1 = load (s.sineLevel[1] + h);
        const vf toneLevel = load (s.toneLevel + h), bodyLevel = load (s.bodyLevel + h);
        const vf noiseLevel0 = load (s.noiseLevel[0] + h), noiseLevel1 = load (s.noiseLevel[1] + h);
        const vf clapLevel = load (s.clapLevel + h), modSine = load (s.modSine + h), modConst = load (s.modConst + h);
        const vi ramp = loadInt (s.ramp + h) != 0, shape = loadInt (s.shape + h) != 0;
        const vf drive = load (s.drive + h), driveNorm = load (s.driveNorm + h), gain = load (s.gain + h);
        const vi endIndex = loadInt (s.endIndex + h);

        // The tone in a pass of its own: the division and the sine of one sample overlap the
        // phase's chain of the next.
        vf tone[kChunk];
        if (anyTone)
        {
            for (int i = 0; i < n; ++i)
            {
                // A drum's tone steps less than a cycle per sample: p - (int) p is p - 1 where
                // the phase has reached 1, a subtraction on the phase's chain instead of two
                // conversions.
                const vf freq = (sweep * nextDecay (pitch, pitchFactor) + base) * hz;
                phase += freq / rate;
                phase = phase >= 1.0f ? phase - 1.0f : phase;
                tone[i] = sinOf (twoPi * phase);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                tone[i] = vf {};
        }

        for (int i = 0; i < n; ++i)
        {
            vf sine0 {}, sine1 {}, clapSum {};
            if (anySine)
            {
                sine0 = nextChunkRotor (sine[0]);
                sine1 = nextChunkRotor (sine[1]);
            }
            if (anyClap)
            {
                // Each burst is 0 until its first sample, then decays; summed as the scalar clap.
                for (int b = 0; b < 4; ++b)
                {
                    clap[b].value = clapStartAt[b] == i ? clapStartValue[b] : clap[b].value;
                    const vf v = nextChunkDecay (clap[b]);
                    clapSum = b < 3 ? clapSum + v : clapSum + 0.8f * v;
                }
            }

            const vf bodyDecay = nextChunkDecay (body);
            const vf noiseDecay = nextChunkDecay (noise);
            const vf secondDecay = nextChunkDecay (second);
            const vf bodyPart = (sine0 * sineLevel0 + sine1 * sineLevel1 + tone[i] * toneLevel) * bodyDecay * bodyLevel;
            vf hitEnvelope = (noiseDecay * noiseLevel0 + secondDecay * noiseLevel1 + clapSum * clapLevel)
                           * (sine0 * modSine + modConst);
            if (anyRamp)
            {
                const vf r = t[i] / 0.006f;
                hitEnvelope = ramp != 0 ? hitEnvelope * (r < 1.0f ? r : splat (1.0f)) : hitEnvelope;
            }
            in[i] = bodyPart + in[i] * hitEnvelope;
        }

        // The kick's wave shaping, then the level and the end, in a pass of their own.
        if (anyShape)
            for (int i = 0; i < n; ++i)
                in[i] = shape != 0 ? tanhOf (in[i] * drive) * driveNorm : in[i];
        for (int i = 0; i < n; ++i)
            store (out.left[i] + h, splatInt (i) >= endIndex ? vf {} : in[i] * gain);

        // The double values move on by the chunk (a burst that began in it from its start).
        store (s.phase + h, phase);
        const vi all = splatInt (n);
        storeDouble (s.pitch.value + h, pitch);
        if (anySine)
            for (int j = 0; j < 2; ++j)
                advanceRotor (s.sine[j], h, n);
        if (anyClap)
        {
            for (int b = 0; b < 4; ++b)
            {
                const vi starts = clapStartAt[b] < n;
                double* value = s.clap[b].value + h;
                vd v = loadDouble (value);
                const vd start = loadDouble (s.clapStartValue[b] + h);
                const vlh sLo = __builtin_convertvector (__builtin_shufflevector (starts, starts, QL_LOW), vlh);
                const vlh sHi = __builtin_convertvector (__builtin_shufflevector (starts, starts, QL_HIGH), vlh);
                v.lo = sLo != 0 ? start.lo : v.lo;
                v.hi = sHi != 0 ? start.hi : v.hi;
                storeDouble (value, v);
                advanceDecay (value, s.clap[b].factor + h, starts != 0 ? all - clapStartAt[b] : all);
            }
        }
        advanceDecay (s.body.value + h, s.body.factor + h, all);
        advanceDecay (s.noise.value + h, s.noise.factor + h, all);
        advanceDecay (s.second.value + h, s.second.factor + h, all);
        storeInt (out.endAt + h, endIndex < n ? endIndex : splatInt (n));
    }
}

// Each kernel over the group's lanes, W at a time.
void mixAll (LaneMix& m, const LaneOutput& out, float* left, float* right)
{
    for (int h = 0; h < kLanes; h += W)
        mix (m, out, left, right, h);
}
void superSawPitchAll (SawLanes& s)
{
#if LANE_BYTES == 32
    if (s.count <= 4)
        return superSawPitch<vfq, SawRotorsHalf> (s, 0);
#endif
    for (int h = 0; h < s.count; h += W)
        superSawPitch<vf, SawRotors> (s, h);
}
void superSawGainsAll (SawLanes& s) { for (int h = 0; h < s.count; h += W) superSawGains (s, h); }
void superSawAll (SawLanes& s, LaneOutput& out)
{
    if (W > 4 && s.count <= 4)
        return superSawOf<vfq> (s, out, 0);
    for (int h = 0; h < s.count; h += W)
        superSawOf<vf> (s, out, h);
}
void fmAll (FmLanes& s, LaneOutput& out) { for (int h = 0; h < kLanes; h += W) fm (s, out, h); }
void feltPianoAll (PianoLanes& s, LaneOutput& out) { for (int h = 0; h < kLanes; h += W) feltPiano (s, out, h); }
void vocalAll (VocalLanes& s, LaneOutput& out) { for (int h = 0; h < kLanes; h += W) vocal (s, out, h); }
void organAll (OrganLanes& s, LaneOutput& out) { for (int h = 0; h < kLanes; h += W) organ (s, out, h); }
void pluckAll (PluckLanes& s, LaneOutput& out) { for (int h = 0; h < kLanes; h += W) pluck (s, out, h); }
void sampleAll (SampleLanes& s, LaneOutput& out) { for (int h = 0; h < kLanes; h += W) sample (s, out, h); }
// The drums skip the vectors that hold no voice.
void drumKitAll (DrumLanes& s, LaneOutput& out) { for (int h = 0; h < s.count; h += W) drumKit (s, out, h); }

constexpr LaneKernels kernels { mixAll, superSawPitchAll, superSawGainsAll, superSawAll, fmAll, feltPianoAll, vocalAll,
                                organAll, pluckAll, sampleAll, shape808, drumKitAll };
}
}

#pragma GCC diagnostic pop
