/*
 * Pins the random numbers behind composition bit by bit, so that a stored seed keeps giving the
 * same music. The tests follow the path of a seed: mixing two 32-bit words, drawing from a
 * generator, deriving track seeds, and opening salted streams. Each draw moves the generator's
 * state on, so the expected values hold only in the order listed. A change to a formula, or an
 * extra draw, breaks them.
 */
#include "tests/TestSupport.h"

#include "engine/compose/Seeds.h"


// Reference values from an independent implementation of the mixing and stream formulas.
TEST (Seeds, MixSeedGoldenValues)
{
    struct Case { std::uint32_t hi, lo; std::uint64_t mixed; };
    // The order of the words matters: (1, 0) and (0, 1) mix to different values. Two zero words
    // mix to zero.
    const Case cases[] = {
        { 0u, 0u, 0x0ull },
        { 1u, 0u, 0x17a72121f0800ce9ull },
        { 0u, 1u, 0xbf58476da3bca2d4ull },
        { 4821u, 0x96AF9A3Du, 0x69789628ee995fe1ull },
        { 0xFFFFFFFFu, 0xFFFFFFFFu, 0x18d8d23818d8d238ull },
        { 123456789u, 0xCC623A9Bu, 0x948be6dd525f3790ull },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ql::mixSeed (c.hi, c.lo), c.mixed) << c.hi << " " << c.lo;

    // b * 0x9E3779B1 wraps to 32 bits before mixing.
    EXPECT_EQ (ql::hashPair (4821u, 55u), 0xd5320ce26d98108aull);
    EXPECT_EQ (ql::hashPair (0xFFFFFFFFu, 55u), 0x11f0fa345c22ef0cull);
    // The u suffixes keep the product in unsigned 32-bit arithmetic, where overflow is defined: 55
    // * 0x9E3779B1 wraps to 0xFDEB2507.
    EXPECT_EQ (ql::hashPair (4821u, 55u), ql::mixSeed (4821u, 55u * 0x9E3779B1u));
}

TEST (Seeds, StreamGoldenValues)
{
    struct Case { std::uint32_t seed; std::uint64_t first[3]; };
    const Case cases[] = {
        { 0u, { 0x867b02e72c9b9f50ull, 0xb69ec7244f137c6eull, 0x1a11e3e4aef38116ull } },
        { 1u, { 0xc341bb3649bb985dull, 0x8c054d6f889f582dull, 0xffeadbbf00e7cdddull } },
        { 4821u, { 0x47bdf60b083b703aull, 0x24ca93c2ee44485aull, 0x21734c955f15964aull } },
        { 0xFFFFFFFFu, { 0x051a946e5ea0c1c0ull, 0xb532152ed293f043ull, 0x37bc4b671b04a763ull } },
    };
    for (const auto& c : cases)
    {
        ql::Rng rng (c.seed);
        for (auto expected : c.first)
            EXPECT_EQ (rng.next(), expected) << c.seed;
    }

    // Integer draws: low 32 bits of state >> 11, modulo n; n = 1 gives 0 and still advances.
    {
        ql::Rng rng (0u);
        const int n[] = { 1, 2, 7, 1000 };
        // These draws use the same states as the golden values for seed 0. The second,
        // 0xb69ec7244f137c6e, has bit 11 set, so it is odd after the shift and gives 1 modulo 2.
        const int expected[] = { 0, 1, 1, 44 };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (rng.nextIndex (n[i]), expected[i]);
    }
    {
        ql::Rng rng (4821u);
        const int n[] = { 1, 2, 7, 1000 };
        const int expected[] = { 0, 1, 2, 757 };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (rng.nextIndex (n[i]), expected[i]);
    }

    // Fraction draws are exact multiples of 2^-24.
    {
        ql::Rng rng (0u);
        // The first value is the low 24 bits of the golden 0x867b02e72c9b9f50 shifted right by 11:
        // 0xE59373 = 15045491. A float holds integers up to 2^24 exactly, so the comparison needs
        // no tolerance.
        const int expected[] = { 15045491, 9036399, 9821808, 15567004 };
        for (int e : expected)
            EXPECT_EQ (rng.nextUnit(), (float) e / 16777216.0f);
    }
    {
        ql::Rng rng (4821u);
        const int expected[] = { 6358894, 6146185, 11264690, 16497005 };
        for (int e : expected)
            EXPECT_EQ (rng.nextUnit(), (float) e / 16777216.0f);
    }
}

TEST (Seeds, TrackSeedsAndNegativeSessionSeeds)
{
    const std::uint32_t expected[] = { 0x1aa290a4u, 0x17ca84b9u, 0x0fc1d098u, 0xec1449a2u, 0x3c97a0c9u, 0xddd4ecd6u };
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (ql::trackSeed (4821u, t), expected[t]) << t;

    // A negative stored seed is its 32-bit pattern, not a sign-extended 64-bit value.
    EXPECT_EQ (ql::seedBits (-5), 0xFFFFFFFBu);
    // The session seed is turned into bits before the track seed is derived, so a negative one
    // works like any other.
    EXPECT_EQ (ql::trackSeed (ql::seedBits (-5), 0), 0xd966f307u);
}

TEST (Seeds, StreamsAreReproducibleAndSeparate)
{
    auto a = ql::makeStream (4821u, ql::kSaltDrums);
    auto b = ql::makeStream (4821u, ql::kSaltDrums);
    auto c = ql::makeStream (4821u, ql::kSaltBass);
    // Counts equal values at the same step. Streams that differ only in their salt should share
    // none in 1000 draws, or two parts would follow each other.
    int same = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const auto x = a.next();
        EXPECT_EQ (x, b.next());
        same += (x == c.next()) ? 1 : 0;
    }
    EXPECT_EQ (same, 0);

    // Fraction draws stay below one; integer draws stay in range.
    ql::Rng r (7u);
    for (int i = 0; i < 100000; ++i)
    {
        // Both kinds of draw take turns on one generator. The largest fraction is 16777215 /
        // 16777216, which a float holds exactly, so it cannot round up to 1.
        const float u = r.nextUnit();
        ASSERT_GE (u, 0.0f);
        ASSERT_LT (u, 1.0f);
        const int k = r.nextIndex (5);
        ASSERT_GE (k, 0);
        ASSERT_LT (k, 5);
    }

    // No seed gives the stuck all-zero state.
    for (std::uint32_t s : { 0u, 1u, 0x80000000u, 0xFFFFFFFFu })
        EXPECT_NE (ql::Rng (s).state, 0ull);
}
