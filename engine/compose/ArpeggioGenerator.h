#pragma once

#include "engine/compose/GenParams.h"
#include "engine/Session.h"

#include <array>

namespace ql
{
// Orders in which an arpeggio walks a six-note voicing, eight steps each.
inline constexpr std::array<std::array<int, 8>, 6> kArpShapes { {
    { 0, 1, 2, 3, 4, 3, 2, 1 },
    { 0, 2, 1, 3, 2, 4, 3, 5 },
    { 0, 3, 1, 4, 2, 5, 3, 4 },
    { 0, 1, 2, 3, 4, 5, 4, 3 },
    { 0, 3, 1, 4, 0, 3, 1, 5 },
    { 0, 2, 4, 5, 3, 4, 2, 1 },
} };

// Arpeggiates a six-note guitar voicing of each bar's chord through one shape for the clip.
void generateArpeggio (Clip& clip, const GenParams& params);
} // namespace ql
