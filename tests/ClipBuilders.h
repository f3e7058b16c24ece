#pragma once

#include "engine/Session.h"

#include <vector>

namespace qltest
{
inline ql::Note note (int pitch, double start, double length, float velocity = 0.8f)
{
    ql::Note n {};
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    n.velocity = velocity;
    return n;
}

// A used idea of the given length holding the given notes.
inline ql::Clip clip (int bars, std::vector<ql::Note> notes)
{
    ql::Clip c;
    c.used = true;
    c.bars = bars;
    c.notes = std::move (notes);
    return c;
}
}
