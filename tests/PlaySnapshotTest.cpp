/*
 * Follows a session edit on its way to the audio thread and checks who frees what. A publication
 * builds a PlayState, offers it as pendingPlayState and also holds it in keptPlayStates;
 * processBlock moves the pending one into currentPlayState. Old snapshots, and samples dropped
 * from the cache, are released by a later publication, so the audio thread does not free them.
 * Other tests cover the sample cache's limit and the key that tells whether a clip's audio must be
 * rendered again.
 */
#include "tests/PlaybackSupport.h"
#include "tests/AudioTestFiles.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using qltest::note;

namespace
{
// The pointer is shared with the audio thread, so it is copied under the lock. The copy is one
// more owner: a test that watches a snapshot being freed must let go of it first.
std::shared_ptr<ql::PlayState> pending (QueldProcessor& p)
{
    const juce::SpinLock::ScopedLockType spin (p.playStateSpin);
    return p.pendingPlayState;
}
}

TEST (PlaySnapshot, PublicationFillsEveryTrack)
{
    QueldProcessor p;
    p.applyEdit ([] (ql::Session& s)
    {
        s = ql::Session();
        auto& t = s.tracks[4];
        // act picks the idea that is published, so the notes, bars and formant below go into idea
        // 2.
        t.act = 2;
        t.clips[2].used = true;
        t.clips[2].bars = 2;
        t.clips[2].notes = { note (60, 0.0, 1.0), note (62, 1.0, 1.0) };
        t.clips[2].edit.frm = 0.4f;
        t.cut = 0.3f; t.drv = 0.1f; t.cho = 0.2f; t.wid = 0.9f; t.vol = -6.0f; t.pan = -0.5f; t.rvb = 0.25f; t.dly = 0.35f;
        t.atk = 0.2f; t.rel = 0.6f; t.mute = true; t.solo = true;
        t.sound.spre = 3;
        s.tracks[1].clips[0].used = true; // used but without notes
        s.tracks[1].clips[0].bars = 3;
        s.tracks[1].sound.ssrc = 1;       // a library sample that is not there
        s.tracks[1].sound.spre = 2;
        s.tracks[1].sound.spath = "/nonexistent/queld/sample.wav";
        s.sel = 5;
        s.bpm = 101.0;
        s.bpmAuto = false;
    }, false);

    // No block has been processed, so the snapshot is still pending.
    const auto state = pending (p);
    ASSERT_NE (state, nullptr);
    const auto& e = state->tracks[4];
    EXPECT_TRUE (e.enabled);
    EXPECT_FALSE (e.isAudio);
    // Two notes give four events, and two bars of four beats give a loop of 8.0 beats.
    EXPECT_EQ (e.events.size(), 4u);
    EXPECT_DOUBLE_EQ (e.loopBeats, 8.0);
    EXPECT_EQ (e.presetIndex, 3);
    EXPECT_EQ (e.sample, nullptr);
    // The expected ids in these tests fit (preset + 1) * 1000003 plus the sample's address, if
    // there is one. The 4 here therefore comes from preset 3, not from the track number;
    // LibrarySamplePlays expects 1000003 plus the address on track 0.
    EXPECT_EQ (e.instrumentId, 4 * 1000003);
    EXPECT_FLOAT_EQ (e.strip.cut, 0.3f);
    EXPECT_FLOAT_EQ (e.strip.drv, 0.1f);
    EXPECT_FLOAT_EQ (e.strip.cho, 0.2f);
    EXPECT_FLOAT_EQ (e.strip.wid, 0.9f);
    EXPECT_FLOAT_EQ (e.strip.vol, -6.0f);
    EXPECT_FLOAT_EQ (e.strip.pan, -0.5f);
    EXPECT_FLOAT_EQ (e.strip.rvb, 0.25f);
    EXPECT_FLOAT_EQ (e.strip.dly, 0.35f);
    EXPECT_FLOAT_EQ (e.strip.tone, 1.0f);
    EXPECT_FLOAT_EQ (e.attack, 0.2f);
    EXPECT_FLOAT_EQ (e.release, 0.6f);
    EXPECT_FLOAT_EQ (e.formant, 0.4f);
    EXPECT_TRUE (e.mute);
    EXPECT_TRUE (e.solo);

    // An idea without notes leaves the track disabled, yet its loop length is still filled in: 3
    // bars of four beats make 12.
    const auto& empty = state->tracks[1];
    EXPECT_FALSE (empty.enabled);
    EXPECT_TRUE (empty.events.empty());
    EXPECT_DOUBLE_EQ (empty.loopBeats, 12.0);
    EXPECT_EQ (empty.presetIndex, 0); // a sample source that failed plays preset 0
    EXPECT_EQ (empty.sample, nullptr);
    EXPECT_EQ (empty.instrumentId, 1000003);

    // The failed load is remembered, not retried.
    ASSERT_EQ (p.sampleCache.count ("/nonexistent/queld/sample.wav"), 1u);
    // operator[] would insert a null entry for a missing path and pass by itself, which is why the
    // count is asserted first.
    EXPECT_EQ (p.sampleCache["/nonexistent/queld/sample.wav"], nullptr);

    // The selection and tempo settings are published as atomics on the processor, beside the
    // snapshot.
    EXPECT_EQ (p.selectedTrack.load(), 5);
    EXPECT_EQ (p.sessionBpm.load(), 101.0);
    EXPECT_FALSE (p.followHostTempo.load());
}

TEST (PlaySnapshot, SampleCache)
{
    QueldProcessor p;
    ql::TrackSound preset;
    preset.spath = "/tmp/whatever.wav";
    // ssrc keeps its default here, so the path is ignored and no cache entry is made.
    EXPECT_EQ (p.getCachedSample (preset), nullptr);
    EXPECT_TRUE (p.sampleCache.empty());

    ql::TrackSound relative;
    relative.ssrc = 1;
    relative.spath = "relative/path.wav";
    // A path that is not absolute gives null, and that result is cached too; the entry counts
    // towards the 41 below.
    EXPECT_EQ (p.getCachedSample (relative), nullptr);

    // A pipe or a folder named as a sample must not block or load: only regular files are opened.
    auto dir = juce::File::createTempFile ("queld-fifo");
    dir.createDirectory();
   #if ! JUCE_WINDOWS
    const auto fifoPath = dir.getChildFile ("not-a-sample.wav").getFullPathName();
    // Opening a pipe for reading normally waits until something writes to it, so a loader that
    // tried would hang the test.
    ASSERT_EQ (mkfifo (fifoPath.toRawUTF8(), 0600), 0);
   #else
    const auto fifoPath = dir.getChildFile ("folder.wav").getFullPathName();
    dir.getChildFile ("folder.wav").createDirectory();
   #endif
    ql::TrackSound pipe;
    pipe.ssrc = 1;
    pipe.spath = fifoPath;
    EXPECT_EQ (p.getCachedSample (pipe), nullptr);
    EXPECT_EQ (p.sampleCache.count (fifoPath), 1u);

    // More than 40 entries empty the cache at the next miss.
    for (int i = 0; i < 39; ++i)
    {
        ql::TrackSound s;
        s.ssrc = 1;
        s.spath = "/nonexistent/queld/" + juce::String (i) + ".wav";
        p.getCachedSample (s);
    }
    // The relative path, the pipe or folder, and these 39 make 41. The limit is tested before an
    // entry is added, so the cache can stand at 41 until another path misses.
    EXPECT_EQ (p.sampleCache.size(), 41u);
    p.getCachedSample (relative); // a hit changes nothing
    EXPECT_EQ (p.sampleCache.size(), 41u);
    ql::TrackSound last;
    last.ssrc = 1;
    last.spath = "/nonexistent/queld/last.wav";
    p.getCachedSample (last);
    // The miss found 41 entries, more than 40, so the cache was emptied and then took this one.
    EXPECT_EQ (p.sampleCache.size(), 1u);
    dir.deleteRecursively();
}

TEST (PlaySnapshot, RenderKey)
{
    QueldProcessor p;
    ql::Clip c;
    c.used = true;
    c.bars = 2;
    c.notes = { note (60, 0.0, 1.0) };
    c.edit.aon = true;
    const auto base = p.renderHash (0, c, 48000.0, 120.0);
    EXPECT_EQ (p.renderHash (0, c, 48000.0, 120.0), base);
    EXPECT_EQ (p.renderHash (0, c, 48000.0, 120.04), base); // tempo x 10, rounded

    // renderHash reads the track from p.session by index, so the track must be changed in place,
    // hashed and then put back; otherwise one change would leak into the next comparison. The clip
    // is passed in, so a copy is enough.
    auto changed = [&] (const std::function<void (ql::Clip&, ql::Track&)>& f)
    {
        auto copy = c;
        auto saved = p.session.tracks[0];
        f (copy, p.session.tracks[0]);
        const auto h = p.renderHash (0, copy, 48000.0, 120.0);
        p.session.tracks[0] = saved;
        return h != base;
    };
    EXPECT_TRUE (changed ([] (ql::Clip& k, ql::Track&) { k.notes[0].pitch = 61; }));
    EXPECT_TRUE (changed ([] (ql::Clip& k, ql::Track&) { k.bars = 3; }));
    EXPECT_TRUE (changed ([] (ql::Clip& k, ql::Track&) { k.edit.pit = 2; }));
    EXPECT_TRUE (changed ([] (ql::Clip& k, ql::Track&) { k.edit.reversed[1] = true; }));
    EXPECT_FALSE (changed ([] (ql::Clip& k, ql::Track&) { k.edit.reversed[12] = true; })); // beyond the 8 slices
    EXPECT_TRUE (changed ([] (ql::Clip&, ql::Track& t) { t.rel = 0.5f; }));
    EXPECT_TRUE (changed ([] (ql::Clip&, ql::Track& t) { t.sound.spre = 1; }));
    // The key leaves these settings out, so moving them does not call for a new render.
    EXPECT_FALSE (changed ([] (ql::Clip&, ql::Track& t) { t.vol = -6.0f; t.rvb = 0.9f; t.pan = 0.3f; }));
    EXPECT_NE (p.renderHash (1, c, 48000.0, 120.0), base);
    EXPECT_NE (p.renderHash (0, c, 44100.0, 120.0), base);
    // 121.0 becomes 1210 against 1200 for 120.0, while 120.04 above gives 1200.4 and rounds back
    // to 1200.
    EXPECT_NE (p.renderHash (0, c, 48000.0, 121.0), base);
}

TEST (PlaySnapshot, HandOverKeepsTheNewestAndNeverLetsTheAudioThreadFree)
{
    QueldProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.cancelPendingUpdate();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    p.publishPlayState();
    p.processBlock (buffer, midi);
    // A weak pointer watches the snapshot without becoming an owner that would keep it alive.
    std::weak_ptr<ql::PlayState> playedFirst = p.currentPlayState;
    ASSERT_FALSE (playedFirst.expired());
    {
        // The braces release the lock before the publications below. juce::SpinLock is not
        // re-entrant, so holding it into a call that takes it again would hang.
        const juce::SpinLock::ScopedLockType spin (p.playStateSpin);
        EXPECT_EQ (p.pendingPlayState, nullptr);
    }

    // Ten publications while the audio thread takes none.
    for (int i = 0; i < 10; ++i)
        p.publishPlayState();
    auto newest = pending (p);
    ASSERT_EQ (newest, p.keptPlayStates.back());
    // The newest 8 are kept, and so is the snapshot the audio thread still plays.
    EXPECT_EQ (p.keptPlayStates.size(), 9u);
    // Ten publications after the first make eleven snapshots: the newest 8 stay, the two oldest of
    // the ten go, and the one being played stays at the front.
    EXPECT_EQ (p.keptPlayStates.front(), playedFirst.lock());

    // The next block takes only the newest; what it let go of is still alive...
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.currentPlayState, newest);
    // Drops the test's own reference, so from here only the processor decides how long a snapshot
    // lives.
    newest.reset();
    EXPECT_FALSE (playedFirst.expired());
    // ...and goes at the next publication, on this thread.
    p.publishPlayState();
    EXPECT_TRUE (playedFirst.expired());
    // The snapshot now playing is itself among the newest 8, so no ninth has to be kept.
    EXPECT_EQ (p.keptPlayStates.size(), 8u);

    // Whatever the interleaving, the audio thread's release is never the last one.
    for (int round = 0; round < 50; ++round)
    {
        // Runs through 0 to 10 publications between blocks, from none to more than the 8 that are
        // kept.
        const int publications = round % 11;
        for (int i = 0; i < publications; ++i)
            p.publishPlayState();
        std::weak_ptr<ql::PlayState> before = p.currentPlayState;
        p.processBlock (buffer, midi);
        // With no publication the block keeps its snapshot and there is nothing to check. After a
        // switch, the old one must still have an owner other than the audio thread.
        if (before.lock() != p.currentPlayState)
        {
            ASSERT_FALSE (before.expired()) << round;
        }
        ASSERT_GE (p.keptPlayStates.size(), 8u);
        ASSERT_LE (p.keptPlayStates.size(), 9u) << round;
    }
}

TEST (PlaySnapshot, LibrarySamplePlays)
{
    // A one-second 440 Hz file named for its root note.
    auto file = qltest::scratchFolder ("sample").getChildFile ("Pluck A4.wav");
    {
        juce::AudioBuffer<float> tone (1, 48000);
        for (int i = 0; i < 48000; ++i)
            tone.setSample (0, i, 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        juce::WavAudioFormat wav;
        // The writer takes over the stream and completes the file when it is destroyed at the
        // closing brace, before the cache opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    qltest::PlaybackRig rig;
    rig.edit ([&] (ql::Session& s)
    {
        s.tracks[0].sound.ssrc = 1;
        // Set to 3 on purpose: the snapshot must still report preset 0 once a sample has loaded.
        s.tracks[0].sound.spre = 3;
        s.tracks[0].sound.spath = file.getFullPathName();
    });
    // Note 69 is A4, 440 Hz, the same as the file's tone and the root in its name.
    rig.setClip (0, { note (69, 0.0, 1.0) });

    const auto state = pending (rig.p);
    const auto& e = state->tracks[0];
    ASSERT_NE (e.sample, nullptr);
    EXPECT_EQ (e.presetIndex, 0);
    EXPECT_EQ (e.instrumentId, 1000003 + (juce::int64) reinterpret_cast<juce::pointer_sized_int> (e.sample.get()));
    // Getting the same pointer back shows a cache hit; a second load would make another object.
    EXPECT_EQ (rig.p.getCachedSample (rig.p.session.tracks[0].sound), e.sample); // loaded once

    float peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        rig.run();
        peak = juce::jmax (peak, rig.peak());
    }
    EXPECT_GT (peak, 0.05f);
    EXPECT_EQ (rig.p.synths[0]->sample, e.sample);
    file.deleteFile();
}

TEST (PlaySnapshot, SampleDroppedFromTheCacheIsNeverFreedOnTheAudioThread)
{
    auto file = qltest::scratchFolder ("retired").getChildFile ("Keys C4.wav");
    ASSERT_TRUE (qltest::writeAudioFile (file, "wav", qltest::makeTone (261.63, 48000.0, 0.5), 48000.0));

    qltest::PlaybackRig rig;
    auto& p = rig.p;
    ql::TrackSound sound;
    sound.ssrc = 1;
    sound.spath = file.getFullPathName();
    // Stands in for a playing voice's reference. The sound never enters the session, so no
    // snapshot owns the sample as well.
    std::shared_ptr<ql::syn::Sample> heldByVoice = p.getCachedSample (sound);
    ASSERT_NE (heldByVoice, nullptr);
    std::weak_ptr<ql::syn::Sample> watch = heldByVoice;

    // Overflow the cache: it empties, but the sample a voice still plays is kept aside.
    for (int i = 0; i < 41; ++i)
    {
        ql::TrackSound other;
        other.ssrc = 1;
        other.spath = "/nonexistent/queld/retired-" + juce::String (i) + ".wav";
        p.getCachedSample (other);
    }
    ASSERT_EQ (p.sampleCache.count (sound.spath), 0u);

    // The voice still holds the sample, so this publication must keep it aside.
    p.publishPlayState();
    EXPECT_FALSE (watch.expired());

    // The audio thread lets go (a voice starts another note): that release is not the last.
    heldByVoice.reset();
    // The processor's retired list is now the only owner left.
    EXPECT_FALSE (watch.expired());

    // The next publication on the message thread frees it.
    p.publishPlayState();
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (p.retiredSamples.empty());
}
