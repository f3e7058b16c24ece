// Times processBlock with all six tracks playing on the internal transport (48 kHz, blocks of
// 512) for each demo session, and the publication of a full session's play snapshot.
#include "processor/QueldProcessor.h"

#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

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

// Six busy ideas, for a session that came without any.
void fillSixIdeas (ql::Session& s)
{
    for (int t = 0; t < 6; ++t)
    {
        auto& c = s.tracks[(size_t) t].clips[0];
        s.tracks[(size_t) t].act = 0;
        c.used = true;
        c.bars = 4;
        c.notes.clear();
        for (int k = 0; k < 48; ++k)
        {
            ql::Note n {};
            n.pitch = t == 2 ? 36 + (k * 5) % 12 : 40 + t * 4 + (k * 7) % 20;
            n.start = k * (16.0 / 48.0);
            n.length = t == 5 ? 2.0 : 0.3 + (k % 3) * 0.4;
            n.velocity = 0.6f + 0.01f * (float) (k % 30);
            c.notes.push_back (n);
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
    const int blocks = (int) (seconds * sampleRate / blockSize);

    QueldProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    p.cancelPendingUpdate();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);

    std::printf ("processBlock, %d blocks of %d samples at %.0f Hz (%.0f s of audio) per session\n",
                 blocks, blockSize, sampleRate, seconds);

    double worst = 1.0e30;
    for (int demo = 0; demo < 12; ++demo)
    {
        p.loadDemoSession (demo);
        const bool filled = ! anyIdeaPlays (p.session);
        if (filled)
            p.applyEdit (fillSixIdeas, false);
        const auto name = p.session.name;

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
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
        }
        const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
        const double factor = seconds / elapsed;
        worst = juce::jmin (worst, factor);
        std::printf ("  demo %2d %-28s %7.1f x real time (%.3f s)%s, peak %.3f\n", demo, name.toRawUTF8(), factor, elapsed,
                     filled ? " [six filled ideas]" : "", peak);
        p.togglePlay();
    }
    std::printf ("slowest session: %.1f x real time (target: 40 x)\n", worst);

    // Publication of a full session (no audio-edited ideas).
    p.applyEdit (fillSixIdeas, false);
    constexpr int publications = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < publications; ++i)
        p.publishPlayState();
    const double perPublication = std::chrono::duration<double, std::milli> (Clock::now() - start).count() / publications;
    std::printf ("publishPlayState: %.4f ms per publication of six ideas (target: 0.5 ms)\n", perPublication);
    return 0;
}
