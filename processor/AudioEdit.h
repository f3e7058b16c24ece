#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Session.h"

namespace ql
{
// The gain range of an audio edit: -100 dB and below is silence.
inline constexpr float kMinEditGainDb = -100.0f;
inline constexpr float kMaxEditGainDb = 24.0f;

// The audio edit of one rendered loop, in place: trim, slices, reverse, stretch, fades,
// edge declick and gain. Pitch and formant act in rendering, not here. Fractions outside 0..1
// and gains outside -100..24 dB are clamped.
void applyAudioEdit (juce::AudioBuffer<float>& loop, const ClipEdit& edit);
}
