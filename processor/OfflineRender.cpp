#include "processor/QueldProcessor.h"
#include "processor/AudioEdit.h"
#include "processor/OfflineRenderJob.h"

#include <cmath>

namespace
{
// Playback clamps the tempo to this range; renders do too, so no tempo reaches a division as 0.
double renderTempo (double bpm)
{
    return std::isfinite (bpm) ? juce::jlimit (30.0, 300.0, bpm) : 120.0;
}
}

namespace ql
{
OfflineRenderJob offlineRenderJob (QueldProcessor& processor, int track, const Clip& clip, double sampleRate,
                                   double bpm, bool withEffects, bool applyEdit)
{
    OfflineRenderJob job;
    track = juce::jlimit (0, kNumTracks - 1, track);
    bpm = renderTempo (bpm);
    const auto& t = processor.session.tracks[(size_t) track];

    job.track = track;
    job.sampleRate = sampleRate;
    job.bpm = bpm;
    job.samplesPerBeat = sampleRate * 60.0 / bpm;
    job.loopSamples = (int) juce::jmax ((juce::int64) 64, (juce::int64) std::llround (job.samplesPerBeat * clip.bars * 4));
    job.presetIndex = t.sound.ssrc != 0 ? 0 : t.sound.spre;
    job.sample = processor.getCachedSample (t.sound);
    job.attack = t.atk;
    job.release = t.rel;
    job.formant = applyEdit ? clip.edit.frm : 0.0f;
    job.events = clipToEvents (processor.session, track, clip, bpm, applyEdit ? clip.edit.pit : 0);
    job.withEffects = withEffects;
    if (withEffects)
    {
        const float moodx = processor.parameters.getRawParameterValue ("moodx")->load();
        job.settings = stripSettingsOf (t, std::pow (2.0f, (moodx - 0.5f) * 2.4f));
    }
    job.applyEdit = applyEdit;
    if (applyEdit)
        job.edit = clip.edit;
    return job;
}

juce::AudioBuffer<float> renderOffline (const OfflineRenderJob& job, const std::atomic<bool>* abandon)
{
    const double sampleRate = job.sampleRate;
    const double bpm = job.bpm;
    const double samplesPerBeat = job.samplesPerBeat;
    const int L = job.loopSamples;
    const int tail = (int) ((job.withEffects ? 3 : 2) * sampleRate);
    const int total = L + tail;
    const bool withEffects = job.withEffects;

    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();

    syn::Synth synth;
    synth.prepare (sampleRate);
    synth.setInstrument (job.track, job.presetIndex, job.sample);
    synth.attack = job.attack;
    synth.release = job.release;
    synth.formant = job.formant;

    const auto& events = job.events;

    constexpr int kBlock = 256;
    ChannelStrip strip;
    TempoDelay renderDelay; // its own buses: the live ones belong to the audio thread
    BusReverb renderReverb;
    const StripSettings& settings = job.settings;
    juce::AudioBuffer<float> sends;
    if (withEffects)
    {
        strip.prepare (sampleRate);
        renderDelay.prepare (sampleRate);
        renderReverb.setSampleRate (sampleRate);
        renderReverb.setParameters (busReverbParameters());

        // A fresh strip would ramp from unity to the fader over its first 30 ms.
        strip.startAt (settings);
        sends.setSize (6, kBlock); // reverb L/R, delay send L/R, delay out L/R
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    size_t next = 0;

    for (int off = 0; off < total; off += kBlock)
    {
        if (abandon != nullptr && abandon->load (std::memory_order_relaxed))
            return {};
        const int n = juce::jmin (kBlock, total - off);
        float* l = left + off;
        float* r = right + off;
        int pos = 0;

        while (next < events.size())
        {
            const auto& e = events[next];
            const auto at = (juce::int64) std::llround (samplesPerBeat * e.beat) - off;
            if (at >= n)
                break;
            const int p = (int) juce::jlimit ((juce::int64) pos, (juce::int64) n, at);
            synth.render (l + pos, r + pos, p - pos);
            pos = p;
            if (e.noteOn)
                synth.noteOn (e.note, e.velocity);
            else
                synth.noteOff (e.note);
            ++next;
        }

        // Every note ends at the loop end, so the tail holds only releases and echoes.
        if (L >= off && L < off + n)
        {
            const int p = juce::jmax (pos, L - off);
            synth.render (l + pos, r + pos, p - pos);
            pos = p;
            synth.releaseAll();
        }

        synth.render (l + pos, r + pos, n - pos);

        if (withEffects)
        {
            sends.clear();
            float* revL = sends.getWritePointer (0);
            float* revR = sends.getWritePointer (1);
            float* dlyL = sends.getWritePointer (2);
            float* dlyR = sends.getWritePointer (3);
            float* outL = sends.getWritePointer (4);
            float* outR = sends.getWritePointer (5);

            strip.process (l, r, n, settings, revL, revR, dlyL, dlyR);
            renderDelay.process (dlyL, dlyR, outL, outR, n, bpm);
            for (int i = 0; i < n; ++i)
            {
                l[i] += outL[i];
                r[i] += outR[i];
                revL[i] += 0.25f * outL[i];
                revR[i] += 0.25f * outR[i];
            }
            renderReverb.processStereo (revL, revR, n);
            for (int i = 0; i < n; ++i)
            {
                l[i] += 0.7f * revL[i];
                r[i] += 0.7f * revR[i];
            }
        }
    }

    // Fold the tail back onto the loop start so the loop repeats seamlessly.
    for (int ch = 0; ch < 2; ++ch)
    {
        float* d = buffer.getWritePointer (ch);
        for (int i = 0; i < tail; ++i)
            d[i % L] += d[L + i];
    }
    buffer.setSize (2, L, true);

    if (job.applyEdit)
        applyAudioEdit (buffer, job.edit);

    return buffer;
}

namespace
{
juce::int64 jobFingerprint (const OfflineRenderJob& job)
{
    juce::String text;
    const auto& e = job.edit;
    text << job.track << "|" << job.presetIndex << "|" << juce::String::toHexString ((juce::pointer_sized_int) job.sample.get())
         << "|" << job.attack << "|" << job.release << "|" << job.formant << "|" << hashEvents (job.events) << "|"
         << (int) job.events.size() << "|" << job.sampleRate << "|" << job.bpm << "|" << job.loopSamples << "|"
         << (job.withEffects ? 1 : 0) << (job.applyEdit ? 1 : 0) << "|" << (e.aon ? 1 : 0) << e.ta << e.tb
         << (e.str ? 1 : 0) << (e.rev ? 1 : 0) << e.fi << e.fo << e.pit << e.frm << e.gdb << e.sl;
    for (int k = 0; k < 16; ++k)
        text << e.ord[k] << (e.reversed[k] ? "r" : ".");
    return text.hashCode64();
}
}

ClipRenderRequest clipRenderRequest (QueldProcessor& processor, int track, int idea, bool withKey)
{
    ClipRenderRequest request;
    if (track < 0 || track >= kNumTracks || idea < 0 || idea >= kNumIdeas)
        return request;

    const auto& session = processor.session;
    const auto& clip = session.tracks[(size_t) track].clips[(size_t) idea];
    if (! clip.used)
        return request;
    request.track = track;
    request.idea = idea;

    const double bpm = (processor.hostTempoValid.load() && session.bpmAuto) ? processor.hostBpm.load() : session.bpm;

    Clip copy = clip;
    copy.edit = ClipEdit();
    copy.edit.pit = clip.edit.pit;
    copy.edit.frm = clip.edit.frm;

    constexpr double rate = 22050.0;
    request.lengthBeats = clip.bars * 4.0;
    if (withKey)
    {
        request.key = juce::String (track) + ":" + juce::String (idea) + ":"
                    + juce::String (processor.renderHash (track, copy, rate, bpm));
        if (auto it = processor.clipRenderCache.find (request.key); it != processor.clipRenderCache.end())
        {
            request.cached = it->second;
            return request;
        }
    }
    request.job = offlineRenderJob (processor, track, copy, rate, bpm, false, true);
    request.fingerprint = jobFingerprint (request.job);
    return request;
}

std::shared_ptr<ClipRender> makeClipRender (const ClipRenderRequest& request, const std::atomic<bool>* abandon)
{
    if (request.track < 0)
        return {};

    auto render = std::make_shared<ClipRender>();
    render->audio = std::make_shared<juce::AudioBuffer<float>> (renderOffline (request.job, abandon));
    if (abandon != nullptr && abandon->load())
        return {};
    render->sampleRate = request.job.sampleRate;
    render->bpm = request.job.bpm;
    render->lengthBeats = request.lengthBeats;

    const auto& audio = *render->audio;
    const int n = audio.getNumSamples();
    const float* l = audio.getReadPointer (0);
    const float* r = audio.getReadPointer (1);
    float largest = 0.0f;
    render->peaks.reserve ((size_t) (n + 127) / 128);
    for (int start = 0; start < n; start += 128)
    {
        float peak = 0.0f;
        for (int i = start; i < juce::jmin (n, start + 128); ++i)
            peak = juce::jmax (peak, std::abs ((l[i] + r[i]) * 0.5f));
        render->peaks.push_back (peak);
        largest = juce::jmax (largest, peak);
    }
    const float scale = juce::jmax (1.0e-4f, largest);
    for (auto& p : render->peaks)
        p /= scale;
    return render;
}

void keepClipRender (QueldProcessor& processor, const juce::String& key, const std::shared_ptr<ClipRender>& render)
{
    if (key.isEmpty() || render == nullptr)
        return;
    auto& cache = processor.clipRenderCache;
    if (cache.size() > 16)
        cache.clear();
    cache[key] = render;
}
} // namespace ql

juce::AudioBuffer<float> QueldProcessor::renderClipOffline (int track, const ql::Clip& clip, double sampleRate,
                                                            double bpm, bool withEffects, bool applyEdit)
{
    return ql::renderOffline (ql::offlineRenderJob (*this, track, clip, sampleRate, bpm, withEffects, applyEdit));
}

std::shared_ptr<ql::ClipRender> QueldProcessor::getClipRender (int track, int idea)
{
    auto request = ql::clipRenderRequest (*this, track, idea);
    if (request.track < 0 || request.cached != nullptr)
        return request.cached;
    auto render = ql::makeClipRender (request);
    ql::keepClipRender (*this, request.key, render);
    return render;
}
