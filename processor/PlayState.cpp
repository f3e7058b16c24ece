/*
 * Builds a snapshot of what every track should play and hands it to the audio thread.
 * publishPlayState reads the session under sessionLock, fills one entry per track, and attaches
 * rendered audio where the active clip has its audio edit on. Those renders come from
 * renderClipOffline and are cached by renderHash. The finished state is swapped in under a short
 * spin lock, and recent states stay referenced here so that freeing them falls to the publishing
 * side.
 */
#include "processor/QueldProcessor.h"
#include "engine/SessionTree.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr size_t kKeptSnapshots = 8;
// A threshold for pruning, not a hard cap: renders the current state uses stay even above it.
constexpr size_t kRenderCacheLimit = 12;

// Playback clamps every tempo to this range; renders of audio-edited ideas use the same one
// (a render at a few bpm would need hundreds of megabytes).
double clampedTempo (double bpm)
{
    return juce::jlimit (30.0, 300.0, bpm);
}
}

std::shared_ptr<juce::AudioBuffer<float>> QueldProcessor::renderForPlayback (int track, const ql::Clip& clip, double sampleRate, double bpm)
{
    return std::make_shared<juce::AudioBuffer<float>> (renderClipOffline (track, clip, sampleRate, bpm, false, true));
}

void QueldProcessor::publishPlayState()
{
    const juce::ScopedLock sl (sessionLock);

    auto state = std::make_shared<ql::PlayState>();

    const double tempo = (hostTempoValid.load() && session.bpmAuto) ? hostBpm.load() : session.bpm;

    juce::int64 usedKeys[ql::kNumTracks] {};
    int usedKeyCount = 0;

    for (int i = 0; i < ql::kNumTracks; ++i)
    {
        const auto& t = session.tracks[(size_t) i];
        const auto& c = t.clips[(size_t) juce::jlimit (0, ql::kNumIdeas - 1, t.act)];
        auto& e = state->tracks[(size_t) i];

        e.enabled = c.used && ! c.notes.empty();
        e.loopBeats = c.bars * 4.0;
        // Pitch reaches the events only while the audio edit is on.
        e.events = ql::clipToEvents (session, i, c, tempo, c.edit.aon ? c.edit.pit : 0);
        e.eventsHash = ql::hashEvents (e.events);
        e.sample = getCachedSample (t.sound);
        e.presetIndex = t.sound.ssrc != 0 ? 0 : t.sound.spre;
        // Mixes the preset with the sample's address, so a change of either shows up as a new
        // number. Preset 2 without a sample gives 3000009.
        e.instrumentId = (juce::int64) (e.presetIndex + 1) * 1000003
                       + (juce::int64) reinterpret_cast<juce::pointer_sized_int> (e.sample.get());

        e.strip = ql::stripSettingsOf (t, 1.0f);

        e.attack = t.atk;
        e.release = t.rel;
        e.formant = c.edit.frm;
        e.mute = t.mute;
        e.solo = t.solo;

        if (e.enabled && c.edit.aon)
        {
            // Clamping before hashing lets tempos beyond the range share one render: 350 and 400
            // both use the key for 300.
            const double renderTempo = clampedTempo (tempo);
            const auto key = renderHash (i, c, currentSampleRate, renderTempo);
            auto it = renderedClipCache.find (key);
            // A miss renders right here, before the state is published. Mute, solo and strip
            // settings are not part of the key, so changing them causes no new render.
            if (it == renderedClipCache.end())
                if (auto audio = renderForPlayback (i, c, currentSampleRate, renderTempo))
                    it = renderedClipCache.emplace (key, std::move (audio)).first;

            if (it != renderedClipCache.end())
            {
                e.rendered = it->second;
                e.isAudio = true;
                usedKeys[usedKeyCount++] = key;
            }
        }
    }

    // Erasing an entry drops just the cache's reference; older snapshots that still play the audio
    // keep it alive.
    if (renderedClipCache.size() > kRenderCacheLimit)
    {
        for (auto it = renderedClipCache.begin(); it != renderedClipCache.end();)
        {
            if (std::find (usedKeys, usedKeys + usedKeyCount, it->first) == usedKeys + usedKeyCount)
                it = renderedClipCache.erase (it);
            else
                ++it;
        }
    }

    selectedTrack.store (session.sel);
    sessionBpm.store (session.bpm);
    followHostTempo.store (session.bpmAuto);

    {
        // The spin lock covers a single pointer assignment. The state replaced here is still in
        // keptPlayStates, so nothing is freed while the lock is held.
        const juce::SpinLock::ScopedLockType spin (playStateSpin);
        pendingPlayState = state;
    }

    // Keep the newest snapshots, and drop an older one only when nobody else holds it: the
    // audio thread must never be the one that frees a snapshot.
    keptPlayStates.push_back (std::move (state));
    // With 10 states, indices 0 and 1 may go. After an erase i stays put, because the next state
    // has moved into its place.
    for (size_t i = 0; i + kKeptSnapshots < keptPlayStates.size();)
    {
        if (keptPlayStates[i].use_count() == 1)
        {
            // Pairs with the audio thread's release of its reference.
            std::atomic_thread_fence (std::memory_order_acquire);
            keptPlayStates.erase (keptPlayStates.begin() + (std::ptrdiff_t) i);
        }
        else
        {
            ++i;
        }
    }
}

// Both render caches depend on this key: a new setting that changes the rendered sound must be
// added to the text, or a stale render is returned. The withEffects and applyEdit flags are left
// out, as both cached paths pass the same values.
juce::int64 QueldProcessor::renderHash (int track, const ql::Clip& clip, double sampleRate, double bpm)
{
    const auto& t = session.tracks[(size_t) juce::jlimit (0, ql::kNumTracks - 1, track)];
    const auto& ed = clip.edit;

    juce::String text;
    text << track << "|" << ql::notesToText (clip.notes) << "|" << clip.bars << "|"
         << t.sound.ssrc << t.sound.spre << t.sound.spath << "|"
         << t.atk << t.rel << t.qnt << t.swg << t.tim << t.vr << "|"
         << (ed.aon ? 1 : 0) << ed.ta << ed.tb << (ed.str ? 1 : 0) << (ed.rev ? 1 : 0)
         << ed.fi << ed.fo << ed.pit << ed.frm << ed.gdb << ed.sl;

    // Slices beyond ed.sl are left out, and the cap of 16 bounds the array reads.
    for (int k = 0; k < juce::jlimit (0, 16, ed.sl); ++k)
        text << ed.ord[k] << (ed.reversed[k] ? "r" : ".");

    // Tempo counts in tenths of a bpm: 120.04 gives 1200 and shares a render with 120, while
    // 120.06 gives 1201.
    text << "|" << sampleRate << "|" << (juce::int64) std::llround (bpm * 10.0);
    return text.hashCode64();
}
