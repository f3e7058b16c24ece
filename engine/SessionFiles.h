#pragma once

#include "engine/Session.h"
#include "engine/SessionCommands.h"

#include <juce_core/juce_core.h>

namespace ql
{
// One of the built-in demo sessions, one per style.
struct DemoSession
{
    const char* name;   // UTF-8
    int style;
    int key;
    bool minor;
    double bpm;
    const char* prompt; // UTF-8
    int seed;
};

inline constexpr int kNumDemoSessions = 12;
extern const DemoSession kDemoSessions[kNumDemoSessions];

juce::StringArray demoSessionNames();

// "Sesiones" in the user data folder, created on every call.
juce::File sessionsFolder();

// The ".queld" files directly inside the sessions folder (extension in any letter case),
// sorted by full path ignoring letter case.
juce::Array<juce::File> listSessionFiles();

// The file a typed session name is saved to: trimmed, made a legal file name on every
// system (no separators, no control characters, no device names, short enough), never
// starting with "~" or a dot, and kept inside the sessions folder. An empty File when the name cannot be a file name.
juce::File sessionFileForName (const juce::String& typedName);

// Upper case including the accented Spanish letters, which toUpperCase leaves alone in
// the C locale.
juce::String upperCaseSpanish (const juce::String& text);

// Replaces the session by one read from a file, keeping the selected track.
SessionEdit editReplaceSession (Session loaded);
}
