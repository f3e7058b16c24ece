#include "tests/TestSupport.h"

#include "engine/compose/DrumGenerator.h"
#include "engine/compose/Seeds.h"

#include <cmath>
#include <cstring>

namespace
{
ql::GenParams drumParams (int style, std::uint32_t seed)
{
    ql::GenParams p;
    p.style = style;
    p.seed = seed;
    return p;
}

std::vector<ql::Note> drums (const ql::GenParams& p)
{
    ql::Clip clip;
    ql::generateDrums (clip, p);
    return clip.notes;
}

// FNV-1a over the notes, each value quantised to thousandths so that the reference table could be
// computed outside C++.
std::uint64_t checksum (const std::vector<ql::Note>& notes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mixIn = [&h] (std::int64_t x)
    {
        h ^= (std::uint64_t) x & 0xFFFFFFFFull;
        h *= 0x100000001b3ull;
    };
    for (const auto& n : notes)
    {
        mixIn (n.pitch);
        mixIn ((std::int64_t) std::floor (n.start * 1000.0 + 0.25));
        mixIn ((std::int64_t) std::floor (n.length * 1000.0 + 0.25));
        mixIn ((std::int64_t) std::floor ((double) n.velocity * 1000.0 + 0.25));
    }
    return h;
}

std::vector<int> stepsOf (const std::vector<ql::Note>& notes, int pitch, int bar)
{
    std::vector<int> steps;
    for (const auto& n : notes)
        if (n.pitch == pitch && n.start >= 4.0 * bar && n.start < 4.0 * bar + 4.0)
            steps.push_back ((int) std::lround ((n.start - 4.0 * bar) / 0.25));
    return steps;
}

struct Golden { unsigned count; std::uint64_t sum; };
}

// Reference note counts and checksums from an independent implementation of the drum generator.
TEST (DrumGenerator, GoldenClipsForEveryStyle)
{
    const Golden defaults[12] = {
        { 125u, 0x2037d5b974beceb8ull }, { 150u, 0xfacc3b5f6d19e471ull }, { 266u, 0x125b91fcc349d8f5ull },
        { 120u, 0xb4e9eb8754754719ull }, { 105u, 0xaf2783f1977609c0ull }, { 230u, 0xc647359b911709adull },
        { 102u, 0x5300486de660b7a5ull }, { 134u, 0xb76f2b60e428ce35ull }, { 198u, 0x807805dff625b0e5ull },
        { 208u, 0xa36cc1ccedd2d105ull }, { 110u, 0x2abd03d20353e769ull }, { 98u, 0x176bc298c37b24a5ull },
    };
    const Golden busy[12] = {
        { 188u, 0x825f8124cdff89e4ull }, { 182u, 0xb126f393b93e27ebull }, { 289u, 0xd19b6178ae42323full },
        { 154u, 0x064f530c6449d968ull }, { 164u, 0x91555e2d25c0fec1ull }, { 249u, 0x4c1acacbdd927e57ull },
        { 134u, 0xbea8dcb81e98e4b0ull }, { 166u, 0xfb0076bb86ab5588ull }, { 217u, 0x8391efd67829ef8full },
        { 216u, 0xace7ef4d04d374a5ull }, { 125u, 0xc8d250294db8c38full }, { 113u, 0xb85b4ee11deae90full },
    };
    const Golden sparse[12] = {
        { 50u, 0xf271ae2c395f8e38ull }, { 72u, 0x4c7e33dfb6e4ffb2ull }, { 105u, 0xf00b235f5518694dull },
        { 46u, 0x5b60389bd1e09e7dull }, { 37u, 0x56459624ee003711ull }, { 83u, 0xfc3f000473b45ba5ull },
        { 41u, 0xd25b9de893b2e05full }, { 62u, 0xd67dffe97fe0742eull }, { 83u, 0x198bdc1f48d45c04ull },
        { 70u, 0x5c55aef838f90c71ull }, { 69u, 0x18758ce1ed643a00ull }, { 41u, 0x53cccf8873fd6739ull },
    };

    for (int style = 0; style < 12; ++style)
    {
        SCOPED_TRACE (style);

        // Session defaults on the drum track of session seed 4821.
        auto a = drumParams (style, ql::trackSeed (4821u, 2));
        const auto na = drums (a);
        EXPECT_EQ (na.size(), defaults[style].count);
        EXPECT_EQ (checksum (na), defaults[style].sum);

        // High energy and complexity with a groove: open-hat, roll, fill and groove-kick draws.
        auto b = drumParams (style, 12345u);
        b.energy = 0.9f;
        b.cplx = 0.8f;
        b.creat = 0.9f;
        b.grooveOn = true;
        for (int i = 0; i < 16; ++i)
            b.groove[i] = (i % 3 == 0) ? 0.9f : 0.3f;
        const auto nb = drums (b);
        EXPECT_EQ (nb.size(), busy[style].count);
        EXPECT_EQ (checksum (nb), busy[style].sum);

        // Low energy thins the hats; five bars.
        auto c = drumParams (style, 7u);
        c.bars = 5;
        c.energy = 0.15f;
        c.cplx = 0.3f;
        const auto nc = drums (c);
        EXPECT_EQ (nc.size(), sparse[style].count);
        EXPECT_EQ (checksum (nc), sparse[style].sum);
    }
}

TEST (DrumGenerator, ReproducibleAndInRange)
{
    for (int style = -1; style <= 12; ++style)
        for (int bars = 1; bars <= 8; ++bars)
            for (std::uint32_t seed : { 1u, 4821u, 0xFFFFFFFFu })
            {
                auto p = drumParams (style, seed);
                p.bars = bars;
                p.energy = 0.95f;
                p.cplx = 0.9f;
                p.grooveOn = true;
                for (int i = 0; i < 16; ++i)
                    p.groove[i] = 1.0f;
                const auto first = drums (p);
                const auto second = drums (p);
                ASSERT_EQ (first.size(), second.size());
                ASSERT_FALSE (first.empty());
                for (size_t i = 0; i < first.size(); ++i)
                {
                    const auto& x = first[i];
                    const auto& y = second[i];
                    ASSERT_EQ (x.pitch, y.pitch);
                    ASSERT_EQ (std::memcmp (&x.start, &y.start, sizeof (double)), 0);
                    ASSERT_EQ (std::memcmp (&x.length, &y.length, sizeof (double)), 0);
                    ASSERT_EQ (std::memcmp (&x.velocity, &y.velocity, sizeof (float)), 0);

                    ASSERT_GE (x.pitch, 0);
                    ASSERT_LE (x.pitch, 127);
                    ASSERT_GE (x.start, 0.0);
                    ASSERT_LT (x.start, 4.0 * bars);
                    ASSERT_LE (x.start + x.length, 4.0 * bars + 1e-9);
                    ASSERT_GE (x.velocity, 0.05f);
                    ASSERT_LE (x.velocity, 1.0f);
                    ASSERT_FALSE (x.selected);
                }
            }
}

TEST (DrumGenerator, VariationBars)
{
    ql::GenParams p;
    p.seed = 0x1aa290a4u;
    p.cplx = 0.3f;
    const bool at03[8] = { false, false, false, true, false, false, false, true };
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (p.isVariationBar (b), at03[b]) << b;
    p.cplx = 1.0f;
    const bool at1[8] = { false, false, false, true, false, true, false, true };
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (p.isVariationBar (b), at1[b]) << b;
    p.cplx = 0.25f; // the fourth bar needs complexity strictly above 0.25
    EXPECT_FALSE (p.isVariationBar (3));
    p.cplx = 0.0f;
    for (int b = 0; b < 64; ++b)
        EXPECT_FALSE (p.isVariationBar (b));
}

TEST (DrumGenerator, ComplexityZeroRepeatsThePatternA)
{
    for (int style = 0; style < 12; ++style)
    {
        auto p = drumParams (style, 99u);
        p.cplx = 0.0f;
        const auto notes = drums (p);
        for (const auto& lane : ql::drumPattern (style))
            for (int b = 0; b < p.bars; ++b)
            {
                std::vector<int> expected;
                for (int i = 0; i < 16; ++i)
                    if (ql::drumLaneStep (lane, false, b, i) != '.')
                        expected.push_back (i);
                // Lanes of one note may overlap (fills reuse the snare); check this lane's hits exist.
                const auto got = stepsOf (notes, lane.note, b);
                for (int s : expected)
                    EXPECT_NE (std::find (got.begin(), got.end(), s), got.end()) << style << " " << lane.note;
            }
        // No rolls (all hits 0.2 long) and no fills (no snare on beat 3.25 .. 3.75 unless patterned).
        for (const auto& n : notes)
            EXPECT_DOUBLE_EQ (n.length, 0.2);
        for (int b = 1; b < p.bars; ++b)
            EXPECT_EQ (stepsOf (notes, 36, b), stepsOf (notes, 36, 0));
    }
}

TEST (DrumGenerator, EnergyThinsTheHats)
{
    auto hats = [] (int style, float energy)
    {
        auto p = drumParams (style, 5u);
        p.cplx = 0.0f;
        p.energy = energy;
        return stepsOf (drums (p), 42, 0);
    };
    EXPECT_EQ (hats (0, 0.15f), (std::vector<int> { 0, 4, 8, 12 }));
    EXPECT_EQ (hats (0, 0.25f), (std::vector<int> { 0, 2, 4, 6, 8, 10, 12, 14 }));
    EXPECT_EQ (hats (2, 0.3f), (std::vector<int> { 0, 2, 4, 6, 8, 10, 12, 14 }));
    EXPECT_EQ (hats (2, 0.35f).size(), 16u);

    // Soft hits vanish below 0.3 on every lane; above 0.78 the TRAP hats gain soft off-beats.
    auto p = drumParams (0, 5u);
    p.cplx = 0.0f;
    p.energy = 1.0f;
    EXPECT_GT (stepsOf (drums (p), 42, 0).size(), 8u);
}

TEST (DrumGenerator, SalsaClaveSpansTwoBars)
{
    auto p = drumParams (10, 3u);
    const auto notes = drums (p);
    for (int b = 0; b < 8; ++b)
    {
        const auto expected = (b % 2 == 0) ? std::vector<int> { 0, 6, 12 } : std::vector<int> { 4, 8 };
        EXPECT_EQ (stepsOf (notes, 75, b), expected) << b;
    }
}

TEST (DrumGenerator, TrapRollsInBarsWithPatternB)
{
    auto p = drumParams (0, 0x1aa290a4u);
    p.cplx = 0.3f; // bars 3 and 7 use B; no fills
    for (float cplx : { 0.3f, 0.9f })
    {
        p.cplx = cplx;
        const auto notes = drums (p);
        for (int step : { 11, 14, 15 })
        {
            const double t = 12.0 + 0.25 * step;
            int hits = 0;
            for (const auto& n : notes)
                if (n.pitch == 42 && n.start >= t - 1e-9 && n.start < t + 0.25 - 1e-9)
                {
                    ++hits;
                    EXPECT_LT (n.length, 0.2);
                }
            if (cplx <= 0.7f)
                EXPECT_EQ (hits, 2) << step;
            else
                EXPECT_TRUE (hits == 2 || hits == 3) << step;
        }
    }
}

TEST (DrumGenerator, GrooveKicksAndFills)
{
    auto withGroove = [] (int style, bool on)
    {
        auto p = drumParams (style, 11u);
        p.cplx = 0.0f;
        p.creat = 1.0f;
        p.grooveOn = on;
        for (int i = 0; i < 16; ++i)
            p.groove[i] = 1.0f;
        return drums (p);
    };
    // HOUSE never gets groove kicks: with the groove on only the hat accents change.
    EXPECT_EQ (stepsOf (withGroove (9, true), 36, 0), stepsOf (withGroove (9, false), 36, 0));
    // Other styles gain some on even steps over eight bars (chance 0.4 each).
    size_t off = 0, on = 0;
    for (int b = 0; b < 8; ++b)
    {
        off += stepsOf (withGroove (7, false), 36, b).size();
        on += stepsOf (withGroove (7, true), 36, b).size();
    }
    EXPECT_GT (on, off);

    // Complexity 1 fills the fourth bar always: four rising hits on beat 3.
    auto p = drumParams (5, 11u);
    p.cplx = 1.0f;
    const auto notes = drums (p);
    const float fillVelocities[4] = { 0.5f, 0.62f, 0.74f, 0.86f };
    for (int bar : { 3, 7 })
        for (int k = 0; k < 4; ++k)
        {
            const double t = 4.0 * bar + 3.0 + 0.25 * k;
            bool found = false;
            for (const auto& n : notes)
                found = found || (n.pitch == 63 && n.start == t && n.velocity == fillVelocities[k]);
            EXPECT_TRUE (found) << bar << " " << k;
        }
}

// The thresholds compare single-precision controls with single-precision literals: 0.2f and 0.55f
// would fall on the other side if compared against the double values.
TEST (DrumGenerator, ThresholdEdges)
{
    auto trapHats = [] (float energy, std::uint32_t seed)
    {
        auto p = drumParams (0, seed);
        p.cplx = 0.0f;
        p.energy = energy;
        return stepsOf (drums (p), 42, 0);
    };
    // Energy 0.2 is not above 0.2: the hats keep the quarters only; just above it they keep eighths.
    EXPECT_EQ (trapHats (0.2f, 5u), (std::vector<int> { 0, 4, 8, 12 }));
    EXPECT_EQ (trapHats (0.21f, 5u), (std::vector<int> { 0, 2, 4, 6, 8, 10, 12, 14 }));

    // Energy 0.78 adds no soft off-beat hats; above it some seeds do.
    size_t extraAbove = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        EXPECT_EQ (trapHats (0.78f, seed).size(), 8u) << seed;
        extraAbove += trapHats (0.8f, seed).size() - 8u;
    }
    EXPECT_GT (extraAbove, 0u);

    // Complexity 0.55 never fills; above it fills appear. An AFRO fill is the only conga on step 12.
    auto fills = [] (float cplx)
    {
        int count = 0;
        for (std::uint32_t seed = 1; seed <= 20; ++seed)
        {
            auto p = drumParams (5, seed);
            p.cplx = cplx;
            const auto notes = drums (p);
            for (int bar : { 3, 7 })
            {
                const auto steps = stepsOf (notes, 63, bar);
                count += (int) std::count (steps.begin(), steps.end(), 12);
            }
        }
        return count;
    };
    EXPECT_EQ (fills (0.55f), 0);
    EXPECT_GT (fills (0.56f), 0);

    // Complexity 0.7 keeps every roll at two hits; above it some rolls have three.
    auto shortestHat = [] (float cplx)
    {
        double shortest = 1.0;
        for (std::uint32_t seed = 1; seed <= 20; ++seed)
        {
            auto p = drumParams (0, seed);
            p.cplx = cplx;
            for (const auto& n : drums (p))
                if (n.pitch == 42)
                    shortest = std::min (shortest, n.length);
        }
        return shortest;
    };
    EXPECT_DOUBLE_EQ (shortestHat (0.7f), 0.125);
    EXPECT_DOUBLE_EQ (shortestHat (0.71f), 0.25 / 3.0);
}
