#pragma once

#include "engine/compose/GenParams.h"
#include "engine/Session.h"

namespace ql
{
// Composes a complete idea for one track role (0 guitar, 1 808 bass, 2 drums, 3 keys,
// 4 vocal chops, 5 pads): the role's generator, humanisation, sorting and the idea's name.
// A pure function of its arguments.
Clip generateClip (int role, const GenParams& params);

// The playing pattern a role uses: the prompt's, else the role's default for the style
// (1 arpeggio, 2 chords, 3 melody, 0 none).
int clipPattern (int role, const GenParams& params);

// The name an idea of that role and pattern gets, with the prompt's tempo or mood suffix.
juce::String clipName (int role, int pattern, const PromptInfo& prompt);
} // namespace ql
