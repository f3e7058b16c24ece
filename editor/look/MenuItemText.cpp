/*
 * Turns an outside name into menu text, replacing control characters before counting the length.
 */
#include "editor/look/MenuItemText.h"
#include "editor/look/TrackedText.h"

namespace qlui
{
juce::String menuItemText (const juce::String& name)
{
    const auto line = zep::withoutControlCharacters (name);
    if (line.length() <= maxMenuItemCharacters)
        return line;
    // Keeps 59 characters plus the ellipsis; trimming spaces can leave fewer.
    return line.substring (0, maxMenuItemCharacters - 1).trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);
}
} // namespace qlui
