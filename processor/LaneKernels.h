// The lane kernels, written once on the compiler's vector types and compiled by
// LaneKernelsSse2.cpp and LaneKernelsAvx2.cpp, each under its own namespace (LANE_TARGET) and
// with its own instruction set. Everything here has internal linkage: nothing compiled for AVX2
// can stand in for a baseline function at link time.
//
// The formulas are those of the scalar voices in Voice.cpp, operation for operation, so a lane
// computes what the scalar voice computes (AVX2 fuses some products and sums: a rounding apart).
#include "processor/VoiceLanes.h"

#ifndef LANE_TARGET
 #error "define LANE_TARGET before including LaneKernels.h"
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ql::syn::lanes::LANE_TARGET
{
namespace
{
// Eight lanes of 32 bits, or four of 64 in vd4. A comparison gives -1 or 0 in each lane, and ?:
// picks lane by lane after computing both sides. A cast such as (vi) v keeps the bits, while
// __builtin_convertvector converts the values.
typedef float vf __attribute__ ((vector_size (32)));
typedef int vi __attribute__ ((vector_size (32)));
typedef std::uint32_t vu __attribute__ ((vector_size (32)));
typedef float vf4 __attribute__ ((vector_size (16)));
typedef double vd4 __attribute__ ((vector_size (32)));

// Eight doubles as two halves of four: a single 64-byte vector would be split through the stack.
struct vd
{
    vd4 lo, hi;
};

// Forced inlining keeps vectors out of real calls, where the way they are passed depends on the
// instruction set.
#define QL_LANE inline __attribute__ ((always_inline))

// The copies go through memcpy, so the pointers need no 32-byte alignment, but eight values must
// be there to read or write.
QL_LANE vf load (const float* p) { vf v; __builtin_memcpy (&v, p, sizeof v); return v; }
QL_LANE vi loadInt (const int* p) { vi v; __builtin_memcpy (&v, p, sizeof v); return v; }
QL_LANE vu loadSeed (const std::uint32_t* p) { vu v; __builtin_memcpy (&v, p, sizeof v); return v; }
QL_LANE vd loadDouble (const double* p)
{
    vd v;
    __builtin_memcpy (&v.lo, p, sizeof v.lo);
    __builtin_memcpy (&v.hi, p + 4, sizeof v.hi);
    return v;
}
QL_LANE void store (float* p, vf v) { __builtin_memcpy (p, &v, sizeof v); }
QL_LANE void storeInt (int* p, vi v) { __builtin_memcpy (p, &v, sizeof v); }
QL_LANE void storeSeed (std::uint32_t* p, vu v) { __builtin_memcpy (p, &v, sizeof v); }
QL_LANE void storeDouble (double* p, vd v)
{
    __builtin_memcpy (p, &v.lo, sizeof v.lo);
    __builtin_memcpy (p + 4, &v.hi, sizeof v.hi);
}
QL_LANE vf toFloat (vd v)
{
    const vf4 lo = __builtin_convertvector (v.lo, vf4), hi = __builtin_convertvector (v.hi, vf4);
    return __builtin_shufflevector (lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}
QL_LANE vf splat (float x) { return vf {} + x; }
QL_LANE vi splatInt (int x) { return vi {} + x; }

constexpr float twoPi = 6.283185307f;

// p -= (int) p once it has reached 1, as the scalar wrapPhase.
QL_LANE vf wrapPhase (vf p)
{
    // The conversion cuts towards zero, so several whole cycles go at once: 2.25 becomes 0.25.
    // Phases below 1, negative ones included, are left as they are.
    const vf whole = __builtin_convertvector (__builtin_convertvector (p, vi), vf);
    return p >= 1.0f ? p - whole : p;
}

// sin x for |x| up to a few hundred: reduced by multiples of pi/2 in three parts, then the
// minimax polynomials of sin and cos on |r| <= pi/4 (within a few float roundings of sinf).
QL_LANE vf sinOf (vf x)
{
    // q is the nearest number of quarter turns, since adding half with the sign of x before the
    // cut rounds to nearest. For x = 2, scaled is 1.273, q is 1 and r is 0.429, whose cosine 0.909
    // is sin 2.
    const vf scaled = x * 0.636619772f;
    const vi q = __builtin_convertvector (scaled + (scaled >= 0.0f ? splat (0.5f) : splat (-0.5f)), vi);
    const vf qf = __builtin_convertvector (q, vf);
    // The first part of pi/2 has few significant bits, so its product with a small qf is exact.
    // Subtracting pi/2 in one piece would lose the low bits of r.
    vf r = x - qf * 1.5703125f;
    r = r - qf * 4.837512969970703125e-4f;
    r = r - qf * 7.54978995489188216e-8f;
    const vf r2 = r * r;
    const vf s = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const vf c = 1.0f - 0.5f * r2
               + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    // Odd quarter turns take the cosine, and bit 1 flips the sign. This holds for negative q too:
    // -1 has both bits set and gives -cos r, which is sin (r - pi/2).
    const vf result = (q & 1) != 0 ? c : s;
    return (q & 2) != 0 ? -result : result;
}

// exp (-t / tau) at the next sample, as ExpDecay::next.
QL_LANE vd4 decayStep (vd4 value, vd4 factor)
{
    value *= factor;
    // Cutting to zero here keeps a long tail from ever reaching denormal numbers, which are slow
    // to compute with. Once zero, a lane stays zero.
    return value < 1.0e-30 ? vd4 {} : value;
}

QL_LANE vf nextDecay (vd& value, vd factor)
{
    // The value is read before it steps, so the first sample of a chunk uses exactly what the
    // previous chunk stored. nextRotor is the other way round and returns the sine after its step.
    const vf v = toFloat (value);
    value.lo = decayStep (value.lo, factor.lo);
    value.hi = decayStep (value.hi, factor.hi);
    return v;
}

// The next sine of a rotated phasor, as SineRotor::next.
QL_LANE void rotorStep (vd4& c, vd4& s, vd4 rc, vd4 rs)
{
    // The new cosine waits in nc because the sine's update still needs the old one.
    const vd4 nc = c * rc - s * rs;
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
    // The multiplication wraps at 32 bits, as the generator requires. The state is then read as a
    // signed number and scaled by 2^-31 into -1..1: 0x40000000 gives 0.5.
    seed = seed * 1664525u + 1013904223u;
    return __builtin_convertvector ((vi) seed, vf) * (1.0f / 2147483648.0f);
}

QL_LANE vf exp2Small (vf x)
{
    // The series of e^y to the third power, enough for superSawPitch: its x is at most 0.005,
    // where the first term left out is about 6e-12, far below float rounding.
    const vf y = x * 0.6931471806f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f)));
}

QL_LANE vf exp2Near (vf x)
{
    // Three more terms than exp2Small, for the wider bends in vocal, whose scoop alone starts at
    // -0.8 semitones, or x = -0.067.
    const vf y = x * 0.6931471806f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f + y * (1.0f / 120.0f + y * (1.0f / 720.0f))))));
}

// polyBlep (t, dt) with one division: the two ends of the cycle share it.
QL_LANE vf polyBlep (vf t, vf dt)
{
    // Both ends of the cycle use one u: t / dt just after the jump, (t - 1) / dt just before it.
    // With dt = 0.01 and t = 0.005, u is 0.5 and the result -0.25, which lifts a naive saw value
    // of -0.99 to -0.74. Lanes away from the jump get 0.
    const vi low = t < dt;
    const vf u = (low != 0 ? t : t - 1.0f) / dt;
    const vf rising = u + u - u * u - 1.0f;
    const vf falling = u * u + u + u + 1.0f;
    return low != 0 ? rising : (t > 1.0f - dt ? falling : vf {});
}

// Records i as the end of every lane whose condition holds and that has not ended yet.
QL_LANE void markEnd (vi& endAt, vi condition, int i, int n)
{
    // n stands for "not ended", so only the first hit counts: a condition true at 3 and again at 5
    // leaves 3. The loops go on computing after a lane has ended, and endAt alone tells where its
    // output stops.
    endAt = (condition != 0 && endAt == n) ? splatInt (i) : endAt;
}

// Fills perSampleStep, the cycles per sample that superSawRun reads, so it has to run first for
// each chunk. It also stores the vibrato of each sample in semitones, zero where none applies.
void superSawPitch (SawLanes& s)
{
    vd c = loadDouble (s.vibrato.c), sn = loadDouble (s.vibrato.s);
    const vd rc = loadDouble (s.vibrato.rc), rs = loadDouble (s.vibrato.rs);
    const vf from = load (s.vibratoFrom);
    const float isr = s.inverseSampleRate;
    const vf settledConst = load (s.settledConst);
    const bool glides = s.anyGlide;

    if (! s.anyVibrato)
    {
        // No lane takes vibrato (its preset has none): the rotors are never read.
        for (int i = 0; i < s.n; ++i)
        {
            store (s.perSampleStep[i], (glides ? load (s.settledHz[i]) : settledConst) * isr);
            store (s.vibratoValue[i], vf {});
        }
        return;
    }

    for (int i = 0; i < s.n; ++i)
    {
        // The rotor turns from the chunk's first sample in every lane, and only its use waits for
        // vibratoFrom. The peak of 0.06 semitones takes 440 Hz to about 441.5 Hz.
        const vf wave = nextRotor (c, sn, rc, rs);
        const vf vibrato = splat ((float) i) >= from ? 0.06f * wave : vf {};
        // exp2Small (0) is exactly 1: a lane without vibrato keeps its settled frequency.
        const vf f = (glides ? load (s.settledHz[i]) : settledConst) * exp2Small (vibrato * (1.0f / 12.0f));
        store (s.perSampleStep[i], f * isr);
        store (s.vibratoValue[i], vibrato);
    }

    storeDouble (s.vibrato.c, c);
    storeDouble (s.vibrato.s, sn);
}

// tan x for 0 < x < pi / 2, from the sine and cosine polynomials of sinOf.
QL_LANE vf tanOf (vf x)
{
    // x is positive, so adding 0.5 is enough to round, and q is 0 or 1. For x = 1.2, q is 1 and r
    // is -0.371, and -c / s gives 2.572, which is tan 1.2.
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
void superSawGains (SawLanes& s)
{
    const float rate = s.sampleRate;
    const vf k = load (s.damping);
    // One set of gains for each 16 samples, the last window perhaps partial: n = 40 gives 3. The
    // sets wait in newGains until superSawRun takes them at each lane's own offset.
    for (int w = 0; w < (s.n + 15) / 16; ++w)
    {
        vf f = load (s.newCutoff[w]);
        // The limits keep the argument of tanOf above zero and at most 0.45 pi, inside the range
        // it handles. At 48000 Hz the highest cutoff is 21600 Hz.
        f = f < 20.0f ? splat (20.0f) : f;
        f = f > 0.45f * rate ? splat (0.45f * rate) : f;
        const vf g = tanOf (f * (3.14159265358979f / rate));
        const vf a1 = 1.0f / (1.0f + g * (g + k));
        const vf a2 = g * a1;
        // The filter step is multiplied out in advance. Gains 0 to 2 weigh ic1, ic2 and the input
        // into the low-pass output, and 3 to 5 weigh the same three into the next ic1, so the
        // audio loop needs only products and sums.
        store (s.newGains[w][0], g * a1);
        store (s.newGains[w][1], 1.0f - g * a2);
        store (s.newGains[w][2], g * a2);
        store (s.newGains[w][3], 2.0f * a1 - 1.0f);
        store (s.newGains[w][4], -2.0f * a2);
        store (s.newGains[w][5], 2.0f * a2);
    }
}

// polyBlep (t, dt) given 1 / dt: a multiplication where the scalar voice divides (a rounding
// apart), so that a sample of five saws takes one division instead of five.
QL_LANE vf polyBlepInverse (vf t, vf dt, vf inverseDt)
{
    const vi low = t < dt;
    const vf u = (low != 0 ? t : t - 1.0f) * inverseDt;
    const vf rising = u + u - u * u - 1.0f;
    const vf falling = u * u + u + u + 1.0f;
    return low != 0 ? rising : (t > 1.0f - dt ? falling : vf {});
}

// The saw count is a template argument, so the inner loop has a fixed length and the shares are
// known when compiling. The state is held in locals during the chunk and written back at the end.
// perSampleStep and newGains must already be filled for this chunk.
template <int Saws>
void superSawRun (SawLanes& s, LaneOutput& out)
{
    // Every lane of a group has Saws saws: their shares of the two sums are constants (one saw
    // takes both whole, else even saws lean left and odd ones right), which leaves the
    // registers to the phases.
    vf phase[kSawSlots], ratio[kSawSlots], inverseRatio[kSawSlots];
    for (int j = 0; j < Saws; ++j)
    {
        phase[j] = load (s.phase[j]);
        ratio[j] = load (s.ratio[j]);
        inverseRatio[j] = load (s.inverseRatio[j]);
    }

    vf g[6];
    for (int j = 0; j < 6; ++j)
        g[j] = load (s.gains[j]);
    vf ic1L = load (s.ic1Left), ic2L = load (s.ic2Left), ic1R = load (s.ic1Right), ic2R = load (s.ic2Right);
    const vi offset = loadInt (s.updateOffset);
    const vf level = load (s.level);
    const vi held = loadInt (s.envHeld);
    const vf heldValue = load (s.envHeldValue);

    // The chunk samples at which some lane takes new filter gains.
    bool updates[16] {};
    // An offset recurs every 16 samples: 3 means new gains at 3, 19, 35 and so on. An offset of 16
    // or more means that the lane takes none in this chunk. Offsets must not be negative, since
    // they index the array.
    for (int l = 0; l < kLanes; ++l)
        if (s.updateOffset[l] < 16)
            updates[s.updateOffset[l]] = true;

    for (int i = 0; i < s.n; ++i)
    {
        const vf step = load (s.perSampleStep[i]);
        // The only division of the sample. Multiplied by a saw's inverseRatio it gives 1 / inc, so
        // step must not be zero.
        const vf inverseStep = 1.0f / step;
        vf sumL {}, sumR {};
        for (int j = 0; j < Saws; ++j)
        {
            const vf inc = step * ratio[j];
            vf ph = phase[j] + inc;
            // One subtraction is enough as long as inc stays below a whole cycle, unlike in
            // wrapPhase.
            ph = ph >= 1.0f ? ph - 1.0f : ph;
            phase[j] = ph;
            const vf saw = 2.0f * ph - 1.0f - polyBlepInverse (ph, inc, inverseStep * inverseRatio[j]);
            // With five saws the left sum takes 3 x 0.8 + 2 x 0.35 = 3.1 and the right 3 x 0.35 +
            // 2 x 0.8 = 2.65.
            const float toLeft = Saws == 1 ? 1.0f : ((j & 1) == 0 ? 0.8f : 0.35f);
            const float toRight = Saws == 1 ? 1.0f : ((j & 1) == 0 ? 0.35f : 0.8f);
            sumL += toLeft * saw;
            sumR += toRight * saw;
        }

        if (updates[i & 15])
        {
            // Only lanes whose offset falls on this sample change gains, and they do so before the
            // filter runs. For offset 3 at sample 35, i & 15 is 3 and i >> 4 picks window 2.
            const vi update = offset == splatInt (i & 15);
            const float (&fresh)[6][kLanes] = s.newGains[i >> 4];
            for (int j = 0; j < 6; ++j)
                g[j] = update != 0 ? load (fresh[j]) : g[j];
        }

        // A held lane takes one envelope value for the whole chunk and ignores its entries in env.
        const vf scale = (held != 0 ? heldValue : load (s.env[i])) * level;
        // Svf::processLowPass on both sides: gains low1, low2, lowX, band1, band2, bandX.
        const vf m2L = g[0] * ic1L + g[1] * ic2L + g[2] * sumL;
        // The order matters: the output above and this line both need the old ic1 and ic2, so ic2
        // is replaced last.
        ic1L = g[3] * ic1L + g[4] * ic2L + g[5] * sumL;
        ic2L = 2.0f * m2L - ic2L;
        const vf m2R = g[0] * ic1R + g[1] * ic2R + g[2] * sumR;
        ic1R = g[3] * ic1R + g[4] * ic2R + g[5] * sumR;
        ic2R = 2.0f * m2R - ic2R;

        store (out.right[i], m2R * scale);
        store (out.left[i], m2L * scale);
    }

    for (int j = 0; j < Saws; ++j)
        store (s.phase[j], phase[j]);
    for (int j = 0; j < 6; ++j)
        store (s.gains[j], g[j]);
    store (s.ic1Left, ic1L);
    store (s.ic2Left, ic2L);
    store (s.ic1Right, ic1R);
    store (s.ic2Right, ic2R);
    // No lane ends inside this loop, so all of them report the full chunk.
    storeInt (out.endAt, splatInt (s.n));
}

void superSaw (SawLanes& s, LaneOutput& out)
{
    // Any count outside 1 to 6 runs as seven saws.
    switch (s.saws)
    {
        case 1: return superSawRun<1> (s, out);
        case 2: return superSawRun<2> (s, out);
        case 3: return superSawRun<3> (s, out);
        case 4: return superSawRun<4> (s, out);
        case 5: return superSawRun<5> (s, out);
        case 6: return superSawRun<6> (s, out);
        default: return superSawRun<7> (s, out);
    }
}

// Two-operator FM with an added tine. The phases count cycles and become radians only at the
// sines, and wrapping them keeps the arguments small enough for sinOf.
void fm (FmLanes& s, LaneOutput& out)
{
    const vf step = load (s.step), ratio = load (s.modulatorRatio), depth = load (s.indexDepth);
    const vf tineLevel = load (s.tineLevel), velocity = load (s.velocity);
    vf carrier = load (s.phase[0]), modulator = load (s.phase[1]), tinePhase = load (s.phase[2]);
    vd index = loadDouble (s.index.value), tine = loadDouble (s.tine.value), amp = loadDouble (s.amp.value);
    const vd indexFactor = loadDouble (s.index.factor), tineFactor = loadDouble (s.tine.factor),
             ampFactor = loadDouble (s.amp.factor);
    const int n = s.n;
    vi endAt = splatInt (n);

    for (int i = 0; i < n; ++i)
    {
        // The modulation depth falls from 0.25 + depth towards 0.25, so the tone starts bright and
        // mellows without becoming a bare sine.
        const vf idx = 0.25f + depth * nextDecay (index, indexFactor);
        modulator = wrapPhase (modulator + ratio * step);
        carrier = wrapPhase (carrier + step);
        vf g = sinOf (sinOf (twoPi * modulator) * idx + twoPi * carrier);

        // Bells carry a tine level of 0: their sum is left as it is.
        tinePhase = wrapPhase (tinePhase + 7.0f * step);
        const vf t = nextDecay (tine, tineFactor);
        g += tineLevel * t * sinOf (twoPi * tinePhase);

        const vf decay = nextDecay (amp, ampFactor);
        const vf env = load (s.env[i]);
        // Attacking lanes are exempt because their envelope starts near zero and would end the
        // note at once. Otherwise an envelope of 0.5 with a decay of 0.0001 gives 0.00005 and ends
        // the lane.
        markEnd (endAt, load (s.attacking[i]) == 0.0f && env * decay < 1.0e-4f, i, n);
        store (out.left[i], env * decay * g * velocity * 0.2f);
    }

    store (s.phase[0], carrier);
    store (s.phase[1], modulator);
    store (s.phase[2], tinePhase);
    storeDouble (s.index.value, index);
    storeDouble (s.tine.value, tine);
    storeDouble (s.amp.value, amp);
    storeInt (out.endAt, endAt);
}

// Each partial is a point (x, y) turned by a fixed angle per sample, with y as its sine, so no
// sine is computed in the loop. Each amplitude is used first and then decayed.
template <int Partials>
void feltPianoRun (PianoLanes& s, LaneOutput& out)
{
    vf rc[kPartials], rs[kPartials], x[kPartials], y[kPartials], amp[kPartials], decay[kPartials];
    for (int k = 0; k < Partials; ++k)
    {
        rc[k] = load (s.rotCos[k]);
        rs[k] = load (s.rotSin[k]);
        x[k] = load (s.x[k]);
        y[k] = load (s.y[k]);
        amp[k] = load (s.amp[k]);
        decay[k] = load (s.decay[k]);
    }
    vf hammer = load (s.hammer);
    const vf velocity = load (s.velocity);
    vu seed = loadSeed (s.seed);
    vd hammerDecay = loadDouble (s.hammerDecay.value);
    const vd hammerFactor = loadDouble (s.hammerDecay.factor);
    const int n = s.n;

    // The chunk samples at which some lane pulls its phasors back onto the unit circle.
    bool renormalises[kChunk] {};
    // An offset of n or more means that the lane is not due in this chunk.
    for (int l = 0; l < kLanes; ++l)
        if (s.renormaliseOffset[l] < n)
            renormalises[s.renormaliseOffset[l]] = true;
    const vi renormaliseAt = loadInt (s.renormaliseOffset);

    for (int i = 0; i < n; ++i)
    {
        vf sum {};
        for (int k = 0; k < Partials; ++k)
        {
            // ny is kept aside because the new x still needs the old y.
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
                // Rounding in float lets the length drift a little with each turn, which would
                // slowly change the partial's level. A point at (0.6006, 0.8008) has length 1.001
                // and goes back to (0.6, 0.8).
                const vf square = x[k] * x[k] + y[k] * y[k];
                vf len;
                for (int l = 0; l < kLanes; ++l)
                    len[l] = __builtin_sqrtf (square[l]);
                // A lane whose point is at the origin has no length to divide by, and 0 / 0 would
                // put NaN in its state for good.
                const vi scale = due != 0 && len > 0.0f;
                x[k] = scale != 0 ? x[k] / len : x[k];
                y[k] = scale != 0 ? y[k] / len : y[k];
            }
        }

        // A one-pole low-pass that moves a quarter of the way to each new noise value. The
        // generator steps in every lane on every sample, even after the hammer has faded.
        hammer += (nextNoise (seed) - hammer) * 0.25f;
        store (s.hammerAfter[i], hammer);

        const vf hd = nextDecay (hammerDecay, hammerFactor);
        const vf env = load (s.env[i]);
        // Velocity acts once on the partials and twice on the hammer: at 0.5 the tone is halved
        // and the hammer noise quartered, so soft notes lose more of the knock.
        store (out.left[i], env * (sum + hd * hammer * 0.4f * velocity) * velocity * 0.2f);
    }

    for (int k = 0; k < Partials; ++k)
    {
        store (s.x[k], x[k]);
        store (s.y[k], y[k]);
        store (s.amp[k], amp[k]);
    }
    store (s.hammer, hammer);
    storeSeed (s.seed, seed);
    storeDouble (s.hammerDecay.value, hammerDecay);
    storeInt (out.endAt, splatInt (n));
}

void feltPiano (PianoLanes& s, LaneOutput& out)
{
    // A count of zero shares the one-partial loop, and anything outside 0 to 9 runs with ten.
    switch (s.partials)
    {
        case 0:
        case 1: return feltPianoRun<1> (s, out);
        case 2: return feltPianoRun<2> (s, out);
        case 3: return feltPianoRun<3> (s, out);
        case 4: return feltPianoRun<4> (s, out);
        case 5: return feltPianoRun<5> (s, out);
        case 6: return feltPianoRun<6> (s, out);
        case 7: return feltPianoRun<7> (s, out);
        case 8: return feltPianoRun<8> (s, out);
        case 9: return feltPianoRun<9> (s, out);
        default: return feltPianoRun<10> (s, out);
    }
}

// A saw with added breath noise drives three band-passes side by side, whose weighted sum forms
// the vowel. Pitch is worked out anew on every sample from the scoop and the vibrato.
void vocal (VocalLanes& s, LaneOutput& out)
{
    const vf noteHz = load (s.noteHz), depth = load (s.vibratoDepth), breath = load (s.breath);
    const vf velocity = load (s.velocity), from = load (s.vibratoFrom);
    const float isr = s.inverseSampleRate;
    vf phase = load (s.phase);
    vu seed = loadSeed (s.seed);
    vd c = loadDouble (s.vibrato.c), sn = loadDouble (s.vibrato.s);
    const vd rc = loadDouble (s.vibrato.rc), rs = loadDouble (s.vibrato.rs);
    vd scoopValue = loadDouble (s.scoop.value);
    const vd scoopFactor = loadDouble (s.scoop.factor);

    vf b0[3], b2[3], a1[3], a2[3], z1[3], z2[3];
    for (int j = 0; j < 3; ++j)
    {
        b0[j] = load (s.b0[j]);
        b2[j] = load (s.b2[j]);
        a1[j] = load (s.a1[j]);
        a2[j] = load (s.a2[j]);
        z1[j] = load (s.z1[j]);
        z2[j] = load (s.z2[j]);
    }

    for (int i = 0; i < s.n; ++i)
    {
        // The note starts 0.8 semitones flat when the decay begins at 1, and rises to pitch as it
        // fades.
        const vf scoop = -0.8f * nextDecay (scoopValue, scoopFactor);
        const vf wave = nextRotor (c, sn, rc, rs);
        const vf vibrato = splat ((float) i) >= from ? wave * depth * 0.25f : vf {};
        const vf bend = scoop + vibrato;
        // exp2Near (0) is exactly 1, as the scalar voice's unbent frequency.
        const vf inc = noteHz * exp2Near (bend * (1.0f / 12.0f)) * isr;
        phase += inc;
        phase = phase >= 1.0f ? phase - 1.0f : phase;

        const vf source = 2.0f * phase - 1.0f - polyBlep (phase, inc) + nextNoise (seed) * breath;
        vf y[3];
        for (int j = 0; j < 3; ++j)
        {
            // Biquad::process of a band-pass (b1 = 0).
            y[j] = b0[j] * source + z1[j];
            // z1 takes the old z2, so it must be updated before z2 is overwritten. With b1 = 0 the
            // input has no share in this line.
            z1[j] = z2[j] - a1[j] * y[j];
            z2[j] = b2[j] * source - a2[j] * y[j];
        }
        const vf formants = y[0] + 0.55f * y[1] + 0.28f * y[2];
        store (out.left[i], load (s.env[i]) * formants * velocity * 0.5f);
    }

    store (s.phase, phase);
    storeSeed (s.seed, seed);
    storeDouble (s.vibrato.c, c);
    storeDouble (s.vibrato.s, sn);
    storeDouble (s.scoop.value, scoopValue);
    for (int j = 0; j < 3; ++j)
    {
        store (s.z1[j], z1[j]);
        store (s.z2[j], z2[j]);
    }
    storeInt (out.endAt, splatInt (s.n));
}

QL_LANE float sumOfLanes (vf v)
{
    // Folds eight lanes to four, two and one: 1 to 8 become 6, 8, 10, 12, then 16 and 20, then 36.
    const vf4 lo = __builtin_shufflevector (v, v, 0, 1, 2, 3), hi = __builtin_shufflevector (v, v, 4, 5, 6, 7);
    const vf4 a = lo + hi;
    const vf4 b = a + __builtin_shufflevector (a, a, 2, 3, 0, 1);
    return b[0] + b[1];
}

// Clears the sign bit of each lane and leaves the rest as it is.
QL_LANE vf absOf (vf v) { return (vf) ((vi) v & 0x7fffffff); }

void mix (LaneMix& m, const LaneOutput& out, float* left, float* right)
{
    // Any nonzero take becomes a full mask of ones, which the selections below need.
    const vi take = loadInt (m.take) != 0;
    const vf gl = take != 0 ? load (m.gainLeft) : vf {}, gr = take != 0 ? load (m.gainRight) : vf {};
    vi loudUntil {};

    for (int i = 0; i < m.n; ++i)
    {
        const vf a = load (out.left[i]);
        // Mono kernels write only out.left, so out.right must not be read for them.
        const vf b = m.stereo ? load (out.right[i]) : a;
        // Adds to what the buffers already hold. A lane not taken is replaced by zero after the
        // product, because a zero gain alone would still turn an infinity or NaN in it into NaN.
        left[i] += sumOfLanes (take != 0 ? a * gl : vf {});
        right[i] += sumOfLanes (take != 0 ? b * gr : vf {});
        const vi loud = absOf (a) >= 1.0e-5f || absOf (b) >= 1.0e-5f;
        // One past the last sample that reaches 1e-5 on either side, measured before the gains and
        // for lanes not taken too. If the last such sample is 9 the result is 10, and a silent
        // chunk gives 0.
        loudUntil = loud != 0 ? splatInt (i + 1) : loudUntil;
    }
    storeInt (m.loudUntil, loudUntil);
}

// Seven rotors in double precision are summed with fixed levels. Their state is loaded from and
// stored to the struct on every sample, which lets the renormalising step below work on it
// directly.
void organ (OrganLanes& s, LaneOutput& out)
{
    static constexpr float levels[7] = { 0.6f, 1.0f, 0.5f, 0.55f, 0.35f, 0.28f, 0.15f };
    const vf depth = load (s.percussionLevel), velocity = load (s.velocity);
    vd percussion = loadDouble (s.percussion.value);
    const vd percussionFactor = loadDouble (s.percussion.factor);
    const int n = s.n;

    bool renormalises[kChunk] {};
    for (int l = 0; l < kLanes; ++l)
        if (s.renormaliseOffset[l] < n)
            renormalises[s.renormaliseOffset[l]] = true;

    for (int i = 0; i < n; ++i)
    {
        vf sum {}, third {};
        for (int k = 0; k < 7; ++k)
        {
            vd c = loadDouble (s.c[k]), sn = loadDouble (s.s[k]);
            const vf wave = nextRotor (c, sn, loadDouble (s.rc[k]), loadDouble (s.rs[k]));
            storeDouble (s.c[k], c);
            storeDouble (s.s[k], sn);
            sum += levels[k] * wave;
            // The percussion uses this rotor's plain wave, before its level of 0.35.
            if (k == 4)
                third = wave;
        }

        if (renormalises[i])
        {
            // SineRotor::renormalise for the lanes due at this sample.
            for (int l = 0; l < kLanes; ++l)
            {
                if (s.renormaliseOffset[l] != i)
                    continue;
                for (int k = 0; k < 7; ++k)
                {
                    // Comes after this sample's waves were taken, so the correction first shows at
                    // the next sample. The cosine and sine are divided by the same length, which
                    // leaves the phase alone.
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
        store (out.left[i], load (s.env[i]) * sum * velocity * 0.1f);
    }

    storeDouble (s.percussion.value, percussion);
    storeInt (out.endAt, splatInt (n));
}

// A plucked string as a delay line of 4096 samples for each lane. What was written one period ago
// is read, smoothed, scaled by the loop gain and written back, with a burst of noise to start it.
// Body and pick are added to the output only and never enter the loop.
void pluck (PluckLanes& s, LaneOutput& out)
{
    constexpr int mask = 4095;
    vi writeIndex = loadInt (s.writeIndex), exciteRemaining = loadInt (s.exciteRemaining);
    const vf period = load (s.period), loopGain = load (s.loopGain), damping = load (s.damping);
    const vf brightness = load (s.exciteBrightness), bodyLevel = load (s.bodyLevel), pickLevel = load (s.pickLevel);
    const vf velocity = load (s.velocity), releaseFactor = load (s.releaseFactor);
    const vi releasing = loadInt (s.releasing) != 0, pickUntil = loadInt (s.pickUntil);
    vf lastTap = load (s.lastTap), exciteNoise = load (s.exciteNoise), releaseLevel = load (s.releaseLevel);
    vu seed = loadSeed (s.seed);
    vf b0[2], b2[2], a1[2], a2[2], z1[2], z2[2];
    for (int j = 0; j < 2; ++j)
    {
        b0[j] = load (s.b0[j]);
        b2[j] = load (s.b2[j]);
        a1[j] = load (s.a1[j]);
        a2[j] = load (s.a2[j]);
        z1[j] = load (s.z1[j]);
        z2[j] = load (s.z2[j]);
    }
    const int n = s.n;
    vi endAt = splatInt (n);

    for (int i = 0; i < n; ++i)
    {
        // With a write index of 10 and a period of 100.25 the position is -90.25, which wraps to
        // 4005.75: three quarters of the way from entry 4005 to 4006.
        vf readPos = __builtin_convertvector (writeIndex, vf) - period;
        readPos = readPos < 0.0f ? readPos + 4096.0f : readPos;
        const vi whole = __builtin_convertvector (readPos, vi);
        const vf frac = readPos - __builtin_convertvector (whole, vf);
        vf a {}, b {};
        // Stops at count, so lanes beyond it need no delay line and keep a tap of zero.
        for (int l = 0; l < s.count; ++l)
        {
            // The mask also covers the edges: a position just below zero can round up to 4096.0
            // when wrapped, and the neighbour of entry 4095 is entry 0.
            a[l] = s.line[l][whole[l] & mask];
            b[l] = s.line[l][(whole[l] + 1) & mask];
        }
        const vf tap = a + (b - a) * frac;

        // Mixes in the previous raw tap, a gentle low-pass inside the loop, so high partials die
        // sooner than low ones. More damping, up to one half, dulls the string faster.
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

        // Written after the taps are read, so this sample cannot feed its own tap.
        for (int l = 0; l < s.count; ++l)
            s.line[l][writeIndex[l]] = sample[l];
        writeIndex = (writeIndex + 1) & mask;

        vf result = sample;
        vf y[2];
        for (int j = 0; j < 2; ++j)
        {
            y[j] = b0[j] * sample + z1[j];
            z1[j] = z2[j] - a1[j] * y[j];
            z2[j] = b2[j] * sample - a2[j] * y[j];
        }
        // The filters run in every lane, but a body level of zero leaves the string's sample
        // untouched.
        result = bodyLevel != 0.0f ? result + (0.9f * y[0] + 0.6f * y[1]) * bodyLevel : result;

        // The pick takes its noise after the excitation has stepped the same seed, so a sample
        // with both uses two values. Swapping the two blocks would change the sound.
        const vi picking = splatInt (i) < pickUntil;
        const vu pickedSeed = seed * 1664525u + 1013904223u;
        seed = picking != 0 ? pickedSeed : seed;
        const vf pickValue = __builtin_convertvector ((vi) pickedSeed, vf) * (1.0f / 2147483648.0f);
        result = picking != 0 ? result + pickValue * pickLevel * 0.15f * velocity : result;

        // Only releasing lanes fade. From a level of 1 with a factor of 0.999, it takes 9206
        // samples to fall below 1e-4 and end the lane.
        releaseLevel = releasing != 0 ? releaseLevel * releaseFactor : releaseLevel;
        markEnd (endAt, releasing != 0 && releaseLevel < 1.0e-4f, i, n);
        store (out.left[i], result * releaseLevel * 0.5f);
    }

    storeInt (s.writeIndex, writeIndex);
    storeInt (s.exciteRemaining, exciteRemaining);
    store (s.lastTap, lastTap);
    store (s.exciteNoise, exciteNoise);
    store (s.releaseLevel, releaseLevel);
    storeSeed (s.seed, seed);
    for (int j = 0; j < 2; ++j)
    {
        store (s.z1[j], z1[j]);
        store (s.z2[j], z2[j]);
    }
    storeInt (out.endAt, endAt);
}

// Plays recordings by stepping a fractional position and blending the two nearest frames. The
// position is a double because a float would lose its fraction far into a long recording.
void sample (SampleLanes& s, LaneOutput& out)
{
    typedef long long vl4 __attribute__ ((vector_size (32)));
    typedef int vi4 __attribute__ ((vector_size (16)));
    vd position = loadDouble (s.position);
    const vd step = loadDouble (s.step);
    const vf velocity = load (s.velocity);
    const vi lastIndex = loadInt (s.last);
    const vd4 lastLo = __builtin_convertvector (__builtin_shufflevector (lastIndex, lastIndex, 0, 1, 2, 3), vd4);
    const vd4 lastHi = __builtin_convertvector (__builtin_shufflevector (lastIndex, lastIndex, 4, 5, 6, 7), vd4);
    const int n = s.n;
    vi endAt = splatInt (n);

    for (int i = 0; i < n; ++i)
    {
        // The end: at or past length - 2, or before the start.
        const vl4 outLo = position.lo >= lastLo || position.lo < 0.0;
        const vl4 outHi = position.hi >= lastHi || position.hi < 0.0;
        // The comparisons of doubles give 64-bit masks. Narrowing keeps -1 and 0, so they can
        // select among 32-bit lanes.
        const vi4 outLo32 = __builtin_convertvector (outLo, vi4), outHi32 = __builtin_convertvector (outHi, vi4);
        const vi ended = __builtin_shufflevector (outLo32, outHi32, 0, 1, 2, 3, 4, 5, 6, 7);
        markEnd (endAt, ended, i, n);

        const vi4 wholeLo = __builtin_convertvector (position.lo, vi4), wholeHi = __builtin_convertvector (position.hi, vi4);
        const vd4 fracLo = position.lo - __builtin_convertvector (wholeLo, vd4);
        const vd4 fracHi = position.hi - __builtin_convertvector (wholeHi, vd4);
        const vf frac = toFloat (vd { fracLo, fracHi });
        vi whole = __builtin_shufflevector (wholeLo, wholeHi, 0, 1, 2, 3, 4, 5, 6, 7);
        // Lanes that have ended read index 0: their result is not used.
        whole = ended != 0 ? vi {} : whole;

        vf a0, a1, c0, c1;
        // Runs over all the lanes, so even an unused one needs left and right pointers with frames
        // 0 and 1 to read.
        for (int l = 0; l < kLanes; ++l)
        {
            a0[l] = s.left[l][whole[l]];
            a1[l] = s.left[l][whole[l] + 1];
            c0[l] = s.right[l][whole[l]];
            c1[l] = s.right[l][whole[l] + 1];
        }
        // At position 10.25, frames of 0.2 and 0.6 give 0.3.
        const vf leftValue = a0 + (a1 - a0) * frac;
        const vf rightValue = c0 + (c1 - c0) * frac;
        position.lo += step.lo;
        position.hi += step.hi;

        const vf gain = load (s.env[i]) * velocity * 0.5f;
        store (out.left[i], ended != 0 ? vf {} : gain * leftValue);
        store (out.right[i], ended != 0 ? vf {} : gain * rightValue);
    }

    storeDouble (s.position, position);
    storeInt (out.endAt, endAt);
}

// tanhFloat of SynthDsp.h, eight at a time.
QL_LANE vf tanhOf (vf x)
{
    // The fraction below only follows tanh within this limit, so larger inputs are held there,
    // where tanh is 1 to float precision.
    const float limit = 7.90531110763549805f;
    const vf c = x < -limit ? splat (-limit) : (x > limit ? splat (limit) : x);
    const vf x2 = c * c;
    vf p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = x2 * p + -8.60467152213735e-11f;
    p = x2 * p + 5.12229709037114e-08f;
    p = x2 * p + 1.48572235717979e-05f;
    p = x2 * p + 6.37261928875436e-04f;
    p = x2 * p + 4.89352455891786e-03f;
    // The extra factor c makes the numerator odd while the denominator is even, so the curve is
    // symmetric about zero.
    p = c * p;
    vf q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = x2 * q + 2.26843463243900e-03f;
    q = x2 * q + 4.89352518554385e-03f;
    return p / q;
}

void shape808 (ShapeLanes& s)
{
    // Works in whole groups of eight, so the arrays need room up to the next multiple: n = 20
    // reads and writes 24 entries.
    for (int i = 0; i < s.n; i += kLanes)
    {
        const vf wave = sinOf (twoPi * load (s.phase + i));
        // The click is added before the drive and so saturates along with the sine. norm rescales
        // the shaped wave, and the gain comes last so that it changes loudness without changing
        // the distortion.
        const vf y = tanhOf ((load (s.click + i) + wave) * s.drive) * s.norm;
        store (s.out + i, y * load (s.gain + i));
    }
}

// The entries are matched by position, so their order must follow the members of LaneKernels.
constexpr LaneKernels kernels { mix, superSawPitch, superSawGains, superSaw, fm, feltPiano, vocal, organ, pluck, sample, shape808 };
}
}

#pragma GCC diagnostic pop
