#include "engine/compose/GenParams.h"

#include "engine/compose/Seeds.h"

namespace ql
{
bool GenParams::isVariationBar (int bar) const
{
    // The last bar of every four varies whenever there is some complexity.
    if (bar % 4 == 3)
        return cplx > 0.25f;

    // A stream of its own per bar, so the drums and the bass agree wherever they ask.
    Rng rng (streamSeed (seed, drumVariationSalt (bar)));
    return rng.nextUnit() < cplx * 0.35f;
}
} // namespace ql
