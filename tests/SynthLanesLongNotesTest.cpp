// Long held notes in the lanes: past the end of the short decays (the vocal scoop, the electric
// piano's tine, the felt piano's hammer), where the kernels stop stepping them, the lanes still
// sound as the scalar voices do, within -80 dB of the scalar render's peak, on both SIMD paths.
#include "tests/SynthTestSupport.h"
#include "tests/TestSupport.h"

#include <algorithm>

using ql::syn::SimdPath;
using namespace qltest;

namespace
{
StereoAudio heldNote (SimdPath path, int role, int preset, double rate, int note)
{
    const auto previous = ql::syn::simdPath();
    const auto previousSmallest = ql::syn::smallestLaneGroup();
    ql::syn::setSimdPath (path);
    ql::syn::setSmallestLaneGroup (1); // both voices in the lanes
    auto synth = makeSynth (role, preset, rate, {});
    StereoAudio out;
    // Two voices a little apart, so that one group holds lanes at different stages.
    synth->noteOn (note, 0.8f);
    renderInto (*synth, out, seconds (0.7, rate));
    synth->noteOn (note + 7, 0.6f);
    renderInto (*synth, out, seconds (3.8, rate));
    synth->noteOff (note);
    synth->noteOff (note + 7);
    renderInto (*synth, out, seconds (0.5, rate));
    ql::syn::setSimdPath (previous);
    ql::syn::setSmallestLaneGroup (previousSmallest);
    return out;
}
}

TEST (SynthLanes, LongNotesMatchTheScalarVoicePastTheirShortDecays)
{
    const double rate = 44100.0;
    for (int role : { 3, 4 })
    {
        const auto& list = ql::syn::presetList (role);
        for (int preset = 0; preset < (int) list.size(); ++preset)
        {
            const auto reference = heldNote (SimdPath::scalar, role, preset, rate, 57);
            const float p = peak (reference);
            ASSERT_GT (p, 1.0e-3f) << list[(size_t) preset].name;
            for (auto path : { SimdPath::sse2, SimdPath::avx2 })
            {
                const auto lanes = heldNote (path, role, preset, rate, 57);
                ASSERT_EQ (lanes.size(), reference.size());
                float d = 0.0f;
                for (size_t i = 0; i < reference.left.size(); ++i)
                    d = std::max ({ d, std::abs (reference.left[i] - lanes.left[i]), std::abs (reference.right[i] - lanes.right[i]) });
                const double db = d > 0.0f ? 20.0 * std::log10 ((double) d / (double) p) : -400.0;
                EXPECT_LT (db, -80.0) << list[(size_t) preset].name << (path == SimdPath::avx2 ? ", avx2" : ", sse2");
            }
        }
    }
}
