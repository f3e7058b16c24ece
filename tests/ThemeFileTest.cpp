/*
 * Checks how the theme number and the chassis flag travel between tema.txt and the processor. The
 * file is put in place before a processor is constructed, because the constructor is what reads
 * it; setTheme writes it back. Each case starts from an emptied user data folder, so no earlier
 * setting leaks in.
 */
#include "tests/TestSupport.h"

TEST (ThemeFile, ReadTable)
{
    struct Case { const char* text; int theme; bool inverted; };
    // The theme is held to 0 to 5, so 9 gives 5 and -2 gives 0. Text that is no number counts as 0
    // without spoiling the flag after the comma, and a third field is ignored.
    const Case cases[] = {
        { "9,1", 5, true },
        { "-2", 0, false },
        { "4, 1", 4, false },
        { "2,1,7", 2, true },
        { "", 0, false },
        { "  3,0\n", 3, false },
        { "+4,1", 4, true },
        { "x,1", 0, true },
    };
    for (const auto& c : cases)
    {
        auto folder = qltest::freshUserData();
        folder.getChildFile ("tema.txt").replaceWithText (c.text, false, false, nullptr);
        QueldProcessor p;
        EXPECT_EQ (p.themeIndex.load(), c.theme) << "\"" << c.text << "\"";
        EXPECT_EQ (p.invertChassis.load(), c.inverted) << "\"" << c.text << "\"";
    }
}

TEST (ThemeFile, DirectoryOfThatNameIsIgnored)
{
    auto folder = qltest::freshUserData();
    folder.getChildFile ("tema.txt").createDirectory();
    QueldProcessor p;
    EXPECT_EQ (p.themeIndex.load(), 0);
    EXPECT_FALSE (p.invertChassis.load());
}

TEST (ThemeFile, SetThemeClampsAndWritesOneLine)
{
    auto folder = qltest::freshUserData();
    QueldProcessor p;
    const int before = p.changeCounter.load();
    // 7 is stored as 5, and the file must hold the clamped number, not the one asked for.
    p.setTheme (7, true);
    EXPECT_EQ (p.themeIndex.load(), 5);
    EXPECT_TRUE (p.invertChassis.load());
    EXPECT_NE (p.changeCounter.load(), before);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("tema.txt").loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "5,1");

    p.setTheme (-1, false);
    EXPECT_EQ (folder.getChildFile ("tema.txt").loadFileAsString(), "0,0");

    // A new instrument reads back what was written.
    p.setTheme (3, true);
    QueldProcessor q;
    EXPECT_EQ (q.themeIndex.load(), 3);
    EXPECT_TRUE (q.invertChassis.load());
}
