// The same music gives the same key, tempo and chords whatever the sample rate: material
// made by the test at 44.1, 48 and 96 kHz, through the reference analysis and through the
// side-chain into the listening analysis.
#include "tests/TestSupport.h"
#include "tests/AudioTestFiles.h"
#include "tests/PlaybackSupport.h"
#include "tests/ClipBuilders.h"
#include "engine/analysis/ReferenceAnalysis.h"

#include <cmath>
#include <complex>

namespace
{
constexpr double kPi = juce::MathConstants<double>::pi;
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };

double hz (int midi) { return 440.0 * std::pow (2.0, (midi - 69) / 12.0); }

int pitchClass (int n) { return ((n % 12) + 12) % 12; }

// One chord per bar (or per `beatsPerChord` beats) at 120 bpm, four chords repeating: I vi IV V
// in major, i VI iv v in minor.
// Triads in the fourth octave with four harmonics each; under them a bass below 150 Hz
// (65..124 Hz) plays the chord's root on beats 1 and 3 and its fifth on beats 2 and 4.
struct Progression
{
    int key;
    bool minor;
    int beatsPerChord = 4;

    static constexpr int degrees[4] = { 0, 5, 3, 4 };

    ql::Chord chordOfBar (int bar) const
    {
        static constexpr int major[7] = { 0, 2, 4, 5, 7, 9, 11 };
        static constexpr int minorScale[7] = { 0, 2, 3, 5, 7, 8, 10 };
        const int* scale = minor ? minorScale : major;
        const int d = degrees[bar % 4];
        const int third = (scale[(d + 2) % 7] - scale[d] + 12) % 12;
        return { pitchClass (key + scale[d]), third == 3 ? 1 : 0 };
    }

    // Rendered beat by beat with rotating phasors: the same signal as sines of t, much faster.
    juce::AudioBuffer<float> render (double rate, double seconds) const
    {
        const int frames = (int) (rate * seconds);
        juce::AudioBuffer<float> out (1, frames);
        auto* x = out.getWritePointer (0);
        const double beatLength = 0.5;

        struct Partial { std::complex<double> phasor, step; double gain; bool bass; };
        std::vector<Partial> partials;

        for (int beat = 0;; ++beat)
        {
            const int from = (int) std::ceil (beat * beatLength * rate);
            const int to = juce::jmin (frames, (int) std::ceil ((beat + 1) * beatLength * rate));
            if (from >= frames)
                break;

            const auto chord = chordOfBar (beat / beatsPerChord);
            partials.clear();
            auto add = [&] (double f, double gain, bool bass) {
                const double t0 = from / rate;
                partials.push_back ({ std::polar (1.0, 2.0 * kPi * f * t0), std::polar (1.0, 2.0 * kPi * f / rate), gain, bass });
            };
            const int root = 60 + chord.root;
            for (int tone : { root, root + (chord.quality == 1 ? 3 : 4), root + 7 })
                for (int h = 1; h <= 4; ++h)
                    add (hz (tone) * h, 0.05 / h, false);
            const double bassHz = hz (36 + (beat % 2 == 0 ? chord.root : pitchClass (chord.root + 7)));
            add (bassHz, 0.35, true);
            add (2.0 * bassHz, 0.1, true);

            for (int i = from; i < to; ++i)
            {
                const double sinceBeat = i / rate - beat * beatLength;
                const double bassEnv = std::exp (-sinceBeat * 3.0);
                double v = 0.0;
                for (auto& p : partials)
                {
                    v += p.gain * (p.bass ? bassEnv : 1.0) * p.phasor.imag();
                    p.phasor *= p.step;
                }
                x[i] = (float) v;
            }
        }
        return out;
    }
};

// Short decaying 1.5 kHz clicks; swing adds a softer click two thirds into every beat; a
// missing beat leaves one click out.
juce::AudioBuffer<float> clicks (double bpm, double rate, double seconds, bool swing = false, int missingBeat = -1)
{
    const double beat = 60.0 / bpm;
    return qltest::makeBuffer (1, (int) (rate * seconds), [=] (int, int i) {
        const double t = i / rate;
        const int n = (int) std::floor (t / beat);
        const double since = t - n * beat;
        auto click = [] (double s, double gain) {
            return s >= 0.0 ? gain * std::exp (-s * 120.0) * std::sin (2.0 * kPi * 1500.0 * s) : 0.0;
        };
        double v = n == missingBeat ? 0.0 : click (since, 0.7);
        if (swing)
            v += click (since - beat * 2.0 / 3.0, 0.3);
        return (float) v;
    });
}

juce::File writeFloatWav (const juce::File& dir, const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
{
    auto f = dir.getChildFile (name);
    EXPECT_TRUE (qltest::writeAudioFile (f, "wav", audio, rate, 32));
    return f;
}
}

TEST (AnalysisRates, ReferenceKeyIsTheSameAtEveryRateInAllKeys)
{
    auto dir = qltest::scratchFolder ("rates-key");
    for (int minor = 0; minor < 2; ++minor)
        for (int key = 0; key < 12; ++key)
        {
            const Progression music { key, minor == 1, 2 }; // all four chords in four seconds
            for (double rate : kRates)
            {
                SCOPED_TRACE ("key " + std::to_string (key) + (minor ? " minor" : " major") + " at " + std::to_string ((int) rate));
                const auto a = ql::analyseAudioFile (writeFloatWav (dir, "music.wav", music.render (rate, 4.0), rate));
                ASSERT_TRUE (a.valid);
                EXPECT_EQ (a.root, key);
                EXPECT_EQ (a.minor, minor == 1);
                EXPECT_GT (a.keyConfidence, 0.2);
            }
        }
}

TEST (AnalysisRates, ChromaOfAToneDoesNotDependOnTheRate)
{
    // Bass tones from 60 Hz up, one frame each: the strongest pitch class is the tone's own,
    // at every rate.
    ql::ChromaAnalyser analyser;
    std::vector<float> frame (4096);
    for (int note = 35; note <= 60; ++note)
        for (double rate : kRates)
        {
            for (int i = 0; i < 4096; ++i)
                frame[(size_t) i] = (float) (0.5 * std::sin (2.0 * kPi * hz (note) * i / rate));
            const auto c = analyser.chromaOfFrame (frame.data(), rate);
            const auto strongest = (int) (std::max_element (c.begin(), c.end()) - c.begin());
            EXPECT_EQ (strongest, pitchClass (note)) << "note " << note << " at " << rate;
        }
}

TEST (AnalysisRates, ClickTracksReadTheirTempoAtEveryRate)
{
    auto dir = qltest::scratchFolder ("rates-tempo");
    for (double bpm : { 70.0, 95.0, 100.0, 120.0, 140.0, 175.0 })
        for (double rate : kRates)
        {
            const auto a = ql::analyseAudioFile (writeFloatWav (dir, "clicks.wav", clicks (bpm, rate, 12.0), rate));
            ASSERT_TRUE (a.valid);
            EXPECT_EQ (a.bpm, bpm) << "at " << rate;
        }
}

TEST (AnalysisRates, SwingAndAMissingBeatKeepTheTempo)
{
    auto dir = qltest::scratchFolder ("rates-swing");
    for (double bpm : { 95.0, 120.0 })
        for (double rate : kRates)
        {
            SCOPED_TRACE (std::to_string (bpm) + " bpm at " + std::to_string ((int) rate));
            const auto swung = ql::analyseAudioFile (writeFloatWav (dir, "swing.wav", clicks (bpm, rate, 12.0, true), rate));
            EXPECT_EQ (swung.bpm, bpm);
            const auto gap = ql::analyseAudioFile (writeFloatWav (dir, "gap.wav", clicks (bpm, rate, 12.0, false, 9), rate));
            EXPECT_EQ (gap.bpm, bpm);
        }
}

namespace
{
struct Heard
{
    int root;
    bool minor;
    std::vector<ql::Chord> chords;
};

// Plays eight bars through the side-chain input of a processor prepared at the rate, with the
// host transport at 120 bpm, draining the listening queue as the editor's timer would.
Heard listenThroughTheSideChain (const Progression& music, double rate)
{
    QueldProcessor p;
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (p.setBusesLayout (layout));
    const int blockSize = 480;
    p.prepareToPlay (rate, blockSize);
    p.cancelPendingUpdate();
    p.applyEdit ([] (ql::Session& s) { s = ql::Session(); s.keyAuto = true; }, false);

    qltest::FakePlayHead head;
    p.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto audio = music.render (rate, 16.0);
    for (int pos = 0; pos + blockSize <= audio.getNumSamples(); pos += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, audio, 0, pos, blockSize);
        midi.clear();
        p.processBlock (buffer, midi);
        head.advance (blockSize, rate);
        if (p.listen.fifo.getNumReady() > 200)
            p.drainListenFifo();
    }
    p.drainListenFifo();
    p.setPlayHead (nullptr);

    EXPECT_GT (p.listen.analysisCount, 6);
    return { p.getEffectiveRoot(), p.getEffectiveMinor(),
             p.listen.chordsPerBar (p.getEffectiveRoot(), p.getEffectiveMinor(), 8) };
}
}

TEST (AnalysisRates, ListeningHearsTheSameKeyAndChordsAt44And48k)
{
    for (const auto& music : { Progression { 2, true }, Progression { 7, false }, Progression { 11, true }, Progression { 5, false } })
    {
        SCOPED_TRACE ("key " + std::to_string (music.key) + (music.minor ? " minor" : " major"));
        const auto at44 = listenThroughTheSideChain (music, 44100.0);
        const auto at48 = listenThroughTheSideChain (music, 48000.0);
        for (const auto* heard : { &at44, &at48 })
        {
            EXPECT_EQ (heard->root, music.key);
            EXPECT_EQ (heard->minor, music.minor);
            ASSERT_EQ (heard->chords.size(), 8u);
            for (int bar = 0; bar < 8; ++bar)
            {
                EXPECT_EQ (heard->chords[(size_t) bar].root, music.chordOfBar (bar).root) << "bar " << bar;
                EXPECT_EQ (heard->chords[(size_t) bar].quality, music.chordOfBar (bar).quality) << "bar " << bar;
            }
        }
    }
}

namespace
{
using qltest::note;

// Two bars of a band: kick, snare and eighth hi-hats on the drums, a bass on the roots and held
// triads on the keys, each rendered by the instrument's offline renderer at the rate and tempo,
// mixed and repeated to fill the seconds.
juce::AudioBuffer<float> band (double bpm, double rate, double seconds)
{
    auto p = std::make_unique<QueldProcessor>();
    p->hostTempoValid = false;
    p->session = ql::Session();

    std::vector<ql::Note> drums, bass, keys;
    for (int bar = 0; bar < 2; ++bar)
    {
        const double b = 4.0 * bar;
        for (double k : { 0.0, 1.5, 2.0 })
            drums.push_back (note (36, b + k, 0.25, 0.95f));
        for (double s : { 1.0, 3.0 })
            drums.push_back (note (38, b + s, 0.25, 0.85f));
        for (int e = 0; e < 8; ++e)
            drums.push_back (note (42, b + 0.5 * e, 0.25, e % 2 == 0 ? 0.7f : 0.45f));
        const int root = bar == 0 ? 45 : 41; // A minor, then F major
        bass.push_back (note (root - 12, b, 1.5, 0.9f));
        bass.push_back (note (root - 12, b + 2.0, 1.5, 0.9f));
        for (int tone : { root + 12, root + (bar == 0 ? 15 : 16), root + 19 })
            keys.push_back (note (tone, b, 3.5, 0.6f));
    }
    std::stable_sort (drums.begin(), drums.end(), [] (const ql::Note& a, const ql::Note& b) { return a.start < b.start; });

    const juce::AudioBuffer<float> parts[] = {
        p->renderClipOffline (2, qltest::clip (2, drums), rate, bpm, false, false),
        p->renderClipOffline (1, qltest::clip (2, bass), rate, bpm, false, false),
        p->renderClipOffline (3, qltest::clip (2, keys), rate, bpm, false, false),
    };
    const int loop = parts[0].getNumSamples();
    juce::AudioBuffer<float> out (2, (int) (rate * seconds));
    for (int ch = 0; ch < 2; ++ch)
    {
        float* y = out.getWritePointer (ch);
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            float v = 0.0f;
            for (const auto& part : parts)
                v += part.getSample (ch, i % loop);
            y[i] = v;
        }
    }
    return out;
}
}

TEST (AnalysisRates, ABandReadsTheSameAtEveryRate)
{
    // Tempo, and the brightness, energy and groove of the same envelope: the hi-hats' eighths
    // make 84 bpm read as 168, alike at every rate.
    qltest::freshUserData();
    auto dir = qltest::scratchFolder ("rates-band");
    for (double bpm : { 84.0, 96.0, 108.0, 124.0, 137.0 })
    {
        ql::ReferenceAnalysis read[3];
        for (int r = 0; r < 3; ++r)
        {
            read[r] = ql::analyseAudioFile (writeFloatWav (dir, "band.wav", band (bpm, kRates[r], 16.0), kRates[r]));
            ASSERT_TRUE (read[r].valid);
        }
        EXPECT_EQ (read[1].bpm, bpm < 85.0 ? 2.0 * bpm : bpm);
        for (int r : { 0, 2 })
        {
            SCOPED_TRACE (std::to_string (bpm) + " bpm at " + std::to_string ((int) kRates[r]) + " against 48000");
            EXPECT_EQ (read[r].bpm, read[1].bpm);
            EXPECT_NEAR (read[r].brightness, read[1].brightness, 0.01f);
            EXPECT_NEAR (read[r].energy, read[1].energy, 0.01f);
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR (read[r].groove[k], read[1].groove[k], 0.1f) << "step " << k;
        }
    }
}
