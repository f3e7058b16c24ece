// When a track's events change (an edit, a knob drag that moves or reshapes them) or the track
// falls silent, only the loop notes whose note-offs are gone are released: sustained notes
// that are still in the idea, and notes played live on the selected track, keep sounding.
#include "tests/PlaybackSupport.h"

#include <algorithm>

using qltest::note;
using qltest::PlaybackRig;

namespace
{
bool held (const ql::syn::Synth& synth, int note)
{
    for (const auto& v : synth.voices)
        if (v.active && v.gate && v.note == note)
            return true;
    return false;
}

bool sentOff (const juce::MidiBuffer& midi, int note)
{
    const auto sent = qltest::notesIn (midi);
    return std::any_of (sent.begin(), sent.end(), [note] (const qltest::SentNote& n) { return ! n.on && n.note == note; });
}

// The keys track (an organ, which sustains) holds a long chord from the loop, and the
// keyboard holds one note live on it.
struct Held
{
    Held()
    {
        rig.setMidiOut (true);
        rig.edit ([] (ql::Session& s) { s.sel = 3; s.tracks[3].sound.spre = 2; });
        rig.setClip (3, { note (60, 0.0, 30.0), note (64, 0.0, 30.0), note (67, 0.0, 30.0) });
        juce::MidiBuffer keyboard;
        keyboard.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 10);
        rig.run (keyboard);
        for (int b = 0; b < 4; ++b)
            rig.run();
    }

    PlaybackRig rig;
};
}

TEST (HeldNotesRelease, OnlyNotesWhoseEventsAreGone)
{
    struct Case
    {
        const char* what;
        std::function<void (ql::Session&)> change;
        std::vector<int> released; // loop notes that must go; the others and the live 72 stay
    };
    const Case cases[] = {
        { "one chord note removed", [] (ql::Session& s) { s.tracks[3].clips[0].notes.pop_back(); }, { 67 } },
        { "notes replaced", [] (ql::Session& s) { s.tracks[3].clips[0].notes = { note (62, 0.0, 30.0) }; }, { 60, 64, 67 } },
        { "velocity spread knob", [] (ql::Session& s) { s.tracks[3].vr = 0.4f; }, {} },
        { "timing knob", [] (ql::Session& s) { s.tracks[3].tim = 0.6f; }, {} },
        { "velocities edited", [] (ql::Session& s) { for (auto& n : s.tracks[3].clips[0].notes) n.velocity = 0.3f; }, {} },
        { "track muted", [] (ql::Session& s) { s.tracks[3].mute = true; }, { 60, 64, 67 } },
        { "another track soloed", [] (ql::Session& s) { s.tracks[0].solo = true; }, { 60, 64, 67 } },
        { "switched to an empty idea", [] (ql::Session& s) { s.tracks[3].act = 1; }, { 60, 64, 67 } },
        { "idea turned into audio", [] (ql::Session& s) { s.tracks[3].clips[0].edit.aon = true; }, { 60, 64, 67 } },
    };
    for (const auto& c : cases)
    {
        Held h;
        for (int n : { 60, 64, 67, 72 })
            ASSERT_TRUE (held (*h.rig.p.synths[3], n)) << c.what << " " << n;

        h.rig.edit (c.change);
        const auto& out = h.rig.run();
        for (int n : { 60, 64, 67 })
        {
            const bool goes = std::find (c.released.begin(), c.released.end(), n) != c.released.end();
            EXPECT_EQ (held (*h.rig.p.synths[3], n), ! goes) << c.what << ": note " << n;
            EXPECT_EQ (sentOff (out, n), goes) << c.what << ": MIDI note-off " << n;
        }
        EXPECT_TRUE (held (*h.rig.p.synths[3], 72)) << c.what << ": the live note";
        EXPECT_FALSE (sentOff (out, 72)) << c.what << ": the live note's MIDI";

        // The player ends the live note.
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (1, 72), 0);
        EXPECT_TRUE (sentOff (h.rig.run (off), 72)) << c.what;
        EXPECT_FALSE (held (*h.rig.p.synths[3], 72)) << c.what;
    }
}

TEST (HeldNotesRelease, KnobDragKeepsTheSustainedNotes)
{
    // A drag of the swing or timing knob republishes the track at every step.
    Held h;
    for (int step = 1; step <= 12; ++step)
    {
        h.rig.edit ([step] (ql::Session& s)
        {
            s.tracks[3].tim = 0.05f * (float) step;
            s.tracks[3].vr = 0.03f * (float) step;
        });
        const auto& out = h.rig.run();
        for (int n : { 60, 64, 67, 72 })
        {
            ASSERT_TRUE (held (*h.rig.p.synths[3], n)) << "step " << step << " note " << n;
            ASSERT_FALSE (sentOff (out, n)) << "step " << step << " note " << n;
        }
    }
    EXPECT_GT (h.rig.peak(), 1.0e-3f);
}

TEST (HeldNotesRelease, AReleasedNoteComesBackWithItsEvents)
{
    // Removing a note lets it go; putting it back plays it again from its next note-on.
    PlaybackRig rig;
    rig.edit ([] (ql::Session& s) { s.tracks[3].sound.spre = 2; });
    rig.setClip (3, { note (60, 0.0, 2.0), note (64, 0.0, 4.0) }, 1);
    for (int b = 0; b < 4; ++b)
        rig.run();
    rig.setClip (3, { note (60, 0.0, 2.0) }, 1);
    rig.run();
    EXPECT_FALSE (held (*rig.p.synths[3], 64));
    EXPECT_TRUE (held (*rig.p.synths[3], 60));

    rig.setClip (3, { note (60, 0.0, 2.0), note (64, 0.0, 4.0) }, 1);
    bool back = false;
    for (int b = 0; b < 200 && ! back; ++b)
    {
        rig.run();
        back = held (*rig.p.synths[3], 64);
    }
    EXPECT_TRUE (back);
}
