/*
 * Turns a clip's notes into timed note-on and note-off events and hashes such a list.
 * clipToNoteEvents moves each start to the grid, delays off-sixteenths, adds jitter and clamps to
 * the loop, in that order, since each step works on the last one's position. clipToEvents flattens
 * its pairs and sorts them with playEventBefore. The jitter is hashed from the note's place in the
 * clip, so unchanged input gives the same events every time.
 */
#include "processor/PlayState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ql
{
bool playEventBefore (const PlayEvent& a, const PlayEvent& b)
{
    if (a.beat < b.beat)
        return true;
    if (a.beat > b.beat)
        return false;
    // At one beat the note-off goes first, so a repeated pitch is released before it starts again.
    return ! a.noteOn && b.noteOn;
}

double hashToUnit (juce::uint32 x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // The low 24 bits span -1 to just under 1: 0 gives -1, 0x800000 gives 0.
    return (double) (x & 0xFFFFFFu) * (1.0 / 8388608.0) - 1.0;
}

std::vector<std::pair<PlayEvent, PlayEvent>> clipToNoteEvents (const Session& session, int track, const Clip& clip,
                                                               double bpm, int transpose)
{
    std::vector<std::pair<PlayEvent, PlayEvent>> events;
    if (! clip.used)
        return events;

    const auto& t = session.tracks[(size_t) juce::jlimit (0, kNumTracks - 1, track)];
    const double loop = clip.bars * 4.0;
    const bool drums = (track == 2);
    const bool bass = (track == 1);

    events.reserve (clip.notes.size());

    for (size_t index = 0; index < clip.notes.size(); ++index)
    {
        const auto& n = clip.notes[index];
        const auto h = (juce::uint32) index;
        double x = n.start;

        if (x >= loop)
            continue;

        if (t.qnt > 0.001f)
            x = x + (std::round (4.0 * x) / 4.0 - x) * t.qnt;

        // Only positions within 0.04 of an odd sixteenth are delayed: 1.27 leaves 0.27 and moves,
        // 1.5 leaves 0 and stays.
        if (t.swg > 0.001f && std::abs (std::fmod (x, 0.5) - 0.25) < 0.04)
            x = x + t.swg * 0.0833;

        // At most 20 ms either way, turned into beats: 0.04 at 120 bpm.
        if (t.tim > 0.001f)
            x = x + t.tim * hashToUnit (h * 7919u + (juce::uint32) n.pitch + 7919u) * 0.02 * bpm / 60.0;

        const double start = x < 0.0 ? 0.0 : std::min (x, loop - 0.001);

        const float velocity = juce::jlimit (0.02f, 1.0f,
            n.velocity + (float) hashToUnit (h * 104729u + 104746u) * t.vr * 0.3f);

        const int note = juce::jlimit (0, 127, n.pitch + (drums ? 0 : transpose));

        // In a 16-beat loop, a bass note at 15 of length 2 ends at 17 and wraps to 1.
        double end = start + std::max (n.length, 0.02);
        if (end >= loop)
        {
            // The bass may ring across the loop boundary; everything else ends with the loop.
            if (bass && end - loop < start)
                end = end - loop;
            else
                end = loop - 0.0005;
        }

        events.push_back ({ { start, note, velocity, true }, { end, note, 0.0f, false } });
    }
    return events;
}

std::vector<PlayEvent> clipToEvents (const Session& session, int track, const Clip& clip, double bpm, int transpose)
{
    const auto notes = clipToNoteEvents (session, track, clip, bpm, transpose);
    std::vector<PlayEvent> events;
    events.reserve (notes.size() * 2);
    for (const auto& [on, off] : notes)
    {
        events.push_back (on);
        events.push_back (off);
    }

    std::stable_sort (events.begin(), events.end(), playEventBefore);
    return events;
}

juce::int64 hashEvents (const std::vector<PlayEvent>& events)
{
    juce::uint64 h = 14695981039346656037ull;
    auto mix = [&h] (juce::uint64 v)
    {
        for (int i = 0; i < 8; ++i)
        {
            h ^= (v >> (i * 8)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };

    mix ((juce::uint64) events.size());
    for (const auto& e : events)
    {
        juce::uint64 beatBits = 0;
        // Bit patterns are hashed, so even the smallest change of beat or velocity counts.
        std::memcpy (&beatBits, &e.beat, sizeof (beatBits));
        juce::uint32 velocityBits = 0;
        std::memcpy (&velocityBits, &e.velocity, sizeof (velocityBits));
        mix (beatBits);
        mix ((juce::uint64) (juce::uint32) e.note | ((juce::uint64) velocityBits << 32));
        mix (e.noteOn ? 1u : 0u);
    }
    return (juce::int64) h;
}
}
