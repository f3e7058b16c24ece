/*
 * Composes clips from the session and its prompt and places them as edits. A generating call picks
 * a seed, pushes one undo step, stores the seed, gathers the parameters, composes, and hands the
 * finished clips to applyEdit. That last edit is passed as not undoable because the step pushed at
 * the start already covers the seed, chords and style changed along the way. Session writes happen
 * under sessionLock, while generateClip runs outside it.
 */
#include "engine/GenerationCommands.h"
#include "engine/compose/ClipGenerator.h"
#include "engine/compose/Progressions.h"
#include "engine/compose/PromptParser.h"
#include "engine/compose/Seeds.h"
#include "processor/synth/Presets.h"
#include "processor/QueldProcessor.h"

namespace ql
{
juce::Random& threadRandom()
{
    thread_local juce::Random random; // seeded randomly by its constructor
    return random;
}

void ensureChords (Session& s)
{
    if (! s.chords.empty())
        return;

    // A genre named in the prompt outranks the session style, and s.seed feeds the choice, so
    // callers store a new seed before coming here.
    const auto p = parsePrompt (s.prompt);
    s.chords = pickProgression (p.genre >= 0 ? p.genre : s.style, s.key, s.minor, p.mood,
                                seedBits (s.seed), s.creat);
    if (p.mood == -1)
        s.minor = true;
}

StyleDefaults styleDefaults (int style)
{
    // Rows follow the order of the Style enum and columns are kit, guitar, bass, keys. HOUSE is 9,
    // so it gives kit 3, guitar 4, bass 3, keys 4. A new style needs its row at the same position.
    static constexpr StyleDefaults table[kNumStyles] = {
        { 0, 0, 2, 0 }, // TRAP
        { 1, 0, 0, 0 }, // REGGAETON
        { 1, 0, 0, 0 }, // DEMBOW
        { 2, 2, 0, 1 }, // R&B
        { 0, 0, 1, 3 }, // DRILL
        { 4, 2, 3, 1 }, // AFRO
        { 2, 0, 0, 1 }, // LO-FI
        { 3, 1, 3, 0 }, // POP
        { 4, 1, 3, 2 }, // CUMBIA
        { 3, 4, 3, 4 }, // HOUSE
        { 4, 1, 3, 0 }, // SALSA
        { 4, 3, 4, 0 }, // CORRIDOS
    };
    if (style >= 0 && style < kNumStyles)
        return table[style];
    return { 4, 0, 0, 0 };
}

void setPresetIfBuiltIn (Session& s, int track, int preset)
{
    auto& sound = s.tracks[(size_t) track].sound;
    if (sound.ssrc == 0) // a library sample stays
        sound.spre = preset;
}

int applyStyleDefaults (Session& s)
{
    // Reads s.style, so a genre from the prompt must be stored first. Tracks 4 and 5 keep their
    // presets.
    const auto d = styleDefaults (s.style);
    setPresetIfBuiltIn (s, 2, d.kit);
    setPresetIfBuiltIn (s, 0, d.guitar);
    setPresetIfBuiltIn (s, 1, d.bass);
    setPresetIfBuiltIn (s, 3, d.keys);
    return d.kit;
}

void applyPromptHints (int track, const PromptInfo& prompt, Session& s)
{
    auto& t = s.tracks[(size_t) track];

    // A variant outside the track's preset list is ignored. A valid one replaces even a library
    // sample, unlike the style defaults.
    if (prompt.variant >= 0 && prompt.variant < (int) syn::presetList (track).size())
    {
        t.sound.ssrc = 0;
        t.sound.spath.clear();
        t.sound.sname.clear();
        t.sound.spre = prompt.variant;
    }

    if (prompt.echo)
        t.dly = std::max (t.dly, 0.28f);

    // Sends are only ever raised: a reverb of 0.18 becomes 0.38, but one already at 0.4 stays.
    if (prompt.space)
        t.rvb = std::max (t.rvb, 0.38f);

    if (prompt.genre >= 0)
        s.style = prompt.genre;
}

SessionEdit editPlaceGeneratedClip (int track, int idea, Clip clip, PromptInfo prompt)
{
    return [track, idea, clip = std::move (clip), prompt] (Session& s)
    {
        auto& t = s.tracks[(size_t) track];
        t.clips[(size_t) idea] = clip;
        // Audio-edit settings belonged to the clip that was replaced, so the new one starts from
        // the defaults.
        t.clips[(size_t) idea].edit = ClipEdit();
        t.act = idea;
        s.sel = track;
        applyPromptHints (track, prompt, s);
    };
}

SessionEdit editReplaceClip (int track, int idea, Clip clip)
{
    // Swaps the clip alone: selection, active idea, sound, sends and style stay as they are.
    // Neither index is checked here.
    return [track, idea, clip = std::move (clip)] (Session& s)
    {
        s.tracks[(size_t) track].clips[(size_t) idea] = clip;
    };
}

SessionEdit editApplyGeneratedSet (int slot, std::array<Clip, kNumTracks> clips, int promptTrack, PromptInfo prompt)
{
    return [slot, clips = std::move (clips), promptTrack, prompt] (Session& s)
    {
        for (int i = 0; i < kNumTracks; ++i)
        {
            auto& t = s.tracks[(size_t) i];
            t.clips[(size_t) slot] = clips[(size_t) i];
            t.act = slot;
        }
        // One edit places all the clips, so nobody holding the lock sees a half-replaced set. Only
        // promptTrack gets the prompt's sound and sends.
        applyPromptHints (promptTrack, prompt, s);
    };
}

namespace
{
// Only the track the prompt names follows its pattern, register, sends and variant.
void keepPromptToItsTrack (PromptInfo& p)
{
    p.pattern = 0;
    p.register_ = 0;
    p.echo = false;
    p.space = false;
    p.variant = -1;
}
}
} // namespace ql

//==============================================================================
int QueldProcessor::pickSeed()
{
    if (session.seedLock)
        return session.seed;

    // nextInt excludes its bound, so the result runs from 1000 to 9998.
    return 1000 + ql::threadRandom().nextInt (8999);
}

std::vector<ql::Chord> QueldProcessor::currentChords()
{
    // Chords heard on the input come first, and an empty result falls through to the stored
    // progression.
    if (session.follow && isInputActive())
    {
        auto heard = listen.chordsPerBar (getEffectiveRoot(), getEffectiveMinor(), session.bars);
        if (! heard.empty())
            return heard;
    }

    if (session.chords.empty())
    {
        const juce::ScopedLock sl (sessionLock);
        ql::ensureChords (session);
    }

    // A usable detected key that differs from the session's gets a progression of its own. It is
    // returned without being stored, so the session's chords survive when the detection ends.
    if (isDetectedKeyUsable()
        && (listen.detectedRoot != session.key || listen.detectedMinor != session.minor))
        return ql::pickProgression (session.style, listen.detectedRoot, listen.detectedMinor, 0,
                                    ql::seedBits (session.seed), session.creat);

    return session.chords;
}

ql::GenParams QueldProcessor::buildGenParams (int track, std::uint32_t sessionSeed)
{
    ql::GenParams g;
    g.prompt = ql::parsePrompt (session.prompt);

    g.style = g.prompt.genre >= 0 ? g.prompt.genre : session.style;
    g.root = getEffectiveRoot();
    g.minor = getEffectiveMinor();

    // Matches the switch to minor that ensureChords makes when it fills an empty progression. It
    // has to come before currentChords below, which may do that filling and so end the emptiness
    // this test looks for.
    if (g.prompt.mood == -1 && ! g.minor && session.chords.empty())
        g.minor = true;

    g.bars = session.bars;
    g.energy = session.energy;
    g.cplx = session.cplx;
    g.human = session.human;
    g.creat = session.creat;
    g.scaleOnly = session.scaleOnly;

    g.chords = currentChords();

    g.grooveOn = session.grooveOn;
    std::copy (std::begin (session.groove), std::end (session.groove), std::begin (g.groove));

    // Each track's seed is derived from the one session seed, so storing that single number is
    // enough to get the same track seeds again.
    g.seed = ql::trackSeed (sessionSeed, track);

    const float moodx = parameters.getRawParameterValue ("moodx")->load();
    const float moody = parameters.getRawParameterValue ("moody")->load();

    // The pad decides only when the prompt has a neutral mood. From 0.3 to 0.75 it stays neutral.
    // The root, mode and chords are already set above, so this changes the mood alone.
    if (g.prompt.mood == 0)
    {
        if (moodx < 0.3f)
            g.prompt.mood = -1;
        else if (moodx > 0.75f)
            g.prompt.mood = 1;
    }

    // A moody of 0.6 leaves energy unchanged. With energy 0.7, a moody of 1.0 gives 0.86 and 0.0
    // gives 0.46.
    g.energy = juce::jlimit (0.0f, 1.0f, g.energy + (moody - 0.6f) * 0.4f);
    return g;
}

void QueldProcessor::regenerateClip (int track, int idea)
{
    const int seed = pickSeed();
    // Must precede the seed and chord writes below, or undo would bring back the old clip with the
    // new seed.
    pushUndo();

    {
        const juce::ScopedLock sl (sessionLock);
        session.seed = seed;
        ql::ensureChords (session);
    }

    auto params = buildGenParams (track, ql::seedBits (seed));

    // A prompt that names another instrument keeps its pattern, register, sends and variant to that one.
    if (params.prompt.track >= 0 && params.prompt.track != track)
        ql::keepPromptToItsTrack (params.prompt);

    auto clip = ql::generateClip (track, params);
    applyEdit (ql::editPlaceGeneratedClip (track, idea, std::move (clip), params.prompt), false);
}

void QueldProcessor::generateForPrompt()
{
    const auto p = ql::parsePrompt (session.prompt);
    // Without a track named in the prompt, the selected one is used, and the clip lands in that
    // track's active idea.
    const int track = p.track >= 0 ? p.track : session.sel;
    regenerateClip (track, session.tracks[(size_t) track].act);
}

void QueldProcessor::rerollSelectedTrack()
{
    const int track = session.sel;
    const int idea = session.tracks[(size_t) track].act;
    // Drawn directly instead of through pickSeed, so a re-roll gets a new seed even while seedLock
    // is set.
    const int seed = 1000 + ql::threadRandom().nextInt (8999);

    pushUndo();
    {
        const juce::ScopedLock sl (sessionLock);
        session.seed = seed;
    }

    auto params = buildGenParams (track, ql::seedBits (seed));
    params.prompt = ql::parsePrompt (session.prompt); // the mood pad's mood does not apply to a re-roll

    auto clip = ql::generateClip (track, params);
    applyEdit (ql::editReplaceClip (track, idea, std::move (clip)), false);
}

void QueldProcessor::generateAll()
{
    const int seed = pickSeed();
    // The selected track's active idea is the slot filled on every track.
    const int slot = session.tracks[(size_t) session.sel].act;
    pushUndo();

    {
        const juce::ScopedLock sl (sessionLock);
        session.seed = seed;
        const auto p = ql::parsePrompt (session.prompt);
        if (p.genre >= 0)
            session.style = p.genre;
        // ensureChords keeps an existing progression, so it is emptied to get one for the new seed
        // and style.
        session.chords.clear();
        ql::ensureChords (session);
        ql::applyStyleDefaults (session);
    }

    const auto p = ql::parsePrompt (session.prompt);
    // The prompt's hints are applied in the final edit, after the style defaults above, so a
    // variant it names wins over the default preset.
    const int promptTrack = p.track >= 0 ? p.track : session.sel;

    std::array<ql::Clip, ql::kNumTracks> clips;
    for (int i = 0; i < ql::kNumTracks; ++i)
    {
        auto params = buildGenParams (i, ql::seedBits (seed));
        if (i != promptTrack)
            ql::keepPromptToItsTrack (params.prompt);
        clips[(size_t) i] = ql::generateClip (i, params);
    }

    applyEdit (ql::editApplyGeneratedSet (slot, std::move (clips), promptTrack, p), false);
}
