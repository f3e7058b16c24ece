// Exported MIDI files read back from their bytes: every note-on has its own later note-off of
// the same pitch and channel, no note has zero length, notes end where the idea's notes end
// (or where the next note of that pitch starts), and files without overlapping notes are the
// same bytes as before overlaps were mended.
#include "tests/TestSupport.h"
#include "tests/ClipBuilders.h"
#include "tests/AudioTestFiles.h"
#include "engine/SessionFiles.h"
#include "processor/Export.h"

#include <map>

namespace
{
using qltest::note;
using qltest::clip;

// One note as the file holds it: a note-on and the note-off that ends it.
struct FileNote
{
    int channel = 0, pitch = 0, velocity = 0, on = 0, off = 0;
    bool operator== (const FileNote& o) const
    {
        return channel == o.channel && pitch == o.pitch && on == o.on && off == o.off;
    }
};

std::ostream& operator<< (std::ostream& s, const FileNote& n)
{
    return s << "ch" << n.channel << " p" << n.pitch << " " << n.on << ".." << n.off;
}

// The notes of a one-track standard MIDI file, read from its bytes (running status and
// note-ons of velocity 0 included). Any note-off without a sounding note, any second note-on
// of a sounding note, a note still sounding at the end or a zero-length note is a problem.
struct ReadBack
{
    std::vector<FileNote> notes; // in the order of their note-ons
    std::vector<std::string> problems;
    int endTick = -1;
};

ReadBack readBack (const juce::MemoryBlock& data)
{
    ReadBack r;
    const auto* b = static_cast<const juce::uint8*> (data.getData());
    const size_t size = data.getSize();
    if (size < 22 || std::memcmp (b, "MThd", 4) != 0 || std::memcmp (b + 14, "MTrk", 4) != 0)
    {
        r.problems.push_back ("not a MIDI file with one track");
        return r;
    }
    size_t at = 22;
    const size_t end = juce::jmin (size, at + ((size_t) b[18] << 24 | (size_t) b[19] << 16 | (size_t) b[20] << 8 | b[21]));
    auto vlq = [&]
    {
        juce::uint32 v = 0;
        while (at < end)
        {
            const auto c = b[at++];
            v = (v << 7) | (c & 0x7f);
            if ((c & 0x80) == 0)
                break;
        }
        return (int) v;
    };

    std::map<std::pair<int, int>, size_t> sounding; // channel and pitch -> index in notes
    int tick = 0;
    juce::uint8 status = 0;
    while (at < end)
    {
        tick += vlq();
        if (at >= end)
            break;
        if (b[at] & 0x80)
            status = b[at++];
        if (status == 0xff)
        {
            const int type = b[at++];
            const int length = vlq();
            if (type == 0x2f)
                r.endTick = tick;
            at += (size_t) length;
            status = 0; // meta events do not set a running status
            continue;
        }
        const int kind = status & 0xf0, channel = (status & 0x0f) + 1;
        if (kind != 0x80 && kind != 0x90)
        {
            r.problems.push_back ("unexpected event " + std::to_string (status));
            break;
        }
        const int pitch = b[at], velocity = b[at + 1];
        at += 2;
        const auto key = std::make_pair (channel, pitch);
        const auto open = sounding.find (key);
        if (kind == 0x90 && velocity > 0)
        {
            if (open != sounding.end())
                r.problems.push_back ("second note-on of a sounding note " + std::to_string (pitch) + " at " + std::to_string (tick));
            sounding[key] = r.notes.size();
            r.notes.push_back ({ channel, pitch, velocity, tick, -1 });
        }
        else
        {
            if (open == sounding.end())
            {
                r.problems.push_back ("note-off without a note-on " + std::to_string (pitch) + " at " + std::to_string (tick));
                continue;
            }
            auto& n = r.notes[open->second];
            n.off = tick;
            if (n.off <= n.on)
                r.problems.push_back ("zero-length note " + std::to_string (pitch) + " at " + std::to_string (tick));
            sounding.erase (open);
        }
    }
    for (const auto& [key, index] : sounding)
        r.problems.push_back ("note without a note-off " + std::to_string (key.second) + " at " + std::to_string (r.notes[index].on));
    return r;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// The file the exporter wrote before overlapping notes were mended, which it must still write
// for every idea whose notes of one pitch never overlap: the played events in their order,
// each at beat x 960, an 808 note that wraps ending at the loop end.
juce::MemoryBlock earlierFile (QueldProcessor& p, int track, const ql::Clip& c)
{
    const double tempo = juce::jlimit (30.0, 300.0, p.getEffectiveBpm());
    const auto events = ql::clipToEvents (p.session, track, c, tempo, c.edit.aon ? c.edit.pit : 0);
    const char* names[] = { "GUITAR", "808 BASS", "DRUMS", "KEYS", "VOCAL CHOPS", "PADS" };
    const int channel = track == 2 ? 10 : 1;
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::textMetaEvent (3, "QUELD " + juce::String (names[track])), 0.0);
    seq.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / tempo)), 0.0);
    seq.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    int open[128] = {};
    std::vector<int> wrapped;
    for (const auto& e : events)
    {
        if (e.noteOn)
        {
            const int v = juce::jlimit (0, 127, juce::roundToInt (juce::jlimit (0.01f, 1.0f, e.velocity) * 127.0f));
            seq.addEvent (juce::MidiMessage::noteOn (channel, e.note, (juce::uint8) v), e.beat * 960.0);
            ++open[e.note];
        }
        else if (open[e.note] > 0)
        {
            seq.addEvent (juce::MidiMessage::noteOff (channel, e.note, (juce::uint8) 0), e.beat * 960.0);
            --open[e.note];
        }
        else
        {
            wrapped.push_back (e.note);
        }
    }
    for (int n : wrapped)
        seq.addEvent (juce::MidiMessage::noteOff (channel, n, (juce::uint8) 0), c.bars * 4.0 * 960.0);
    seq.addEvent (juce::MidiMessage::endOfTrack(), c.bars * 4.0 * 960.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (seq);
    juce::MemoryOutputStream out;
    midi.writeTo (out, 1);
    return out.getMemoryBlock();
}

// A played note in whole ticks: its start, and its own end (at the loop end when it wraps).
struct PlayedNote
{
    int pitch, on, off;
    double onBeat, offBeat; // as played, an early note-off for a note that wraps
};

std::vector<PlayedNote> playedNotes (QueldProcessor& p, int track, const ql::Clip& c)
{
    const double tempo = juce::jlimit (30.0, 300.0, p.getEffectiveBpm());
    std::vector<PlayedNote> notes;
    const int loopEnd = c.bars * 4 * 960;
    for (const auto& [on, off] : ql::clipToNoteEvents (p.session, track, c, tempo, c.edit.aon ? c.edit.pit : 0))
        notes.push_back ({ on.note, juce::roundToInt (on.beat * 960.0),
                           off.beat < on.beat ? loopEnd : juce::roundToInt (off.beat * 960.0), on.beat, off.beat });
    return notes;
}

// True when two notes of one pitch sound at once somewhere in the loop, counting an early
// note-off of a note that wraps.
bool hasOverlaps (const std::vector<PlayedNote>& notes)
{
    for (size_t i = 0; i < notes.size(); ++i)
        for (size_t j = 0; j < notes.size(); ++j)
        {
            if (i == j || notes[i].pitch != notes[j].pitch)
                continue;
            const auto& a = notes[i];
            const auto& b = notes[j];
            const double aEnd = a.offBeat < a.onBeat ? 1.0e9 : a.offBeat;
            if (b.onBeat >= a.onBeat && b.onBeat < aEnd && (b.onBeat > a.onBeat || j > i))
                return true;
            if (b.offBeat < b.onBeat && b.offBeat >= a.onBeat && b.offBeat <= aEnd)
                return true;
        }
    return false;
}

// Checks a file against the idea's own notes: every file note starts with a played note of
// its pitch and is no longer than it; a played note that no other note of its pitch starts
// within keeps its whole length; only a note that another one starts with at the same tick
// is left out.
void expectNotesOfTheIdea (const ReadBack& r, const std::vector<PlayedNote>& played, int channel, const std::string& where)
{
    for (const auto& problem : r.problems)
        ADD_FAILURE() << where << ": " << problem;

    std::multimap<std::pair<int, int>, const FileNote*> byStart;
    for (const auto& n : r.notes)
    {
        EXPECT_EQ (n.channel, channel) << where;
        byStart.emplace (std::make_pair (n.pitch, n.on), &n);
    }

    size_t expected = 0;
    for (size_t i = 0; i < played.size(); ++i)
    {
        const auto& pn = played[i];
        bool cut = false, sharesItsStart = false;
        for (size_t j = 0; j < played.size(); ++j)
            if (j != i && played[j].pitch == pn.pitch)
            {
                cut = cut || (played[j].on >= pn.on && played[j].on < pn.off);
                sharesItsStart = sharesItsStart || played[j].on == pn.on;
            }
        const auto range = byStart.equal_range ({ pn.pitch, pn.on });
        if (! sharesItsStart)
        {
            ++expected;
            ASSERT_EQ (std::distance (range.first, range.second), 1) << where << ": pitch " << pn.pitch << " at " << pn.on;
            const auto& fileNote = *range.first->second;
            EXPECT_LE (fileNote.off, pn.off) << where << ": " << fileNote;
            if (! cut)
                EXPECT_EQ (fileNote.off, pn.off) << where << ": " << fileNote << " cut short";
        }
        else
        {
            EXPECT_LE (std::distance (range.first, range.second), 1) << where;
        }
    }
    EXPECT_GE (r.notes.size(), expected) << where;
}

struct MidiPairing : qltest::PlainSessionProcessor
{
    void SetUp() override
    {
        PlainSessionProcessor::SetUp();
        folder = qltest::scratchFolder ("midi-pairing");
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};
}

TEST_F (MidiPairing, SmallIdeasPairEveryNoteWithItsOwnNoteOff)
{
    struct Case
    {
        const char* what;
        int track, bars;
        std::vector<ql::Note> notes;
        std::vector<FileNote> expected; // channel, pitch, velocity (not compared), on, off
        bool sameAsBefore;              // no overlaps: the earlier exporter's bytes
    };
    const Case cases[] = {
        { "overlapping", 3, 1, { note (60, 0.0, 2.0), note (60, 1.0, 2.0) },
          { { 1, 60, 0, 0, 960 }, { 1, 60, 0, 960, 2880 } }, false },
        { "nested", 3, 1, { note (60, 0.0, 3.5), note (60, 1.0, 1.0), note (64, 0.5, 1.0) },
          { { 1, 60, 0, 0, 960 }, { 1, 64, 0, 480, 1440 }, { 1, 60, 0, 960, 1920 } }, false },
        { "starting at the same tick", 3, 1, { note (60, 1.0, 2.0), note (60, 1.0, 1.0), note (62, 1.0, 1.0) },
          { { 1, 60, 0, 960, 1920 }, { 1, 62, 0, 960, 1920 } }, false },
        { "starting within half a tick", 0, 1, { note (60, 1.0, 1.0), note (60, 1.0002, 2.0) },
          { { 1, 60, 0, 960, 2880 } }, false },
        { "touching end to start", 3, 1, { note (60, 0.0, 1.0), note (60, 1.0, 1.0), note (60, 2.0, 0.5) },
          { { 1, 60, 0, 0, 960 }, { 1, 60, 0, 960, 1920 }, { 1, 60, 0, 1920, 2400 } }, true },
        { "drum hit repeated within its length", 2, 1, { note (36, 0.0, 1.0), note (36, 0.5, 1.0), note (36, 1.0, 0.25), note (42, 0.5, 0.25) },
          { { 10, 36, 0, 0, 480 }, { 10, 36, 0, 480, 960 }, { 10, 42, 0, 480, 720 }, { 10, 36, 0, 960, 1200 } }, false },
        { "808 note wrapping past the loop end next to an overlap", 1, 1,
          { note (36, 0.0, 1.5), note (36, 1.0, 1.0), note (36, 3.0, 2.0) },
          { { 1, 36, 0, 0, 960 }, { 1, 36, 0, 960, 1920 }, { 1, 36, 0, 2880, 3840 } }, false },
        { "808 note wrapping past the loop end into a sounding note", 1, 1, { note (36, 0.0, 2.0), note (36, 3.0, 2.0) },
          { { 1, 36, 0, 0, 1920 }, { 1, 36, 0, 2880, 3840 } }, false },
        { "808 note wrapping alone", 1, 1, { note (36, 0.5, 1.0), note (38, 3.0, 2.0) },
          { { 1, 36, 0, 480, 1440 }, { 1, 38, 0, 2880, 3840 } }, true },
        { "no overlaps", 3, 2, { note (60, 0.0, 1.0), note (64, 0.0, 1.0), note (60, 4.0, 0.5), note (67, 7.5, 4.0) },
          { { 1, 60, 0, 0, 960 }, { 1, 64, 0, 0, 960 }, { 1, 60, 0, 3840, 4320 }, { 1, 67, 0, 7200, 7680 } }, true },
    };

    for (const auto& c : cases)
    {
        auto& target = p->session.tracks[(size_t) c.track].clips[0];
        target = clip (c.bars, c.notes);
        const auto file = p->exportClipMidi (c.track, 0, folder);
        ASSERT_TRUE (file.existsAsFile()) << c.what;
        const auto bytes = bytesOf (file);
        const auto r = readBack (bytes);

        for (const auto& problem : r.problems)
            ADD_FAILURE() << c.what << ": " << problem;
        EXPECT_EQ (r.endTick, c.bars * 4 * 960) << c.what;
        EXPECT_EQ (r.notes, c.expected) << c.what;
        if (c.sameAsBefore)
            EXPECT_TRUE (bytes == earlierFile (*p, c.track, target)) << c.what;

        // JUCE's reader agrees: every note-on is matched with a later note-off.
        juce::MidiFile midi;
        juce::MemoryInputStream in (bytes, false);
        ASSERT_TRUE (midi.readFrom (in)) << c.what;
        juce::MidiMessageSequence seq (*midi.getTrack (0));
        seq.updateMatchedPairs();
        int ons = 0;
        for (int i = 0; i < seq.getNumEvents(); ++i)
            if (seq.getEventPointer (i)->message.isNoteOn())
            {
                ++ons;
                EXPECT_GT (seq.getTimeOfMatchingKeyUp (i), seq.getEventTime (i)) << c.what;
            }
        EXPECT_EQ (ons, (int) c.expected.size()) << c.what;
    }
}

TEST_F (MidiPairing, TheTwelveDemoSessionsExportBalancedFiles)
{
    int files = 0, overlapping = 0, unchanged = 0;
    for (int demo = 0; demo < ql::kNumDemoSessions; ++demo)
    {
        p->loadDemoSession (demo);
        // Humanised timing on every track, as a user would set it, so strums and repeats overlap.
        if (demo % 2 == 1)
            for (auto& t : p->session.tracks)
                t.tim = 0.6f;

        for (int track = 0; track < ql::kNumTracks; ++track)
            for (int idea = 0; idea < ql::kNumIdeas; ++idea)
            {
                const auto& c = p->session.tracks[(size_t) track].clips[(size_t) idea];
                if (! c.used)
                    continue;
                const auto file = p->exportClipMidi (track, idea, folder);
                ASSERT_TRUE (file.existsAsFile());
                const std::string where = "demo " + std::to_string (demo) + " track " + std::to_string (track)
                                        + " idea " + std::to_string (idea);
                const auto bytes = bytesOf (file);
                const auto r = readBack (bytes);
                const auto played = playedNotes (*p, track, c);
                expectNotesOfTheIdea (r, played, track == 2 ? 10 : 1, where);
                EXPECT_EQ (r.endTick, c.bars * 4 * 960) << where;
                ++files;
                if (hasOverlaps (played))
                {
                    ++overlapping;
                }
                else
                {
                    EXPECT_TRUE (bytes == earlierFile (*p, track, c)) << where << ": changed without overlaps";
                    ++unchanged;
                }
            }
    }
    EXPECT_GE (files, 72);
    EXPECT_GT (overlapping, 0); // the demos do hold overlapping notes of one pitch
    EXPECT_GT (unchanged, 0);
}
