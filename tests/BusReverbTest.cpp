// The bus reverb against juce::Reverb, the class it stands in for: the same output to the bit,
// whatever the rate, the block sizes, the parameter ramps and resets.
#include <gtest/gtest.h>

#include "processor/synth/BusReverb.h"
#include "tests/AllocationCounter.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

// Noise with loud, quiet and silent stretches (the silences long enough for the tail to fall
// into the denormal guard), the same at any rate in seconds.
Stereo testSignal (double rate, double seconds, int seed)
{
    const auto n = (size_t) (rate * seconds);
    Stereo s { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
    juce::Random random (seed);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        const float level = t < 0.15 ? 1.0f : t < 0.25 ? 0.0f : t < 0.35 ? 1.0e-3f : t < 0.4 ? 4.0f
                          : t < 2.2 ? 0.0f : t < 2.3 ? 0.5f : 0.0f;
        s.left[i] = level * (random.nextFloat() * 2.0f - 1.0f);
        s.right[i] = level * (random.nextFloat() * 2.0f - 1.0f);
    }
    return s;
}

juce::Reverb::Parameters smallDryRoom()
{
    juce::Reverb::Parameters p;
    p.roomSize = 0.0f;
    p.damping = 0.9f;
    p.wetLevel = 0.4f;
    p.dryLevel = 0.6f;
    p.width = 0.35f;
    return p;
}

juce::Reverb::Parameters frozen()
{
    auto p = ql::busReverbParameters();
    p.freezeMode = 1.0f;
    return p;
}

// Something done to both reverbs once the stream reaches a time (seconds).
struct Event
{
    enum Kind { parameters, reset, rate } kind;
    double at;
    juce::Reverb::Parameters params {};
    double newRate = 0.0;
};

const std::vector<Event>& events()
{
    static const std::vector<Event> list = {
        { Event::parameters, 0.3, smallDryRoom() },  // the ramps run through several blocks
        { Event::reset, 0.305 },                     // a reset in the middle of the ramps
        { Event::parameters, 1.0, frozen() },
        { Event::parameters, 1.2, ql::busReverbParameters() },
        { Event::parameters, 1.21, smallDryRoom() }, // a ramp that starts from inside another
        { Event::reset, 2.25 },
    };
    return list;
}

// Runs one stream through both in blocks (0: a random mixture of sizes), the events applied at
// the first block boundary at or after their time; returns the number of samples that differ
// and the largest difference relative to the output's peak.
struct Difference
{
    long differing = 0;
    long first = -1;
    double worstDb = -std::numeric_limits<double>::infinity();
};

Difference compare (double rate, int blockSize, const std::vector<Event>& evs, double seconds = 2.6)
{
    juce::Reverb reference;
    ql::BusReverb reverb;
    // As the processor prepares it: the bus parameters then ramp in from the defaults.
    reference.setSampleRate (rate);
    reverb.setSampleRate (rate);
    reference.setParameters (ql::busReverbParameters());
    reverb.setParameters (ql::busReverbParameters());

    auto a = testSignal (rate, seconds, 17);
    auto b = a;
    juce::Random sizes (99);
    const int total = (int) a.left.size();
    size_t nextEvent = 0;
    for (int pos = 0; pos < total;)
    {
        while (nextEvent < evs.size() && evs[nextEvent].at * rate <= pos)
        {
            const auto& e = evs[nextEvent++];
            if (e.kind == Event::parameters)
            {
                reference.setParameters (e.params);
                reverb.setParameters (e.params);
            }
            else if (e.kind == Event::reset)
            {
                reference.reset();
                reverb.reset();
            }
            else
            {
                reference.setSampleRate (e.newRate);
                reverb.setSampleRate (e.newRate);
            }
        }
        const int n = std::min (total - pos, blockSize > 0 ? blockSize : 1 + sizes.nextInt (5000));
        reference.processStereo (a.left.data() + pos, a.right.data() + pos, n);
        reverb.processStereo (b.left.data() + pos, b.right.data() + pos, n);
        pos += n;
    }

    float peak = 0.0f;
    for (int i = 0; i < total; ++i)
        peak = std::max ({ peak, std::abs (a.left[(size_t) i]), std::abs (a.right[(size_t) i]) });
    Difference d;
    for (int i = 0; i < total; ++i)
    {
        const float da = std::abs (a.left[(size_t) i] - b.left[(size_t) i]);
        const float db = std::abs (a.right[(size_t) i] - b.right[(size_t) i]);
        if (! (a.left[(size_t) i] == b.left[(size_t) i] && a.right[(size_t) i] == b.right[(size_t) i]))
        {
            if (d.differing++ == 0)
                d.first = i;
            d.worstDb = std::max (d.worstDb, (double) juce::Decibels::gainToDecibels (std::max (da, db) / peak, -400.0f));
        }
    }
    return d;
}
}

TEST (BusReverb, SameAsJuceReverbToTheBit)
{
    struct Case { double rate; int block; };
    const Case cases[] = {
        { 44100.0, 512 }, { 44100.0, 0 }, { 48000.0, 1 }, { 48000.0, 4096 }, { 22050.0, 7 },
        { 22050.0, 4096 }, { 96000.0, 0 }, { 192000.0, 512 }, { 8000.0, 0 },
        { 200.0, 7 }, // combs shorter than eight samples, allpasses of one
    };
    for (const auto& c : cases)
    {
        const auto d = compare (c.rate, c.block, events());
        EXPECT_EQ (d.differing, 0) << c.rate << " Hz, blocks of " << c.block << ": first at " << d.first
                                   << ", worst " << d.worstDb << " dB of the peak";
    }
}

TEST (BusReverb, SameAfterTheRateChangesMidStream)
{
    // Re-prepared while a ramp runs: both end the ramp and start from empty delays.
    auto evs = events();
    Event rate { Event::rate, 0.31 };
    rate.newRate = 96000.0;
    evs.insert (evs.begin() + 2, rate);
    const auto d = compare (44100.0, 0, evs);
    EXPECT_EQ (d.differing, 0) << "first at " << d.first << ", worst " << d.worstDb << " dB";
}

TEST (BusReverb, NonFiniteInputThenResetAsTheCallersDo)
{
    // A NaN or an infinity poisons both alike; after the reset the callers make, both are
    // clean again and still agree.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        juce::Reverb reference;
        ql::BusReverb reverb;
        reference.setSampleRate (48000.0);
        reference.setParameters (ql::busReverbParameters());
        reverb.setSampleRate (48000.0);
        reverb.setParameters (ql::busReverbParameters());

        auto a = testSignal (48000.0, 0.5, 5);
        a.left[2100] = bad; // heard a comb delay later, in the same block
        auto b = a;
        const int blocks[] = { 2048, 2048, 4096 }; // the bad sample is in the second block
        int pos = 0;
        for (int k = 0; k < 3; ++k)
        {
            if (k == 2)
            {
                reference.reset();
                reverb.reset();
            }
            reference.processStereo (a.left.data() + pos, a.right.data() + pos, blocks[k]);
            reverb.processStereo (b.left.data() + pos, b.right.data() + pos, blocks[k]);
            pos += blocks[k];
        }
        for (int i = 0; i < pos; ++i)
        {
            for (const auto& [x, y] : { std::pair { a.left[(size_t) i], b.left[(size_t) i] },
                                        std::pair { a.right[(size_t) i], b.right[(size_t) i] } })
            {
                ASSERT_EQ (std::isfinite (x), std::isfinite (y)) << i;
                ASSERT_TRUE (! std::isfinite (x) || x == y) << i;
            }
            ASSERT_TRUE (i < 4096 || (std::isfinite (b.left[(size_t) i]) && std::isfinite (b.right[(size_t) i]))) << i;
        }
        bool poisoned = false;
        for (int i = 2048; i < 4096; ++i)
            poisoned = poisoned || ! std::isfinite (b.left[(size_t) i]) || ! std::isfinite (b.right[(size_t) i]);
        EXPECT_TRUE (poisoned);
    }
}

TEST (BusReverb, ProcessingAllocatesNothing)
{
    ql::BusReverb reverb;
    reverb.setSampleRate (44100.0);
    reverb.setParameters (ql::busReverbParameters());
    auto s = testSignal (44100.0, 0.5, 3);
    qltest::ScopedAllocationCounter counter;
    int pos = 0;
    for (const int n : { 1, 7, 512, 4096, 333, 9000 })
    {
        reverb.processStereo (s.left.data() + pos, s.right.data() + pos, n);
        pos += n;
    }
    reverb.reset();
    reverb.setParameters (frozen());
    reverb.processStereo (s.left.data(), s.right.data(), 1000);
    EXPECT_EQ (counter.count(), 0);
}
