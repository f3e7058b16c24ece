#pragma once

#include <cstdint>

namespace ql
{
// Seeds and salts are 32-bit and wrap; mixed values and stream states are 64-bit and wrap.
// All shifts below act on unsigned values, so they are logical shifts.

// Mixes two 32-bit values into a 64-bit seed; callers keep the low 32 bits.
inline std::uint64_t mixSeed (std::uint32_t hi, std::uint32_t lo) noexcept
{
    std::uint64_t x = (static_cast<std::uint64_t> (hi) << 32) ^ static_cast<std::uint64_t> (lo);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return x;
}

inline std::uint64_t hashPair (std::uint32_t a, std::uint32_t b) noexcept
{
    return mixSeed (a, static_cast<std::uint32_t> (b * 0x9E3779B1u));
}

// A generator's private xorshift stream. Each draw makes exactly one step and reads the new state.
struct Rng
{
    explicit Rng (std::uint32_t seed) noexcept
        : state (0x632BE59BD9B4E019ull + static_cast<std::uint64_t> (seed) * 0x9E3779B97F4A7C15ull)
    {
        // The first steps of a fresh state are still close to the seed: discard them.
        for (int i = 0; i < 4; ++i)
            next();
    }

    std::uint64_t next() noexcept
    {
        std::uint64_t x = state;
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        state = x;
        return x;
    }

    // An index 0..n-1. A count below 1 is taken as 1; the stream advances either way.
    int nextIndex (int n) noexcept
    {
        const auto r = static_cast<std::uint32_t> (next() >> 11);
        const auto m = static_cast<std::uint32_t> (n < 1 ? 1 : n);
        return static_cast<int> (r % m);
    }

    // A multiple of 2^-24 in [0, 1 - 2^-24].
    float nextUnit() noexcept
    {
        return static_cast<float> ((next() >> 11) & 0xFFFFFFull) * (1.0f / 16777216.0f);
    }

    std::uint64_t state;
};

// The low 32 bits of mixSeed (hi, lo): the seed of the stream with that hi and salt.
inline std::uint32_t streamSeed (std::uint32_t hi, std::uint32_t lo) noexcept
{
    return static_cast<std::uint32_t> (mixSeed (hi, lo));
}

inline Rng makeStream (std::uint32_t hi, std::uint32_t lo) noexcept
{
    return Rng (streamSeed (hi, lo));
}

// Salts of the composer's streams. Each generator owns one; no two streams share (hi, salt).
inline constexpr std::uint32_t kGoldenStep = 0x9E3779B1u;

inline constexpr std::uint32_t kTrackSeedSaltStep = 0x28B7BC6Fu; // times the track index ...
inline constexpr std::uint32_t kTrackSeedSaltBase = 0x538453D7u; // ... plus this
inline constexpr std::uint32_t kSaltProgression = 0x96AF9A3Du;
inline constexpr std::uint32_t kStrumHashKey = 55u; // hashPair (track seed, 55)
inline constexpr std::uint32_t kSaltBass = 0x98C47536u;
inline constexpr std::uint32_t kSaltDrums = 0xCC623A9Bu;
inline constexpr std::uint32_t kSaltDrumVariationBase = 0x3B07D244u; // bar * kGoldenStep + this
inline constexpr std::uint32_t kSaltPad = 0x96AF9A3Du;
inline constexpr std::uint32_t kSaltHumanise = 0x2F740F73u;
inline constexpr std::uint32_t kSaltMotif = 0x035E2982u;
inline constexpr std::uint32_t kSaltMelodyNotes = 0x6526AFD1u;
inline constexpr std::uint32_t kSaltArpeggio = 0x3188EA6Cu;
inline constexpr std::uint32_t kSaltComping = 0xCA4D5FA2u;
inline constexpr std::uint32_t kSaltVariation = 0x0244D2BBu;

inline constexpr std::uint32_t trackSeedSalt (int track) noexcept
{
    return static_cast<std::uint32_t> (track) * kTrackSeedSaltStep + kTrackSeedSaltBase;
}

inline constexpr std::uint32_t drumVariationSalt (int bar) noexcept
{
    return static_cast<std::uint32_t> (bar) * kGoldenStep + kSaltDrumVariationBase;
}

// A session seed is stored as an int; negative values are taken as their 32-bit pattern.
inline constexpr std::uint32_t seedBits (int seed) noexcept
{
    return static_cast<std::uint32_t> (seed);
}

// The track seed: the hi of every stream of that track's generators.
inline std::uint32_t trackSeed (std::uint32_t sessionSeed, int track) noexcept
{
    return streamSeed (sessionSeed, trackSeedSalt (track));
}
} // namespace ql
