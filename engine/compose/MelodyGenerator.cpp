/*
 * Fills a clip with a melody by moving one cursor through an ascending list of scale tones. Two
 * one-bar rhythms are drawn first; each bar then picks one of them, starts on a chord tone and
 * applies the rhythm's moves to the cursor, which carries over into the next bar. Rhythms and note
 * details use separate random streams, and the number and order of draws decide the result, so an
 * added or skipped draw changes everything after it in that stream.
 */
#include "engine/compose/MelodyGenerator.h"

#include "engine/compose/GeneratorSupport.h"
#include "engine/compose/ScaleTheory.h"

#include <cmath>
#include <cstdlib>

namespace ql
{
Motif melodyRhythm (float density, const GenParams& params, Rng& stream)
{
    Motif motif;

    for (int i = 0; i < 16; ++i)
    {
        float p;
        if (i == 0)
            p = 0.85f;
        else if (i % 4 == 0)
            p = density * 1.3f;
        else if (i % 2 == 0)
            p = density * 0.9f;
        else
            p = density * (params.cplx * 0.4f + 0.45f);

        if (stream.nextUnit() < p)
            motif.positions.push_back (i);
    }

    if (motif.positions.empty())
        motif.positions.push_back (0);

    // Two steps per position, whichever branch reads the second one.
    for (size_t k = 0; k < motif.positions.size(); ++k)
    {
        // The less likely branch leaps by -4, -2, 0, 2 or 4 scale tones, so 0 repeats the note.
        if (stream.nextUnit() < 0.68f)
            motif.moves.push_back (stream.nextUnit() < 0.5f ? 1 : -1);
        else
            motif.moves.push_back (2 * stream.nextIndex (5) - 4);
    }

    return motif;
}

void generateMelody (Clip& clip, const GenParams& params, int basePitch, bool chops, float extra)
{
    const auto pool = scaleNotesInRange (params.root, params.minor, basePitch - 12, basePitch + 14);
    if (pool.empty())
        return;

    const int last = (int) pool.size() - 1;
    auto clampIndex = [last] (int i) { return juce::jlimit (0, last, i); };

    Rng motifStream = makeStream (params.seed, kSaltMotif);
    Rng noteStream = makeStream (params.seed, kSaltMelodyNotes);

    const float density = juce::jlimit (0.15f, 0.85f,
                                        params.energy * 0.35f + 0.25f + extra
                                            + (float) params.prompt.tempoFeel * 0.15f);
    // Both motifs share one stream, so B depends on how many draws A consumed.
    const Motif motifA = melodyRhythm (density, params, motifStream);
    const Motif motifB = melodyRhythm (density, params, motifStream);

    int c = 0;
    for (int i = 1; i <= last; ++i)
        if (std::abs (pool[(size_t) i] - basePitch) < std::abs (pool[(size_t) c] - basePitch))
            c = i;

    for (int t = 0; t < params.bars; ++t)
    {
        const int phrase = t % 4;
        // With high creativity a four-bar phrase runs A B A B, otherwise A A A B.
        const bool useB = phrase == 3 || (phrase == 1 && params.creat > 0.7f);
        const Motif& motif = useB ? motifB : motifA;

        const Chord chord = chordOfBar (params, t);
        const auto triad = chordIntervals (chord, false, false);
        const auto withSeventh = chordIntervals (chord, true, false);

        // Start the bar on the triad tone nearest the cursor; the lower index wins a tie.
        int best = -1;
        for (int i = 0; i <= last; ++i)
            if (isChordTone (pool[(size_t) i], chord, triad)
                && (best < 0 || std::abs (i - c) < std::abs (best - c)))
                best = i;
        if (best >= 0)
            c = best;

        const int count = (int) motif.positions.size();
        for (int k = 0; k < count; ++k)
        {
            const int s = motif.positions[(size_t) k];

            if (k > 0)
                c = clampIndex (c + motif.moves[(size_t) k]);

            // On a beat, a tone outside the seventh chord is usually corrected: creat 0.6 gives a
            // 70% chance. The upper neighbour is taken if it is a chord tone, otherwise the cursor
            // drops one.
            if (s % 4 == 0 && ! isChordTone (pool[(size_t) c], chord, withSeventh))
            {
                if (noteStream.nextUnit() < 1.0f - params.creat * 0.5f)
                {
                    if (c + 1 <= last && isChordTone (pool[(size_t) (c + 1)], chord, withSeventh))
                        c = c + 1;
                    else if (c > 0)
                        c = c - 1;
                }
            }

            if (t > 0 && noteStream.nextUnit() < params.creat * 0.15f)
                c = clampIndex (c + (noteStream.nextUnit() < 0.5f ? 1 : -1));

            // A note lasts until the next onset or the bar line, less a small gap: four steps give
            // 4 * 0.25 * 0.92 = 0.92 beats. Chops stop at 0.22.
            const int next = k + 1 < count ? motif.positions[(size_t) (k + 1)] : 16;
            double length = chops ? std::min (0.22, (next - s) * 0.25 * 0.7)
                                  : (next - s) * 0.25 * 0.92;
            if (phrase == 3 && k == count - 1)
                length = std::max (length, (16 - s) * 0.25 * 0.95);

            // The semitone is added to the pitch alone, so the cursor stays on a scale tone.
            int pitch = pool[(size_t) c];
            if (! params.scaleOnly && noteStream.nextUnit() < params.creat * 0.08f)
                pitch += 1;

            const float u = noteStream.nextUnit();
            const float vel = 0.62f + (s % 4 == 0 ? 0.25f : 0.08f) + (2.0f * u - 1.0f) * 0.06f;

            const double start = 4.0 * t + 0.25 * s;
            addGeneratedNote (clip, pitch, start, length, vel);

            // The draw comes before the gap test, so chops consume it for every note. A gap of two
            // steps leaves room for the repeat one sixteenth later.
            if (chops && noteStream.nextUnit() < params.cplx * 0.2f && next - s >= 2)
                addGeneratedNote (clip, pitch, start + 0.25, 0.12, vel * 0.8f);
        }
    }
}
} // namespace ql
