// Audio files with extreme headers or extreme samples, through every route by which a file
// reaches the instrument: a reference beat, a sample, a library sound picked by the arrows, and
// a restored state naming a sample.
#include "tests/TestSupport.h"
#include "tests/AudioTestFiles.h"
#include "engine/analysis/ReferenceAnalysis.h"
#include "processor/SampleLibrary.h"
#include "processor/SampleLoader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
// A file that makes a reader loop for ever would hang the whole test run: this ends the
// process with a message instead.
class Watchdog
{
public:
    // Starts the countdown at once on its own thread; the object must stay in scope for as long as
    // the guarded calls run.
    Watchdog (juce::String what, double seconds)
        : name (std::move (what)),
          thread ([this, seconds] {
              std::unique_lock<std::mutex> lock (mutex);
              // The predicate copes with spurious wake-ups and with done being set before the wait
              // starts; false means the time ran out.
              if (! cv.wait_for (lock, std::chrono::duration<double> (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "HANG: %s did not return within %.0f s\n", name.toRawUTF8(), seconds);
                  std::fflush (stderr);
                  // Ends the process without running destructors or exit handlers, which could
                  // themselves wait for the stuck thread.
                  std::_Exit (3);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            // Setting done under the mutex keeps the change from slipping between the waiter's
            // check and its sleep, where the notification would be lost.
            std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        cv.notify_all();
        // The thread uses the other members, so it has to finish before they are destroyed.
        thread.join();
    }

private:
    juce::String name;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    // Must stay the last member: members are initialised in declaration order, and the thread uses
    // the mutex, the condition variable and done as soon as it starts.
    std::thread thread;
};

// A WAV header claiming `frames` frames; only the first few kilobytes of data are present
// (a reader fills the rest with silence).
juce::MemoryBlock rawWav (int channels, int bits, int formatTag, int frames, juce::uint32 rate = 44100)
{
    juce::MemoryOutputStream out;
    // Whole bytes, rounded down: 2 channels of 12 bits give 3, 2 channels of 4 bits give 1, and 0
    // bits give 0, which leaves the data chunk empty.
    const int frameBytes = channels * bits / 8;
    // The product is formed in 64 bits and then cut to the header's 32-bit size field. 3000
    // channels of 16 bits claim 6000 * 48000 = 288000000 bytes.
    const auto dataBytes = (juce::uint32) ((juce::int64) frames * frameBytes);
    out.write ("RIFF", 4);
    // The 36 bytes are the WAVE tag (4), the whole fmt chunk (8 + 16) and the data chunk's id and
    // size (8).
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * (juce::uint32) frameBytes));
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (juce::uint32 i = 0; i < juce::jmin (dataBytes, (juce::uint32) 4096); ++i)
        out.writeByte ((char) (i * 37));
    return out.getMemoryBlock();
}

// An AIFF with the sound data chunk before or after the common chunk (JUCE only derives the
// length from the data chunk when the common chunk came first).
juce::MemoryBlock rawAiff (int channels, int bits, int frames, bool dataFirst)
{
    // Rounded down as in rawWav: one channel of 4 bits gives 0 bytes per frame, so that file
    // claims 48000 frames but has no sound data.
    const int frameBytes = (channels * bits) >> 3;
    const auto dataBytes = (juce::uint32) ((juce::int64) frames * frameBytes);

    juce::MemoryOutputStream comm;
    comm.write ("COMM", 4);
    // 18 bytes: channels (2), frames (4), bits (2) and the sample rate (10).
    comm.writeIntBigEndian (18);
    comm.writeShortBigEndian ((short) channels);
    comm.writeIntBigEndian (frames);
    comm.writeShortBigEndian ((short) bits);
    // AIFF stores the sample rate as a ten-byte extended float, so the bytes are written out
    // directly.
    const juce::uint8 rate44100[10] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.write (rate44100, 10);

    juce::MemoryOutputStream ssnd;
    ssnd.write ("SSND", 4);
    // The extra 8 bytes are the offset and block size fields, both written as zero below.
    ssnd.writeIntBigEndian ((int) (dataBytes + 8));
    ssnd.writeIntBigEndian (0);
    ssnd.writeIntBigEndian (0);
    // Data first, the chunk is complete so that the common chunk after it is found.
    const auto present = dataFirst ? dataBytes : juce::jmin (dataBytes, (juce::uint32) 4096);
    for (juce::uint32 i = 0; i < present; ++i)
        ssnd.writeByte ((char) (i * 37));

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // Counts the AIFF tag (4), the common chunk, the 16 bytes in front of the samples and the
    // claimed sample bytes, even when fewer are present.
    out.writeIntBigEndian ((int) (4 + comm.getDataSize() + 16 + dataBytes));
    out.write ("AIFF", 4);
    if (dataFirst)
    {
        out << ssnd.getMemoryBlock();
        out << comm.getMemoryBlock();
    }
    else
    {
        out << comm.getMemoryBlock();
        out << ssnd.getMemoryBlock();
    }
    return out.getMemoryBlock();
}

// One generated file; the name serves as file name and as trace text, so its extension has to
// match the data.
struct HeaderCase
{
    const char* name;
    juce::MemoryBlock data;
    bool readable;
};

// The cases sit on both sides of what is accepted: 65 channels are refused while 64 are read, and
// 0, 4, 12 and 40 bits are refused while 8, 24 and 32 are read.
std::vector<HeaderCase> headerCases()
{
    const int frames = 48000;
    return {
        { "wav 3000 channels of 16 bits.wav",  rawWav (3000, 16, 1, frames), false }, // 6000-byte frame
        { "wav 1441 channels of 32 bits.wav",  rawWav (1441, 32, 1, frames), false }, // 5764-byte frame
        { "wav 1441 float channels.wav",       rawWav (1441, 32, 3, frames), false },
        { "wav 65 channels.wav",               rawWav (65, 16, 1, frames),   false },
        { "wav 12 bits.wav",                   rawWav (2, 12, 1, frames),    false },
        { "wav 4 bits.wav",                    rawWav (2, 4, 1, frames),     false },
        { "wav 0 bits.wav",                    rawWav (2, 0, 1, frames),     false },
        { "wav 40 bits.wav",                   rawWav (1, 40, 1, frames),    false },
        { "aiff 0 bits, data first.aiff",      rawAiff (1, 0, frames, true),   false },
        { "aiff 0 bits.aiff",                  rawAiff (2, 0, frames, false),  false },
        { "aiff 4 bits, data first.aiff",      rawAiff (1, 4, frames, true),   false },
        { "aiff 3000 channels.aiff",           rawAiff (3000, 16, frames, false), false },
        { "aiff 1441 channels of 32 bits.aiff", rawAiff (1441, 32, frames, false), false },
        { "aiff 40 bits.aiff",                 rawAiff (1, 40, frames, false), false },
        // The widest and narrowest headers still read.
        { "wav 64 channels of 32 bits.wav",    rawWav (64, 32, 1, frames),   true },
        { "wav 1 channel of 8 bits.wav",       rawWav (1, 8, 1, frames),     true },
        { "wav 64 float channels.wav",         rawWav (64, 32, 3, frames),   true },
        { "aiff 64 channels of 24 bits.aiff",  rawAiff (64, 24, frames, false), true },
        { "aiff 8 bits, data first.aiff",      rawAiff (2, 8, frames, true),  true },
    };
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    // The steady clock is not moved by changes to the system time, so the limits compare true
    // elapsed time.
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

using LibraryFolder = qltest::EmptyLibrary;
}

TEST (AudioFileHeaders, ExtremeHeadersAreRefusedQuicklyAsReferenceAndSample)
{
    auto dir = qltest::scratchFolder ("headers");
    QueldProcessor p;
    p.session = ql::Session();

    for (const auto& c : headerCases())
    {
        SCOPED_TRACE (c.name);
        auto file = dir.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.data.getData(), c.data.getSize()));
        // One watchdog for each file: it is destroyed at the end of the loop body, so it also
        // covers the call to analyseReferenceFile below.
        Watchdog dog (c.name, 60.0);

        const auto start = std::chrono::steady_clock::now();
        const auto analysis = ql::analyseAudioFile (file);
        const auto sample = ql::syn::loadSample (file.getFullPathName());
        const double ms = millisecondsSince (start);

        EXPECT_EQ (analysis.valid, c.readable);
        EXPECT_EQ (sample != nullptr, c.readable);
        if (! c.readable)
        {
            EXPECT_LT (ms, 1000.0) << "a refusal reads only the header";
            // A refused reference must leave the session as it was: no new undo step and the same
            // ref, so both are noted before the call.
            const auto undo = p.undoStack.size();
            const auto ref = p.session.ref;
            EXPECT_FALSE (p.analyseReferenceFile (file));
            EXPECT_EQ (p.undoStack.size(), undo);
            EXPECT_EQ (p.session.ref, ref);
        }
        else
        {
            // The length follows the header's 48000 frames plus 4 extra samples, even for the WAV
            // cases, where at most 4096 bytes of data exist.
            EXPECT_EQ (sample->audio.getNumSamples(), 48000 + 4);
            EXPECT_TRUE (allFinite (sample->audio));
        }
    }
}

TEST_F (LibraryFolder, ExtremeHeadersAreRefusedThroughTheSoundArrowsAndARestoredState)
{
    juce::StringArray refused;
    for (const auto& c : headerCases())
    {
        // Readable files are left out, so that every library file in the list has to fail to load.
        if (c.readable)
            continue;
        auto file = root.getChildFile ("Plucks").getChildFile (c.name);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (c.data.getData(), c.data.getSize()));
        refused.add (file.getFullPathName());
    }

    QueldProcessor p;
    p.session.tracks[0].sound = {};
    const auto list = p.soundSourceList (0);
    // Five entries come on top of the library files. With the 14 refused cases the list has 19.
    ASSERT_EQ (list.size(), 5u + (size_t) refused.size());

    // The arrows step onto every library file in turn; each one is loaded for playback.
    for (size_t i = 0; i < (size_t) refused.size(); ++i)
    {
        Watchdog dog ("sound arrows, step " + juce::String ((int) i), 60.0);
        const auto start = std::chrono::steady_clock::now();
        // From the default sound, a step of 5 passes the other entries and lands on the first
        // file; after that, steps of 1 visit the rest.
        p.cycleSoundSource (0, i == 0 ? 5 : 1);
        const double ms = millisecondsSince (start);

        const auto& sound = p.session.tracks[0].sound;
        ASSERT_EQ (sound.ssrc, 1);
        SCOPED_TRACE (sound.sname.toStdString());
        // The file stays selected although it cannot be loaded, and asking for its sample gives
        // null.
        EXPECT_EQ (p.getCachedSample (sound), nullptr);
        EXPECT_LT (ms, 1500.0);
    }

    // A state naming such a sample restores without loading it.
    for (const auto& path : refused)
    {
        SCOPED_TRACE (path.toStdString());
        // A separate processor writes the state, so the restored one gets the path through the
        // blob alone.
        QueldProcessor source;
        source.session.tracks[3].sound = { 1, 0, path, "bad" };
        juce::MemoryBlock blob;
        source.getStateInformation (blob);

        Watchdog dog ("restored state naming " + path, 60.0);
        // Built under the watchdog but before the clock starts, so the time limit applies to the
        // restore and not to construction.
        QueldProcessor restored;
        const auto start = std::chrono::steady_clock::now();
        restored.setStateInformation (blob.getData(), (int) blob.getSize());
        const double ms = millisecondsSince (start);
        // The path survives the restore even though its file yields no sample.
        EXPECT_EQ (restored.session.tracks[3].sound.spath, path);
        EXPECT_EQ (restored.getCachedSample (restored.session.tracks[3].sound), nullptr);
        EXPECT_LT (ms, 2000.0);
    }
}

TEST (AudioFileSamples, HugeFiniteSamplesAreBoundedForReferenceAndSample)
{
    auto dir = qltest::scratchFolder ("huge-samples");
    auto file = dir.getChildFile ("huge.wav");
    // Both channels at the float limit: their sum overflows, and so does any gain applied.
    auto audio = qltest::makeBuffer (2, 48000, [] (int, int i) {
        // Blocks of 100 samples alternate: even blocks hold 3.0e38; odd ones hold -3.0e38 where i
        // divides by 7 and 0.25 elsewhere. So sample 0 is huge, 105 is hugely negative and 101 is
        // ordinary.
        return (i / 100) % 2 == 0 ? 3.0e38f : (i % 7 == 0 ? -3.0e38f : 0.25f);
    });
    ASSERT_TRUE (qltest::writeAudioFile (file, "wav", audio, 48000.0, 32));

    const auto sample = ql::syn::loadSample (file.getFullPathName());
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (allFinite (sample->audio));
    EXPECT_LE (sample->audio.getMagnitude (0, sample->audio.getNumSamples()), 16.0f);
    // Values beyond the limit become 16 or -16 with their sign kept, while the ordinary 0.25 comes
    // through unchanged.
    EXPECT_EQ (sample->audio.getSample (0, 0), 16.0f);
    EXPECT_EQ (sample->audio.getSample (1, 105), -16.0f);
    EXPECT_EQ (sample->audio.getSample (0, 101), 0.25f);

    const auto a = ql::analyseAudioFile (file);
    ASSERT_TRUE (a.valid);
    for (double v : { (double) a.brightness, (double) a.energy, a.keyConfidence, a.bpm })
        EXPECT_TRUE (std::isfinite (v));
    for (float g : a.groove)
        EXPECT_TRUE (std::isfinite (g));
    for (float v : a.overview)
        EXPECT_TRUE (std::isfinite (v) && v <= 16.0f);
    // The first overview point covers samples at the float limit, so it must sit exactly at the
    // bound.
    EXPECT_EQ (a.overview[0], 16.0f);

    QueldProcessor p;
    p.session = ql::Session();
    ASSERT_TRUE (p.analyseReferenceFile (file));
    // The analysis also sets these two parameters, so a non-finite result would spread from the
    // file into them.
    for (const char* id : { "moodx", "moody" })
    {
        const float v = p.parameters.getRawParameterValue (id)->load();
        EXPECT_TRUE (std::isfinite (v)) << id;
    }
    // moodx has to land within 0.05 to 0.95; the 1.0e-6 allows for float rounding.
    EXPECT_GE (p.parameters.getRawParameterValue ("moodx")->load(), 0.05f - 1.0e-6f);
    EXPECT_LE (p.parameters.getRawParameterValue ("moodx")->load(), 0.95f + 1.0e-6f);
    for (float g : p.session.groove)
        EXPECT_TRUE (std::isfinite (g));
}
