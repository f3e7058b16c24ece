#pragma once

#include "engine/compose/PromptInfo.h"
#include "engine/Session.h"

#include <cstdint>
#include <vector>

namespace ql
{
// Everything a generator receives for one track, copied by value.
struct GenParams
{
    int style = 1;
    int root = 9;
    bool minor = true;
    int bars = 8;
    float energy = 0.7f;
    float cplx = 0.45f;
    float human = 0.3f;
    float creat = 0.6f;
    bool scaleOnly = true;
    std::vector<Chord> chords;
    bool grooveOn = false;
    float groove[16] = {};
    std::uint32_t seed = 1; // the track seed
    PromptInfo prompt;

    // Whether the drums' B patterns sound in this bar. Asked anywhere, it gives the same answer.
    bool isVariationBar (int bar) const;
};
} // namespace ql
