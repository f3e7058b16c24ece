#pragma once

namespace ql
{
// One note event placed inside the current audio block.
struct BlockEvent
{
    int sampleOffset = 0; // 0 .. block length - 1
    int note = 0;
    float velocity = 0.0f; // 0 for a note-off
    bool noteOn = false;
};

// Earlier offset first; at equal offsets a note-off comes before a note-on.
bool blockEventBefore (const BlockEvent& a, const BlockEvent& b);

// Stable sort of a block's events without heap use: insertion sort for a few events,
// a merge sort through the caller's scratch array (at least count entries) above that.
void sortBlockEvents (BlockEvent* events, int count, BlockEvent* scratch);

// Transparent below 0.8, then a tanh knee towards 1.
float softClip (float x);
}
