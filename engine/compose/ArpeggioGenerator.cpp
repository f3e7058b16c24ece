/*
 * Fills a clip with a broken-chord line, one bar at a time. The seed picks one shape of eight
 * voicing indices, style and prompt set the step length and register, and each bar's chord is
 * spread over six pitches that the shape walks through. Rests, passing notes and velocities draw
 * from the same random stream, so changing the order of the draws changes the result for a given
 * seed.
 */
#include "engine/compose/ArpeggioGenerator.h"

#include "engine/compose/GeneratorSupport.h"
#include "engine/compose/ScaleTheory.h"
#include "engine/compose/Seeds.h"

#include <cmath>
#include <utility>

namespace ql
{
void generateArpeggio (Clip& clip, const GenParams& params)
{
    Rng stream = makeStream (params.seed, kSaltArpeggio);
    const auto& shape = kArpShapes[(size_t) stream.nextIndex ((int) kArpShapes.size())];

    const int feel = params.prompt.tempoFeel;
    double h;
    if (params.style == TRAP || params.style == DRILL)
        h = feel > 0 ? 0.25 : 0.5;
    else if (params.style == DEMBOW || params.style == HOUSE)
        h = 0.25;
    else
        h = (feel > 0 || (feel == 0 && params.energy > 0.8f)) ? 0.25 : 0.5;

    // Longer than a step in both cases, so neighbouring notes overlap.
    const double length = feel < 0 ? h * 2.2 : h * 1.5;
    const int stepsPerBar = (int) std::lround (4.0 / h);
    const int stepsPerBeat = (int) std::lround (1.0 / h);

    int center = params.prompt.mood == -1 ? 45 : (params.prompt.mood == 1 ? 49 : 47);
    center += 12 * params.prompt.register_;

    const bool open = params.style == RNB || params.style == LOFI || params.creat > 0.75f;

    int counter = 0; // runs through every step of the clip, rests included
    for (int t = 0; t < params.bars; ++t)
    {
        const Chord chord = chordOfBar (params, t);
        const int r = placeNear (chord.root, center);
        std::array<int, 6> voicing { r, r + 7, r + 12, chord.quality == 0 ? r + 16 : r + 15, r + 19, r + 24 };
        if (open)
        {
            // The open voicing trades the double octave for a high seventh, then swaps it with the
            // upper fifth so that index 4 reaches it.
            voicing[5] = chord.quality == 0 ? r + 35 : r + 34;
            std::swap (voicing[4], voicing[5]);
        }

        for (int i = 0; i < stepsPerBar; ++i, ++counter)
        {
            // The first step of a bar never rests. Elsewhere the chance runs from 12% at energy 0
            // to none at 1.
            if (i > 0 && stream.nextUnit() < (1.0f - params.energy) * 0.12f)
                continue;

            int pitch = voicing[(size_t) shape[(size_t) (counter % 8)]];

            if (i % 2 == 1 && stream.nextUnit() < params.cplx * 0.12f)
            {
                // Takes the first of +2, +3 and +1 that is in key: over E in C major, F sharp
                // fails and G is used.
                if (inScale (pitch + 2, params.root, params.minor))
                    pitch += 2;
                else if (inScale (pitch + 3, params.root, params.minor))
                    pitch += 3;
                else if (inScale (pitch + 1, params.root, params.minor))
                    pitch += 1;
                else
                    pitch += 3;
            }

            const float u = stream.nextUnit();
            const float vel = (i % stepsPerBeat == 0 ? 0.82f : 0.66f) + (2.0f * u - 1.0f) * 0.05f;
            addGeneratedNote (clip, pitch, 4.0 * t + i * h, length, vel);
        }
    }
}
} // namespace ql
