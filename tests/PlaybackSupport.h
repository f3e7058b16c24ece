#pragma once

#include "tests/TestSupport.h"
#include "tests/ClipBuilders.h"

#include <cmath>
#include <functional>
#include <vector>

namespace qltest
{
// A host transport the test drives block by block.
struct FakePlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    bool hasTempo = true;
    bool hasPpq = true;
    bool isPlaying = true;
    double bpm = 120.0;
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (hasTempo)
            info.setBpm (bpm);
        if (hasPpq)
            info.setPpqPosition (ppq);
        info.setIsPlaying (isPlaying);
        return info;
    }

    // Moves the position on by one block at the given sample rate.
    void advance (int samples, double sampleRate = 48000.0)
    {
        ppq += samples * bpm / (60.0 * sampleRate);
    }
};

// A processor prepared at 48 kHz with an empty session (no idea in use, no sends), so a
// test sees only what it adds.
struct PlaybackRig
{
    explicit PlaybackRig (int blockSize = 512)
        : block (blockSize), buffer (2, blockSize)
    {
        p.prepareToPlay (48000.0, blockSize);
        p.cancelPendingUpdate();
        edit ([] (ql::Session& s)
        {
            s = ql::Session();
            for (auto& t : s.tracks)
            {
                t.rvb = 0.0f;
                t.dly = 0.0f;
            }
        });
        p.setPlayHead (&head);
        hostMidi.ensureSize (65536);
    }

    ~PlaybackRig() { p.setPlayHead (nullptr); }

    void edit (const std::function<void (ql::Session&)>& f)
    {
        p.applyEdit (f, false);
    }

    // Track t's active idea becomes a used clip of the given notes.
    void setClip (int t, std::vector<ql::Note> notes, int bars = 8)
    {
        edit ([=] (ql::Session& s)
        {
            auto& c = s.tracks[(size_t) t].clips[(size_t) s.tracks[(size_t) t].act];
            c.used = true;
            c.bars = bars;
            c.notes = notes;
        });
    }

    void setMidiOut (bool on)
    {
        auto* param = p.parameters.getParameter ("midiout");
        param->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // One block; `in` is the incoming MIDI. Returns the MIDI the processor sent.
    juce::MidiBuffer& run (const juce::MidiBuffer& in = {})
    {
        hostMidi.clear();
        hostMidi.addEvents (in, 0, -1, 0);
        buffer.clear();
        p.processBlock (buffer, hostMidi);
        if (head.isPlaying)
            head.advance (block);
        return hostMidi;
    }

    float peak() const
    {
        return juce::jmax (buffer.getMagnitude (0, 0, block), buffer.getMagnitude (1, 0, block));
    }

    bool finite() const
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < block; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }

    QueldProcessor p;
    FakePlayHead head;
    int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer hostMidi;
};

struct SentNote
{
    bool on;
    int channel; // 1..16
    int note;
    int velocity;
    int sample;
};

inline std::vector<SentNote> notesIn (const juce::MidiBuffer& midi)
{
    std::vector<SentNote> out;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (m.isNoteOn())
            out.push_back ({ true, m.getChannel(), m.getNoteNumber(), m.getVelocity(), meta.samplePosition });
        else if (m.isNoteOff())
            out.push_back ({ false, m.getChannel(), m.getNoteNumber(), 0, meta.samplePosition });
    }
    return out;
}
}
