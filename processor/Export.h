#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ql
{
// "Exportados" and "Arrastre" in the user data folder, created when missing.
juce::File exportsFolder();
juce::File dragFolder();

// Spaces become underscores; characters that cannot stand in a file name (path separators,
// control characters) are removed, and so are "~" and dots at the start, so the result can
// never name a home folder, a parent, the folder itself or a hidden file.
juce::String fileSafeName (const juce::String& text);

// The folder of one export by the menu: the session's name made safe, then the local time.
juce::String exportFolderName (const juce::String& sessionName, juce::Time when);

// Writes the buffer as a 24-bit stereo WAV at the given rate, replacing any file of that name.
// The file is replaced whole or not at all: on failure (a full disk among them) false is
// returned and a file of that name is left as it was.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

// Writes a standard MIDI file (format 1), replacing any file of that name, whole or not at all.
bool writeMidiFile (const juce::File& file, const juce::MidiFile& midi);
}
