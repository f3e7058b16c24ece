#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/Session.h"

#include <string_view>
#include <vector>

namespace ql
{
// A clip's notes as text: "pitch,start,length,velocity;" per note, starts and lengths
// with 4 decimals, velocities with 3.
juce::String notesToText (const std::vector<Note>& notes);

// Reads the text notesToText writes; malformed entries are skipped, never fails.
std::vector<Note> notesFromText (const juce::String& text);

// The persistent form of a session: a "QUELD" tree with six "TRACK" children of four
// "CLIP" children each. Session files and the plug-in state both hold it.
juce::ValueTree sessionToValueTree (const Session& session);

// Replaces every field of target by what the tree holds (defaults where something is
// missing or unreadable). Returns false and leaves target untouched unless the tree's
// type is exactly "QUELD".
bool sessionFromValueTree (const juce::ValueTree& tree, Session& target);

// True for the name of a property the session tree is written with (on any of its elements);
// the reader looks at nothing else.
bool isSessionTreeProperty (std::string_view name);
}
