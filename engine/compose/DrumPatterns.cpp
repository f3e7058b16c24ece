/*
 * Holds the written drum rhythms and the one function that reads a step from them. drumPattern
 * returns a style's lanes, each with a note, an A pattern, a B pattern and a level, and
 * drumLaneStep picks the pattern and wraps the index. Both the drum generator and the bass
 * generator read through this pair, so editing a kick lane can move the bass as well. In the
 * patterns 'x' is a full hit, 'o' a softer one, 'r' a roll and a dot a rest.
 */
#include "engine/compose/DrumPatterns.h"

#include <cstring>

namespace ql
{
// The lanes point to string literals, which live as long as the program, so the returned vector
// can be kept. Lane order matters: generateDrums draws random numbers lane by lane, so swapping
// rows changes the outcome for a given seed.
std::vector<DrumLane> drumPattern (int style)
{
    switch (style)
    {
        case 0: // TRAP
            // TRAP has no bass rhythm of its own, so this kick lane also places the bass: steps 0,
            // 7 and 10, with 13 added in the B pattern. The hat's B pattern rolls on steps 11, 14
            // and 15.
            return { { 36, "x......x..x.....", "x......x..x..x..", 1.0f },
                     { 39, "........x.......", "........x.....o.", 0.95f },
                     { 38, "........x.......", "........x.......", 0.55f },
                     { 42, "x.x.x.x.x.x.x.x.", "x.x.x.x.x.xrx.rr", 0.7f },
                     { 46, "..............x.", "................", 0.5f } };
        case 2: // DEMBOW
            // The alternating hat shows how levels combine: an 'o' on an odd step plays at 0.6 x
            // 0.55 x 0.7, about 0.23, before groove.
            return { { 36, "x...x...x...x...", "x...x...x...x...", 1.0f },
                     { 38, "...x..x....x..x.", "...x..x..x.x.xx.", 0.9f },
                     { 42, "xoxoxoxoxoxoxoxo", "xoxoxoxoxoxoxxxx", 0.6f },
                     { 63, "x..x..x.x..x..x.", "x..x..x.x.xx.xx.", 0.6f },
                     { 64, "....x.......x...", "....x.......x.x.", 0.55f } };
        case 3: // R&B
            return { { 36, "x......x..x.....", "x......x.xx.....", 0.95f },
                     { 38, "....x.......x...", "....x.......x..o", 0.85f },
                     { 37, "..........o.....", "......o...o.....", 0.4f },
                     { 42, "x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.xxx.", 0.55f } };
        case 4: // DRILL
            // This kick lane drives the bass too, moving it from steps 0, 6 and 10 to 0, 3, 6 and
            // 12 in B bars. The last lane is silent in A and plays one hit in B.
            return { { 36, "x.....x...x.....", "x..x..x.....x...", 1.0f },
                     { 38, "........x....x..", "....o...x..x....", 0.9f },
                     { 42, "x..x..x.x..x..x.", "x..x..x.x.rx.rr.", 0.65f },
                     { 46, "................", "..............x.", 0.45f } };
        case 5: // AFRO
            // With no note 42 here, the ghost-hit and random roll rules of generateDrums have
            // nothing to act on; the same goes for CUMBIA, SALSA and CORRIDOS.
            return { { 36, "x..x..x...x.....", "x..x..x...x..x..", 0.95f },
                     { 37, "....x..x....x...", "....x..x....x.x.", 0.6f },
                     { 70, "xoxoxoxoxoxoxoxo", "xoxoxoxoxoxoxoxo", 0.45f },
                     { 63, "..x...x...xx..x.", "..x...x...xx.xx.", 0.55f } };
        case 6: // LO-FI
            return { { 36, "x.........x.....", "x......x..x.....", 0.9f },
                     { 38, "....x.......x...", "....x.......x..o", 0.8f },
                     { 42, "x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.x.xo", 0.45f } };
        case 7: // POP
            return { { 36, "x.......x.x.....", "x.......x.x...x.", 1.0f },
                     { 38, "....x.......x...", "....x.......x...", 0.85f },
                     { 39, "....x.......x...", "....x.......x.x.", 0.6f },
                     { 42, "x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.xxx.", 0.55f },
                     { 46, "..............x.", "..............x.", 0.45f } };
        case 8: // CUMBIA
            return { { 36, "x.......x.......", "x.......x...x...", 0.9f },
                     { 37, "....x.......x...", "....x.......x.x.", 0.6f },
                     { 73, "x.xxx.xxx.xxx.xx", "x.xxx.xxx.xxx.xx", 0.5f },
                     { 64, "x.....x.x.....x.", "x.....x.x...x.x.", 0.6f },
                     { 56, "..x...x...x...x.", "..x...x...x...x.", 0.35f } };
        case 9: // HOUSE
            return { { 36, "x...x...x...x...", "x...x...x...x...", 1.0f },
                     { 39, "....x.......x...", "....x.......x...", 0.85f },
                     { 42, "xoxoxoxoxoxoxoxo", "xoxoxoxoxoxoxoxo", 0.45f },
                     { 46, "..x...x...x...x.", "..x...x...x...x.", 0.55f } };
        case 10: // SALSA: the clave spans two bars
            // The first lane has 32 characters, with hits at 0, 6, 12, 20 and 24. Even bars play
            // the first three, and odd bars play the last two on their steps 4 and 8.
            return { { 75, "x.....x.....x.......x...x.......", "x.....x.....x.......x...x.......", 0.75f },
                     { 56, "x...x...x...x...", "x...x...x...x...", 0.5f },
                     { 63, "......x.x.....x.", "......x.x...x.x.", 0.65f },
                     { 64, "....x.......x...", "....x.......x...", 0.6f },
                     { 36, "...x.......x....", "...x.......x....", 0.6f } };
        case 11: // CORRIDOS
            return { { 36, "x.......x.......", "x.......x.......", 0.75f },
                     { 38, "....x.......x...", "....x.......x.x.", 0.55f },
                     { 70, "x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.x.x.", 0.4f } };
        case 1: // REGGAETÓN, also for any unknown style
        // Sharing this row with unknown numbers means a caller always gets at least one lane.
        default:
            return { { 36, "x...x...x...x...", "x...x...x...x...", 1.0f },
                     { 38, "...x..x....x..x.", "...x..x....x.xx.", 0.9f },
                     { 42, "x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.xxx.", 0.6f },
                     { 37, "......x.......x.", "......x....x..x.", 0.5f } };
    }
}

// Reads one step and returns a rest for a lane without a usable pattern, so callers need no checks
// of their own.
char drumLaneStep (const DrumLane& lane, bool useB, int bar, int step)
{
    // A null or empty B pattern falls back to A, so a lane without a variation still plays in
    // variation bars.
    const char* pattern = (useB && lane.patternB != nullptr && lane.patternB[0] != 0) ? lane.patternB
                                                                                       : lane.patternA;
    if (pattern == nullptr)
        return '.';
    const size_t length = std::strlen (pattern);
    // Also protects the remainder below, which would otherwise divide by zero.
    if (length == 0)
        return '.';
    // Only patterns longer than 16 move on in odd bars: step 4 of bar 1 reads character 20 of a
    // 32-step lane. The remainder makes a pattern shorter than a bar repeat.
    const size_t offset = (length > 16 && (bar % 2) != 0) ? 16 : 0;
    return pattern[((size_t) step + offset) % length];
}
} // namespace ql
