// A host that deletes its window only while the program exits, after the static objects of the
// instrument are gone.
#include "tests/TestSupport.h"
#include "editor/QueldEditor.h"

#include <cstdlib>

namespace
{
QueldProcessor* lateProcessor = nullptr;
QueldEditor* lateEditor = nullptr;

void deleteTheWindowLate()
{
    lateProcessor->editorBeingDeleted (lateEditor);
    delete lateEditor;
    delete lateProcessor;
   #ifndef _WIN32
    // The private HOME the test program made for this run of it.
    if (const char* home = std::getenv ("HOME"); home != nullptr && juce::String (home).startsWith ("/tmp/queld-test-home-"))
        juce::File (juce::String (home)).deleteRecursively();
   #endif
    std::_Exit (0);
}
} // namespace

TEST (EditorLateDelete, AWindowDeletedAtExitAfterTheStaticsIsNoCrash)
{
    // A fresh program, so that what the window keeps is made after the exit handler is
    // registered and therefore destroyed before it runs.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            std::atexit (deleteTheWindowLate);
            lateProcessor = new QueldProcessor();
            lateEditor = dynamic_cast<QueldEditor*> (lateProcessor->createEditorIfNeeded());
            if (lateEditor == nullptr)
                std::_Exit (3);
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "");
}
