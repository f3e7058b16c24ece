// Times composing one idea: every style and role at 8 bars, many times, with the style's own
// progression, and prints the mean time per idea.
#include "engine/compose/ClipGenerator.h"
#include "engine/compose/Progressions.h"
#include "engine/compose/Seeds.h"

#include <chrono>
#include <cstdio>

int main()
{
    using Clock = std::chrono::steady_clock;

    std::vector<ql::GenParams> params;
    for (int style = 0; style < ql::kNumStyles; ++style)
    {
        ql::GenParams g;
        g.style = style;
        g.bars = 8;
        g.chords = ql::pickProgression (style, g.root, g.minor, 0, 4821u, g.creat);
        params.push_back (g);
    }

    constexpr int rounds = 200;
    std::size_t notes = 0;
    int ideas = 0;
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (auto& g : params)
            for (int role = 0; role < ql::kNumTracks; ++role)
            {
                g.seed = ql::trackSeed ((std::uint32_t) (1000 + r), role);
                notes += ql::generateClip (role, g).notes.size();
                ++ideas;
            }
    const double ms = std::chrono::duration<double, std::milli> (Clock::now() - t0).count();

    std::printf ("composed %d ideas of 8 bars (%zu notes): %.4f ms per idea (target below 0.2 ms)\n",
                 ideas, notes, ms / ideas);
    return 0;
}
