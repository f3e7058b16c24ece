#pragma once

#include "engine/compose/PromptInfo.h"
#include "engine/Session.h"
#include "engine/SessionCommands.h"

#include <juce_core/juce_core.h>

#include <array>

namespace ql
{
// The source of new seeds and of the random session's choices: one per thread, seeded randomly
// on first use. Composition itself never draws from it.
juce::Random& threadRandom();

// Builds a chord progression when the session has none.
void ensureChords (Session& session);

// Default drum kit and presets of a style ("⚡ LLENAR TODAS"); indexes into each role's preset list.
struct StyleDefaults
{
    int kit, guitar, bass, keys;
};
StyleDefaults styleDefaults (int style);

// Gives the tracks the session style's defaults where they play built-in presets; returns the kit.
int applyStyleDefaults (Session& session);
void setPresetIfBuiltIn (Session& session, int track, int preset);

// Instrument variant, echo and space sends for the track, genre as the session style.
void applyPromptHints (int track, const PromptInfo& prompt, Session& session);

SessionEdit editPlaceGeneratedClip (int track, int idea, Clip clip, PromptInfo prompt);
SessionEdit editReplaceClip (int track, int idea, Clip clip);
SessionEdit editApplyGeneratedSet (int slot, std::array<Clip, kNumTracks> clips, int promptTrack, PromptInfo prompt);
} // namespace ql
