#include "editor/face/Content.h"

namespace qlui
{
bool Content::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void Content::fileDragEnter (const juce::StringArray&, int, int) {}
void Content::fileDragExit (const juce::StringArray&) {}
void Content::filesDropped (const juce::StringArray&, int, int) {}
} // namespace qlui
