#pragma once

namespace ql
{
// What a prompt asks for. Recomputed from the text at every use; nothing stores it.
struct PromptInfo
{
    int genre = -1;     // style index 0..11, -1 none
    int track = -1;     // 0 guitar, 1 808 bass, 2 drums, 3 keys, 4 vocal chops, 5 pads; -1 none
    int pattern = 0;    // 1 arpeggio, 2 chords, 3 melody; 0 the role's own default
    int mood = 0;       // -1 sad, 1 happy
    int tempoFeel = 0;  // -1 slow, 1 fast
    int register_ = 0;  // -1 low, 1 high ("register" itself is a reserved word)
    bool echo = false;
    bool space = false;
    int variant = -1;   // instrument variant 0..4 within the named track's presets
};
} // namespace ql
