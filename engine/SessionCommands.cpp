/*
 * Builds small session edits as commands and gives the processor the methods that run them through
 * applyEdit. Each command captures its arguments by value, so it stays valid after the builder
 * returns. Selection clamps its indices and adds no undo step, while the content and key edits do.
 * Copy, paste and clear refuse bad indices twice: in the command, and in the processor before an
 * undo step is spent.
 */
#include "engine/SessionCommands.h"
#include "engine/GenerationCommands.h"
#include "engine/compose/ScaleTheory.h"
#include "processor/QueldProcessor.h"

namespace ql
{
SessionEdit editSelectTrack (int track)
{
    return [track] (Session& s) { s.sel = juce::jlimit (0, kNumTracks - 1, track); };
}

SessionEdit editSelectTrackIdea (int track, int idea)
{
    return [track, idea] (Session& s)
    {
        s.sel = juce::jlimit (0, kNumTracks - 1, track);
        // Indexes with the clamped s.sel, not the raw argument, so an out-of-range track cannot
        // reach past the array.
        s.tracks[(size_t) s.sel].act = juce::jlimit (0, kNumIdeas - 1, idea);
    };
}

SessionEdit editCopyIdea (int track, int from, int to)
{
    return [track, from, to] (Session& s)
    {
        if (! isTrackIndex (track) || ! isIdeaIndex (from) || ! isIdeaIndex (to))
            return;

        auto& t = s.tracks[(size_t) track];
        t.clips[(size_t) to] = t.clips[(size_t) from];
        t.act = to;
    };
}

SessionEdit editPasteClip (int track, int idea, Clip clip)
{
    return [track, idea, clip = std::move (clip)] (Session& s)
    {
        if (! isTrackIndex (track) || ! isIdeaIndex (idea))
            return;

        auto& t = s.tracks[(size_t) track];
        t.clips[(size_t) idea] = clip;
        t.act = idea;
    };
}

SessionEdit editClearClip (int track, int idea)
{
    return [track, idea] (Session& s)
    {
        // A default Clip is unused and has no notes. The active idea stays where it was.
        if (isTrackIndex (track) && isIdeaIndex (idea))
            s.tracks[(size_t) track].clips[(size_t) idea] = Clip();
    };
}

SessionEdit editSetChord (int index, Chord chord)
{
    return [index, chord] (Session& s)
    {
        const int n = (int) s.chords.size();
        if (n > 0)
            s.chords[(size_t) (((index % n) + n) % n)] = chord;
    };
}

int keyTransposition (int fromRoot, int toRoot) noexcept
{
    // From 9 to 0 gives 3, so up 3. From 0 to 9 gives 9, which becomes down 3.
    const int d = ((toRoot - fromRoot) % 12 + 12) % 12;
    return d < 7 ? d : d - 12;
}

SessionEdit editTransposeToKey (int root, bool minor)
{
    return [root, minor] (Session& s)
    {
        // Both values compare against the old key, so they are taken before s.key and s.minor are
        // overwritten below.
        const int delta = keyTransposition (s.key, root);
        const bool modeChanged = minor != s.minor;

        for (int ti = 0; ti < kNumTracks; ++ti)
        {
            if (ti == 2) // drums are not pitched
                continue;

            for (auto& clip : s.tracks[(size_t) ti].clips)
                for (auto& n : clip.notes)
                {
                    n.pitch = juce::jlimit (0, 127, n.pitch + delta);
                    // The snap can step a top note past 127.
                    if (modeChanged)
                        n.pitch = juce::jlimit (0, 127, snapToScale (n.pitch, root, minor, 0));
                }
        }

        for (auto& c : s.chords)
            c.root = ((c.root + delta) % 12 + 12) % 12;

        // Moving the roots keeps each chord's quality, which suits only an unchanged mode.
        // Otherwise the progression is emptied and rebuilt at the end, once the new key is stored,
        // because ensureChords reads it.
        if (modeChanged)
            s.chords.clear();

        s.key = root;
        s.minor = minor;
        s.keyAuto = false;

        if (modeChanged)
            ensureChords (s);
    };
}

SessionEdit editSetKeyAuto (bool on)
{
    return [on] (Session& s) { s.keyAuto = on; };
}
} // namespace ql

//==============================================================================
void QueldProcessor::selectTrack (int track)
{
    applyEdit (ql::editSelectTrack (track), false);
}

void QueldProcessor::selectTrackIdea (int track, int idea)
{
    applyEdit (ql::editSelectTrackIdea (track, idea), false);
}

void QueldProcessor::copyIdea (int track, int from, int to)
{
    // The command would do nothing with these indices, but applyEdit would still push an undo step
    // and clear the redo stack.
    if (! ql::isTrackIndex (track) || ! ql::isIdeaIndex (from) || ! ql::isIdeaIndex (to))
        return;

    applyEdit (ql::editCopyIdea (track, from, to), true);
}

void QueldProcessor::pasteClip (int track, int idea)
{
    if (! clipboardFull || ! ql::isTrackIndex (track) || ! ql::isIdeaIndex (idea))
        return;

    // Works on a copy so the clipboard keeps its own audio-edit settings for later pastes.
    ql::Clip copy = clipboard;
    // Audio-edit settings made for drum hits do not fit a pitched track, nor the other way round.
    if ((clipboardTrack == 2) != (track == 2))
        copy.edit = ql::ClipEdit();

    applyEdit (ql::editPasteClip (track, idea, std::move (copy)), true);
}

void QueldProcessor::clearClip (int track, int idea)
{
    if (! ql::isTrackIndex (track) || ! ql::isIdeaIndex (idea))
        return;

    applyEdit (ql::editClearClip (track, idea), true);
}

void QueldProcessor::setChord (int index, ql::Chord chord)
{
    applyEdit (ql::editSetChord (index, chord), true);
}

void QueldProcessor::setKey (int root, bool minor)
{
    applyEdit (ql::editTransposeToKey (root, minor), true);
}

void QueldProcessor::setKeyAuto (bool on)
{
    applyEdit (ql::editSetKeyAuto (on), true);
}
