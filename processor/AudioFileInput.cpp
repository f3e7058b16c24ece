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

    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate < kMinFileSampleRate || rate > kMaxFileSampleRate)
        return {};
    if (reader->numChannels < 1 || reader->lengthInSamples <= 0)
        return {};

    return reader;
}

juce::int64 cappedFrameCount (const juce::AudioFormatReader& reader, double seconds)
{
    const auto limit = (juce::int64) (reader.sampleRate * seconds);
    return juce::jmax ((juce::int64) 0, juce::jmin (reader.lengthInSamples, limit));
}

void replaceNonFinite (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (d[i]))
                d[i] = 0.0f;
    }
}
}
