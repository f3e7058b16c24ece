#include "tests/TestSupport.h"
#include "tests/GeneratorTestSupport.h"

#include "engine/compose/ArpeggioGenerator.h"
#include "engine/compose/ClipGenerator.h"
#include "engine/compose/CompingGenerator.h"
#include "engine/compose/MelodyGenerator.h"
#include "engine/compose/ScaleTheory.h"
#include "engine/compose/Seeds.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

using qltest::hashNotes;
using qltest::plainParams;
using qltest::sameNotes;

namespace
{
const char* roleName (int role)
{
    static const char* names[] = { "guitar", "bass", "drums", "keys", "chops", "pads" };
    return names[role];
}

// A few parameter sets that between them reach every branch the controls select.
std::vector<ql::GenParams> parameterSets (int style)
{
    std::vector<ql::GenParams> sets;

    ql::GenParams a; // the defaults, in A minor over a progression with a major fifth degree
    a.style = style;
    a.seed = 4821u;
    a.chords = { { 9, 1 }, { 5, 0 }, { 4, 0 }, { 0, 0 } };
    sets.push_back (a);

    ql::GenParams b; // busy, creative, fast, high, no progression, groove on, scale off
    b.style = style;
    b.root = 2;
    b.minor = false;
    b.bars = 5;
    b.energy = 1.0f;
    b.cplx = 0.9f;
    b.human = 1.0f;
    b.creat = 0.95f;
    b.scaleOnly = false;
    b.grooveOn = true;
    for (int i = 0; i < 16; ++i)
        b.groove[i] = (float) ((i * 7) % 16) / 15.0f;
    b.seed = 0xDEADBEEFu;
    b.prompt.tempoFeel = 1;
    b.prompt.register_ = 1;
    b.prompt.mood = 1;
    sets.push_back (b);

    ql::GenParams c; // sparse, sad, slow, low, one bar, tuba variant, every pattern forced
    c.style = style;
    c.root = 11;
    c.bars = 1;
    c.energy = 0.1f;
    c.cplx = 0.0f;
    c.human = 0.0f;
    c.creat = 0.0f;
    c.seed = 7u;
    c.chords = { { 11, 1 }, { 7, 0 } };
    c.prompt.tempoFeel = -1;
    c.prompt.register_ = -1;
    c.prompt.mood = -1;
    c.prompt.variant = 4;
    sets.push_back (c);

    for (int pattern = 1; pattern <= 3; ++pattern)
    {
        ql::GenParams d = a;
        d.prompt.pattern = pattern;
        d.seed = 900u + (std::uint32_t) pattern;
        d.bars = 8;
        sets.push_back (d);
    }
    return sets;
}

bool isMelodic (int role, const ql::GenParams& p)
{
    const int pattern = ql::clipPattern (role, p);
    return role == 4 || ((role == 0 || role == 3) && pattern == 3);
}
} // namespace

TEST (ClipGenerator, EveryStyleAndRoleIsReproducibleAndLegal)
{
    for (int style = 0; style < ql::kNumStyles; ++style)
        for (const auto& params : parameterSets (style))
            for (int role = 0; role < 6; ++role)
            {
                SCOPED_TRACE (juce::String (roleName (role)) + " style " + juce::String (style)
                              + " seed " + juce::String ((juce::int64) params.seed));
                const auto clip = ql::generateClip (role, params);
                const auto again = ql::generateClip (role, params);

                EXPECT_TRUE (sameNotes (clip.notes, again.notes));
                EXPECT_EQ (clip.name, again.name);
                EXPECT_TRUE (clip.used);
                EXPECT_EQ (clip.bars, params.bars);
                EXPECT_EQ (clip.seed, (int) params.seed);
                EXPECT_FALSE (clip.edit.aon);
                EXPECT_FALSE (clip.name.isEmpty());
                ASSERT_FALSE (clip.notes.empty());

                const double end = params.bars * 4.0;
                for (size_t i = 0; i < clip.notes.size(); ++i)
                {
                    const auto& n = clip.notes[i];
                    EXPECT_GE (n.pitch, 0);
                    EXPECT_LE (n.pitch, 127);
                    EXPECT_GE (n.start, 0.0);
                    EXPECT_LT (n.start, end);
                    EXPECT_GE (n.length, 0.03 - 1e-12);
                    EXPECT_GE (n.velocity, 0.05f);
                    EXPECT_LE (n.velocity, 1.0f);
                    EXPECT_FALSE (n.selected);
                    if (i > 0)
                    {
                        const auto& p = clip.notes[i - 1];
                        EXPECT_TRUE (p.start < n.start || (p.start == n.start && p.pitch <= n.pitch));
                    }
                    if (params.scaleOnly && isMelodic (role, params))
                    {
                        EXPECT_TRUE (ql::inScale (n.pitch, params.root, params.minor)) << n.pitch;
                    }
                }
            }
}

// The note lists of fixed parameters, pinned so that any change in what is composed shows.
TEST (ClipGenerator, GoldenChecksums)
{
    static const std::uint64_t golden[ql::kNumStyles][6] = {
#include "tests/ClipGeneratorGolden.inc"
    };

    const bool print = juce::SystemStats::getEnvironmentVariable ("QUELD_PRINT_GOLDEN", {}).isNotEmpty();
    for (int style = 0; style < ql::kNumStyles; ++style)
    {
        auto params = parameterSets (style);
        juce::String line ("    { ");
        for (int role = 0; role < 6; ++role)
        {
            // Mix every parameter set into one value per style and role.
            std::uint64_t h = 0;
            for (const auto& p : params)
                h = h * 1000003ull ^ hashNotes (ql::generateClip (role, p).notes);
            line << "0x" << juce::String::toHexString ((juce::int64) h) << "ull, ";
            if (! print)
            {
                EXPECT_EQ (h, golden[style][role]) << roleName (role) << " style " << style;
            }
        }
        if (print)
            std::printf ("%s},\n", line.toRawUTF8());
    }
}

TEST (ClipGenerator, PatternsAndNames)
{
    struct Case { int role, style, pattern, tempo, mood; const char* name; };
    const Case cases[] = {
        { 0, ql::TRAP, 0, 0, 0, "Arpegio" },
        { 0, ql::POP, 0, 0, 0, "Acordes" },
        { 0, ql::CUMBIA, 0, 0, 0, "Acordes" },
        { 0, ql::SALSA, 0, 1, 0, "Acordes r\xc3\xa1pido" },
        { 0, ql::CORRIDOS, 0, 0, 0, "Melod\xc3\xad" "a" },
        { 0, ql::CORRIDOS, 1, 0, 1, "Arpegio alegre" },
        { 3, ql::TRAP, 0, 0, 0, "Acordes" },
        { 3, ql::SALSA, 3, 0, 0, "Melod\xc3\xad" "a" },
        { 1, ql::TRAP, 0, 0, -1, "Bajo triste" },
        { 1, ql::TRAP, 3, -1, -1, "Bajo lento" },
        { 2, ql::HOUSE, 0, 0, 0, "Ritmo" },
        { 4, ql::POP, 0, 0, 0, "Chops" },
        { 5, ql::POP, 0, 1, -1, "Pad r\xc3\xa1pido" },
    };

    for (const auto& c : cases)
    {
        auto p = plainParams (c.style, 2);
        p.prompt.pattern = c.pattern;
        p.prompt.tempoFeel = c.tempo;
        p.prompt.mood = c.mood;
        EXPECT_EQ (ql::generateClip (c.role, p).name, juce::String::fromUTF8 (c.name))
            << "role " << c.role << " style " << c.style;
    }

    // Bass, drums, pad and chops have no pattern of their own.
    auto p = plainParams (ql::POP);
    p.prompt.pattern = 1;
    EXPECT_EQ (ql::clipPattern (1, p), 1);
    p.prompt.pattern = 0;
    for (int role : { 1, 2, 4, 5 })
        EXPECT_EQ (ql::clipPattern (role, p), 0);
}

TEST (ClipGenerator, StrumUpStrokeOrderAndLength)
{
    auto p = plainParams (ql::CUMBIA, 1); // "..U...U...U...U.": up-strokes only
    p.chords = { { 0, 0 } };
    const auto clip = ql::generateClip (0, p);
    ASSERT_EQ (clip.notes.size(), 16u);

    const int expected[] = { 72, 67, 64, 60 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (clip.notes[(size_t) k].pitch, expected[k]);
        EXPECT_NEAR (clip.notes[(size_t) k].start, 0.5 + 0.018 * k, 1e-9);
        EXPECT_NEAR (clip.notes[(size_t) k].length, 0.35, 1e-9); // CUMBIA caps the strokes
    }

    // A down-stroke of POP plays all six strings from the lowest.
    p.style = ql::POP;
    const auto pop = ql::generateClip (0, p);
    const int strings[] = { 48, 55, 60, 64, 67, 72 };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (pop.notes[(size_t) k].pitch, strings[k]);
    EXPECT_NEAR (pop.notes[0].length, 4 * 0.25 - 0.02, 1e-9);
}

TEST (ClipGenerator, BassRootsFollowTheRegisterAndVariant)
{
    struct Case { int chordRoot, reg, variant, root; };
    const Case cases[] = {
        { 4, 0, -1, 28 }, { 0, 0, -1, 36 }, { 3, 0, -1, 39 }, { 9, 0, 4, 33 },
        { 4, 1, -1, 40 }, { 9, 1, 4, 45 }, { 0, -1, -1, 36 },
    };

    for (const auto& c : cases)
    {
        auto p = plainParams (ql::POP, 1);
        p.cplx = 0.0f;
        p.chords = { { c.chordRoot, 0 } };
        p.prompt.register_ = c.reg;
        p.prompt.variant = c.variant;
        const auto clip = ql::generateClip (1, p);
        ASSERT_FALSE (clip.notes.empty());
        for (const auto& n : clip.notes)
            EXPECT_EQ (n.pitch, c.root) << "chord root " << c.chordRoot;
    }

    // With complexity, later hits may take the octave or the fifth: on C, U = 36 and the
    // fifth above (43) passes the limit 42, so the fifth sounds below the root, at 31.
    std::set<int> pitches;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto p = plainParams (ql::POP, 4);
        p.cplx = 1.0f;
        p.seed = seed;
        p.chords = { { 0, 0 } };
        for (const auto& n : ql::generateClip (1, p).notes)
            pitches.insert (n.pitch);
    }
    EXPECT_EQ (pitches, (std::set<int> { 31, 36, 48 }));
}

TEST (ClipGenerator, BassEnergyThinsHitsAndTrapFollowsTheKick)
{
    auto countHits = [] (float energy)
    {
        auto p = plainParams (ql::POP, 2); // "x......x..x.....": three hits per bar
        p.energy = energy;
        return ql::generateClip (1, p).notes.size();
    };
    EXPECT_EQ (countHits (0.3f), 4u);
    EXPECT_EQ (countHits (0.35f), 6u);

    // With complexity 0 no bar uses the B pattern: the bass plays the kick's A steps 0, 7, 10.
    auto p = plainParams (ql::TRAP, 3);
    p.cplx = 0.0f;
    const auto clip = ql::generateClip (1, p);
    ASSERT_EQ (clip.notes.size(), 9u);
    for (size_t i = 0; i < clip.notes.size(); ++i)
    {
        const double steps[] = { 0, 7, 10 };
        EXPECT_DOUBLE_EQ (clip.notes[i].start, 4.0 * (double) (i / 3) + 0.25 * steps[i % 3]);
    }
    // The last note rings to the loop end; the others to the next hit less 0.02.
    EXPECT_NEAR (clip.notes[0].length, 1.75 - 0.02, 1e-9);
    EXPECT_NEAR (clip.notes.back().length, 12.0 - 8.0 - 2.5 - 0.02, 1e-9);
}

TEST (ClipGenerator, CorridosBassWalksUpInsteadOfItsLastHit)
{
    int walks = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto p = plainParams (ql::CORRIDOS, 4);
        p.root = 9;
        p.minor = true;
        p.seed = seed;
        p.chords = { { 9, 1 }, { 2, 1 }, { 4, 0 }, { 9, 1 } };
        const auto clip = ql::generateClip (1, p);

        for (int b = 0; b < 4; ++b)
        {
            std::vector<ql::Note> bar;
            for (const auto& n : clip.notes)
                if (n.start >= 4.0 * b && n.start < 4.0 * b + 4.0)
                    bar.push_back (n);

            if (bar.size() == 4u)
            {
                EXPECT_DOUBLE_EQ (bar[3].start, 4.0 * b + 3.0);
                continue;
            }

            // A walk: beats 0, 1, 2 from the rhythm, then 3.0 and 3.5 leading to the next root.
            ASSERT_EQ (bar.size(), 5u);
            ++walks;
            EXPECT_DOUBLE_EQ (bar[3].start, 4.0 * b + 3.0);
            EXPECT_DOUBLE_EQ (bar[4].start, 4.0 * b + 3.5);
            const int nextRoot = p.chords[(size_t) ((b + 1) % 4)].root;
            const int T = ((nextRoot - 4) % 12 + 12) % 12 + 28;
            EXPECT_TRUE (bar[4].pitch == T - 1 || bar[4].pitch == T - 2 || bar[4].pitch == T);
            EXPECT_TRUE (ql::inScale (bar[3].pitch, 9, true) || bar[3].pitch == T - 1);
        }
    }
    EXPECT_GT (walks, 0);
}

TEST (ClipGenerator, PadHoldsRepeatedChordsAndScalesVelocityByEnergy)
{
    auto p = plainParams (ql::POP, 4);
    p.energy = 1.0f;
    const auto clip = ql::generateClip (5, p); // no progression: the tonic over the whole clip
    ASSERT_FALSE (clip.notes.empty());
    for (const auto& n : clip.notes)
    {
        EXPECT_DOUBLE_EQ (n.start, 0.0);
        EXPECT_NEAR (n.length, 16.0 - 0.03, 1e-9);
    }
    const auto root = std::find_if (clip.notes.begin(), clip.notes.end(),
                                    [] (const ql::Note& n) { return n.pitch == 48; });
    ASSERT_NE (root, clip.notes.end());
    EXPECT_FLOAT_EQ (root->velocity, 0.62f * (1.0f * 0.22f + 0.82f));

    p.energy = 0.0f;
    p.chords = { { 0, 0 }, { 0, 0 }, { 5, 0 }, { 7, 0 } };
    const auto held = ql::generateClip (5, p);
    std::set<double> starts;
    for (const auto& n : held.notes)
    {
        starts.insert (n.start);
        if (n.start == 0.0)
        {
            EXPECT_NEAR (n.length, 8.0 - 0.03, 1e-9);
        }
        if (n.pitch == 48 && n.start == 0.0)
        {
            EXPECT_FLOAT_EQ (n.velocity, 0.62f * 0.82f);
        }
    }
    EXPECT_EQ (starts, (std::set<double> { 0.0, 8.0, 12.0 }));
}

// One up-stroke of a C major bar followed through the strum and the humanisation, draw by
// draw: timing then dynamics per note, the offset scaled in single precision, then the energy.
TEST (ClipGenerator, HumanisationWorksNoteByNoteInProductionOrder)
{
    auto p = plainParams (ql::CUMBIA, 1); // "..U...U...U...U.": the first stroke is at beat 0.5
    p.chords = { { 0, 0 } };
    p.human = 0.3f;
    p.energy = 0.7f;
    const auto clip = ql::generateClip (0, p);
    ASSERT_EQ (clip.notes.size(), 16u);

    ql::Rng strum (static_cast<std::uint32_t> (ql::mixSeed (p.seed, 55u * 0x9E3779B1u)));
    ql::Rng human (static_cast<std::uint32_t> (ql::mixSeed (p.seed, 0x2F740F73u)));
    const int pitches[] = { 72, 67, 64, 60 };
    bool singleDiffersFromDouble = false;
    for (int k = 0; k < 4; ++k)
    {
        float vel = juce::jlimit (0.05f, 1.0f, 0.6f - 0.02f * (float) k + (2.0f * strum.nextUnit() - 1.0f) * 0.04f);
        const float ut = human.nextUnit();
        const float offset = (2.0f * ut - 1.0f) * p.human * 0.025f;
        const double start = 0.5 + 0.018 * k + (double) offset;
        const float ud = human.nextUnit();
        vel = juce::jlimit (0.05f, 1.0f, vel * (1.0f - ud * p.human * 0.18f));
        vel = juce::jlimit (0.05f, 1.0f, vel * (p.energy * 0.22f + 0.82f));

        const auto& n = clip.notes[(size_t) k];
        EXPECT_EQ (n.pitch, pitches[k]);
        EXPECT_EQ (n.start, start) << "string " << k; // exact: the same operations in the same order
        EXPECT_EQ (n.velocity, vel) << "string " << k;

        const double inDouble = 0.5 + 0.018 * k + (double) ((2.0f * ut - 1.0f) * p.human) * 0.025;
        singleDiffersFromDouble = singleDiffersFromDouble || inDouble != start;
    }
    EXPECT_TRUE (singleDiffersFromDouble); // the case tells the two precisions apart
}

TEST (ClipGenerator, HumanisationLeavesOnBeatKicksAndNothingWithoutHuman)
{
    for (int style = 0; style < ql::kNumStyles; ++style)
    {
        auto p = plainParams (style, 4);
        p.human = 1.0f;

        // The kicks of the beat grid are all still there, exactly.
        auto plain = p;
        plain.human = 0.0f;
        std::multiset<double> kicks, humanised;
        for (const auto& n : ql::generateClip (2, plain).notes)
            if (n.pitch == 36 && std::fmod (n.start, 1.0) == 0.0)
                kicks.insert (n.start);
        for (const auto& n : ql::generateClip (2, p).notes)
            if (n.pitch == 36 && std::fmod (n.start, 1.0) == 0.0)
                humanised.insert (n.start);
        EXPECT_EQ (kicks, humanised) << "style " << style;
    }

    // human 0 keeps every start on the sixteenth grid (no swing outside R&B and LO-FI).
    auto p = plainParams (ql::POP, 4);
    p.prompt.pattern = 1;
    for (const auto& n : ql::generateClip (0, p).notes)
        EXPECT_DOUBLE_EQ (std::fmod (n.start, 0.25), 0.0);

    // R&B swings the second and fourth sixteenth of each beat by 0.045.
    p.style = ql::RNB;
    p.prompt.tempoFeel = 1; // sixteenth arpeggio
    std::set<double> offsets;
    for (const auto& n : ql::generateClip (0, p).notes)
        offsets.insert (std::round (std::fmod (n.start, 0.5) * 1000.0) / 1000.0);
    EXPECT_EQ (offsets, (std::set<double> { 0.0, 0.295 }));
}

TEST (MelodicGenerators, MotifRhythmTakesTwoStepsPerPosition)
{
    for (std::uint32_t seed = 1; seed < 200; ++seed)
    {
        ql::GenParams p;
        p.cplx = (float) (seed % 10) / 9.0f;
        const float density = 0.15f + 0.7f * (float) (seed % 7) / 6.0f;

        ql::Rng stream (seed);
        const auto motif = ql::melodyRhythm (density, p, stream);
        ASSERT_FALSE (motif.positions.empty());
        ASSERT_EQ (motif.moves.size(), motif.positions.size());
        for (size_t k = 0; k < motif.positions.size(); ++k)
        {
            EXPECT_GE (motif.positions[k], 0);
            EXPECT_LT (motif.positions[k], 16);
            if (k > 0)
            {
                EXPECT_LT (motif.positions[k - 1], motif.positions[k]);
            }
            const int m = motif.moves[k];
            EXPECT_TRUE (m == 1 || m == -1 || m == -4 || m == -2 || m == 0 || m == 2 || m == 4);
        }

        ql::Rng counted (seed);
        for (size_t i = 0; i < 16 + 2 * motif.positions.size(); ++i)
            counted.next();
        EXPECT_EQ (stream.state, counted.state);
    }
}

TEST (MelodicGenerators, ArpeggioStepsCentreAndOpenVoicing)
{
    struct Case { int style; int tempo; int mood; float energy; int steps; double length; int low; };
    const Case cases[] = {
        { ql::POP, -1, -1, 1.0f, 8, 1.1, 45 },    // sad and slow: centre 45, eighths held long
        { ql::POP, 1, 0, 1.0f, 16, 0.375, 47 },   // fast: sixteenths
        { ql::POP, 0, 1, 0.8f, 8, 0.75, 49 },     // energy 0.8 is not above 0.8
        { ql::POP, 0, 0, 0.81f, 16, 0.375, 47 },
        { ql::TRAP, 0, 0, 1.0f, 8, 0.75, 47 },    // TRAP ignores energy
        { ql::DEMBOW, -1, 0, 1.0f, 16, 0.55, 47 },// DEMBOW is always sixteenths
        { ql::HOUSE, 0, 0, 0.5f, 16, 0.375, 47 },
    };

    for (const auto& c : cases)
    {
        auto p = plainParams (c.style, 2);
        p.energy = c.energy;
        p.cplx = 0.0f;
        p.creat = 0.0f;
        p.prompt.tempoFeel = c.tempo;
        p.prompt.mood = c.mood;
        p.chords = { { 9, 1 } };
        ql::Clip clip;
        ql::generateArpeggio (clip, p);

        const int expectedNotes = c.energy >= 1.0f ? 2 * c.steps : -1;
        if (expectedNotes > 0)
        {
            EXPECT_EQ ((int) clip.notes.size(), expectedNotes) << "style " << c.style;
        }
        int low = 127;
        for (const auto& n : clip.notes)
        {
            EXPECT_NEAR (n.length, c.length, 1e-9);
            EXPECT_NEAR (std::fmod (n.start * c.steps / 4.0, 1.0), 0.0, 1e-9);
            low = std::min (low, n.pitch);
        }
        EXPECT_EQ (low, ql::placeNear (9, c.low)) << "style " << c.style;
    }

    // An open voicing of C major, walked in one of the six shapes.
    auto p = plainParams (ql::POP, 2);
    p.energy = 1.0f;
    p.cplx = 0.0f;
    p.creat = 0.8f;
    p.chords = { { 0, 0 } };
    p.prompt.tempoFeel = -1;
    ql::Clip clip;
    ql::generateArpeggio (clip, p);
    ASSERT_EQ (clip.notes.size(), 16u);
    const int voicing[] = { 48, 55, 60, 64, 83, 67 };
    bool matched = false;
    for (const auto& shape : ql::kArpShapes)
    {
        bool ok = true;
        for (size_t i = 0; i < clip.notes.size(); ++i)
            ok = ok && clip.notes[i].pitch == voicing[shape[i % 8]];
        matched = matched || ok;
    }
    EXPECT_TRUE (matched);
}

TEST (MelodicGenerators, ArpeggioRestsStillAdvanceTheShape)
{
    // At energy 0 some steps rest; every note still takes the shape index of its own step.
    auto p = plainParams (ql::POP, 8);
    p.energy = 0.0f;
    p.cplx = 0.0f;
    p.chords = { { 0, 0 } };
    p.prompt.tempoFeel = -1; // eighths whatever the energy
    ql::Clip full, sparse;
    auto dense = p;
    dense.energy = 1.0f;
    ql::generateArpeggio (full, dense);
    ql::generateArpeggio (sparse, p);
    ASSERT_LT (sparse.notes.size(), full.notes.size());

    // The shape is the same draw in both; map each step to its pitch from the dense clip.
    std::map<double, int> pitchAt;
    for (const auto& n : full.notes)
        pitchAt[n.start] = n.pitch;
    for (const auto& n : sparse.notes)
        EXPECT_EQ (n.pitch, pitchAt.at (n.start)) << n.start;
}

TEST (MelodicGenerators, CompingStrikesAndLengths)
{
    auto strikes = [] (int style, float energy, double& firstLength)
    {
        auto p = plainParams (style, 1);
        p.energy = energy;
        p.chords = { { 0, 0 } };
        ql::Clip clip;
        ql::generateComping (clip, p);
        std::set<double> starts;
        for (const auto& n : clip.notes)
            if (std::fmod (n.start, 0.25) == 0.0 && n.pitch > 50)
                starts.insert (n.start);
        firstLength = clip.notes.empty() ? 0.0 : clip.notes.front().length;
        return starts.size();
    };

    double length = 0.0;
    EXPECT_EQ (strikes (ql::REGGAETON, 0.6f, length), 2u);
    EXPECT_EQ (strikes (ql::REGGAETON, 0.61f, length), 6u);
    EXPECT_EQ (strikes (ql::DEMBOW, 0.7f, length), 6u);
    EXPECT_NEAR (length, 0.23, 1e-9);
    EXPECT_EQ (strikes (ql::HOUSE, 0.7f, length), 4u);
    EXPECT_NEAR (length, 0.23, 1e-9);

    // POP adds a bass note under the first strike of each bar.
    auto p = plainParams (ql::POP, 2);
    p.chords = { { 7, 0 } };
    p.creat = 0.0f;
    ql::Clip clip;
    ql::generateComping (clip, p);
    int bassNotes = 0;
    for (const auto& n : clip.notes)
        if (n.pitch == ql::placeNear (7, 43))
        {
            ++bassNotes;
            EXPECT_NEAR (n.length, std::min (0.98 + 2.0, 4.0), 1e-9);
        }
    EXPECT_EQ (bassNotes, 2);

    // SALSA plays the montuno: 10 strikes of two notes and 3 strikes of three per bar.
    auto s = plainParams (ql::SALSA, 2);
    ql::Clip montuno;
    ql::generateComping (montuno, s);
    EXPECT_EQ (montuno.notes.size(), 2u * 23u);
    for (const auto& n : montuno.notes)
        EXPECT_DOUBLE_EQ (n.length, 0.22);
}

TEST (MelodicGenerators, MelodyFollowsCreativityAndScale)
{
    // Scale off: with creativity 0 no chromatic tones; with creativity 1 some appear.
    auto p = plainParams (ql::POP, 8);
    p.scaleOnly = false;
    p.creat = 0.0f;
    ql::Clip strict;
    ql::generateMelody (strict, p, 64, false, 0.0f);
    ASSERT_FALSE (strict.notes.empty());
    for (const auto& n : strict.notes)
        EXPECT_TRUE (ql::inScale (n.pitch, 0, false)) << n.pitch;

    int chromatic = 0;
    for (std::uint32_t seed = 1; seed <= 10; ++seed)
    {
        p.creat = 1.0f;
        p.seed = seed;
        ql::Clip free;
        ql::generateMelody (free, p, 64, false, 0.0f);
        for (const auto& n : free.notes)
            chromatic += ql::inScale (n.pitch, 0, false) ? 0 : 1;
    }
    EXPECT_GT (chromatic, 0);

    // Pitches stay inside the pool around the base pitch (a chromatic raise adds at most one).
    for (const auto& n : strict.notes)
    {
        EXPECT_GE (n.pitch, 64 - 12);
        EXPECT_LE (n.pitch, 64 + 14);
    }

    // With creativity 0, on-beat notes are chord tones counting the seventh, or a neighbour
    // of one when no neighbour qualifies; here over C major every beat lands on C E G B.
    auto q = plainParams (ql::POP, 8);
    q.creat = 0.0f;
    q.chords = { { 0, 0 } };
    ql::Clip pulled;
    ql::generateMelody (pulled, q, 64, false, 0.0f);
    for (const auto& n : pulled.notes)
        if (std::fmod (n.start, 1.0) == 0.0)
        {
            const int pc = n.pitch % 12;
            EXPECT_TRUE (pc == 0 || pc == 4 || pc == 7 || pc == 11) << n.pitch << " at " << n.start;
        }
}

TEST (MelodicGenerators, ChopsAreShortWithRepeats)
{
    auto p = plainParams (ql::POP, 8);
    p.cplx = 1.0f;
    const auto clip = ql::generateClip (4, p);
    int repeats = 0;
    for (const auto& n : clip.notes)
    {
        EXPECT_LE (n.length, 0.95 * 4.0 + 1e-9);
        if (std::abs (n.length - 0.12) < 1e-9)
            ++repeats;
    }
    EXPECT_GT (repeats, 0);
}
