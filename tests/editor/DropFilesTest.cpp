/*
 * Checks the two tests a path goes through before it is used as a reference beat. The first looks
 * only at the text of the path and its extension, and also picks the first match from a list. The
 * second asks the disk what is really there, using a temporary folder that is built for the test
 * and removed at the end.
 */
#include "tests/TestSupport.h"

#include "editor/face/ContentInput.h"

#ifndef _WIN32
 #include <sys/stat.h>
 #include <unistd.h>
#endif

TEST (DropFiles, ExtensionsInAnyLetterCase)
{
    // Only the last extension of the file name counts: \"/a.wav/beat\" has its dot in a folder,
    // \"b.wav.txt\" ends in txt, and a file called just \"wav\" has no extension.
    const struct { const char* path; bool accepted; } cases[] = {
        { "/a/beat.wav", true }, { "/a/beat.MP3", true }, { "/a/b.Aif", true }, { "/a/b.AIFF", true },
        { "/a/b.flac", true }, { "/a/b.OGG", true }, { "/a/notes.txt", false }, { "/a/wav", false },
        { "/a.wav/beat", false }, { "C:\\x\\beat.WAV", true }, { "relative.wav", true }, { "/a/b.wav.txt", false },
        { "", false }, { "/a/b.m4a", false }
    };
    for (const auto& c : cases)
        EXPECT_EQ (qlui::hasReferenceBeatExtension (c.path), c.accepted) << c.path;

    // The result is an index into the list, here 1 for the second path, and -1 when nothing
    // matches.
    EXPECT_EQ (qlui::firstReferenceBeatPath ({ "/a/notes.txt", "/a/beat.MP3", "/a/other.wav" }), 1);
    EXPECT_EQ (qlui::firstReferenceBeatPath ({ "/a/notes.txt" }), -1);
    EXPECT_EQ (qlui::firstReferenceBeatPath ({}), -1);
}

TEST (DropFiles, OnlyAnExistingRegularFileIsRead)
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("queld-drop-kinds");
    // Clears what an interrupted run may have left; mkfifo and symlink below fail if their path
    // already exists.
    dir.deleteRecursively();
    ASSERT_TRUE (dir.createDirectory());
    auto file = dir.getChildFile ("beat.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    auto folder = dir.getChildFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_TRUE (qlui::isReadableRegularFile (file.getFullPathName()));
    EXPECT_FALSE (qlui::isReadableRegularFile (folder.getFullPathName()));
    EXPECT_FALSE (qlui::isReadableRegularFile (dir.getChildFile ("gone.wav").getFullPathName()));
    EXPECT_FALSE (qlui::isReadableRegularFile ("beat.wav"));
    EXPECT_FALSE (qlui::isReadableRegularFile (""));
#ifndef _WIN32
    auto pipe = dir.getChildFile ("pipe.wav");
    // A named pipe exists and has the right extension, but opening one to read can block until
    // something writes to it.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (qlui::isReadableRegularFile (pipe.getFullPathName()));
    auto dead = dir.getChildFile ("dead.wav");
    ASSERT_EQ (symlink (dir.getChildFile ("nowhere.wav").getFullPathName().toRawUTF8(), dead.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (qlui::isReadableRegularFile (dead.getFullPathName()));
    auto link = dir.getChildFile ("link.wav");
    ASSERT_EQ (symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // A link is judged by what it points to, so this one passes while the dangling one above does
    // not.
    EXPECT_TRUE (qlui::isReadableRegularFile (link.getFullPathName()));
#endif
    dir.deleteRecursively();
}
