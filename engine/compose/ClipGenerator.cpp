/*
 * Turns a role number and generation parameters into a finished clip. generateClip settles the
 * playing pattern and lets one generator append notes, then humanise moves and scales them, and
 * only after that are they sorted and the clip named. Time is counted in beats, four to a bar, so
 * one character of a 16-step pattern is worth 0.25. The strum, bass, pad and humanise stages each
 * open their own random stream from params.seed, so an extra draw in one leaves the others'
 * results alone. Within a stage the order of draws is part of the result.
 */
#include "engine/compose/ClipGenerator.h"

#include "engine/compose/ArpeggioGenerator.h"
#include "engine/compose/CompingGenerator.h"
#include "engine/compose/DrumGenerator.h"
#include "engine/compose/DrumPatterns.h"
#include "engine/compose/GeneratorSupport.h"
#include "engine/compose/MelodyGenerator.h"
#include "engine/compose/ScaleTheory.h"
#include "engine/compose/Seeds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ql
{
namespace
{
// Holds one character per sixteenth: D for a down-stroke, U for an up-stroke, and a dot that lets
// the last stroke ring. generateStrum indexes 0 to 15 without checking the length, so a new row
// needs exactly 16 characters.
const char* strumPattern (int style, float energy)
{
    switch (style)
    {
        case REGGAETON:
        case DEMBOW:   return "D..D..D.D..D..D.";
        case AFRO:     return "D..U..D...U.D...";
        case POP:      return "D...D.U...U.D.U.";
        case CUMBIA:   return "..U...U...U...U.";
        case HOUSE:    return "..D...D...D...D.";
        case SALSA:    return ".D.U..D..D.U..D.";
        case CORRIDOS: return "D..UD.U.D..UD.U.";
        default:       return energy > 0.6f ? "D.......D...U..." : "D...............";
    }
}

// The six strings of a guitar chord shape rooted near A2.
std::array<int, 6> guitarStrings (const Chord& chord)
{
    // The other strings are fixed distances from this root, so the shape moves as a block. With r
    // at 45, quality 0 gives 45, 52, 57, 61, 64, 69; other qualities lower the fourth value to 60.
    const int r = placeNear (chord.root, 45);
    return { r, r + 7, r + 12, chord.quality == 0 ? r + 16 : r + 15, r + 19, r + 24 };
}

void generateStrum (Clip& clip, const GenParams& params)
{
    // This stream feeds velocities alone, one draw per sounded string; pitch and timing follow
    // from the chord and the pattern.
    Rng stream (static_cast<std::uint32_t> (hashPair (params.seed, kStrumHashKey)));
    const char* pattern = strumPattern (params.style, params.energy);
    const bool shortStrokes = params.style == HOUSE || params.style == CUMBIA;

    for (int b = 0; b < params.bars; ++b)
    {
        const auto strings = guitarStrings (chordOfBar (params, b));

        for (int s = 0; s < 16; ++s)
        {
            if (pattern[s] == '.')
                continue;

            // The search stops at step 16, so a stroke never rings into the next bar, where the
            // chord may change. In the POP row the stroke at step 0 finds the next at 4 and lasts
            // 0.98 beats.
            int next = s + 1;
            while (next < 16 && pattern[next] == '.')
                ++next;

            double length = (next - s) * 0.25 - 0.02;
            if (shortStrokes)
                length = std::min (length, 0.35);
            // A gap of a single step still gives 0.23, so this floor matters only if the step size
            // or the trim above changes.
            length = std::max (length, 0.03);

            const bool up = pattern[s] == 'U';
            const float base = up ? 0.6f : 0.8f;
            const int count = up ? 4 : 6;

            for (int k = 0; k < count; ++k)
            {
                // An up-stroke skips the two lowest strings and sounds from the top down.
                const int pitch = up ? strings[(size_t) (5 - k)] : strings[(size_t) k];
                // Later strings sound later and softer: the sixth string of a down-stroke starts
                // 0.09 beats after the first with a base velocity of 0.7, before the random change
                // of up to 0.04 either way.
                const float u = stream.nextUnit();
                const float vel = base - 0.02f * (float) k + (2.0f * u - 1.0f) * 0.04f;
                addGeneratedNote (clip, pitch, 4.0 * b + 0.25 * s + 0.018 * k, length, vel);
            }
        }
    }
}

// Marks onsets only; generateBass works out lengths from the distance between events. Null is a
// valid answer, so a caller has to test for it before indexing.
const char* bassRhythm (int style)
{
    switch (style)
    {
        case REGGAETON:
        case DEMBOW:   return "x..x..x.x..x..x.";
        case RNB:
        case LOFI:
        case POP:      return "x......x..x.....";
        case AFRO:     return "x..x..x...x.....";
        case CUMBIA:
        case CORRIDOS: return "x...x...x...x...";
        case HOUSE:    return "..x...x...x...x.";
        case SALSA:    return "...x..x....x..x.";
        default:       return nullptr; // follows the kick lane of the style's drums
    }
}

// A bass onset that has no length yet, because the length depends on the following event, which
// may lie in the next bar.
struct BassEvent
{
    double start;
    int pitch;
    float velocity;
};

// Works in two passes: the first gathers onsets and pitches for the whole clip, the second gives
// each event its length by looking at its successor. Events must therefore be pushed in time
// order.
void generateBass (Clip& clip, const GenParams& params)
{
    Rng stream = makeStream (params.seed, kSaltBass);

    const bool tuba = params.prompt.variant == 4;
    // The offset has to cancel the base's position in the octave, so that rootPitch keeps the
    // chord's pitch class. With -4 and 28, root 0 gives 8 + 28 = 36 and root 4 gives 28. A changed
    // base needs a changed offset.
    const int o = tuba ? -9 : -4;
    const int low = tuba ? 33 : 28;
    const int high = tuba ? 45 : 40;
    const int fifthLimit = tuba ? 47 : 42;
    const int style = params.style;
    const bool alternating = style == CUMBIA || style == SALSA || style == CORRIDOS;
    const char* rhythm = bassRhythm (style);
    const auto lanes = rhythm == nullptr ? drumPattern (style) : std::vector<DrumLane>();

    // The remainder is taken twice because C++ gives a negative one for a negative left side: root
    // 0 with offset -4 yields -4, which becomes 8. Results span base to base + 11.
    auto rootPitch = [o] (int chordRoot, int base) { return (((chordRoot + o) % 12) + 12) % 12 + base; };
    auto inKey = [&params] (int p) { return inScale (p, params.root, params.minor); };

    std::vector<BassEvent> events;

    for (int b = 0; b < params.bars; ++b)
    {
        const Chord chord = chordOfBar (params, b);
        const int U = rootPitch (chord.root, params.prompt.register_ > 0 ? high : low);
        // A fifth above the limit is replaced by the same note an octave lower: U = 28 gives 35,
        // but U = 36 would give 43 and so drops to 31.
        const int P5 = U + 7 <= fifthLimit ? U + 7 : U - 5;
        const int P8 = U + 12;

        std::vector<int> hits;
        if (rhythm != nullptr)
        {
            for (int s = 0; s < 16; ++s)
                if (rhythm[s] == 'x')
                    hits.push_back (s);
        }
        else
        {
            // Uses the same variation flag and step reader as generateDrums, so the bass lands on
            // the written kicks. Kicks that the drum generator adds at random are not seen here.
            const bool useB = params.isVariationBar (b);
            bool hit[16] = {};
            for (const auto& lane : lanes)
                if (lane.note == 36)
                    for (int s = 0; s < 16; ++s)
                    {
                        const char ch = drumLaneStep (lane, useB, b, s);
                        // Combining with the earlier value lets several kick lanes merge without
                        // giving one step two bass notes.
                        hit[s] = hit[s] || ch == 'x' || ch == 'o';
                    }
            for (int s = 0; s < 16; ++s)
                if (hit[s])
                    hits.push_back (s);
            if (hits.empty())
                hits = { 0, 8 };
        }

        // Keeps the two earliest hits, not the strongest. For REGGAETON these are steps 0 and 3,
        // and the second then sustains up to the next bar's first note.
        if (params.energy < 0.35f && hits.size() > 2)
            hits.resize (2);

        const int count = (int) hits.size();
        for (int j = 0; j < count; ++j)
        {
            const int s = hits[(size_t) j];
            int pitch = U;

            if (alternating)
            {
                pitch = j % 2 == 0 ? U : P5;

                // The order of the tests matters: a random number is drawn only for the last hit
                // of a CORRIDOS bar, so moving the draw forward would change later choices.
                if (style == CORRIDOS && j == count - 1 && stream.nextUnit() < 0.6f)
                {
                    // Walk up to the next bar's root instead of the last hit.
                    const int T = rootPitch (chordOfBar (params, b + 1).root, low);
                    // Tries a whole step below the target, then a half step, then three semitones.
                    // Heading for 36 in C major, 34 is outside the key and 35 inside, so both
                    // approach notes become 35.
                    const int first = inKey (T - 2) ? T - 2 : inKey (T - 1) ? T - 1 : inKey (T - 3) ? T - 3 : T - 1;
                    const int second = inKey (T - 1) ? T - 1 : inKey (T - 2) ? T - 2 : T;
                    events.push_back ({ 4.0 * b + 3.0, first, 0.7f });
                    events.push_back ({ 4.0 * b + 3.5, second, 0.75f });
                    continue;
                }
            }
            else if (j > 0 && stream.nextUnit() < params.cplx * 0.3f)
            {
                // The first hit of a bar never gets here, which leaves the chord root on it. At
                // cplx 1 about three in ten later hits leave the root, split evenly between octave
                // and fifth.
                pitch = stream.nextUnit() < 0.5f ? P8 : P5;
            }

            events.push_back ({ 4.0 * b + 0.25 * s, pitch, s % 4 == 0 ? 1.0f : 0.85f });
        }
    }

    const bool shortNotes = style == CUMBIA || style == HOUSE || style == SALSA || style == CORRIDOS;
    for (size_t e = 0; e < events.size(); ++e)
    {
        const bool hasNext = e + 1 < events.size();
        // The last event has no successor, so it is measured to the end of the clip.
        const double next = hasNext ? events[e + 1].start : params.bars * 4.0;
        const double gap = next - events[e].start;

        double length;
        if (shortNotes)
        {
            // Takes 80 percent of the gap up to 0.45 beats: a gap of 0.5 gives 0.4, while 0.75
            // would give 0.6 and is capped.
            length = std::min (0.45, gap * 0.8);
        }
        else
        {
            length = std::max (0.1, gap - 0.02);
            // Overlapping the next note of another pitch makes the 808 voice glide.
            if (hasNext && events[e + 1].pitch != events[e].pitch
                && stream.nextUnit() < params.cplx * 0.55f)
                length = gap + 0.12;
        }

        addGeneratedNote (clip, events[e].pitch, events[e].start, length, events[e].velocity);
    }
}

bool sameChord (const Chord& a, const Chord& b) { return a.root == b.root && a.quality == b.quality; }

// Sustains one voicing over each run of bars with the same chord instead of striking it again.
// Each voicing is handed to the next voiceChord call as its predecessor; the first call gets an
// empty one.
void generatePad (Clip& clip, const GenParams& params)
{
    Rng stream = makeStream (params.seed, kSaltPad);

    // Register moves the centre by octaves and a mood of -1 lowers it by two semitones, so
    // register 1 with that mood gives 70.
    const int center = 60 + 12 * params.prompt.register_ - (params.prompt.mood == -1 ? 2 : 0);
    const bool seventh = params.creat > 0.45f || params.style == RNB || params.style == LOFI;
    const bool ninth = params.creat > 0.75f;

    std::vector<int> previous;
    int b = 0;
    while (b < params.bars)
    {
        const Chord chord = chordOfBar (params, b);
        // Counts the bars this chord lasts, at least one, which also guarantees that the outer
        // loop advances. For two equal bars and then another chord, n is 2 and the notes last 7.97
        // beats.
        int n = 1;
        while (b + n < params.bars && sameChord (chordOfBar (params, b + n), chord))
            ++n;

        const auto voicing = voiceChord (chord, center, seventh, ninth, previous);
        previous = voicing;

        const double start = 4.0 * b;
        const double length = std::max (4.0 * n - 0.03, 0.03);
        // The low root is added apart from the voicing at a fixed velocity, so it uses no random
        // draw.
        addGeneratedNote (clip, placeNear (chord.root, 48), start, length, 0.62f);
        for (int p : voicing)
        {
            const float u = stream.nextUnit();
            addGeneratedNote (clip, p, start, length, 0.6f + (2.0f * u - 1.0f) * 0.04f);
        }

        b += n;
    }
}

// Changes starts and velocities in place, in the order the generator made the notes. It has to run
// before sorting, since a moved start can change the order and the draws are tied to note
// positions.
void humanise (Clip& clip, int role, const GenParams& params)
{
    Rng stream = makeStream (params.seed, kSaltHumanise);
    const bool swing = params.style == RNB || params.style == LOFI;
    const float energyScale = params.energy * 0.22f + 0.82f;

    for (auto& n : clip.notes)
    {
        // Picks starts on odd sixteenths, such as 1.25, which moves to 1.295, while 1.5 stays. The
        // test needs starts still close to the grid, so it comes before the random offset.
        if (swing && std::abs (std::fmod (n.start, 0.5) - 0.25) < 0.01)
            n.start += 0.045;

        if (params.human > 0.001f)
        {
            // Kicks on the beat stay put so the groove keeps its anchor.
            const bool anchored = role == 2 && n.pitch == 36 && std::fmod (n.start, 1.0) < 0.001;
            if (! anchored)
            {
                const float u = stream.nextUnit();
                // The offset is a scaled control, worked out in single precision like the
                // draw and the amount it scales; only the sum is a start.
                const float offset = (2.0f * u - 1.0f) * params.human * 0.025f;
                // At human 1 the shift is at most 0.025 beats either way; the clamp keeps a note
                // at the clip's beginning from going negative.
                n.start = std::max (0.0, n.start + (double) offset);
            }

            const float u = stream.nextUnit();
            // This can only soften a note, by up to 18 percent at human 1. An anchored kick skips
            // the timing draw but still takes this one.
            n.velocity = juce::jlimit (0.05f, 1.0f, n.velocity * (1.0f - u * params.human * 0.18f));
        }

        // Lies outside the human test, so energy shapes loudness even with humanising off: the
        // factor runs from 0.82 at energy 0 to 1.04 at energy 1.
        n.velocity = juce::jlimit (0.05f, 1.0f, n.velocity * energyScale);
    }
}
} // namespace

int clipPattern (int role, const GenParams& params)
{
    // A pattern set by the prompt wins for every role, even those whose generator in generateClip
    // has no use for it.
    if (params.prompt.pattern != 0)
        return params.prompt.pattern;

    if (role == 0)
    {
        if (params.style == CORRIDOS)
            return 3;
        if (params.style == POP || params.style == CUMBIA || params.style == SALSA)
            return 2;
        return 1;
    }

    return role == 3 ? 2 : 0;
}

juce::String clipName (int role, int pattern, const PromptInfo& prompt)
{
    juce::String name;
    switch (role)
    {
        case 1: name = "Bajo"; break;
        case 2: name = "Ritmo"; break;
        case 4: name = "Chops"; break;
        case 5: name = "Pad"; break;
        default:
            // The literal is split before the last letter because a hex escape takes in every hex
            // digit that follows, and "a" is one.
            name = pattern == 1 ? juce::String ("Arpegio")
                 : pattern == 2 ? juce::String ("Acordes")
                                : juce::String::fromUTF8 ("Melod\xc3\xad" "a");
            break;
    }

    // At most one suffix is added, and tempo outranks mood: a slow, sad prompt yields only "
    // lento".
    if (prompt.tempoFeel == -1)
        name << " lento";
    else if (prompt.tempoFeel == 1)
        name << juce::String::fromUTF8 (" r\xc3\xa1pido");
    else if (prompt.mood == -1)
        name << " triste";
    else if (prompt.mood == 1)
        name << " alegre";

    return name;
}

Clip generateClip (int role, const GenParams& params)
{
    Clip clip;
    clip.used = true;
    clip.bars = params.bars;
    clip.seed = static_cast<int> (params.seed);

    // Worked out once and used for both the choice of generator and the name, so the two agree.
    const int pattern = clipPattern (role, params);
    const int reg = params.prompt.register_;

    switch (role)
    {
        // Pattern values other than 2 and 3 fall to the arpeggio here, whereas for keys the
        // fallback is comping.
        case 0:
            if (pattern == 3)
            {
                const bool corridos = params.style == CORRIDOS;
                generateMelody (clip, params, (corridos ? 69 : 64) + 12 * reg, false, corridos ? 0.25f : 0.0f);
            }
            else if (pattern == 2)
                generateStrum (clip, params);
            else
                generateArpeggio (clip, params);
            break;

        case 1: generateBass (clip, params); break;
        case 2: generateDrums (clip, params); break;

        case 3:
            if (pattern == 3)
                generateMelody (clip, params, 72 + 12 * reg, false, 0.0f);
            else if (pattern == 1)
                generateArpeggio (clip, params);
            else
                generateComping (clip, params);
            break;

        case 4: generateMelody (clip, params, 69 + 12 * reg, true, 0.15f); break;
        case 5: generatePad (clip, params); break;
        default: break;
    }

    humanise (clip, role, params);

    // Starts are compared exactly and ties go by pitch. Notes equal in both keep their generated
    // order, so the result is repeatable.
    std::stable_sort (clip.notes.begin(), clip.notes.end(), [] (const Note& a, const Note& b)
    {
        if (a.start != b.start)
            return a.start < b.start;
        return a.pitch < b.pitch;
    });

    clip.name = clipName (role, pattern, params.prompt);
    return clip;
}
} // namespace ql
