/*
 * Supports round-trip tests in three parts: one function fills a session with varied values,
 * another predicts what storing changes in it, and nested comparers check the result with
 * GoogleTest expectations. A test stores the rich session, reads it back and compares it with the
 * predicted form rather than the original, because the text form rounds some numbers. The
 * comparers descend from session to track to clip and extend a location label on the way, so a
 * failure inside a clip names its place.
 */
#pragma once

// Field-by-field comparison of two sessions, for the round-trip tests of the stored forms.
#include "tests/TestSupport.h"
#include "engine/SessionTree.h"

namespace qltest
{
// What a note becomes after a trip through the note-list text.
inline ql::Note roundedNote (const ql::Note& n)
{
    // Formatting and parsing give the exact double that reading the text would give, so the
    // comparers can test for equality: a start of 1.23456 becomes 1.2346. Selection is not stored
    // and ends as false.
    return { n.pitch,
             juce::String (n.start, 4).getDoubleValue(),
             juce::String (n.length, 4).getDoubleValue(),
             (float) juce::String ((double) n.velocity, 3).getDoubleValue(),
             false };
}

// What a session becomes after being written and read back: rounded notes and groove,
// unused clips reset.
inline ql::Session storedForm (const ql::Session& in)
{
    ql::Session s = in;
    for (auto& t : s.tracks)
        for (auto& c : t.clips)
        {
            if (! c.used)
            {
                // The whole clip is replaced, so stray notes, names and edits in an unused slot
                // vanish as well.
                c = ql::Clip();
                continue;
            }
            for (auto& n : c.notes)
                n = roundedNote (n);
        }
    // With the groove off, its values pass through unrounded.
    if (s.grooveOn)
        for (auto& g : s.groove)
            g = (float) juce::String ((double) g, 3).getDoubleValue();
    return s;
}

// Numbers are compared exactly, so a clip read back from text matches only an expected clip that
// went through storedForm.
inline void expectSameClip (const ql::Clip& a, const ql::Clip& b, const std::string& where)
{
    EXPECT_EQ (a.used, b.used) << where;
    EXPECT_EQ (a.bars, b.bars) << where;
    EXPECT_EQ (a.name, b.name) << where;
    EXPECT_EQ (a.seed, b.seed) << where;
    // The loop below indexes both lists by the size of the first, so a mismatch has to leave the
    // function here. It leaves this function alone: the caller goes on with the next clip.
    ASSERT_EQ (a.notes.size(), b.notes.size()) << where;
    for (size_t i = 0; i < a.notes.size(); ++i)
    {
        EXPECT_EQ (a.notes[i].pitch, b.notes[i].pitch) << where << " note " << i;
        EXPECT_EQ (a.notes[i].start, b.notes[i].start) << where << " note " << i;
        EXPECT_EQ (a.notes[i].length, b.notes[i].length) << where << " note " << i;
        EXPECT_EQ (a.notes[i].velocity, b.notes[i].velocity) << where << " note " << i;
        EXPECT_EQ (a.notes[i].selected, b.notes[i].selected) << where << " note " << i;
    }
    const auto& x = a.edit;
    const auto& y = b.edit;
    EXPECT_EQ (x.aon, y.aon) << where;
    EXPECT_EQ (x.ta, y.ta) << where;
    EXPECT_EQ (x.tb, y.tb) << where;
    EXPECT_EQ (x.str, y.str) << where;
    EXPECT_EQ (x.rev, y.rev) << where;
    EXPECT_EQ (x.fi, y.fi) << where;
    EXPECT_EQ (x.fo, y.fo) << where;
    EXPECT_EQ (x.pit, y.pit) << where;
    EXPECT_EQ (x.frm, y.frm) << where;
    EXPECT_EQ (x.gdb, y.gdb) << where;
    EXPECT_EQ (x.sl, y.sl) << where;
    // All sixteen entries must match, whatever value sl has.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (x.ord[i], y.ord[i]) << where << " slice " << i;
        EXPECT_EQ (x.reversed[i], y.reversed[i]) << where << " slice " << i;
    }
}

inline void expectSameTrack (const ql::Track& a, const ql::Track& b, const std::string& where)
{
    EXPECT_EQ (a.cut, b.cut) << where;
    EXPECT_EQ (a.atk, b.atk) << where;
    EXPECT_EQ (a.rel, b.rel) << where;
    EXPECT_EQ (a.drv, b.drv) << where;
    EXPECT_EQ (a.swg, b.swg) << where;
    EXPECT_EQ (a.qnt, b.qnt) << where;
    EXPECT_EQ (a.vr, b.vr) << where;
    EXPECT_EQ (a.tim, b.tim) << where;
    EXPECT_EQ (a.rvb, b.rvb) << where;
    EXPECT_EQ (a.dly, b.dly) << where;
    EXPECT_EQ (a.wid, b.wid) << where;
    EXPECT_EQ (a.cho, b.cho) << where;
    EXPECT_EQ (a.vol, b.vol) << where;
    EXPECT_EQ (a.pan, b.pan) << where;
    EXPECT_EQ (a.mute, b.mute) << where;
    EXPECT_EQ (a.solo, b.solo) << where;
    EXPECT_EQ (a.act, b.act) << where;
    EXPECT_EQ (a.sound.ssrc, b.sound.ssrc) << where;
    EXPECT_EQ (a.sound.spre, b.sound.spre) << where;
    EXPECT_EQ (a.sound.spath, b.sound.spath) << where;
    EXPECT_EQ (a.sound.sname, b.sound.sname) << where;
    // Gives labels such as "track 5 clip 2", to which the clip check adds "note 7" or "slice 3".
    for (size_t c = 0; c < a.clips.size(); ++c)
        expectSameClip (a.clips[c], b.clips[c], where + " clip " + std::to_string (c));
}

// The selected track is compared too. A test whose load keeps the current selection must first set
// sel in the expected session.
inline void expectSameSession (const ql::Session& a, const ql::Session& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.style, b.style);
    EXPECT_EQ (a.prompt, b.prompt);
    EXPECT_EQ (a.key, b.key);
    EXPECT_EQ (a.minor, b.minor);
    EXPECT_EQ (a.keyAuto, b.keyAuto);
    // Unlike the exact checks around it, this one accepts a difference of up to four units in the
    // last place.
    EXPECT_DOUBLE_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.bpmAuto, b.bpmAuto);
    EXPECT_EQ (a.bars, b.bars);
    EXPECT_EQ (a.energy, b.energy);
    EXPECT_EQ (a.cplx, b.cplx);
    EXPECT_EQ (a.human, b.human);
    EXPECT_EQ (a.creat, b.creat);
    EXPECT_EQ (a.scaleOnly, b.scaleOnly);
    EXPECT_EQ (a.follow, b.follow);
    EXPECT_EQ (a.seed, b.seed);
    EXPECT_EQ (a.seedLock, b.seedLock);
    ASSERT_EQ (a.chords.size(), b.chords.size());
    for (size_t i = 0; i < a.chords.size(); ++i)
    {
        EXPECT_EQ (a.chords[i].root, b.chords[i].root) << "chord " << i;
        EXPECT_EQ (a.chords[i].quality, b.chords[i].quality) << "chord " << i;
    }
    EXPECT_EQ (a.sel, b.sel);
    EXPECT_EQ (a.ref, b.ref);
    EXPECT_EQ (a.grooveOn, b.grooveOn);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (a.groove[i], b.groove[i]) << "groove " << i;
    for (size_t t = 0; t < a.tracks.size(); ++t)
        expectSameTrack (a.tracks[t], b.tracks[t], "track " + std::to_string (t));
}

// A session that uses every field: all tracks and ideas composed, edits, chords, groove,
// Spanish text.
inline ql::Session richSession()
{
    ql::Session s;
    // The literal is split after \x91 because a hex escape swallows all hex digits that follow,
    // and the A of "AND" is one. The &, < and quote must be escaped in XML.
    s.name = juce::String::fromUTF8 ("SESI\xc3\x93N \xc3\x91" "AND\xc3\x9a & <co\"sa>");
    s.style = 11;
    // A line break or tab inside an XML attribute is read back as a space unless it was written as
    // a character reference.
    s.prompt = juce::String::fromUTF8 ("guitarra ac\xc3\xbastica triste,\narpegio \"lento\" con eco \xe2\x9a\xa1\t<&>");
    s.key = 4;
    s.minor = false;
    s.keyAuto = false;
    s.bpm = 127.37;
    s.bpmAuto = false;
    s.bars = 3;
    s.energy = 0.123456f;
    s.cplx = 0.987f;
    s.human = 0.0f;
    s.creat = 1.0f / 3.0f;
    s.scaleOnly = false;
    s.follow = false;
    s.seed = -123456789;
    s.seedLock = true;
    s.chords = { { 9, 1 }, { 5, 0 }, { 0, 0 }, { 11, 2 } };
    s.sel = 4;
    s.ref = juce::String::fromUTF8 ("beat_\xc3\xb1" "o\xc3\xb1o.wav");
    s.grooveOn = true;
    // 37 shares no factor with 100, so the sixteen values all differ. For i = 3, 111 % 100 = 11
    // and 11 / 99 is about 0.1111, which storing rounds to 0.111.
    for (int i = 0; i < 16; ++i)
        s.groove[i] = (float) ((i * 37) % 100) / 99.0f;

    // The fixed seed gives the same session on each call. Draws are taken in sequence, so adding
    // or removing one changes the values after it.
    juce::Random r (77);
    for (int t = 0; t < 6; ++t)
    {
        auto& tr = s.tracks[(size_t) t];
        tr.cut = r.nextFloat();
        tr.atk = r.nextFloat();
        tr.rel = r.nextFloat();
        tr.drv = r.nextFloat();
        tr.swg = r.nextFloat();
        tr.qnt = r.nextFloat();
        tr.vr = r.nextFloat();
        tr.tim = r.nextFloat();
        tr.rvb = r.nextFloat();
        tr.dly = r.nextFloat();
        tr.wid = r.nextFloat();
        tr.cho = r.nextFloat();
        tr.vol = -30.0f + 36.0f * r.nextFloat();
        tr.pan = -1.0f + 2.0f * r.nextFloat();
        // Together with solo this covers all four combinations: track 0 has both, 2 and 4 are
        // muted, 3 is solo, 1 and 5 have neither.
        tr.mute = (t % 2) == 0;
        tr.solo = (t % 3) == 0;
        tr.act = t % 4;
        tr.sound.ssrc = t == 3 ? 1 : 0;
        tr.sound.spre = t % 4;
        // Track 3 alone points at a sound file. The path is just text with a space and an accent;
        // no file is created here.
        if (t == 3)
        {
            tr.sound.spath = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile (juce::String::fromUTF8 ("m\xc3\xbasica/kick 1.wav")).getFullPathName();
            tr.sound.sname = juce::String::fromUTF8 ("kick 1 \xc3\xa9");
        }

        for (int c = 0; c < 4; ++c)
        {
            auto& clip = tr.clips[(size_t) c];
            clip.used = ! (t == 5 && c == 2); // one idea left empty
            // Runs from 1 to 8: track 5, idea 3 gives 8 % 8 = 0 and so 1 bar.
            clip.bars = 1 + (t + c) % 8;
            clip.name = juce::String::fromUTF8 ("Idea ") + juce::String (t * 4 + c) + juce::String::fromUTF8 (" \xc3\xa1rbol");
            clip.seed = (int) r.nextInt (1000000) - 5000;
            // Starts are random and thus unsorted, so a reader that reordered notes would fail.
            // Every fifth note is selected and must come back unselected. The braces evaluate left
            // to right, which keeps the order of the draws fixed.
            for (int n = 0; n < 40; ++n)
                clip.notes.push_back ({ r.nextInt (128), r.nextDouble() * 32.0, 0.01 + r.nextDouble() * 4.0,
                                        0.01f + 0.99f * r.nextFloat(), n % 5 == 0 });
            auto& e = clip.edit;
            e.aon = c == 1;
            // ta stays below 0.5 and tb at or above it, so the pair is never reversed.
            e.ta = r.nextFloat() * 0.5f;
            e.tb = 0.5f + r.nextFloat() * 0.5f;
            e.str = c == 2;
            e.rev = c == 3;
            e.fi = r.nextFloat() * 0.5f;
            e.fo = r.nextFloat() * 0.5f;
            e.pit = r.nextInt (49) - 24;
            e.frm = r.nextFloat() * 2.0f - 1.0f;
            e.gdb = r.nextFloat() * 24.0f - 12.0f;
            e.sl = 2 + r.nextInt (15);
            for (int i = 0; i < 16; ++i)
            {
                // Entries are drawn independently, so an index may repeat or be absent.
                e.ord[i] = r.nextInt (16);
                e.reversed[i] = r.nextBool();
            }
        }
    }
    // The unused idea keeps stray content that must not come back.
    s.tracks[5].clips[2].notes.push_back ({ 60, 0.0, 1.0, 0.5f });
    s.tracks[5].clips[2].name = "stale";
    return s;
}

// The tree through XML text and back, as every stored copy travels.
inline juce::ValueTree throughXmlText (const juce::ValueTree& tree)
{
    // The tree must be valid, because the result of createXml is used directly.
    const auto text = tree.createXml()->toString();
    auto xml = juce::parseXML (text);
    // Text that does not parse gives an invalid tree rather than a crash. After fromXml the
    // properties are strings, so readers have to convert them to numbers.
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}
}
