// Times processBlock with all six tracks playing on the internal transport (48 kHz, blocks of
// 512) for each demo session, and the publication of a full session's play snapshot.
#include "processor/QueldProcessor.h"

#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

// Looks at the current clip of each track, with act held to 0 to 3 as an index. A clip marked used
// but without notes does not count.
bool anyIdeaPlays (const ql::Session& s)
{
    for (const auto& t : s.tracks)
    {
        const auto& c = t.clips[(size_t) juce::jlimit (0, 3, t.act)];
        if (c.used && ! c.notes.empty())
            return true;
    }
    return false;
}

// Six ideas shaped like composed ones (4 bars), for timing the publication alone: a guitar
// arpeggio in eighths, an 808 line, sixteenth hats with kick and snare, keys and pad chords
// and vocal chops.
void addNote (ql::Clip& c, int pitch, double start, double length, float velocity)
{
    ql::Note n {};
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    n.velocity = velocity;
    c.notes.push_back (n);
}

// Overwrites the first slot of six tracks and makes it current. One bar adds 8 + 2 + 20 + 6 + 2 +
// 3 = 41 notes over the tracks, so the session ends up with 164. It has the shape applyEdit
// expects of an edit.
void fillSixIdeas (ql::Session& s)
{
    const int chordRoots[4] = { 57, 53, 48, 55 };
    for (int t = 0; t < 6; ++t)
    {
        auto& c = s.tracks[(size_t) t].clips[0];
        s.tracks[(size_t) t].act = 0;
        c.used = true;
        c.bars = 4;
        c.notes.clear();
        for (int bar = 0; bar < 4; ++bar)
        {
            const int root = chordRoots[bar];
            const double b0 = bar * 4.0;
            switch (t)
            {
                // The offsets cycle through 0, 4 and 8: with root 57 the bar plays 57, 61, 65, 57
                // and so on.
                case 0: for (int k = 0; k < 8; ++k) addNote (c, root + (k * 4) % 12, b0 + k * 0.5, 0.45, 0.7f); break;
                case 1: addNote (c, root - 24, b0, 1.5, 0.9f); addNote (c, root - 24, b0 + 2.5, 1.0, 0.8f); break;
                case 2:
                    for (int k = 0; k < 16; ++k) addNote (c, 42, b0 + k * 0.25, 0.1, 0.5f + 0.1f * (float) (k % 2));
                    addNote (c, 36, b0, 0.25, 1.0f); addNote (c, 36, b0 + 2.5, 0.25, 0.9f);
                    addNote (c, 38, b0 + 1.0, 0.25, 0.9f); addNote (c, 38, b0 + 3.0, 0.25, 0.9f);
                    break;
                case 3: for (int k = 0; k < 3; ++k) { addNote (c, root + k * 4, b0, 1.5, 0.6f); addNote (c, root + k * 4, b0 + 2.0, 1.5, 0.55f); } break;
                case 4: addNote (c, root + 12, b0 + 0.5, 0.5, 0.7f); addNote (c, root + 15, b0 + 2.75, 0.5, 0.6f); break;
                // Reached for the last track alone, t = 5: three long notes, 69, 72 and 75 for
                // root 57.
                default: for (int k = 0; k < 3; ++k) addNote (c, root + k * 3 + 12, b0, 4.0, 0.5f); break;
            }
        }
    }
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double seconds = 20.0;
    // 20 s at 48000 Hz in blocks of 512 is exactly 1875 blocks, so the cast drops nothing.
    const int blocks = (int) (seconds * sampleRate / blockSize);

    QueldProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    p.cancelPendingUpdate();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Reserves room up front, so that MIDI output is less likely to allocate inside the timed
    // loop; clear() keeps the storage.
    midi.ensureSize (65536);

    std::printf ("processBlock, %d blocks of %d samples at %.0f Hz (%.0f s of audio) per session\n",
                 blocks, blockSize, sampleRate, seconds);

    // Starts far above a real factor so the first session replaces it. The smallest factor is the
    // slowest session.
    double worst = 1.0e30;
    for (int demo = 0; demo < 12; ++demo)
    {
        p.loadDemoSession (demo);
        // A session with nothing to play would time little more than silence, so it gets composed
        // ideas first and is marked in the output.
        const bool filled = ! anyIdeaPlays (p.session);
        if (filled)
            p.generateAll();
        const auto name = p.session.name;

        // togglePlay flips the state, so the transport must be known to be stopped before the
        // single untimed block and the toggle that starts it.
        if (p.internalTransport.load())
            p.togglePlay();
        buffer.clear();
        p.processBlock (buffer, midi); // stopped: takes the snapshot
        p.togglePlay();

        float peak = 0.0f;
        const auto start = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            p.processBlock (buffer, midi);
            // Scans the left channel inside the timed loop, a small cost included in the result;
            // the printed peak shows whether the session made sound.
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
        }
        const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
        // Audio time over elapsed time: 20 s rendered in 0.25 s gives 80 x.
        const double factor = seconds / elapsed;
        worst = juce::jmin (worst, factor);
        std::printf ("  demo %2d %-28s %7.1f x real time (%.3f s)%s, peak %.3f\n", demo, name.toRawUTF8(), factor, elapsed,
                     filled ? " [six composed ideas]" : "", peak);
        p.togglePlay();
    }
    std::printf ("slowest session: %.1f x real time (targets: 40 x, and 60 x on a quiet machine)\n", worst);

    // Publication of a full session (no audio-edited ideas).
    p.applyEdit (fillSixIdeas, false);
    constexpr int publications = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < publications; ++i)
        p.publishPlayState();
    const double perPublication = std::chrono::duration<double, std::milli> (Clock::now() - start).count() / publications;
    std::printf ("publishPlayState: %.4f ms per publication of six ideas (target: 0.5 ms)\n", perPublication);

    // The reverb bus alone: juce::Reverb against ql::BusReverb, noise in blocks of 512 at 48 kHz.
    {
        // The noise holds 64 blocks and is read round and round, so its generation stays out of
        // the timing.
        constexpr int reverbBlocks = 2000;
        juce::AudioBuffer<float> noise (2, blockSize * 64), work (2, blockSize);
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        // A generic lambda, so both reverbs get the same noise, settings and copying. It keeps the
        // quickest of three runs to shed interference from other processes, then divides by 2000 *
        // 512 = 1024000 stereo samples. The reverb's state carries over between runs.
        auto nsPerSample = [&] (auto& reverb)
        {
            reverb.setSampleRate (sampleRate);
            reverb.setParameters (ql::busReverbParameters());
            double best = 1.0e30;
            for (int run = 0; run < 3; ++run)
            {
                const auto t0 = Clock::now();
                for (int b = 0; b < reverbBlocks; ++b)
                {
                    const int from = (b % 64) * blockSize;
                    // processStereo works in place, so the block is filled afresh each time;
                    // otherwise the reverb would be fed its own output.
                    work.copyFrom (0, 0, noise, 0, from, blockSize);
                    work.copyFrom (1, 0, noise, 1, from, blockSize);
                    reverb.processStereo (work.getWritePointer (0), work.getWritePointer (1), blockSize);
                }
                best = juce::jmin (best, std::chrono::duration<double, std::nano> (Clock::now() - t0).count());
            }
            return best / (reverbBlocks * (double) blockSize);
        };
        juce::Reverb juceReverb;
        ql::BusReverb busReverb;
        const double juceNs = nsPerSample (juceReverb);
        const double busNs = nsPerSample (busReverb);
        std::printf ("reverb bus alone, blocks of %d at %.0f Hz: juce::Reverb %.2f ns, ql::BusReverb %.2f ns per stereo sample (%.2f x faster)\n",
                     blockSize, sampleRate, juceNs, busNs, juceNs / busNs);
    }
    return 0;
}
