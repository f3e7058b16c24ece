#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ql
{
// One note event placed inside the current audio block.
struct BlockEvent
{
    int sampleOffset = 0; // 0 .. block length - 1
    int note = 0;
    float velocity = 0.0f; // 0 for a note-off
    bool noteOn = false;
    bool live = false; // from the keyboard or a preview, not from the loop
};

// What a block's play head reports, once checked. A tempo that is not a finite number within
// 1..1000 bpm, or a position that is not one within ten million quarter notes either way, is
// bad: it is not used, as if the host had not given it, and the caller carries on from the
// last good block. Time in samples and loop points are not read by playback, so nothing of
// theirs can reach it.
struct HostPosition
{
    bool givesTempo = false;
    double tempo = 0.0;
    bool badTempo = false;
    bool givesPosition = false;
    double ppq = 0.0;
    bool badPosition = false;
    bool playing = false;
};

HostPosition checkHostPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

// Earlier offset first; at equal offsets a note-off comes before a note-on.
bool blockEventBefore (const BlockEvent& a, const BlockEvent& b);

// Stable sort of a block's events without heap use: insertion sort for a few events,
// a merge sort through the caller's scratch array (at least count entries) above that.
void sortBlockEvents (BlockEvent* events, int count, BlockEvent* scratch);

// Transparent below 0.8, then a tanh knee towards 1.
float softClip (float x);
}
