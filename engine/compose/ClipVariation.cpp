/*
 * Reworks notes that already exist, where the clip generator starts from nothing. varyClip opens
 * one random stream, sends drums to a thin-and-add routine and other roles to a per-note nudge,
 * then restores time order. editVaryClip wraps this as a session edit, and varySelectedClip
 * supplies it with new parameters and passes it to applyEdit. An unused idea goes to
 * regenerateClip instead.
 */
#include "engine/compose/ClipVariation.h"

#include "engine/GenerationCommands.h"
#include "engine/compose/ScaleTheory.h"
#include "engine/compose/Seeds.h"
#include "processor/QueldProcessor.h"

#include <algorithm>

namespace ql
{
namespace
{
void varyDrums (Clip& clip, const GenParams& params, float amount, Rng& stream)
{
    std::vector<Note> kept;
    kept.reserve (clip.notes.size());
    // The pitch tests come first, so protected hits use no random draw. Other hits are dropped
    // with a chance of amount times 0.6, about three in ten at 0.5.
    for (const auto& n : clip.notes)
    {
        // Kick, snare and clap carry the groove: they always survive.
        if (n.pitch == 36 || n.pitch == 38 || n.pitch == 39 || stream.nextUnit() >= amount * 0.6f)
            kept.push_back (n);
    }

    // New hits fall inside the idea's own loop, which may be shorter than the session's.
    const int bars = clip.bars;
    // Comes to three hits per bar at full amount, rounded down: four bars at 0.5 gain 6, one bar
    // at 0.3 gains none. Zero bars also give none, so the step draw below never gets an empty
    // range.
    const int added = (int) ((float) bars * (amount * 12.0f) * 0.25f);
    const bool percussive = params.style == DEMBOW || params.style == AFRO || params.style == SALSA;

    for (int i = 0; i < added; ++i)
    {
        const int step = stream.nextIndex (bars * 16);
        const int pitch = stream.nextUnit() < 0.6f ? 42 : (percussive ? 63 : 37);
        const float u = stream.nextUnit();

        Note n;
        n.pitch = pitch;
        n.start = 0.25 * step;
        n.length = 0.2;
        n.velocity = 0.4f + 0.3f * u;
        kept.push_back (n);
    }

    clip.notes = std::move (kept);
}

// How many numbers a note draws depends on its role and on earlier outcomes, so reordering any
// test changes the notes after it too.
void varyNotes (Clip& clip, int role, const GenParams& params, float amount, Rng& stream)
{
    const bool bass = role == 1;

    for (auto& n : clip.notes)
    {
        if (stream.nextUnit() >= amount)
            continue;

        // A pad note changes only in velocity, which keeps its chord intact; a chosen keys note
        // stops here about half the time.
        if (role == 5 || (role == 3 && stream.nextUnit() < 0.5f))
        {
            const float u = stream.nextUnit();
            n.velocity = juce::jlimit (0.1f, 1.0f, n.velocity + (2.0f * u - 1.0f) * 0.15f);
            continue;
        }

        // This draw is spent for bass as well, although its result is replaced by a leap of an
        // octave or a fifth upwards.
        int d = stream.nextUnit() < 0.5f ? 2 : -2;
        if (bass)
            d = stream.nextUnit() < 0.5f ? 12 : 7;

        int p = n.pitch + d;
        // Bass is snapped to the scale even when scaleOnly is off.
        if (params.scaleOnly || bass)
            p = snapToScale (p, params.root, params.minor, d);
        // Folds the upward leap back into the low range: 47 becomes 35.
        if (bass && p > 45)
            p -= 12;
        n.pitch = juce::jlimit (12, 120, p);

        // The bass keeps its place in time: it locks to the kick.
        if (stream.nextUnit() < 0.3f && ! bass)
            n.start = std::max (0.0, n.start + (stream.nextUnit() < 0.5f ? 0.25 : -0.25));
    }
}
} // namespace

void varyClip (Clip& clip, int role, const GenParams& params, float amount)
{
    Rng stream = makeStream (params.seed, kSaltVariation);

    if (role == 2)
        varyDrums (clip, params, amount, stream);
    else
        varyNotes (clip, role, params, amount, stream);

    // Compares starts only, so notes on the same start keep their present order, and added drum
    // hits follow the kept ones.
    std::stable_sort (clip.notes.begin(), clip.notes.end(),
                      [] (const Note& a, const Note& b) { return a.start < b.start; });
    clip.edit.aon = false;
}

std::function<void (Session&)> editVaryClip (const GenParams& params, float amount)
{
    // Captures by value, so the edit can run after the caller's variables are gone. The track and
    // idea are read from the session when it runs, hence the range checks here too.
    return [params, amount] (Session& s)
    {
        const int track = s.sel;
        if (track < 0 || track >= kNumTracks)
            return;

        auto& t = s.tracks[(size_t) track];
        if (t.act < 0 || t.act >= kNumIdeas)
            return;

        varyClip (t.clips[(size_t) t.act], track, params, amount);
    };
}
} // namespace ql

void QueldProcessor::varySelectedClip (float amount)
{
    const int track = session.sel;
    if (track < 0 || track >= ql::kNumTracks)
        return;

    const int idea = session.tracks[(size_t) track].act;
    if (idea < 0 || idea >= ql::kNumIdeas)
        return;

    // An empty idea has nothing to vary: compose it instead.
    if (! session.tracks[(size_t) track].clips[(size_t) idea].used)
    {
        regenerateClip (track, idea);
        return;
    }

    // A fresh, unrepeatable track seed; the session's own seed stays as it is.
    const int s = ql::threadRandom().nextInt (999999);
    const auto params = buildGenParams (track, ql::seedBits (s));
    applyEdit (ql::editVaryClip (params, amount), true);
}
