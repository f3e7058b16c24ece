#include "processor/QueldProcessor.h"
#include "processor/Export.h"
#include "engine/AtomicFileWrite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ql
{
juce::File exportsFolder()
{
    auto folder = userDataFolder().getChildFile ("Exportados");
    (void) folder.createDirectory();
    return folder;
}

juce::File dragFolder()
{
    auto folder = userDataFolder().getChildFile ("Arrastre");
    (void) folder.createDirectory();
    return folder;
}

juce::String fileSafeName (const juce::String& text)
{
    juce::String cleaned;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f)
            continue;
        cleaned += c == ' ' ? juce::juce_wchar ('_') : c;
    }

    cleaned = juce::File::createLegalFileName (cleaned);

    // A leading "~" reads as a user's home folder and a leading dot hides the file (and dots
    // alone name the folder itself or its parent): neither may start the name.
    while (cleaned.startsWithChar ('~') || cleaned.startsWithChar ('.'))
        cleaned = cleaned.substring (1);
    return cleaned;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The whole file is built in memory (the writer seeks back to finish its header), then
    // replaces the target in one step, so a full disk never leaves half a file behind.
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    } // the writer completes the header and lets go of the stream here

    return replaceFileAtomically (file, bytes);
}

bool writeMidiFile (const juce::File& file, const juce::MidiFile& midi)
{
    juce::MemoryOutputStream bytes;
    if (! midi.writeTo (bytes, 1))
        return false;
    return replaceFileAtomically (file, bytes.getData(), bytes.getDataSize());
}
}

//==============================================================================
namespace
{
const char* const kTrackNames[] = { "GUITAR", "808 BASS", "DRUMS", "KEYS", "VOCAL CHOPS", "PADS" };
const char* const kNoteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

double exportTempo (double bpm)
{
    return std::isfinite (bpm) ? juce::jlimit (30.0, 300.0, bpm) : 120.0;
}

bool validIdea (int track, int idea)
{
    return track >= 0 && track < ql::kNumTracks && idea >= 0 && idea < ql::kNumIdeas;
}

// An idea with something to write: when no file comes of it, the write failed.
bool hasExport (const ql::Session& session, int track, int idea)
{
    return validIdea (track, idea) && session.tracks[(size_t) track].clips[(size_t) idea].used;
}

// The note events of a MIDI file for one loop of played notes (their own note-on and note-off
// each), in ticks (beats x 960), in the order they are written. In the file every note-on has
// exactly one later note-off of its pitch, and no note has zero length:
// - a note that wraps past the loop end (an 808 note, whose note-off comes early in the loop)
//   ends at the loop end;
// - a note that another note of its pitch starts within ends at that start, its note-off just
//   before the new note-on, and the new note keeps its own end (its own note-off would end
//   the later note early and be left without a note-on);
// - a note shortened to nothing that way (two notes starting at the same tick) is left out.
//   Of notes that start together the one that ends first is kept: the synthesiser releases
//   every voice of a pitch at its first note-off.
// Events at equal ticks keep the played order: note-offs first, then the notes' order. Where
// nothing overlaps the events are exactly the played events at beat x 960.
struct MidiFileEvent
{
    double tick = 0.0;
    bool noteOn = false;
    int note = 0, velocity = 0;
    double playedTick = 0.0; // where a wrapped note-off stood among the played events
    size_t index = 0;        // the note's place in the idea
};

std::vector<MidiFileEvent> midiFileEvents (const std::vector<std::pair<ql::PlayEvent, ql::PlayEvent>>& played,
                                           double loopEndTick)
{
    struct Span { double on, off, playedOff; int note, velocity; size_t index; };
    std::vector<Span> spans;
    spans.reserve (played.size());
    for (size_t i = 0; i < played.size(); ++i)
    {
        const auto& [on, off] = played[i];
        const int velocity = juce::jlimit (0, 127, juce::roundToInt (juce::jlimit (0.01f, 1.0f, on.velocity) * 127.0f));
        const double onTick = on.beat * 960.0, offTick = off.beat * 960.0;
        spans.push_back ({ onTick, off.beat < on.beat ? loopEndTick : offTick, offTick,
                           juce::jlimit (0, 127, on.note), velocity, i });
    }

    // Each pitch on its own, by start; of notes starting together the longest comes first.
    std::vector<size_t> order (spans.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b)
    {
        const auto& x = spans[a];
        const auto& y = spans[b];
        if (x.note != y.note) return x.note < y.note;
        if (x.on != y.on) return x.on < y.on;
        if (x.off != y.off) return x.off > y.off;
        return x.index < y.index;
    });

    std::vector<MidiFileEvent> events;
    events.reserve (spans.size() * 2);
    for (size_t k = 0; k < order.size(); ++k)
    {
        auto s = spans[order[k]];
        if (k + 1 < order.size())
        {
            const auto& next = spans[order[k + 1]];
            if (next.note == s.note && next.on < s.off)
                s.off = s.playedOff = next.on;
        }
        if (juce::roundToInt (s.off) <= juce::roundToInt (s.on))
            continue; // nothing left of it in whole ticks

        events.push_back ({ s.on, true, s.note, s.velocity, s.on, s.index });
        events.push_back ({ s.off, false, s.note, 0, s.playedOff, s.index });
    }

    std::sort (events.begin(), events.end(), [] (const MidiFileEvent& a, const MidiFileEvent& b)
    {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.noteOn != b.noteOn) return ! a.noteOn;
        if (a.playedTick != b.playedTick) return a.playedTick < b.playedTick;
        return a.index < b.index;
    });
    return events;
}

// The idea to export, or null when there is none or its folder cannot be made; an empty
// folder means the drag-out folder.
const ql::Clip* exportableClip (const ql::Session& session, int track, int idea, juce::File& folder)
{
    if (! validIdea (track, idea))
        return nullptr;
    const auto& clip = session.tracks[(size_t) track].clips[(size_t) idea];
    if (! clip.used)
        return nullptr;

    if (folder == juce::File())
        folder = ql::dragFolder();
    if (! folder.createDirectory())
        return nullptr;

    // Leftovers of writes killed part-way, only in the instrument's own folders.
    if (folder == ql::dragFolder() || folder.getParentDirectory() == ql::exportsFolder())
        (void) ql::removeStalePartialWrites (folder);
    return &clip;
}
}

namespace ql
{
juce::String exportFolderName (const juce::String& sessionName, juce::Time when)
{
    return fileSafeName (sessionName) + "_" + when.formatted ("%Y%m%d_%H%M%S");
}
}

juce::String QueldProcessor::exportFileName (int track, int idea)
{
    const juce::String trackName = kTrackNames[juce::jlimit (0, ql::kNumTracks - 1, track)];
    const int pc = ((getEffectiveRoot() % 12) + 12) % 12;
    const auto key = (juce::String (kNoteNames[pc]) + (getEffectiveMinor() ? "m" : "")).replace ("#", "s");
    const int tempo = juce::roundToInt (exportTempo (getEffectiveBpm()));
    return "QUELD_" + trackName.replace (" ", "_") + "_" + key + "_" + juce::String (tempo)
         + "bpm_Idea" + juce::String (idea + 1);
}

juce::File QueldProcessor::exportClipWav (int track, int idea, juce::File folder)
{
    const auto* exportable = exportableClip (session, track, idea, folder);
    if (exportable == nullptr)
    {
        failedExportWrites += hasExport (session, track, idea) ? 1 : 0;
        return {};
    }
    const auto& clip = *exportable;

    auto audio = renderClipOffline (track, clip, 48000.0, getEffectiveBpm(), true, clip.edit.aon);

    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    if (peak > 0.98f)
        audio.applyGain (0.98f / peak);

    const auto file = folder.getChildFile (exportFileName (track, idea) + ".wav");
    if (ql::writeWavFile (file, audio, 48000.0))
        return file;
    ++failedExportWrites;
    return {};
}

juce::File QueldProcessor::exportClipMidi (int track, int idea, juce::File folder)
{
    const auto* exportable = exportableClip (session, track, idea, folder);
    if (exportable == nullptr)
    {
        failedExportWrites += hasExport (session, track, idea) ? 1 : 0;
        return {};
    }
    const auto& clip = *exportable;

    const double tempo = exportTempo (getEffectiveBpm());
    const auto played = ql::clipToNoteEvents (session, track, clip, tempo, clip.edit.aon ? clip.edit.pit : 0);
    const int channel = track == 2 ? 10 : 1;
    const double loopEndTick = clip.bars * 4.0 * 960.0;

    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::textMetaEvent (3, "QUELD " + juce::String (kTrackNames[track])), 0.0);
    seq.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / tempo)), 0.0);
    seq.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    for (const auto& e : midiFileEvents (played, loopEndTick))
    {
        if (e.noteOn)
            seq.addEvent (juce::MidiMessage::noteOn (channel, e.note, (juce::uint8) e.velocity), e.tick);
        else
            seq.addEvent (juce::MidiMessage::noteOff (channel, e.note, (juce::uint8) 0), e.tick);
    }

    seq.addEvent (juce::MidiMessage::endOfTrack(), loopEndTick);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (seq);

    const auto file = folder.getChildFile (exportFileName (track, idea) + ".mid");
    if (ql::writeMidiFile (file, midi))
        return file;
    ++failedExportWrites;
    return {};
}

juce::Array<juce::File> QueldProcessor::exportAllTracks (juce::File folder, bool withMidi)
{
    juce::Array<juce::File> written;
    for (int t = 0; t < ql::kNumTracks; ++t)
    {
        const auto& track = session.tracks[(size_t) t];
        const int idea = juce::jlimit (0, ql::kNumIdeas - 1, track.act);
        if (track.mute || ! track.clips[(size_t) idea].used)
            continue;

        const auto wav = exportClipWav (t, idea, folder);
        if (wav.existsAsFile())
            written.add (wav);
        if (withMidi)
        {
            const auto mid = exportClipMidi (t, idea, folder);
            if (mid.existsAsFile())
                written.add (mid);
        }
    }
    return written;
}

juce::File QueldProcessor::exportSelection (int mode)
{
    auto folder = ql::exportsFolder().getChildFile (ql::exportFolderName (session.name, juce::Time::getCurrentTime()));
    (void) folder.createDirectory();

    // Each export has a folder of its own, so a write killed part-way left its temporary file
    // in an earlier one: every dated folder is looked through (not folders linked in).
    for (const auto& entry : juce::RangedDirectoryIterator (ql::exportsFolder(), false, "*", juce::File::findDirectories))
        if (! entry.getFile().isSymbolicLink())
            (void) ql::removeStalePartialWrites (entry.getFile());

    const int track = juce::jlimit (0, ql::kNumTracks - 1, session.sel);
    if (mode == 0)
    {
        const int idea = juce::jlimit (0, ql::kNumIdeas - 1, session.tracks[(size_t) track].act);
        exportClipWav (track, idea, folder);
        exportClipMidi (track, idea, folder);
    }
    else if (mode == 1)
    {
        for (int idea = 0; idea < ql::kNumIdeas; ++idea)
        {
            if (! session.tracks[(size_t) track].clips[(size_t) idea].used)
                continue;
            exportClipWav (track, idea, folder);
            exportClipMidi (track, idea, folder);
        }
    }
    else
    {
        exportAllTracks (folder, true);
    }
    return folder;
}
