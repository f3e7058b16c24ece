#pragma once

namespace ql::syn
{
// The sound engine a voice computes with; stored as an int in a preset.
enum class EngineKind : int
{
    pluckedString = 0,
    feltPiano = 1,
    electricPiano = 2,
    organ = 3,
    bell = 4,
    superSaw = 5,
    sub808 = 6,
    vocal = 7,
    drumKit = 8,
    sample = 9
};
}
