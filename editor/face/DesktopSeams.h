#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlui
{
// The editor's doors to the desktop: pop-up menus, text dialogs, the file chooser, revealing a
// file and dragging a file out of the window. By default they do the real thing; tests replace
// them to see what would have been shown and to answer it later, as a user would.
// A one-field text dialog: the field's name, its first text and the two buttons' captions
// (result 1 on Return, 0 on Escape).
struct TextDialog
{
    juce::String title, message, fieldName, initialText, okText, cancelText;
};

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

    // Shows the folder, or the folder holding the file, in the desktop's file manager, without
    // any shell between the path and the opener.
    std::function<void (const juce::File&)> reveal;

    // Starts dragging the file out of the window (to a host or the desktop); false when it did not start.
    std::function<bool (const juce::File&, juce::Component* source)> dragOut;

    // A pop-up menu with explicit options (target area, minimum width); onResult gets the id.
    std::function<void (juce::PopupMenu menu, juce::PopupMenu::Options options, std::function<void (int)> onResult)> showMenuWith;

    // A modal text dialog with its own captions. Returns the dialog's window (null when none was
    // made) so its owner can close it; onResult gets the button's result and the field's text.
    std::function<juce::Component* (const TextDialog& dialog, juce::Component* parent,
                                    std::function<void (int result, juce::String text)> onResult)> showTextDialog;

    // A message box with one button; returns its window (null when none was made).
    std::function<juce::Component* (const juce::String& title, const juce::String& message, juce::Component* parent)> showMessage;

    // Launches a chooser that its caller owns; onResult gets the chosen file (a default File
    // when cancelled). Destroying the chooser before it answers drops the answer.
    std::function<void (juce::FileChooser& chooser, int flags, std::function<void (juce::File)> onResult)> launchChooser;

    // Closes every pop-up menu that is open.
    std::function<void()> dismissMenus;
};

// The one instance the editor uses; its members start as the real implementations.
DesktopSeams& desktop();

// Puts back the real implementations (tests call it in their tear-down).
void resetDesktopSeams();

// Pixels a press must travel before a file tile starts a drag instead of revealing on release.
constexpr int fileDragThreshold = 6;
} // namespace qlui
