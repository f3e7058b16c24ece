/*
 * Checks how audio files on disk become playable samples and where their root note comes from. The
 * first tests pin the two sources of that note on their own: text in a file name, and pitch found
 * in the audio. The later ones write files into a scratch folder, pass their paths to loadSample
 * and inspect the result, which is null for a refused file. Together they fix the order of name,
 * then pitch, then 60. The last test goes through a QueldProcessor, whose cache keeps failures as
 * well as sounds.
 */
#include "tests/TestSupport.h"
#include "tests/AudioTestFiles.h"
#include "processor/SampleLoader.h"

#include <cmath>
#include <limits>

#ifndef _WIN32
 #include <sys/stat.h>
#endif

using ql::syn::loadSample;

TEST (SampleLoader, RootNoteFromFileNames)
{
    struct Case { const char* name; int note; };
    // C4 is 60, so a name gives 12 * (octave + 1) + semitone: f#2 is 12 * 3 + 6 = 42. A letter
    // touching the note spoils it (ABC4, e2b), the last of several notes wins (C4_then_D5 gives
    // 74), and G#9 would be 128, above the MIDI limit of 127, so it gives -1.
    const Case cases[] = {
        { "Pluck C4", 60 },       { "pad_f#2_warm", 42 },   { "Bb3 lead", 58 },
        { "Keys C10", -1 },       { "ABC4", -1 },           { "Vox_A3_dry", 57 },
        { "E2 Bass", 40 },        { "bass_e2b", -1 },       { "Pad_C#3", 49 },
        { "kick", -1 },           { "C4_then_D5", 74 },     { "G9", 127 },
        { "G#9", -1 },            { "C-1 x", -1 },          { "C0", 12 },
        { "lead-eb4", 63 },       { "Ab", -1 },             { "", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ql::syn::rootNoteFromFileName (c.name), c.note) << c.name;
}

TEST (SampleLoader, RootNoteFromTonesAtSeveralRates)
{
    struct Case { double hz; double rate; int note; };
    // Expected notes follow 69 + 12 * log2 (hz / 440): 110 Hz is two octaves below 440, so 69 - 24
    // = 45. The rates vary so that a detector ignoring its rate argument would fail.
    const Case cases[] = {
        { 440.0, 48000.0, 69 },  { 110.0, 44100.0, 45 },  { 261.63, 22050.0, 60 },
        { 82.41, 96000.0, 40 },  { 880.0, 44100.0, 81 },  { 146.83, 48000.0, 50 },
    };
    for (const auto& c : cases)
    {
        auto tone = qltest::makeTone (c.hz, c.rate, 1.0);
        EXPECT_EQ (ql::syn::detectRootNote (tone, c.rate), c.note) << c.hz << " Hz at " << c.rate;
    }

    juce::AudioBuffer<float> silent (1, 48000);
    silent.clear();
    EXPECT_EQ (ql::syn::detectRootNote (silent, 48000.0), -1);

    // One frame short of 4096, even a clear 440 Hz tone must give -1, so a caller needs another
    // note to fall back on for short sounds.
    auto shortTone = qltest::makeTone (440.0, 48000.0, 4095.0 / 48000.0);
    // Seconds times rate could round to another count, and the next check would then test the
    // wrong length.
    ASSERT_EQ (shortTone.getNumSamples(), 4095);
    EXPECT_EQ (ql::syn::detectRootNote (shortTone, 48000.0), -1);
}

TEST (SampleLoader, LoadsAtMostTwentySecondsWithFourZeros)
{
    auto dir = qltest::scratchFolder ("sample-long");
    auto file = dir.getChildFile ("Long C3.wav");
    // The channels differ in level and shape, so swapping or mixing them would show in the samples
    // read back below.
    auto audio = qltest::makeBuffer (2, 44100 * 45, [] (int c, int i) { return c == 0 ? 0.25f : (i % 2 ? 0.5f : -0.5f); });
    ASSERT_TRUE (qltest::writeAudioFile (file, "wav", audio, 44100.0));

    auto s = loadSample (file.getFullPathName());
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->audio.getNumChannels(), 2);
    // 20 s * 44100 Hz = 882000 frames are kept of the 45 s written, and four more follow them.
    EXPECT_EQ (s->audio.getNumSamples(), 882000 + 4);
    EXPECT_DOUBLE_EQ (s->sampleRate, 44100.0);
    EXPECT_EQ (s->rootNote, 48);
    EXPECT_EQ (s->name, "Long C3");
    EXPECT_EQ (s->path, file.getFullPathName());
    // The last kept frame still has its full level: the cut is not faded out.
    EXPECT_NEAR (s->audio.getSample (0, 881999), 0.25f, 1.0e-3f);
    EXPECT_NEAR (std::abs (s->audio.getSample (1, 881999)), 0.5f, 1.0e-3f);
    // The padding counts in getNumSamples(), so the real audio ends four frames before the buffer
    // does. The zeros must be exact in both channels.
    for (int c = 0; c < 2; ++c)
        for (int i = 882000; i < 882004; ++i)
            EXPECT_EQ (s->audio.getSample (c, i), 0.0f);
}

TEST (SampleLoader, ChannelLayouts)
{
    auto dir = qltest::scratchFolder ("sample-channels");

    auto mono = dir.getChildFile ("mono.wav");
    ASSERT_TRUE (qltest::writeAudioFile (mono, "wav", qltest::makeTone (220.0, 48000.0, 0.5), 48000.0));
    auto m = loadSample (mono.getFullPathName());
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->audio.getNumSamples(), 24000 + 4);
    // A mono file fills both output channels with the same samples, so the comparison can be exact
    // and channel 1 can be read whatever the source layout was.
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (m->audio.getSample (0, i), m->audio.getSample (1, i));
    EXPECT_EQ (m->rootNote, 57); // no name: tuned from its pitch (A3)

    auto three = dir.getChildFile ("three.wav");
    // The channels hold 0.1, 0.2 and 0.3. Reading back 0.1 and 0.2 shows that the first two are
    // taken as they are, with nothing of the third mixed in.
    ASSERT_TRUE (qltest::writeAudioFile (three, "wav",
                                         qltest::makeBuffer (3, 8000, [] (int c, int) { return 0.1f * (float) (c + 1); }),
                                         48000.0));
    auto t = loadSample (three.getFullPathName());
    ASSERT_NE (t, nullptr);
    EXPECT_NEAR (t->audio.getSample (0, 100), 0.1f, 1.0e-3f);
    EXPECT_NEAR (t->audio.getSample (1, 100), 0.2f, 1.0e-3f);
    EXPECT_EQ (t->rootNote, 60); // neither name nor pitch
}

TEST (SampleLoader, ReadsEveryLibraryFormat)
{
    auto dir = qltest::scratchFolder ("sample-formats");
    const auto tone = qltest::makeTone (440.0, 44100.0, 1.0);
    for (auto* format : { "wav", "aiff", "flac", "ogg" })
    {
        auto file = dir.getChildFile (juce::String ("tone.") + format);
        ASSERT_TRUE (qltest::writeAudioFile (file, format, tone, 44100.0)) << format;
        auto s = loadSample (file.getFullPathName());
        ASSERT_NE (s, nullptr) << format;
        EXPECT_DOUBLE_EQ (s->sampleRate, 44100.0) << format;
        // A lossy codec may not return the exact frame count, so the length may be up to 2048
        // frames away from 44104.
        EXPECT_NEAR (s->audio.getNumSamples(), 44100 + 4, 2048) << format;
        // The name "tone" holds no note, so 69 has to come from the decoded audio, which makes
        // this a check of the content too.
        EXPECT_EQ (s->rootNote, 69) << format;
    }

    // Extensions count in any letter case.
    auto upper = dir.getChildFile ("KICK.WAV");
    ASSERT_TRUE (qltest::writeAudioFile (upper, "wav", tone, 44100.0));
    EXPECT_NE (loadSample (upper.getFullPathName()), nullptr);

    auto mp3 = dir.getChildFile ("silence.mp3");
    ASSERT_TRUE (qltest::writeSilentMp3 (mp3, 120));
    auto s = loadSample (mp3.getFullPathName());
    ASSERT_NE (s, nullptr);
    EXPECT_DOUBLE_EQ (s->sampleRate, 44100.0);
    // The length has only a lower bound: more than one second must be decoded, so a loader that
    // stopped early would fail here.
    EXPECT_GT (s->audio.getNumSamples(), 44100);
    EXPECT_EQ (s->audio.getMagnitude (0, s->audio.getNumSamples()), 0.0f);
}

TEST (SampleLoader, RefusesBadFiles)
{
    auto dir = qltest::scratchFolder ("sample-bad");

    auto empty = dir.getChildFile ("empty.wav");
    // The extension is right and the file exists, so only its content can lead to the refusal.
    ASSERT_TRUE (empty.replaceWithText (""));
    EXPECT_EQ (loadSample (empty.getFullPathName()), nullptr);

    auto junk = dir.getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("RIFF\x10\x00\x00\x00WAVEnot really audio at all"));
    EXPECT_EQ (loadSample (junk.getFullPathName()), nullptr);

    auto zeroRate = dir.getChildFile ("zero.wav");
    ASSERT_TRUE (qltest::writeRawWav (zeroRate, 0, 1, 48000));
    EXPECT_EQ (loadSample (zeroRate.getFullPathName()), nullptr);

    auto hugeRate = dir.getChildFile ("huge.wav");
    // At this rate the limit of twenty seconds would come to 40 billion frames, far more than an
    // int can count, so the rate itself needs an upper bound.
    ASSERT_TRUE (qltest::writeRawWav (hugeRate, 2000000000u, 1, 48000));
    EXPECT_EQ (loadSample (hugeRate.getFullPathName()), nullptr);

    auto noFrames = dir.getChildFile ("noframes.wav");
    ASSERT_TRUE (qltest::writeRawWav (noFrames, 48000, 2, 0));
    EXPECT_EQ (loadSample (noFrames.getFullPathName()), nullptr);

    // A folder can carry an audio extension, so neither the name nor mere existence shows that a
    // path can be read as a file.
    auto folder = dir.getChildFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (loadSample (folder.getFullPathName()), nullptr);

    EXPECT_EQ (loadSample (dir.getChildFile ("missing.wav").getFullPathName()), nullptr);
    EXPECT_EQ (loadSample ("relative/path.wav"), nullptr);
    EXPECT_EQ (loadSample (""), nullptr);

#ifndef _WIN32
    // A named pipe would block a reader forever.
    auto fifo = dir.getChildFile ("pipe.wav");
    // The owner may read and write the pipe, so the refusal cannot come from missing permission.
    // No writer ever opens it, so a loader that tried to read it would hang the test run.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (loadSample (fifo.getFullPathName()), nullptr);
#endif
}

TEST (SampleLoader, NonFiniteSamplesBecomeZero)
{
    auto dir = qltest::scratchFolder ("sample-nan");
    auto file = dir.getChildFile ("nan.wav");
    auto audio = qltest::makeBuffer (2, 6000, [] (int, int i) {
        if (i == 10) return std::numeric_limits<float>::quiet_NaN();
        if (i == 11) return std::numeric_limits<float>::infinity();
        return 0.1f;
    });
    // 32 bits are requested because integer samples of 16 or 24 bits cannot hold NaN or infinity.
    ASSERT_TRUE (qltest::writeAudioFile (file, "wav", audio, 48000.0, 32));

    auto s = loadSample (file.getFullPathName());
    ASSERT_NE (s, nullptr);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (s->audio.getSample (c, 10), 0.0f);
        EXPECT_EQ (s->audio.getSample (c, 11), 0.0f);
        // The neighbouring frame keeps its value: only the bad samples are replaced, not the block
        // around them.
        EXPECT_FLOAT_EQ (s->audio.getSample (c, 12), 0.1f);
    }
}

TEST (SampleLoader, CacheRemembersFailures)
{
    qltest::freshUserData();
    QueldProcessor p;
    auto dir = qltest::scratchFolder ("sample-cache");
    auto corrupt = dir.getChildFile ("broken.wav");
    ASSERT_TRUE (corrupt.replaceWithText ("RIFF\x24\x00\x00\x00WAVEfmt "));
    auto good = dir.getChildFile ("Bell G4.wav");
    ASSERT_TRUE (qltest::writeAudioFile (good, "wav", qltest::makeTone (392.0, 48000.0, 0.5), 48000.0));

    ql::TrackSound broken { 1, 0, corrupt.getFullPathName(), "broken" };
    EXPECT_EQ (p.getCachedSample (broken), nullptr);
    // This must come before the lookup with [], which would itself insert a null entry for a
    // missing key and so hide a failure that was never stored.
    ASSERT_EQ (p.sampleCache.count (corrupt.getFullPathName()), 1u);
    EXPECT_EQ (p.sampleCache[corrupt.getFullPathName()], nullptr);

    ql::TrackSound bell { 1, 0, good.getFullPathName(), "Bell G4" };
    const auto s = p.getCachedSample (bell);
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->rootNote, 67);
    // The same pointer is expected, not just equal audio, so a second load of the file would fail
    // here.
    EXPECT_EQ (p.getCachedSample (bell), s); // loaded once
}
