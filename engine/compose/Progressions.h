#pragma once

#include "engine/Session.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ql
{
using Progression = std::array<int, 4>; // four scale degrees, one chord per bar

inline constexpr std::array<Progression, 10> kMinorProgressions { {
    { 0, 5, 2, 6 }, { 0, 3, 6, 5 }, { 0, 6, 5, 6 }, { 0, 5, 3, 4 }, { 5, 6, 0, 0 },
    { 0, 2, 6, 5 }, { 0, 3, 4, 0 }, { 0, 5, 6, 4 }, { 3, 5, 0, 6 }, { 0, 0, 5, 6 },
} };

inline constexpr std::array<Progression, 8> kMajorProgressions { {
    { 0, 4, 5, 3 }, { 5, 3, 0, 4 }, { 0, 5, 3, 4 }, { 3, 4, 2, 5 },
    { 0, 3, 4, 3 }, { 0, 2, 3, 4 }, { 3, 0, 4, 5 }, { 0, 4, 3, 4 },
} };

// The indexes of kMinorProgressions that suit a style, drawn from uniformly.
std::vector<int> minorProgressionCandidates (int style);

// Four chords of the key for that style and mood, chosen by the session seed.
std::vector<Chord> pickProgression (int style, int root, bool minor, int mood, std::uint32_t seed,
                                    float creativity);
} // namespace ql
