/*
 * Asks for a session name or a seed in a text dialog and acts on the answer when it comes. Each
 * show method fills in a TextDialog whose callback holds a SafePointer, so an answer that arrives
 * after this Content is gone does nothing. A returned window is kept in openPopups.dialogs, whose
 * owner deletes it together with the face.
 */
#include "editor/face/ContentInput.h"

namespace qlui
{
int parseSeedText (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    // On empty text *p is the terminating zero, so neither the sign test nor the loop steps past
    // the end.
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Saturate instead of wrapping: a long row of digits is simply a large number.
    juce::int64 v = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        v = juce::jmin ((juce::int64) 1000000, v * 10 + (juce::int64) (c - '0'));

    // "-5" and "abc" both end at 1, "12x" gives 12, and "99999999" saturates at 1000000 and is
    // then clamped to 9999.
    return (int) juce::jlimit ((juce::int64) 1, (juce::int64) 9999, negative ? -v : v);
}

} // namespace qlui

//==============================================================================
#include "editor/face/Content.h"
#include "editor/face/DesktopSeams.h"
#include "editor/face/WriteFailures.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
void Content::showSaveSessionDialog()
{
    TextDialog d;
    d.title = juce::String::fromUTF8 ("Guardar sesi\xc3\xb3n");
    d.message = juce::String::fromUTF8 ("Nombre de tu sesi\xc3\xb3n:");
    d.fieldName = "name";
    d.initialText = ui.processor->session.name;
    d.okText = "GUARDAR";
    d.cancelText = "CANCELAR";

    juce::Component::SafePointer<Content> safe (this);
    if (auto* w = desktop().showTextDialog (d, this, [safe] (int r, juce::String text)
                                            { if (safe != nullptr) safe->onSaveSessionDialogResult (r, text); }))
        openPopups.dialogs.add (w);
}

void Content::showSeedDialog()
{
    TextDialog d;
    d.title = "SEED";
    d.message = "Escribe un numero (1 - 9999):";
    d.fieldName = "s";
    d.initialText = juce::String (ui.processor->session.seed);
    d.okText = "OK";
    d.cancelText = "CANCELAR";

    juce::Component::SafePointer<Content> safe (this);
    if (auto* w = desktop().showTextDialog (d, this, [safe] (int r, juce::String text)
                                            { if (safe != nullptr) safe->onSeedDialogResult (r, text); }))
        openPopups.dialogs.add (w);
}

void Content::onSaveSessionDialogResult (int r, const juce::String& name)
{
    if (r == 1 && ! ui.processor->saveSession (name))
        showAlert (writeFailure::saveTitle(), writeFailure::saveMessage());
    refresh();
}

void Content::onSeedDialogResult (int r, const juce::String& text)
{
    // The edit also sets seedLock, so confirming an empty field stores and locks seed 1.
    if (r == 1)
        ui.processor->applyEdit (setSeedLockedEdit (parseSeedText (text)), true);
    refresh();
}
} // namespace qlui
