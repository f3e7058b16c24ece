#pragma once

#include <juce_core/juce_core.h>

namespace ql
{
// Replaces the target with exactly these bytes, or leaves it as it was. The bytes go to a
// temporary file in the same folder, which is flushed to the disk and checked (the stream's
// status and the file's size: JUCE reports no error on a short write, as a full disk gives)
// before it is renamed over the target. On any failure the temporary file is deleted and
// false is returned. A folder in the target's place is never replaced.
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);
bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

// True for the name of a temporary file the write above leaves when the program dies in the
// middle of it (the target's name without its extension, "_", 8 hex digits, ".part").
bool isPartialWriteName (const juce::String& fileName);

// Deletes the temporary files that writes killed part-way left directly inside the folder:
// regular files of the name above (no links, folders or sub-folders), last written more than
// a minute ago, so a write still under way, here or in another instance, keeps its file.
// Returns how many were deleted.
int removeStalePartialWrites (const juce::File& folder);

// How many characters the temporary file adds to the target's name without its extension.
inline constexpr int kPartialWriteExtraChars = 1 + 8 + 5;

// Test seam: when not negative, at most this many bytes of each file reach the disk while the
// write itself reports success, as JUCE's stream does on a full disk.
void setShortWriteLimitForTests (juce::int64 maxBytes);
}
