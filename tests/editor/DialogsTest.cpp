// The seed and save-session dialogs, answered as a user would.
#include "tests/editor/FaceFixture.h"

#include "engine/SessionFiles.h"

using namespace qltest;

namespace
{
// The fixture records each dialog the face opens instead of showing it. A test looks at the
// recorded texts, then calls answer with a button number and the typed text to play the user's
// part.
class Dialogs : public FaceFixture {};
} // namespace

TEST_F (Dialogs, SeedDialogSetsAndLocksTheNumberItReads)
{
    const struct { const char* text; int seed; } cases[] = {
        { "42", 42 }, { "0", 1 }, { "-7", 1 }, { "abc", 1 }, { "12345", 9999 }, { " 58x", 58 }
    };
    for (const auto& c : cases)
    {
        // Every case starts from the same unlocked seed, so the number and the lock found
        // afterwards come from this answer and not from the case before.
        session().seed = 4821;
        session().seedLock = false;
        // Emptied so that the size check below counts only the dialog opened in this round.
        dialogs.clear();
        face->onSeedMenuResult (2);
        ASSERT_EQ (dialogs.size(), 1u);
        const auto& d = dialogs.back().dialog;
        EXPECT_EQ (d.message, "Escribe un numero (1 - 9999):");
        EXPECT_EQ (d.fieldName, "s");
        EXPECT_EQ (d.okText, "OK");
        EXPECT_EQ (d.cancelText, "CANCELAR");
        // Counted while the dialog is open, so the one extra step must come from the answer
        // itself.
        const auto steps = undoSteps();
        dialogs.back().answer (1, c.text);
        EXPECT_EQ (session().seed, c.seed) << c.text;
        EXPECT_TRUE (session().seedLock);
        EXPECT_EQ (undoSteps(), steps + 1);
    }

    session().seed = 4821;
    session().seedLock = false;
    face->onSeedMenuResult (2);
    const auto steps = undoSteps();
    // Button 0 cancels even though a valid number was typed: seed, lock and undo steps all stay as
    // they were.
    dialogs.back().answer (0, "42");              // CANCELAR or Escape
    EXPECT_EQ (session().seed, 4821);
    EXPECT_FALSE (session().seedLock);
    EXPECT_EQ (undoSteps(), steps);
}

TEST_F (Dialogs, SaveDialogWritesTheNamedFileAndNothingForAnEmptyName)
{
    session().name = "Nueva";
    press (780, 45);                              // the save icon
    ASSERT_EQ (dialogs.size(), 1u);
    const auto& d = dialogs.back().dialog;
    EXPECT_EQ (d.title, u8 ("Guardar sesión"));
    EXPECT_EQ (d.message, u8 ("Nombre de tu sesión:"));
    EXPECT_EQ (d.fieldName, "name");
    EXPECT_EQ (d.initialText, "Nueva");
    EXPECT_EQ (d.okText, "GUARDAR");
    EXPECT_EQ (d.cancelText, "CANCELAR");

    // The same recorded callback is answered several times, each standing for one attempt. A name
    // of spaces counts as empty, so neither the session name nor the disk changes.
    dialogs.back().answer (1, "   ");
    dialogs.back().answer (1, "");
    EXPECT_TRUE (ql::listSessionFiles().isEmpty());
    EXPECT_EQ (session().name, "Nueva");

    dialogs.back().answer (0, "no guardar");
    EXPECT_TRUE (ql::listSessionFiles().isEmpty());

    // The session takes the name in capitals, while the file keeps the letters as typed.
    dialogs.back().answer (1, "mi beat");
    EXPECT_EQ (session().name, "MI BEAT");
    const auto files = ql::listSessionFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "mi beat.queld");
    EXPECT_TRUE (files[0].loadFileAsString().contains ("MI BEAT"));
}
