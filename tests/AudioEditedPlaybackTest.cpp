/*
 * Follows a clip marked as audio from a session edit to the rendered buffer that playback uses.
 * Each edit through the rig leads to a pending play state, whose track entry points to the render;
 * comparing those pointers shows whether a render was reused or made anew. The tests also look at
 * the processor's render cache and at the tempo used for the render length.
 */
#include "tests/PlaybackSupport.h"

using qltest::note;

namespace
{
std::shared_ptr<ql::PlayState> pendingState (QueldProcessor& p)
{
    // The lock covers just the copy of the pointer; the copy then keeps the state alive for the
    // caller.
    const juce::SpinLock::ScopedLockType spin (p.playStateSpin);
    return p.pendingPlayState;
}

void audioEditedIdea (qltest::PlaybackRig& rig, int bars)
{
    rig.setClip (3, { note (60, 0.0, 1.0), note (64, 1.0, 1.0) }, bars);
    rig.edit ([] (ql::Session& s) { s.tracks[3].clips[0].edit.aon = true; });
}
}

TEST (AudioEditedPlayback, RenderedOnceAndReused)
{
    qltest::PlaybackRig rig;
    audioEditedIdea (rig, 1);
    // e refers into this state, so first has to stay in scope while e is used.
    const auto first = pendingState (rig.p);
    const auto& e = first->tracks[3];
    ASSERT_TRUE (e.isAudio);
    ASSERT_NE (e.rendered, nullptr);
    // One bar is 4 beats at 95 bpm: about 2.526 s, or 121263 samples at 48 kHz.
    EXPECT_NEAR (e.rendered->getNumSamples(), 4 * 60.0 / 95.0 * 48000.0, 2.0);

    // A mix change reuses the render; a pitch change renders anew.
    rig.edit ([] (ql::Session& s) { s.tracks[3].vol = -4.0f; s.tracks[3].rvb = 0.5f; });
    EXPECT_EQ (pendingState (rig.p)->tracks[3].rendered, e.rendered);
    rig.edit ([] (ql::Session& s) { s.tracks[3].clips[0].edit.pit = 3; });
    EXPECT_NE (pendingState (rig.p)->tracks[3].rendered, e.rendered);

    // It plays as audio, with no voices.
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        rig.run();
        peak = juce::jmax (peak, rig.peak());
    }
    EXPECT_GT (peak, 1.0e-3f);
    for (const auto& v : rig.p.synths[3]->voices)
        EXPECT_FALSE (v.active);
}

TEST (AudioEditedPlayback, CacheKeepsOnlyTheNewestKeysPastTwelve)
{
    qltest::PlaybackRig rig;
    audioEditedIdea (rig, 1);
    // With the unvaried clip this makes 13 different edits, one more than twelve.
    for (int variant = 1; variant <= 12; ++variant)
        rig.edit ([variant] (ql::Session& s) { s.tracks[3].clips[0].edit.gdb = -0.5f * (float) variant; });
    EXPECT_EQ (rig.p.renderedClipCache.size(), 1u);
    const auto key = rig.p.renderHash (3, rig.p.session.tracks[3].clips[0], rig.p.currentSampleRate, rig.p.session.bpm);
    EXPECT_EQ (rig.p.renderedClipCache.count (key), 1u);
}

TEST (AudioEditedPlayback, RenderTempoIsClamped)
{
    qltest::PlaybackRig rig;
    // Set before the clip is added, because adding it causes the render under test.
    rig.p.hostBpm.store (1.0); // a host tempo far below what playback accepts
    rig.p.hostTempoValid.store (true);
    audioEditedIdea (rig, 1);
    const auto state = pendingState (rig.p);
    ASSERT_NE (state->tracks[3].rendered, nullptr);
    // One loop at 30 bpm, not at 1 bpm (which would be 30 times longer).
    EXPECT_NEAR (state->tracks[3].rendered->getNumSamples(), 4 * 60.0 / 30.0 * 48000.0, 2.0);
}
