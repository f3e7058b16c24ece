// States and session files with one field outside its range, followed by a good one: the
// output stays finite and bounded throughout and plays again after the good one, without the
// host preparing the processor again. And the audio edit clamps its fractions and gain
// before converting them to sample counts.
#include "tests/PlaybackSupport.h"
#include "tests/SessionCompare.h"
#include "engine/SessionTree.h"
#include "processor/AudioEdit.h"

#include <limits>

using qltest::note;

namespace
{
// Every track plays a one-bar idea through both sends; track 3's is audio-edited.
ql::Session goodSession()
{
    ql::Session s;
    s.bpm = 120.0;
    s.bpmAuto = false;
    // Each track gets its own root: track 1 takes 36, track 2 takes 38 and the others 57 + t, so
    // track 0 starts on 57 and track 3 on 60.
    for (int t = 0; t < ql::kNumTracks; ++t)
    {
        auto& tr = s.tracks[(size_t) t];
        tr.rvb = 0.3f;
        tr.dly = 0.3f;
        tr.cho = 0.3f;
        tr.cut = 0.8f;
        const int root = t == 1 ? 36 : (t == 2 ? 38 : 57 + t);
        // The note at beat 0 matters for the short runs below: 20 blocks of 512 samples at 48 kHz
        // last about 0.21 s, less than half a beat at 120 bpm, so the later notes would come too
        // late for a peak check.
        tr.clips[0] = qltest::clip (1, { note (root, 0.0, 1.5), note (root + 4, 1.0, 1.0), note (root + 7, 2.0, 2.0) });
    }
    // Only this track has its edit on, so a clip field that withField sets on every used idea is
    // tried on an edited idea and on plain ones alike.
    auto& e = s.tracks[3].clips[0].edit;
    e.aon = true;
    e.ta = 0.05f;
    e.fo = 0.1f;
    return s;
}

// The session tree with the field set on every track ("track") or every used idea ("clip").
juce::ValueTree withField (const ql::Session& s, const juce::String& where, const char* key, const char* value)
{
    auto tree = ql::sessionToValueTree (s);
    // A juce::ValueTree copy refers to the same underlying node, so setting a property on the
    // loop's by-value track or clip changes the tree that is returned. Any `where` other than
    // "track" takes the clip branch, and ideas not marked used are left alone.
    for (auto track : tree)
    {
        if (where == "track")
            track.setProperty (key, value, nullptr);
        else
            for (auto clip : track)
                if (clip.getProperty ("used").toString() == "1")
                    clip.setProperty (key, value, nullptr);
    }
    return tree;
}

// Wraps the session tree the way setStateInformation receives it: under a QUELDSTATE root and in
// JUCE's binary XML form. No parameter child is added, so the blob carries the session alone.
juce::MemoryBlock blobOf (const juce::ValueTree& sessionTree)
{
    juce::XmlElement root ("QUELDSTATE");
    // addChildElement takes ownership of the raw pointer, hence the release().
    root.addChildElement (sessionTree.createXml().release());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

// A prepared processor playing on its internal transport (no host position).
struct Rig
{
    Rig()
    {
        p.prepareToPlay (48000.0, 512);
        // Drops the update that preparation may have queued, so that the next one delivered
        // belongs to a restore.
        p.cancelPendingUpdate();
        p.togglePlay();
    }

    void restore (const juce::ValueTree& sessionTree)
    {
        const auto blob = blobOf (sessionTree);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        // No message loop runs in the test, so an update queued by the restore is delivered here,
        // before the next block is processed.
        p.handleUpdateNowIfNeeded();
    }

    // Blocks until one is not finite or beyond full scale; the loudest peak seen.
    bool run (int blocks, float& peak)
    {
        // Starts again at zero on every call, so a peak checked after the good state cannot be
        // left over from an earlier run. After a false return it covers only the blocks before the
        // failing one.
        peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            // The buffer is reused and still holds the last block's output, which would otherwise
            // go back in as input.
            buffer.clear();
            p.processBlock (buffer, midi);
            // Both checks are needed: a NaN compares false with everything, so `> 1.0f` alone
            // would let it through. A sample of exactly 1.0 passes.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 1.0f)
                        return false;
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512));
        }
        return true;
    }

    QueldProcessor p;
    juce::AudioBuffer<float> buffer { 2, 512 };
};

// The value stays text, as it would stand in a saved session, so the processor's own reader has to
// parse it.
struct Case
{
    const char* where;
    const char* key;
    const char* value;
};

// 1e30 fits in a float, whose limit is about 3.4e38, so it parses as an ordinary finite number.
// The trouble would come later: its square no longer fits in a float, and converting it to an
// integer sample count is undefined. Smaller values such as 5 or -3 are just past a limit.
const Case kCases[] = {
    { "track", "pan", "5" },
    { "track", "pan", "-3" },
    { "track", "pan", "1e30" },
    { "track", "vol", "1e30" },
    { "track", "vol", "300" },
    { "track", "cut", "-5" },
    { "track", "cut", "1e30" },
    { "track", "drv", "1e30" },
    { "track", "cho", "1e30" },
    { "track", "cho", "-2" },
    { "track", "wid", "1e30" },
    { "track", "wid", "-40" },
    { "track", "rvb", "1e30" },
    { "track", "dly", "1e30" },
    { "track", "atk", "1e30" },
    { "track", "rel", "1e30" },
    { "track", "rel", "-1" },
    { "track", "tim", "1e30" },
    { "track", "swg", "1e30" },
    { "track", "vr", "1e30" },
    { "track", "qnt", "-1e30" },
    { "clip", "gdb", "1e30" },
    { "clip", "gdb", "300" },
    { "clip", "ta", "1e30" },
    { "clip", "ta", "-1e30" },
    { "clip", "tb", "1e30" },
    { "clip", "tb", "-1e30" },
    { "clip", "fi", "1e30" },
    { "clip", "fo", "1e30" },
    { "clip", "frm", "1e30" },
    { "clip", "frm", "-1e30" },
};
}

TEST (OutOfRangeStates, StateBlobsThenAGoodOne)
{
    const auto good = goodSession();
    for (const auto& c : kCases)
    {
        // A new processor for each case, so nothing a bad value leaves behind can reach the next
        // case.
        Rig rig;
        rig.restore (ql::sessionToValueTree (good));
        float peak = 0.0f;
        // The baseline is asserted because the later checks mean nothing without it. The checks
        // after it only expect, so one bad field does not hide the results of the remaining cases.
        ASSERT_TRUE (rig.run (20, peak)) << "good state before " << c.key;
        ASSERT_GT (peak, 1.0e-3f);

        // Only finite, bounded output is required here; loudness is not checked, since a clamped
        // extreme may well be quiet.
        rig.restore (withField (good, c.where, c.key, c.value));
        EXPECT_TRUE (rig.run (40, peak)) << c.where << " " << c.key << "=" << c.value;

        rig.restore (ql::sessionToValueTree (good));
        EXPECT_TRUE (rig.run (60, peak)) << "good state after " << c.key << "=" << c.value;
        EXPECT_GT (peak, 1.0e-3f) << "good state after " << c.key << "=" << c.value;
        // The output peak could come from a single track, so each track's own meter must show that
        // it plays again.
        for (int t = 0; t < ql::kNumTracks; ++t)
            EXPECT_GT (rig.p.trackPeak[t].load(), 0.0f) << "track " << t << " after " << c.key << "=" << c.value;
    }
}

TEST (OutOfRangeStates, SessionFilesThenAGoodOne)
{
    // createTempFile only picks an unused name; the folder exists once createDirectory has run.
    const auto folder = juce::File::createTempFile ("queld-range");
    ASSERT_TRUE (folder.createDirectory());
    const auto good = goodSession();
    const auto goodFile = folder.getChildFile ("good.queld");
    // A session file holds the session tree's XML directly as text, without the QUELDSTATE root
    // that blobOf adds.
    ASSERT_TRUE (goodFile.replaceWithText (ql::sessionToValueTree (good).createXml()->toString()));

    for (const auto& c : kCases)
    {
        // The name comes from the key alone, so the three pan cases write pan.queld in turn, each
        // replacing the one before.
        const auto badFile = folder.getChildFile (juce::String (c.key) + ".queld");
        ASSERT_TRUE (badFile.replaceWithText (withField (good, c.where, c.key, c.value).createXml()->toString()));

        Rig rig;
        ASSERT_TRUE (rig.p.loadSessionFile (goodFile));
        float peak = 0.0f;
        ASSERT_TRUE (rig.run (10, peak));

        // A field outside its range must not make the load fail: the file is accepted and the
        // value dealt with.
        ASSERT_TRUE (rig.p.loadSessionFile (badFile)) << c.key;
        EXPECT_TRUE (rig.run (30, peak)) << c.where << " " << c.key << "=" << c.value;

        ASSERT_TRUE (rig.p.loadSessionFile (goodFile));
        EXPECT_TRUE (rig.run (40, peak)) << "good file after " << c.key << "=" << c.value;
        EXPECT_GT (peak, 1.0e-3f) << "good file after " << c.key << "=" << c.value;
    }
    folder.deleteRecursively();
}

TEST (OutOfRangeStates, ReaderClampsTheSoundFields)
{
    struct Expect { const char* where; const char* key; const char* value; float wanted; };
    // pan is tried at both ends of -1 to 1, vol and gdb at both ends of -100 to 24, and each of
    // the others at one end of 0 to 1.
    const Expect cases[] = {
        { "track", "pan", "5", 1.0f },       { "track", "pan", "-3", -1.0f },
        { "track", "vol", "1e30", 24.0f },   { "track", "vol", "-1e30", -100.0f },
        { "track", "cut", "-5", 0.0f },      { "track", "wid", "40", 1.0f },
        { "track", "rvb", "2", 1.0f },       { "track", "atk", "-1", 0.0f },
        { "track", "tim", "1e30", 1.0f },    { "clip", "gdb", "1e30", 24.0f },
        { "clip", "gdb", "-1e30", -100.0f }, { "clip", "ta", "1e30", 1.0f },
        { "clip", "tb", "-1e30", 0.0f },     { "clip", "fi", "7", 1.0f },
        { "clip", "fo", "-7", 0.0f },        { "clip", "frm", "1e30", 1.0f },
        // Values inside the ranges are kept as they are.
        { "track", "pan", "-0.25", -0.25f }, { "track", "vol", "-7.5", -7.5f },
        { "clip", "gdb", "-12", -12.0f },    { "clip", "ta", "0.3", 0.3f },
    };
    for (const auto& c : cases)
    {
        ql::Session s;
        // Going through XML text makes the reader parse strings, as it does for a real file.
        // withField changes every track, so looking at track 0 and its first idea is enough.
        ASSERT_TRUE (ql::sessionFromValueTree (qltest::throughXmlText (withField (goodSession(), c.where, c.key, c.value)), s));
        const auto& t = s.tracks[0];
        const auto& e = t.clips[0].edit;
        const juce::String key (c.key);
        // A key not named in this chain falls through to frm, so a new row in the table needs its
        // own branch here.
        const float got = key == "pan" ? t.pan : key == "vol" ? t.vol : key == "cut" ? t.cut : key == "wid" ? t.wid
                        : key == "rvb" ? t.rvb : key == "atk" ? t.atk : key == "tim" ? t.tim : key == "gdb" ? e.gdb
                        : key == "ta" ? e.ta : key == "tb" ? e.tb : key == "fi" ? e.fi : key == "fo" ? e.fo : e.frm;
        EXPECT_EQ (got, c.wanted) << c.where << " " << c.key << "=" << c.value;
    }
}

TEST (OutOfRangeStates, AudioEditClampsBeforeConverting)
{
    // An edit given a field far outside its range works exactly as one given the nearest
    // end of the range (no number: the field's default).
    juce::AudioBuffer<float> source (2, 4000);
    for (int i = 0; i < 4000; ++i)
    {
        source.setSample (0, i, 0.5f * std::sin (0.01f * (float) i));
        source.setSample (1, i, 0.4f * std::cos (0.013f * (float) i));
    }

    // wild writes the extreme value and tame the limit it should act like. Whatever else a case
    // sets, such as ta in "tb 1e30" or str in the stretched one, is set in both, so the pair
    // differs in one field only.
    struct Case { const char* what; std::function<void (ql::ClipEdit&)> wild, tame; };
    // NaN fails every ordered comparison, so a clamp built from comparisons can pass it on
    // unchanged; it therefore has cases of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "ta 1e30", [] (auto& e) { e.ta = 1.0e30f; }, [] (auto& e) { e.ta = 1.0f; } },
        { "ta -1e30", [] (auto& e) { e.ta = -1.0e30f; }, [] (auto& e) { e.ta = 0.0f; } },
        { "tb 1e30", [] (auto& e) { e.ta = 0.5f; e.tb = 1.0e30f; }, [] (auto& e) { e.ta = 0.5f; e.tb = 1.0f; } },
        { "tb -1e30", [] (auto& e) { e.tb = -1.0e30f; }, [] (auto& e) { e.tb = 0.0f; } },
        { "fi 1e30", [] (auto& e) { e.fi = 1.0e30f; }, [] (auto& e) { e.fi = 1.0f; } },
        { "fo 1e30", [] (auto& e) { e.fo = 1.0e30f; }, [] (auto& e) { e.fo = 1.0f; } },
        { "fo -1e30", [] (auto& e) { e.fo = -1.0e30f; }, [] (auto& e) { e.fo = 0.0f; } },
        { "gdb 1e30", [] (auto& e) { e.gdb = 1.0e30f; }, [] (auto& e) { e.gdb = 24.0f; } },
        { "gdb -1e30", [] (auto& e) { e.gdb = -1.0e30f; }, [] (auto& e) { e.gdb = -100.0f; } },
        { "ta NaN", [nan] (auto& e) { e.ta = nan; }, [] (auto&) {} },
        { "gdb NaN", [nan] (auto& e) { e.gdb = nan; }, [] (auto&) {} },
        { "fi NaN, stretched", [nan] (auto& e) { e.fi = nan; e.str = true; e.ta = 0.2f; }, [] (auto& e) { e.str = true; e.ta = 0.2f; } },
    };
    for (const auto& c : cases)
    {
        ql::ClipEdit wild, tame;
        c.wild (wild);
        c.tame (tame);
        // applyAudioEdit works in place, so each edit gets its own copy and the source stays
        // intact for the next case.
        auto a = source;
        auto b = source;
        ql::applyAudioEdit (a, wild);
        ql::applyAudioEdit (b, tame);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4000; ++i)
            {
                // Equality alone would accept two infinities, so finiteness is checked first. The
                // samples must then match exactly, with no tolerance, because both edits should
                // reach the same arithmetic.
                ASSERT_TRUE (std::isfinite (a.getSample (ch, i))) << c.what;
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << c.what << " at " << i;
            }
    }
}
