/*
 * Drives a whole processor block by block through a rig with a hand-set playhead, and checks the
 * audio, the MIDI it sends and the transport and meter fields. Most cases edit the session or a
 * clip, set the playhead, call run(), then read the buffer, the sent notes or the synth voices.
 * Position, held notes and sounding voices carry over from one run() to the next, so the order of
 * calls inside a test matters. Two cases skip the session and hand the processor a PlayState with
 * a ready-made audio loop. Figures rest on 48 kHz and, unless a test says otherwise, 120 bpm and
 * blocks of 512.
 */
#include "tests/PlaybackSupport.h"
#include "processor/Playback.h"

#include <algorithm>

using qltest::note;
using qltest::PlaybackRig;

namespace
{
// Removing the note-offs keeps the remaining notes in buffer order, so callers may index the
// result by time.
std::vector<qltest::SentNote> onsOnly (const juce::MidiBuffer& midi)
{
    auto all = qltest::notesIn (midi);
    all.erase (std::remove_if (all.begin(), all.end(), [] (const qltest::SentNote& n) { return ! n.on; }), all.end());
    return all;
}

// A voice still fading after its note-off is active with its gate down, so here it already counts
// as let go.
bool anyVoiceHeld (const ql::syn::Synth& synth)
{
    for (const auto& v : synth.voices)
        if (v.active && v.gate)
            return true;
    return false;
}

// Counts fading voices as well as held ones, which makes it the stricter check that a synth has
// fallen silent.
bool anyVoiceActive (const ql::syn::Synth& synth)
{
    for (const auto& v : synth.voices)
        if (v.active)
            return true;
    return false;
}
}

TEST (Playback, SoftClipAndBlockOrder)
{
    // Up to 0.8 in size a value passes unchanged. Beyond that the excess is squeezed into the last
    // 0.2 by tanh: 1.097 is 0.297 over, and 0.297 / 0.2 gives the 1.485 below.
    EXPECT_FLOAT_EQ (ql::softClip (0.5f), 0.5f);
    EXPECT_FLOAT_EQ (ql::softClip (-0.79f), -0.79f);
    EXPECT_NEAR (ql::softClip (1.097f), 0.8f + 0.2f * std::tanh (1.485f), 1e-6);
    EXPECT_NEAR (ql::softClip (-5.0f), -1.0f, 1e-6);
    // At this size tanh rounds to exactly 1 in float, so the limit may be reached but not passed.
    EXPECT_LE (ql::softClip (1.0e6f), 1.0f);

    // Merge-sorted blocks stay stable and put note-offs first at equal offsets.
    ql::BlockEvent events[200], scratch[200];
    // 37 and 50 share no factor, so each offset turns up four times in 200 events. Events i and i
    // + 150 have the same offset and the same type, which gives the stability check real ties. The
    // note field holds the original index.
    for (int i = 0; i < 200; ++i)
        events[i] = { (i * 37) % 50, i, 0.5f, (i % 3) != 0 };
    ql::sortBlockEvents (events, 200, scratch);
    for (int i = 1; i < 200; ++i)
    {
        const auto& a = events[i - 1];
        const auto& b = events[i];
        // Asks only that no event belongs before its predecessor, since true ties compare false
        // both ways.
        ASSERT_FALSE (ql::blockEventBefore (b, a)) << i;
        if (a.sampleOffset == b.sampleOffset && a.noteOn == b.noteOn)
        {
            ASSERT_LT (a.note, b.note) << "stable at " << i;
        }
    }

    ql::BlockEvent few[5] = { { 3, 1, 1.0f, true }, { 3, 2, 0.0f, false }, { 0, 3, 1.0f, true }, { 3, 4, 1.0f, true }, { 1, 5, 0.0f, false } };
    ql::sortBlockEvents (few, 5, scratch);
    // Offsets 0 and 1 give notes 3 and 5. At offset 3 the note-off 2 goes ahead of the note-ons 1
    // and 4, which keep their original order.
    const int order[] = { 3, 5, 2, 1, 4 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (few[i].note, order[i]);
}

TEST (Playback, SilenceWhereNothingPlays)
{
    PlaybackRig rig;
    for (int b = 0; b < 40; ++b)
    {
        rig.run();
        // Compared with exact zero, without a tolerance, so even a tiny residue from an idle stage
        // fails.
        ASSERT_EQ (rig.peak(), 0.0f) << b;
    }
    // The flag follows the transport and not the sound: it is true here although no note exists.
    EXPECT_TRUE (rig.p.playing.load());
    EXPECT_EQ (rig.p.masterPeak[0].load(), 0.0f);
}

TEST (Playback, NotesStartOnTheirSample)
{
    PlaybackRig rig;
    rig.setMidiOut (true);
    rig.setClip (3, { note (60, 1.0, 0.5, 0.5f) });

    // 120 bpm at 48 kHz: 24000 samples per beat, so beat 1 is sample 24000 = block 46, offset 448.
    int firstSound = -1;
    std::vector<qltest::SentNote> ons;
    // 60 blocks are 30720 samples, which reaches past the note's start at 24000 but stops before
    // its end at beat 1.5, sample 36000.
    for (int b = 0; b < 60; ++b)
    {
        for (auto n : onsOnly (rig.run()))
        {
            // Sample positions in a MIDI buffer count from the block's start, so the block's own
            // start is added to compare over the whole run.
            n.sample += b * rig.block;
            ons.push_back (n);
        }
        if (firstSound < 0)
            for (int i = 0; i < rig.block; ++i)
                if (std::abs (rig.buffer.getSample (0, i)) > 1.0e-7f)
                {
                    // Keeps only the first audible sample of the left channel; the outer test on
                    // firstSound skips the search in later blocks.
                    firstSound = b * rig.block + i;
                    break;
                }
    }
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].sample, 24000);
    // A track sends on its index plus one, so track 3 is channel 4. Track 2 is the exception and
    // uses channel 10.
    EXPECT_EQ (ons[0].channel, 4);
    // The played velocity: 0.5 x (0.72 + 0.56 x 0.6), x 127, rounded.
    EXPECT_EQ (ons[0].velocity, juce::roundToInt (0.5f * (0.72f + 0.56f * 0.6f) * 127.0f));
    // The sound may not come before the note-on, but gets 10 samples to rise over the 1.0e-7
    // threshold.
    EXPECT_GE (firstSound, 24000);
    EXPECT_LE (firstSound, 24010);
}

// The idea is one bar of 4 beats, so beat 7.99 is 3.99 inside the loop. The block covers 512 /
// 24000 = 0.0213 beats and ends near 8.011, so it plays the end of one pass and the start of the
// next.
TEST (Playback, OneBarIdeaWrapsInsideOneBlock)
{
    PlaybackRig rig;
    rig.setMidiOut (true);
    rig.setClip (0, { note (60, 0.0, 0.5), note (62, 3.995, 0.001) }, 1);
    rig.head.ppq = 7.99; // loop end at beat 8 falls inside this block
    const auto sent = qltest::notesIn (rig.run());
    std::vector<int> ons, offs;
    for (const auto& n : sent)
        (n.on ? ons : offs).push_back (n.note);
    // 62 starts and ends before the wrap (at 3.995 and 3.9995), 60 starts after it.
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0], 62);
    EXPECT_EQ (ons[1], 60);
    for (const auto& n : sent)
        if (n.on && n.note == 60)
        {
            // Beat 8 lies 0.01 beats into the block, and 0.01 x 24000 = 240. One sample of slack
            // covers the rounding of 7.99.
            EXPECT_NEAR (n.sample, 240, 1);
        }
    ASSERT_EQ (offs.size(), 1u);
    // Note 60 lasts half a beat, 12000 samples, so its note-off cannot fall in this block.
    EXPECT_EQ (offs[0], 62);
}

TEST (Playback, TempoSources)
{
    // The tempo in use cannot be read directly, so each case runs one block from beat 0 and works
    // it out from how far the internal transport moved. expectedBpm is that tempo, after the 30 to
    // 300 limits.
    struct Case { const char* what; bool hostTempo; double hostBpm; bool follow; double sessionBpm; double expectedBpm; };
    const Case cases[] = {
        { "host 20 clamps to 30", true, 20.0, true, 95.0, 30.0 },
        { "host 400 clamps to 300", true, 400.0, true, 95.0, 300.0 },
        { "host 140 followed", true, 140.0, true, 95.0, 140.0 },
        { "host without tempo", false, 140.0, true, 95.0, 95.0 },
        { "not following the host", true, 140.0, false, 101.0, 101.0 },
        { "session tempo clamps too", false, 0.0, true, 10.0, 30.0 },
    };
    for (const auto& c : cases)
    {
        PlaybackRig rig;
        rig.edit ([&] (ql::Session& s) { s.bpm = c.sessionBpm; s.bpmAuto = c.follow; });
        rig.head.isPlaying = false; // the internal transport advances at the block tempo
        rig.head.hasTempo = c.hostTempo;
        rig.head.bpm = c.hostBpm;
        // Starting from stopped puts the internal transport at beat 0, so its position after one
        // block is exactly one block's advance.
        rig.p.togglePlay();
        rig.run();
        // At 30 bpm a block is 512 x 30 / 2880000 = 0.00533 beats, and at 300 bpm ten times that.
        EXPECT_NEAR (rig.p.internalBeat.load(), 512.0 * c.expectedBpm / (60.0 * 48000.0), 1e-12) << c.what;
        EXPECT_EQ (rig.p.hostTempoValid.load(), c.hostTempo) << c.what;
        // The host tempo is published as received: 400 stays 400 here although the block ran at
        // 300. Without a host tempo only the valid flag is checked.
        if (c.hostTempo)
        {
            EXPECT_EQ (rig.p.hostBpm.load(), c.hostBpm) << c.what;
        }
        // The effective tempo shown to the user is not clamped.
        EXPECT_EQ (rig.p.getEffectiveBpm(), c.hostTempo && c.follow ? c.hostBpm : c.sessionBpm) << c.what;
    }
}

TEST (Playback, TransportJumpFades)
{
    // The two jumps sit on either side of a limit near 0.05 beats. 0.04 beats, 960 samples, is
    // taken as ordinary drift and the notes go on; 0.06 beats, 1440 samples, counts as a jump.
    for (const double jump : { 0.04, 0.06 })
    {
        PlaybackRig rig;
        // A held organ chord, no sends: once faded, the track is silent.
        rig.edit ([] (ql::Session& s) { s.tracks[3].sound.spre = 2; });
        rig.setClip (3, { note (60, 0.0, 30.0), note (64, 0.0, 30.0) });
        for (int b = 0; b < 20; ++b)
            rig.run();
        // Makes sure the chord really sounds, since otherwise a quiet tail after the jump would
        // prove nothing.
        ASSERT_GT (rig.peak(), 0.01f);

        // run() has already moved the head on to the next block, so this adds a gap on top of the
        // position the processor expects.
        rig.head.ppq += jump;
        rig.run();
        // Past the 4 ms fade (192 samples) the rest of the block shows whether the voices went.
        const float tail = juce::jmax (rig.buffer.getMagnitude (0, 256, 256), rig.buffer.getMagnitude (1, 256, 256));
        if (jump > 0.05)
        {
            EXPECT_LT (tail, 1.0e-3f) << jump;
            // The voices must be gone, not merely released. The new position still lies inside
            // both notes, so this also shows that a note is not picked up halfway after a jump.
            EXPECT_FALSE (anyVoiceActive (*rig.p.synths[3])) << jump;
        }
        else
        {
            EXPECT_GT (tail, 0.01f) << jump;
            EXPECT_TRUE (anyVoiceHeld (*rig.p.synths[3])) << jump;
        }
    }
}

// The notes last 30 beats, so they cannot end by themselves during the first five blocks, and the
// note-offs seen later can only come from the stop.
TEST (Playback, StopReleasesVoicesAndSendsNoteOffs)
{
    PlaybackRig rig;
    rig.setMidiOut (true);
    rig.edit ([] (ql::Session& s) { s.tracks[3].sound.spre = 2; });
    rig.setClip (3, { note (60, 0.0, 30.0) });
    rig.setClip (2, { note (36, 0.0, 30.0) });
    for (int b = 0; b < 5; ++b)
        rig.run();
    ASSERT_TRUE (anyVoiceHeld (*rig.p.synths[3]));
    // heldMidiNotes records, for each track, the notes sent out and not yet ended. It is what
    // tells the processor which note-offs it still owes.
    ASSERT_EQ (rig.p.heldMidiNotes[3].size(), 1u);

    rig.head.isPlaying = false;
    const auto sent = qltest::notesIn (rig.run());
    ASSERT_EQ (sent.size(), 2u);
    for (const auto& n : sent)
    {
        EXPECT_FALSE (n.on);
        // The stop is known at the start of the block, so both note-offs go out at once on sample
        // 0.
        EXPECT_EQ (n.sample, 0);
        EXPECT_EQ (n.channel, n.note == 36 ? 10 : 4);
    }
    // The gates drop in the same block, though the voices may still be fading.
    EXPECT_FALSE (anyVoiceHeld (*rig.p.synths[3]));
    EXPECT_FALSE (rig.p.playing.load());
    // The lists must be emptied with the note-offs, or a later block could send them a second
    // time.
    for (const auto& held : rig.p.heldMidiNotes)
        EXPECT_TRUE (held.empty());

    // Released voices die away; nothing starts while stopped.
    for (int b = 0; b < 60; ++b)
        EXPECT_TRUE (qltest::notesIn (rig.run()).empty());
    // By now 60 blocks, 0.64 s, have passed since the stop, enough for the release to finish.
    EXPECT_FALSE (anyVoiceActive (*rig.p.synths[3]));
}

TEST (Playback, WhichTracksSound)
{
    // mutes, solos and expected are bit masks with bit t for track t, so 0b010000 is track 4. The
    // cases fix the order of precedence: a mute beats a solo, and soloing the selected track beats
    // both, but only while the internal transport runs alone.
    struct Case { const char* what; int mutes, solos; bool soloSelected, internalOnly; int sel; int expected; };
    const Case cases[] = {
        { "all play", 0, 0, false, false, 0, 0b111111 },
        { "mute 1", 0b000010, 0, false, false, 0, 0b111101 },
        { "solo 4", 0, 0b010000, false, false, 0, 0b010000 },
        { "solo 0 and 4, 4 muted", 0b010000, 0b010001, false, false, 0, 0b000001 },
        { "solo selected while only the internal transport runs", 0b001000, 0b000001, true, true, 3, 0b001000 },
        { "solo selected ignored while the host plays", 0, 0, true, false, 3, 0b111111 },
    };
    for (const auto& c : cases)
    {
        PlaybackRig rig;
        rig.setMidiOut (true);
        rig.edit ([&] (ql::Session& s)
        {
            for (int t = 0; t < 6; ++t)
            {
                auto& c0 = s.tracks[(size_t) t].clips[0];
                c0.used = true;
                // The notes start at beat 0, so every track that may sound shows itself in the
                // first block.
                c0.notes = { note (t == 2 ? 36 : 60, 0.0, 0.5) };
                s.tracks[(size_t) t].mute = (c.mutes >> t) & 1;
                s.tracks[(size_t) t].solo = (c.solos >> t) & 1;
            }
            s.sel = c.sel;
        });
        rig.p.soloSelectedTrack.store (c.soloSelected);
        if (c.internalOnly)
        {
            // Both steps are needed: with the host still playing, the selected-track solo would be
            // ignored, as the last case shows.
            rig.head.isPlaying = false;
            rig.p.togglePlay();
        }
        int played = 0;
        // Turns each channel back into its track's bit: channel 10 is bit 2, any other channel is
        // one more than its track, so channel 5 sets bit 4.
        for (const auto& n : onsOnly (rig.run()))
            played |= 1 << (n.channel == 10 ? 2 : n.channel - 1);
        EXPECT_EQ (played, c.expected) << c.what;
    }
}

TEST (Playback, MidiOutChannelsAndVelocities)
{
    PlaybackRig rig;
    rig.edit ([] (ql::Session& s) { s.tracks[0].vr = 0.0f; });
    rig.setClip (0, { note (52, 0.0, 0.5, 0.5f) });
    rig.setClip (2, { note (38, 0.0, 0.5, 1.0f) });

    // Off: nothing goes out, and incoming MIDI is never passed through.
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 3);
    EXPECT_TRUE (rig.run (in).isEmpty());

    // The run above already moved past beat 0, so the head goes back for the notes to start again
    // with MIDI out on.
    rig.head.ppq = 0.0;
    rig.setMidiOut (true);
    const auto ons = onsOnly (rig.run());
    ASSERT_EQ (ons.size(), 2u);
    // Comes to 1.056, so a velocity of 0.5 plays as 0.528 and is sent as 67.
    const float factor = 0.72f + 0.56f * 0.6f;
    for (const auto& n : ons)
    {
        if (n.note == 38)
        {
            EXPECT_EQ (n.channel, 10);
            EXPECT_EQ (n.velocity, 127); // 1.0 x 1.056 is clamped to 1
        }
        else
        {
            EXPECT_EQ (n.note, 52);
            EXPECT_EQ (n.channel, 1);
            EXPECT_EQ (n.velocity, juce::roundToInt (0.5f * factor * 127.0f));
        }
    }
}

TEST (Playback, MidiOutOffReleasesHeldNotes)
{
    PlaybackRig rig;
    rig.setMidiOut (true);
    rig.setClip (5, { note (57, 0.0, 20.0) });
    rig.run();
    ASSERT_EQ (rig.p.heldMidiNotes[5].size(), 1u);

    // Turning the output off cannot simply stop sending, because a receiver would be left with a
    // hanging note. The next block still sends the note-offs that are owed.
    rig.setMidiOut (false);
    const auto sent = qltest::notesIn (rig.run());
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_FALSE (sent[0].on);
    EXPECT_EQ (sent[0].note, 57);
    EXPECT_EQ (sent[0].channel, 6);
    EXPECT_TRUE (rig.p.heldMidiNotes[5].empty());
    // The note-off goes out once; the block after it is empty.
    EXPECT_TRUE (rig.run().isEmpty());
}

TEST (Playback, SilencedOrChangedTrackLetsGoOfItsNotes)
{
    // Each change is made while note 60 sounds. releases says whether that note must end at once,
    // both in the MIDI sent out and in the synth.
    struct Case { const char* what; std::function<void (ql::Session&)> change; bool releases; };
    const Case cases[] = {
        { "mute", [] (ql::Session& s) { s.tracks[3].mute = true; }, true },
        { "solo another track", [] (ql::Session& s) { s.tracks[0].solo = true; }, true },
        { "switch to an empty idea", [] (ql::Session& s) { s.tracks[3].act = 1; }, true },
        { "notes replaced", [] (ql::Session& s) { s.tracks[3].clips[0].notes = { note (67, 0.0, 30.0) }; }, true },
        { "a mix knob only", [] (ql::Session& s) { s.tracks[3].vol = -3.0f; }, false },
    };
    for (const auto& c : cases)
    {
        PlaybackRig rig;
        rig.setMidiOut (true);
        rig.edit ([] (ql::Session& s) { s.tracks[3].sound.spre = 2; });
        rig.setClip (3, { note (60, 0.0, 30.0) });
        for (int b = 0; b < 4; ++b)
            rig.run();
        ASSERT_TRUE (anyVoiceHeld (*rig.p.synths[3])) << c.what;

        // Only four blocks, about 0.085 beats, have played of a 30-beat note, so a note-off now
        // must come from the edit.
        rig.edit (c.change);
        const auto sent = qltest::notesIn (rig.run());
        const bool noteOff60 = std::any_of (sent.begin(), sent.end(), [] (const qltest::SentNote& n)
                                            { return ! n.on && n.note == 60 && n.channel == 4; });
        EXPECT_EQ (noteOff60, c.releases) << c.what;
        // Looks for pitch 60 and not for just any held voice, so a note started by the changed
        // idea cannot be mistaken for the old one.
        bool held60 = false;
        for (const auto& v : rig.p.synths[3]->voices)
            held60 = held60 || (v.active && v.gate && v.note == 60);
        EXPECT_EQ (held60, ! c.releases) << c.what;
    }
}

TEST (Playback, LiveMidiOnTheSelectedTrackWhileStopped)
{
    PlaybackRig rig;
    rig.head.isPlaying = false;
    rig.setClip (3, { note (60, 0.0, 4.0) }); // an idea that must not play while stopped
    rig.edit ([] (ql::Session& s) { s.sel = 4; s.tracks[4].mute = true; });

    juce::MidiBuffer in;
    // Channel 7 has nothing to do with track 4: live notes go to the selected track whatever
    // channel they arrive on.
    in.addEvent (juce::MidiMessage::noteOn (7, 64, (juce::uint8) 100), 100);
    rig.run (in);
    float peak = 0.0f;
    // The peak is gathered over ten further blocks, which gives the sound time to build up.
    for (int b = 0; b < 10; ++b)
    {
        rig.run();
        peak = juce::jmax (peak, rig.peak());
    }
    EXPECT_GT (peak, 1.0e-3f);
    EXPECT_GT (rig.p.trackPeak[4].load(), 0.0f); // muted, but the keyboard still plays it
    // Track 3 holds an idea at beat 0, so its zero also shows that the stopped transport starts
    // nothing.
    for (int t = 0; t < 6; ++t)
        if (t != 4)
        {
            EXPECT_EQ (rig.p.trackPeak[t].load(), 0.0f) << t;
        }
    EXPECT_FALSE (rig.p.playing.load());

    // A note-off (as note-on with velocity 0) releases it.
    juce::MidiBuffer off;
    // Sent on channel 1 though the note came in on channel 7, so the release goes by pitch alone.
    off.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0), 0);
    rig.run (off);
    EXPECT_FALSE (anyVoiceHeld (*rig.p.synths[4]));

    // Previews from the editor play the selected track too.
    rig.edit ([] (ql::Session& s) { s.sel = 0; });
    // The preview only joins a queue here; the synth sees it in the next block, so a run() must
    // follow before the voices are checked.
    rig.p.queuePreviewNote (55, 0.9f, true);
    rig.run();
    EXPECT_TRUE (anyVoiceHeld (*rig.p.synths[0]));
    rig.p.queuePreviewNote (55, 0.0f, false);
    rig.run();
    EXPECT_FALSE (anyVoiceHeld (*rig.p.synths[0]));

    // A host may send an empty block, with MIDI in it.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer late;
    late.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 80), 0);
    // Even with no samples to render, the incoming events must be taken out of the buffer, because
    // what is left in it counts as the instrument's own output.
    rig.p.processBlock (empty, late);
    EXPECT_TRUE (late.isEmpty());
}

// Reads the queued messages directly, without running a block. Pitch 188 comes out as 60, being
// 128 too high, and velocity is held between 0.05 and 1, so 0.01 is sent as 6 and 2.0 as 127.
TEST (Playback, PreviewNoteBytes)
{
    QueldProcessor p;
    p.queuePreviewNote (60 + 128, 0.01f, true);
    p.queuePreviewNote (64, 2.0f, true);
    p.queuePreviewNote (60, 0.5f, false);
    const auto sent = qltest::notesIn (p.previewMidi);
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].note, 60);
    EXPECT_EQ (sent[0].velocity, juce::roundToInt (0.05f * 127.0f));
    EXPECT_EQ (sent[0].channel, 1);
    EXPECT_EQ (sent[1].velocity, 127);
    EXPECT_FALSE (sent[2].on);
}

TEST (Playback, InternalTransportStandalone)
{
    PlaybackRig rig;
    rig.p.setPlayHead (nullptr); // the standalone program has no host position
    rig.edit ([] (ql::Session& s) { s.bpm = 120.0; });
    rig.setClip (2, { note (36, 0.0, 0.25), note (38, 1.0, 0.25) }, 1);

    rig.run();
    EXPECT_EQ (rig.peak(), 0.0f);
    EXPECT_FALSE (rig.p.playing.load());

    // Parks the position away from zero first, so that the rewind can be seen.
    rig.p.internalBeat.store (7.5);
    rig.p.togglePlay(); // starting from stopped rewinds to beat 0
    EXPECT_EQ (rig.p.internalBeat.load(), 0.0);
    float peak = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        rig.run();
        peak = juce::jmax (peak, rig.peak());
        ASSERT_TRUE (rig.finite());
    }
    EXPECT_GT (peak, 0.01f);
    EXPECT_TRUE (rig.p.playing.load());
    // After a block, internalBeat already points at the next one, 51200 / 24000 = 2.133.
    // beatPosition still holds the start of the block last rendered, 2.112.
    EXPECT_NEAR (rig.p.internalBeat.load(), 100 * 512 / 24000.0, 1e-9);
    EXPECT_NEAR (rig.p.beatPosition.load(), 99 * 512 / 24000.0, 1e-9);

    rig.p.togglePlay();
    rig.run();
    EXPECT_FALSE (rig.p.playing.load());
    EXPECT_FALSE (anyVoiceHeld (*rig.p.synths[2]));
    // Stopping leaves the position where it is; only the next start from stopped rewinds it.
    const double stoppedAt = rig.p.internalBeat.load();
    rig.run();
    EXPECT_EQ (rig.p.internalBeat.load(), stoppedAt);

    // Pressing play while the host plays keeps the position.
    rig.p.setPlayHead (&rig.head);
    // A block runs before the toggle so that the processor has already seen the host playing.
    rig.head.isPlaying = true;
    rig.run();
    rig.p.togglePlay();
    EXPECT_EQ (rig.p.internalBeat.load(), stoppedAt);
}

TEST (Playback, MasterStageAndExtraChannels)
{
    PlaybackRig rig (512);
    // A full-scale rendered loop through a neutral strip, master at +6 dB.
    auto state = std::make_shared<ql::PlayState>();
    auto& e = state->tracks[3];
    e.enabled = e.isAudio = true;
    // The loop is constant at 1.0, so whatever position it is read from, the strip receives the
    // same value and only the gains matter.
    e.loopBeats = 4.0;
    e.rendered = std::make_shared<juce::AudioBuffer<float>> (2, 4800);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (e.rendered->getWritePointer (ch), 1.0f, 4800);
    // The next block picks the state up from pendingPlayState, while keptPlayStates holds a second
    // reference to it.
    rig.p.keptPlayStates.push_back (state);
    rig.p.pendingPlayState = state;

    auto* master = rig.p.parameters.getParameter ("master");
    // setValueNotifyingHost takes a 0 to 1 position, so the 6 dB must be converted first.
    master->setValueNotifyingHost (master->convertTo0to1 (6.0f));

    juce::AudioBuffer<float> wide (4, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b) // past the 50 ms gain ramp
    {
        // All four channels start with 0.3, so the checks below show that the first two are
        // overwritten and the extra two cleared.
        for (int ch = 0; ch < 4; ++ch)
            juce::FloatVectorOperations::fill (wide.getWritePointer (ch), 0.3f, 512);
        midi.clear();
        rig.p.processBlock (wide, midi);
        rig.head.advance (512);
    }
    // 6 dB is a gain of 1.995; times 0.55 and 0.99985 that is 1.097, which the soft clip brings
    // down to about 0.98.
    const float expected = ql::softClip (std::pow (10.0f, 6.0f / 20.0f) * 0.55f * 0.99985f);
    EXPECT_NEAR (expected, 0.98f, 0.005f);
    EXPECT_NEAR (wide.getSample (0, 500), expected, 1.0e-3f);
    EXPECT_NEAR (wide.getSample (1, 500), expected, 1.0e-3f);
    EXPECT_EQ (wide.getMagnitude (2, 0, 512), 0.0f);
    EXPECT_EQ (wide.getMagnitude (3, 0, 512), 0.0f);
    EXPECT_NEAR (rig.p.masterPeak[0].load(), expected, 1.0e-3f);
    // The track meter reads the level before the 0.55 factor, the master gain and the clip, while
    // the master meter above reads it after them.
    EXPECT_NEAR (rig.p.trackPeak[3].load(), 0.99985f, 1.0e-3f);
}

TEST (Playback, RenderedLoopStretchesToTheTempo)
{
    PlaybackRig rig (512);
    auto state = std::make_shared<ql::PlayState>();
    auto& e = state->tracks[1];
    e.enabled = e.isAudio = true;
    e.loopBeats = 4.0;
    const int m = 1000;
    e.rendered = std::make_shared<juce::AudioBuffer<float>> (2, m);
    // On a ramp the value gives away the read position. The right channel is the negative of the
    // left, so swapped or mixed channels would show too.
    for (int j = 0; j < m; ++j)
    {
        e.rendered->setSample (0, j, 0.5f * j / m);
        e.rendered->setSample (1, j, -0.5f * j / m);
    }
    // With wid at 0.5 the two channels keep their own values, as the last two checks need.
    e.strip.wid = 0.5f;
    rig.p.keptPlayStates.push_back (state);
    rig.p.pendingPlayState = state;

    // At beat 1 the loop is a quarter through; at 120 bpm one sample is 1/24000 beat.
    rig.head.ppq = 1.0;
    rig.run();
    EXPECT_GT (rig.p.trackPeak[1].load(), 0.0f);
    // The mix through the neutral strip: 0.99985 x 0.55 x the loop value (no clip below 0.8).
    const double pos = (1.0 + 100 / 24000.0) / 4.0 * m;
    // Sample 100 is at beat 1.00417, loop position 251.04, so the loop value is 0.1255 and about
    // 0.069 reaches the output.
    const float loopValue = (float) (0.5 * pos / m);
    EXPECT_NEAR (rig.buffer.getSample (0, 100), loopValue * 0.99985f * 0.55f, 1.0e-4f);
    EXPECT_NEAR (rig.buffer.getSample (1, 100), -loopValue * 0.99985f * 0.55f, 1.0e-4f);
}

TEST (Playback, SideChainQueue)
{
    PlaybackRig rig (300);
    auto layout = rig.p.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (rig.p.setBusesLayout (layout));
    // The rig was prepared with its own bus layout, so it is prepared again once the stereo input
    // is in place.
    rig.p.prepareToPlay (48000.0, 300);
    rig.p.cancelPendingUpdate();
    ASSERT_EQ (rig.p.getTotalNumInputChannels(), 2);

    // Blocks of 300 cut into queue blocks of 512: each stamped with its own first sample's beat.
    rig.head.ppq = 10.0;
    for (int b = 0; b < 4; ++b)
    {
        // processBlock writes its output over the same buffer, so the input must be filled in
        // again for each block.
        rig.buffer.clear();
        for (int i = 0; i < 300; ++i)
        {
            rig.buffer.setSample (0, i, 0.2f);
            rig.buffer.setSample (1, i, 0.4f);
        }
        rig.hostMidi.clear();
        rig.p.processBlock (rig.buffer, rig.hostMidi);
        rig.head.advance (300);
    }
    auto& fifo = rig.p.listen.fifo;
    ASSERT_EQ (fifo.getNumReady(), 2); // 1200 samples: two full blocks and 176 waiting
    {
        // The read scope hands both slots back to the queue when it ends, so the blocks must be
        // looked at inside these braces.
        const auto scope = fifo.read (2);
        const auto& first = rig.p.listen.blocks[(size_t) scope.startIndex1];
        EXPECT_DOUBLE_EQ (first.beat, 10.0);
        EXPECT_TRUE (first.playing);
        EXPECT_EQ (first.count, 512);
        // The queue holds one mono signal, the mean of both inputs: (0.2 + 0.4) / 2 = 0.3.
        EXPECT_FLOAT_EQ (first.samples[511], 0.3f);
        // The ready slots may wrap round the end of the ring, in which case the second block
        // starts the scope's second part.
        const int secondIndex = scope.blockSize1 > 1 ? scope.startIndex1 + 1 : scope.startIndex2;
        // The second block begins 212 samples into the second host block, so its beat must be
        // counted from the sample and not copied from the host block.
        EXPECT_NEAR (rig.p.listen.blocks[(size_t) secondIndex].beat, 10.0 + 512.0 / 24000.0, 1e-12);
    }
    EXPECT_EQ (rig.p.listen.filling.count, 1200 - 1024);

    // Nobody drains: at most 255 blocks wait, the rest are dropped.
    rig.head.isPlaying = false;
    // 600 blocks of 300 samples would fill 351 queue blocks, well over the limit. AbstractFifo
    // keeps one slot free, so a full queue stops one short of its size.
    for (int b = 0; b < 600; ++b)
        rig.run();
    EXPECT_EQ (fifo.getNumReady(), 255);
    EXPECT_FALSE (rig.p.listen.filling.playing);
}

TEST (Playback, FullSessionIsFiniteAndBounded)
{
    PlaybackRig rig;
    // Every track with a busy idea and its default sends.
    rig.edit ([] (ql::Session& s)
    {
        // A fresh session wipes whatever the rig had set, so it must come before the edits below.
        s = ql::Session();
        for (int t = 0; t < 6; ++t)
        {
            auto& c = s.tracks[(size_t) t].clips[0];
            c.used = true;
            c.bars = 2;
            // 32 notes a quarter beat apart fill the two bars. Their lengths run from 0.2 to 1.7
            // beats, so many overlap and several voices sound together.
            for (int k = 0; k < 32; ++k)
                c.notes.push_back (note (t == 2 ? 36 + (k % 12) : 40 + t * 5 + (k * 7) % 24, k * 0.25, 0.2 + (k % 4) * 0.5, 1.0f));
            s.tracks[(size_t) t].dly = 0.4f;
            s.tracks[(size_t) t].drv = 0.5f;
            s.tracks[(size_t) t].cho = 0.6f;
        }
    });
    auto* master = rig.p.parameters.getParameter ("master");
    master->setValueNotifyingHost (1.0f);
    float peak = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        rig.run();
        // Checked in each block, because a NaN compares false and could slip through the running
        // maximum.
        ASSERT_TRUE (rig.finite()) << b;
        peak = juce::jmax (peak, rig.peak());
    }
    EXPECT_GT (peak, 0.1f);
    // The soft clip bounds the output, even with the master at the top of its range.
    EXPECT_LE (peak, 1.0f);
}

TEST (Playback, ComposedSessionPlaysFiniteAndBounded)
{
    PlaybackRig rig;
    rig.p.generateAll(); // six composed ideas with their style's sounds and sends
    {
        // The lock guards pendingPlayState, and the braces let go of it before the first run().
        const juce::SpinLock::ScopedLockType spin (rig.p.playStateSpin);
        ASSERT_NE (rig.p.pendingPlayState, nullptr);
        for (const auto& e : rig.p.pendingPlayState->tracks)
            ASSERT_TRUE (e.enabled);
    }
    // The head takes over the composed tempo, since a session that follows the host would
    // otherwise play at the rig's.
    rig.head.bpm = rig.p.session.bpm;
    float peak = 0.0f, trackPeaks[6] {};
    for (int b = 0; b < 750; ++b) // 8 s
    {
        rig.run();
        ASSERT_TRUE (rig.finite()) << b;
        peak = juce::jmax (peak, rig.peak());
        // Keeps each track's highest value, because a composed part may rest for whole blocks.
        for (int t = 0; t < 6; ++t)
            trackPeaks[t] = juce::jmax (trackPeaks[t], rig.p.trackPeak[t].load());
    }
    EXPECT_GT (peak, 0.05f);
    EXPECT_LE (peak, 1.0f);
    for (int t = 0; t < 6; ++t)
        EXPECT_GT (trackPeaks[t], 1.0e-3f) << "track " << t;
}
