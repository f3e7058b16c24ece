#include "processor/QueldProcessor.h"
#include "processor/AudioEdit.h"

#include <algorithm>
#include <cmath>

namespace
{
// Playback clamps the tempo to this range; renders do too, so no tempo reaches a division as 0.
double renderTempo (double bpm)
{
    // The finite check comes first because clamping cannot bring NaN into range. A tempo of 10
    // becomes 30, and 400 becomes 300.
    return std::isfinite (bpm) ? juce::jlimit (30.0, 300.0, bpm) : 120.0;
}
}

juce::AudioBuffer<float> QueldProcessor::renderClipOffline (int track, const ql::Clip& clip, double sampleRate,
                                                            double bpm, bool withEffects, bool applyEdit)
{
    track = juce::jlimit (0, ql::kNumTracks - 1, track);
    bpm = renderTempo (bpm);
    const auto& t = session.tracks[(size_t) track];

    const double samplesPerBeat = sampleRate * 60.0 / bpm;
    const int L = (int) juce::jmax ((juce::int64) 64, (juce::int64) std::llround (samplesPerBeat * clip.bars * 4));
    const int tail = (int) ((withEffects ? 3 : 2) * sampleRate);
    const int total = L + tail;

    // The loop itself; each block is made in a small buffer of its own and laid into it, the
    // sound past the loop end folded back onto its start as it comes, so the loop repeats
    // seamlessly. The sums are the same, in the same order, as folding a rendered tail after.
    // Not cleared: every sample of the loop is copied in before any of the tail is added to it.
    juce::AudioBuffer<float> buffer (2, L);

    ql::syn::Synth synth;
    synth.prepare (sampleRate);
    const int presetIndex = t.sound.ssrc != 0 ? 0 : t.sound.spre;
    synth.setInstrument (track, presetIndex, getCachedSample (t.sound));
    synth.attack = t.atk;
    synth.release = t.rel;
    synth.formant = applyEdit ? clip.edit.frm : 0.0f;
    const int transpose = applyEdit ? clip.edit.pit : 0;

    const auto events = ql::clipToEvents (session, track, clip, bpm, transpose);

    constexpr int kBlock = 256;
    ql::ChannelStrip strip;
    ql::TempoDelay renderDelay; // its own buses: the live ones belong to the audio thread
    ql::BusReverb renderReverb;
    ql::StripSettings settings;
    juce::AudioBuffer<float> sends;
    if (withEffects)
    {
        strip.prepare (sampleRate);
        renderDelay.prepare (sampleRate);
        renderReverb.setSampleRate (sampleRate);
        renderReverb.setParameters (ql::busReverbParameters());

        const float moodx = parameters.getRawParameterValue ("moodx")->load();
        settings = ql::stripSettingsOf (t, std::pow (2.0f, (moodx - 0.5f) * 2.4f));
        // A fresh strip would ramp from unity to the fader over its first 30 ms.
        strip.startAt (settings);
        sends.setSize (6, kBlock); // reverb L/R, delay send L/R, delay out L/R
    }

    juce::AudioBuffer<float> block (2, kBlock);
    float* l = block.getWritePointer (0);
    float* r = block.getWritePointer (1);
    size_t next = 0;

    for (int off = 0; off < total; off += kBlock)
    {
        const int n = juce::jmin (kBlock, total - off);
        // Cleared through its pointers: the buffer's own clear() skips a buffer it thinks clear.
        std::fill (l, l + kBlock, 0.0f);
        std::fill (r, r + kBlock, 0.0f);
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

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* from = block.getReadPointer (ch);
            float* d = buffer.getWritePointer (ch);
            const int inLoop = juce::jlimit (0, n, L - off);
            std::copy (from, from + inLoop, d + off);
            for (int i = inLoop; i < n; ++i)
                d[(off + i - L) % L] += from[i];
        }
    }

    if (applyEdit)
        ql::applyAudioEdit (buffer, clip.edit);

    return buffer;
}

std::shared_ptr<ql::ClipRender> QueldProcessor::getClipRender (int track, int idea)
{
    if (track < 0 || track >= ql::kNumTracks || idea < 0 || idea >= ql::kNumIdeas)
        return {};

    const auto& clip = session.tracks[(size_t) track].clips[(size_t) idea];
    if (! clip.used)
        return {};

    const double bpm = (hostTempoValid.load() && session.bpmAuto) ? hostBpm.load() : session.bpm;

    ql::Clip copy = clip;
    copy.edit = ql::ClipEdit();
    copy.edit.pit = clip.edit.pit;
    copy.edit.frm = clip.edit.frm;

    constexpr double rate = 22050.0;
    const auto key = juce::String (track) + ":" + juce::String (idea) + ":"
                   + juce::String (renderHash (track, copy, rate, bpm));

    if (auto it = clipRenderCache.find (key); it != clipRenderCache.end())
        return it->second;

    auto render = std::make_shared<ql::ClipRender>();
    render->audio = std::make_shared<juce::AudioBuffer<float>> (renderClipOffline (track, copy, rate, bpm, false, true));
    render->sampleRate = rate;
    render->bpm = renderTempo (bpm);
    render->lengthBeats = clip.bars * 4.0;

    const auto& audio = *render->audio;
    const int n = audio.getNumSamples();
    const float* l = audio.getReadPointer (0);
    const float* r = audio.getReadPointer (1);
    float largest = 0.0f;
    render->peaks.reserve ((size_t) (n + 127) / 128);
    for (int start = 0; start < n; start += 128)
    {
        // Four running maxima, so the compiler can keep them in one vector; a maximum is the
        // same in any order.
        const int end = juce::jmin (n, start + 128);
        float most[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        int i = start;
        for (; i + 4 <= end; i += 4)
            for (int k = 0; k < 4; ++k)
                most[k] = juce::jmax (most[k], std::abs ((l[i + k] + r[i + k]) * 0.5f));
        float peak = juce::jmax (juce::jmax (most[0], most[1]), juce::jmax (most[2], most[3]));
        for (; i < end; ++i)
            peak = juce::jmax (peak, std::abs ((l[i] + r[i]) * 0.5f));
        render->peaks.push_back (peak);
        largest = juce::jmax (largest, peak);
    }
    const float scale = juce::jmax (1.0e-4f, largest);
    for (auto& p : render->peaks)
        p /= scale;

    if (clipRenderCache.size() > 16)
        clipRenderCache.clear();
    clipRenderCache[key] = render;
    return render;
}
