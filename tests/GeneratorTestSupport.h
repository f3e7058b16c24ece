/*
 * Helpers for generator tests: a hash and an exact comparison for note lists, and a fixed set of
 * parameters to generate from.
 */
#pragma once

#include "engine/compose/GenParams.h"
#include "engine/Session.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qltest
{
// FNV-1a over every field of every note, bit for bit: equal hashes mean identical note lists.
inline std::uint64_t hashNotes (const std::vector<ql::Note>& notes)
{
    std::uint64_t h = 1469598103934665603ull;
    // Takes one field at a time, so padding bytes inside a Note never reach the hash.
    auto mix = [&h] (const void* data, size_t size)
    {
        auto* p = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
        {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };

    for (const auto& n : notes)
    {
        // A fixed width of four bytes keeps the hash independent of the type that holds the pitch.
        const std::int32_t pitch = n.pitch;
        mix (&pitch, sizeof pitch);
        mix (&n.start, sizeof n.start);
        mix (&n.length, sizeof n.length);
        mix (&n.velocity, sizeof n.velocity);
        const unsigned char sel = n.selected ? 1 : 0;
        mix (&sel, 1);
    }
    return h;
}

// Order matters, and times and velocities must match bit for bit: 0.0 and -0.0 differ. Two empty
// lists are equal.
inline bool sameNotes (const std::vector<ql::Note>& a, const std::vector<ql::Note>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pitch != b[i].pitch
            || std::memcmp (&a[i].start, &b[i].start, sizeof (double)) != 0
            || std::memcmp (&a[i].length, &b[i].length, sizeof (double)) != 0
            || std::memcmp (&a[i].velocity, &b[i].velocity, sizeof (float)) != 0
            || a[i].selected != b[i].selected)
            return false;
    return true;
}

// Parameters with no randomness in timing or dynamics, for tests that check exact positions.
inline ql::GenParams plainParams (int style, int bars = 4)
{
    ql::GenParams p;
    p.style = style;
    p.root = 0;
    p.minor = false;
    p.bars = bars;
    p.human = 0.0f;
    p.seed = 12345u;
    return p;
}
} // namespace qltest
