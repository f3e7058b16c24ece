// The sound engine on the audio thread: no heap allocation while notes start, play and stop.
#include "tests/AllocationCounter.h"
#include "tests/SynthTestSupport.h"
#include "tests/TestSupport.h"

#include "processor/synth/ChannelStrip.h"
#include "processor/synth/TempoDelay.h"

// Checks the counter itself first, so that the zero expected by the next test means something.
TEST (SynthRealtime, CounterSeesAllocations)
{
    qltest::ScopedAllocationCounter counter;
    auto v = std::make_unique<std::vector<int>> (100);
    // One allocation for the vector object and one for its 100 ints.
    EXPECT_GE (counter.count(), 2);
}

TEST (SynthRealtime, RenderAndProcessNeverAllocate)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    auto sample = qltest::makeSineSample (220.0, 44100.0, 20000, 57);

    std::unique_ptr<ql::syn::Synth> synths[6];
    ql::ChannelStrip strips[6];
    ql::TempoDelay delay;
    for (int t = 0; t < 6; ++t)
    {
        synths[t] = qltest::makeSynth (t, 0, rate);
        strips[t].prepare (rate);
    }
    delay.prepare (rate);

    std::vector<float> trackL (block), trackR (block), revL (block), revR (block), dlyL (block), dlyR (block),
                       outL (block), outR (block);
    ql::StripSettings settings;
    settings.cut = 0.6f;
    settings.drv = 0.4f;
    settings.cho = 0.5f;
    settings.wid = 0.8f;
    settings.pan = -0.3f;
    settings.rvb = 0.3f;
    settings.dly = 0.3f;
    settings.tone = 0.8f;

    // Built after the synths, strips, delay and buffers are ready, so that only the work of the
    // block loop is counted.
    qltest::ScopedAllocationCounter counter;

    for (int b = 0; b < 2000; ++b)
    {
        // The sends are cleared once per block, outside the track loop, because all six strips are
        // handed the same four buffers.
        std::fill (revL.begin(), revL.end(), 0.0f);
        std::fill (revR.begin(), revR.end(), 0.0f);
        std::fill (dlyL.begin(), dlyL.end(), 0.0f);
        std::fill (dlyR.begin(), dlyR.end(), 0.0f);

        for (int t = 0; t < 6; ++t)
        {
            auto& synth = *synths[t];
            // Every so often a new instrument: walk the presets, and a library sample now and then.
            if (b % 200 == 199)
            {
                // Block 199 gives preset 0, block 399 preset 1, and so on round to 0 again at
                // block 1199. Role 3 gets the sample at blocks 599 and 1599; the local pointer
                // keeps it alive, so dropping it at the next change never destroys it inside the
                // loop.
                const int next = (b / 200) % 5;
                synth.setInstrument (t, next, (t == 3 && next == 2) ? sample : std::shared_ptr<ql::syn::Sample> {});
            }

            const int note = 36 + (b * 7 + t * 5) % 40;
            if (b % 3 == 0)
                synth.noteOn (t == 2 ? 35 + (b % 42) : note, 0.3f + 0.1f * (float) (b % 7));
            // Unless the modulo wrapped, note - 7 is the pitch worked out for the previous block:
            // block 10 on track 0 releases 59, started in block 9, while block 5 releases 64,
            // which was never started.
            if (b % 5 == 0)
                synth.noteOff (note - 7);
            if (b % 997 == 0)
                synth.releaseAll();
            if (b % 1499 == 0)
                synth.fadeAll();

            synth.attack = (float) (b % 10) / 10.0f;
            std::fill (trackL.begin(), trackL.end(), 0.0f);
            std::fill (trackR.begin(), trackR.end(), 0.0f);
            synth.render (trackL.data(), trackR.data(), block);
            settings.vol = (b / 100) % 2 == 0 ? -3.0f : -12.0f;
            strips[t].process (trackL.data(), trackR.data(), block, settings, revL.data(), revR.data(),
                               dlyL.data(), dlyR.data());
        }

        std::fill (outL.begin(), outL.end(), 0.0f);
        std::fill (outR.begin(), outR.end(), 0.0f);
        delay.process (dlyL.data(), dlyR.data(), outL.data(), outR.data(), block, 60.0 + (b % 200));
    }

    EXPECT_EQ (counter.count(), 0);
}
