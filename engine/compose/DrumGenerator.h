#pragma once

#include "engine/compose/DrumPatterns.h"
#include "engine/compose/GenParams.h"
#include "engine/Session.h"

namespace ql
{
// Composes the drum track (role 2) of a clip from the style's pattern bank and appends the notes
// in the order made; the clip generator humanises, sorts and names them afterwards.
void generateDrums (Clip& clip, const GenParams& params);
} // namespace ql
