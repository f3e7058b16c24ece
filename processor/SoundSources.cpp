/*
 * Lists the sounds a track can use and switches between them. soundSourceList joins the built-in
 * presets with a library scan and stores the result per track. cycleSoundSource steps through that
 * stored list and passes its pick to setSoundSource, which makes the change as an undoable edit.
 * The name and description getters read the choice back from the session.
 */
#include "processor/QueldProcessor.h"
#include "processor/SampleLibrary.h"

namespace
{
bool validTrack (int track) { return track >= 0 && track < ql::kNumTracks; }
}

std::vector<ql::SoundSource> QueldProcessor::soundSourceList (int track)
{
    std::vector<ql::SoundSource> list;
    if (! validTrack (track))
        return list;

    const auto& presets = ql::syn::presetList (track);
    for (int i = 0; i < (int) presets.size(); ++i)
        list.push_back ({ presets[(size_t) i].name, presets[(size_t) i].description, "QUELD", 0, i, {} });

    const auto prefix = juce::String::fromUTF8 ("TOLMA \xc2\xb7 ");
    for (const auto& item : ql::scanLibrary (track))
        list.push_back ({ item.name, prefix + item.category, item.category, 1, 0, item.path });

    // Replaces the stored list, so calling this again is how cycleSoundSource gets to see newly
    // added library files.
    soundSourceCache[track] = list;
    return list;
}

void QueldProcessor::setSoundSource (int track, const ql::SoundSource& source)
{
    if (! validTrack (track))
        return;

    applyEdit ([track, source] (ql::Session& s) {
        auto& sound = s.tracks[(size_t) track].sound;
        // Starting from a default sound keeps the path and name of an earlier sample from
        // lingering behind a preset.
        sound = ql::TrackSound();
        sound.ssrc = source.kind;
        sound.spre = source.presetIndex;
        if (source.kind == 1)
        {
            sound.spath = source.path;
            sound.sname = source.name;
        }
    }, true);
}

void QueldProcessor::cycleSoundSource (int track, int step)
{
    if (! validTrack (track))
        return;

    auto cached = soundSourceCache.find (track);
    // Scans the disk just when the track has no stored list yet.
    const auto list = cached != soundSourceCache.end() ? cached->second : soundSourceList (track);
    const int count = (int) list.size();
    if (count == 0)
        return;

    const auto& sound = session.tracks[(size_t) track].sound;
    // Stays 0 when the current sound is not listed, for instance a sample since removed; a step of
    // 1 then picks entry 1.
    int current = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& s = list[(size_t) i];
        if (s.kind != sound.ssrc)
            continue;
        // Samples are told apart by path and presets by index, as a sample's presetIndex is 0 in
        // the list.
        if (s.kind == 1 ? s.path == sound.spath : s.presetIndex == sound.spre)
            current = i;
    }

    // The second modulo handles negative steps: with 5 entries, going back 1 from 0 gives -1, then
    // 4.
    const int index = ((current + step) % count + count) % count;
    setSoundSource (track, list[(size_t) index]);
}

juce::String QueldProcessor::getSoundSourceName (int track)
{
    if (! validTrack (track))
        return {};
    const auto& sound = session.tracks[(size_t) track].sound;
    // The name is kept in the session, so it shows even if the file is gone.
    if (sound.ssrc == 1)
        return sound.sname;
    const auto& presets = ql::syn::presetList (track);
    // Clamps an index past the end to the last preset: 9 with 6 presets reads entry 5. This relies
    // on the track having at least one preset.
    return presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, sound.spre)].name;
}

juce::String QueldProcessor::getSoundSourceDescription (int track)
{
    if (! validTrack (track))
        return {};
    const auto& sound = session.tracks[(size_t) track].sound;
    // The literal is split before the "a" because a hex escape would otherwise take that letter as
    // another digit.
    if (sound.ssrc == 1)
        return juce::String::fromUTF8 ("Librer\xc3\xad" "a TOLMA \xc2\xb7 one-shot afinado");
    const auto& presets = ql::syn::presetList (track);
    return presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, sound.spre)].description;
}
