#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ql
{
// The reverb bus: a large, fully wet room, the same live and in offline renders.
inline juce::Reverb::Parameters busReverbParameters()
{
    juce::Reverb::Parameters rp;
    rp.roomSize = 0.78f;
    rp.damping = 0.45f;
    rp.wetLevel = 1.0f;
    rp.dryLevel = 0.0f;
    rp.width = 1.0f;
    rp.freezeMode = 0.0f;
    return rp;
}
}
