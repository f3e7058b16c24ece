/*
 * Turns incoming audio into a guess at the key and at one chord per bar. drainListenFifo takes
 * queued blocks from the fifo and hands them to consumeBlocks, which joins them into frames, has
 * each analysed into a chroma (the strength of the 12 pitch classes) and adds that to decaying
 * sums for the whole input and for the current bar. The input sum feeds detectKey, and the bar
 * sums feed chordsPerBar through fitChord. The getters at the end choose between the detected key
 * and the session's own.
 */
#include "engine/analysis/ListenState.h"
#include "engine/compose/ScaleTheory.h"
#include "processor/QueldProcessor.h"

#include <cmath>
#include <complex>

namespace ql
{
// Both tables are indexed by semitones above the key root, so entry 0 is the tonic. keyCorrelation
// rotates the chroma to match and leaves these as they are.
const double kMajorKeyProfile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
const double kMinorKeyProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

//==============================================================================
ChromaAnalyser::ChromaAnalyser()
    : window (std::make_unique<AlignedFloats<(size_t) kFrameSize>>()),
      work (std::make_unique<AlignedFloats<(size_t) kFrameSize * 2>>()),
      slopeWindow (std::make_unique<AlignedFloats<(size_t) kFrameSize>>()),
      spectrum (std::make_unique<AlignedFloats<(size_t) kFrameSize * 2>>()),
      bins (std::make_unique<BinTable>())
{
    // Dividing by kFrameSize - 1 brings the Hann window to zero at both ends. slopeWindow is its
    // exact derivative per sample, which chromaOfFrame needs to locate low tones, so a change to
    // one window must be made in the other.
    const float span = (float) (kFrameSize - 1);
    for (int i = 0; i < kFrameSize; ++i)
    {
        const float phase = 2.0f * juce::MathConstants<float>::pi * (float) i / span;
        window->data[i] = 0.5f - 0.5f * std::cos (phase);
        slopeWindow->data[i] = juce::MathConstants<float>::pi / span * std::sin (phase);
    }
}

namespace
{
// The nearest pitch class of a frequency and its weight, lower the further the frequency
// lies from that semitone.
int pitchClassOf (double f, double& weight)
{
    // A fractional MIDI note number: 440 Hz gives 69, pitch class 9, with weight 1. At 450 Hz it
    // is about 69.39, so the weight falls to about 0.39; halfway between semitones it is 1/3.
    const double m = 12.0 * std::log2 (f / 440.0) + 69.0;
    const double n = std::round (m);
    weight = 1.0 / (4.0 * std::abs (m - n) + 1.0);
    return (((int) n % 12) + 12) % 12;
}
}

std::array<double, 12> ChromaAnalyser::chromaOfFrame (const float* frame, double sampleRate)
{
    std::array<double, 12> chroma {};

    // One complex transform of windowed frame + i x slope-windowed frame: both real
    // transforms follow from its bins k and N - k.
    auto* in = reinterpret_cast<std::complex<float>*> (work->data);
    auto* out = reinterpret_cast<std::complex<float>*> (spectrum->data);
    for (int i = 0; i < kFrameSize; ++i)
        in[i] = { window->data[i] * frame[i], slopeWindow->data[i] * frame[i] };

    fft.perform (in, out, false);

    const double binHz = sampleRate / (double) kFrameSize;
    // The pitch class of a narrow bin depends only on the sample rate, so the logarithms are
    // redone only when the rate changes. -1 marks bins outside 60 to 4000 Hz.
    if (bins->rate != sampleRate)
    {
        bins->rate = sampleRate;
        for (int i = kFirstResolvingBin; i < kFrameSize / 2; ++i)
        {
            const double f = (double) i * binHz;
            bins->pitchClass[i] = (f < 60.0 || f > 4000.0) ? -1 : pitchClassOf (f, bins->weight[i]);
        }
    }

    // The Hann main lobe reaches about two bins to each side, so starting at 3 keeps a constant
    // offset in the input out of the chroma.
    for (int i = 3; i < kFrameSize / 2; ++i)
    {
        const auto z = out[i];
        // With X and S the transforms of the two real inputs, out[k] is X + iS and the conjugate
        // of out[N - k] is X - iS. Half their sum is X, and their difference times -i/2 is S.
        const auto mirror = std::conj (out[kFrameSize - i]);
        const auto x = 0.5f * (z + mirror);                                // windowed frame
        const float mag = std::sqrt (x.real() * x.real() + x.imag() * x.imag());
        const double power = (double) mag * (double) mag;

        if (i >= kFirstResolvingBin)
        {
            if (bins->pitchClass[i] >= 0)
                chroma[(size_t) bins->pitchClass[i]] += power * bins->weight[i];
            continue;
        }

        // A bin wider than a semitone: the frequency of what it holds. For a steady tone every
        // bin of the window's main lobe points at the tone itself; a bin pointing outside the
        // main lobe holds no tone of its own and is left out.
        const auto slopeBin = std::complex<float> (0.0f, -0.5f) * (z - mirror); // slope-windowed frame
        const double norm = (double) x.real() * x.real() + (double) x.imag() * x.imag();
        if (! (norm > 0.0))
            continue;
        // The imaginary part of S / X is the distance from the tone to this bin in radians per
        // sample, and the next line turns it into bins. A tone at 10.4 seen from bin 10 gives an
        // offset of +0.4.
        const double slope = ((double) slopeBin.imag() * x.real() - (double) slopeBin.real() * x.imag()) / norm;
        const double offset = -slope * (double) kFrameSize / (2.0 * juce::MathConstants<double>::pi);
        // Written as a negated test so that a NaN offset is skipped too.
        if (! (std::abs (offset) <= 2.0))
            continue;
        const double f = ((double) i + offset) * binHz;
        if (f < 60.0 || f > 4000.0)
            continue;
        double weight = 0.0;
        const int pc = pitchClassOf (f, weight);
        chroma[(size_t) pc] += power * weight;
    }

    double peak = 0.0;
    for (auto v : chroma)
        peak = std::max (peak, v);

    if (! (peak > 0.0))
        return {};

    // The strongest class becomes 1 whatever the loudness, so quiet and loud frames count alike in
    // the running sums. The root lifts weaker classes: a quarter of the peak power becomes 0.5.
    for (auto& v : chroma)
        v = std::sqrt (v / peak);

    return chroma;
}

//==============================================================================
double keyCorrelation (const double* chroma, const double* profile, int root)
{
    double x[12], p[12];
    double mx = 0.0, mp = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        x[k] = chroma[(((root + k) % 12) + 12) % 12];
        p[k] = profile[k];
        mx += x[k];
        mp += p[k];
    }
    mx /= 12.0;
    mp /= 12.0;

    double sxp = 0.0, sxx = 0.0, spp = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        const double dx = x[k] - mx, dp = p[k] - mp;
        sxp += dx * dp;
        sxx += dx * dx;
        spp += dp * dp;
    }
    // Pearson correlation, from -1 to 1. The small constant makes a flat chroma give 0 instead of
    // dividing by zero.
    return sxp / std::sqrt (sxx * spp + 1e-12);
}

void detectKey (const double* chroma, int& root, bool& minor, double& confidence)
{
    // The answer for an empty chroma; its zero confidence keeps isDetectedKeyUsable from accepting
    // it.
    root = 9;
    minor = true;
    confidence = 0.0;

    double sum = 0.0;
    for (int k = 0; k < 12; ++k)
        sum += chroma[k];
    if (sum <= 1e-9)
        return;

    double best = -2.0, second = -2.0;
    for (int r = 0; r < 12; ++r)
    {
        for (int mode = 0; mode < 2; ++mode)
        {
            const double c = keyCorrelation (chroma, mode == 0 ? kMajorKeyProfile : kMinorKeyProfile, r);
            if (c > best)
            {
                root = r;
                minor = mode == 1;
                // The old best becomes the runner-up, since the confidence depends on the gap
                // between the two.
                second = best;
                best = c;
            }
            else
            {
                second = std::max (second, c);
            }
        }
    }

    // A best of 0.8 against 0.75 gives 0.05 * 6 + 0.4 = 0.7; a dead heat at 0.8 still gives 0.4.
    confidence = juce::jlimit (0.0, 1.0, (best - second) * 6.0 + best * 0.5);
}

Chord fitChord (const double* chroma, int keyRoot, bool minor)
{
    const auto& scale = scaleOf (minor);
    auto at = [chroma] (int pc) { return chroma[((pc % 12) + 12) % 12]; };

    Chord answer = degreeChord (keyRoot, minor, 0);
    double best = -1e9;

    for (int d = 0; d < 7; ++d)
    {
        const int s = scale[(size_t) d];
        // Skips a degree whose fifth is six semitones up, a diminished triad, because the answer
        // can only be major or minor. In a major scale that is the seventh degree: (5 - 11 + 12) %
        // 12 = 6.
        if ((scale[(size_t) ((d + 4) % 7)] - s + 12) % 12 == 6)
            continue;

        const bool isMinor = (scale[(size_t) ((d + 2) % 7)] - s + 12) % 12 == 3;
        const int r = (((keyRoot + s) % 12) + 12) % 12;

        // The three chord tones count for the chord; energy a semitone or a tritone above its root
        // counts against it.
        double score = at (r) + at (r + (isMinor ? 3 : 4)) + at (r + 7)
                     - 0.3 * (at (r + 6) + at (r + 1));
        if (d == 0)
            score *= 1.05;

        if (score > best)
        {
            best = score;
            answer = Chord { r, isMinor ? 1 : 0 };
        }
    }

    return answer;
}

//==============================================================================
ListenState::ListenState()
    : blocks ((size_t) kQueueSlots)
{
    // Before an insert there is less than one frame gathered, and a block adds at most kSize
    // samples, so the buffer never has to grow while blocks are consumed.
    gathered.reserve ((size_t) (ChromaAnalyser::kFrameSize + ListenBlock::kSize));
}

void ListenState::consumeBlocks (int start, int num, double sampleRate, bool& frameCompleted)
{
    for (int slot = start; slot < start + num; ++slot)
    {
        auto& block = blocks[(size_t) slot];
        const int count = juce::jlimit (0, ListenBlock::kSize, block.count);

        // A host can hand over infinities or NaNs: as silence they cannot stick in the level
        // or the chroma.
        for (int i = 0; i < count; ++i)
            if (! std::isfinite (block.samples[i]))
                block.samples[i] = 0.0f;

        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (block.samples[i]));

        // Rises at once to a new peak and otherwise falls by 3% a block.
        inputLevel = std::max (inputLevel * 0.97f, peak);

        // A quiet block breaks the frame being gathered.
        if (peak < 0.0001f)
        {
            gathered.clear();
            continue;
        }

        if (gathered.empty())
        {
            // The whole frame is credited to the bar where its first block began, even if it runs
            // into the next.
            gatherBeat = block.beat;
            gatherPlaying = block.playing;
        }

        gathered.insert (gathered.end(), block.samples, block.samples + count);

        if ((int) gathered.size() < ChromaAnalyser::kFrameSize)
            continue;

        const auto chroma = analyser.chromaOfFrame (gathered.data(), sampleRate);

        // Older frames fade by 1.5% with each new one, halving after about 46 frames, so the
        // detected key can follow a change.
        for (int k = 0; k < 12; ++k)
            inputChroma[k] = inputChroma[k] * 0.985 + chroma[(size_t) k];

        if (gatherPlaying)
        {
            // Four beats to a bar: beat 9.5 falls in bar 2. Floor and the double modulo keep beats
            // before zero in range, bar -1 landing in the last slot.
            const int bar = (int) std::floor (gatherBeat * 0.25);
            const int barSlot = ((bar % kBarSlots) + kBarSlots) % kBarSlots;
            for (int k = 0; k < 12; ++k)
                barChroma[barSlot][k] = barChroma[barSlot][k] * 0.9 + chroma[(size_t) k];
            barCounts[barSlot] = std::min (barCounts[barSlot] + 1, 100);
        }

        ++analysisCount;
        gathered.clear(); // keeps its capacity; samples past the frame are dropped
        frameCompleted = true;
    }
}

std::vector<Chord> ListenState::chordsPerBar (int keyRoot, bool minor, int bars) const
{
    int heard = 0;
    for (int c : barCounts)
        if (c > 0)
            ++heard;

    // Fewer than four heard bars, or fewer than were asked for if that is less, give an empty
    // list. Past this point unheard bars are filled with the tonic chord.
    if (heard < std::min (bars, 4))
        return {};

    std::vector<Chord> chords;
    const int n = std::min (bars, kBarSlots);
    for (int i = 0; i < n; ++i)
    {
        if (barCounts[i] == 0)
            chords.push_back (Chord { keyRoot, minor ? 1 : 0 });
        else
            chords.push_back (fitChord (barChroma[i], keyRoot, minor));
    }
    return chords;
}

} // namespace ql

//==============================================================================
void QueldProcessor::drainListenFifo()
{
    const double sampleRate = currentSampleRate;
    bool frameCompleted = false;

    const int ready = listen.fifo.getNumReady();
    {
        // The fifo is a ring, so the ready blocks may come as two spans, the older first. The
        // slots are released when read goes out of scope, so both spans must be consumed inside
        // these braces.
        const auto read = listen.fifo.read (ready);
        listen.consumeBlocks (read.startIndex1, read.blockSize1, sampleRate, frameCompleted);
        listen.consumeBlocks (read.startIndex2, read.blockSize2, sampleRate, frameCompleted);
    }

    // With no blocks arriving consumeBlocks cannot lower the level, so it fades here by 10% a
    // call.
    if (ready == 0)
        listen.inputLevel *= 0.9f;

    if (frameCompleted)
    {
        // The key is first judged at the seventh frame, the same threshold isDetectedKeyUsable
        // applies.
        if (listen.analysisCount > 6)
            ql::detectKey (listen.inputChroma, listen.detectedRoot, listen.detectedMinor, listen.keyConfidence);

        changeCounter.fetch_add (1);
    }
}

bool QueldProcessor::isInputActive() const
{
    return listen.inputLevel > 0.002f;
}

bool QueldProcessor::isDetectedKeyUsable() const
{
    return session.keyAuto && listen.analysisCount > 6 && listen.keyConfidence > 0.25;
}

int QueldProcessor::getEffectiveRoot() const
{
    // Root and mode go through the same test, so a detected root is not paired with the session's
    // mode while the listening state stays unchanged between the two calls.
    return isDetectedKeyUsable() ? listen.detectedRoot : session.key;
}

bool QueldProcessor::getEffectiveMinor() const
{
    return isDetectedKeyUsable() ? listen.detectedMinor : session.minor;
}
