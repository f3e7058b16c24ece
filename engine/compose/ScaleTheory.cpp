/*
 * Pitch arithmetic for the generators, built on semitone offsets from a root and on pitch classes
 * 0 to 11. A scale degree becomes a root and a quality, the quality becomes a list of intervals,
 * and those are stacked into a voicing near a wanted pitch. Nothing is kept between calls, so a
 * caller that wants smooth chord changes passes the previous voicing back in.
 */
#include "engine/compose/ScaleTheory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ql
{
namespace
{
int pitchClassOf (int value) noexcept
{
    // The remainder of a negative value is negative in C++: -1 gives -1, then 11 after the
    // correction.
    return ((value % 12) + 12) % 12;
}
}

bool inScale (int pitch, int root, bool minor)
{
    const int d = pitchClassOf (pitch - root);
    for (int s : scaleOf (minor))
        if (s == d)
            return true;
    return false;
}

int snapToScale (int pitch, int root, bool minor, int direction)
{
    if (inScale (pitch, root, minor))
        return pitch;
    // Neither scale has a gap wider than two semitones, so a pitch outside it has a scale tone on
    // both sides.
    if (direction >= 0 && inScale (pitch + 1, root, minor))
        return pitch + 1;
    if (inScale (pitch - 1, root, minor))
        return pitch - 1;
    return pitch + 1;
}

std::vector<int> chordIntervals (const Chord& chord, bool withSeventh, bool withNinth)
{
    std::vector<int> iv;
    iv.reserve (5);
    iv.push_back (0);
    iv.push_back (chord.quality == 0 ? 4 : 3);
    iv.push_back (chord.quality == 2 ? 6 : 7);
    // Quality is 0 major, 1 minor, 2 diminished; their sevenths are 11, 10 and 9 semitones.
    if (withSeventh)
        iv.push_back (chord.quality == 0 ? 11 : (chord.quality == 1 ? 10 : 9));
    if (withNinth)
        iv.push_back (14);
    return iv;
}

Chord degreeChord (int key, bool minor, int degree)
{
    const auto& scale = scaleOf (minor);
    const int d = ((degree % 7) + 7) % 7;
    const int s = scale[(size_t) d];
    // pitchClassOf keeps a key outside 0..11 from giving a negative root.
    Chord c { pitchClassOf (key + s), 0 };

    // The fifth is tested first because a diminished triad has a minor third too. Degree 1 in
    // minor: 8 - 2 = 6, so diminished. Adding 12 handles tones that wrap past the octave.
    if ((scale[(size_t) ((d + 4) % 7)] - s + 12) % 12 == 6)
        c.quality = 2;
    else if ((scale[(size_t) ((d + 2) % 7)] - s + 12) % 12 == 3)
        c.quality = 1;
    return c;
}

int placeNear (int pitchClass, int target)
{
    const int base = (target / 12) * 12 + pitchClassOf (pitchClass);
    int best = target;
    int bestDistance = 99;
    for (int octave = -2; octave <= 2; ++octave)
    {
        const int candidate = base + 12 * octave;
        const int distance = std::abs (candidate - target);
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<int> scaleNotesInRange (int root, bool minor, int low, int high)
{
    std::vector<int> notes;
    for (int p = low; p <= high; ++p)
        if (inScale (p, root, minor))
            notes.push_back (p);
    return notes;
}

std::vector<int> voiceChord (const Chord& chord, int center, bool withSeventh, bool withNinth,
                             const std::vector<int>& previous)
{
    const auto iv = chordIntervals (chord, withSeventh, withNinth);
    const int n = (int) iv.size();

    std::vector<int> best;
    double bestScore = 1e9;
    std::vector<int> candidate;
    candidate.reserve ((size_t) n);

    // Each pass puts a different chord tone at the bottom, near center - 4, and stacks the rest
    // upwards. For C major around 60 the basses are 60, 52 and 55; 55 60 64 wins, its mean being
    // closest to 60.
    for (int i = 0; i < n; ++i)
    {
        candidate.clear();
        candidate.push_back (placeNear (pitchClassOf (chord.root + iv[(size_t) i]), center - 4));
        for (int k = 1; k < n; ++k)
        {
            const int pc = pitchClassOf (chord.root + iv[(size_t) ((i + k) % n)]);
            // Starting one above the last note keeps the voicing strictly ascending; the search
            // ends within an octave.
            int p = candidate.back() + 1;
            while (pitchClassOf (p) != pc)
                ++p;
            candidate.push_back (p);
        }

        double sum = 0.0;
        for (int p : candidate)
            sum += (double) p;
        double score = std::abs (sum / (double) n - (double) center) * 0.6;

        if (! previous.empty())
        {
            // Voices are compared from the bottom up, as far as the shorter chord reaches, at half
            // a point per semitone moved.
            const size_t m = std::min ((size_t) n, previous.size());
            for (size_t j = 0; j < m; ++j)
                score += 0.5 * std::abs ((double) (candidate[j] - previous[j]));
        }

        if (score < bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}
} // namespace ql
