/*
 * Pins the values a new ql::Session starts with, from the root fields down to the clip edits, and
 * checks that copying a session copies its nested notes too, so edits to the copy leave the source
 * as it was.
 */
#include "tests/TestSupport.h"

TEST (Session, DefaultsAndPerTrackChanges)
{
    const ql::Session s;
    EXPECT_EQ (s.name, juce::String::fromUTF8 ("Nueva sesi\xc3\xb3n"));
    EXPECT_EQ (s.style, 1);
    EXPECT_EQ (s.key, 9);
    EXPECT_TRUE (s.minor);
    EXPECT_DOUBLE_EQ (s.bpm, 95.0);
    EXPECT_EQ (s.bars, 8);
    EXPECT_EQ (s.seed, 4821);
    EXPECT_TRUE (s.chords.empty());
    EXPECT_EQ (s.sel, 0);
    EXPECT_FALSE (s.grooveOn);
    for (float g : s.groove)
        EXPECT_EQ (g, 0.0f);

    for (const auto& t : s.tracks)
    {
        EXPECT_EQ (t.act, 0);
        for (const auto& c : t.clips)
        {
            EXPECT_FALSE (c.used);
            EXPECT_EQ (c.bars, 8);
            EXPECT_TRUE (c.notes.empty());
            EXPECT_FALSE (c.edit.aon);
            EXPECT_EQ (c.edit.sl, 8);
            EXPECT_EQ (c.edit.ta, 0.0f);
            EXPECT_EQ (c.edit.tb, 1.0f);
            // The default order is the identity, ord[i] == i with nothing reversed.
            for (int i = 0; i < 16; ++i)
            {
                EXPECT_EQ (c.edit.ord[i], i);
                EXPECT_FALSE (c.edit.reversed[i]);
            }
        }
    }

    // Per-track changes over the track defaults.
    const float rvb[] = { 0.18f, 0.0f, 0.06f, 0.18f, 0.18f, 0.4f };
    const float wid[] = { 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.8f };
    const float dly[] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0.0f };
    // Index i is the track in all three arrays. The comparison is exact, so a default changed even
    // slightly has to be changed here as well.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (s.tracks[(size_t) i].rvb, rvb[i]) << i;
        EXPECT_EQ (s.tracks[(size_t) i].wid, wid[i]) << i;
        EXPECT_EQ (s.tracks[(size_t) i].dly, dly[i]) << i;
    }
}

TEST (Session, CopyIsDeep)
{
    ql::Session a;
    a.tracks[3].clips[2].notes.push_back ({ 60, 0.0, 1.0, 0.8f });
    ql::Session b = a;
    b.tracks[3].clips[2].notes[0].pitch = 72;
    b.tracks[3].clips[2].notes.push_back ({ 64, 1.0, 1.0, 0.5f });
    // If the copy shared its notes with a, this would find two of them, and the pitch below would
    // be 72.
    ASSERT_EQ (a.tracks[3].clips[2].notes.size(), 1u);
    EXPECT_EQ (a.tracks[3].clips[2].notes[0].pitch, 60);
    EXPECT_FALSE (a.tracks[3].clips[2].notes[0].selected);
}
