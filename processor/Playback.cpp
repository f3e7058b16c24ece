#include "processor/QueldProcessor.h"
#include "processor/Playback.h"
#include "processor/Finite.h"
#include "processor/synth/SmoothedSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace ql
{
bool blockEventBefore (const BlockEvent& a, const BlockEvent& b)
{
    if (a.sampleOffset != b.sampleOffset)
        return a.sampleOffset < b.sampleOffset;
    return ! a.noteOn && b.noteOn;
}

void sortBlockEvents (BlockEvent* events, int count, BlockEvent* scratch)
{
    if (count <= 32)
    {
        for (int i = 1; i < count; ++i)
        {
            const auto e = events[i];
            int j = i;
            while (j > 0 && blockEventBefore (e, events[j - 1]))
            {
                events[j] = events[j - 1];
                --j;
            }
            events[j] = e;
        }
        return;
    }

    // Bottom-up merge sort; taking from the left run on ties keeps it stable.
    auto* from = events;
    auto* to = scratch;
    for (int width = 1; width < count; width *= 2)
    {
        for (int lo = 0; lo < count; lo += 2 * width)
        {
            const int mid = juce::jmin (lo + width, count);
            const int hi = juce::jmin (lo + 2 * width, count);
            int a = lo, b = mid, k = lo;
            while (a < mid && b < hi)
                to[k++] = blockEventBefore (from[b], from[a]) ? from[b++] : from[a++];
            while (a < mid)
                to[k++] = from[a++];
            while (b < hi)
                to[k++] = from[b++];
        }
        std::swap (from, to);
    }

    if (from != events)
        for (int i = 0; i < count; ++i)
            events[i] = from[i];
}

HostPosition checkHostPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    // Ten million quarter notes is weeks of music; beyond it beats lose their precision and
    // positions derived from them (sixteenths, bars) leave the int range.
    constexpr double kMinTempo = 1.0, kMaxTempo = 1000.0, kMaxBeats = 1.0e7;

    HostPosition h;
    if (! position)
        return h;

    h.playing = position->getIsPlaying();
    if (const auto bpm = position->getBpm())
    {
        h.badTempo = ! (std::isfinite (*bpm) && *bpm >= kMinTempo && *bpm <= kMaxTempo);
        h.givesTempo = ! h.badTempo;
        h.tempo = h.givesTempo ? *bpm : 0.0;
    }
    if (const auto ppq = position->getPpqPosition())
    {
        h.badPosition = ! (std::isfinite (*ppq) && std::abs (*ppq) <= kMaxBeats);
        h.givesPosition = ! h.badPosition;
        h.ppq = h.givesPosition ? *ppq : 0.0;
    }
    return h;
}

float softClip (float x)
{
    const float a = std::abs (x);
    if (a < 0.8f)
        return x;
    const float y = 0.8f + 0.2f * std::tanh ((a - 0.8f) / 0.2f);
    return x < 0.0f ? -y : y;
}
}

namespace
{
constexpr int kMaxLoopEvents = 500;
constexpr int kMaxBlockEvents = 510;
constexpr size_t kMaxHeldMidiNotes = 120;

// The magnitude of a float as its bits: for numbers they order as the magnitudes do, and an
// integer maximum vectorises where a float one (with its NaN rules) does not.
inline std::uint32_t magnitudeBits (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits & 0x7fffffffu;
}

inline float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

// to += from on both sides; returns the largest magnitude of the two from spans (finite).
float addWithPeak (float* __restrict toLeft, float* __restrict toRight, const float* __restrict fromLeft,
                   const float* __restrict fromRight, int n)
{
    std::uint32_t peak = 0;
    for (int j = 0; j < n; ++j)
    {
        toLeft[j] += fromLeft[j];
        toRight[j] += fromRight[j];
        peak = std::max (peak, std::max (magnitudeBits (fromLeft[j]), magnitudeBits (fromRight[j])));
    }
    return fromBits (peak);
}

// The master gain and soft clip, with each side's peak after the clip. The gains step first
// (the smoother's own steps, into a table while it ramps); the products and their peaks are a
// vector loop, and only a chunk that reaches the clip's knee goes through it sample by sample:
// below 0.8 the clip returns its input.
void masterStage (juce::SmoothedValue<float>& gain, float* left, float* right,
                  int n, float& peakLeft, float& peakRight)
{
    constexpr int chunk = 256;
    float gains[chunk];
    for (int from = 0; from < n; from += chunk)
    {
        const int m = std::min (chunk, n - from);
        float* __restrict l = left + from;
        float* __restrict r = right + from;
        ql::fillSmoothed (gain, gains, m);

        std::uint32_t bitsLeft = 0, bitsRight = 0;
        for (int j = 0; j < m; ++j)
        {
            const float g = gains[j] * 0.55f;
            l[j] = g * l[j];
            r[j] = g * r[j];
            bitsLeft = std::max (bitsLeft, magnitudeBits (l[j]));
            bitsRight = std::max (bitsRight, magnitudeBits (r[j]));
        }

        const float kneeLeft = fromBits (bitsLeft), kneeRight = fromBits (bitsRight);
        if (kneeLeft < 0.8f && kneeRight < 0.8f)
        {
            peakLeft = juce::jmax (peakLeft, kneeLeft);
            peakRight = juce::jmax (peakRight, kneeRight);
            continue;
        }
        for (int j = 0; j < m; ++j)
        {
            l[j] = ql::softClip (l[j]);
            r[j] = ql::softClip (r[j]);
            peakLeft = juce::jmax (peakLeft, std::abs (l[j]));
            peakRight = juce::jmax (peakRight, std::abs (r[j]));
        }
    }
}

bool busIsFinite (const juce::AudioBuffer<float>& bus, int n)
{
    return ql::allFinite (bus.getReadPointer (0), n) && ql::allFinite (bus.getReadPointer (1), n);
}

// A sample count of the block from a double that may lie outside it (or be no number): 0..last.
int blockOffset (double samples, int lastOffset)
{
    if (! (samples > 0.0))
        return 0;
    return samples < (double) lastOffset ? (int) samples : lastOffset;
}

// Velocities reach here from stored notes and parameters: no number plays softest.
float noteVelocity (float v)
{
    return v >= 0.02f ? (v <= 1.0f ? v : 1.0f) : 0.02f;
}

int midiChannelIndex (int track)
{
    return juce::jlimit (0, 15, track == 2 ? 9 : track);
}

void addNoteOff (juce::MidiBuffer& midi, int channelIndex, int note, int sampleOffset)
{
    const juce::uint8 bytes[3] = { (juce::uint8) (0x80 | channelIndex), (juce::uint8) (note & 127), 0 };
    midi.addEvent (bytes, 3, sampleOffset);
}

void addNoteOn (juce::MidiBuffer& midi, int channelIndex, int note, float velocity, int sampleOffset)
{
    const auto v = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
    const juce::uint8 bytes[3] = { (juce::uint8) (0x90 | channelIndex), (juce::uint8) (note & 127), v };
    midi.addEvent (bytes, 3, sampleOffset);
}
}

//==============================================================================
void QueldProcessor::togglePlay()
{
    if (! internalTransport.load() && ! playing.load())
        internalBeat.store (0.0);
    internalTransport.store (! internalTransport.load());
}

void QueldProcessor::queuePreviewNote (int note, float velocity, bool on)
{
    const juce::SpinLock::ScopedLockType spin (previewSpin);
    if (on)
    {
        const float v = juce::jlimit (0.05f, 1.0f, velocity);
        const auto byte = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (v * 127.0f));
        const juce::uint8 bytes[3] = { 0x90, (juce::uint8) (note & 127), byte };
        previewMidi.addEvent (bytes, 3, 0);
    }
    else
    {
        const juce::uint8 bytes[3] = { 0x80, (juce::uint8) (note & 127), 0 };
        previewMidi.addEvent (bytes, 3, 0);
    }
}

double QueldProcessor::getEffectiveBpm() const
{
    return (hostTempoValid.load() && session.bpmAuto) ? hostBpm.load() : session.bpm;
}

//==============================================================================
void QueldProcessor::releaseTrackNotes (int track, const std::vector<ql::PlayEvent>* keep, juce::MidiBuffer& midiOut)
{
    // The notes whose note-off is still in the new events end at it, as the loop plays on.
    bool ending[128] {};
    if (keep != nullptr)
        for (const auto& ev : *keep)
            if (! ev.noteOn)
                ending[ev.note & 127] = true;

    auto& synth = *synths[track];
    auto& held = heldMidiNotes[track];
    const int channel = midiChannelIndex (track);
    for (int note = 0; note < 128; ++note)
    {
        // Notes played live are the player's to end, even when the loop played the same pitch.
        if (! loopHeldNotes[track][note] || ending[note] || liveHeldNotes[track][note])
            continue;

        loopHeldNotes[track][note] = false;
        synth.noteOff (note);
        for (auto it = held.begin(); it != held.end();)
        {
            if (*it == note)
            {
                addNoteOff (midiOut, channel, note, 0);
                it = held.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
}

void QueldProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    if (! sampleRateUsable)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    // Snapshot hand-over: one try, never a wait. The previous snapshot is still kept by the
    // message thread, so letting go of it here never frees it.
    if (playStateSpin.tryEnter())
    {
        if (pendingPlayState != nullptr)
            currentPlayState = std::move (pendingPlayState);
        pendingPlayState = nullptr;
        playStateSpin.exit();
    }

    // Host position. A value that cannot be used counts as not given, and the transport
    // carries on from the last good block: its tempo, and while the host keeps playing, the
    // beat that block led to. One bad block then neither stops the music nor leaves a NaN in
    // the transport.
    auto host = ql::checkHostPosition (getPlayHead() != nullptr ? getPlayHead()->getPosition()
                                                                : juce::Optional<juce::AudioPlayHead::PositionInfo>());
    if (host.badTempo)
    {
        host.givesTempo = lastHostTempoGiven;
        host.tempo = lastHostTempo;
    }
    else
    {
        lastHostTempoGiven = host.givesTempo;
        lastHostTempo = host.tempo;
    }
    if (host.badPosition && host.playing && hostWasPlaying && expectedBeat >= 0.0)
    {
        host.givesPosition = true;
        host.ppq = expectedBeat;
    }

    const bool hostGivesTempo = host.givesTempo, hostGivesPosition = host.givesPosition;
    const bool hostReportsPlaying = host.playing;
    const double hostTempo = host.tempo, hostPosition = host.ppq;

    hostTempoValid.store (hostGivesTempo);
    if (hostGivesTempo)
        hostBpm.store (hostTempo);

    const double blockTempo = ql::clampOr ((hostGivesTempo && followHostTempo.load()) ? hostTempo : sessionBpm.load(),
                                           30.0, 300.0, 120.0);
    const double samplesPerBeat = currentSampleRate * 60.0 / blockTempo;
    const bool hostPlaying = hostReportsPlaying && hostGivesPosition;
    const bool internalRunning = internalTransport.load();

    // Larger blocks than prepared: the one allocation the audio thread accepts.
    if (n > preparedBlockSize)
    {
        preparedBlockSize = n;
        for (auto* b : { &trackBuffer, &reverbBus, &delayBus, &masterBus })
            b->setSize (2, n);
        sidechainMono.resize ((size_t) n, 0.0f);
    }

    // Side-chain mono mix, read before the buffer becomes the output.
    const int inputChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const bool listening = inputChannels > 0 && n <= (int) sidechainMono.size();
    if (listening)
    {
        const float* in0 = buffer.getReadPointer (0);
        if (inputChannels >= 2)
        {
            const float* in1 = buffer.getReadPointer (1);
            for (int j = 0; j < n; ++j)
                sidechainMono[(size_t) j] = 0.5f * (in0[j] + in1[j]);
        }
        else
        {
            for (int j = 0; j < n; ++j)
                sidechainMono[(size_t) j] = in0[j];
        }
    }

    const bool isPlaying = hostPlaying || internalRunning;
    const double blockBeat = hostPlaying ? hostPosition : internalBeat.load();

    // Listening queue: 512-sample blocks stamped with the beat of their first sample.
    if (listening)
    {
        auto& filling = listen.filling;
        int offset = 0;
        while (offset < n)
        {
            if (filling.count == 0)
            {
                filling.beat = samplesPerBeat > 0.0 ? blockBeat + offset / samplesPerBeat : blockBeat;
                filling.playing = isPlaying;
            }

            const int take = juce::jmin (512 - filling.count, n - offset);
            std::copy (sidechainMono.data() + offset, sidechainMono.data() + offset + take, filling.samples + filling.count);
            filling.count += take;
            offset += take;

            if (filling.count >= 512)
            {
                if (listen.fifo.getFreeSpace() > 0)
                {
                    int start1, size1, start2, size2;
                    listen.fifo.prepareToWrite (1, start1, size1, start2, size2);
                    if (size1 > 0)
                        listen.blocks[(size_t) start1] = filling;
                    else if (size2 > 0)
                        listen.blocks[(size_t) start2] = filling;
                    listen.fifo.finishedWrite (size1 + size2);
                }
                filling.count = 0;
            }
        }
    }

    // Live MIDI: the incoming events, then the editor's previews when their lock is free.
    liveMidiBuffer.clear();
    liveMidiBuffer.addEvents (midi, 0, -1, 0);
    if (previewSpin.tryEnter())
    {
        for (const auto meta : previewMidi)
            liveMidiBuffer.addEvent (meta.data, meta.numBytes, 0);
        previewMidi.clear();
        previewSpin.exit();
    }

    const bool midiOutOn = parameters.getRawParameterValue ("midiout")->load() > 0.5f;
    midiOutBuffer.clear();

    // MIDI out switched off: the receiving instrument gets its note-offs now.
    const bool midiOutTurnedOff = midiOutWasOn && ! midiOutOn;
    if (midiOutTurnedOff)
    {
        for (int i = 0; i < ql::kNumTracks; ++i)
        {
            for (int note : heldMidiNotes[i])
                addNoteOff (midiOutBuffer, midiChannelIndex (i), note, 0);
            heldMidiNotes[i].clear();
        }
    }
    midiOutWasOn = midiOutOn;

    // Transport events.
    if (isPlaying && wasPlaying && expectedBeat >= 0.0 && std::abs (blockBeat - expectedBeat) > 0.05)
    {
        for (auto& s : synths)
            s->fadeAll();
    }
    else if (! isPlaying && wasPlaying)
    {
        for (auto& s : synths)
            s->releaseAll();
        for (int i = 0; i < ql::kNumTracks; ++i)
        {
            for (int note : heldMidiNotes[i])
                addNoteOff (midiOutBuffer, midiChannelIndex (i), note, 0);
            heldMidiNotes[i].clear();
            std::fill (std::begin (loopHeldNotes[i]), std::end (loopHeldNotes[i]), false);
            std::fill (std::begin (liveHeldNotes[i]), std::end (liveHeldNotes[i]), false);
        }
    }

    buffer.clear();

    if (currentPlayState == nullptr || n > preparedBlockSize)
    {
        midi.clear();
        wasPlaying = isPlaying;
        hostWasPlaying = hostPlaying;
        beatPosition.store (blockBeat);
        playing.store (isPlaying);
        return;
    }

    const auto& state = *currentPlayState;
    // A host may set a parameter to anything, NaN included.
    const float moodx = ql::clampOr (parameters.getRawParameterValue ("moodx")->load(), 0.0f, 1.0f, 0.5f);
    const float moody = ql::clampOr (parameters.getRawParameterValue ("moody")->load(), 0.0f, 1.0f, 0.6f);
    const float tone = std::pow (2.0f, (moodx - 0.5f) * 2.4f);
    const float velocityFactor = 0.72f + 0.56f * moody;

    reverbBus.clear (0, n);
    delayBus.clear (0, n);
    masterBus.clear (0, n);

    bool anySolo = false;
    for (const auto& e : state.tracks)
        anySolo = anySolo || e.solo;
    const int sel = selectedTrack.load();
    const bool soloSelected = internalRunning && ! hostPlaying && soloSelectedTrack.load();

    for (int i = 0; i < ql::kNumTracks; ++i)
    {
        const auto& e = state.tracks[(size_t) i];

        bool sounding = ! e.mute && (! anySolo || e.solo);
        if (soloSelected)
            sounding = (i == sel);
        const bool gate = isPlaying && sounding;
        const bool playsEvents = gate && e.enabled && ! e.isAudio && e.loopBeats > 0.0;

        // A track that falls silent, or whose notes changed, lets go of the loop notes whose
        // note-offs will not come any more; the rest, and notes played live, sound on.
        if (trackGateOpen[i] && (! playsEvents || e.eventsHash != trackEventsHash[i]))
            releaseTrackNotes (i, playsEvents ? &e.events : nullptr, midiOutBuffer);
        trackGateOpen[i] = playsEvents;
        trackEventsHash[i] = e.eventsHash;

        renderTrack (i, e, n, blockBeat, samplesPerBeat, gate, midiOutBuffer, midiOutOn,
                     i == sel ? liveMidiBuffer : emptyMidiBuffer, velocityFactor);

        auto strip = e.strip;
        strip.tone = tone;
        strips[i].process (trackBuffer.getWritePointer (0), trackBuffer.getWritePointer (1), n, strip,
                           reverbBus.getWritePointer (0), reverbBus.getWritePointer (1),
                           delayBus.getWritePointer (0), delayBus.getWritePointer (1));
        // The strip silences a block it could not make finite (and starts again from rest);
        // such a block came from the voices, so they start again too.
        if (! strips[i].lastBlockWasFinite())
            synths[i]->fadeAll();

        // The strip's output is finite: its peak is the largest magnitude, read as it is added.
        const float peak = addWithPeak (masterBus.getWritePointer (0), masterBus.getWritePointer (1),
                                        trackBuffer.getReadPointer (0), trackBuffer.getReadPointer (1), n);
        trackPeak[i].store (juce::jmax (trackPeak[i].load() * 0.92f, peak));
    }

    // Delay bus: echoes into the mix and, quieter, into the reverb.
    trackBuffer.clear (0, n);
    delay.process (delayBus.getReadPointer (0), delayBus.getReadPointer (1),
                   trackBuffer.getWritePointer (0), trackBuffer.getWritePointer (1), n, blockTempo);
    // The delay empties itself after a block that was not finite; its echoes of this one are dropped.
    if (! busIsFinite (trackBuffer, n))
        trackBuffer.clear (0, n);
    for (int ch = 0; ch < 2; ++ch)
    {
        masterBus.addFrom (ch, 0, trackBuffer, ch, 0, n);
        reverbBus.addFrom (ch, 0, trackBuffer, ch, 0, n, 0.25f);
    }

    // The reverb's state would keep a NaN for ever: what is not finite never enters it, and a
    // reverb that still produces something that is not is emptied.
    if (! busIsFinite (reverbBus, n))
        reverbBus.clear (0, n);
    reverb.processStereo (reverbBus.getWritePointer (0), reverbBus.getWritePointer (1), n);
    if (! busIsFinite (reverbBus, n))
    {
        reverb.reset();
        reverbBus.clear (0, n);
    }
    masterBus.addFrom (0, 0, reverbBus, 0, 0, n, 0.7f);
    masterBus.addFrom (1, 0, reverbBus, 1, 0, n, 0.7f);

    // Master gain and soft clip.
    const float masterDb = ql::clampOr (parameters.getRawParameterValue ("master")->load(), -24.0f, 6.0f, 0.0f);
    masterGain.setTargetValue (std::pow (10.0f, masterDb / 20.0f));
    float* left = masterBus.getWritePointer (0);
    float* right = masterBus.getWritePointer (1);
    float peakLeft = 0.0f, peakRight = 0.0f;
    masterStage (masterGain, left, right, n, peakLeft, peakRight);

    if (! busIsFinite (masterBus, n))
    {
        masterBus.clear (0, n);
        masterGain.setCurrentAndTargetValue (std::pow (10.0f, masterDb / 20.0f));
        peakLeft = peakRight = 0.0f;
    }

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        buffer.copyFrom (ch, 0, masterBus, ch, 0, n);

    masterPeak[0].store (juce::jmax (masterPeak[0].load() * 0.9f, peakLeft));
    masterPeak[1].store (juce::jmax (masterPeak[1].load() * 0.9f, peakRight));

    // Transport advance.
    if (isPlaying)
    {
        if (! hostPlaying)
            internalBeat.store (internalBeat.load() + n / samplesPerBeat);
        expectedBeat = blockBeat + n / samplesPerBeat;
    }
    else
    {
        expectedBeat = -1.0;
    }

    beatPosition.store (blockBeat);
    playing.store (isPlaying);
    wasPlaying = isPlaying;
    hostWasPlaying = hostPlaying;

    // Incoming MIDI is never passed through.
    midi.clear();
    if (midiOutOn || midiOutTurnedOff)
        midi.addEvents (midiOutBuffer, 0, -1, 0);
}

void QueldProcessor::renderTrack (int track, const ql::PlayState::TrackState& entry, int numSamples, double blockBeat,
                                  double samplesPerBeat, bool gate, juce::MidiBuffer& midiOut, bool midiOutOn,
                                  const juce::MidiBuffer& liveMidi, float velocityFactor)
{
    auto& synth = *synths[track];
    const int n = numSamples;

    if (entry.instrumentId != loadedInstrument[track])
    {
        synth.setInstrument (track, entry.presetIndex, entry.sample);
        loadedInstrument[track] = entry.instrumentId;
    }

    synth.attack = ql::clampOr (entry.attack, 0.0f, 1.0f, 0.0f);
    synth.release = ql::clampOr (entry.release, 0.0f, 1.0f, 0.35f);
    synth.formant = ql::clampOr (entry.formant, -1.0f, 1.0f, 0.0f);

    float* left = trackBuffer.getWritePointer (0);
    float* right = trackBuffer.getWritePointer (1);
    juce::FloatVectorOperations::clear (left, n);
    juce::FloatVectorOperations::clear (right, n);

    const int channel = midiChannelIndex (track);
    const int lastOffset = juce::jmax (0, n - 1);

    // Storage the events are made in one by one: arrays of them would set all 510 to their
    // defaults first, twice, for every track and block.
    alignas (ql::BlockEvent) unsigned char eventBytes[sizeof (ql::BlockEvent) * kMaxBlockEvents];
    auto* const events = reinterpret_cast<ql::BlockEvent*> (eventBytes);
    int count = 0;

    const double loop = entry.loopBeats;
    if (gate && entry.enabled && ! entry.isAudio && loop > 0.0)
    {
        double phase = std::fmod (blockBeat, loop);
        if (phase < 0.0)
            phase += loop;
        const double blockBeats = n / samplesPerBeat;

        for (const auto& ev : entry.events)
        {
            if (count >= kMaxLoopEvents)
                break;
            double d = ev.beat - phase;
            if (d < 0.0)
                d += loop;
            if (d < blockBeats)
                new (events + count++) ql::BlockEvent { blockOffset (d * samplesPerBeat, lastOffset), ev.note & 127,
                                                        ev.velocity, ev.noteOn, false };
        }
    }

    // Live notes sound whatever the gate: the keyboard and previews play while stopped.
    for (const auto meta : liveMidi)
    {
        if (count >= kMaxBlockEvents)
            break;
        if (meta.numBytes < 3)
            continue;
        const int status = meta.data[0] & 0xF0;
        const int note = meta.data[1] & 127;
        const int velocity = meta.data[2] & 127;
        const int offset = juce::jlimit (0, lastOffset, meta.samplePosition);
        if (status == 0x90 && velocity > 0)
            new (events + count++) ql::BlockEvent { offset, note, velocity / 127.0f, true, true };
        else if (status == 0x80 || status == 0x90)
            new (events + count++) ql::BlockEvent { offset, note, 0.0f, false, true };
    }

    // The merge sort's scratch (used past 32 events) holds copies made here.
    alignas (ql::BlockEvent) unsigned char scratchBytes[sizeof (ql::BlockEvent) * kMaxBlockEvents];
    auto* const scratch = reinterpret_cast<ql::BlockEvent*> (scratchBytes);
    if (count > 32)
        std::uninitialized_copy_n (events, count, scratch);
    ql::sortBlockEvents (events, count, scratch);

    int p = 0;
    auto& held = heldMidiNotes[track];
    for (int k = 0; k < count; ++k)
    {
        const auto& ev = events[k];
        synth.render (left + p, right + p, ev.sampleOffset - p);
        p = ev.sampleOffset;

        if (ev.noteOn)
        {
            const float v = noteVelocity (velocityFactor * ev.velocity);
            synth.noteOn (ev.note, v);
            (ev.live ? liveHeldNotes : loopHeldNotes)[track][ev.note] = true;
            if (midiOutOn)
            {
                addNoteOn (midiOut, channel, ev.note, v, ev.sampleOffset);
                if (held.size() < kMaxHeldMidiNotes)
                    held.push_back (ev.note);
            }
        }
        else
        {
            // One note-off releases every held voice of the note, however it started.
            synth.noteOff (ev.note);
            loopHeldNotes[track][ev.note] = false;
            liveHeldNotes[track][ev.note] = false;
            if (midiOutOn)
            {
                addNoteOff (midiOut, channel, ev.note, ev.sampleOffset);
                const auto it = std::find (held.begin(), held.end(), ev.note);
                if (it != held.end())
                    held.erase (it);
            }
        }
    }
    synth.render (left + p, right + p, n - p);

    // An audio-edited idea: its rendered loop stretched to the loop length at this tempo.
    if (gate && entry.enabled && entry.isAudio && entry.rendered != nullptr && loop > 0.0)
    {
        const auto& audio = *entry.rendered;
        const int m = audio.getNumSamples();
        if (m >= 5 && audio.getNumChannels() > 0)
        {
            const float* srcLeft = audio.getReadPointer (0);
            const float* srcRight = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
            for (int j = 0; j < n; ++j)
            {
                double t = std::fmod (j / samplesPerBeat + blockBeat, loop);
                if (t < 0.0)
                    t += loop;
                double position = t / loop * m;
                // Within the loop before the conversion (t + loop can round up to loop itself).
                if (! (position >= 0.0 && position < (double) m))
                    position = 0.0;
                const int k = (int) position;
                const float f = (float) (position - k);
                const int k0 = k;
                const int k1 = k + 1 < m ? k + 1 : 0;
                left[j] += (1.0f - f) * srcLeft[k0] + f * srcLeft[k1];
                right[j] += (1.0f - f) * srcRight[k0] + f * srcRight[k1];
            }
        }
    }
}
