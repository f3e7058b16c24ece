#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Session.h"

namespace ql
{
// The audio edit of one rendered loop, in place: trim, slices, reverse, stretch, fades,
// edge declick and gain. Pitch and formant act in rendering, not here.
void applyAudioEdit (juce::AudioBuffer<float>& loop, const ClipEdit& edit);
}
