#pragma once

// Small audio files written by the tests themselves, in every format the instrument reads.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace qltest
{
inline juce::File scratchFolder (const juce::String& name)
{
    // One root per test process, so tests running in parallel never share files, and outside
    // HOME, which the session-file tests watch for strays.
    static const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("queld-audio-tests-" + juce::Uuid().toString());
    auto dir = root.getChildFile (name);
    dir.deleteRecursively();
    dir.createDirectory();
    return dir;
}

inline juce::AudioBuffer<float> makeBuffer (int channels, int frames,
                                            const std::function<float (int channel, int frame)>& fn)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, fn (c, i));
    return b;
}

// A decaying sine, the shape of a tuned one-shot.
inline juce::AudioBuffer<float> makeTone (double hz, double rate, double seconds, int channels = 1)
{
    const int frames = (int) (rate * seconds);
    return makeBuffer (channels, frames, [=] (int, int i) {
        const double t = i / rate;
        return (float) (0.8 * std::exp (-1.5 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t));
    });
}

// Writes with JUCE's own writers: "wav", "aiff", "flac" or "ogg".
inline bool writeAudioFile (const juce::File& file, const juce::String& format,
                            const juce::AudioBuffer<float>& audio, double rate, int bits = 16)
{
    std::unique_ptr<juce::AudioFormat> fmt;
    if (format == "wav")       fmt = std::make_unique<juce::WavAudioFormat>();
    else if (format == "aiff") fmt = std::make_unique<juce::AiffAudioFormat>();
    else if (format == "flac") fmt = std::make_unique<juce::FlacAudioFormat>();
    else if (format == "ogg")  fmt = std::make_unique<juce::OggVorbisAudioFormat>();
    if (fmt == nullptr)
        return false;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
        return false;

    const int quality = format == "ogg" ? 5 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        fmt->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// No MP3 encoder is at hand, so the test writes MPEG-1 Layer III frames by hand: mono,
// 44.1 kHz, 128 kbit/s, with empty side information, which a decoder plays as silence.
inline bool writeSilentMp3 (const juce::File& file, int frames)
{
    juce::MemoryBlock data;
    for (int f = 0; f < frames; ++f)
    {
        juce::uint8 frame[417] = {};
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        frame[3] = 0xC0;
        data.append (frame, sizeof (frame));
    }
    return file.replaceWithData (data.getData(), data.getSize());
}

// A canonical 16-bit PCM WAV header with whatever sample rate the test wants, even 0.
inline bool writeRawWav (const juce::File& file, juce::uint32 rate, int channels, int frames)
{
    juce::MemoryOutputStream out;
    const juce::uint32 dataBytes = (juce::uint32) (frames * channels * 2);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * (juce::uint32) channels * 2));
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < frames * channels; ++i)
        out.writeShort ((short) (8000.0 * std::sin (i * 0.05)));
    return file.replaceWithData (out.getData(), out.getDataSize());
}
}
