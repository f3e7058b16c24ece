#include "processor/AudioFileInput.h"

#include <cmath>

#ifndef _WIN32
 #include <sys/stat.h>
#endif

namespace ql
{
namespace
{
bool isRegularFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
#ifndef _WIN32
    struct stat info {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return S_ISREG (info.st_mode);
#else
    return true;
#endif
}
}

std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    if (! isReadableAudioHeader (*reader))
        return {};

    return reader;
}

bool isReadableAudioHeader (const juce::AudioFormatReader& reader)
{
    const double rate = reader.sampleRate;
    if (! std::isfinite (rate) || rate < kMinFileSampleRate || rate > kMaxFileSampleRate)
        return false;
    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) kMaxFileChannels || reader.lengthInSamples <= 0)
        return false;

    const int bits = (int) reader.bitsPerSample;
    if (bits < kMinFileBitsPerSample || bits > kMaxFileBitsPerSample)
        return false;

    // JUCE's WAV and AIFF readers decode whole bytes of 8, 16, 24 or 32 bits only (anything
    // else divides by a zero frame size or decodes nothing) and copy at most 5760 bytes of a
    // frame at a time (a wider frame never advances). Channels and width above keep a frame
    // far below that.
    const auto format = reader.getFormatName();
    if ((format == "WAV file" || format == "AIFF file") && bits % 8 != 0)
        return false;

    return true;
}

juce::int64 cappedFrameCount (const juce::AudioFormatReader& reader, double seconds)
{
    const auto limit = (juce::int64) (reader.sampleRate * seconds);
    return juce::jmax ((juce::int64) 0, juce::jmin (reader.lengthInSamples, limit));
}

void sanitiseSamples (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            d[i] = std::isfinite (d[i]) ? juce::jlimit (-kMaxFileSampleMagnitude, kMaxFileSampleMagnitude, d[i]) : 0.0f;
    }
}
}
