#pragma once

#include "engine/compose/GenParams.h"
#include "engine/Session.h"

#include <functional>

namespace ql
{
// Nudges an idea in place, seeded by params.seed: amount (0..1) is the share of notes touched.
// Drums thin out non-backbeat hits and gain a few new ones; other roles move velocity, pitch
// and timing. The clip keeps its name, bars and seed, and plays as notes again afterwards.
void varyClip (Clip& clip, int role, const GenParams& params, float amount);

// The session edit that varies the selected track's active idea.
std::function<void (Session&)> editVaryClip (const GenParams& params, float amount);
} // namespace ql
