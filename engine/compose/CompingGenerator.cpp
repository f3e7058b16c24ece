/*
 * Writes the keys part, one voiced chord per bar struck in a 16-step rhythm. Each bar's voicing is
 * passed to the next voiceChord call, so bars must be handled in order. SALSA branches off early
 * into a broken-chord figure with a rhythm of its own, while other styles read compingTemplate for
 * both strikes and lengths.
 */
#include "engine/compose/CompingGenerator.h"

#include "engine/compose/GeneratorSupport.h"
#include "engine/compose/ScaleTheory.h"
#include "engine/compose/Seeds.h"

namespace ql
{
// Energy chooses between two rows for REGGAETON and cplx does so for TRAP; other styles have one.
// The reader indexes 16 steps, so each row must be that long.
const char* compingTemplate (int style, float energy, float cplx)
{
    switch (style)
    {
        case TRAP:      return cplx > 0.5f ? "x-------x-------" : "x---------------";
        case REGGAETON: return energy > 0.6f ? "x--x--x-x--x--x-" : "x-------x-------";
        case DEMBOW:    return "x..x..x.x..x..x.";
        case RNB:       return "x-----x---------";
        case DRILL:     return "x-------x-----x-";
        case AFRO:      return "x--x--x---x--x--";
        case LOFI:      return "x--------x------";
        case POP:
        case CORRIDOS:  return "x---x---x---x---";
        case CUMBIA:    return ".x.x.x.x.x.x.x.x";
        case HOUSE:     return "..x...x...x...x.";
        default:        return "x-------x-------";
    }
}

namespace
{
void playMontuno (Clip& clip, const GenParams& params, int center)
{
    static constexpr const char* montuno = "x.xx.x.xx.x.x.xx";

    std::vector<int> previous;
    for (int t = 0; t < params.bars; ++t)
    {
        const auto voicing = voiceChord (chordOfBar (params, t), center, false, false, previous);
        previous = voicing;
        const int n = (int) voicing.size();

        for (int j = 0; j < 16; ++j)
        {
            if (montuno[j] != 'x')
                continue;

            const double start = 4.0 * t + 0.25 * j;
            // Walks through the voicing at one note per eighth, wrapping at its size: with three
            // notes, steps 2, 5 and 7 take indices 1, 2 and 0. An empty voicing would make this a
            // division by zero.
            const int top = voicing[(size_t) ((j / 2) % n)];
            addGeneratedNote (clip, top, start, 0.22, 0.75f);
            addGeneratedNote (clip, top - 12, start, 0.22, 0.65f);
            // Of the struck steps this matches 2, 10 and 14, which gain the next voicing note as a
            // third voice.
            if (j % 4 == 2)
                addGeneratedNote (clip, voicing[(size_t) ((j / 2 + 1) % n)], start, 0.22, 0.6f);
        }
    }
}
} // namespace

void generateComping (Clip& clip, const GenParams& params)
{
    Rng stream = makeStream (params.seed, kSaltComping);

    const int style = params.style;
    const int center = (params.prompt.mood == 1 ? 65 : 62) + 12 * params.prompt.register_;

    // SALSA makes the seventh draw too, although its montuno plays plain triads.
    bool sevenths;
    // These styles take no draw here, so their first random number goes to the first strike's
    // velocity.
    if (style == RNB || style == LOFI || style == HOUSE)
        sevenths = true;
    else
        sevenths = stream.nextUnit() < params.creat * 0.6f;
    const bool ninths = (style == RNB || style == LOFI) && params.creat > 0.6f;

    if (style == SALSA)
    {
        playMontuno (clip, params, center);
        return;
    }

    const char* pattern = compingTemplate (style, params.energy, params.cplx);
    const bool bassUnder = style == RNB || style == LOFI || style == POP || style == CORRIDOS;

    std::vector<int> previous;
    for (int t = 0; t < params.bars; ++t)
    {
        const Chord chord = chordOfBar (params, t);
        const auto voicing = voiceChord (chord, center, sevenths, ninths, previous);
        previous = voicing;

        for (int i = 0; i < 16; ++i)
        {
            if (pattern[i] != 'x')
                continue;

            int e = i + 1;
            // Holds are counted up to the bar line at most. In the DRILL row the strike at step 0
            // is held through step 7 and lasts 1.98 beats.
            while (e < 16 && pattern[e] == '-')
                ++e;

            double length = (e - i) * 0.25 - 0.02;
            // The wrap makes the last step look at the first one instead of the string's
            // terminator.
            if (pattern[(i + 1) % 16] == '.')
                length = std::min (length, 0.3);

            // One draw per strike is shared by the whole chord, so its voices rise and fall
            // together and keep their balance.
            const float u = stream.nextUnit();
            const float h = (i % 4 == 0 ? 0.76f : 0.64f) + (2.0f * u - 1.0f) * 0.05f;

            const double start = 4.0 * t + 0.25 * i;
            // Each further voice starts 0.004 beats later and slightly softer, a light roll
            // through the chord.
            for (size_t k = 0; k < voicing.size(); ++k)
                addGeneratedNote (clip, voicing[k], start + 0.004 * (double) k, length,
                                  h - 0.015f * (float) k);

            // The low root outlasts the chord by two beats but stops at the bar: POP gives 2.98,
            // while LOFI would reach 4.23 and is cut to 4.
            if (bassUnder && i == 0)
                addGeneratedNote (clip, placeNear (chord.root, 43), 4.0 * t,
                                  std::min (length + 2.0, 4.0), h * 0.85f);
        }
    }
}
} // namespace ql
