#pragma once

#include "engine/compose/GenParams.h"
#include "engine/compose/ScaleTheory.h"
#include "engine/Session.h"

#include <algorithm>
#include <vector>

namespace ql
{
// The chord a generator plays in bar b: the progression wraps over the clip, and with no
// progression every bar gets the key's tonic triad.
inline Chord chordOfBar (const GenParams& params, int bar)
{
    if (params.chords.empty())
        return degreeChord (params.root, params.minor, 0);

    const int count = (int) params.chords.size();
    return params.chords[(size_t) (((bar % count) + count) % count)];
}

// Whether pitch is one of the tones listed by intervals above the chord's root.
inline bool isChordTone (int pitch, const Chord& chord, const std::vector<int>& intervals)
{
    const int pc = (((pitch - chord.root) % 12) + 12) % 12;
    for (int i : intervals)
        if (i % 12 == pc)
            return true;
    return false;
}

// Appends a generated note with its pitch, start and velocity made legal; lengths below
// minLength are raised to it (pass 0 to keep a fixed length as given).
inline void addGeneratedNote (Clip& clip, int pitch, double start, double length, float velocity,
                              double minLength = 0.03)
{
    Note n;
    n.pitch = juce::jlimit (0, 127, pitch);
    n.start = std::max (0.0, start);
    n.length = std::max (minLength, length);
    n.velocity = juce::jlimit (0.05f, 1.0f, velocity);
    n.selected = false;
    clip.notes.push_back (n);
}
} // namespace ql
