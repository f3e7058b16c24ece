#pragma once

#include <juce_core/juce_core.h>

namespace qlui
{
// The seed dialog's text as a seed: leading white space, an optional sign and the digits that
// follow (none reads as 0), clamped to 1..9999.
int parseSeedText (const juce::String& text);

// The audio files the face takes as a reference beat, by extension in any letter case.
bool hasReferenceBeatExtension (const juce::String& path);

// Index of the first dragged path with such an extension, -1 when there is none.
int firstReferenceBeatPath (const juce::StringArray& paths);

// True only for an absolute path naming an existing regular file (after following links):
// folders, dead links, pipes and devices are refused before anything reads them.
bool isReadableRegularFile (const juce::String& path);
} // namespace qlui
