#include "tests/TestSupport.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double kRate = 48000.0;

// Pushes one block the way the audio thread does; false when the queue is full and the block dropped.
bool pushBlock (ql::ListenState& ls, const float* samples, double beat, bool playing)
{
    if (ls.fifo.getFreeSpace() < 1)
        return false;

    // w needs a name because its destructor hands the slot to the reader, which must happen after
    // the samples are copied. A single slot cannot be split at the ring's end, so startIndex1 is
    // enough.
    const auto w = ls.fifo.write (1);
    auto& b = ls.blocks[(size_t) w.startIndex1];
    b.beat = beat;
    b.playing = playing;
    b.count = ql::ListenBlock::kSize;
    std::copy (samples, samples + ql::ListenBlock::kSize, b.samples);
    return true;
}

bool pushConstant (ql::ListenState& ls, float value, double beat = 0.0, bool playing = true)
{
    float s[ql::ListenBlock::kSize];
    std::fill (std::begin (s), std::end (s), value);
    return pushBlock (ls, s, beat, playing);
}

// Twelve semitones double the frequency, so note 81 gives 880 Hz and note 60 about 261.6 Hz.
double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Sums harmonic tones (fundamental plus two quieter partials) of the given MIDI notes.
struct ToneSource
{
    // Carried from call to call, so successive blocks of the same notes join without a step in the
    // waveform.
    double phase = 0.0; // in samples

    void render (const std::vector<int>& notes, float* out, int n, int harmonics)
    {
        for (int i = 0; i < n; ++i)
        {
            const double t = (phase + i) / kRate;
            double v = 0.0;
            for (int note : notes)
                for (int h = 1; h <= harmonics; ++h)
                    v += std::sin (2.0 * juce::MathConstants<double>::pi * midiToHz (note) * h * t) / (h * h);
            // Partial h has strength 1 / (h * h), so a triad with three partials stays below 0.1 *
            // 3 * (1 + 1/4 + 1/9), about 0.41.
            out[i] = (float) (0.1 * v);
        }
        phase += n;
    }
};

// Plays one chord per bar at 120 bpm into the processor's queue, draining as the editor's timer would.
void playBars (QueldProcessor& p, const std::vector<std::vector<int>>& chordPerBar, int harmonics)
{
    // A beat is 24000 samples and a bar 96000, or 187.5 blocks, so a block can straddle two bars;
    // it then takes the chord of the bar it starts in.
    const double samplesPerBeat = kRate * 60.0 / 120.0;
    const auto barSamples = (juce::int64) (samplesPerBeat * 4.0);
    ToneSource src;
    float block[ql::ListenBlock::kSize];
    juce::int64 pos = 0;
    const auto total = barSamples * (juce::int64) chordPerBar.size();

    // Only whole blocks are pushed, which also keeps bar below chordPerBar.size().
    while (pos + ql::ListenBlock::kSize <= total)
    {
        const auto bar = (size_t) (pos / barSamples);
        src.render (chordPerBar[bar], block, ql::ListenBlock::kSize, harmonics);
        if (! pushBlock (p.listen, block, (double) pos / samplesPerBeat, true))
        {
            // The queue is full here, and draining makes room for the second try. A failed
            // assertion leaves only this helper; the calling test goes on.
            p.drainListenFifo();
            ASSERT_TRUE (pushBlock (p.listen, block, (double) pos / samplesPerBeat, true));
        }
        pos += ql::ListenBlock::kSize;
    }
    p.drainListenFifo();
}

std::vector<int> triad (int root, bool minor) { return { root, root + (minor ? 3 : 4), root + 7 }; }

// Moves the profile's first entry to pitch class root, wrapping past 11: with root 2, profile[0]
// goes to index 2 and profile[11] to (2 + 11) % 12 = 1.
std::array<double, 12> rotated (const double* profile, int root)
{
    std::array<double, 12> c {};
    for (int k = 0; k < 12; ++k)
        c[(size_t) ((root + k) % 12)] = profile[k];
    return c;
}
}

TEST (ListenKey, RotatedProfilesGiveTheirKey)
{
    for (int minor = 0; minor < 2; ++minor)
        for (int root = 0; root < 12; ++root)
        {
            const auto c = rotated (minor ? ql::kMinorKeyProfile : ql::kMajorKeyProfile, root);
            // r and conf start at values the checks below reject, so an output left unwritten is
            // noticed.
            int r = -1; bool m = false; double conf = -1.0;
            ql::detectKey (c.data(), r, m, conf);
            EXPECT_EQ (r, root) << "minor " << minor;
            EXPECT_EQ (m, minor == 1) << "root " << root;
            // A detected key must exceed 0.25 to be usable, as UsableDetectionThresholds checks,
            // so a perfect profile has to clear it.
            EXPECT_GT (conf, 0.25);
            EXPECT_NEAR (ql::keyCorrelation (c.data(), minor ? ql::kMinorKeyProfile : ql::kMajorKeyProfile, root), 1.0, 1e-9);
        }
}

TEST (ListenKey, SilenceAndTies)
{
    const double zeros[12] = {};
    // The outputs start away from the expected answer, A minor with confidence 0, so silence must
    // write all three.
    int r = 0; bool m = false; double conf = 1.0;
    ql::detectKey (zeros, r, m, conf);
    EXPECT_EQ (r, 9);
    EXPECT_TRUE (m);
    EXPECT_EQ (conf, 0.0);

    // A flat chroma correlates 0 with every key: the first candidate (C major) is kept.
    double flat[12];
    std::fill (std::begin (flat), std::end (flat), 1.0);
    ql::detectKey (flat, r, m, conf);
    EXPECT_EQ (r, 0);
    EXPECT_FALSE (m);
    EXPECT_EQ (conf, 0.0);
}

TEST (ListenChroma, TriadPeaksAndSilentFrame)
{
    ql::ChromaAnalyser a;
    // Symmetric Hann: ends at 0, middle near 1.
    EXPECT_FLOAT_EQ (a.window->data[0], 0.0f);
    EXPECT_NEAR (a.window->data[4095], 0.0f, 1e-6f);
    EXPECT_NEAR (a.window->data[2048], 1.0f, 1e-5f);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (a.window->data) % 32, 0u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (a.work->data) % 32, 0u);

    std::vector<float> frame (4096);
    ToneSource src;
    src.render ({ 60, 64, 67 }, frame.data(), 4096, 1);
    const auto c = a.chromaOfFrame (frame.data(), kRate);

    // The strongest of the nine pitch classes outside the C major triad; each chord tone must beat
    // it by 0.2.
    double maxOther = 0.0;
    for (int k = 0; k < 12; ++k)
        if (k != 0 && k != 4 && k != 7)
            maxOther = std::max (maxOther, c[(size_t) k]);
    for (int k : { 0, 4, 7 })
        EXPECT_GT (c[(size_t) k], maxOther + 0.2) << k;
    EXPECT_DOUBLE_EQ (*std::max_element (c.begin(), c.end()), 1.0);

    // A silent frame gives zeros, not a division by zero.
    std::vector<float> silent (4096, 0.0f);
    for (double v : a.chromaOfFrame (silent.data(), kRate))
        EXPECT_EQ (v, 0.0);
}

TEST (ListenChords, FitChordIsDiatonicAndNeverDiminished)
{
    // a, b and c are the pitch classes given energy; root and quality are the expected chord.
    // Quality 0 is major, 1 minor and 2 diminished.
    struct Case { int a, b, c; int key; bool minor; int root, quality; };
    const Case cases[] = {
        { 2, 5, 9, 0, false, 2, 1 },  // Dm in C
        { 4, 7, 11, 0, false, 4, 1 }, // Em in C
        { 5, 9, 0, 0, false, 5, 0 },  // F in C
        { 7, 11, 2, 0, false, 7, 0 }, // G in C
        { 9, 0, 4, 9, true, 9, 1 },   // Am in A minor
        { 0, 4, 7, 9, true, 0, 0 },   // C in A minor
    };
    for (const auto& tc : cases)
    {
        double chroma[12] = {};
        chroma[tc.a] = chroma[tc.b] = chroma[tc.c] = 1.0;
        const auto ch = ql::fitChord (chroma, tc.key, tc.minor);
        EXPECT_EQ (ch.root, tc.root);
        EXPECT_EQ (ch.quality, tc.quality);
    }

    // B diminished tones in C major: never answered with a diminished chord.
    double bdim[12] = {};
    bdim[11] = bdim[2] = bdim[5] = 1.0;
    EXPECT_NE (ql::fitChord (bdim, 0, false).quality, 2);

    // No energy: the tonic.
    const double zeros[12] = {};
    const auto t = ql::fitChord (zeros, 9, true);
    EXPECT_EQ (t.root, 9);
    EXPECT_EQ (t.quality, 1);
}

TEST (ListenState, FramesBarsAndQuietBlocks)
{
    QueldProcessor p;
    auto& ls = p.listen;

    // Eight loud blocks make one frame; its bar comes from the first block's beat.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (pushConstant (ls, 0.5f, -1.0 + i * 0.01, true));
    // Read between the pushes and the drain, so a change can only come from the drain.
    const int counter = p.changeCounter.load();
    p.drainListenFifo();
    EXPECT_EQ (ls.analysisCount, 1);
    // The bar is beat / 4 rounded down. Rounding -0.25 towards zero instead would give bar 0 and
    // count in slot 0.
    EXPECT_EQ (ls.barCounts[7], 1); // bar -1 wraps to slot 7
    EXPECT_NE (p.changeCounter.load(), counter);

    // Beat 32 (bar 8) lands in slot 0.
    for (int i = 0; i < 8; ++i)
        pushConstant (ls, 0.5f, 32.0 + i, true);
    p.drainListenFifo();
    // The beats run from 32 to 39 and reach into bar 9, but the frame counts once, for the bar of
    // its first block: 8 % 8 = 0.
    EXPECT_EQ (ls.barCounts[0], 1);

    // Stopped transport: chroma and count move, no bar slot does.
    int before[8];
    std::copy (std::begin (ls.barCounts), std::end (ls.barCounts), before);
    for (int i = 0; i < 8; ++i)
        pushConstant (ls, 0.5f, 8.0, false);
    p.drainListenFifo();
    EXPECT_EQ (ls.analysisCount, 3);
    EXPECT_TRUE (std::equal (std::begin (before), std::end (before), std::begin (ls.barCounts)));

    // A quiet block mid-frame discards what was gathered; the next loud block starts anew with its beat.
    for (int i = 0; i < 5; ++i)
        pushConstant (ls, 0.5f, 4.0, true);   // bar 1
    pushConstant (ls, 0.00005f, 4.0, true);
    for (int i = 0; i < 8; ++i)
        pushConstant (ls, 0.5f, 8.0, true);   // bar 2
    p.drainListenFifo();
    // The count would be 4 even if nothing were discarded, since 13 loud blocks also make just one
    // frame. The slots tell the difference: a frame begun by the five old blocks would count for
    // bar 1 and leave blocks over, while a fresh start counts for bar 2 and leaves none.
    EXPECT_EQ (ls.analysisCount, 4);
    EXPECT_EQ (ls.barCounts[1], 0);
    EXPECT_EQ (ls.barCounts[2], 1);
    EXPECT_TRUE (ls.gathered.empty());

    // A drain that completes no frame leaves the counter alone.
    const int c2 = p.changeCounter.load();
    pushConstant (ls, 0.5f, 8.0, true);
    p.drainListenFifo();
    EXPECT_EQ (p.changeCounter.load(), c2);
    EXPECT_EQ (ls.gathered.size(), 512u);
}

TEST (ListenState, LevelDecaysAndCountsCap)
{
    QueldProcessor p;
    auto& ls = p.listen;

    pushConstant (ls, 0.5f);
    p.drainListenFifo();
    EXPECT_FLOAT_EQ (ls.inputLevel, 0.5f);
    EXPECT_TRUE (p.isInputActive());

    pushConstant (ls, 0.1f);
    p.drainListenFifo();
    // Quieter input does not pull the level straight down to 0.1; it decays from 0.5 to 0.485.
    EXPECT_FLOAT_EQ (ls.inputLevel, 0.5f * 0.97f);

    // A drain that finds no block lowers the level faster, from 0.485 to 0.4365.
    const float l = ls.inputLevel;
    p.drainListenFifo(); // nothing queued
    EXPECT_FLOAT_EQ (ls.inputLevel, l * 0.9f);

    ls.inputLevel = 0.002f;
    EXPECT_FALSE (p.isInputActive());

    // 101 frames into one bar slot: its count stops at 100.
    for (int f = 0; f < 101; ++f)
    {
        for (int i = 0; i < 8; ++i)
            pushConstant (ls, 0.5f, 12.0, true);
        p.drainListenFifo();
    }
    EXPECT_EQ (ls.barCounts[3], 100);
}

TEST (ListenState, NonFiniteInputSamplesCountAsSilence)
{
    QueldProcessor p;
    auto& ls = p.listen;

    // One frame of a steady 0.5 with an infinity of each sign and a NaN among its samples.
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = { inf, -inf, std::numeric_limits<float>::quiet_NaN() };
    for (int i = 0; i < 8; ++i)
    {
        float s[ql::ListenBlock::kSize];
        std::fill (std::begin (s), std::end (s), 0.5f);
        if (i < 3)
            s[17 * i] = bad[i];
        ASSERT_TRUE (pushBlock (ls, s, 0.0, true));
    }
    p.drainListenFifo();
    EXPECT_FLOAT_EQ (ls.inputLevel, 0.5f);
    EXPECT_EQ (ls.analysisCount, 1);
    for (double c : ls.inputChroma)
        EXPECT_TRUE (std::isfinite (c));
    for (double c : ls.barChroma[0])
        EXPECT_TRUE (std::isfinite (c));

    // With the input gone, the level falls away as always.
    for (int i = 0; i < 100; ++i)
        p.drainListenFifo();
    EXPECT_FALSE (p.isInputActive());
}

TEST (ListenState, FullQueueDropsAndDrainsEverything)
{
    QueldProcessor p;
    auto& ls = p.listen;
    ASSERT_EQ (ls.blocks.size(), 256u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (ls.blocks.data()) % 32, 0u);

    int pushed = 0;
    for (int i = 0; i < 300; ++i)
        if (pushConstant (ls, 0.5f, 0.0, true))
            ++pushed;
    // One of the 256 slots stays empty so that a full queue can be told from an empty one; the
    // other 45 pushes are dropped.
    EXPECT_EQ (pushed, 255);
    EXPECT_FALSE (pushConstant (ls, 0.5f));

    p.drainListenFifo();
    EXPECT_EQ (ls.fifo.getNumReady(), 0);
    EXPECT_EQ (ls.analysisCount, 31);          // 255 = 31 frames of 8 blocks + 7 left over
    EXPECT_EQ (ls.gathered.size(), 7u * 512u);

    // The queue wraps: another full run is read as two runs of slots.
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE (pushConstant (ls, 0.5f, 0.0, true));
    // This run began at slot 255 and went on in slots 0 to 253, so a drain that read only the
    // first run would get a single block.
    p.drainListenFifo();
    EXPECT_EQ (ls.analysisCount, 63);          // (7 + 255) / 8 = 32 more
}

TEST (ListenState, UsableDetectionThresholds)
{
    QueldProcessor p;
    // The session says C major and the detection G minor, so the effective root and mode show
    // which one was chosen.
    p.session.key = 0;
    p.session.minor = false;
    auto& ls = p.listen;
    ls.detectedRoot = 7;
    ls.detectedMinor = true;

    struct Case { bool keyAuto; int count; double conf; bool usable; };
    // The first case just meets all three conditions. Each of the others breaks exactly one: too
    // few frames, a confidence not above 0.25, or keyAuto switched off.
    const Case cases[] = {
        { true, 7, 0.26, true },
        { true, 6, 0.9, false },
        { true, 7, 0.25, false },
        { false, 100, 0.9, false },
    };
    for (const auto& c : cases)
    {
        p.session.keyAuto = c.keyAuto;
        ls.analysisCount = c.count;
        ls.keyConfidence = c.conf;
        EXPECT_EQ (p.isDetectedKeyUsable(), c.usable);
        EXPECT_EQ (p.getEffectiveRoot(), c.usable ? 7 : 0);
        EXPECT_EQ (p.getEffectiveMinor(), c.usable);
    }
}

TEST (ListenState, KeyIsStoredFromTheSeventhFrame)
{
    QueldProcessor p;
    auto& ls = p.listen;
    ToneSource src;
    float block[512];
    for (int f = 0; f < 7; ++f)
    {
        for (int i = 0; i < 8; ++i)
        {
            src.render ({ 62, 66, 69 }, block, 512, 1); // D major triad
            pushBlock (ls, block, 0.0, true);
        }
        p.drainListenFifo();
        if (f < 6)
        {
            // Through the sixth frame the starting values remain, root 9 with confidence 0.
            EXPECT_EQ (ls.detectedRoot, 9);
            EXPECT_EQ (ls.keyConfidence, 0.0);
        }
    }
    EXPECT_EQ (ls.analysisCount, 7);
    EXPECT_GT (ls.keyConfidence, 0.0);
}

TEST (ListenState, ChordsPerBarNeedsEnoughBars)
{
    QueldProcessor p;
    auto& ls = p.listen;
    for (int b = 0; b < 3; ++b)
    {
        ls.barCounts[b] = 1;
        ls.barChroma[b][(b * 5) % 12] = 1.0;
    }
    // Three heard bars are too few for an answer over eight, but enough for one over two.
    EXPECT_TRUE (ls.chordsPerBar (0, false, 8).empty());
    EXPECT_EQ (ls.chordsPerBar (0, false, 2).size(), 2u);

    for (int b = 0; b < 8; ++b)
        ls.barCounts[b] = b == 6 ? 0 : 1;
    // Seven of the eight slots are heard, which is enough, and the 16 bars asked for are cut to
    // the eight slots there are.
    const auto chords = ls.chordsPerBar (2, true, 16);
    ASSERT_EQ (chords.size(), 8u);
    EXPECT_EQ (chords[6].root, 2); // unheard bar: tonic triad
    EXPECT_EQ (chords[6].quality, 1);
}

TEST (ListenState, HearsProgressionsInSeveralKeys)
{
    // I-IV-V-I twice, eight bars, in four major keys; then i-iv-v-i in A minor.
    struct Case { int root; bool minor; };
    const Case cases[] = { { 0, false }, { 7, false }, { 2, false }, { 10, false }, { 9, true } };

    for (const auto& tc : cases)
    {
        // Each key needs a new processor, because the counts build up over what a processor has
        // heard.
        QueldProcessor p;
        p.session.keyAuto = true;
        const int base = 60 + tc.root;
        // Semitones from the tonic to each bar's root. In the key with root 10, the second bar's
        // chord has root (10 + 5) % 12 = 3.
        const int deg[4] = { 0, 5, 7, 0 };
        std::vector<std::vector<int>> bars;
        for (int b = 0; b < 8; ++b)
        {
            const int r = base + deg[b % 4];
            bars.push_back (triad (r, tc.minor));
        }
        // Eight bars are 1500 blocks, far more than the queue holds, so playBars drains several
        // times on the way. The third partial of a note lies an octave and a fifth above it, so
        // the chords also carry tones outside their triad.
        playBars (p, bars, 3);

        const auto& ls = p.listen;
        EXPECT_GT (ls.analysisCount, 6);
        EXPECT_EQ (ls.detectedRoot, tc.root) << "key " << tc.root;
        EXPECT_EQ (ls.detectedMinor, tc.minor) << "key " << tc.root;
        EXPECT_TRUE (p.isDetectedKeyUsable()) << ls.keyConfidence;
        EXPECT_EQ (p.getEffectiveRoot(), tc.root);

        const auto chords = ls.chordsPerBar (tc.root, tc.minor, 8);
        ASSERT_EQ (chords.size(), 8u);
        for (int b = 0; b < 8; ++b)
        {
            EXPECT_EQ (chords[(size_t) b].root, (tc.root + deg[b % 4]) % 12) << "key " << tc.root << " bar " << b;
            EXPECT_EQ (chords[(size_t) b].quality, tc.minor ? 1 : 0) << "key " << tc.root << " bar " << b;
        }
    }
}
