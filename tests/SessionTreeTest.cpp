/*
 * Checks how a session and its note lists turn into text and trees and come back. The note list
 * tests use the text form alone; the tree tests write a session with sessionToValueTree, often
 * change a property or child, and read it with sessionFromValueTree, mostly after a trip through
 * XML text. Expected values go through roundedNote or storedForm, because the text keeps a fixed
 * number of decimals. Several targets start as a rich session, so anything the reader fails to
 * reset shows up in the comparison.
 */
#include "tests/SessionCompare.h"
#include "engine/TextValues.h"

#include <cmath>

namespace
{
// Searches the floating-point fields of the session, its tracks, clips and notes, and stops at the
// first NaN or infinity. The fields are listed by hand, so a new one goes unchecked until it is
// added here. ClampsAndDefaultsOnRead runs it after each case to catch a bad value that landed in
// some field other than the one under test.
bool sessionHasNonFinite (const ql::Session& s)
{
    // Widening a float to double keeps NaN and infinity as they are, so one lambda serves both
    // types.
    auto bad = [] (double v) { return ! std::isfinite (v); };
    if (bad (s.bpm) || bad (s.energy) || bad (s.cplx) || bad (s.human) || bad (s.creat))
        return true;
    for (float g : s.groove)
        if (bad (g))
            return true;
    for (const auto& t : s.tracks)
    {
        for (float v : { t.cut, t.atk, t.rel, t.drv, t.swg, t.qnt, t.vr, t.tim, t.rvb, t.dly, t.wid, t.cho, t.vol, t.pan })
            if (bad (v))
                return true;
        for (const auto& c : t.clips)
        {
            for (float v : { c.edit.ta, c.edit.tb, c.edit.fi, c.edit.fo, c.edit.frm, c.edit.gdb })
                if (bad (v))
                    return true;
            for (const auto& n : c.notes)
                if (bad (n.start) || bad (n.length) || bad (n.velocity))
                    return true;
        }
    }
    return false;
}

// A tree with one property of the root, a track or a clip replaced.
juce::ValueTree withProperty (const juce::String& where, const char* key, const juce::String& value)
{
    auto tree = ql::sessionToValueTree (ql::Session());
    // The tree of a default session has no used clip; make clip 0 of track 0 used so its
    // properties are read.
    auto clip = tree.getChild (0).getChild (0);
    clip.setProperty ("used", "1", nullptr);
    // Anything other than "root" or "track" selects the clip. A ValueTree is a handle to a shared
    // node, so setting the property through target or clip also changes the tree that is returned.
    juce::ValueTree target = where == "root" ? tree : where == "track" ? tree.getChild (0) : clip;
    target.setProperty (key, value, nullptr);
    return tree;
}
}

TEST (NoteListText, WritesFixedDecimals)
{
    EXPECT_EQ (ql::notesToText ({}), juce::String());
    EXPECT_EQ (ql::notesToText ({ { 60, 0.0, 1.0, 0.8f } }), "60,0.0000,1.0000,0.800;");
    // Start and length get four decimals, velocity three: -1.23456 becomes -1.2346 and 3.99999
    // becomes 4.0000. 0.0105f is stored as a float slightly below 0.0105, so it is written as
    // 0.010 and not 0.011.
    EXPECT_EQ (ql::notesToText ({ { 0, 2.5, 0.125, 1.0f }, { 127, -1.23456, 3.99999, 0.0105f } }),
               "0,2.5000,0.1250,1.000;127,-1.2346,4.0000,0.010;");
}

TEST (NoteListText, RoundTripKeepsOrderAndRoundsToStoredDecimals)
{
    // The fixed seed gives the same 500 notes on each run. Lengths start at 0.0101 and velocities
    // at 0.0105, so after rounding neither falls below the reader's floor of 0.01, and differences
    // can come only from rounding. Starts run from -1 up to 63, which covers negative ones, and
    // the notes are selected to show that this flag is not stored.
    juce::Random r (5);
    std::vector<ql::Note> notes;
    for (int i = 0; i < 500; ++i)
        notes.push_back ({ r.nextInt (128), r.nextDouble() * 64.0 - 1.0, 0.0101 + r.nextDouble() * 8.0,
                           0.0105f + 0.989f * r.nextFloat(), true });

    const auto back = ql::notesFromText (ql::notesToText (notes));
    ASSERT_EQ (back.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto want = qltest::roundedNote (notes[i]);
        EXPECT_EQ (back[i].pitch, want.pitch);
        EXPECT_EQ (back[i].start, want.start);
        // 0.00005 is half a unit of the fourth decimal, the most that rounding the start can move
        // it.
        EXPECT_NEAR (back[i].start, notes[i].start, 0.00005);
        EXPECT_EQ (back[i].length, want.length);
        EXPECT_EQ (back[i].velocity, want.velocity);
        EXPECT_FALSE (back[i].selected);
    }
    // Writing again gives the same text: the stored form is a fixed point.
    EXPECT_EQ (ql::notesToText (back), ql::notesToText (ql::notesFromText (ql::notesToText (back))));
}

TEST (NoteListText, ReadsMalformedTextByItsRules)
{
    struct Case { const char* text; std::vector<ql::Note> want; };
    // An entry needs at least four fields: "60,0,1" is dropped, while the fifth field of
    // "61,0.5,0.5,0.9,7" is ignored. Pitch is held to 0..127, so 200 becomes 127 and -4 becomes 0;
    // length and velocity are raised to at least 0.01, and velocity is capped at 1. A negative
    // start is kept. Letters read as 0 and then meet the same limits, and the last entry needs no
    // semicolon. A velocity of 1e300 fits a double but not a float, so that entry is dropped too.
    const Case cases[] = {
        { "", {} },
        { ";;;", {} },
        { "60,0,1;61,0.5,0.5,0.9,7;62,1,0,0;", { { 61, 0.5, 0.5, 0.9f }, { 62, 1.0, 0.01, 0.01f } } },
        { "200,0,1,1;-4,-2.5,1,1;", { { 127, 0.0, 1.0, 1.0f }, { 0, -2.5, 1.0, 1.0f } } },
        { "60,0,-3,7", { { 60, 0.0, 0.01, 1.0f } } },
        { "x,y,z,w;", { { 0, 0.0, 0.01, 0.01f } } },
        // Garbage between notes is skipped, the notes around it survive.
        { "60,0,1,1;\xff\xfe garbage ;,,;61,1,1,1", { { 60, 0.0, 1.0, 1.0f }, { 61, 1.0, 1.0, 1.0f } } },
        // Numbers that are not finite make the entry unreadable.
        { "60,nan,1,1;61,0,inf,1;62,0,1,-inf;63,1e999,1,1;64,0,1,1e300;65,0,1,0.5", { { 65, 0.0, 1.0, 0.5f } } },
        { "60 , 1.5 , 2 , 0.5 ;", { { 60, 1.5, 2.0, 0.5f } } },
    };

    for (const auto& c : cases)
    {
        const auto got = ql::notesFromText (juce::String::fromUTF8 (c.text));
        // The sizes must agree before the loop runs, because it indexes both lists by the size of
        // got.
        ASSERT_EQ (got.size(), c.want.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].pitch, c.want[i].pitch) << c.text;
            EXPECT_DOUBLE_EQ (got[i].start, c.want[i].start) << c.text;
            EXPECT_DOUBLE_EQ (got[i].length, c.want[i].length) << c.text;
            EXPECT_FLOAT_EQ (got[i].velocity, c.want[i].velocity) << c.text;
        }
    }
}

TEST (NoteListText, LargeTextReadsEveryEntry)
{
    juce::MemoryOutputStream out;
    // The start is the entry's own number, so the last note must read 19999, which also shows that
    // large starts are not clamped.
    for (int i = 0; i < 20000; ++i)
        out << (i % 128) << "," << i << ",0.5,0.7;";
    const auto notes = ql::notesFromText (out.toString());
    ASSERT_EQ (notes.size(), 20000u);
    EXPECT_EQ (notes.back().start, 19999.0);
}

TEST (SessionTree, RichSessionSurvivesXmlText)
{
    const auto original = qltest::richSession();
    const auto tree = ql::sessionToValueTree (original);

    ASSERT_EQ (tree.getType().toString(), "QUELD");
    ASSERT_EQ (tree.getNumChildren(), 6);
    // All six tracks and all four clips of each are written, used or not, because the reader tells
    // them apart by position alone.
    for (int t = 0; t < 6; ++t)
    {
        EXPECT_EQ (tree.getChild (t).getType().toString(), "TRACK");
        EXPECT_EQ (tree.getChild (t).getNumChildren(), 4);
    }

    ql::Session back;
    ASSERT_TRUE (ql::sessionFromValueTree (qltest::throughXmlText (tree), back));
    // The comparison is with storedForm and not with the original, since decimals beyond the
    // written ones and the contents of unused clips do not survive.
    qltest::expectSameSession (back, qltest::storedForm (original));

    // Reading the live tree (typed values, no XML) gives the same session.
    ql::Session direct;
    ASSERT_TRUE (ql::sessionFromValueTree (tree, direct));
    qltest::expectSameSession (direct, back);
}

TEST (SessionTree, WritesPropertiesInOrderWithTheirTextForms)
{
    auto s = qltest::richSession();
    // Resetting the edit leaves the identity order, so the reversed step 2 is the only mark in the
    // expected text: "0,1,2r,3" and so on.
    s.tracks[0].clips[0].edit = ql::ClipEdit();
    s.tracks[0].clips[0].edit.reversed[2] = true;
    s.chords = { { 9, 1 }, { 5, 0 } };
    const auto tree = ql::sessionToValueTree (s);

    const char* rootKeys[] = { "v", "name", "style", "prompt", "key", "minor", "keyAuto", "bpm", "bpmAuto",
                               "bars", "energy", "cplx", "human", "creat", "scaleOnly", "follow", "seed",
                               "seedLock", "sel", "ref", "groove", "chords" };
    ASSERT_EQ (tree.getNumProperties(), 22);
    // Names are compared by position, so adding, removing or moving a property means changing both
    // the list and the count. The same holds for the track and clip keys below.
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), rootKeys[i]);

    // As XML attributes the flags read "0" and "1", a chord reads root:quality, and the groove is
    // a list of sixteen values with three decimals.
    const auto xml = tree.createXml();
    EXPECT_EQ (xml->getStringAttribute ("v"), "1");
    EXPECT_EQ (xml->getStringAttribute ("minor"), "0");
    EXPECT_EQ (xml->getStringAttribute ("seedLock"), "1");
    EXPECT_EQ (xml->getStringAttribute ("chords"), "9:1,5:0");
    EXPECT_TRUE (xml->getStringAttribute ("groove").startsWith ("0.000,0.374,0.747,"));
    EXPECT_EQ (juce::StringArray::fromTokens (xml->getStringAttribute ("groove"), ",", "").size(), 16);
    EXPECT_EQ (xml->getChildElement (0)->getChildElement (0)->getStringAttribute ("ord"),
               "0,1,2r,3,4,5,6,7,8,9,10,11,12,13,14,15");

    const auto track = tree.getChild (0);
    const char* trackKeys[] = { "cut", "atk", "rel", "drv", "swg", "qnt", "vr", "tim", "rvb", "dly", "wid",
                                "cho", "vol", "pan", "mute", "solo", "act", "ssrc", "spre", "spath", "sname" };
    ASSERT_EQ (track.getNumProperties(), 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (track.getPropertyName (i).toString(), trackKeys[i]);

    const char* clipKeys[] = { "used", "bars", "name", "seed", "notes", "aon", "ta", "tb", "str", "rev",
                               "fi", "fo", "pit", "frm", "gdb", "sl", "ord" };
    const auto clip = track.getChild (0);
    ASSERT_EQ (clip.getNumProperties(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (clip.getPropertyName (i).toString(), clipKeys[i]);

    // An unused idea stores only its flag; a session without groove stores no groove.
    const auto unused = tree.getChild (5).getChild (2);
    EXPECT_EQ (unused.getNumProperties(), 1);
    EXPECT_EQ (unused.getProperty ("used").toString(), "0");
    EXPECT_FALSE (ql::sessionToValueTree (ql::Session()).hasProperty ("groove"));
    EXPECT_EQ (ql::sessionToValueTree (ql::Session()).getProperty ("chords").toString(), "");
}

TEST (SessionTree, WrongTypeLeavesTargetUntouched)
{
    const auto original = qltest::richSession();
    // The type must match exactly, case included: "queld" is refused just like an invalid tree or
    // a lone "TRACK".
    for (auto tree : { juce::ValueTree(), juce::ValueTree ("QUELDSTATE"), juce::ValueTree ("TRACK"),
                       juce::ValueTree ("queld") })
    {
        auto target = original;
        EXPECT_FALSE (ql::sessionFromValueTree (tree, target));
        qltest::expectSameSession (target, original);
        // This clip is unused, so a tree holds only its flag and never its name. Finding "stale"
        // still here shows the target was left alone and not rebuilt from a tree.
        EXPECT_EQ (target.tracks[5].clips[2].name, "stale");
    }
}

TEST (SessionTree, EmptyTreeGivesDefaultSession)
{
    // Missing properties take the session defaults, not what the target held before; starting from
    // a rich session makes a leftover visible.
    auto target = qltest::richSession();
    ASSERT_TRUE (ql::sessionFromValueTree (juce::ValueTree ("QUELD"), target));
    qltest::expectSameSession (target, ql::Session());
    EXPECT_EQ (target.name, juce::String::fromUTF8 ("Nueva sesi\xc3\xb3n"));
}

TEST (SessionTree, ClampsAndDefaultsOnRead)
{
    // Each case has its own predicate, because the cases look at different fields and some check a
    // whole list.
    struct Case { const char* where; const char* key; const char* value; std::function<bool (const ql::Session&)> ok; };
    const auto& t0 = [] (const ql::Session& s) -> const ql::Track& { return s.tracks[0]; };
    // The reference return type is needed: with a deduced type c0 (s) would be a temporary copy,
    // and auto& e below could not bind to its edit.
    const auto& c0 = [] (const ql::Session& s) -> const ql::Clip& { return s.tracks[0].clips[0]; };
    // Numbers outside a limited range go to the nearest end: bpm 20 reads as 40 and 300 as 240.
    // Values that are not finite take the field's default, so bpm "nan" reads as 95, and so does
    // energy "1e300" with 0.7, because it overflows a float. Text without digits counts as 0 and
    // is then clamped, which makes bpm "abc" 40 and an empty bars 1. Energy has no such range
    // here: 3.5 stays. A flag is true for a nonzero number, "yes" or "true", ignoring case and
    // outer spaces, but not for "truthy".
    const Case cases[] = {
        { "root", "bpm", "20", [] (auto& s) { return s.bpm == 40.0; } },
        { "root", "bpm", "300", [] (auto& s) { return s.bpm == 240.0; } },
        { "root", "bpm", "nan", [] (auto& s) { return s.bpm == 95.0; } },
        { "root", "bpm", "-inf", [] (auto& s) { return s.bpm == 95.0; } },
        { "root", "bpm", "1e999", [] (auto& s) { return s.bpm == 95.0; } },
        { "root", "bpm", "abc", [] (auto& s) { return s.bpm == 40.0; } },
        { "root", "bars", "0", [] (auto& s) { return s.bars == 1; } },
        { "root", "bars", "12", [] (auto& s) { return s.bars == 8; } },
        { "root", "bars", "", [] (auto& s) { return s.bars == 1; } },
        { "root", "style", "-3", [] (auto& s) { return s.style == 0; } },
        { "root", "style", "15", [] (auto& s) { return s.style == 11; } },
        { "root", "key", "99999999999", [] (auto& s) { return s.key >= 0 && s.key <= 11; } },
        { "root", "sel", "9", [] (auto& s) { return s.sel == 5; } },
        { "root", "sel", "-1", [] (auto& s) { return s.sel == 0; } },
        { "root", "energy", "nan", [] (auto& s) { return s.energy == 0.7f; } },
        { "root", "energy", "1e300", [] (auto& s) { return s.energy == 0.7f; } },
        { "root", "energy", "3.5", [] (auto& s) { return s.energy == 3.5f; } },
        { "root", "creat", "INF", [] (auto& s) { return s.creat == 0.6f; } },
        { "root", "minor", "no", [] (auto& s) { return ! s.minor; } },
        { "root", "keyAuto", " 7", [] (auto& s) { return s.keyAuto; } },
        { "root", "keyAuto", "0", [] (auto& s) { return ! s.keyAuto; } },
        { "root", "seedLock", " Yes ", [] (auto& s) { return s.seedLock; } },
        { "root", "seedLock", "TRUE", [] (auto& s) { return s.seedLock; } },
        { "root", "seedLock", "truthy", [] (auto& s) { return ! s.seedLock; } },
        { "root", "seed", " -42xyz", [] (auto& s) { return s.seed == -42; } },
        { "root", "chords", "3:1,x,7:0:1,12:5,-2:1", [] (auto& s) {
              // "x" and "7:0:1" do not have exactly two parts and are dropped. "12:5" is clamped
              // to root 11, quality 2, and "-2:1" to root 0, which leaves three chords.
              return s.chords.size() == 3 && s.chords[0].root == 3 && s.chords[0].quality == 1
                  && s.chords[1].root == 11 && s.chords[1].quality == 2
                  && s.chords[2].root == 0 && s.chords[2].quality == 1; } },
        { "track", "act", "7", [=] (auto& s) { return t0 (s).act == 3; } },
        { "track", "act", "-7", [=] (auto& s) { return t0 (s).act == 0; } },
        { "track", "ssrc", "5", [=] (auto& s) { return t0 (s).sound.ssrc == 1; } },
        { "track", "ssrc", "-1", [=] (auto& s) { return t0 (s).sound.ssrc == 0; } },
        { "track", "spre", "-9", [=] (auto& s) { return t0 (s).sound.spre == 0; } },
        { "track", "spre", "2147483647", [=] (auto& s) { return t0 (s).sound.spre == 4; } },
        { "track", "spre", "3", [=] (auto& s) { return t0 (s).sound.spre == 3; } },
        { "track", "vol", "nan", [=] (auto& s) { return t0 (s).vol == 0.0f; } },
        { "track", "cut", "inf", [=] (auto& s) { return t0 (s).cut == 1.0f; } },
        { "track", "pan", "-0.25", [=] (auto& s) { return t0 (s).pan == -0.25f; } },
        { "clip", "sl", "1", [=] (auto& s) { return c0 (s).edit.sl == 2; } },
        { "clip", "sl", "40", [=] (auto& s) { return c0 (s).edit.sl == 16; } },
        { "clip", "bars", "0", [=] (auto& s) { return c0 (s).bars == 1; } },
        { "clip", "bars", "9", [=] (auto& s) { return c0 (s).bars == 8; } },
        { "clip", "pit", "1000000", [=] (auto& s) { return c0 (s).edit.pit == 24; } },
        { "clip", "pit", "-7", [=] (auto& s) { return c0 (s).edit.pit == -7; } },
        { "clip", "pit", "-2147483648", [=] (auto& s) { return c0 (s).edit.pit == -24; } },
        { "clip", "tb", "nan", [=] (auto& s) { return c0 (s).edit.tb == 1.0f; } },
        { "clip", "gdb", "-1e999", [=] (auto& s) { return c0 (s).edit.gdb == 0.0f; } },
        { "clip", "ord", "5r,2", [=] (auto& s) {
              auto& e = c0 (s).edit;
              bool ok = e.ord[0] == 5 && e.reversed[0] && e.ord[1] == 2 && ! e.reversed[1];
              // Positions the text does not reach keep their own index and are not reversed.
              for (int i = 2; i < 16; ++i)
                  ok = ok && e.ord[i] == i && ! e.reversed[i];
              return ok; } },
        { "clip", "ord", "r,20,-3,,7r,1,1,1,1,1,1,1,1,1,1,1,9r,9r", [=] (auto& s) {
              // A bare "r" is slice 0 reversed, 20 is clamped to 15 and -3 to 0. The empty entry
              // keeps its place and reads as 0, not as its position 3. The eleven ones fill
              // positions 5 to 15, so both "9r" entries fall past the sixteenth and are ignored.
              auto& e = c0 (s).edit;
              return e.ord[0] == 0 && e.reversed[0] && e.ord[1] == 15 && e.ord[2] == 0 && e.ord[3] == 0
                  && ! e.reversed[3] && e.ord[4] == 7 && e.reversed[4] && e.ord[15] == 1 && ! e.reversed[15]; } },
        { "clip", "notes", "60,0,1,1;junk;61,nan,1,1", [=] (auto& s) { return c0 (s).notes.size() == 1; } },
    };

    for (const auto& c : cases)
    {
        // Starting from a rich session, a field the reader skipped would keep its old value
        // instead of the expected one.
        ql::Session s = qltest::richSession();
        ASSERT_TRUE (ql::sessionFromValueTree (qltest::throughXmlText (withProperty (c.where, c.key, c.value)), s));
        EXPECT_TRUE (c.ok (s)) << c.where << " " << c.key << "=" << c.value;
        EXPECT_FALSE (sessionHasNonFinite (s)) << c.key << "=" << c.value;
    }
}

TEST (SessionTree, GrooveNeedsExactlySixteenValues)
{
    auto grooveOf = [] (const juce::String& text)
    {
        auto tree = ql::sessionToValueTree (ql::Session());
        tree.setProperty ("groove", text, nullptr);
        ql::Session s;
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this lambda
        // has to return a session.
        EXPECT_TRUE (ql::sessionFromValueTree (qltest::throughXmlText (tree), s));
        return s;
    };
    auto values = [] (int n, const char* v)
    {
        juce::StringArray a;
        for (int i = 0; i < n; ++i)
            a.add (v);
        return a.joinIntoString (",");
    };

    // A wrong count discards the whole groove. With 15 values nothing is filled in, and with 17
    // the first sixteen are not used either.
    for (int n : { 0, 1, 15, 17, 32 })
    {
        const auto s = grooveOf (values (n, "0.5"));
        EXPECT_FALSE (s.grooveOn) << n;
        for (float g : s.groove)
            EXPECT_EQ (g, 0.0f) << n;
    }

    // The flag depends on the count and not on the values, so sixteen zeros still switch the
    // groove on.
    const auto zeros = grooveOf (values (16, "0"));
    EXPECT_TRUE (zeros.grooveOn);

    // The nan still counts as the sixteenth value: the groove stays on and only that step falls
    // back to 0.
    const auto halves = grooveOf (values (15, "0.5") + ",nan");
    EXPECT_TRUE (halves.grooveOn);
    EXPECT_EQ (halves.groove[0], 0.5f);
    EXPECT_EQ (halves.groove[15], 0.0f);
}

TEST (SessionTree, CountsOnlyTrackAndClipChildren)
{
    auto original = qltest::richSession();
    auto tree = ql::sessionToValueTree (original);

    // Strangers between the tracks and between the clips do not shift the counting;
    // a seventh track and a fifth clip are ignored.
    tree.addChild (juce::ValueTree ("NOTE"), 0, nullptr);
    // With NOTE already at index 0, index 3 puts FOO between the second and third track.
    tree.addChild (juce::ValueTree ("FOO"), 3, nullptr);
    juce::ValueTree extraTrack ("TRACK");
    extraTrack.setProperty ("vol", -99.0, nullptr);
    tree.appendChild (extraTrack, nullptr);
    auto track2 = tree.getChildWithName ("TRACK");
    for (int i = 0; i < tree.getNumChildren(); ++i)
        if (tree.getChild (i).getType().toString() == "TRACK")
        {
            auto track = tree.getChild (i);
            // At index 1 the nested TRACK sits between the first two clips, so a reader that
            // counted children of any type would shift the later clips by one.
            track.addChild (juce::ValueTree ("TRACK"), 1, nullptr);
            // A new clip is made on each pass because a tree node can have only one parent.
            juce::ValueTree extraClip ("CLIP");
            extraClip.setProperty ("used", 1, nullptr);
            extraClip.setProperty ("name", "fifth", nullptr);
            track.appendChild (extraClip, nullptr);
        }

    ql::Session back;
    ASSERT_TRUE (ql::sessionFromValueTree (qltest::throughXmlText (tree), back));
    qltest::expectSameSession (back, qltest::storedForm (original));

    // A tree with only two tracks leaves the other four at their defaults.
    juce::ValueTree small ("QUELD");
    // createCopy gives a node without a parent; the child itself still belongs to the tree it came
    // from.
    small.appendChild (ql::sessionToValueTree (original).getChild (0).createCopy(), nullptr);
    small.appendChild (ql::sessionToValueTree (original).getChild (1).createCopy(), nullptr);
    // The target starts with six filled tracks, so the last loop shows that absent tracks are
    // reset and not left as they were.
    ql::Session partial = original;
    ASSERT_TRUE (ql::sessionFromValueTree (small, partial));
    qltest::expectSameTrack (partial.tracks[1], qltest::storedForm (original).tracks[1], "track 1");
    const ql::Session defaults;
    for (size_t t = 2; t < 6; ++t)
        qltest::expectSameTrack (partial.tracks[t], defaults.tracks[t], "track " + std::to_string (t));
}

TEST (SessionTree, UnusedClipReadsAsDefault)
{
    auto tree = ql::sessionToValueTree (ql::Session());
    auto clip = tree.getChild (2).getChild (1);
    // The flag decides alone: with used at 0, the bars, name, notes and slice count set below are
    // ignored and the clip equals a default one.
    clip.setProperty ("used", "0", nullptr);
    clip.setProperty ("bars", "3", nullptr);
    clip.setProperty ("name", "ghost", nullptr);
    clip.setProperty ("notes", "60,0,1,1;", nullptr);
    clip.setProperty ("sl", "4", nullptr);

    ql::Session s;
    ASSERT_TRUE (ql::sessionFromValueTree (qltest::throughXmlText (tree), s));
    qltest::expectSameClip (s.tracks[2].clips[1], ql::Clip(), "clip");
}

TEST (SessionTree, SamplePathMustBeAbsolute)
{
    // The temp folder supplies a path that is absolute on the running platform. The test never
    // creates the file, so the result does not rest on it being there.
    const auto absolute = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a.wav").getFullPathName();
    struct Case { juce::String path; bool kept; };
    // A drive-letter path is absolute on Windows only, so JUCE decides the expected result for the
    // last case.
    const Case cases[] = { { absolute, true }, { "../../etc/passwd", false }, { "kick.wav", false },
                           { "C:\\Samples\\kick.wav", juce::File::isAbsolutePath ("C:\\Samples\\kick.wav") } };

    for (const auto& c : cases)
    {
        auto tree = ql::sessionToValueTree (ql::Session());
        auto track = tree.getChild (3);
        track.setProperty ("ssrc", "1", nullptr);
        track.setProperty ("spre", "2", nullptr);
        track.setProperty ("spath", c.path, nullptr);
        track.setProperty ("sname", "kick", nullptr);

        ql::Session s;
        ASSERT_TRUE (ql::sessionFromValueTree (qltest::throughXmlText (tree), s));
        const auto& snd = s.tracks[3].sound;
        // The preset number is kept in both outcomes; only the sample fields depend on the path.
        EXPECT_EQ (snd.spre, 2) << c.path;
        if (c.kept)
        {
            EXPECT_EQ (snd.ssrc, 1) << c.path;
            EXPECT_EQ (snd.spath, c.path);
            EXPECT_EQ (snd.sname, "kick");
        }
        else
        {
            // Source, path and name are reset together, so a track never stays on source 1 with an
            // empty path.
            EXPECT_EQ (snd.ssrc, 0) << c.path;
            EXPECT_TRUE (snd.spath.isEmpty()) << c.path;
            EXPECT_TRUE (snd.sname.isEmpty()) << c.path;
        }
    }
}

TEST (NoteListText, LongListIsWrittenQuickly)
{
    std::vector<ql::Note> notes (50000, ql::Note { 100, 1234.5678, 12.25, 0.75f });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto text = ql::notesToText (notes);
    // The limit is in milliseconds. The text has 50000 entries of 28 characters, 1.4 million in
    // all; copying the whole text for each added note would move about 35 billion characters.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    EXPECT_EQ (text.length(), 50000 * (int) std::strlen ("100,1234.5678,12.2500,0.750;"));
}

TEST (SessionTree, LongExponentsReadAsInfiniteOrZero)
{
    struct Case { const char* text; double want; };
    // Some of these exponents do not fit a 32-bit integer, yet the result must still be infinity
    // or 0 with the right sign. A zero mantissa stays 0 whatever the exponent, leading zeros do
    // not make an exponent large ("5e0000000000000002" is 500), and "7e" without exponent digits
    // is 7.
    const Case cases[] = {
        { "1.5", 1.5 }, { " -2e3", -2000.0 }, { "1e-3", 0.001 }, { "abc", 0.0 }, { "7e", 7.0 },
        { "0666666666666666666660666E666666666660", std::numeric_limits<double>::infinity() },
        { "-1e99999999999", -std::numeric_limits<double>::infinity() },
        { "1e-99999999999", 0.0 }, { "0e99999999999", 0.0 }, { "5e0000000000000002", 500.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ql::parseDouble (c.text), c.want) << c.text;

    // As a note field or a session number, such a value counts as missing.
    EXPECT_TRUE (ql::notesFromText ("1,0.5,0666666666666666666660666E666666666660,0;").empty());
    auto tree = ql::sessionToValueTree (ql::Session());
    tree.setProperty ("bpm", "1e99999999999", nullptr);
    ql::Session s;
    ASSERT_TRUE (ql::sessionFromValueTree (tree, s));
    // Infinity is replaced by the default of 95 and not clamped to the upper limit of 240.
    EXPECT_EQ (s.bpm, 95.0);
}
