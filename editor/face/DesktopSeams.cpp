/*
 * Builds the default set of desktop actions as lambdas over JUCE and hands out the one shared set.
 * Callers reach an action through desktop(), and resetDesktopSeams() overwrites the same object
 * with a fresh set. The actions that ask the user something return at once; the answer arrives
 * later through the callback, so whatever a callback captures must still be alive then.
 */
#include "editor/face/DesktopSeams.h"
#include "editor/face/DesktopOpener.h"

namespace qlui
{
namespace
{
DesktopSeams realSeams()
{
    DesktopSeams s;

    s.showMenu = [] (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> onResult)
    {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent (target);
        // An empty std::function throws when called, so a caller may pass no callback.
        menu.showMenuAsync (options, [cb = std::move (onResult)] (int r) { if (cb) cb (r); });
    };

    s.askText = [] (const juce::String& title, const juce::String& message, const juce::String& initialText,
                    juce::Component* parent, std::function<void (bool, juce::String)> onResult)
    {
        auto* w = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
        w->addTextEditor ("text", initialText);
        w->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        w->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The callback may run after the window has been deleted, for instance along with its
        // parent; the pointer is then null and the text stays empty.
        juce::Component::SafePointer<juce::AlertWindow> safe (w);
        // The last argument, true, makes JUCE delete the window once it is dismissed, so nothing
        // here frees it.
        w->enterModalState (true, juce::ModalCallbackFunction::create (
            [safe, cb = std::move (onResult)] (int r)
            {
                juce::String text;
                if (safe != nullptr)
                    text = safe->getTextEditorContents ("text");
                // Cancelling still calls back, with false and whatever the field held, so the flag
                // must be checked before the text.
                if (cb) cb (r == 1, text);
            }), true);
    };

    s.chooseFile = [] (const juce::String& title, const juce::String& patterns, std::function<void (juce::File)> onResult)
    {
        // The callback holds a share of the chooser; without it the chooser would be destroyed on
        // return and the dialog with it.
        auto chooser = std::make_shared<juce::FileChooser> (title, juce::File(), patterns);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [chooser, cb = std::move (onResult)] (const juce::FileChooser& fc)
                              { if (cb) cb (fc.getResult()); });
    };

    s.reveal = [] (const juce::File& f) { (void) revealInFileManager (f); };

    s.dragOut = [] (const juce::File& f, juce::Component* source)
    {
        if (! f.existsAsFile())
            return false;
        // The false tells the target that it may not move the file, only copy it.
        return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ f.getFullPathName() }, false, source);
    };
    s.showMenuWith = [] (juce::PopupMenu menu, juce::PopupMenu::Options options, std::function<void (int)> onResult)
    {
        menu.showMenuAsync (options, [cb = std::move (onResult)] (int r) { if (cb) cb (r); });
    };

    s.showTextDialog = [] (const TextDialog& d, juce::Component* parent,
                           std::function<void (int, juce::String)> onResult) -> juce::Component*
    {
        auto* w = new juce::AlertWindow (d.title, d.message, juce::MessageBoxIconType::NoIcon, parent);
        w->addTextEditor (d.fieldName, d.initialText);
        w->addButton (d.okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        w->addButton (d.cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<juce::AlertWindow> safe (w);
        w->enterModalState (true, juce::ModalCallbackFunction::create (
            [safe, field = d.fieldName, cb = std::move (onResult)] (int r)
            {
                juce::String text;
                if (safe != nullptr)
                    text = safe->getTextEditorContents (field);
                if (cb) cb (r, text);
            }), true);
        // The window deletes itself on dismissal, so a caller that keeps this pointer needs a
        // SafePointer.
        return w;
    };

    s.showMessage = [] (const juce::String& title, const juce::String& message, juce::Component* parent) -> juce::Component*
    {
        auto* w = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
        w->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        w->enterModalState (true, nullptr, true);
        return w;
    };

    s.launchChooser = [] (juce::FileChooser& chooser, int flags, std::function<void (juce::File)> onResult)
    {
        // Unlike chooseFile, the callback takes no share of the chooser: the caller must keep it
        // alive until the answer.
        chooser.launchAsync (flags, [cb = std::move (onResult)] (const juce::FileChooser& fc)
                             { if (cb) cb (fc.getResult()); });
    };

    s.dismissMenus = [] { juce::PopupMenu::dismissAllActiveMenus(); };
    return s;
}
} // namespace

DesktopSeams& desktop()
{
    static DesktopSeams seams = realSeams();
    return seams;
}

void resetDesktopSeams()
{
    // Assigned in place, so references obtained earlier from desktop() stay valid.
    desktop() = realSeams();
}
} // namespace qlui
