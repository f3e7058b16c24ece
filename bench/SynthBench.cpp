// Sound engine benchmark: one voice of every preset and kind, twenty voices of each kind, groups
// of one to eight voices on each path beside the scalar voices, one voice of each kind in paired
// runs against the scalar voices (one line per kind, and the harness checked against itself),
// then the worst case of all six tracks with 20 held voices each on their heaviest presets
// through full strips, sends and delay.
// Prints microseconds per block and the real-time factor (audio time rendered per CPU second).
#include "processor/synth/ChannelStrip.h"
#include "processor/synth/SimdPath.h"
#include "processor/synth/Synth.h"
#include "processor/synth/TempoDelay.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace
{
// One block is 512 / 48000 s, about 10667 microseconds of audio. A real-time factor of 1 means
// spending exactly that long on it.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Two views of one measurement: the factor is about 10667 divided by the microseconds per block,
// so 26.7 us per block is 400x.
struct Figures
{
    double microsPerBlock;
    double realTimeFactor;
};

double secondsSince (juce::int64 start)
{
    return (double) (juce::Time::getHighResolutionTicks() - start)
         / (double) juce::Time::getHighResolutionTicksPerSecond();
}

// Notes a track keeps held: melodic tracks a spread of pitches, drums one of each sound.
std::vector<int> heldNotes (int role, int count)
{
    // The twenty numbers are all different, and so are the melodic ones: steps of 5 modulo 36
    // repeat only after 36 notes. That matters because keepSounding finds voices by note number,
    // and a repeated note would count as already sounding.
    static const int drumNotes[] = { 36, 37, 38, 39, 42, 45, 46, 48, 49, 50, 51, 56, 63, 64, 70, 73, 75, 60, 65, 72 };
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (role == 2 ? drumNotes[i % 20] : (role == 1 ? 28 : 40) + (i * 5) % 36);
    return notes;
}

// Restarts every note whose voice has ended, so the voices stay sounding for the whole run.
void keepSounding (ql::syn::Synth& synth, const std::vector<int>& notes)
{
    for (int note : notes)
    {
        // A note counts as sounding only if an active voice carries its number. Inactive voices
        // may still hold the number of an earlier note.
        bool sounding = false;
        for (const auto& v : synth.voices)
            sounding = sounding || (v.active && v.note == note);
        if (! sounding)
            synth.noteOn (note, 0.9f);
    }
}

// Renders held notes (restarted when they end) and times the synthesiser alone.
Figures timeVoices (int role, int presetIndex, std::shared_ptr<ql::syn::Sample> sample, double audioSeconds,
                    const std::vector<int>& notes)
{
    // Each call builds its own synthesiser, so no voices or tails from an earlier run leak into
    // this one.
    ql::syn::Synth synth;
    synth.prepare (kRate);
    synth.setInstrument (role, presetIndex, sample);

    std::vector<float> left (kBlock), right (kBlock);
    // The count is cut to whole blocks: 2 s gives 187.5, hence 187. The real-time factor below
    // therefore uses the blocks rendered, not audioSeconds.
    const int blocks = (int) (audioSeconds * kRate / kBlock);
    double busy = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        keepSounding (synth, notes);
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        // Only render is timed. Restarting notes and clearing the buffers happen before the clock
        // is read.
        const auto start = juce::Time::getHighResolutionTicks();
        synth.render (left.data(), right.data(), kBlock);
        busy += secondsSince (start);
    }

    return { busy * 1.0e6 / blocks, blocks * kBlock / kRate / busy };
}

// Two synthesisers on two paths (the same path twice checks the harness), rendered block by
// block in turn, so that both see the same machine load and the same caches; the microseconds
// per block of each. Which one goes first alternates block by block, and which place in memory
// each path takes alternates with `swap`.
std::pair<double, double> timePair (int role, int presetIndex, std::shared_ptr<ql::syn::Sample> sample,
                                    double audioSeconds, const std::vector<int>& notes, ql::syn::SimdPath pathA,
                                    ql::syn::SimdPath pathB, bool swap)
{
    ql::syn::Synth synths[2];
    const ql::syn::SimdPath paths[2] = { swap ? pathB : pathA, swap ? pathA : pathB };
    for (auto& synth : synths)
    {
        synth.prepare (kRate);
        synth.setInstrument (role, presetIndex, sample);
    }

    std::vector<float> left (kBlock), right (kBlock);
    const int blocks = (int) (audioSeconds * kRate / kBlock);
    double busy[2] = {};
    for (int b = 0; b < blocks; ++b)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const int which = (b + turn) % 2;
            ql::syn::setSimdPath (paths[which]);
            keepSounding (synths[which], notes);
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            const auto start = juce::Time::getHighResolutionTicks();
            synths[which].render (left.data(), right.data(), kBlock);
            busy[which] += secondsSince (start);
        }
    }
    const int a = swap ? 1 : 0;
    return { busy[a] * 1.0e6 / blocks, busy[1 - a] * 1.0e6 / blocks };
}

// One voice (or a few) on a lane path and on the scalar voices: first the lanes, then the scalar voices.
std::pair<double, double> timeAgainstScalar (int role, int presetIndex, std::shared_ptr<ql::syn::Sample> sample,
                                             double audioSeconds, const std::vector<int>& notes,
                                             ql::syn::SimdPath lanePath, bool swap = false)
{
    const auto f = timePair (role, presetIndex, sample, audioSeconds, notes, lanePath, ql::syn::SimdPath::scalar, swap);
    ql::syn::setSimdPath (lanePath);
    return f;
}

double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// A negative note selects a default by role: 36 for role 1, 38 for the drums of role 2, and 60 for
// the rest.
Figures timeOneVoice (int role, int presetIndex, std::shared_ptr<ql::syn::Sample> sample, double audioSeconds,
                      int note = -1)
{
    return timeVoices (role, presetIndex, sample, audioSeconds,
                       { note >= 0 ? note : (role == 1 ? 36 : (role == 2 ? 38 : 60)) });
}

// The machine is shared: the fastest of a few runs is the figure least disturbed by other work.
template <typename Run>
Figures bestOf (int runs, Run&& run)
{
    // The starting value is larger than any real time, so the first run always replaces it. The
    // whole pair is copied, which keeps both figures from the same run.
    Figures best { 1.0e30, 0.0 };
    for (int i = 0; i < runs; ++i)
    {
        const auto f = run();
        if (f.microsPerBlock < best.microsPerBlock)
            best = f;
    }
    return best;
}

// Two seconds of a 220 Hz sine at half scale, the same in both channels. Its 44.1 kHz rate differs
// on purpose from the 48 kHz the synthesiser is prepared with.
std::shared_ptr<ql::syn::Sample> makeSample()
{
    auto s = std::make_shared<ql::syn::Sample>();
    const int n = 2 * 44100;
    // The buffer is four frames longer than the sine and cleared first, so the data ends in four
    // zeros.
    s->audio.setSize (2, n + 4);
    s->audio.clear();
    for (int i = 0; i < n; ++i)
    {
        const float v = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * i / 44100.0);
        s->audio.setSample (0, i, v);
        s->audio.setSample (1, i, v);
    }
    s->sampleRate = 44100.0;
    // MIDI note 57 is the A at 220 Hz, matching the sine. Change one and the other must follow.
    s->rootNote = 57;
    return s;
}

// The SIMD reference: the super-saw's formulas as one plain vector loop (eight voices in the
// lanes, five detuned polyBLEP saws each, the stereo low-pass with its cutoff set every 16
// samples, the envelope scale and the mix into two spans), nothing else. Compiled for the
// baseline (four lanes per vector, twice) and for AVX2 with FMA (eight) like the voices' kernels.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float RefVector4 __attribute__ ((vector_size (16)));
// Comparing two float vectors gives an integer vector of the same shape, with all bits set in
// lanes where the test holds and zero elsewhere. Each mask type must therefore match its float
// vector in lane count.
typedef int RefMask4 __attribute__ ((vector_size (16)));
typedef float RefVector8 __attribute__ ((vector_size (32)));
typedef int RefMask8 __attribute__ ((vector_size (32)));

// State of the eight reference voices, with the voice as the last index. Neighbouring voices lie
// side by side in memory, so one vector load takes four or eight of them.
struct ReferenceVoices
{
    // Per saw and voice: the phase in cycles from 0 up to 1, the detune factor on the voice's
    // step, and the left and right pan gains.
    float phase[5][8], ratio[5][8], toLeft[5][8], toRight[5][8];
    // The first two rows of ic are the left filter's state and the last two the right's. The gains
    // are the six filter coefficients, kept per voice so they can be reloaded as vectors.
    float ic[4][8] {}, gains[6][8] {};
    float step[8], cutoff[8], scale[8], gainL[8], gainR[8];
};

// Copying through memcpy allows loads from addresses not aligned to the vector size, which the
// plain float arrays do not guarantee. It also avoids a pointer cast between unrelated types.
template <typename V>
inline __attribute__ ((always_inline)) V refLoad (const float* p) { V v; __builtin_memcpy (&v, p, sizeof v); return v; }

// Processes the voices from lane h on, one vector's worth, and adds them to left and right. It
// must be inlined: the template has no target of its own, so it gets AVX2 and FMA code only by
// becoming part of referenceAvx2.
template <typename V, typename RefMask>
inline __attribute__ ((always_inline)) void referenceBlock (ReferenceVoices& r, float* left, float* right, int n, int h)
{
    constexpr int width = (int) (sizeof (V) / sizeof (float));
    // State is worked on in local vectors, so the inner loop need not go through memory, and is
    // written back after the last sample.
    V phase[5], ratio[5], toL[5], toR[5], g[6];
    for (int j = 0; j < 5; ++j)
    {
        phase[j] = refLoad<V> (r.phase[j] + h);
        ratio[j] = refLoad<V> (r.ratio[j] + h);
        toL[j] = refLoad<V> (r.toLeft[j] + h);
        toR[j] = refLoad<V> (r.toRight[j] + h);
    }
    V ic1L = refLoad<V> (r.ic[0] + h), ic2L = refLoad<V> (r.ic[1] + h), ic1R = refLoad<V> (r.ic[2] + h), ic2R = refLoad<V> (r.ic[3] + h);
    const V step = refLoad<V> (r.step + h), scale = refLoad<V> (r.scale + h), gl = refLoad<V> (r.gainL + h), gr = refLoad<V> (r.gainR + h);

    for (int i = 0; i < n; ++i)
    {
        // True at sample 0 as well, so g is always filled before its first use. A block of 512
        // samples sets the cutoff 32 times.
        if ((i & 15) == 0)
        {
            // The coefficients are worked out one voice at a time by the synthesiser's own filter
            // class, then stored by lane for the vector load.
            for (int l = h; l < h + width; ++l)
            {
                ql::syn::Svf f;
                f.setup (48000.0, r.cutoff[l], 0.1f);
                float gains[6];
                f.getGains (gains);
                for (int j = 0; j < 6; ++j)
                    r.gains[j][l] = gains[j];
            }
            for (int j = 0; j < 6; ++j)
                g[j] = refLoad<V> (r.gains[j] + h);
        }

        V sumL {}, sumR {};
        for (int j = 0; j < 5; ++j)
        {
            const V inc = step * ratio[j];
            V ph = phase[j] + inc;
            // One subtraction is enough to wrap, because a step is far below one cycle: the
            // highest voice here moves about 0.0077 cycles per sample.
            ph = ph >= 1.0f ? ph - 1.0f : ph;
            phase[j] = ph;
            const RefMask low = ph < inc;
            // The distance from the jump, measured in steps: 0 to 1 just after the wrap, and -1 to
            // 0 just before it. Both choices are computed for all lanes and the mask picks one.
            const V u = (low != 0 ? ph : ph - 1.0f) / inc;
            // Rounds off the saw's jump within one step on either side and is zero elsewhere. With
            // a step of 0.01, phase 0.995 gives u = -0.5 and a correction of 0.25, taking the saw
            // from 0.99 to 0.74. Phase 0.005 mirrors it, from -0.99 to -0.74.
            const V blep = low != 0 ? u + u - u * u - 1.0f : (ph > 1.0f - inc ? u * u + u + u + 1.0f : V {});
            const V saw = 2.0f * ph - 1.0f - blep;
            sumL += toL[j] * saw;
            sumR += toR[j] * saw;
        }
        // The order matters: the output and the new first state both need the old values of the
        // two states, so the second state is updated last. The right channel repeats the same
        // steps.
        const V m2L = g[0] * ic1L + g[1] * ic2L + g[2] * sumL;
        ic1L = g[3] * ic1L + g[4] * ic2L + g[5] * sumL;
        ic2L = 2.0f * m2L - ic2L;
        const V m2R = g[0] * ic1R + g[1] * ic2R + g[2] * sumR;
        ic1R = g[3] * ic1R + g[4] * ic2R + g[5] * sumR;
        ic2R = 2.0f * m2R - ic2R;
        const V outL = m2L * scale * gl, outR = m2R * scale * gr;
        float sl = 0.0f, sr = 0.0f;
        // Adds the lanes into one sample. The sum is added to the buffers rather than stored, so
        // the two four-lane passes can share them.
        for (int l = 0; l < width; ++l)
        {
            sl += outL[l];
            sr += outR[l];
        }
        left[i] += sl;
        right[i] += sr;
    }

    // Saves the phases and filter states so that the next block carries on without a jump.
    for (int j = 0; j < 5; ++j)
        __builtin_memcpy (r.phase[j] + h, &phase[j], sizeof (V));
    __builtin_memcpy (r.ic[0] + h, &ic1L, sizeof (V));
    __builtin_memcpy (r.ic[1] + h, &ic2L, sizeof (V));
    __builtin_memcpy (r.ic[2] + h, &ic1R, sizeof (V));
    __builtin_memcpy (r.ic[3] + h, &ic2R, sizeof (V));
}

// Two passes of four lanes cover the same eight voices as one AVX2 pass, so both variants do the
// same work per sample.
void referenceSse2 (ReferenceVoices& r, float* left, float* right, int n)
{
    referenceBlock<RefVector4, RefMask4> (r, left, right, n, 0);
    referenceBlock<RefVector4, RefMask4> (r, left, right, n, 4);
}
// Contains AVX2 and FMA instructions, so it may only be called on a CPU that has them. main checks
// this before asking for it.
__attribute__ ((target ("avx2,fma"))) void referenceAvx2 (ReferenceVoices& r, float* left, float* right, int n)
{
    referenceBlock<RefVector8, RefMask8> (r, left, right, n, 0);
}

// Nanoseconds per voice-sample of the reference loop: eight voices, blocks of 512.
double referenceNanos (bool avx2)
{
    ReferenceVoices r;
    for (int l = 0; l < 8; ++l)
    {
        for (int j = 0; j < 5; ++j)
        {
            // Staggered starting phases, from 0 to 0.75, keep the saws from all wrapping on the
            // same sample.
            r.phase[j][l] = 0.1f * (float) j + 0.05f * (float) l;
            // Spreads the five saws over -18, -9, 0, 9 and 18 cents. The outermost ratio is about
            // 1.0105.
            r.ratio[j][l] = std::exp2 ((0.5f * (float) j - 1.0f) * 18.0f / 1200.0f);
            r.toLeft[j][l] = (j & 1) == 0 ? 0.8f : 0.35f;
            r.toRight[j][l] = (j & 1) == 0 ? 0.35f : 0.8f;
        }
        // Voices are a quarter octave apart, from 110 Hz to about 370 Hz, expressed in cycles per
        // sample.
        r.step[l] = (float) (110.0 * std::exp2 (l / 4.0) / kRate);
        r.cutoff[l] = 900.0f + 100.0f * (float) l;
        r.scale[l] = 0.1f;
        r.gainL[l] = r.gainR[l] = 1.0f;
    }

    std::vector<float> left (kBlock), right (kBlock);
    const int blocks = (int) (2.0 * kRate / kBlock);
    double best = 1.0e30;
    // The voices are not reset between runs. Phases and filter states simply run on, and the
    // shortest run is kept.
    for (int run = 0; run < 5; ++run)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        for (int b = 0; b < blocks; ++b)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            if (avx2)
                referenceAvx2 (r, left.data(), right.data(), kBlock);
            else
                referenceSse2 (r, left.data(), right.data(), kBlock);
        }
        // Divides by blocks, samples and voices: 187 * 512 * 8 = 765952 voice-samples per run.
        // Clearing the buffers is inside this time.
        best = std::min (best, secondsSince (start) * 1.0e9 / ((double) blocks * kBlock * 8));
        juce::ignoreUnused (left[3]);
    }
    return best;
}

const char* pathName (ql::syn::SimdPath p)
{
    return p == ql::syn::SimdPath::avx2 ? "AVX2+FMA" : (p == ql::syn::SimdPath::sse2 ? "SSE2" : "scalar");
}

const char* kindName (int engine)
{
    // The position in this list is the engine number, so the order must follow the numbering used
    // by the presets. Numbers out of range are clamped to the nearest end.
    static const char* names[] = { "pluckedString", "feltPiano", "electricPiano", "organ", "bell",
                                   "superSaw", "sub808", "vocal", "drumKit", "sample" };
    return names[juce::jlimit (0, 9, engine)];
}
}

int main()
{
    const auto fastest = ql::syn::fastestSimdPath();
    std::printf ("QUELD sound engine benchmark: %.0f Hz, blocks of %d samples, voices on the %s path\n\n", kRate,
                 kBlock, pathName (fastest));

    // One voice of every preset, and of a sample.
    std::printf ("One voice per preset (best of 9 runs of 2 s of audio)\n");
    std::printf ("%-6s %-16s %-16s %12s %14s\n", "role", "preset", "kind", "us/block", "x real time");

    double heaviest[6] = {};
    int heaviestPreset[6] = {};
    double worstSingle = 1.0e30;

    for (int role = 0; role < 6; ++role)
    {
        const auto& list = ql::syn::presetList (role);
        for (int i = 0; i < (int) list.size(); ++i)
        {
            const auto f = bestOf (9, [&] { return timeOneVoice (role, i, {}, 2.0); });
            std::printf ("%-6d %-16s %-16s %12.2f %14.0f\n", role, list[(size_t) i].name.toRawUTF8(),
                         kindName (list[(size_t) i].engine), f.microsPerBlock, f.realTimeFactor);
            if (f.microsPerBlock > heaviest[role])
            {
                heaviest[role] = f.microsPerBlock;
                heaviestPreset[role] = i;
            }
            worstSingle = std::min (worstSingle, f.realTimeFactor);
        }
    }

    // Every drum sound of the heaviest kit on its own.
    {
        const int drums[] = { 36, 37, 38, 39, 42, 45, 46, 49, 51, 56, 63, 64, 70, 73, 75, 60 };
        std::printf ("Drum sounds of kit %d:", heaviestPreset[2]);
        for (int n : drums)
        {
            const auto f = bestOf (9, [&] { return timeOneVoice (2, heaviestPreset[2], {}, 1.0, n); });
            std::printf (" %d: %.0fx", n, f.realTimeFactor);
            worstSingle = std::min (worstSingle, f.realTimeFactor);
        }
        std::printf ("\n");
    }

    const auto sample = makeSample();
    const auto sampleFigures = bestOf (9, [&] { return timeOneVoice (0, 0, sample, 2.0); });
    std::printf ("%-6s %-16s %-16s %12.2f %14.0f\n", "-", "(test sine)", "sample", sampleFigures.microsPerBlock,
                 sampleFigures.realTimeFactor);
    worstSingle = std::min (worstSingle, sampleFigures.realTimeFactor);
    std::printf ("Slowest single voice: %.0fx real time (target 400x)\n\n", worstSingle);

    // Twenty held voices of each kind on one synthesiser (the 808 presets are mono: one voice),
    // on each path, and the super-saw against the SIMD reference loop.
    {
        struct KindCase { const char* kind; int role, preset; bool withSample; };
        const KindCase kinds[] = { { "pluckedString", 0, 1, false }, { "feltPiano", 3, 0, false },
                                   { "electricPiano", 3, 1, false }, { "organ", 3, 2, false },
                                   { "bell", 3, 3, false }, { "superSaw", 5, 0, false },
                                   { "sub808", 1, 0, false }, { "vocal", 4, 0, false },
                                   { "drumKit", 2, 0, false }, { "sample", 0, 0, true } };
        std::printf ("Twenty voices of each kind (best of 5 runs of 2 s of audio): scalar voices, SSE2 lanes, and the\n"
                     "path this CPU takes (%s)\n", pathName (fastest));
        std::printf ("%-16s %-16s %8s %12s %12s %12s %14s %8s\n", "kind", "preset", "voices", "scalar us", "SSE2 us",
                     "taken us", "x real time", "speed-up");
        double sawNanos = 0.0;
        for (const auto& k : kinds)
        {
            const auto notes = heldNotes (k.role, 20);
            ql::syn::setSimdPath (ql::syn::SimdPath::scalar);
            const auto scalar = bestOf (5, [&] { return timeVoices (k.role, k.preset, k.withSample ? sample : nullptr, 2.0, notes); });
            ql::syn::setSimdPath (ql::syn::SimdPath::sse2);
            const auto sse2 = bestOf (5, [&] { return timeVoices (k.role, k.preset, k.withSample ? sample : nullptr, 2.0, notes); });
            ql::syn::setSimdPath (fastest);
            const auto f = bestOf (5, [&] { return timeVoices (k.role, k.preset, k.withSample ? sample : nullptr, 2.0, notes); });
            const bool mono = ! k.withSample && ql::syn::presetList (k.role)[(size_t) k.preset].mono;
            const int voices = mono ? 1 : 20;
            std::printf ("%-16s %-16s %8d %12.2f %12.2f %12.2f %14.1f %7.2fx\n", k.kind,
                         k.withSample ? "(test sine)" : ql::syn::presetList (k.role)[(size_t) k.preset].name.toRawUTF8(),
                         voices, scalar.microsPerBlock, sse2.microsPerBlock, f.microsPerBlock, f.realTimeFactor,
                         scalar.microsPerBlock / f.microsPerBlock);
        }

        // The super-saw and the reference alternately, so that both see the same machine load;
        // on each SIMD path this CPU has.
        const auto sawNotes = heldNotes (5, 20);
        for (auto path : { ql::syn::SimdPath::sse2, ql::syn::SimdPath::avx2 })
        {
            if (path == ql::syn::SimdPath::avx2 && fastest != ql::syn::SimdPath::avx2)
                continue;
            ql::syn::setSimdPath (path);
            double reference = 1.0e30;
            for (int run = 0; run < 7; ++run)
            {
                const auto f = timeVoices (5, 0, nullptr, 2.0, sawNotes);
                sawNanos = run == 0 ? f.microsPerBlock * 1000.0 / (20 * kBlock)
                                    : std::min (sawNanos, f.microsPerBlock * 1000.0 / (20 * kBlock));
                reference = std::min (reference, referenceNanos (path == ql::syn::SimdPath::avx2));
            }
            std::printf ("Super-saw on %s: %.2f ns per voice-sample; SIMD reference loop: %.2f ns; ratio %.2f (target <= 1.5)\n",
                         pathName (path), sawNanos, reference, sawNanos / reference);
        }
        ql::syn::setSimdPath (fastest);
        std::printf ("\n");

        // One to eight voices of each kind (one group), where the lanes' fixed cost per group
        // shows: each lane path against the scalar voices, run alternately so that all see the
        // same machine load. A group smaller than its kind's smallest lane group takes the scalar
        // voices on the lanes path too.
        std::printf ("Small groups (best of 9 runs of 1 s of audio, each lane path block by block beside the scalar voices),\n"
                     "us per block for 1 to 8 voices\n");
        struct Triple { double taken = 1.0e30, sse2 = 1.0e30, scalar = 1.0e30; };
        auto timeGroup = [&] (const KindCase& k, int voices) {
            const auto notes = heldNotes (k.role, voices);
            Triple best;
            for (int run = 0; run < 9; ++run)
            {
                const auto [taken, scalar] = timeAgainstScalar (k.role, k.preset, k.withSample ? sample : nullptr, 1.0, notes, fastest,
                                                                 run % 2 == 1);
                best.taken = std::min (best.taken, taken);
                best.scalar = std::min (best.scalar, scalar);
                if (fastest != ql::syn::SimdPath::sse2)
                    best.sse2 = std::min (best.sse2, timeAgainstScalar (k.role, k.preset, k.withSample ? sample : nullptr, 1.0,
                                                                        notes, ql::syn::SimdPath::sse2, run % 2 == 1).first);
            }
            ql::syn::setSimdPath (fastest);
            return best;
        };
        for (size_t i = 0; i < std::size (kinds); ++i)
        {
            const auto& k = kinds[i];
            const bool mono = ! k.withSample && ql::syn::presetList (k.role)[(size_t) k.preset].mono;
            Triple row[8];
            for (int voices = 1; voices <= (mono ? 1 : 8); ++voices)
                row[voices - 1] = timeGroup (k, voices);
            const char* labels[] = { pathName (fastest), "SSE2", "scalar" };
            for (int line = 0; line < (fastest == ql::syn::SimdPath::sse2 ? 2 : 3); ++line)
            {
                const int shown = fastest == ql::syn::SimdPath::sse2 && line == 1 ? 2 : line;
                std::printf ("%-16s %-9s", line == 0 ? k.kind : "", labels[shown]);
                for (int voices = 1; voices <= (mono ? 1 : 8); ++voices)
                {
                    const auto& f = row[voices - 1];
                    std::printf (" %7.2f", shown == 0 ? f.taken : (shown == 1 ? f.sse2 : f.scalar));
                }
                std::printf ("\n");
            }
        }
        // One voice of each kind on the path this CPU takes against the scalar voices, in many
        // short paired runs: the figures are the medians of the runs, which a burst of other work
        // on the machine moves little. The ratio is the median over pairs of runs, one run with
        // each place in memory, of the geometric mean of the two runs' ratios: a place that
        // favours one synthesiser cancels out within each pair. The harness is checked by pairing
        // the scalar voices with themselves: its ratio reads 1.00 when it favours neither side.
        constexpr int pairedRuns = 51;
        constexpr double pairedSeconds = 1.0;
        auto timeOne = [&] (const KindCase& k, ql::syn::SimdPath pathA, double& a, double& b) {
            const std::vector<int> notes { k.role == 1 ? 36 : (k.role == 2 ? 38 : 60) };
            std::vector<double> as, bs, ratios;
            for (int run = 0; run < pairedRuns; ++run)
            {
                double ratio = 1.0;
                for (bool swap : { false, true })
                {
                    const auto [ta, tb] = timePair (k.role, k.preset, k.withSample ? sample : nullptr, pairedSeconds,
                                                    notes, pathA, ql::syn::SimdPath::scalar, swap);
                    as.push_back (ta);
                    bs.push_back (tb);
                    ratio *= ta / tb;
                }
                ratios.push_back (std::sqrt (ratio));
            }
            ql::syn::setSimdPath (fastest);
            a = medianOf (as);
            b = medianOf (bs);
            return medianOf (ratios);
        };
        for (const auto& k : kinds)
        {
            double a = 0.0, b = 0.0;
            const double ratio = timeOne (k, fastest, a, b);
            std::printf ("one voice, %s: lanes %.2f us, scalar %.2f us per block (ratio %.2f)\n", k.kind, a, b, ratio);
        }
        for (const auto& k : kinds)
        {
            double a = 0.0, b = 0.0;
            const double ratio = timeOne (k, ql::syn::SimdPath::scalar, a, b);
            std::printf ("harness check, one voice, %s: scalar %.2f us against scalar %.2f us per block (ratio %.2f)\n",
                         k.kind, a, b, ratio);
        }

        // What a block costs a synthesiser before any voice sounds: on the lanes path, the
        // look for a kind with enough voices for the lanes; on both, the pass over the voices.
        {
            ql::syn::Synth synths[2];
            const ql::syn::SimdPath paths[2] = { fastest, ql::syn::SimdPath::scalar };
            for (auto& synth : synths)
            {
                synth.prepare (kRate);
                synth.setInstrument (0, 1, nullptr);
            }
            std::vector<float> left (kBlock), right (kBlock);
            std::vector<double> runs[2];
            constexpr int calls = 2000;
            for (int run = 0; run < pairedRuns; ++run)
            {
                for (int turn = 0; turn < 2; ++turn)
                {
                    const int which = (run + turn) % 2;
                    ql::syn::setSimdPath (paths[which]);
                    const auto start = juce::Time::getHighResolutionTicks();
                    for (int c = 0; c < calls; ++c)
                        synths[which].render (left.data(), right.data(), kBlock);
                    runs[which].push_back (secondsSince (start) * 1.0e9 / calls);
                }
            }
            ql::syn::setSimdPath (fastest);
            std::printf ("no voice sounding: lanes %.1f ns, scalar %.1f ns per block\n", medianOf (runs[0]),
                         medianOf (runs[1]));
        }
        std::printf ("\n");
    }

    // The worst case: every track on its heaviest preset, 20 held voices (mono presets hold one),
    // every strip stage and both sends on, and the delay.
    std::unique_ptr<ql::syn::Synth> synths[6];
    ql::ChannelStrip strips[6];
    ql::TempoDelay delay;
    std::vector<int> notes[6];
    for (int t = 0; t < 6; ++t)
    {
        synths[t] = std::make_unique<ql::syn::Synth>();
        synths[t]->prepare (kRate);
        synths[t]->setInstrument (t, heaviestPreset[t], {});
        strips[t].prepare (kRate);
        notes[t] = heldNotes (t, 20);
    }
    delay.prepare (kRate);

    ql::StripSettings settings;
    settings.cut = 0.7f;
    settings.drv = 0.5f;
    settings.cho = 0.6f;
    settings.wid = 0.8f;
    settings.vol = -6.0f;
    settings.pan = 0.2f;
    settings.rvb = 0.4f;
    settings.dly = 0.4f;
    settings.tone = 0.9f;

    std::vector<float> trackL (kBlock), trackR (kBlock), revL (kBlock), revR (kBlock), dlyL (kBlock), dlyR (kBlock),
                       outL (kBlock), outR (kBlock);
    const double audioSeconds = 4.0;
    const int blocks = (int) (audioSeconds * kRate / kBlock);
    int voiceTotal = 0;

    auto pass = [&]
    {
        double busy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int t = 0; t < 6; ++t)
                keepSounding (*synths[t], notes[t]);

            const auto start = juce::Time::getHighResolutionTicks();
            std::fill (revL.begin(), revL.end(), 0.0f);
            std::fill (revR.begin(), revR.end(), 0.0f);
            std::fill (dlyL.begin(), dlyL.end(), 0.0f);
            std::fill (dlyR.begin(), dlyR.end(), 0.0f);
            for (int t = 0; t < 6; ++t)
            {
                std::fill (trackL.begin(), trackL.end(), 0.0f);
                std::fill (trackR.begin(), trackR.end(), 0.0f);
                synths[t]->render (trackL.data(), trackR.data(), kBlock);
                strips[t].process (trackL.data(), trackR.data(), kBlock, settings, revL.data(), revR.data(),
                                   dlyL.data(), dlyR.data());
            }
            std::fill (outL.begin(), outL.end(), 0.0f);
            std::fill (outR.begin(), outR.end(), 0.0f);
            delay.process (dlyL.data(), dlyR.data(), outL.data(), outR.data(), kBlock, 95.0);
            busy += secondsSince (start);

            if (b == blocks / 2)
            {
                voiceTotal = 0;
                for (int t = 0; t < 6; ++t)
                    for (const auto& v : synths[t]->voices)
                        voiceTotal += v.active ? 1 : 0;
            }
        }
        return Figures { busy * 1.0e6 / blocks, blocks * kBlock / kRate / busy };
    };

    const auto worst = bestOf (5, pass);
    std::printf ("Worst case (best of 5 runs of 4 s of audio):");
    for (int t = 0; t < 6; ++t)
        std::printf (" %s", ql::syn::presetList (t)[(size_t) heaviestPreset[t]].name.toRawUTF8());
    std::printf ("\n  %d voices sounding, full strips, reverb and delay sends, delay bus\n", voiceTotal);
    std::printf ("  %.1f us/block, %.1fx real time (target 4x)\n", worst.microsPerBlock, worst.realTimeFactor);
    return 0;
}
