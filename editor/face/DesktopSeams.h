#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlui
{
// The editor's doors to the desktop: pop-up menus, text dialogs, the file chooser, revealing a
// file and dragging a file out of the window. By default they do the real thing; tests replace
// them to see what would have been shown and to answer it later, as a user would.
struct DesktopSeams
{
    // Shows the menu asynchronously beside the target; onResult gets the chosen id (0: dismissed).
    std::function<void (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> onResult)> showMenu;

    // A modal-less dialog with one text field; onResult gets (accepted, text).
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& initialText,
                        juce::Component* parent, std::function<void (bool, juce::String)> onResult)> askText;

    // An open-file chooser; onResult gets the chosen file (a default File when cancelled).
    std::function<void (const juce::String& title, const juce::String& patterns,
                        std::function<void (juce::File)> onResult)> chooseFile;

    // Shows the file in the desktop's file manager.
    std::function<void (const juce::File&)> reveal;

    // Starts dragging the file out of the window (to a host or the desktop); false when it did not start.
    std::function<bool (const juce::File&, juce::Component* source)> dragOut;
};

// The one instance the editor uses; its members start as the real implementations.
DesktopSeams& desktop();

// Puts back the real implementations (tests call it in their tear-down).
void resetDesktopSeams();

// Pixels a press must travel before a file tile starts a drag instead of revealing on release.
constexpr int fileDragThreshold = 6;
} // namespace qlui
