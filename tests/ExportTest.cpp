/*
 * Exports clips to WAV and MIDI files in a scratch folder, then reads them back and compares
 * names, bytes, samples and events with what the session should give. WAV headers are parsed by
 * hand from the raw bytes, while samples and MIDI events come back through JUCE's own readers.
 * Each test fills the session's tracks first, exports through the processor and only then inspects
 * the folder. The fixed names and frame counts rest on the fixture's starting session of A minor
 * at 120 bpm, which several tests use unchanged.
 */
#include "tests/TestSupport.h"
#include "tests/ClipBuilders.h"
#include "tests/AudioTestFiles.h"
#include "processor/Export.h"

#include <cmath>

namespace
{
using qltest::note;
using qltest::clip;

// Adds an output folder to the plain-session fixture. The folder is removed before and after each
// test, so file counts see only what the test itself wrote.
struct Export : qltest::PlainSessionProcessor
{
    void SetUp() override
    {
        PlainSessionProcessor::SetUp();
        folder = qltest::scratchFolder ("export");
        // Leaves the path set but nothing on disk. The exporter has to create the folder itself,
        // and the test of unused ideas relies on its absence to show that nothing was written.
        folder.deleteRecursively();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

// The parts of a RIFF WAVE file a reader relies on, read straight from the bytes.
struct WavFacts
{
    // Stays false until both a format chunk and a complete data chunk have been seen, so the other
    // fields mean something only once this has been checked.
    bool ok = false;
    int formatTag = 0, channels = 0, bits = 0, blockAlign = 0;
    juce::uint32 rate = 0, dataBytes = 0, riffSize = 0;
    juce::int64 fileSize = 0;
};

// Walks the chunk list by hand instead of using JUCE's reader, so a header that JUCE would
// tolerate or correct still shows up. On an unreadable file, one under 12 bytes or wrong magic it
// returns early with ok false.
WavFacts parseWav (const juce::File& f)
{
    WavFacts w;
    juce::MemoryBlock data;
    if (! f.loadFileAsData (data) || data.getSize() < 12)
        return w;
    const auto* b = static_cast<const juce::uint8*> (data.getData());
    // RIFF numbers are little-endian. Assembling them byte by byte gives the same value on every
    // host and avoids unaligned reads.
    auto u32 = [&] (size_t at) { return (juce::uint32) b[at] | (juce::uint32) b[at + 1] << 8 | (juce::uint32) b[at + 2] << 16 | (juce::uint32) b[at + 3] << 24; };
    auto u16 = [&] (size_t at) { return (int) (b[at] | b[at + 1] << 8); };
    w.fileSize = (juce::int64) data.getSize();
    if (std::memcmp (b, "RIFF", 4) != 0 || std::memcmp (b + 8, "WAVE", 4) != 0)
        return w;
    w.riffSize = u32 (4);
    bool fmt = false, dat = false;
    // The first chunk follows the 12-byte RIFF/WAVE header. The condition guarantees that a
    // chunk's 8-byte id and size can be read before either is touched.
    for (size_t at = 12; at + 8 <= data.getSize();)
    {
        const auto size = u32 (at + 4);
        if (std::memcmp (b + at, "fmt ", 4) == 0)
        {
            w.formatTag = u16 (at + 8);
            w.channels = u16 (at + 10);
            w.rate = u32 (at + 12);
            w.blockAlign = u16 (at + 20);
            w.bits = u16 (at + 22);
            fmt = true;
        }
        else if (std::memcmp (b + at, "data", 4) == 0)
        {
            w.dataBytes = size;
            // A data chunk counts only if its declared length fits in the file, so a truncated
            // file or a size field left too large keeps ok false.
            dat = at + 8 + size <= data.getSize();
        }
        // Chunks are padded to an even length, and the pad byte is not part of the stored size. A
        // 5-byte chunk therefore advances by 8 + 5 + 1 = 14; without the last term the walk would
        // lose step after an odd chunk.
        at += 8 + size + (size & 1);
    }
    w.ok = fmt && dat;
    return w;
}

// Decodes the file to floats with as many channels and samples as it holds. A failure gives an
// empty buffer, which callers notice through its sample count or a peak of 0.
juce::AudioBuffer<float> readWav (const juce::File& f)
{
    juce::AudioBuffer<float> b;
    auto in = f.createInputStream();
    if (in == nullptr)
        return b;
    juce::WavAudioFormat wav;
    // The reader takes ownership of the released stream, and the true argument has the stream
    // deleted as well if the format cannot be opened.
    std::unique_ptr<juce::AudioFormatReader> r (wav.createReaderFor (in.release(), true));
    if (r == nullptr)
        return b;
    b.setSize ((int) r->numChannels, (int) r->lengthInSamples);
    r->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

// Largest absolute sample over all channels; 0 for an empty buffer.
float peakOf (const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        m = juce::jmax (m, b.getMagnitude (c, 0, b.getNumSamples()));
    return m;
}

// The file's only track, read back with JUCE's reader and its note pairs matched.
std::unique_ptr<juce::MidiMessageSequence> readMidi (const juce::File& f, short* ticks = nullptr)
{
    auto in = f.createInputStream();
    juce::MidiFile m;
    // With false, JUCE adds no note-offs while reading. Requiring exactly one track makes a file
    // with an extra tempo track fail here. Time stamps stay in ticks, as they are not converted to
    // seconds.
    if (in == nullptr || ! m.readFrom (*in, false) || m.getNumTracks() != 1)
        return {};
    if (ticks != nullptr)
        *ticks = m.getTimeFormat();
    // Copies the track, because the MidiFile that owns it is destroyed on return. Matching the
    // pairs afterwards is what lets the tests ask for a note-on's key-up time.
    auto seq = std::make_unique<juce::MidiMessageSequence> (*m.getTrack (0));
    seq->updateMatchedPairs();
    return seq;
}
}

TEST_F (Export, FileNames)
{
    struct Case { int track, idea, key; bool minor; double bpm; const char* name; };
    // Ideas count from 0 here and from 1 in the name, and sharps are written with an s, so key 6
    // gives Fs. Tempos round to the nearest whole number with halves going to the even one: 95.5
    // becomes 96 but 94.5 becomes 94.
    const Case cases[] = {
        { 2, 0, 9, true, 95.0, "QUELD_DRUMS_Am_95bpm_Idea1" },
        { 1, 2, 6, false, 140.0, "QUELD_808_BASS_Fs_140bpm_Idea3" },
        { 4, 3, 1, true, 95.5, "QUELD_VOCAL_CHOPS_Csm_96bpm_Idea4" },
        { 0, 0, 0, false, 94.5, "QUELD_GUITAR_C_94bpm_Idea1" },
        { 5, 1, 10, false, 0.0, "QUELD_PADS_As_30bpm_Idea2" },    // tempo clamped like playback
        { 3, 0, 11, true, 1000.0, "QUELD_KEYS_Bm_300bpm_Idea1" },
        { 9, 0, 4, false, 120.0, "QUELD_PADS_E_120bpm_Idea1" },   // track clamped for the name
    };
    for (const auto& c : cases)
    {
        p->session.key = c.key;
        p->session.minor = c.minor;
        p->session.bpm = c.bpm;
        EXPECT_EQ (p->exportFileName (c.track, c.idea), c.name);
    }

    // The host's tempo counts only while the session follows it.
    p->session.bpm = 100.0;
    // The key is still E major from the last case. The valid host tempo of 127.6 is ignored while
    // bpmAuto is off, giving 100, and is rounded to 128 once it is on.
    p->hostBpm = 127.6;
    p->hostTempoValid = true;
    EXPECT_EQ (p->exportFileName (2, 0), "QUELD_DRUMS_E_100bpm_Idea1");
    p->session.bpmAuto = true;
    EXPECT_EQ (p->exportFileName (2, 0), "QUELD_DRUMS_E_128bpm_Idea1");
}

TEST_F (Export, SafeFolderNames)
{
    struct Case { const char* in; const char* out; };
    // Separators and control characters are dropped, spaces become underscores, and a leading run
    // of dots and tildes is removed. In "~/.x y" the slash goes too, so both the tilde and the dot
    // count as leading and "x_y" remains. Inside a name, as in "a~b.c", they are kept.
    const Case cases[] = {
        { "Mi beat", "Mi_beat" }, { "a/b\\c:d", "abcd" }, { "..", "" }, { ".", "" },
        { "../../etc", "etc" }, { "tab\there", "tabhere" }, { "", "" }, { "~", "" }, { "~root", "root" },
        { ".oculto", "oculto" }, { "~/.x y", "x_y" }, { "a~b.c", "a~b.c" }, { "~ x", "_x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ql::fileSafeName (c.in), c.out) << c.in;
    EXPECT_EQ (ql::fileSafeName (juce::String::fromUTF8 ("Nueva sesi\xc3\xb3n")), juce::String::fromUTF8 ("Nueva_sesi\xc3\xb3n"));

    // JUCE months count from 0, so this is 1 January at 09:05:03 local time. A name that reduces
    // to nothing still yields a usable folder name, since the underscore and time stamp remain.
    const juce::Time when (2026, 0, 1, 9, 5, 3, 0, true);
    EXPECT_EQ (ql::exportFolderName ("Mi beat", when), "Mi_beat_20260101_090503");
    EXPECT_EQ (ql::exportFolderName ("..", when), "_20260101_090503");

    // Whatever the session is called, the export folder is a visible direct child of
    // "Exportados" and holds the export.
    p->session.tracks[0].clips[0] = clip (1, { note (60, 0.0, 1.0) });
    p->session.sel = 0;
    p->session.tracks[0].act = 0;
    for (auto* name : { "..", "../x", "/abs/olute", "a/../../b", "~", "~root", "~NOMBRE", "../../escape", ".oculto" })
    {
        p->session.name = name;
        const auto made = p->exportSelection (0);
        EXPECT_EQ (made.getParentDirectory(), ql::exportsFolder()) << name;
        EXPECT_TRUE (made.isDirectory()) << name;
        EXPECT_FALSE (made.getFileName().startsWithChar ('.') || made.getFileName().startsWithChar ('~')) << name;
        EXPECT_TRUE (made.getChildFile ("QUELD_GUITAR_Am_120bpm_Idea1.mid").existsAsFile()) << name;
    }
    EXPECT_EQ (ql::exportsFolder(), ql::userDataFolder().getChildFile ("Exportados"));
    EXPECT_EQ (ql::dragFolder(), ql::userDataFolder().getChildFile ("Arrastre"));
}

TEST_F (Export, WavIsOneLoopOf24BitStereoAt48k)
{
    p->session.tracks[3].clips[0] = clip (1, { note (60, 0.0, 1.0), note (67, 2.0, 1.5) });
    // The level must stay under the 0.98 peak limit. Otherwise the file would be scaled and could
    // not be compared sample by sample with the direct render below.
    p->session.tracks[3].vol = -20.0f; // quiet: kept as it is

    const auto f = p->exportClipWav (3, 0, folder);
    ASSERT_TRUE (f.existsAsFile());
    EXPECT_EQ (f.getParentDirectory(), folder);
    EXPECT_EQ (f.getFileName(), "QUELD_KEYS_Am_120bpm_Idea1.wav");

    const auto w = parseWav (f);
    ASSERT_TRUE (w.ok);
    EXPECT_EQ (w.formatTag, 1);
    EXPECT_EQ (w.channels, 2);
    EXPECT_EQ (w.rate, 48000u);
    EXPECT_EQ (w.bits, 24);
    EXPECT_EQ (w.blockAlign, 6);
    // One bar is 4 beats, which at 120 bpm lasts 2 s or 96000 frames, each of 2 channels times 3
    // bytes. An exported tail after the loop would make this larger.
    EXPECT_EQ (w.dataBytes, 96000u * 6u);
    // The RIFF size leaves out its own 8 bytes of id and length.
    EXPECT_EQ ((juce::int64) w.riffSize + 8, w.fileSize);

    const auto back = readWav (f);
    const auto expected = p->renderClipOffline (3, p->session.tracks[3].clips[0], 48000.0, 120.0, true, false);
    ASSERT_EQ (back.getNumSamples(), expected.getNumSamples());
    EXPECT_LT (peakOf (expected), 0.98f);
    // A 24-bit step is about 1.2e-7, so the tolerance allows less than two steps of quantisation
    // error. Only every 101st sample of the right channel is compared.
    for (int i = 0; i < back.getNumSamples(); i += 101)
        ASSERT_NEAR (back.getSample (1, i), expected.getSample (1, i), 2.0e-7f);

    // Exporting again replaces the file rather than appending to it.
    ASSERT_EQ (p->exportClipWav (3, 0, folder), f);
    EXPECT_EQ (parseWav (f).fileSize, w.fileSize);
}

TEST_F (Export, LoudWavIsScaledToPeak098)
{
    std::vector<ql::Note> chord;
    for (int n : { 48, 52, 55, 60, 64, 67, 72 })
        chord.push_back (note (n, 0.0, 3.0, 1.0f));
    p->session.tracks[5].clips[0] = clip (1, chord);
    p->session.tracks[5].vol = 12.0f;
    // Proves that the unscaled render really exceeds full scale; without this the test could pass
    // on a mix that never needed scaling.
    ASSERT_GT (peakOf (p->renderClipOffline (5, p->session.tracks[5].clips[0], 48000.0, 120.0, true, false)), 1.0f);

    const auto back = readWav (p->exportClipWav (5, 0, folder));
    EXPECT_NEAR (peakOf (back), 0.98f, 1.0e-5f);
}

TEST_F (Export, MidiFileStructure)
{
    auto c = clip (2, { note (36, 0.0, 0.5, 0.004f), note (38, 1.0, 0.25, 1.0f), note (42, 1.0, 0.25, 0.5f) });
    c.edit.aon = true;
    c.edit.pit = 5; // never transposes drums
    p->session.tracks[2].clips[1] = c;
    p->session.bpm = 95.0;

    const auto f = p->exportClipMidi (2, 1, folder);
    ASSERT_TRUE (f.existsAsFile());
    EXPECT_EQ (f.getFileName(), "QUELD_DRUMS_Am_95bpm_Idea2.mid");

    // Header: format 1, one track, 960 ticks per quarter note.
    juce::MemoryBlock raw;
    ASSERT_TRUE (f.loadFileAsData (raw));
    const auto* b = static_cast<const juce::uint8*> (raw.getData());
    ASSERT_GE (raw.getSize(), 14u);
    // After the tag come the header length 6, format 1, one track and the division 0x03C0, which
    // is 960. MIDI numbers are big-endian, unlike those in the WAV header.
    EXPECT_EQ (std::memcmp (b, "MThd\0\0\0\x06\0\x01\0\x01\x03\xc0", 14), 0);

    short ticks = 0;
    auto midi = readMidi (f, &ticks);
    ASSERT_NE (midi, nullptr);
    EXPECT_EQ (ticks, 960);
    const auto& seq = *midi;

    juce::String name;
    int tempo = 0, numerator = 0, denominator = 0, ons = 0;
    double endTick = -1.0;
    std::vector<std::pair<double, int>> onsets;
    std::vector<int> velocities;
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto& m = seq.getEventPointer (i)->message;
        if (m.isTextMetaEvent() && m.getMetaEventType() == 3) name = m.getTextFromTextMetaEvent();
        // JUCE reports the tempo in seconds per quarter note. Scaling and rounding recovers the
        // whole microseconds stored in the file, so the truncated 631578.9 can be compared
        // exactly.
        if (m.isTempoMetaEvent()) tempo = juce::roundToInt (m.getTempoSecondsPerQuarterNote() * 1.0e6);
        if (m.isTimeSignatureMetaEvent()) m.getTimeSignatureInfo (numerator, denominator);
        if (m.isEndOfTrackMetaEvent()) endTick = m.getTimeStamp();
        if (m.isNoteOnOrOff())
            EXPECT_EQ (m.getChannel(), 10);
        if (m.isNoteOn())
        {
            ++ons;
            onsets.push_back ({ m.getTimeStamp(), m.getNoteNumber() });
            // Velocities are rounded to 0..127: 0.5 gives 63.5 and is stored as 64.
            velocities.push_back (m.getVelocity());
            EXPECT_LT (m.getTimeStamp(), seq.getTimeOfMatchingKeyUp (i)); // every note-on has a later note-off
        }
    }
    EXPECT_EQ (name, "QUELD DRUMS");
    EXPECT_EQ (tempo, 631578); // (int) (60000000 / 95)
    EXPECT_EQ (numerator, 4);
    EXPECT_EQ (denominator, 4);
    EXPECT_EQ (endTick, 2 * 4 * 960.0);
    ASSERT_EQ (ons, 3);
    EXPECT_EQ (onsets[0], std::make_pair (0.0, 36));
    EXPECT_EQ (onsets[1], std::make_pair (960.0, 38));
    EXPECT_EQ (onsets[2], std::make_pair (960.0, 42));
    // Playback's events never go below velocity 0.02, which is 3 of 127.
    EXPECT_EQ (velocities, (std::vector<int> { 3, 127, 64 }));
}

// The same transpose setting that leaves drums alone moves a melodic track, here from 60 to 62.
// Clip timing differs from playback too: a note running past the loop end is cut there instead of
// continuing at the start.
TEST_F (Export, MidiTransposesAudioEditedMelodyAndEndsWrappedBassAtTheLoopEnd)
{
    auto keys = clip (1, { note (60, 0.0, 1.0) });
    keys.edit.aon = true;
    keys.edit.pit = 2;
    p->session.tracks[3].clips[0] = keys;
    auto midi = readMidi (p->exportClipMidi (3, 0, folder));
    ASSERT_NE (midi, nullptr);
    const auto& k = *midi;
    int keysOn = 0;
    for (int i = 0; i < k.getNumEvents(); ++i)
        if (k.getEventPointer (i)->message.isNoteOn())
        {
            EXPECT_EQ (k.getEventPointer (i)->message.getNoteNumber(), 62);
            EXPECT_EQ (k.getEventPointer (i)->message.getChannel(), 1);
            ++keysOn;
        }
    EXPECT_EQ (keysOn, 1);

    // Beat 15 for 2 beats in a 4-bar 808 idea wraps in playback; in the file it ends at beat 16.
    p->session.tracks[1].clips[0] = clip (4, { note (36, 0.0, 1.0), note (36, 15.0, 2.0) });
    midi = readMidi (p->exportClipMidi (1, 0, folder));
    ASSERT_NE (midi, nullptr);
    const auto& bass = *midi;
    std::vector<std::pair<double, double>> pairs;
    for (int i = 0; i < bass.getNumEvents(); ++i)
    {
        const auto& m = bass.getEventPointer (i)->message;
        if (m.isNoteOn())
        {
            // Asserted before the key-up time is used, as an unmatched note-on has no meaningful
            // end.
            ASSERT_NE (bass.getEventPointer (i)->noteOffObject, nullptr);
            pairs.push_back ({ m.getTimeStamp(), bass.getTimeOfMatchingKeyUp (i) });
        }
        if (m.isNoteOff())
            EXPECT_LE (m.getTimeStamp(), 16 * 960.0);
    }
    ASSERT_EQ (pairs.size(), 2u);
    EXPECT_EQ (pairs[0], std::make_pair (0.0, 960.0));
    // The note would last until beat 17; its end is held at beat 16, tick 15360.
    EXPECT_EQ (pairs[1], std::make_pair (15 * 960.0, 16 * 960.0));
}

TEST_F (Export, AllTracksSkipsMutedAndUnusedIgnoresSolo)
{
    for (int t = 0; t < 6; ++t)
        p->session.tracks[(size_t) t].clips[0] = clip (1, { note (48 + t, 0.0, 1.0) });
    // Tracks 1 and 4 drop out for different reasons, leaving 0, 2, 3 and 5. The solo on track 3
    // would silence the others in playback but must not remove them from the export.
    p->session.tracks[1].mute = true;
    p->session.tracks[4].clips[0].used = false;
    p->session.tracks[3].solo = true;

    const auto files = p->exportAllTracks (folder, true);
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    EXPECT_EQ (names.joinIntoString (","),
               "QUELD_GUITAR_Am_120bpm_Idea1.wav,QUELD_GUITAR_Am_120bpm_Idea1.mid,"
               "QUELD_DRUMS_Am_120bpm_Idea1.wav,QUELD_DRUMS_Am_120bpm_Idea1.mid,"
               "QUELD_KEYS_Am_120bpm_Idea1.wav,QUELD_KEYS_Am_120bpm_Idea1.mid,"
               "QUELD_PADS_Am_120bpm_Idea1.wav,QUELD_PADS_Am_120bpm_Idea1.mid");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 8);

    // With false, each of the four exported tracks yields a single file instead of two.
    EXPECT_EQ (p->exportAllTracks (folder, false).size(), 4);
}

TEST_F (Export, UnusedIdeasWriteNothingAndDragGoesToArrastre)
{
    EXPECT_EQ (p->exportClipWav (0, 0, folder), juce::File());
    EXPECT_EQ (p->exportClipMidi (0, 0, folder), juce::File());
    EXPECT_EQ (p->exportClipWav (7, 0, folder), juce::File());
    EXPECT_EQ (p->exportClipMidi (0, -1, folder), juce::File());
    // Unused ideas and out-of-range track or idea indices are rejected before the target folder is
    // created.
    EXPECT_FALSE (folder.exists());

    p->session.tracks[0].clips[2] = clip (1, { note (60, 0.0, 1.0) });
    // An empty File as the target selects the drag folder.
    const auto dragged = p->exportClipMidi (0, 2, juce::File());
    EXPECT_EQ (dragged.getParentDirectory(), ql::dragFolder());

    // Mode 0 exports the selected idea, here unused: an empty time-stamped folder.
    p->session.sel = 5;
    const auto empty = p->exportSelection (0);
    EXPECT_TRUE (empty.isDirectory());
    EXPECT_EQ (empty.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_TRUE (empty.getFileName().startsWith (ql::fileSafeName (p->session.name) + "_"));

    // Mode 1: every used idea of the selected track.
    p->session.sel = 0;
    // Together with idea 3 filled above, the track now has two used ideas, so mode 1 writes two
    // WAV and two MIDI files.
    p->session.tracks[0].clips[0] = clip (1, { note (62, 0.0, 1.0) });
    const auto track = p->exportSelection (1);
    EXPECT_TRUE (track.getChildFile ("QUELD_GUITAR_Am_120bpm_Idea1.wav").existsAsFile());
    EXPECT_TRUE (track.getChildFile ("QUELD_GUITAR_Am_120bpm_Idea3.mid").existsAsFile());
    EXPECT_EQ (track.getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (Export, QuietStemStartsAtItsFaderLevel)
{
    // A held chord through the whole loop, the fader at -36 dB, with both sends: the first
    // 30 ms of the file are no louder than the rest (a strip ramping down from unity would put
    // them near -8 dBFS).
    for (const int track : { 1, 3, 4 })
    {
        SCOPED_TRACE (track);
        auto& t = p->session.tracks[(size_t) track];
        t.clips[0] = clip (1, { note (48, 0.0, 4.0), note (55, 0.0, 4.0), note (60, 0.0, 4.0) });
        t.vol = -36.0f;
        t.rvb = 0.5f;
        t.dly = 0.5f;

        const auto f = p->exportClipWav (track, 0, folder);
        ASSERT_TRUE (f.existsAsFile());
        const auto back = readWav (f);
        // 30 ms at 48 kHz is 1440 frames; the one-bar loop has 96000, so the remainder is long
        // enough to give a representative peak.
        const int head = 48000 * 30 / 1000;
        ASSERT_GT (back.getNumSamples(), head * 10);

        float first = 0.0f, rest = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            first = juce::jmax (first, back.getMagnitude (c, 0, head));
            rest = juce::jmax (rest, back.getMagnitude (c, head, back.getNumSamples() - head));
        }
        // Rules out a silent export, for which the comparison of the two peaks would pass
        // trivially.
        EXPECT_GT (rest, 0.0f);
        EXPECT_LT (juce::Decibels::gainToDecibels (rest), -20.0f);
        // The factor 1.122 is about 1 dB of allowance for normal level differences between the
        // attack and the held chord.
        EXPECT_LE (first, rest * 1.122f) << juce::Decibels::gainToDecibels (first) << " dB against "
                                         << juce::Decibels::gainToDecibels (rest) << " dB";
        (void) f.deleteFile();
    }
}
