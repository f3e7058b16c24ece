#pragma once

#include "engine/compose/GenParams.h"
#include "engine/compose/Seeds.h"
#include "engine/Session.h"

#include <vector>

namespace ql
{
// One bar of melodic rhythm: the sixteenth steps where notes start (ascending, never empty)
// and one melodic step per position, in scale tones. The first move is drawn but never used.
struct Motif
{
    std::vector<int> positions;
    std::vector<int> moves;
};

// Draws a motif from the caller's stream; density raises the chance of an onset.
Motif melodyRhythm (float density, const GenParams& params, Rng& stream);

// A melody around basePitch over the progression, built from two motifs (A, and B at phrase
// ends). chops writes short vocal-chop notes with repeats; extra raises the density.
void generateMelody (Clip& clip, const GenParams& params, int basePitch, bool chops, float extra);
} // namespace ql
