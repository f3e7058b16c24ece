#pragma once

#include <juce_core/juce_core.h>

namespace ql
{
// Reads at most maxBytes from the start of a regular file into data. Anything else (missing,
// unreadable, a folder, a named pipe, a device) reads as nothing and gives false. The file is
// opened without waiting, since a named pipe would block until something writes to it, and is
// checked on the opened handle, so nothing can be swapped in between the check and the read.
bool readRegularFileStart (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);
}
