#pragma once

#include "engine/compose/GenParams.h"
#include "engine/Session.h"

namespace ql
{
// The rhythm a style's keys comp on: 'x' a strike, '-' holds it, '.' a rest (16 steps).
const char* compingTemplate (int style, float energy, float cplx);

// Voiced keys chords on the style's template, or a piano montuno for SALSA.
void generateComping (Clip& clip, const GenParams& params);
} // namespace ql
