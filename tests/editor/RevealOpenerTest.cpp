// Revealing folders whose names hold shell syntax: a stand-in opener first on PATH records the
// arguments it is given, so the test sees exactly what would reach the desktop's opener.
#include "tests/editor/SliceEditorSupport.h"

#include "editor/face/DesktopSeams.h"
#include "editor/panels/TileBar.h"
#include "processor/Export.h"

#if JUCE_LINUX
#include <cstdlib>

namespace
{
using qltest::clip;
using qltest::note;

// Replaces "xdg-open" for the length of a test. Each call writes its arguments, each ended by
// a NUL byte, to a file of its own; a shell that expanded anything in a name would run the
// commands in the names inside the working folder, which the test watches.
struct StandInOpener
{
    StandInOpener()
    {
        root = juce::File::createTempFile ("opener");
        root.createDirectory();
        bin = root.getChildFile ("bin");
        records = root.getChildFile ("records");
        work = root.getChildFile ("work");
        bin.createDirectory();
        records.createDirectory();
        work.createDirectory();

        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "out='" + records.getFullPathName() + "'/call.$$\n"
                                "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        if (const char* path = std::getenv ("PATH"))
            oldPath = path;
        ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        oldWorkingFolder = juce::File::getCurrentWorkingDirectory();
        work.setAsCurrentWorkingDirectory();
    }

    ~StandInOpener()
    {
        oldWorkingFolder.setAsCurrentWorkingDirectory();
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    // The arguments of every call so far, waiting a little for calls still on their way.
    std::vector<juce::StringArray> calls (size_t expected) const
    {
        for (int waited = 0; waited < 10000; waited += 20)
        {
            if ((size_t) records.getNumberOfChildFiles (juce::File::findFiles, "call.*[0-9]") >= expected)
                break;
            juce::Thread::sleep (20);
        }
        // A moment more, so a call beyond the expected ones is seen too.
        juce::Thread::sleep (100);

        std::vector<juce::StringArray> result;
        for (const auto& f : records.findChildFiles (juce::File::findFiles, false, "call.*"))
        {
            if (f.getFileName().endsWith (".tmp"))
                continue;
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            juce::StringArray args;
            const auto* data = static_cast<const char*> (bytes.getData());
            size_t start = 0;
            for (size_t i = 0; i < bytes.getSize(); ++i)
                if (data[i] == 0)
                {
                    args.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                    start = i + 1;
                }
            result.push_back (args);
        }
        return result;
    }

    void forgetCalls() const
    {
        for (const auto& f : records.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
    }

    juce::File root, bin, records, work, oldWorkingFolder;
    juce::String oldPath;
};

// Names that a shell would read as commands, quotes or separators.
const char* const hostileNames[] = {
    "$(touch${IFS}ran1)",
    "`touch ran2`",
    "a\"b'c\"$(touch ran3)",
    "x;touch ran4",
    "y&touch ran5&",
    "z|touch ran6",
    "line\ntouch ran7",
    "  spaced   name  ",
    "$((6+36))",
    "back\\slash $HOME",
};

struct RevealOpener : qltest::PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The real reveal, with the menus still captured.
        auto captureMenu = qlui::desktop().showMenu;
        qlui::resetDesktopSeams();
        qlui::desktop().showMenu = captureMenu;
    }

    // Nothing any name asked for ran, here or in the user's folders.
    void expectNothingRan() const
    {
        EXPECT_EQ (opener.work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        for (const auto& entry : juce::RangedDirectoryIterator (ql::userDataFolder(), true, "ran*",
                                                                juce::File::findFilesAndDirectories))
            ADD_FAILURE() << entry.getFile().getFullPathName();
    }

    StandInOpener opener;
};

TEST_F (RevealOpener, FoldersAndFilesReachTheOpenerAsExactlyTheirPath)
{
    for (const char* name : hostileNames)
    {
        const auto folder = ql::exportsFolder().getChildFile (juce::String::fromUTF8 (name));
        ASSERT_TRUE (folder.createDirectory().wasOk()) << name;
        const auto file = folder.getChildFile ("QUELD_GUITAR_Am_120bpm_Idea1.mid");
        ASSERT_TRUE (file.replaceWithText ("x"));

        // A folder opens itself; a file opens the folder that holds it.
        for (const auto& target : { folder, file })
        {
            opener.forgetCalls();
            qlui::desktop().reveal (target);
            const auto calls = opener.calls (1);
            ASSERT_EQ (calls.size(), 1u) << name;
            ASSERT_EQ (calls[0].size(), 1) << name;
            EXPECT_EQ (calls[0][0], folder.getFullPathName()) << name;
            EXPECT_TRUE (juce::File (calls[0][0]).isDirectory()) << name;
        }
    }
    expectNothingRan();

    // Nothing is opened for what is not there.
    opener.forgetCalls();
    qlui::desktop().reveal (ql::exportsFolder().getChildFile ("missing").getChildFile ("x.wav"));
    qlui::desktop().reveal (juce::File());
    EXPECT_TRUE (opener.calls (0).empty());
}

// The export menu's dated folder carries the session's name: each route hands over the folder
// on disk, as one argument.
TEST_F (RevealOpener, ExportRoutesOpenTheFolderOnDisk)
{
    qlui::TileBar bar (&ui);
    bar.setBounds (0, 0, 856, 120);
    idea (0, 0) = clip (1, { note (60, 0.0, 1.0) });
    select (0, 0);

    for (const char* name : hostileNames)
    {
        p->session.name = juce::String::fromUTF8 (name);
        opener.forgetCalls();
        bar.onExportMenuResult (1);
        const auto calls = opener.calls (1);
        ASSERT_EQ (calls.size(), 1u) << name;
        ASSERT_EQ (calls[0].size(), 1) << name;
        const juce::File opened (calls[0][0]);
        EXPECT_TRUE (opened.isDirectory()) << name;
        EXPECT_EQ (opened.getParentDirectory(), ql::exportsFolder()) << name;
        EXPECT_TRUE (opened.getChildFile ("QUELD_GUITAR_Am_120bpm_Idea1.wav").existsAsFile()) << name;
    }
    expectNothingRan();
}
} // namespace
#else
TEST (RevealOpener, FoldersAndFilesReachTheOpenerAsExactlyTheirPath)
{
    GTEST_SKIP() << "Windows reveals through the shell's item list: no opener on PATH, no command line";
}
#endif
