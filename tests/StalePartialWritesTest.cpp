// Temporary files that a save or export killed part-way leaves behind are removed the next
// time the instrument lists or writes into its own folders, and nothing else is.
#include "tests/TestSupport.h"
#include "tests/AudioTestFiles.h"
#include "tests/ClipBuilders.h"
#include "engine/AtomicFileWrite.h"
#include "engine/SessionFiles.h"
#include "processor/Export.h"

namespace
{
using qltest::clip;
using qltest::note;

juce::File writeAged (const juce::File& f, int secondsAgo)
{
    EXPECT_TRUE (f.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (f.replaceWithText ("half a file"));
    EXPECT_TRUE (f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo)));
    return f;
}

// What a folder holds after the instrument has looked into it: the stale temporary files go,
// everything else stays.
struct Planted
{
    explicit Planted (const juce::File& in) : folder (in)
    {
        stale = { writeAged (folder.getChildFile ("mi beat_0a1b2c3d.part"), 120),
                  writeAged (folder.getChildFile ("QUELD_DRUMS_Am_95bpm_Idea1_ffffffff.part"), 3600) };
        kept = { writeAged (folder.getChildFile ("mi beat_0a1b2c3e.part"), 10),   // still being written
                 writeAged (folder.getChildFile ("notas.part"), 3600),            // not the pattern
                 writeAged (folder.getChildFile ("mi beat_0a1b2c3d.queld"), 3600),
                 writeAged (folder.getChildFile ("dentro").getChildFile ("x_0a1b2c3d.part"), 3600) };
        const auto subFolder = folder.getChildFile ("y_0a1b2c3d.part");
        EXPECT_TRUE (subFolder.createDirectory().wasOk());
        kept.add (subFolder);
       #if ! JUCE_WINDOWS
        // Only where letter case makes another file: on Windows this name is the stale one's.
        kept.add (writeAged (folder.getChildFile ("mi beat_0A1B2C3D.part"), 3600)); // not the pattern
        const auto target = writeAged (folder.getSiblingFile ("fuera_0a1b2c3d.part"), 3600);
        const auto link = folder.getChildFile ("z_0a1b2c3d.part");
        EXPECT_TRUE (target.createSymbolicLink (link, true));
        kept.add (link);
        kept.add (target);
       #endif
    }

    void expectCleaned() const
    {
        for (const auto& f : stale)
            EXPECT_FALSE (f.exists()) << f.getFullPathName();
        for (const auto& f : kept)
            EXPECT_TRUE (f.exists() || f.isSymbolicLink()) << f.getFullPathName();
    }

    void expectUntouched() const
    {
        for (const auto& f : stale)
            EXPECT_TRUE (f.exists()) << f.getFullPathName();
        for (const auto& f : kept)
            EXPECT_TRUE (f.exists() || f.isSymbolicLink()) << f.getFullPathName();
    }

    juce::File folder;
    juce::Array<juce::File> stale, kept;
};

struct StalePartialWrites : qltest::PlainSessionProcessor
{
    void SetUp() override
    {
        PlainSessionProcessor::SetUp();
        p->session.tracks[2].clips[0] = clip (1, { note (36, 0.0, 0.5) });
        p->session.sel = 2;
        p->session.tracks[2].act = 0;
    }
};

TEST_F (StalePartialWrites, ListingTheSessionsFolderRemovesThem)
{
    const Planted sessions (ql::sessionsFolder());
    const Planted home (ql::userDataFolder());
    (void) ql::listSessionFiles();
    sessions.expectCleaned();
    home.expectUntouched(); // not a folder the listing is about
}

TEST_F (StalePartialWrites, ExportingIntoAFolderRemovesThem)
{
    // The drag tiles' folder.
    const Planted drag (ql::dragFolder());
    EXPECT_TRUE (p->exportClipMidi (2, 0, juce::File()).existsAsFile());
    drag.expectCleaned();

    // The export menu: an earlier dated folder too, where a killed export left its file.
    const Planted earlier (ql::exportsFolder().getChildFile ("MI_BEAT_20260101_090503"));
    const Planted outside (qltest::scratchFolder ("stale-outside"));
    EXPECT_TRUE (p->exportSelection (0).isDirectory());
    earlier.expectCleaned();

    // A folder that is not the instrument's own keeps everything, even when written into.
    EXPECT_TRUE (p->exportClipMidi (2, 0, outside.folder).existsAsFile());
    outside.expectUntouched();
    outside.folder.deleteRecursively();
}

TEST_F (StalePartialWrites, NothingToRemoveInAMissingFolder)
{
    EXPECT_EQ (ql::removeStalePartialWrites (juce::File()), 0);
    EXPECT_EQ (ql::removeStalePartialWrites (ql::userDataFolder().getChildFile ("nada")), 0);
    const auto f = writeAged (ql::userDataFolder().getChildFile ("a_0a1b2c3d.part"), 120);
    EXPECT_EQ (ql::removeStalePartialWrites (f), 0); // a file is not a folder
    EXPECT_TRUE (f.existsAsFile());
}
} // namespace
