#pragma once

#include "engine/Session.h"

#include <array>
#include <vector>

namespace ql
{
inline constexpr std::array<int, 7> kMajorScale { 0, 2, 4, 5, 7, 9, 11 };
inline constexpr std::array<int, 7> kMinorScale { 0, 2, 3, 5, 7, 8, 10 }; // natural minor

inline const std::array<int, 7>& scaleOf (bool minor) noexcept
{
    return minor ? kMinorScale : kMajorScale;
}

bool inScale (int pitch, int root, bool minor);

// The pitch itself when in the scale, else its neighbour (upper first for direction >= 0).
int snapToScale (int pitch, int root, bool minor, int direction);

// Semitone offsets from the root: root, third, fifth[, seventh][, ninth].
std::vector<int> chordIntervals (const Chord& chord, bool withSeventh, bool withNinth);

// The triad of a scale degree; degrees wrap (7 is the tonic, -1 the seventh degree).
Chord degreeChord (int key, bool minor, int degree);

// The pitch of that pitch class nearest to target; the lower of two equally near.
int placeNear (int pitchClass, int target);

// Every scale tone from low to high inclusive, ascending.
std::vector<int> scaleNotesInRange (int root, bool minor, int low, int high);

// The inversion of the chord nearest to center and, when previous is not empty, to previous.
std::vector<int> voiceChord (const Chord& chord, int center, bool withSeventh, bool withNinth,
                             const std::vector<int>& previous);
} // namespace ql
