#include "processor/QueldProcessor.h"
#include "engine/analysis/ReferenceAnalysis.h"
#include "processor/AudioFileInput.h"

#include <cmath>

namespace ql
{
namespace
{
constexpr int kMinFrames = 4096;
// The envelope's block, the tempo step's hop and the smoothing are counted in samples at this
// rate; at other rates they cover the same time, so the same music reads the same tempo, groove,
// brightness and energy at any rate.
constexpr double kReferenceRate = 48000.0;
constexpr int kEnvelopeBlock = 512;
constexpr int kTempoHop = 128;
constexpr int kHopsPerBlock = kEnvelopeBlock / kTempoHop;
constexpr double kSmoothing = 0.08;

// Hop k starts at sample round (k x hop): the hops (and blocks of four hops) keep the same
// length in time at every rate, a sample more or less where the rate is not a multiple.
struct EnvelopeScale
{
    double hop;      // samples between the tempo step's values, 128 at the reference rate
    float smoothing; // the one-pole's coefficient per sample

    explicit EnvelopeScale (double sampleRate)
        : hop (kTempoHop * sampleRate / kReferenceRate),
          // The same time constant: (1 - a)^n decays alike over the same time.
          smoothing ((float) (1.0 - std::pow (1.0 - kSmoothing, kReferenceRate / sampleRate)))
    {
    }

    int hopStart (int k) const { return (int) std::llround (k * hop); }
    int blockStart (int k) const { return hopStart (kHopsPerBlock * k); }
};

void analyseKey (const std::vector<float>& x, int count, double sampleRate, ReferenceAnalysis& result)
{
    ChromaAnalyser analyser;
    double sum[12] = {};
    int frames = 0;
    for (int s = 0; s + ChromaAnalyser::kFrameSize < count; s += ChromaAnalyser::kFrameSize)
    {
        const auto chroma = analyser.chromaOfFrame (x.data() + s, sampleRate);
        for (int i = 0; i < 12; ++i)
            sum[i] += chroma[(size_t) i];
        ++frames;
    }
    if (frames > 0)
        detectKey (sum, result.root, result.minor, result.keyConfidence);
}

// The onset envelope at a fractional position. A click's onset sits in one envelope value, so
// linear interpolation would make every autocorrelation peak at a whole lag and the candidate
// tempo nearest a whole lag win. This kernel is a partition of unity like linear
// interpolation (a steady envelope reads as itself), but quadratic within one value of the
// position: the score of a pulse whose period falls between two values then peaks at its mean
// period, so the candidate grid is read alike at every sample rate.
//   K(x) = 0.6 - 0.4 x^2 for |x| <= 1,  0.8 (1.5 - |x|)^2 for 1 <= |x| <= 1.5,  0 beyond.
// The fractional part of i + lag is the same for every i, so the four weights are too.
struct LagTaps
{
    int first = 0;
    double weight[4] = {};

    explicit LagTaps (double lag)
        : first ((int) std::ceil (lag - 1.5))
    {
        for (int j = 0; j < 4; ++j)
        {
            const double x = std::abs ((double) (first + j) - lag);
            weight[j] = x <= 1.0 ? 0.6 - 0.4 * x * x : (x < 1.5 ? 0.8 * (1.5 - x) * (1.5 - x) : 0.0);
        }
    }

    // `o` holds at least first + 4 values past i (the envelope is padded with zeros).
    double at (const float* o, int i) const
    {
        const float* p = o + i + first;
        return weight[0] * p[0] + weight[1] * p[1] + weight[2] * p[2] + weight[3] * p[3];
    }
};

// Mean of o[i] x (env(i + beat) + 0.5 env(i + 2 beats)) over the positions whose two-beat
// partner lies inside the envelope; `padded` is the envelope followed by four zeros.
double tempoScore (const std::vector<float>& padded, int N, double bpm, double fps)
{
    const double lag = 60.0 / bpm * fps;
    const double lag2 = 2.0 * lag;
    const int t = (int) lag2;
    const LagTaps one (lag), two (lag2);

    double sum = 0.0;
    int terms = 0;
    for (int i = 0; i + t + 1 < N; ++i)
    {
        const double oi = padded[(size_t) i];
        if (oi != 0.0)
            sum += oi * one.at (padded.data(), i) + 0.5 * oi * two.at (padded.data(), i);
        ++terms;
    }
    return terms > 0 ? sum / terms : 0.0;
}

// Mean of o[i] x the strongest envelope value within a value and a half of i + lag, over the
// positions one beat (`beat` values) from the end or more: how strongly an onset is followed
// by another at that distance, whatever the fractional part of the distance and however the
// onset spreads over neighbouring values. `padded` is the envelope followed by four zeros.
double pulseStrength (const std::vector<float>& padded, int N, double lag, double beat)
{
    double sum = 0.0;
    int terms = 0;
    for (int i = 0; i + (int) beat + 1 < N; ++i)
    {
        const int k = (int) (i + lag);
        const float peak = juce::jmax (padded[(size_t) k - 1], padded[(size_t) k], padded[(size_t) k + 1], padded[(size_t) k + 2]);
        sum += (double) padded[(size_t) i] * (double) peak;
        ++terms;
    }
    return terms > 0 ? sum / terms : 0.0;
}

double detectTempo (const std::vector<float>& o, double fps)
{
    constexpr int kCandidates = 221; // 70, 70.5, ..., 180
    double scores[kCandidates] = {};
    std::vector<float> padded (o);
    padded.resize (o.size() + 4, 0.0f);

    double best = 0.0;
    int bestIndex = -1;
    for (int c = 0; c < kCandidates; ++c)
    {
        const double b = 70.0 + 0.5 * c;
        scores[c] = tempoScore (padded, (int) o.size(), b, fps);
        const double weighted = scores[c] * ((b >= 85.0 && b <= 150.0) ? 1.08 : 1.0);
        if (weighted > best)
        {
            best = weighted;
            bestIndex = c;
        }
    }
    if (bestIndex < 0)
        return 0.0;

    // Half a fast pulse's tempo sees every second pulse just as clearly, and the preference for
    // 85..150 bpm would then halve a steady pulse above 150. When the envelope pulses as
    // strongly half a beat after each onset as a whole beat after it (within that preference),
    // the pulse really is twice as fast.
    const int doubled = 2 * bestIndex + 140; // index of 2b: (2b - 70) / 0.5
    if (doubled < kCandidates)
    {
        const double lag = 60.0 / (70.0 + 0.5 * bestIndex) * fps;
        if (pulseStrength (padded, (int) o.size(), 0.5 * lag, lag) * 1.08 >= pulseStrength (padded, (int) o.size(), lag, lag))
            bestIndex = doubled;
    }

    return 70.0 + 0.5 * bestIndex;
}

// The same onset strength as the envelope's, over a window as long as the envelope block at
// the reference rate, but taken every quarter window: a candidate tempo's lag then moves by
// whole fractions of a value even where neighbouring candidates lie only a tenth of an
// envelope block apart (above 150 bpm), while the level of a low tone is measured over as
// long a window as before.
std::vector<float> tempoOnsets (const std::vector<float>& x, int count, const EnvelopeScale& scale)
{
    constexpr int hopsPerWindow = kHopsPerBlock;
    std::vector<float> onsets;
    onsets.reserve ((size_t) (count / scale.hop + 1));

    double hopX[hopsPerWindow] = {}, hopH[hopsPerWindow] = {};
    float lp = 0.0f, prevRms = 0.0f, prevHrms = 0.0f;
    for (int hop = 0;; ++hop)
    {
        const int from = scale.hopStart (hop), to = scale.hopStart (hop + 1);
        if (to >= count)
            break;
        double sx = 0.0, sh = 0.0;
        for (int i = from; i < to; ++i)
        {
            const float s = x[(size_t) i];
            lp = lp + (s - lp) * scale.smoothing;
            const float h = s - lp;
            sx += (double) s * s;
            sh += (double) h * h;
        }
        hopX[hop % hopsPerWindow] = sx;
        hopH[hop % hopsPerWindow] = sh;
        if (hop < hopsPerWindow - 1)
            continue;

        double windowX = 0.0, windowH = 0.0;
        for (int j = 0; j < hopsPerWindow; ++j)
        {
            windowX += hopX[j];
            windowH += hopH[j];
        }
        const int window = to - scale.hopStart (hop + 1 - hopsPerWindow);
        const float rms = (float) std::sqrt (windowX / window);
        const float hrms = (float) std::sqrt (windowH / window);
        onsets.push_back (juce::jmax (hrms - prevHrms, 0.0f) * 0.5f + juce::jmax (rms - prevRms, 0.0f));
        prevRms = rms;
        prevHrms = hrms;
    }
    return onsets;
}

void detectGroove (const std::vector<float>& o, double bpm, double fps, float* groove)
{
    const int N = (int) o.size();
    const double sixteenth = 60.0 / bpm * 0.25 * fps;

    const int range = juce::jmin ((int) (16.0 * sixteenth), N);
    int t = 0;
    for (int i = 1; i < range; ++i)
        if (o[(size_t) i] > o[(size_t) t])
            t = i;

    double acc[16] = {};
    for (juce::int64 j = 0;; ++j)
    {
        const juce::int64 u = t + std::llround ((double) j * sixteenth);
        if (u >= N)
            break;
        float peak = o[(size_t) u];
        if (u > 0)
            peak = juce::jmax (peak, o[(size_t) u - 1]);
        if (u + 1 < N)
            peak = juce::jmax (peak, o[(size_t) u + 1]);
        acc[j % 16] += peak;
    }

    double M = 0.0;
    for (double a : acc)
        M = juce::jmax (M, a);
    for (int k = 0; k < 16; ++k)
        groove[k] = M > 0.0 ? (float) (acc[k] / M) : 0.0f;
}
}

ReferenceAnalysis analyseAudioFile (const juce::File& file)
{
    ReferenceAnalysis result;

    auto reader = openAudioFileReader (file);
    if (reader == nullptr || reader->lengthInSamples < kMinFrames)
        return result;

    const double sampleRate = reader->sampleRate;
    const int channels = juce::jmin ((int) reader->numChannels, 2);
    const int count = (int) cappedFrameCount (*reader, 60.0);
    if (count < kMinFrames)
        return result;

    juce::AudioBuffer<float> audio (channels, count);
    audio.clear();
    if (! reader->read (&audio, 0, count, 0, true, true))
        return result;
    sanitiseSamples (audio);

    std::vector<float> x ((size_t) count);
    {
        const float* l = audio.getReadPointer (0);
        const float* r = audio.getReadPointer (channels > 1 ? 1 : 0);
        for (int i = 0; i < count; ++i)
            x[(size_t) i] = channels == 1 ? l[i] : (l[i] + r[i]) * 0.5f;
    }
    audio.setSize (0, 0);

    result.name = file.getFileNameWithoutExtension();

    analyseKey (x, count, sampleRate, result);

    // Envelope: level and onset strength per block (512 samples at the reference rate).
    const EnvelopeScale scale (sampleRate);
    std::vector<float> levels, onsets;
    levels.reserve ((size_t) (count / (kHopsPerBlock * scale.hop) + 1));
    onsets.reserve ((size_t) (count / (kHopsPerBlock * scale.hop) + 1));
    float lp = 0.0f, prevRms = 0.0f, prevHrms = 0.0f;
    double totalEnergy = 0.0, totalHigh = 0.0;
    for (int k = 0;; ++k)
    {
        const int from = scale.blockStart (k), to = scale.blockStart (k + 1);
        if (to >= count)
            break;
        const int block = to - from;
        double sx = 0.0, sh = 0.0;
        for (int i = from; i < to; ++i)
        {
            const float s = x[(size_t) i];
            lp = lp + (s - lp) * scale.smoothing;
            const float h = s - lp;
            sx += (double) s * s;
            sh += (double) h * h;
        }
        const float rms = (float) std::sqrt (sx / block);
        const float hrms = (float) std::sqrt (sh / block);
        levels.push_back (rms);
        onsets.push_back (juce::jmax (hrms - prevHrms, 0.0f) * 0.5f + juce::jmax (rms - prevRms, 0.0f));
        prevRms = rms;
        prevHrms = hrms;
        totalEnergy += sx;
        totalHigh += sh;
    }

    result.brightness = (float) juce::jlimit (0.0, 1.0, 2.2 * std::sqrt (totalHigh / juce::jmax (totalEnergy, 1.0e-9)));

    float levelSum = 0.0f;
    for (float l : levels)
        levelSum += l;
    result.energy = juce::jlimit (0.0f, 1.0f, 4.0f * (levelSum / (float) juce::jmax ((int) levels.size(), 1)));

    const double fps = sampleRate / (kHopsPerBlock * scale.hop);
    result.bpm = detectTempo (tempoOnsets (x, count, scale), sampleRate / scale.hop);
    if (result.bpm > 0.0)
        detectGroove (onsets, result.bpm, fps, result.groove);

    result.overview.assign (64, 0.0f);
    for (int i = 0; i < 64; ++i)
    {
        const auto from = (juce::int64) count * i / 64;
        const auto to = (juce::int64) count * (i + 1) / 64;
        float peak = 0.0f;
        for (auto n = from; n < to; n += 16)
            peak = juce::jmax (peak, std::abs (x[(size_t) n]));
        result.overview[(size_t) i] = peak;
    }

    result.valid = true;
    return result;
}

std::function<void (Session&)> editStoreReference (const ReferenceAnalysis& analysis, bool takeTempo)
{
    const juce::String name = analysis.name;
    const double bpm = analysis.bpm;
    std::array<float, 16> groove {};
    std::copy (std::begin (analysis.groove), std::end (analysis.groove), groove.begin());

    return [name, bpm, groove, takeTempo] (Session& s) {
        s.ref = name;
        std::copy (groove.begin(), groove.end(), s.groove);
        s.grooveOn = true;
        if (takeTempo)
        {
            s.bpm = std::round (bpm);
            s.bpmAuto = false;
        }
    };
}
}

namespace
{
void setMoodParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    if (auto* p = parameters.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }
}
}

bool QueldProcessor::analyseReferenceFile (const juce::File& file)
{
    const auto analysis = ql::analyseAudioFile (file);
    if (! analysis.valid)
        return false;

    referenceOverview = analysis.overview;

    const bool takeTempo = ! hostTempoValid.load() && analysis.bpm > 0.0;
    const bool takeKey = analysis.keyConfidence > 0.2;
    if (takeKey)
        setKey (analysis.root, analysis.minor);

    // A key change already pushed the undo step that covers the reference as well.
    applyEdit (ql::editStoreReference (analysis, takeTempo), ! takeKey);

    setMoodParameter (parameters, "moodx", juce::jlimit (0.05f, 0.95f, analysis.brightness));
    setMoodParameter (parameters, "moody", juce::jlimit (0.1f, 0.95f, 0.3f + 0.7f * analysis.energy));
    return true;
}
