// Times the offline render of an 8-bar idea of every role at 95 bpm (48 kHz, with effects, as
// the WAV export renders), a WAV export of a whole session's stems, and the reference analysis
// of a 60 s stereo file. Targets: every render at least 100x faster than real time; the
// analysis under 1.5 s.
#include "processor/QueldProcessor.h"
#include "engine/analysis/ReferenceAnalysis.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
 #include <unistd.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point t0)
{
    return std::chrono::duration<double> (Clock::now() - t0).count();
}

// Writes a deterministic 60 s test signal as a 24-bit stereo WAV and returns the same file: a
// decaying 55 Hz kick at 96 bpm over two steady sines, with a little noise.
juce::File writeBeat (const juce::File& file, double rate)
{
    const int frames = (int) (rate * 60.0);
    juce::AudioBuffer<float> b (2, frames);
    // The fixed seed gives the same noise sequence on every call, so runs can be compared.
    juce::Random r (3);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        // Seconds since the last beat. Beats fall every 60 / 96 = 0.625 s, so t = 1.5 gives 0.25,
        // and the kick's envelope and phase both restart at each beat.
        const double beat = std::fmod (t, 60.0 / 96.0);
        const float kick = (float) (0.8 * std::exp (-beat * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * beat));
        const float chord = (float) (0.1 * (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                            + std::sin (2.0 * juce::MathConstants<double>::pi * 261.63 * t)));
        // Each channel draws its own noise, within 0.01 either way, so left and right are not
        // identical.
        b.setSample (0, i, kick + chord + 0.02f * (r.nextFloat() - 0.5f));
        b.setSample (1, i, kick + chord - 0.02f * (r.nextFloat() - 0.5f));
    }
    // FileOutputStream appends to an existing file, so a leftover one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The writer takes over the released stream. Its destruction on return completes the WAV
    // header and closes the file before the caller reads it.
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (stream.release(), rate, 2, 24, {}, 0));
    w->writeFromAudioSampleBuffer (b, 0, frames);
    return file;
}
}

int main()
{
#ifndef _WIN32
    // Keep the benchmark's user data out of the real Documents folder.
    char pattern[] = "/tmp/queld-bench-home-XXXXXX";
    // mkdtemp replaces the X characters in pattern in place, so pattern holds the real folder name
    // for the removal at the end.
    if (const char* dir = mkdtemp (pattern))
        setenv ("HOME", dir, 1);
#endif
    juce::ScopedJuceInitialiser_GUI juceInit;

    int result = 0;
    {
        // The enclosing scope destroys the processor while JUCE is still initialised and before
        // the temporary home is removed.
        QueldProcessor p;
        p.prepareToPlay (48000.0, 512);
        p.cancelPendingUpdate();
        p.session = ql::Session();
        p.session.bpm = 95.0;
        p.session.bpmAuto = false;
        p.session.bars = 8;
        p.generateAll();
        p.hostTempoValid = false;

        double slowest = 1.0e9;
        for (int track = 0; track < ql::kNumTracks; ++track)
        {
            const auto& clip = p.session.tracks[(size_t) track].clips[(size_t) p.session.tracks[(size_t) track].act];
            // Four beats to the bar: 8 bars at 95 bpm last 32 * 60 / 95 = 20.2 s, so 100x real
            // time allows about 202 ms.
            const double loopSeconds = clip.bars * 4 * 60.0 / 95.0;
            double best = 1.0e9;
            for (int run = 0; run < 3; ++run)
            {
                const auto t0 = Clock::now();
                auto audio = p.renderClipOffline (track, clip, 48000.0, 95.0, true, false);
                // The fastest of three runs is the one least disturbed by other load.
                best = std::min (best, secondsSince (t0));
                juce::ignoreUnused (audio);
            }
            const double speed = loopSeconds / best;
            slowest = std::min (slowest, speed);
            std::printf ("render track %d (%d bars, %zu notes): %.1f ms, %.0fx real time\n",
                         track, clip.bars, clip.notes.size(), best * 1000.0, speed);
        }
        std::printf ("slowest render: %.0fx real time (target >= 100x)\n", slowest);

        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("queld-bench-stems");
        folder.deleteRecursively();
        auto t0 = Clock::now();
        const auto stems = p.exportAllTracks (folder, false);
        // The export time is only printed; it has no part in the exit code.
        std::printf ("WAV export of %d stems: %.1f ms\n", stems.size(), secondsSince (t0) * 1000.0);
        folder.deleteRecursively();

        // The analysis scales its envelope with the rate, so a 96 kHz file costs about twice as much.
        bool analysed = true;
        double slowestAnalysis = 0.0;
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto beat = writeBeat (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("queld-bench-beat.wav"), rate);
            double bestAnalysis = 1.0e9;
            ql::ReferenceAnalysis a;
            for (int run = 0; run < 3; ++run)
            {
                t0 = Clock::now();
                // The printed tempo and key, and the validity check, come from the last of the
                // three runs.
                a = ql::analyseAudioFile (beat);
                bestAnalysis = std::min (bestAnalysis, secondsSince (t0));
            }
            beat.deleteFile();
            std::printf ("analysis of a 60 s stereo file at %.0f Hz: %.0f ms (target < 300 ms), bpm %.1f, key %d%s\n",
                         rate, bestAnalysis * 1000.0, a.bpm, a.root, a.minor ? "m" : "");
            slowestAnalysis = std::max (slowestAnalysis, bestAnalysis);
            // One invalid result at any rate keeps this false.
            analysed = analysed && a.valid;
        }

        // Exactly 100x passes, while exactly 0.3 s fails.
        if (slowest < 100.0 || slowestAnalysis >= 0.3 || ! analysed)
            result = 1;
    }
#ifndef _WIN32
    juce::File (juce::String (pattern)).deleteRecursively();
#endif
    return result;
}
