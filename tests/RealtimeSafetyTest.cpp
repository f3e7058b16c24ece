// Counts heap allocations and frees made on the audio thread while it runs processBlock.
// Allocations go through the shared counter (the sanitizer's malloc hook, or the replaced
// global operator new without the sanitizer); frees are counted by a second sanitizer hook,
// so the sanitizer build also proves that the audio thread never frees.
#include "tests/PlaybackSupport.h"
#include "tests/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
 // GCC announces the address sanitizer with this macro and Clang through __has_feature, so both
 // are asked. If neither applies, QUELD_TEST_ASAN stays undefined and counts as 0 in the #if
 // below.
 #define QUELD_TEST_ASAN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QUELD_TEST_ASAN 1
 #endif
#endif

namespace
{
// Kept per thread, so frees made meanwhile by the message thread stay out of the count. The audio
// thread sets it only around processBlock.
thread_local bool countFreesHere = false;
std::atomic<long> freeCount { 0 };

#if QUELD_TEST_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
void noMallocHook (const volatile void*, std::size_t) {}
// Runs as part of the deallocation itself, so it must not allocate or free. A relaxed atomic add
// is enough, since the counter orders no other data.
void freeHook (const volatile void*)
{
    if (countFreesHere)
        freeCount.fetch_add (1, std::memory_order_relaxed);
}

bool installFreeCounter()
{
    // The static installs the hooks once, however often this is called. A zero return means they
    // were not installed, and the test then skips its check on frees.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (noMallocHook, freeHook) != 0;
    return installed;
}
#else
bool installFreeCounter() { return false; }
#endif
}

namespace
{
// Fills slot 0 of six tracks from the variant number alone, so rounds differ in a repeatable way.
// Track 2 gets notes from 36 to 47; another track t starts at 45 + 3t and spans 19 pitches, so
// track 5 runs from 60 to 78.
void fillSession (ql::Session& s, int variant)
{
    for (int t = 0; t < 6; ++t)
    {
        auto& track = s.tracks[(size_t) t];
        auto& c = track.clips[0];
        c.used = true;
        c.bars = 1 + (variant + t) % 2;
        c.notes.clear();
        for (int k = 0; k < 24; ++k)
            c.notes.push_back (qltest::note (t == 2 ? 36 + (k + variant) % 12 : 45 + t * 3 + (k * 5 + variant) % 19,
                                             k * 0.33, 0.1 + (k % 5) * 0.7, 0.4f + 0.02f * (float) k));
        track.dly = 0.3f;
        track.cho = 0.4f;
        track.drv = 0.3f;
        track.swg = 0.5f;
        track.tim = 0.3f;
        track.vr = 0.4f;
        track.sound.spre = (variant / 3 + t) % 4;
        track.mute = (variant % 7 == 3 && t == 1);
        c.edit.aon = (t == 5 && variant % 4 == 0); // now and then a rendered loop instead of voices
        track.solo = (variant % 11 == 5 && t == 4);
    }
    s.sel = variant % 6;
}
}

// One thread plays blocks while the message thread edits and publishes to the same rig. The free
// flag and the allocation counter are opened just around each measured call, so the test's own
// MIDI buffers and edits do not show up in the totals.
TEST (RealtimeSafety, ProcessBlockNeverAllocatesOrFrees)
{
    const bool countingFrees = installFreeCounter();

    qltest::PlaybackRig rig;
    rig.setMidiOut (true);
    rig.edit ([] (ql::Session& s) { fillSession (s, 0); });

    constexpr int blocks = 3000;
    // Blocks 0 to 19 run uncounted, which leaves room for set-up on first use; the other 2980 must
    // be free of allocations.
    constexpr int warmUp = 20;
    std::atomic<int> blocksDone { 0 };
    // Starting at -1 means the checks for 0 can pass only on totals that the thread has stored.
    std::atomic<long> allocationsSeen { -1 }, freesSeen { -1 };

    std::thread audio ([&]
    {
        long allocations = 0;
        juce::MidiBuffer in;
        in.ensureSize (4096);
        for (int b = 0; b < blocks; ++b)
        {
            in.clear();
            if (b % 3 == 0)
                in.addEvent (juce::MidiMessage::noteOn (1 + b % 16, 40 + b % 40, (juce::uint8) 90), b % 512);
            if (b % 5 == 0)
                in.addEvent (juce::MidiMessage::noteOff (1, 40 + (b / 2) % 40), 7);
            if (b % 17 == 0)
                in.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);

            auto& head = rig.head;
            if (b % 250 == 0)
                head.ppq += 3.7; // seek
            // The host stops for 70 blocks, 450 to 519, in each 900, so stopping and restarting
            // are measured as well.
            if (b % 900 == 450)
                head.isPlaying = false;
            if (b % 900 == 520)
                head.isPlaying = true;
            if (b % 1300 == 600)
                rig.p.togglePlay(); // internal transport over a stopped host

            rig.hostMidi.clear();
            // A length of -1 copies all events. The refill stays outside the measured section
            // because growing the buffer could allocate.
            rig.hostMidi.addEvents (in, 0, -1, 0);
            if (b >= warmUp)
            {
                countFreesHere = true;
                qltest::ScopedAllocationCounter counter;
                rig.p.processBlock (rig.buffer, rig.hostMidi);
                allocations += counter.count();
                countFreesHere = false;
            }
            else
            {
                rig.p.processBlock (rig.buffer, rig.hostMidi);
            }

            if (head.isPlaying)
                head.advance (rig.block);
            blocksDone.store (b + 1);
        }
        allocationsSeen.store (allocations);
        freesSeen.store (freeCount.load());
    });

    // Meanwhile the message thread keeps publishing, previewing and switching MIDI out.
    int round = 0;
    while (blocksDone.load() < blocks)
    {
        ++round;
        const int variant = round;
        rig.edit ([variant] (ql::Session& s) { fillSession (s, variant); });
        if (round % 2 == 0)
            rig.edit ([] (ql::Session& s) { s.tracks[3].vol = -2.0f; }); // same notes, new snapshot
        if (round % 5 == 0)
            for (int burst = 0; burst < 12; ++burst) // more than are kept, between two blocks
                rig.p.publishPlayState();
        rig.p.queuePreviewNote (60 + round % 12, 0.7f, true);
        rig.p.queuePreviewNote (60 + (round + 6) % 12, 0.0f, false);
        if (round % 13 == 0)
            rig.setMidiOut (round % 26 != 0);
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    audio.join();

    // With hardly any rounds the two threads would barely have overlapped, and zero allocations
    // would prove little.
    EXPECT_GT (round, 20);
    EXPECT_EQ (allocationsSeen.load(), 0) << "heap allocations on the audio thread";
    if (countingFrees)
    {
        EXPECT_EQ (freesSeen.load(), 0) << "heap frees on the audio thread";
    }
}
