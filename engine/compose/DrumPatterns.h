#pragma once

#include <vector>

namespace ql
{
// One instrument of a style's drum pattern. Pattern characters: 'x' hit, 'o' soft hit,
// 'r' roll, '.' rest. A 32-character pattern spans two bars.
struct DrumLane
{
    int note;             // General MIDI drum note
    const char* patternA;
    const char* patternB;
    float level;          // 0..1
};

// The lanes of a style, 3 to 5; a style outside 0..11 gets the lanes of style 1.
std::vector<DrumLane> drumPattern (int style);

inline bool isHiHatLane (int note) noexcept { return note == 42 || note == 70 || note == 73; }

// The character a lane plays at step 0..15 of a bar: the B pattern when useB (and B is not
// empty), and the second half of a two-bar pattern in odd bars.
char drumLaneStep (const DrumLane& lane, bool useB, int bar, int step);
} // namespace ql
