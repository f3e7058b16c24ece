// Times "⚡ LLENAR TODAS" on a default session (six 8-bar ideas, with the undo copy and the
// publication) and the drain of a full listening queue (255 blocks of 512 samples).
#include "processor/QueldProcessor.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t0).count();
}

// Writes one block per pass until the FIFO reports no free slot, so the number of blocks follows
// from the queue's capacity and not from a count here.
void fillQueue (ql::ListenState& ls, double& phase)
{
    while (ls.fifo.getFreeSpace() > 0)
    {
        // The scoped write hands over its slot when w goes out of scope at the end of the pass,
        // after the samples are in place; that also lowers the free space the loop tests.
        const auto w = ls.fifo.write (1);
        auto& b = ls.blocks[(size_t) w.startIndex1];
        // 24000 samples to a beat is 120 beats per minute at 48 kHz, so a phase of 48000 gives
        // beat 2.0.
        b.beat = phase / 24000.0;
        b.playing = true;
        b.count = ql::ListenBlock::kSize;
        for (int i = 0; i < ql::ListenBlock::kSize; ++i)
        {
            const double t = (phase + i) / 48000.0;
            b.samples[i] = (float) (0.1 * (std::sin (2.0 * juce::MathConstants<double>::pi * 261.63 * t)
                                           + std::sin (2.0 * juce::MathConstants<double>::pi * 329.63 * t)
                                           + std::sin (2.0 * juce::MathConstants<double>::pi * 392.0 * t)));
        }
        // The caller owns phase, so tone and beat run on without a jump from one fill to the next.
        phase += ql::ListenBlock::kSize;
    }
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    QueldProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.cancelPendingUpdate();

    constexpr int fillRuns = 200;
    double fillTotal = 0.0;
    for (int i = 0; i < fillRuns; ++i)
    {
        // Each run starts from a default session and an empty undo stack, both reset before the
        // clock is read.
        p.session = ql::Session();
        p.undoStack.clear();
        const auto t0 = Clock::now();
        p.generateAll();
        fillTotal += millisSince (t0);
    }

    constexpr int drainRuns = 100;
    double drainTotal = 0.0, phase = 0.0;
    for (int i = 0; i < drainRuns; ++i)
    {
        fillQueue (p.listen, phase);
        const auto t0 = Clock::now();
        p.drainListenFifo();
        drainTotal += millisSince (t0);
    }

    std::printf ("fill all (default session, 6 x 8 bars): %.3f ms mean over %d runs\n", fillTotal / fillRuns, fillRuns);
    std::printf ("drain of 255 listening blocks:          %.3f ms mean over %d runs\n", drainTotal / drainRuns, drainRuns);
    return 0;
}
