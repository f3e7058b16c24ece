/*
 * Tests rendering ideas to audio: directly with renderClipOffline, through the cache behind
 * getClipRender, and as the audio a play state carries. A render is exactly as long as its loop,
 * and what rings past the end is mixed into the start, so the checks look at lengths, the loop
 * seam and bit-for-bit equality. Each test gets a new processor with a default session and changes
 * that session before it renders through the cache or the play state.
 */
#include "tests/TestSupport.h"
#include "tests/ClipBuilders.h"

#include <cmath>

namespace
{
using qltest::note;
using qltest::clip;

// Largest jump between neighbouring samples, 0 for fewer than two. It serves as the limit for the
// loop seam, which may be no steeper than the sound itself.
float largestStep (const juce::AudioBuffer<float>& b, int ch)
{
    const float* d = b.getReadPointer (ch);
    float m = 0.0f;
    for (int i = 1; i < b.getNumSamples(); ++i)
        m = juce::jmax (m, std::abs (d[i] - d[i - 1]));
    return m;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

// Compares bits without a tolerance, so even a rounding difference counts. The sizes are compared
// first because memcmp reads both buffers over the length of a.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

struct Render : ::testing::Test
{
    void SetUp() override
    {
        // User data is reset before the processor is built, so its constructor already finds the
        // fresh state.
        qltest::freshUserData();
        p = std::make_unique<QueldProcessor>();
        p->hostTempoValid = false;
        p->session = ql::Session();
    }
    std::unique_ptr<QueldProcessor> p;
};
}

TEST_F (Render, OneBarIsOneExactLoopWithTheTailFoldedBack)
{
    // Keys play only in the second half of the bar; the tail must show up at the loop start.
    const auto c = clip (1, { note (60, 2.0, 1.0), note (64, 3.0, 1.0), note (67, 3.5, 0.5) });
    p->session.tracks[3].rvb = 0.5f;
    p->session.tracks[3].dly = 0.4f;

    for (bool effects : { false, true })
    {
        // After the clip come the sample rate, the tempo, whether effects run and whether the
        // audio edit is applied. Four beats of 24000 samples make 96000.
        const auto audio = p->renderClipOffline (3, c, 48000.0, 120.0, effects, false);
        ASSERT_EQ (audio.getNumChannels(), 2);
        ASSERT_EQ (audio.getNumSamples(), 96000);
        EXPECT_TRUE (allFinite (audio));
        EXPECT_GT (audio.getMagnitude (0, 0, 4000), 1.0e-4f) << effects; // the first 1/12 s holds only the tail
        EXPECT_LT (audio.getMagnitude (0, 96000), 4.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            // When the loop repeats, sample 95999 is followed by sample 0, so a larger step here
            // would be heard as a click.
            const float jump = std::abs (audio.getSample (ch, 0) - audio.getSample (ch, 95999));
            EXPECT_LE (jump, largestStep (audio, ch)) << effects;
        }
    }

    // Every render starts from scratch: the same idea renders to the same samples.
    EXPECT_TRUE (sameAudio (p->renderClipOffline (3, c, 48000.0, 120.0, true, false),
                            p->renderClipOffline (3, c, 48000.0, 120.0, true, false)));
}

TEST_F (Render, HeldNoteIsReleasedAtTheLoopEnd)
{
    // A pad held for the whole bar: its release rings past the end and lands on the loop start,
    // while the raw attack alone would start from silence.
    const auto c = clip (1, { note (57, 0.0, 4.0) });
    const auto audio = p->renderClipOffline (5, c, 48000.0, 120.0, false, false);
    ASSERT_EQ (audio.getNumSamples(), 96000);
    // The note ends exactly at the loop end, so its release exists only past it. Adding both
    // channels allows one of them to cross zero here.
    EXPECT_GT (std::abs (audio.getSample (0, 0)) + std::abs (audio.getSample (1, 0)), 1.0e-4f);
    EXPECT_LE (std::abs (audio.getSample (0, 0) - audio.getSample (0, 95999)), largestStep (audio, 0));
}

TEST_F (Render, LengthsFollowTempoRateAndBars)
{
    const auto c = clip (2, { note (36, 0.0, 0.5) });
    // Two bars are eight beats: 48000 * 60 / 95 * 8 = 242526.3, rounded to 242526.
    EXPECT_EQ (p->renderClipOffline (2, c, 48000.0, 95.0, false, false).getNumSamples(), std::llround (48000.0 * 60 / 95 * 8));
    EXPECT_EQ (p->renderClipOffline (2, c, 22050.0, 140.0, false, false).getNumSamples(), std::llround (22050.0 * 60 / 140 * 8));
    // Tempi outside playback's range are clamped like playback, so 0 never divides.
    EXPECT_EQ (p->renderClipOffline (2, c, 48000.0, 0.0, false, false).getNumSamples(), 48000 * 2 * 8);
    // The lengths show the limits: tempo 0 renders at 30 bpm, two seconds a beat, and 1000 at 300
    // bpm, a fifth of a second a beat.
    EXPECT_EQ (p->renderClipOffline (2, c, 48000.0, 1000.0, false, false).getNumSamples(), 48000 * 8 / 5);
    auto unused = c;
    unused.used = false;
    EXPECT_EQ (p->renderClipOffline (2, unused, 48000.0, 120.0, true, false).getMagnitude (0, 8 * 24000), 0.0f);
}

TEST_F (Render, AudioEditIsAppliedOnRequest)
{
    auto c = clip (1, { note (60, 0.0, 1.0), note (64, 1.0, 1.0), note (67, 2.0, 1.0), note (72, 3.0, 1.0) });
    // Silences the first half of the loop, samples 0 to 47999, without moving what follows.
    c.edit.ta = 0.5f;
    c.edit.gdb = -6.0f;
    const auto plain = p->renderClipOffline (3, c, 48000.0, 120.0, false, false);
    const auto edited = p->renderClipOffline (3, c, 48000.0, 120.0, false, true);
    EXPECT_GT (plain.getMagnitude (0, 0, 48000), 0.0f);
    EXPECT_EQ (edited.getMagnitude (0, 0, 48000), 0.0f);
    // -6 dB is a factor of 10^(-6 / 20) = 10^-0.3, about 0.501. Sample 60000 lies in the half that
    // is kept.
    EXPECT_NEAR (edited.getSample (0, 60000), plain.getSample (0, 60000) * std::pow (10.0f, -0.3f), 1.0e-6f);

    // Transpose acts in rendering: an octave up sounds different.
    auto up = c;
    // Trim and gain are cleared, so only the pitch can make the two renders differ.
    up.edit = ql::ClipEdit();
    up.edit.pit = 12;
    EXPECT_FALSE (sameAudio (p->renderClipOffline (3, up, 48000.0, 120.0, false, true),
                             p->renderClipOffline (3, up, 48000.0, 120.0, false, false)));
}

TEST_F (Render, EditorRendersAreCachedByKey)
{
    p->session.bpm = 120.0;
    p->session.bpmAuto = false;
    EXPECT_EQ (p->getClipRender (0, 0), nullptr); // not used
    EXPECT_EQ (p->getClipRender (9, 0), nullptr);

    auto& c = p->session.tracks[0].clips[1];
    c = clip (1, { note (52, 0.0, 1.0), note (55, 2.0, 1.0) });
    c.edit.ta = 0.5f; // trim and the rest of the edit are the editor's to show, not to render

    const auto r = p->getClipRender (0, 1);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->sampleRate, 22050.0);
    EXPECT_EQ (r->bpm, 120.0);
    EXPECT_EQ (r->lengthBeats, 4.0);
    ASSERT_EQ (r->audio->getNumSamples(), 44100);
    // The half that ta would silence still sounds, so the trim was not rendered.
    EXPECT_GT (r->audio->getMagnitude (0, 0, 22050), 0.0f);
    // One peak per 128 samples, rounded up so the last short run has one too: 44100 / 128 = 344.5
    // gives 345.
    EXPECT_EQ (r->peaks.size(), (size_t) (44100 + 127) / 128);
    EXPECT_EQ (*std::max_element (r->peaks.begin(), r->peaks.end()), 1.0f);
    for (float v : r->peaks)
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f);

    EXPECT_EQ (p->getClipRender (0, 1), r); // unchanged: the same object

    c.edit.pit = 3; // pitch is part of the render
    const auto pitched = p->getClipRender (0, 1);
    EXPECT_NE (pitched, r);
    EXPECT_FALSE (sameAudio (*pitched->audio, *r->audio));

    // Tempo is part of the key too: four beats at 100 bpm last 2.4 seconds, 52920 samples at 22050
    // Hz.
    p->session.bpm = 100.0;
    const auto slower = p->getClipRender (0, 1);
    EXPECT_NE (slower, pitched);
    EXPECT_EQ (slower->audio->getNumSamples(), 52920);

    // The cache is emptied before it would pass 17 entries; old renders stay valid for holders.
    for (int i = 0; i < 30; ++i)
    {
        // Tempi 60 to 89 have not been rendered yet, so each pass needs a new entry.
        p->session.bpm = 60.0 + i;
        ASSERT_NE (p->getClipRender (0, 1), nullptr);
        EXPECT_LE (p->clipRenderCache.size(), 17u);
    }
    EXPECT_EQ (r->audio->getNumSamples(), 44100);
}

TEST_F (Render, AudioEditedIdeaPlaysAsRenderedAudio)
{
    p->prepareToPlay (48000.0, 512);
    p->cancelPendingUpdate();
    p->applyEdit ([] (ql::Session& s) {
        s.bpm = 120.0;
        s.bpmAuto = false;
        s.tracks[3].clips[0] = clip (1, { note (60, 0.0, 2.0) });
        s.tracks[3].clips[0].edit.aon = true;
        s.tracks[3].clips[0].edit.rev = true;
    }, false);

    std::shared_ptr<ql::PlayState> state;
    {
        // The pointer is copied under its lock, which is released at the closing brace, so the
        // checks and the render below run without holding it.
        const juce::SpinLock::ScopedLockType sl (p->playStateSpin);
        state = p->pendingPlayState;
    }
    ASSERT_NE (state, nullptr);
    const auto& entry = state->tracks[3];
    EXPECT_TRUE (entry.isAudio);
    ASSERT_NE (entry.rendered, nullptr);
    // The play state's audio must match a render at the prepared rate with the edit applied and
    // effects off.
    const auto expected = p->renderClipOffline (3, p->session.tracks[3].clips[0], 48000.0, 120.0, false, true);
    EXPECT_TRUE (sameAudio (*entry.rendered, expected));
    EXPECT_FALSE (state->tracks[0].isAudio);
}
