/*
 * Turns an audio file into a stereo sample and works out its root note. loadSample reads the
 * audio, then tries the file name, and analyses the sound just when the name gives no note. If
 * both fail, the root is 60.
 */
#include "processor/SampleLoader.h"
#include "processor/AudioFileInput.h"

#include <cmath>
#include <vector>

namespace ql::syn
{
std::shared_ptr<Sample> loadSample (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative one is turned away before a File is made
    // from it.
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    auto reader = ql::openAudioFileReader (file);
    if (reader == nullptr)
        return {};

    const auto n = ql::cappedFrameCount (*reader, 20.0);
    if (n <= 0)
        return {};

    auto sample = std::make_shared<Sample>();
    sample->audio.setSize (2, (int) n + 4);
    // The read below fills n frames; this clear is what makes the four after them zero.
    sample->audio.clear();

    // A stereo target makes JUCE read the first two channels and copy a mono file's only one.
    if (! reader->read (&sample->audio, 0, (int) n, 0, true, true))
        return {};

    ql::sanitiseSamples (sample->audio);

    sample->sampleRate = reader->sampleRate;
    sample->name = file.getFileNameWithoutExtension();
    sample->path = path;

    int root = rootNoteFromFileName (sample->name);
    if (root < 0)
        root = detectRootNote (sample->audio, sample->sampleRate);
    sample->rootNote = root < 0 ? 60 : root;
    return sample;
}

int rootNoteFromFileName (const juce::String& name)
{
    const auto upper = name.toUpperCase();
    const int len = upper.length();
    // Positions outside the name read as 0, neither letter nor digit, so the parser can look past
    // both ends.
    auto at = [&] (int i) -> juce::juce_wchar { return i >= 0 && i < len ? upper[i] : 0; };
    auto isAlnum = [] (juce::juce_wchar c) { return c != 0 && juce::CharacterFunctions::isLetterOrDigit (c); };
    auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    static constexpr int letterPitch[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G

    int result = -1;
    for (int i = 0; i < len; ++i)
    {
        const auto c = at (i);
        if (c < 'A' || c > 'G')
            continue;
        // A note letter must start a word: in "Pad_C3" the A and D are skipped, and the C after
        // the underscore counts.
        if (i > 0 && isAlnum (at (i - 1)))
            continue;

        int accidental = 0;
        int digitAt = i + 1;
        if (at (i + 1) == '#')
        {
            accidental = 1;
            digitAt = i + 2;
        }
        else if (at (i + 1) == 'B' && isDigit (at (i + 2)))
        {
            // B means flat only before a digit. "Bb3" gives 11 + 12 * 4 - 1 = 58.
            accidental = -1;
            digitAt = i + 2;
        }

        const auto d = at (digitAt);
        // The octave is a single digit that ends the word, so "C10" and "C3x" are not notes.
        if (! isDigit (d) || isAlnum (at (digitAt + 1)))
            continue;

        const int note = letterPitch[c - 'A'] + 12 * ((int) (d - '0') + 1) + accidental;
        // "G9" gives 127 and passes; "G#9" gives 128 and is ignored, keeping an earlier match.
        if (note >= 0 && note <= 127)
            result = note;
    }
    return result;
}

// Compares a 2048-sample window with the same audio shifted by growing lags; the first shift that
// matches well is taken as the period.
int detectRootNote (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int length = audio.getNumSamples();
    if (length < 4096 || audio.getNumChannels() < 1 || ! (sampleRate > 0.0))
        return -1;

    const float* x = audio.getReadPointer (0);

    const int searchEnd = juce::jmin (length, (int) (0.5 * sampleRate));
    int peakAt = 0;
    float peak = 0.0f;
    for (int i = 0; i < searchEnd; ++i)
    {
        const float a = std::abs (x[i]);
        if (a > peak)
        {
            peak = a;
            peakAt = i;
        }
    }

    // Starts 50 ms after the loudest point of the first half second, past the attack.
    const juce::int64 start = (juce::int64) peakAt + (juce::int64) (0.05 * sampleRate);
    // Lags reach down to 30 Hz, 1470 samples at 44100 Hz. Above 61380 Hz the 2046 cap raises that
    // limit.
    const int maxLag = juce::jmin ((int) (sampleRate / 30.0), 2046);
    // The length test keeps w[j + k] inside the buffer for the longest lag.
    if (maxLag < 1 || start + maxLag + 2048 >= (juce::int64) length || peak < 1.0e-4f)
        return -1;

    const float* w = x + start;
    std::vector<double> norm ((size_t) maxLag + 2, 1.0);
    double running = 0.0;
    for (int k = 1; k <= maxLag; ++k)
    {
        double diff = 0.0;
        for (int j = 0; j < 2048; ++j)
        {
            const double d = (double) w[j] - (double) w[j + k];
            diff += d * d;
        }
        running += diff;
        // Divides each difference by the mean of those so far, which makes the threshold below
        // independent of loudness. With no difference at all the value stays 1, meaning no match.
        norm[(size_t) k] = running > 0.0 ? (double) k * diff / running : 1.0;
    }

    // Begins at the lag for 1800 Hz and takes the first dip, not the deepest, since multiples of
    // the period match too and would read as lower notes.
    for (int k = juce::jmax (2, (int) (sampleRate / 1800.0)); k <= maxLag; ++k)
    {
        if (norm[(size_t) k] < 0.15)
        {
            // Walks to the bottom of the dip, as the threshold is crossed before the best lag.
            while (k + 1 <= maxLag && norm[(size_t) k + 1] < norm[(size_t) k])
                ++k;
            // A lag of 100 at 44100 Hz is 441 Hz, or 69.04, which rounds to note 69.
            return juce::roundToInt (69.0 + 12.0 * std::log2 (sampleRate / k / 440.0));
        }
    }
    return -1;
}
}
