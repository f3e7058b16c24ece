// Saves and exports into a disk that runs out of space: never a success with a short file,
// and the file that was there before stays as it was. Two ways to run out: a seam that lets
// only part of each file reach the disk (everywhere, also unprivileged and under Wine), and a
// small tmpfs filled up to every free-space step (Linux, as root).
#include "tests/SessionCompare.h"
#include "engine/AtomicFileWrite.h"
#include "engine/SessionFiles.h"
#include "processor/Export.h"

#if JUCE_LINUX
 #include <sys/mount.h>
 #include <sys/statvfs.h>
 #include <unistd.h>
#endif

namespace
{
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// Every name in the folder, for checking that nothing half-written stays behind.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& e : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (e.getFile().getFileName());
    names.sort (false);
    return names;
}

struct ShortWrites
{
    explicit ShortWrites (juce::int64 limit) { ql::setShortWriteLimitForTests (limit); }
    ~ShortWrites() { ql::setShortWriteLimitForTests (-1); }
};

// A session that writes a file of some size, and a second one that differs from it.
ql::Session sessionWithNotes (int notesPerIdea, const char* name)
{
    ql::Session s;
    s.name = name;
    for (auto& t : s.tracks)
    {
        t.clips[0].used = true;
        for (int i = 0; i < notesPerIdea; ++i)
            t.clips[0].notes.push_back ({ 48 + i % 24, i * 0.25, 0.25, 0.8f });
    }
    return s;
}

// Idea 0 of tracks 0 and 2, with notes, for the exports.
void giveIdeas (QueldProcessor& p)
{
    p.hostTempoValid = false;
    p.session = sessionWithNotes (24, "EXPORTA");
    p.session.bpmAuto = false;
    p.session.keyAuto = false;
    p.session.bpm = 240.0; // short loops: small files, quick renders
    p.session.tracks[0].clips[0].bars = 1;
    p.session.tracks[2].clips[0].bars = 1;
}

// One way of writing a file into a folder: the result it gave, and the file it writes to.
// Each attempt (round) writes other content than the one before it.
struct Writer
{
    const char* what;
    std::function<juce::File (QueldProcessor&, const juce::File& folder, int round)> write;
    std::function<juce::File (QueldProcessor&, const juce::File& folder)> target;
};

std::vector<Writer> writers()
{
    return {
        { "session save",
          [] (QueldProcessor& p, const juce::File&, int round)
          {
              p.session = sessionWithNotes (round % 2 == 0 ? 40 : 60, "LLENO");
              p.session.prompt = juce::String (round);
              return p.saveSession ("lleno") ? ql::sessionsFolder().getChildFile ("lleno.queld") : juce::File();
          },
          [] (QueldProcessor&, const juce::File&) { return ql::sessionsFolder().getChildFile ("lleno.queld"); } },
        { "WAV export",
          [] (QueldProcessor& p, const juce::File& folder, int round)
          {
              giveIdeas (p);
              p.session.tracks[0].vol = -3.0f - 0.25f * (float) (round % 40); // another file each round
              return p.exportClipWav (0, 0, folder);
          },
          [] (QueldProcessor& p, const juce::File& folder) { return folder.getChildFile (p.exportFileName (0, 0) + ".wav"); } },
        { "MIDI export",
          [] (QueldProcessor& p, const juce::File& folder, int round)
          {
              giveIdeas (p);
              p.session.tracks[2].clips[0].notes[0].velocity = 0.3f + 0.01f * (float) (round % 60);
              return p.exportClipMidi (2, 0, folder);
          },
          [] (QueldProcessor& p, const juce::File& folder) { return folder.getChildFile (p.exportFileName (2, 0) + ".mid"); } },
        { "drag-out WAV",
          [] (QueldProcessor& p, const juce::File&, int round)
          {
              giveIdeas (p);
              p.session.tracks[2].vol = -3.0f - 0.25f * (float) (round % 40);
              return p.exportClipWav (2, 0, juce::File());
          },
          [] (QueldProcessor& p, const juce::File&) { return ql::dragFolder().getChildFile (p.exportFileName (2, 0) + ".wav"); } },
    };
}

// After one attempt: a success wrote the whole file, a failure left the old one as it was;
// nothing else lies in the folder.
void expectWholeOrUntouched (const juce::File& result, const juce::File& target, const juce::MemoryBlock& before,
                             const juce::StringArray& namesBefore, const std::string& where)
{
    if (result != juce::File())
    {
        EXPECT_EQ (result, target) << where;
        EXPECT_TRUE (bytesOf (target) != before) << where << ": reported success, old content";
    }
    else
    {
        EXPECT_TRUE (bytesOf (target) == before) << where << ": failure changed the file";
    }
    EXPECT_EQ (namesIn (target.getParentDirectory()).joinIntoString (","),
               namesBefore.joinIntoString (",")) << where;
}
}

TEST (FullDisk, ShortWritesNeverReplaceAGoodFile)
{
    for (const auto& w : writers())
    {
        qltest::freshUserData();
        QueldProcessor p;
        const auto folder = ql::exportsFolder().getChildFile ("lleno");
        ASSERT_TRUE (folder.createDirectory());

        // A good file first; then each attempt writes a different one.
        const auto good = w.write (p, folder, 0);
        ASSERT_NE (good, juce::File()) << w.what;
        const auto target = w.target (p, folder);
        ASSERT_EQ (good, target) << w.what;
        const auto before = bytesOf (target);
        const auto names = namesIn (target.getParentDirectory());

        // The new file is as large as the old one or larger; every length short of it must fail.
        const auto size = (juce::int64) before.getSize();
        for (juce::int64 limit : { (juce::int64) 0, (juce::int64) 1, size / 3, size - 1 })
        {
            const ShortWrites cut (limit);
            const auto result = w.write (p, folder, 1);
            const std::string where = std::string (w.what) + ", " + std::to_string (limit) + " bytes reach the disk";
            EXPECT_EQ (result, juce::File()) << where;
            EXPECT_TRUE (bytesOf (target) == before) << where;
            EXPECT_EQ (namesIn (target.getParentDirectory()).joinIntoString (","), names.joinIntoString (",")) << where;
        }

        // Without the limit the same write succeeds.
        const auto result = w.write (p, folder, 1);
        EXPECT_EQ (result, target) << w.what;
        EXPECT_TRUE (bytesOf (target) != before) << w.what;
        EXPECT_EQ (namesIn (target.getParentDirectory()).joinIntoString (","), names.joinIntoString (",")) << w.what;
    }
}

TEST (FullDisk, FailedSaveKeepsTheSessionsName)
{
    qltest::freshUserData();
    QueldProcessor p;
    const auto nameBefore = p.session.name;
    const ShortWrites cut (10);
    EXPECT_FALSE (p.saveSession ("nunca"));
    EXPECT_EQ (p.session.name, nameBefore);
    EXPECT_FALSE (ql::sessionsFolder().getChildFile ("nunca.queld").exists());
    EXPECT_TRUE (namesIn (ql::sessionsFolder()).isEmpty());
}

TEST (FullDisk, LeftoversOfInterruptedSavesAreNotSessions)
{
    qltest::freshUserData();
    const auto folder = ql::sessionsFolder();
    // What this version leaves when it dies in the middle of a write, and what JUCE's
    // temporary files left before; beside them real sessions, some with similar names.
    for (const char* name : { "mi beat_0a1b2c3d.part", "mi beat_temp1a2b3c4d.queld", "mi beat_tempfa2b3c4.queld",
                              "mi beat.queld", "mi beat_temp.queld", "mix_temp2.queld", "temp.queld" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<QUELD/>"));

    juce::StringArray listed;
    for (const auto& f : ql::listSessionFiles())
        listed.add (f.getFileName());
    EXPECT_EQ (listed.joinIntoString (","), "mi beat.queld,mi beat_temp.queld,mix_temp2.queld,temp.queld");
    EXPECT_TRUE (ql::isPartialWriteName ("mi beat_0a1b2c3d.part"));
    EXPECT_FALSE (ql::isPartialWriteName ("mi beat.part"));
}

#if JUCE_LINUX
namespace
{
// A tmpfs mounted over a folder for the length of a test, or nothing when that is not allowed.
struct SmallDisk
{
    SmallDisk (const juce::File& where, int kilobytes) : folder (where)
    {
        if (::geteuid() != 0)
            return;
        folder.createDirectory();
        const auto options = "size=" + std::to_string (kilobytes) + "k";
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    juce::int64 freeBytes() const
    {
        struct statvfs st {};
        ::statvfs (folder.getFullPathName().toRawUTF8(), &st);
        return (juce::int64) st.f_bavail * (juce::int64) st.f_frsize;
    }

    // Fills the disk until at most free bytes are left (whole pages).
    void leave (juce::int64 free, const juce::File& filler) const
    {
        filler.deleteFile();
        const auto take = freeBytes() - free;
        if (take <= 0)
            return;
        juce::MemoryBlock zeros ((size_t) take, true);
        juce::FileOutputStream out (filler);
        out.write (zeros.getData(), zeros.getSize());
        out.flush();
    }

    juce::File folder;
    bool mounted = false;
};
}

TEST (FullDisk, SavesAndExportsIntoASmallTmpfsAtEveryFreeSpaceStep)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root; the short-write seam covers the rest";

    for (const auto& w : writers())
    {
        if (std::string (w.what) == "drag-out WAV")
            continue; // the same writer as the WAV export, into another folder: the seam covers it

        qltest::freshUserData();
        QueldProcessor p;
        const auto exportFolder = ql::exportsFolder().getChildFile ("lleno");
        const auto probe = w.target (p, exportFolder).getParentDirectory();
        SmallDisk disk (probe, 4096); // room for the old file and the new one
        if (! disk.mounted)
            GTEST_SKIP() << "no tmpfs could be mounted here";

        const auto good = w.write (p, exportFolder, 0);
        ASSERT_NE (good, juce::File()) << w.what;
        const auto target = w.target (p, exportFolder);
        const auto filler = probe.getChildFile ("relleno.bin");

        // Page by page from a full disk to room for the file; large files in about 10 steps.
        int successes = 0, failures = 0, attempt = 0;
        const auto page = (juce::int64) ::sysconf (_SC_PAGESIZE);
        const auto needed = (juce::int64) bytesOf (target).getSize() + 2 * page;
        const auto step = juce::jmax (page, (needed / 10 + page - 1) / page * page);
        for (juce::int64 free = 0; free <= needed + step; free += step)
        {
            for (int twice = 0; twice < 2; ++twice)
            {
                const int round = ++attempt;
                disk.leave (free, filler);
                const auto before = bytesOf (target);
                auto names = namesIn (probe);
                const auto result = w.write (p, exportFolder, round);
                const std::string where = std::string (w.what) + ", " + std::to_string (free) + " bytes free, attempt "
                                        + std::to_string (round);
                expectWholeOrUntouched (result, target, before, names, where);
                (result != juce::File() ? successes : failures)++;
                filler.deleteFile();
            }
        }
        // Both outcomes were met: the steps reached from a full disk to enough room.
        EXPECT_GT (failures, 0) << w.what;
        EXPECT_GT (successes, 0) << w.what;
    }
}
#endif
