/*
 * Runs the processor's composing commands and compares what they leave in the session with what
 * the ql functions give for the same inputs. A test of the processor starts from a Fixture, writes
 * session fields and parameters directly, runs a command and then reads the same session back.
 * Expected clips are rebuilt through buildGenParams and generateClip after the command, when the
 * session already holds the seed and the chords it used. applyPromptHints and applyStyleDefaults
 * are also tested on a bare Session, without a processor.
 */
#include "tests/TestSupport.h"

#include "engine/compose/ClipGenerator.h"
#include "engine/GenerationCommands.h"
#include "engine/compose/Progressions.h"
#include "engine/compose/PromptParser.h"
#include "engine/compose/Seeds.h"

namespace
{
// Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
// expects 0 to 1. The id must name an existing parameter, as getParameter returns null for an
// unknown one.
void setParam (QueldProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A processor with a known session, no undo history and a centred mood pad.
struct Fixture
{
    explicit Fixture (const char* prompt = "")
    {
        p.session = ql::Session();
        p.session.prompt = juce::String::fromUTF8 (prompt);
        p.undoStack.clear();
        p.redoStack.clear();
        // At x 0.5 the pad gives mood 0, and at y 0.6 it leaves the session's energy unchanged, so
        // a test that does not move the pad sees plain session values.
        setParam (p, "moodx", 0.5f);
        setParam (p, "moody", 0.6f);
    }

    QueldProcessor p;
};

// Compares times and velocities by their bits, so a rounding difference in the last place counts
// as a change, and 0.0 differs from -0.0. The sizes are compared first, which keeps the index loop
// inside both lists. The audio edit and the notes' selection are not compared.
bool sameClip (const ql::Clip& a, const ql::Clip& b)
{
    if (a.used != b.used || a.bars != b.bars || a.name != b.name || a.seed != b.seed
        || a.notes.size() != b.notes.size())
        return false;

    for (size_t i = 0; i < a.notes.size(); ++i)
    {
        const auto& x = a.notes[i];
        const auto& y = b.notes[i];
        if (x.pitch != y.pitch || std::memcmp (&x.start, &y.start, sizeof (double)) != 0
            || std::memcmp (&x.length, &y.length, sizeof (double)) != 0
            || std::memcmp (&x.velocity, &y.velocity, sizeof (float)) != 0)
            return false;
    }
    return true;
}

// Fills the listening state as if the first heardBars of eight bars had been analysed. The four
// chords repeat, so bar 4 is Am again.
void hearEveryBar (QueldProcessor& p, int heardBars)
{
    auto& ls = p.listen;
    ls.inputLevel = 0.5f;
    for (int b = 0; b < 8; ++b)
    {
        // All eight bars are rewritten, so a call with 3 after a call with 8 leaves nothing behind
        // from the earlier bars.
        ls.barCounts[b] = b < heardBars ? 5 : 0;
        std::fill (std::begin (ls.barChroma[b]), std::end (ls.barChroma[b]), 0.0);
    }
    // Bars 0..3 heard as Am, F, C, G in A minor.
    const int roots[4][3] = { { 9, 0, 4 }, { 5, 9, 0 }, { 0, 4, 7 }, { 7, 11, 2 } };
    for (int b = 0; b < heardBars; ++b)
        for (int pc : roots[b % 4])
            ls.barChroma[b][pc] = 1.0;
}
}

TEST (GenerationCommands, SeedLockRepeatsTheIdeaByteForByte)
{
    Fixture a ("guitarra triste con eco"), b ("guitarra triste con eco");
    for (auto* p : { &a.p, &b.p })
    {
        p->session.seedLock = true;
        p->session.seed = 3141;
    }

    a.p.regenerateClip (0, 1);
    // A copy, not a reference: the next regenerateClip writes the same slot, and the comparison
    // would otherwise be of the clip with itself.
    const auto first = a.p.session.tracks[0].clips[1];
    EXPECT_EQ (a.p.session.seed, 3141);
    EXPECT_TRUE (first.used);
    EXPECT_FALSE (first.notes.empty());
    // The clip stores the seed derived for its track, while the session keeps the base seed 3141.
    EXPECT_EQ ((std::uint32_t) first.seed, ql::trackSeed (3141, 0));

    a.p.regenerateClip (0, 1);
    EXPECT_TRUE (sameClip (a.p.session.tracks[0].clips[1], first));

    // The second processor has run one command where the first has run two, so the result must not
    // depend on how many ideas were made before.
    b.p.regenerateClip (0, 1);
    EXPECT_TRUE (sameClip (b.p.session.tracks[0].clips[1], first));

    // The whole set too, on two processors.
    a.p.generateAll();
    // Slot 1 is filled on every track because regenerateClip (0, 1) left track 0 selected with
    // slot 1 active, and generateAll takes its slot from the selected track.
    b.p.generateAll();
    for (int t = 0; t < 6; ++t)
        EXPECT_TRUE (sameClip (a.p.session.tracks[(size_t) t].clips[1], b.p.session.tracks[(size_t) t].clips[1])) << t;
}

TEST (GenerationCommands, NewSeedsWithoutTheLock)
{
    Fixture f;
    auto& p = f.p;
    // The seeds are random, so the bounds are tested over many draws, both ends included.
    for (int i = 0; i < 50; ++i)
    {
        const int s = p.pickSeed();
        EXPECT_GE (s, 1000);
        EXPECT_LE (s, 9998);
    }

    p.regenerateClip (2, 0);
    EXPECT_GE (p.session.seed, 1000);
    EXPECT_LE (p.session.seed, 9998);
    // The session keeps the drawn number; the clip's seed is derived from it in two steps,
    // seedBits and then trackSeed for track 2.
    EXPECT_EQ ((std::uint32_t) p.session.tracks[2].clips[0].seed, ql::trackSeed (ql::seedBits (p.session.seed), 2));
}

TEST (GenerationCommands, EachCommandIsOneUndoStep)
{
    Fixture f ("808 trap");
    auto& p = f.p;
    // Written straight into the session, so it adds no undo step: the stack holds exactly 1 after
    // the first command. It gives the bass a known preset before the snapshot is taken.
    p.session.tracks[1].sound.spre = 0;
    const auto before = p.session;

    p.regenerateClip (4, 2);
    EXPECT_EQ (p.undoStack.size(), 1u);
    p.generateForPrompt();
    EXPECT_EQ (p.undoStack.size(), 2u);
    p.rerollSelectedTrack();
    EXPECT_EQ (p.undoStack.size(), 3u);
    p.generateAll();
    EXPECT_EQ (p.undoStack.size(), 4u);

    // Four undos for four commands must lead back to the snapshot. The seed, style, selection,
    // chords, sounds and active slots are checked as well as the clips, since a command can change
    // them all in its one step.
    for (int i = 0; i < 4; ++i)
        p.undo();

    EXPECT_EQ (p.session.seed, before.seed);
    EXPECT_EQ (p.session.style, before.style);
    EXPECT_EQ (p.session.sel, before.sel);
    EXPECT_TRUE (p.session.chords.empty());
    for (int t = 0; t < 6; ++t)
    {
        EXPECT_EQ (p.session.tracks[(size_t) t].sound.spre, before.tracks[(size_t) t].sound.spre);
        EXPECT_EQ (p.session.tracks[(size_t) t].act, before.tracks[(size_t) t].act);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE (p.session.tracks[(size_t) t].clips[(size_t) i].used);
    }
}

TEST (GenerationCommands, PromptTargetsItsTrack)
{
    Fixture f ("un 808 oscuro");
    auto& p = f.p;
    // The selection is deliberately on another track. "808" names track 1, and the idea must go to
    // that track's own active slot, 3, with the selection following it.
    p.session.sel = 4;
    p.session.tracks[1].act = 3;

    p.generateForPrompt();
    EXPECT_EQ (p.session.sel, 1);
    EXPECT_TRUE (p.session.tracks[1].clips[3].used);
    EXPECT_EQ (p.session.tracks[1].act, 3);
    EXPECT_FALSE (p.session.tracks[4].clips[0].used);

    // No instrument named: the selected track.
    p.session.prompt = "algo alegre";
    p.session.sel = 5;
    p.generateForPrompt();
    EXPECT_EQ (p.session.sel, 5);
    // Track 5 never had its active slot changed, so the idea lands in slot 0.
    EXPECT_TRUE (p.session.tracks[5].clips[0].used);
}

TEST (GenerationCommands, RegenerateResetsTheAudioEditAndPlacesTheIdea)
{
    Fixture f;
    auto& p = f.p;
    // An audio edit belongs to the idea it was made on. If it survived the command, the new notes
    // would be played with the old transposition of 7.
    p.session.tracks[3].clips[2].edit.aon = true;
    p.session.tracks[3].clips[2].edit.pit = 7;
    p.session.sel = 0;

    p.regenerateClip (3, 2);
    EXPECT_FALSE (p.session.tracks[3].clips[2].edit.aon);
    EXPECT_EQ (p.session.tracks[3].clips[2].edit.pit, 0);
    EXPECT_EQ (p.session.tracks[3].act, 2);
    // The target was neither selected nor active before, so the command itself must have moved
    // both.
    EXPECT_EQ (p.session.sel, 3);
    EXPECT_EQ (p.session.chords.size(), 4u); // a progression was made
}

TEST (GenerationCommands, RerollIgnoresLockAndPadMood)
{
    Fixture f;
    auto& p = f.p;
    p.session.seedLock = true;
    // Since 999 can't be drawn, a seed from 1000 to 9998 afterwards proves that the re-roll drew a
    // new one in spite of the lock.
    p.session.seed = 999; // outside the range of new seeds
    p.session.sel = 3;
    p.session.tracks[3].act = 1;
    setParam (p, "moodx", 0.2f);
    setParam (p, "moody", 1.0f);

    p.rerollSelectedTrack();
    const int seed = p.session.seed;
    EXPECT_GE (seed, 1000);
    EXPECT_LE (seed, 9998);

    // What the re-roll wrote: the parameters of its seed with the prompt as written (no pad mood).
    auto params = p.buildGenParams (3, ql::seedBits (seed));
    EXPECT_EQ (params.prompt.mood, -1);
    // Parsing the prompt again removes the pad's mood of -1 but keeps the energy that
    // buildGenParams took from the pad's height. The re-roll therefore ignores the pad's mood, not
    // the whole pad.
    params.prompt = ql::parsePrompt (p.session.prompt);
    EXPECT_TRUE (sameClip (p.session.tracks[3].clips[1], ql::generateClip (3, params)));
    EXPECT_FALSE (p.session.tracks[3].clips[1].name.contains ("triste"));

    // KINDRA with the same pad composes sad.
    p.session.seedLock = false;
    p.regenerateClip (3, 0);
    EXPECT_TRUE (p.session.tracks[3].clips[0].name.endsWith (" triste"));
}

TEST (GenerationCommands, ParametersFollowSessionAndMoodPad)
{
    Fixture f ("trap");
    auto& p = f.p;
    p.session.bars = 4;
    // The four amounts all differ, so a value copied into the wrong field would show.
    p.session.energy = 0.5f;
    p.session.cplx = 0.2f;
    p.session.human = 0.1f;
    p.session.creat = 0.9f;
    p.session.scaleOnly = false;
    p.session.grooveOn = true;
    p.session.groove[3] = 0.7f;

    struct Case { float moodx, moody; int mood; float energy; };
    // The pad's height moves the energy by 0.4 times its distance from 0.6: at 1.0 that is 0.5 +
    // 0.16, at 0.0 it is 0.5 - 0.24 = 0.26. Across the pad, 0.2 is sad and 0.8 is happy, while 0.3
    // still counts as neutral.
    const Case cases[] = {
        { 0.5f, 0.6f, 0, 0.5f },
        { 0.2f, 1.0f, -1, 0.5f + 0.16f },
        { 0.3f, 0.0f, 0, 0.26f },
        { 0.8f, 0.6f, 1, 0.5f },
    };
    for (const auto& c : cases)
    {
        setParam (p, "moodx", c.moodx);
        setParam (p, "moody", c.moody);
        const auto g = p.buildGenParams (2, 1234u);
        EXPECT_EQ (g.style, 0);
        EXPECT_EQ (g.root, 9);
        EXPECT_TRUE (g.minor);
        EXPECT_EQ (g.bars, 4);
        EXPECT_FLOAT_EQ (g.energy, c.energy) << c.moodx << " " << c.moody;
        EXPECT_EQ (g.prompt.mood, c.mood) << c.moodx;
        EXPECT_FLOAT_EQ (g.cplx, 0.2f);
        EXPECT_FLOAT_EQ (g.human, 0.1f);
        EXPECT_FLOAT_EQ (g.creat, 0.9f);
        EXPECT_FALSE (g.scaleOnly);
        EXPECT_TRUE (g.grooveOn);
        EXPECT_FLOAT_EQ (g.groove[3], 0.7f);
        // The seed comes from the argument, mixed with the track number, and not from the
        // session's seed.
        EXPECT_EQ (g.seed, ql::trackSeed (1234u, 2));
        EXPECT_EQ (g.chords.size(), 4u);
    }

    // A mood word in the prompt wins over the pad.
    p.session.prompt = "trap feliz";
    setParam (p, "moodx", 0.1f);
    EXPECT_EQ (p.buildGenParams (0, 1u).prompt.mood, 1);
}

TEST (GenerationCommands, SadPromptMakesAMajorSessionMinor)
{
    Fixture f ("pad triste");
    auto& p = f.p;
    p.session.key = 0;
    p.session.minor = false;
    p.session.keyAuto = false;

    const auto g = p.buildGenParams (5, 77u);
    EXPECT_TRUE (g.minor);
    EXPECT_TRUE (p.session.minor); // the progression was made, and the session turned minor
    // The progression is picked with the major flag still false and the sad mood -1, and from seed
    // 4821 rather than the 77 passed above, which serves the notes of the track.
    const auto expected = ql::pickProgression (1, 0, false, -1, 4821u, 0.6f);
    // An assertion that stops the test, because the loop below indexes four chords.
    ASSERT_EQ (g.chords.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (g.chords[i].root, expected[i].root);
        EXPECT_EQ (g.chords[i].quality, expected[i].quality);
    }
}

TEST (GenerationCommands, ChordsFollowTheListenedInput)
{
    Fixture f;
    auto& p = f.p;
    // Key detection is kept out until the last part, so the first parts depend on the heard bars
    // alone.
    p.session.keyAuto = false;
    // Starts on root 2 where the heard bars start on 9, so the first root tells which source was
    // used.
    p.session.chords = { { 2, 1 }, { 7, 0 }, { 0, 0 }, { 5, 0 } };

    hearEveryBar (p, 8);
    auto chords = p.currentChords();
    // One chord for each heard bar, so eight here against the four of the stored progression.
    ASSERT_EQ (chords.size(), 8u);
    EXPECT_EQ (chords[0].root, 9);
    EXPECT_EQ (chords[1].root, 5);
    EXPECT_EQ (chords[2].root, 0);
    EXPECT_EQ (chords[3].root, 7);

    // Only three bars heard: the session's progression.
    hearEveryBar (p, 3);
    chords = p.currentChords();
    ASSERT_EQ (chords.size(), 4u);
    EXPECT_EQ (chords[0].root, 2);

    // Following switched off, or a quiet input: the session's progression.
    hearEveryBar (p, 8);
    p.session.follow = false;
    EXPECT_EQ (p.currentChords()[0].root, 2);
    p.session.follow = true;
    p.listen.inputLevel = 0.0f;
    EXPECT_EQ (p.currentChords()[0].root, 2);

    // A usable detected key that differs: a progression in that key, not stored.
    p.session.keyAuto = true;
    // The input level is still 0 from the step above, so the eight heard bars are not followed and
    // the detected key decides.
    p.listen.analysisCount = 10;
    p.listen.keyConfidence = 0.8;
    p.listen.detectedRoot = 4;
    p.listen.detectedMinor = false;
    const auto expected = ql::pickProgression (p.session.style, 4, false, 0, ql::seedBits (p.session.seed), p.session.creat);
    chords = p.currentChords();
    ASSERT_EQ (chords.size(), expected.size());
    for (size_t i = 0; i < chords.size(); ++i)
    {
        EXPECT_EQ (chords[i].root, expected[i].root);
        EXPECT_EQ (chords[i].quality, expected[i].quality);
    }
    // The stored chords must survive, so that the session's own progression is there again when
    // the detected key no longer applies.
    EXPECT_EQ (p.session.chords[0].root, 2);
    EXPECT_EQ (p.buildGenParams (0, 1u).root, 4);
}

TEST (GenerationCommands, FillAllWritesOneSlotAndKeepsSamples)
{
    Fixture f ("cumbia");
    auto& p = f.p;
    p.session.sel = 2;
    // The selected track's active slot, 3, is the one to be filled on all tracks. Track 1 starts
    // on slot 0 to show that its active slot is moved.
    p.session.tracks[2].act = 3;
    p.session.tracks[1].act = 0;
    // In order: ssrc, spre, spath and sname. A source of 1 marks a library sample.
    p.session.tracks[3].sound = { 1, 0, "/tmp/x/keys.wav", "keys" };
    p.session.tracks[4].sound.spre = 2;
    // A single stored chord, so the count of four afterwards can't be a progression that was
    // merely kept.
    p.session.chords = { { 9, 1 } };

    p.generateAll();

    EXPECT_EQ (p.session.style, 8);
    EXPECT_EQ (p.session.sel, 2);
    EXPECT_EQ (p.session.chords.size(), 4u); // rebuilt
    for (int t = 0; t < 6; ++t)
    {
        const auto& tr = p.session.tracks[(size_t) t];
        EXPECT_EQ (tr.act, 3) << t;
        EXPECT_TRUE (tr.clips[3].used) << t;
        EXPECT_FALSE (tr.clips[0].used) << t;
        EXPECT_FALSE (tr.clips[3].edit.aon);
    }

    // CUMBIA: kit 4, guitar 1, bass 3; the keys' library sample and the vocal preset stay.
    EXPECT_EQ (p.session.tracks[2].sound.spre, 4);
    EXPECT_EQ (p.session.tracks[0].sound.spre, 1);
    EXPECT_EQ (p.session.tracks[1].sound.spre, 3);
    // The style table gives the keys preset 2 for style 8, but a track that plays a sample is left
    // alone. Track 4 has no entry in that table.
    EXPECT_EQ (p.session.tracks[3].sound.ssrc, 1);
    EXPECT_EQ (p.session.tracks[3].sound.spath, "/tmp/x/keys.wav");
    EXPECT_EQ (p.session.tracks[4].sound.spre, 2);
}

TEST (GenerationCommands, FillAllKeepsPromptFieldsToTheNamedTrack)
{
    Fixture f ("piano arpegio agudo con eco");
    auto& p = f.p;
    p.session.seedLock = true;
    p.session.seed = 2024;
    p.generateAll();

    // Rebuild what each track should have been composed from.
    for (int t = 0; t < 6; ++t)
    {
        // Built after the fill, because generateAll replaces the progression and the clips were
        // composed on the new chords.
        auto params = p.buildGenParams (t, 2024u);
        // "piano" names track 3, so pattern, register, echo, space and variant are reset to
        // neutral for the others. The rest of the parsed prompt still applies to every track.
        if (t != 3)
        {
            params.prompt.pattern = 0;
            params.prompt.register_ = 0;
            params.prompt.echo = false;
            params.prompt.space = false;
            params.prompt.variant = -1;
        }
        EXPECT_TRUE (sameClip (p.session.tracks[(size_t) t].clips[0], ql::generateClip (t, params))) << t;
    }
    EXPECT_FLOAT_EQ (p.session.tracks[3].dly, 0.28f);
    EXPECT_FLOAT_EQ (p.session.tracks[0].dly, 0.0f);
    EXPECT_EQ (p.session.tracks[3].sound.spre, 0); // "piano": keys variant 0
}

TEST (GenerationCommands, HintsNeverLowerASend)
{
    ql::Session s;
    // One send lies above the hint's level and one below. The hint acts as a minimum: echo asks
    // for 0.28 and leaves 0.5 alone, space asks for 0.38 and lifts 0.1 to it.
    s.tracks[0].dly = 0.5f;
    s.tracks[0].rvb = 0.1f;
    s.tracks[0].sound = { 1, 0, "/tmp/x/g.wav", "g" };

    ql::PromptInfo hint;
    hint.echo = true;
    hint.space = true;
    hint.variant = 2;
    hint.genre = 6;
    ql::applyPromptHints (0, hint, s);
    EXPECT_FLOAT_EQ (s.tracks[0].dly, 0.5f);
    EXPECT_FLOAT_EQ (s.tracks[0].rvb, 0.38f);
    EXPECT_EQ (s.tracks[0].sound.ssrc, 0); // a variant replaces the sample
    EXPECT_EQ (s.tracks[0].sound.spre, 2);
    EXPECT_TRUE (s.tracks[0].sound.spath.isEmpty());
    EXPECT_TRUE (s.tracks[0].sound.sname.isEmpty());
    EXPECT_EQ (s.style, 6);

    // A variant outside the track's list is ignored.
    ql::PromptInfo far;
    // An index past the end is dropped, not clamped to the last preset, so the preset stays at 1.
    far.variant = 40;
    s.tracks[5].sound.spre = 1;
    ql::applyPromptHints (5, far, s);
    EXPECT_EQ (s.tracks[5].sound.spre, 1);
}

TEST (GenerationCommands, HintsForAnotherTrackDoNotChangeTheComposedOne)
{
    // "rhodes" names the keys (variant 1) and asks for echo, space and a melody.
    Fixture f ("rhodes melodia agudo con eco y reverb");
    auto& p = f.p;
    // With the lock on, both commands below compose from 5150, and the expected clips can be
    // rebuilt from that number.
    p.session.seedLock = true;
    p.session.seed = 5150;
    // Differs from the variant 1 that "rhodes" asks for, so a hint applied to the wrong track
    // would be seen.
    p.session.tracks[0].sound.spre = 3;
    const float dly = p.session.tracks[0].dly;
    const float rvb = p.session.tracks[0].rvb;

    p.regenerateClip (0, 0);
    const auto& guitar = p.session.tracks[0];
    EXPECT_EQ (guitar.sound.spre, 3);
    EXPECT_FLOAT_EQ (guitar.dly, dly);
    EXPECT_FLOAT_EQ (guitar.rvb, rvb);
    // regenerateClip stays on the track it was given even though the prompt names the keys;
    // generateForPrompt would follow the prompt.
    EXPECT_EQ (p.session.sel, 0);

    auto params = p.buildGenParams (0, 5150u);
    params.prompt.pattern = 0;
    params.prompt.register_ = 0;
    params.prompt.echo = false;
    params.prompt.space = false;
    params.prompt.variant = -1;
    EXPECT_TRUE (sameClip (guitar.clips[0], ql::generateClip (0, params)));

    // On the named track they apply.
    p.regenerateClip (3, 0);
    const auto& keys = p.session.tracks[3];
    EXPECT_EQ (keys.sound.spre, 1);
    EXPECT_FLOAT_EQ (keys.dly, 0.28f);
    EXPECT_FLOAT_EQ (keys.rvb, 0.38f);
    // No field is reset here: on the named track the parameters go to generateClip as
    // buildGenParams returns them.
    EXPECT_TRUE (sameClip (keys.clips[0], ql::generateClip (3, p.buildGenParams (3, 5150u))));
}

TEST (GenerationCommands, StyleDefaultsTable)
{
    // The columns are the presets for tracks 2, 0, 1 and 3, in that order. Style 8, for example,
    // gives kit 4, guitar 1, bass 3 and keys 2.
    const int expected[13][4] = {
        { 0, 0, 2, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 2, 2, 0, 1 }, { 0, 0, 1, 3 }, { 4, 2, 3, 1 },
        { 2, 0, 0, 1 }, { 3, 1, 3, 0 }, { 4, 1, 3, 2 }, { 3, 4, 3, 4 }, { 4, 1, 3, 0 }, { 4, 3, 4, 0 },
        { 4, 0, 0, 0 },
    };
    for (int style = 0; style < 13; ++style)
    {
        ql::Session s;
        // The last row is the fallback: style 99 is outside the table and must give kit 4 and
        // preset 0 elsewhere.
        s.style = style == 12 ? 99 : style;
        s.tracks[5].sound.spre = 3;
        // The return value is the kit's preset, the same number that is written to track 2. Track
        // 5 has no default and keeps its 3.
        EXPECT_EQ (ql::applyStyleDefaults (s), expected[style][0]);
        EXPECT_EQ (s.tracks[2].sound.spre, expected[style][0]) << style;
        EXPECT_EQ (s.tracks[0].sound.spre, expected[style][1]) << style;
        EXPECT_EQ (s.tracks[1].sound.spre, expected[style][2]) << style;
        EXPECT_EQ (s.tracks[3].sound.spre, expected[style][3]) << style;
        EXPECT_EQ (s.tracks[5].sound.spre, 3);
    }
}
