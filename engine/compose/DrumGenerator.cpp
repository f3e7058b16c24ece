/*
 * Plays the style's pattern bank bar by bar and turns each step into hits. A step's character
 * passes through several energy and complexity rules before it sounds, and each rule sees what the
 * one before it left. Fills and groove kicks are added after a bar's lanes. Everything draws from
 * one stream, so lane order, step order and rule order all affect the result.
 */
#include "engine/compose/DrumGenerator.h"

#include "engine/compose/Seeds.h"

#include <algorithm>

namespace ql
{
namespace
{
void addHit (Clip& clip, int note, double start, double length, float velocity)
{
    clip.notes.push_back ({ juce::jlimit (0, 127, note), std::max (0.0, start), length,
                            juce::jlimit (0.05f, 1.0f, velocity) });
}
}

void generateDrums (Clip& clip, const GenParams& params)
{
    Rng rng (streamSeed (params.seed, kSaltDrums));
    const auto lanes = drumPattern (params.style);
    // Numbers 0 and 4 are the TRAP and DRILL rows of the pattern bank.
    const bool rollStyle = params.style == 0 || params.style == 4;
    const float energy = params.energy;
    const float cplx = params.cplx;

    for (int b = 0; b < params.bars; ++b)
    {
        const bool variation = params.isVariationBar (b);
        const double barStart = 4.0 * b;

        for (const auto& lane : lanes)
        {
            const bool hat = isHiHatLane (lane.note);

            for (int i = 0; i < 16; ++i)
            {
                char ch = drumLaneStep (lane, variation, b, i);

                // Low energy thins the hats to eighths, or to quarters below 0.2.
                if (energy < 0.35f && hat && i % 4 != 0 && ch != '.')
                {
                    if (i % 2 != 0)
                        ch = '.';
                    else
                        ch = energy > 0.2f ? 'x' : '.';
                }
                if (energy < 0.3f && ch == 'o')
                    ch = '.';
                // Fills rests with ghost hits, with a chance that grows from 0 at energy 0.78 to
                // 0.66 at 1. Being 'o', they cannot turn into rolls below.
                if (energy > 0.78f && lane.note == 42 && ch == '.')
                    if (rng.nextUnit() < (energy - 0.78f) * 3.0f)
                        ch = 'o';
                // This adds rolls on top of any 'r' already written in a pattern, which plays in
                // any style.
                if (rollStyle && lane.note == 42 && ch == 'x')
                    if (rng.nextUnit() < cplx * 0.12f)
                        ch = 'r';

                if (ch == '.')
                    continue;

                float w = lane.level * (ch == 'o' ? 0.55f : 1.0f);
                if (hat)
                {
                    w *= (i % 4 == 0) ? 1.0f : ((i % 2 == 0) ? 0.85f : 0.7f);
                    // A groove value of 0 scales the hit by 0.6 and a value of 1 by 1.2.
                    if (params.grooveOn)
                        w *= params.groove[i] * 0.6f + 0.6f;
                }

                const double t = barStart + 0.25 * i;

                if (ch == 'r')
                {
                    int n = 2;
                    if (cplx > 0.7f)
                        n = rng.nextUnit() < 0.5f ? 3 : 2;
                    // Divides one sixteenth evenly with rising velocity: for n = 3 the hits fall
                    // 0, 0.083 and 0.167 beats in, at 0.6, 0.73 and 0.87 of w.
                    for (int k = 0; k < n; ++k)
                        addHit (clip, lane.note, t + 0.25 * k / n, std::max (0.25 / n, 0.03),
                                (0.6f + 0.4f * (float) k / (float) n) * w);
                }
                else
                {
                    addHit (clip, lane.note, t, 0.2, w);
                }
            }
        }

        // A fill on the last beat of every fourth bar.
        if (b % 4 == 3 && cplx > 0.55f)
        {
            // The chance is cplx itself, on top of the 0.55 threshold, and bars count from 0, so a
            // clip shorter than four bars gets no fill.
            if (rng.nextUnit() < cplx)
            {
                const bool percussive = params.style == 5 || params.style == 8 || params.style == 10;
                const int note = percussive ? 63 : 38;
                const float vel[4] = { 0.5f, 0.62f, 0.74f, 0.86f };
                for (int k = 0; k < 4; ++k)
                    addHit (clip, note, barStart + 3.0 + 0.25 * k, 0.2, vel[k]);
            }
        }

        // Extra kicks where the reference groove is strongest.
        if (params.grooveOn && params.style != 9)
        {
            // Checks the even steps from 2 on, leaving out the downbeat. A number is drawn only
            // where the groove passes the threshold.
            for (int i = 2; i <= 14; i += 2)
                if (params.groove[i] > 0.85f)
                    if (rng.nextUnit() < params.creat * 0.4f)
                        addHit (clip, 36, barStart + 0.25 * i, 0.2, 0.75f);
        }
    }
}
} // namespace ql
