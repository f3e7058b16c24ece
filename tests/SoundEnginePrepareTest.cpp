// prepareToPlay readies every synthesiser, strip and the delay at the host's rate.
#include "tests/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

TEST (SoundEnginePrepare, SynthsStripsAndDelayTakeTheRate)
{
    qltest::freshUserData();
    QueldProcessor p;
    p.prepareToPlay (44100.0, 256);

    for (auto& synth : p.synths)
    {
        ASSERT_NE (synth, nullptr);
        EXPECT_DOUBLE_EQ (synth->sampleRate, 44100.0);
        for (const auto& v : synth->voices)
        {
            EXPECT_DOUBLE_EQ (v.sampleRate, 44100.0);
            EXPECT_FALSE (v.active);
            EXPECT_EQ (v.line.size(), 4096u);
        }
    }

    EXPECT_EQ (p.delay.delaySamples (120.0), (int) (45.0 / 120.0 * 44100.0));

    // The strip's volume ramp is 30 ms at the new rate.
    for (auto& strip : p.strips)
    {
        std::vector<float> l (2000, 1.0f), r (2000, 1.0f);
        ql::StripSettings s;
        s.vol = -80.0f;
        strip.process (l.data(), r.data(), 2000, s, nullptr, nullptr, nullptr, nullptr);
        const int ramp = (int) std::floor (44100.0 * 0.03);
        EXPECT_GT (l[(size_t) ramp - 2], 0.0f);
        EXPECT_EQ (l[(size_t) ramp], 0.0f);
    }

    // Preparing again silences sounding voices.
    p.synths[3]->setInstrument (3, 2, nullptr);
    p.synths[3]->noteOn (60, 1.0f);
    p.prepareToPlay (48000.0, 512);
    for (const auto& v : p.synths[3]->voices)
        EXPECT_FALSE (v.active);
    EXPECT_EQ (p.delay.delaySamples (120.0), 18000);
}

namespace
{
// Ends the program when a run takes far too long, so a loop that spins fails the test instead
// of hanging the suite.
struct SpinGuard
{
    explicit SpinGuard (int seconds)
        : thread ([this, seconds]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! woken.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "the processor did not come back within %d s\n", seconds);
                  std::abort();
              }
          })
    {
    }
    ~SpinGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        woken.notify_all();
        thread.join();
    }

    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    std::thread thread;
};

// Peak of `blocks` blocks of the playing demo session, and whether MIDI came out.
float playedPeak (QueldProcessor& p, int blocks, bool& midiOut)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    midiOut = false;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                peak = std::max (peak, std::isfinite (buffer.getSample (ch, i)) ? std::abs (buffer.getSample (ch, i)) : 1.0e9f);
        midiOut = midiOut || ! midi.isEmpty();
    }
    return peak;
}
} // namespace

TEST (SoundEnginePrepare, AnUnusableRateGivesSilenceAndAGoodOneSoundAgain)
{
    qltest::freshUserData();
    QueldProcessor p;
    *p.parameters.getRawParameterValue ("midiout") = 1.0f;
    for (auto& t : p.session.tracks)
        t.cho = 1.0f; // the chorus runs on every track
    p.publishPlayState();
    p.togglePlay();

    const double rates[] = { 1.0, 100.0, 7999.0, 384001.0, 1.0e9, 1.0e12,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        bool midiOut = false;
        SpinGuard guard (60);
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (playedPeak (p, 200, midiOut), 0.0f);
        EXPECT_FALSE (midiOut);
    }

    // The edges of the range play.
    for (const double rate : { 8000.0, 384000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        bool midiOut = false;
        SpinGuard guard (60);
        p.prepareToPlay (rate, 512);
        const float peak = playedPeak (p, (int) (rate * 2.0 / 512.0), midiOut);
        EXPECT_GT (peak, 0.001f);
        EXPECT_LT (peak, 4.0f);
        EXPECT_TRUE (midiOut);
    }
}
