#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ql
{
// The little settings files the instrument reads and writes on its own ("tema.txt",
// "ventana.txt") sit in a folder the user can change at will. Only a regular file is one: a
// named pipe would block the read for ever, a device such as /dev/zero would never end, and a
// folder in its place is the user's.

// How much of such a file is read; the settings take a few characters.
inline constexpr int kOwnSettingsFileMaxBytes = 4096;

// The text of the file (at most the first `maxBytes` bytes), or nothing when it is missing,
// unreadable or not a regular file.
std::optional<juce::String> readOwnSettingsFile (const juce::File& file, int maxBytes = kOwnSettingsFileMaxBytes);

// True when the file may be written in place: nothing is there, or a regular file is (a link to
// one counts). Anything else is left alone.
bool mayReplaceOwnSettingsFile (const juce::File& file);
}
