#pragma once

#include <juce_core/juce_core.h>

namespace qlui
{
// Shows a folder, or the folder that holds a file, in the desktop's file manager, as
// juce::File::revealToUser does. On Linux JUCE hands the path to /bin/sh, so a folder named
// after a session could run commands: here the opener ("xdg-open", found on PATH) is started
// directly, with the path as one argument of its own, whatever characters it holds. False
// when there is no such folder or the opener could not be started.
bool revealInFileManager (const juce::File& fileOrFolder);
} // namespace qlui
