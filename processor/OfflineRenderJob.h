#pragma once

#include "engine/Session.h"
#include "processor/ClipRender.h"
#include "processor/PlayState.h"
#include "processor/synth/ChannelStrip.h"
#include "processor/synth/Synth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class QueldProcessor;

namespace ql
{
// Everything an offline render reads, copied out of the session and the processor on the
// message thread, so that the render itself can run on any thread while the session is edited.
struct OfflineRenderJob
{
    int track = 0;
    int presetIndex = 0;
    std::shared_ptr<syn::Sample> sample;
    float attack = 0.0f, release = 0.0f, formant = 0.0f;
    std::vector<PlayEvent> events;
    double sampleRate = 48000.0;
    double bpm = 120.0;          // already limited to the playable range
    double samplesPerBeat = 0.0;
    int loopSamples = 64;        // L: the loop's length
    bool withEffects = false;
    StripSettings settings;      // with effects only
    bool applyEdit = false;
    ClipEdit edit;               // applied to the loop when applyEdit is set
};

// Message thread: the job for one clip of a track, as QueldProcessor::renderClipOffline renders it.
OfflineRenderJob offlineRenderJob (QueldProcessor& processor, int track, const Clip& clip, double sampleRate,
                                   double bpm, bool withEffects, bool applyEdit);

// Any thread: the job's loop, with its tail folded onto its start. When `abandon` is given and
// becomes set, the render stops between blocks and gives an empty buffer.
juce::AudioBuffer<float> renderOffline (const OfflineRenderJob& job, const std::atomic<bool>* abandon = nullptr);

// The editor's render of an idea (22050 Hz, the idea's own pitch and formant, no other audio
// edit): the job that makes it and a fingerprint of that job (the render is a function of the job
// alone, so equal fingerprints mean equal renders); with its key, also its key in the processor's
// render cache and the cached render when there is one.
struct ClipRenderRequest
{
    int track = -1, idea = -1;  // -1: no render (an unused idea, or one out of range)
    juce::String key;
    std::shared_ptr<ClipRender> cached;
    OfflineRenderJob job;
    juce::int64 fingerprint = 0;
    double lengthBeats = 32.0;
};

// Message thread. With the key, the render cache is looked up first and the job is made only
// when it misses; without it (far cheaper for a long idea) only the job and its fingerprint.
ClipRenderRequest clipRenderRequest (QueldProcessor& processor, int track, int idea, bool withKey = true);

// Any thread: the render and its peak list, from the request's job; null when abandoned.
std::shared_ptr<ClipRender> makeClipRender (const ClipRenderRequest& request, const std::atomic<bool>* abandon = nullptr);

// Message thread: keeps a finished render in the processor's cache under its key.
void keepClipRender (QueldProcessor& processor, const juce::String& key, const std::shared_ptr<ClipRender>& render);
}
