#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ql
{
// Audio files come from outside (library folders, dropped files, restored sessions): only
// regular files are opened, and only with a plausible sample rate, channel count, sample
// width and length.
inline constexpr double kMinFileSampleRate = 8000.0;
inline constexpr double kMaxFileSampleRate = 384000.0;
inline constexpr int kMaxFileChannels = 64;
inline constexpr int kMinFileBitsPerSample = 8;
inline constexpr int kMaxFileBitsPerSample = 32;

// Samples are bounded to this after reading, far beyond any real recording, so that no
// finite but huge value can overflow the analysis or the voices.
inline constexpr float kMaxFileSampleMagnitude = 16.0f;

// A reader for the file through JUCE's basic formats, or null when the file is not a regular
// file, no format reads it, or its header reports no samples, a rate outside the range, a
// channel count outside 1..kMaxFileChannels or a sample width the reader cannot decode.
// Nothing is read from the audio data before the header has passed.
std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (const juce::File& file);

// True when a reader's header is one this program reads safely (see openAudioFileReader).
bool isReadableAudioHeader (const juce::AudioFormatReader& reader);

// Frames to read: the file's length capped at the given number of seconds, never negative.
juce::int64 cappedFrameCount (const juce::AudioFormatReader& reader, double seconds);

// NaN and infinite samples (broken files) become 0; finite ones are bounded to
// ±kMaxFileSampleMagnitude.
void sanitiseSamples (juce::AudioBuffer<float>& buffer);
}
