#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Session.h"
#include "processor/synth/ChannelStrip.h"
#include "processor/Sample.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace ql
{
// One note-on or note-off of a loop, in beats from the loop start.
struct PlayEvent
{
    double beat = 0.0;
    int note = 0;
    float velocity = 0.0f; // 0 for a note-off
    bool noteOn = false;
};

// Immutable once published: whoever holds a pointer may read it from any thread.
struct PlayState
{
    struct TrackState
    {
        bool enabled = false;
        bool isAudio = false;
        std::vector<PlayEvent> events;
        double loopBeats = 32.0;
        std::shared_ptr<juce::AudioBuffer<float>> rendered;
        int presetIndex = 0;
        std::shared_ptr<syn::Sample> sample;
        juce::int64 instrumentId = 0;
        StripSettings strip;
        float attack = 0.0f;
        float release = 0.35f;
        float formant = 0.0f;
        bool mute = false;
        bool solo = false;

        // Fingerprint of events, taken at publication: the audio thread compares it to let
        // go of notes that a new snapshot no longer plays.
        juce::int64 eventsHash = 0;
    };

    std::array<TrackState, kNumTracks> tracks;
};

// Earlier beat first; at equal beats a note-off comes before a note-on.
bool playEventBefore (const PlayEvent& a, const PlayEvent& b);

// A 32-bit integer hash mapped to [-1, 1).
double hashToUnit (juce::uint32 x);

// The sorted events of one loop of a clip as the track plays it: quantise, swing,
// timing and velocity humanisation of the track, transpose (never on the drums).
std::vector<PlayEvent> clipToEvents (const Session& session, int track, const Clip& clip, double bpm, int transpose);

// The same events note by note, in the clip's note order, unsorted: each played note's
// note-on and its own note-off (which comes first when an 808 note wraps past the loop end).
std::vector<std::pair<PlayEvent, PlayEvent>> clipToNoteEvents (const Session& session, int track, const Clip& clip,
                                                               double bpm, int transpose);

// Fingerprint of an event list (order, beats, notes, velocities).
juce::int64 hashEvents (const std::vector<PlayEvent>& events);
}
