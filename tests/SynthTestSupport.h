/*
 * Builds ready-to-play synthesisers and test samples, renders them into growing stereo buffers and
 * looks into their voices. A test usually gets a synth from makeSynth, starts notes on it, then
 * calls render for a fresh buffer or renderInto to continue an earlier one. The synth keeps its
 * state between calls, so successive renders join into one performance.
 */
#pragma once

#include "tests/AudioMeasure.h"
#include "processor/synth/Synth.h"

#include <memory>

namespace qltest
{
inline std::unique_ptr<ql::syn::Synth> makeSynth (int role, int presetIndex, double sampleRate,
                                                  std::shared_ptr<ql::syn::Sample> sample = {})
{
    auto s = std::make_unique<ql::syn::Synth>();
    s->prepare (sampleRate);
    s->setInstrument (role, presetIndex, sample);
    return s;
}

// Renders numSamples in blocks of 512 and appends them to out.
inline void renderInto (ql::syn::Synth& synth, StereoAudio& out, int numSamples)
{
    // Both channels grow before any pointer is taken, since a resize may move the storage.
    const size_t start = out.left.size();
    out.left.resize (start + (size_t) numSamples, 0.0f);
    out.right.resize (start + (size_t) numSamples, 0.0f);

    for (int done = 0; done < numSamples; done += 512)
    {
        // The last block takes the remainder: 1000 samples render as 512 and 488.
        const int n = std::min (512, numSamples - done);
        synth.render (out.left.data() + start + (size_t) done, out.right.data() + start + (size_t) done, n);
    }
}

inline StereoAudio render (ql::syn::Synth& synth, int numSamples)
{
    StereoAudio out;
    renderInto (synth, out, numSamples);
    return out;
}

// Truncates to whole samples: 0.125 s at 44100 Hz is 5512, not 5512.5.
inline int seconds (double s, double sampleRate) { return (int) (s * sampleRate); }

inline int activeVoices (const ql::syn::Synth& s)
{
    int n = 0;
    for (const auto& v : s.voices)
        n += v.active ? 1 : 0;
    return n;
}

// Gives the first match in voice order, or null; the pointer refers into the synth and must not
// outlive it.
inline const ql::syn::Voice* activeVoiceWithNote (const ql::syn::Synth& s, int note)
{
    for (const auto& v : s.voices)
        if (v.active && v.note == note)
            return &v;
    return nullptr;
}

// A mono sine made in the test, as the loader would leave it: 2 channels and 4 trailing zeros.
inline std::shared_ptr<ql::syn::Sample> makeSineSample (double hz, double sampleRate, int length, int rootNote,
                                                        bool silentLeft = false)
{
    auto s = std::make_shared<ql::syn::Sample>();
    s->audio.setSize (2, length + 4);
    // The loop below stops at length, so this is what zeroes the four trailing samples.
    s->audio.clear();
    for (int i = 0; i < length; ++i)
    {
        const float v = 0.8f * (float) std::sin (2.0 * 3.14159265358979323846 * hz * i / sampleRate);
        s->audio.setSample (0, i, silentLeft ? 0.0f : v);
        s->audio.setSample (1, i, v);
    }
    s->sampleRate = sampleRate;
    s->rootNote = rootNote;
    s->name = "sine";
    return s;
}
}
