// The voices side by side in SIMD lanes sound as the scalar voices do: every preset, three
// pitches, two sample rates, both SIMD paths, within -80 dB of the scalar render's peak; and
// busy synthesisers (staggered chords, releases, steals, fades, odd block sizes) the same.
#include "tests/SynthTestSupport.h"
#include "tests/TestSupport.h"

#include <functional>

using ql::syn::SimdPath;
using namespace qltest;

namespace
{
// Puts the path back for the tests that follow in the same process. Unless told otherwise,
// every group goes through the lanes, however small, so that the kernels are what is compared.
struct ScopedSimdPath
{
    explicit ScopedSimdPath (SimdPath p, int smallestLaneGroup = 1)
        : previous (ql::syn::simdPath()), previousSmallest (ql::syn::smallestLaneGroup())
    {
        ql::syn::setSimdPath (p);
        ql::syn::setSmallestLaneGroup (smallestLaneGroup);
    }
    ~ScopedSimdPath()
    {
        ql::syn::setSimdPath (previous);
        ql::syn::setSmallestLaneGroup (previousSmallest);
    }
    SimdPath previous;
    int previousSmallest;
};

using Script = std::function<void (ql::syn::Synth&, StereoAudio&)>;

StereoAudio renderWith (SimdPath path, int role, int preset, double rate, const Script& script,
                        std::shared_ptr<ql::syn::Sample> sample = {}, int smallestLaneGroup = 1)
{
    ScopedSimdPath scoped (path, smallestLaneGroup);
    auto synth = makeSynth (role, preset, rate, sample);
    StereoAudio out;
    script (*synth, out);
    return out;
}

// The largest difference on either channel relative to the reference's peak, in dB.
double differenceDb (const StereoAudio& reference, const StereoAudio& other)
{
    const float p = peak (reference);
    float d = 0.0f;
    for (size_t i = 0; i < reference.left.size() && i < other.left.size(); ++i)
        d = std::max ({ d, std::abs (reference.left[i] - other.left[i]), std::abs (reference.right[i] - other.right[i]) });
    if (d == 0.0f)
        return -400.0;
    return 20.0 * std::log10 ((double) d / (double) std::max (p, 1.0e-20f));
}

const SimdPath kLanePaths[] = { SimdPath::sse2, SimdPath::avx2 };

const char* pathName (SimdPath p) { return p == SimdPath::avx2 ? "avx2" : "sse2"; }
}

TEST (SynthLanes, EveryPresetMatchesTheScalarVoice)
{
    if (ql::syn::fastestSimdPath() != SimdPath::avx2)
        std::printf ("this CPU has no AVX2 and FMA: the AVX2 cases run the SSE2 kernels\n");
    double worst[2] = { -400.0, -400.0 };

    for (double rate : { 44100.0, 96000.0 })
    {
        for (int role = 0; role < 6; ++role)
        {
            const auto& list = ql::syn::presetList (role);
            const int pitches[3][3] = { { 40, 57, 76 }, { 28, 36, 48 }, { 36, 38, 42 } };
            const int* notes = pitches[role == 1 ? 1 : (role == 2 ? 2 : 0)];

            for (int preset = 0; preset < (int) list.size(); ++preset)
            {
                for (int k = 0; k < 3; ++k)
                {
                    const int note = notes[k];
                    const Script script = [&] (ql::syn::Synth& s, StereoAudio& out)
                    {
                        s.noteOn (note, 0.8f);
                        renderInto (s, out, seconds (0.5, rate));
                        s.noteOff (note);
                        renderInto (s, out, seconds (1.0, rate));
                    };

                    const auto reference = renderWith (SimdPath::scalar, role, preset, rate, script);
                    ASSERT_GT (peak (reference), 1.0e-3f) << list[(size_t) preset].name;
                    for (auto path : kLanePaths)
                    {
                        const auto lanes = renderWith (path, role, preset, rate, script);
                        ASSERT_EQ (lanes.size(), reference.size());
                        const double db = differenceDb (reference, lanes);
                        worst[path == SimdPath::avx2 ? 1 : 0] = std::max (worst[path == SimdPath::avx2 ? 1 : 0], db);
                        EXPECT_LT (db, -80.0)
                            << list[(size_t) preset].name << " note " << note << " at " << rate << " Hz, " << pathName (path);
                    }
                }
            }
        }
    }
    std::printf ("largest difference to the scalar voices: SSE2 %.1f dB, AVX2 %.1f dB\n", worst[0], worst[1]);
}

// Many voices at once, started mid-block and at odd offsets, some stolen, released or faded by
// a new instrument, rendered in blocks of 37 samples: the lanes keep every voice's own timing.
// Also with small groups left to the scalar voices (each kind's own figures, and groups below
// four voices), so that voices move between the two paths as their group grows and shrinks.
TEST (SynthLanes, BusySynthesisersMatchTheScalarVoices)
{
    constexpr double rate = 48000.0;
    for (int role = 0; role < 6; ++role)
    {
        for (int preset = 0; preset < (int) ql::syn::presetList (role).size(); ++preset)
        {
            const Script script = [&] (ql::syn::Synth& s, StereoAudio& out)
            {
                auto renderBlocks = [&] (int total)
                {
                    for (int done = 0; done < total; done += 37)
                    {
                        const int n = std::min (37, total - done);
                        const size_t at = out.left.size();
                        out.left.resize (at + (size_t) n, 0.0f);
                        out.right.resize (at + (size_t) n, 0.0f);
                        s.render (out.left.data() + at, out.right.data() + at, n);
                    }
                };

                for (int i = 0; i < 24; ++i) // four more than there are voices
                {
                    s.noteOn ((role == 2 ? 35 : 36) + (i * 7) % 40, 0.4f + 0.025f * (float) i);
                    renderBlocks (101 + 53 * (i % 5));
                    if (i % 3 == 2)
                        s.noteOff ((role == 2 ? 35 : 36) + ((i - 2) * 7) % 40);
                }
                renderBlocks (seconds (0.3, rate));
                s.setInstrument (role, preset == 0 ? 1 : 0, {}); // every voice fades out
                s.noteOn (60, 0.7f);
                renderBlocks (seconds (0.2, rate));
                s.releaseAll();
                renderBlocks (seconds (0.6, rate));
            };

            const auto reference = renderWith (SimdPath::scalar, role, preset, rate, script);
            for (auto path : kLanePaths)
            {
                for (int smallest : { 1, 4, 0 })
                {
                    const auto lanes = renderWith (path, role, preset, rate, script, {}, smallest);
                    EXPECT_LT (differenceDb (reference, lanes), -80.0)
                        << ql::syn::presetList (role)[(size_t) preset].name << ", " << pathName (path)
                        << ", smallest lane group " << smallest;
                }
            }
        }
    }
}

// Groups that all stay below the smallest lane group are the scalar voices, sample for sample:
// an organ note fading under a new instrument's two felt piano notes adds up in the voices' order.
TEST (SynthLanes, GroupsBelowTheLanesAreTheScalarVoicesExactly)
{
    constexpr double rate = 48000.0;
    const Script script = [&] (ql::syn::Synth& s, StereoAudio& out)
    {
        s.noteOn (48, 0.8f);
        renderInto (s, out, seconds (0.1, rate));
        s.setInstrument (3, 0, {});
        s.noteOn (60, 0.7f);
        s.noteOn (64, 0.6f);
        renderInto (s, out, seconds (0.3, rate));
    };

    const auto reference = renderWith (SimdPath::scalar, 3, 2, rate, script);
    ASSERT_GT (peak (reference), 1.0e-3f);
    for (auto path : kLanePaths)
    {
        const auto lanes = renderWith (path, 3, 2, rate, script, {}, 3);
        EXPECT_TRUE (lanes.left == reference.left && lanes.right == reference.right) << pathName (path);
    }
}

// A library sample, stereo with a silent left side: notes that end by their release and notes
// that run off the end of the sample.
TEST (SynthLanes, LibrarySampleMatchesTheScalarVoice)
{
    constexpr double rate = 48000.0;
    const auto sample = makeSineSample (330.0, 44100.0, 30000, 57, true);
    const Script script = [&] (ql::syn::Synth& s, StereoAudio& out)
    {
        for (int note : { 45, 57, 69 })
        {
            s.noteOn (note, 0.9f);
            renderInto (s, out, seconds (0.2, rate));
        }
        s.noteOff (57);
        renderInto (s, out, seconds (1.5, rate));
    };

    const auto reference = renderWith (SimdPath::scalar, 0, 0, rate, script, sample);
    ASSERT_GT (peak (reference), 1.0e-3f);
    for (auto path : kLanePaths)
        for (int smallest : { 1, 0 }) // the second leaves the first two voices to the scalar path
            EXPECT_LT (differenceDb (reference, renderWith (path, 0, 0, rate, script, sample, smallest)), -80.0)
                << pathName (path) << ", smallest lane group " << smallest;
}

TEST (SynthLanes, PathSwitchFallsBackWithoutAvx2)
{
    ScopedSimdPath scoped (SimdPath::avx2);
    EXPECT_EQ (ql::syn::simdPath(), ql::syn::fastestSimdPath());
    ql::syn::setSimdPath (SimdPath::scalar);
    EXPECT_EQ (ql::syn::simdPath(), SimdPath::scalar);
#if JUCE_LINUX
    // Linux lists the CPU's flags as the kernel sees them: the path must agree with them.
    const bool listed = juce::SystemStats::hasAVX2() && juce::SystemStats::hasFMA3();
    EXPECT_EQ (ql::syn::fastestSimdPath(), listed ? SimdPath::avx2 : SimdPath::sse2);
#endif
}

// Every drum sound of every kit, on its own (each measured against its own peak) and all
// together: at two sample rates, in short blocks of odd sizes, with notes restarted while they
// sound (a restart cuts the old note), the open hat choked, and voices stolen past twenty.
TEST (SynthLanes, EveryDrumSoundMatchesTheScalarDrums)
{
    // The mapped notes (35, 40, 44, 47, 57, 62) and tuned drums outside the kit's sounds too.
    const int notes[] = { 35, 36, 37, 38, 39, 40, 42, 44, 45, 46, 47, 48, 49, 50, 51, 56, 57, 62, 63, 64, 70, 73, 75, 60, 77 };
    const int blockSizes[] = { 1, 7, 37, 64, 129, 5, 300 };
    double worst = -400.0;
    auto check = [&worst] (double db) { worst = std::max (worst, db); return db; };

    for (double rate : { 44100.0, 96000.0 })
    {
        for (int kit = 0; kit < (int) ql::syn::presetList (2).size(); ++kit)
        {
            auto renderBlocks = [&] (ql::syn::Synth& s, StereoAudio& out, int total, int& block)
            {
                for (int done = 0; done < total;)
                {
                    const int n = std::min (blockSizes[block++ % 7], total - done);
                    const size_t at = out.left.size();
                    out.left.resize (at + (size_t) n, 0.0f);
                    out.right.resize (at + (size_t) n, 0.0f);
                    s.render (out.left.data() + at, out.right.data() + at, n);
                    done += n;
                }
            };

            for (int note : notes)
            {
                const Script alone = [&] (ql::syn::Synth& s, StereoAudio& out)
                {
                    int block = 0;
                    s.noteOn (note, 0.9f);
                    renderBlocks (s, out, seconds (1.0, rate), block);
                };
                const auto reference = renderWith (SimdPath::scalar, 2, kit, rate, alone);
                ASSERT_GT (peak (reference), 1.0e-3f) << note;
                for (auto path : kLanePaths)
                    EXPECT_LT (check (differenceDb (reference, renderWith (path, 2, kit, rate, alone))), -80.0)
                        << ql::syn::presetList (2)[(size_t) kit].name << " note " << note << " at " << rate << " Hz, "
                        << pathName (path);
            }

            const Script together = [&] (ql::syn::Synth& s, StereoAudio& out)
            {
                int block = 0;
                for (int round = 0; round < 2; ++round)
                {
                    for (size_t i = 0; i < std::size (notes); ++i)
                    {
                        s.noteOn (notes[(i * 7 + (size_t) round) % std::size (notes)], 0.5f + 0.02f * (float) i);
                        renderBlocks (s, out, 211 + 97 * (int) (i % 4), block);
                    }
                    s.noteOn (46, 0.8f);
                    renderBlocks (s, out, seconds (0.05, rate), block);
                    s.noteOn (42, 0.8f); // chokes the open hat
                    renderBlocks (s, out, seconds (0.1, rate), block);
                }
                renderBlocks (s, out, seconds (1.0, rate), block);
            };
            const auto reference = renderWith (SimdPath::scalar, 2, kit, rate, together);
            for (auto path : kLanePaths)
                EXPECT_LT (check (differenceDb (reference, renderWith (path, 2, kit, rate, together))), -80.0)
                    << ql::syn::presetList (2)[(size_t) kit].name << " together at " << rate << " Hz, " << pathName (path);
        }
    }
    std::printf ("largest difference of a drum to the scalar drums: %.1f dB\n", worst);
}
