#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ql
{
// Audio files come from outside (library folders, dropped files): only regular files are
// opened, and only with a plausible sample rate, channel count and length.
inline constexpr double kMinFileSampleRate = 8000.0;
inline constexpr double kMaxFileSampleRate = 384000.0;

// A reader for the file through JUCE's basic formats, or null when the file is not a regular
// file, no format reads it, or it reports no channels, no samples or a rate outside the range.
std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (const juce::File& file);

// Frames to read: the file's length capped at the given number of seconds, never negative.
juce::int64 cappedFrameCount (const juce::AudioFormatReader& reader, double seconds);

// NaN and infinite samples (broken files) become 0.
void replaceNonFinite (juce::AudioBuffer<float>& buffer);
}
