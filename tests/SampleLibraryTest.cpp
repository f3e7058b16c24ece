#include "tests/TestSupport.h"
#include "processor/SampleLibrary.h"

#ifndef _WIN32
 #include <unistd.h>
#endif

namespace
{
juce::File touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
    return f;
}

juce::StringArray paths (const std::vector<ql::LibraryItem>& items, const juce::File& root)
{
    juce::StringArray out;
    for (const auto& i : items)
        out.add (i.category + ":" + juce::File (i.path).getRelativePathFrom (root).replaceCharacter ('\\', '/'));
    return out;
}
}

TEST (SampleLibrary, FolderUnderDocuments)
{
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (ql::libraryFolder(), docs.getChildFile ("KESTRAVON/TOLMA/Libreria"));
}

TEST (SampleLibrary, ScanFindsCategoriesInOrderIgnoringCase)
{
    auto root = ql::libraryFolder();
    root.deleteRecursively();
    EXPECT_TRUE (ql::scanLibrary (0).empty()); // no library installed

#ifndef _WIN32
    // Two spellings of one category: the sorted last one serves it (on a file system that
    // ignores case, as Windows' does, both spellings are one folder).
    touch (root.getChildFile ("PLUCKS/ignored.wav"));
#endif
    touch (root.getChildFile ("plucks/b.WAV"));
    touch (root.getChildFile ("plucks/A.wav"));
    touch (root.getChildFile ("plucks/sub/deeper/c.Flac"));
    touch (root.getChildFile ("plucks/notes.txt"));
    touch (root.getChildFile ("plucks/x.mp3"));
    touch (root.getChildFile ("plucks/.hidden.ogg"));
    touch (root.getChildFile ("Leads/Lead E4.aiff"));
    touch (root.getChildFile ("Leads/lead.AIF"));
    touch (root.getChildFile ("Pads/pad.wav"));
    touch (root.getChildFile (juce::String::fromUTF8 ("Pads/\xc3\x91" "and\xc3\xba; C4 #1.WAV")));
    ASSERT_TRUE (root.getChildFile (juce::String::fromUTF8 ("Pads/\xc3\x91" "and\xc3\xba; C4 #1.WAV")).existsAsFile());
#ifndef _WIN32
    // A link back up the tree must not make the scan loop.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(),
                        root.getChildFile ("plucks/sub/loop").getFullPathName().toRawUTF8()), 0);
#endif

    const auto guitar = ql::scanLibrary (0);
    const juce::StringArray expected {
        "Plucks:plucks/.hidden.ogg", "Plucks:plucks/A.wav", "Plucks:plucks/b.WAV",
        "Plucks:plucks/sub/deeper/c.Flac",
        "Leads:Leads/Lead E4.aiff", "Leads:Leads/lead.AIF",
    };
    auto found = paths (guitar, root);
    // Files reached through the link come after the real ones; only the real tree is asserted.
    for (int i = found.size(); --i >= 0;)
        if (found[i].contains ("/loop/"))
            found.remove (i);
    EXPECT_EQ (found.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_EQ (guitar[1].name, "A");
    EXPECT_EQ (guitar[3].name, "c");

    EXPECT_TRUE (ql::scanLibrary (2).empty()); // drums have no library sounds
    const auto pads = ql::scanLibrary (5);
    ASSERT_EQ (pads.size(), 2u);
    EXPECT_EQ (pads[0].name, "pad");
    EXPECT_EQ (pads[1].name, juce::String::fromUTF8 ("\xc3\x91" "and\xc3\xba; C4 #1"));
    EXPECT_EQ (pads[1].category, "Pads");
    EXPECT_TRUE (ql::scanLibrary (1).empty());

    root.deleteRecursively();
}
