#include "tests/TestSupport.h"
#include "processor/SampleLibrary.h"

namespace
{
// The content is a single letter and no audio, so these tests need samples to be listed by folder
// and file name alone.
void touch (const juce::File& f)
{
    // The write does not create missing folders, so the category folder has to exist first.
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
}

using SoundSources = qltest::EmptyLibrary;
}

TEST_F (SoundSources, GuitarListHasPresetsThenCategories)
{
    // Created as lead, harp, pluck but expected as pluck, harp, lead: the list follows neither
    // creation order nor the alphabet.
    touch (root.getChildFile ("Leads/lead.wav"));
    touch (root.getChildFile ("instruments/harp.ogg"));
    touch (root.getChildFile ("Plucks/pluck.wav"));

    QueldProcessor p;
    const auto list = p.soundSourceList (0);
    // Five presets plus three samples.
    ASSERT_EQ (list.size(), 8u);
    const char* names[] = { "Nylon Acoustic", "Steel Acoustic", "Clean Electric", "Requinto", "Pluck Synth",
                            "pluck", "harp", "lead" };
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].name, names[i]) << i;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (list[(size_t) i].kind, 0);
        EXPECT_EQ (list[(size_t) i].presetIndex, i);
        EXPECT_EQ (list[(size_t) i].group, "QUELD");
        EXPECT_TRUE (list[(size_t) i].path.isEmpty());
    }
    // Position 6 is the second sample, after presets 0 to 4 and "pluck". Its folder is lower case
    // on disk, while the group is shown as "Instruments".
    EXPECT_EQ (list[6].kind, 1);
    EXPECT_EQ (list[6].group, "Instruments");
    EXPECT_EQ (list[6].description, juce::String::fromUTF8 ("TOLMA \xc2\xb7 Instruments"));
    EXPECT_EQ (list[6].path, root.getChildFile ("instruments/harp.ogg").getFullPathName());
    EXPECT_EQ (p.soundSourceCache[0].size(), 8u);

    EXPECT_EQ (p.soundSourceList (2).size(), 5u); // drums: presets only
}

TEST_F (SoundSources, SettingASourceIsOneUndoStep)
{
    touch (root.getChildFile ("Vox/Vox_A3_dry.wav"));
    QueldProcessor p;
    const auto list = p.soundSourceList (4);
    // Four presets here, so the sample sits at index 4.
    ASSERT_EQ (list.size(), 5u);

    const auto undoBefore = p.undoStack.size();
    const int changes = p.changeCounter.load();
    p.setSoundSource (4, list[4]);
    // A reference, so the checks below see the values after each later set and undo.
    const auto& sound = p.session.tracks[4].sound;
    EXPECT_EQ (sound.ssrc, 1);
    EXPECT_EQ (sound.spre, 0);
    EXPECT_EQ (sound.spath, list[4].path);
    EXPECT_EQ (sound.sname, "Vox_A3_dry");
    EXPECT_EQ (p.undoStack.size(), undoBefore + 1);
    EXPECT_GT (p.changeCounter.load(), changes);
    EXPECT_EQ (p.getSoundSourceName (4), "Vox_A3_dry");
    // The literal is split because a hex escape would otherwise take the following "a" as another
    // digit.
    EXPECT_EQ (p.getSoundSourceDescription (4), juce::String::fromUTF8 ("Librer\xc3\xad" "a TOLMA \xc2\xb7 one-shot afinado"));

    // Back to a preset: the sample fields are cleared.
    p.setSoundSource (4, list[2]);
    EXPECT_EQ (sound.ssrc, 0);
    EXPECT_EQ (sound.spre, 2);
    EXPECT_TRUE (sound.spath.isEmpty());
    EXPECT_TRUE (sound.sname.isEmpty());
    EXPECT_EQ (p.getSoundSourceName (4), "Vox Ee");

    // Two choices made two undo steps: the first undo brings back the sample, the second the
    // initial preset 0.
    p.undo();
    EXPECT_EQ (sound.ssrc, 1);
    p.undo();
    EXPECT_EQ (sound.ssrc, 0);
    EXPECT_EQ (sound.spre, 0);
}

TEST_F (SoundSources, CyclingWrapsBothWays)
{
    touch (root.getChildFile ("Pads/a.wav"));
    touch (root.getChildFile ("Pads/b.wav"));
    QueldProcessor p;
    p.session.tracks[5].sound = {};

    p.cycleSoundSource (5, -1); // from the first preset back to the last library sample
    EXPECT_EQ (p.session.tracks[5].sound.ssrc, 1);
    EXPECT_EQ (p.session.tracks[5].sound.sname, "b");
    p.cycleSoundSource (5, 1); // and forward again to the first preset
    EXPECT_EQ (p.session.tracks[5].sound.ssrc, 0);
    EXPECT_EQ (p.session.tracks[5].sound.spre, 0);
    p.cycleSoundSource (5, 1);
    EXPECT_EQ (p.session.tracks[5].sound.spre, 1);

    // The cached list serves the cycle; a stale sample path counts as no match (index 0).
    p.session.tracks[5].sound = { 1, 0, "/gone.wav", "gone" };
    // Counted as index 0, the step of +1 lands on preset 1.
    p.cycleSoundSource (5, 1);
    EXPECT_EQ (p.session.tracks[5].sound.ssrc, 0);
    EXPECT_EQ (p.session.tracks[5].sound.spre, 1);

    // Without a library the cycle wraps through the presets alone.
    root.deleteRecursively();
    // Drops lists built while the folder existed, so the next one reflects its removal.
    p.soundSourceCache.clear();
    p.session.tracks[1].sound = {};
    p.cycleSoundSource (1, -1);
    // One step back from 0 wraps to 4, the last of five presets.
    EXPECT_EQ (p.session.tracks[1].sound.spre, 4);
    EXPECT_EQ (p.getSoundSourceName (1), "Tuba");
}

TEST_F (SoundSources, DisplayClampsStoredPresetIndexes)
{
    QueldProcessor p;
    // Written straight into the session, past setSoundSource: 7 is shown as preset 4 and -2 as
    // preset 0.
    p.session.tracks[0].sound.spre = 7;
    EXPECT_EQ (p.getSoundSourceName (0), "Pluck Synth");
    p.session.tracks[0].sound.spre = -2;
    EXPECT_EQ (p.getSoundSourceName (0), "Nylon Acoustic");
    EXPECT_EQ (p.getSoundSourceDescription (0), juce::String::fromUTF8 ("Guitarra \xc2\xb7 cuerdas de nylon \xc2\xb7 pick suave"));
}
