/*
 * Checks the audio edit on two-channel noise by comparing edited samples with the untouched ones.
 * Each test builds the reference with source(), gets an edited copy from edited() and relates
 * positions in the two. Both start from identical noise, so a moved or reversed sample can be
 * compared exactly, while faded or scaled ones are mostly compared within a tolerance. Nothing is
 * shared between tests.
 */
#include "tests/TestSupport.h"
#include "processor/AudioEdit.h"

namespace
{
// Divides evenly by 4 and 8, so quarters (12000) and slices (6000) begin on whole samples.
constexpr int kN = 48000;

juce::AudioBuffer<float> source()
{
    // The fixed seed makes every call return the same noise, from -0.8 up to 0.8; the tests rely
    // on this when they index the reference and the edited buffer together.
    juce::AudioBuffer<float> b (2, kN);
    juce::Random r (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kN; ++i)
            b.setSample (c, i, r.nextFloat() * 1.6f - 0.8f);
    return b;
}

// The callback changes a default ClipEdit, so a test states only what differs from the defaults;
// the edit is then applied in place to a fresh buffer.
juce::AudioBuffer<float> edited (const std::function<void (ql::ClipEdit&)>& set)
{
    auto b = source();
    ql::ClipEdit e;
    set (e);
    ql::applyAudioEdit (b, e);
    return b;
}
}

TEST (AudioEdit, DefaultsAreBitExactIdentity)
{
    const auto src = source();
    const auto out = edited ([] (ql::ClipEdit&) {});
    // Comparing bytes is stricter than comparing floats: even a zero that changed sign would fail.
    for (int c = 0; c < 2; ++c)
        ASSERT_EQ (std::memcmp (src.getReadPointer (c), out.getReadPointer (c), sizeof (float) * kN), 0);
}

// Edits one step away from the defaults each change the audio, including a slice order kept from
// an earlier slicing while the slice count is back at one (its two halves are still swapped).
TEST (AudioEdit, EveryEditOneStepFromTheDefaultsChangesTheAudio)
{
    const auto src = source();
    const std::function<void (ql::ClipEdit&)> edits[] = {
        [] (ql::ClipEdit& e) { e.sl = 0; e.ord[0] = 1; e.ord[1] = 0; },
        [] (ql::ClipEdit& e) { e.sl = 1; e.reversed[1] = true; },
        [] (ql::ClipEdit& e) { e.rev = true; },
        [] (ql::ClipEdit& e) { e.str = true; e.tb = 0.5f; },
        [] (ql::ClipEdit& e) { e.ta = 0.01f; },
        [] (ql::ClipEdit& e) { e.fi = 0.01f; },
        [] (ql::ClipEdit& e) { e.fo = 0.01f; },
        [] (ql::ClipEdit& e) { e.gdb = -0.5f; },
    };
    for (size_t k = 0; k < std::size (edits); ++k)
    {
        SCOPED_TRACE (k);
        const auto out = edited (edits[k]);
        bool differs = false;
        // A change in either channel is enough.
        for (int c = 0; c < 2; ++c)
            differs = differs || std::memcmp (src.getReadPointer (c), out.getReadPointer (c), sizeof (float) * kN) != 0;
        EXPECT_TRUE (differs);
    }
}

TEST (AudioEdit, SwappedSlicesMoveAudioWithShortFades)
{
    const auto src = source();
    const auto out = edited ([] (ql::ClipEdit& e) { std::swap (e.ord[0], e.ord[1]); });
    const int slice = kN / 8; // 6000 samples, fades min(6000 / 4, 64) = 64
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (out.getSample (c, 0), 0.0f);
        EXPECT_EQ (out.getSample (c, slice - 1), 0.0f);
        EXPECT_EQ (out.getSample (c, slice), 0.0f);
        // Halfway up the 64-sample fade the gain is 32 / 64.
        EXPECT_FLOAT_EQ (out.getSample (c, 32), src.getSample (c, slice + 32) * 0.5f);
        // The last k is 5935, 64 samples before the slice's final one, so the loop covers exactly
        // the part at full gain.
        for (int k = 64; k < slice - 64; ++k)
        {
            ASSERT_EQ (out.getSample (c, k), src.getSample (c, slice + k));
            ASSERT_EQ (out.getSample (c, slice + k), src.getSample (c, k));
        }
        // Untouched slices are faded too (the arrangement changed), then unchanged inside.
        EXPECT_EQ (out.getSample (c, 4 * slice), 0.0f);
        EXPECT_EQ (out.getSample (c, 4 * slice + 100), src.getSample (c, 4 * slice + 100));
    }
}

TEST (AudioEdit, ReversedSliceAndWholeRegion)
{
    const auto src = source();
    const int slice = kN / 8;
    const auto one = edited ([] (ql::ClipEdit& e) { e.reversed[2] = true; });
    // Slice 2 covers 12000 to 17999, so output 12100 comes from input 17899, clear of the
    // 64-sample fades.
    EXPECT_EQ (one.getSample (0, 2 * slice + 100), src.getSample (0, 3 * slice - 1 - 100));

    const auto all = edited ([] (ql::ClipEdit& e) { e.rev = true; });
    for (int i = 0; i < kN; i += 997)
        ASSERT_EQ (all.getSample (1, i), src.getSample (1, kN - 1 - i));
}

TEST (AudioEdit, TrimRegions)
{
    const auto src = source();

    // 0.5 .. 0.5 gives the minimum region: 32 samples from the middle, declicked over 8.
    const auto minimum = edited ([] (ql::ClipEdit& e) { e.ta = 0.5f; e.tb = 0.5f; });
    for (int i = 0; i < kN; ++i)
        if (i < kN / 2 || i >= kN / 2 + 32)
            ASSERT_EQ (minimum.getSample (0, i), 0.0f) << i;
    EXPECT_EQ (minimum.getSample (0, kN / 2), 0.0f);
    EXPECT_FLOAT_EQ (minimum.getSample (0, kN / 2 + 4), src.getSample (0, kN / 2 + 4) * 0.5f);
    EXPECT_EQ (minimum.getSample (0, kN / 2 + 16), src.getSample (0, kN / 2 + 16));

    // A quarter to three quarters: silence outside, declick of 48 at both edges.
    const auto mid = edited ([] (ql::ClipEdit& e) { e.ta = 0.25f; e.tb = 0.75f; });
    EXPECT_EQ (mid.getMagnitude (0, 0, kN / 4), 0.0f);
    EXPECT_EQ (mid.getMagnitude (0, 3 * kN / 4, kN / 4), 0.0f);
    EXPECT_EQ (mid.getSample (0, kN / 4), 0.0f);
    // The fade-out ends at a gain of 1 / 48, not at zero, unlike the fades between slices.
    EXPECT_NEAR (mid.getSample (0, 3 * kN / 4 - 1), src.getSample (0, 3 * kN / 4 - 1) / 48.0f, 1.0e-6f);
    EXPECT_EQ (mid.getSample (0, kN / 2), src.getSample (0, kN / 2));

    // Trim beyond the end and below the start is clamped.
    const auto wild = edited ([] (ql::ClipEdit& e) { e.ta = 2.0f; e.tb = -1.0f; });
    // Only the last 32 samples may sound: the minimum region is kept inside the buffer.
    EXPECT_EQ (wild.getMagnitude (0, 0, kN - 32), 0.0f);
}

TEST (AudioEdit, StretchFillsTheLoopWithoutDeclick)
{
    const auto src = source();
    const auto out = edited ([] (ql::ClipEdit& e) { e.ta = 0.25f; e.tb = 0.75f; e.str = true; });
    // The region's first and last samples, 12000 and 35999, land on the output's first and last at
    // full gain.
    EXPECT_EQ (out.getSample (0, 0), src.getSample (0, kN / 4));
    EXPECT_EQ (out.getSample (0, kN - 1), src.getSample (0, 3 * kN / 4 - 1));
    EXPECT_GT (out.getMagnitude (0, 0, 1000), 0.0f);
    EXPECT_GT (out.getMagnitude (0, kN - 1000, 1000), 0.0f);
}

TEST (AudioEdit, FadesAndGain)
{
    const auto src = source();
    const auto fades = edited ([] (ql::ClipEdit& e) { e.fi = 0.5f; e.fo = 0.25f; });
    EXPECT_EQ (fades.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (fades.getSample (0, kN / 4), src.getSample (0, kN / 4) * 0.5f);
    const int m = kN / 4;
    // The fade-out covers m = 12000 samples and its last gain is 1 / m; the sample just before it
    // is unchanged.
    EXPECT_NEAR (fades.getSample (1, kN - 1), src.getSample (1, kN - 1) / (float) m, 1.0e-6f);
    EXPECT_EQ (fades.getSample (1, kN - m - 1), src.getSample (1, kN - m - 1));

    const auto silent = edited ([] (ql::ClipEdit& e) { e.gdb = -100.0f; });
    // Here 0 is the start sample, so this covers both channels. A plain -100 dB gain would leave
    // about 0.000008, so exact zero requires very low gains to mute.
    EXPECT_EQ (silent.getMagnitude (0, kN), 0.0f);

    const auto half = edited ([] (ql::ClipEdit& e) { e.gdb = -6.0206f; });
    // 10 to the power (-6.0206 / 20) is almost exactly 0.5.
    EXPECT_NEAR (half.getSample (0, 123), src.getSample (0, 123) * 0.5f, 1.0e-5f);
}
