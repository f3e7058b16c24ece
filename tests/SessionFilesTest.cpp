/*
 * Drives a QueldProcessor through its built-in demos, random sessions, and the saving, loading and
 * stepping of .queld files, and checks what each action leaves behind. Each test starts with
 * freshUserData and then builds its own processor, so files written by one test do not reach the
 * next. Three things are watched again and again: the session itself, the depth of the undo stack
 * and changeCounter. Loads add one undo step, saves add none, and a refused load must move none of
 * the three. Sessions are compared as stored XML, as note text or through expectSameSession.
 */
#include "tests/SessionCompare.h"
#include "engine/SessionFiles.h"

#include <filesystem>

namespace
{
// The session's XML form serves as its fingerprint, so one string comparison covers everything the
// value tree holds. Whatever sessionToValueTree leaves out goes unnoticed here.
juce::String stored (const ql::Session& s)
{
    return ql::sessionToValueTree (s).createXml()->toString();
}

juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

// Every idea's notes as text, to compare compositions exactly.
juce::String allNotes (const ql::Session& s)
{
    // The used flag and name stand before the notes and a line break ends each clip, so the same
    // notes sitting in another clip give a different text.
    juce::String out;
    for (const auto& t : s.tracks)
        for (const auto& c : t.clips)
            out << (c.used ? 1 : 0) << c.name << "|" << ql::notesToText (c.notes) << "\n";
    return out;
}

// ASSERT_TRUE returns from the function it stands in, which is why this returns void; a failed
// write is recorded but does not stop the calling test. The nullptr keeps the line endings as
// given, so the \r\n in a saved session's text stays intact.
void writeText (const juce::File& f, const juce::String& text)
{
    f.deleteFile();
    ASSERT_TRUE (f.replaceWithText (text, false, false, nullptr));
}

// A processor whose current state must survive a refused load.
struct Guard
{
    // Takes the snapshot on construction, so build it after the set-up edits and saves. It keeps a
    // reference to the processor, which must outlive it.
    explicit Guard (QueldProcessor& proc) : p (proc), before (stored (proc.session)),
        undo (proc.undoStack.size()), counter (proc.changeCounter.load()) {}

    // Compares with the first snapshot and never renews it, so one guard can follow a whole series
    // of loads, and a small change left by any of them keeps showing. The text in what tells which
    // load it was.
    void expectUnchanged (const std::string& what) const
    {
        EXPECT_EQ (stored (p.session), before) << what;
        EXPECT_EQ (p.undoStack.size(), undo) << what;
        EXPECT_EQ (p.changeCounter.load(), counter) << what;
    }

    QueldProcessor& p;
    juce::String before;
    size_t undo;
    int counter;
};
}

TEST (DemoSessions, TableAndStartUp)
{
    qltest::freshUserData();
    const auto names = ql::demoSessionNames();
    ASSERT_EQ (names.size(), 12);
    EXPECT_EQ (names[0], "PERREO TRISTE");
    EXPECT_EQ (names[4], u8 ("DRILL FR\xc3\x8dO"));
    EXPECT_EQ (names[11], "CORRIDO TUMBADO");
    // Demo order is not style order: demo 0 has style 1 and demo 1 has style 0, and from demo 2 on
    // the two numbers agree. Code that mixes up the two indexes would go wrong only for the first
    // two demos.
    const int styles[] = { 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (ql::kDemoSessions[i].style, styles[i]);

    QueldProcessor p;
    EXPECT_EQ (p.session.name, "PERREO TRISTE");
    EXPECT_EQ (p.session.prompt, u8 ("guitarra ac\xc3\xbastica triste, arpegio lento con eco"));
    EXPECT_EQ (p.session.seed, 4821);
    EXPECT_FALSE (p.session.seedLock);
    // The start-up session matches demo 0 but is not an undo step, so the user cannot undo to a
    // state before it.
    EXPECT_TRUE (p.undoStack.empty());
    for (const auto& t : p.session.tracks)
        EXPECT_TRUE (t.clips[0].used);
}

TEST (DemoSessions, LoadIsOneReproducibleUndoStep)
{
    qltest::freshUserData();
    QueldProcessor p;
    // Name, volume and chords are set to values the demo has to replace, while sel = 4 is the one
    // it has to leave alone.
    p.applyEdit ([] (ql::Session& s) { s.name = "MIA"; s.sel = 4; s.tracks[0].vol = -9.0f; s.chords = { { 1, 1 } }; }, true);
    p.applyEdit ([] (ql::Session& s) { s.prompt = "x"; }, true);
    p.undo(); // something on the redo stack
    // A real copy, since p.session is overwritten by the loads below and this is what two undos
    // must bring back.
    const ql::Session before = p.session;
    const auto undoDepth = p.undoStack.size();
    const int counter = p.changeCounter.load();

    p.loadDemoSession (3);
    const auto& s = p.session;
    EXPECT_EQ (s.name, "R&B NOCTURNO");
    EXPECT_EQ (s.style, 3);
    EXPECT_EQ (s.key, 3);
    EXPECT_TRUE (s.minor);
    EXPECT_EQ (s.bpm, 85.0);
    // The literal is split after \xa9 because the following c is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ (s.prompt, u8 ("piano el\xc3\xa9" "ctrico suave"));
    EXPECT_FALSE (s.keyAuto);
    EXPECT_TRUE (s.bpmAuto);
    EXPECT_FALSE (s.seedLock);
    EXPECT_EQ (s.seed, 909);
    EXPECT_EQ (s.sel, 4); // the selected track is kept
    EXPECT_EQ (s.tracks[0].vol, 0.0f);
    EXPECT_FALSE (s.chords.empty()); // composed with a new progression
    for (const auto& t : s.tracks)
        EXPECT_TRUE (t.clips[0].used);
    EXPECT_EQ (p.undoStack.size(), undoDepth + 1);
    EXPECT_TRUE (p.redoStack.empty());
    EXPECT_NE (p.changeCounter.load(), counter);

    // Kept as text because s refers to p.session and will show the second load's result. Seed 909
    // is part of the demo, so composing it again must give the same notes even though seedLock is
    // off. The repeat still counts as an undo step of its own.
    const auto first = allNotes (s);
    p.loadDemoSession (3);
    EXPECT_EQ (allNotes (p.session), first);
    EXPECT_EQ (p.undoStack.size(), undoDepth + 2);

    p.undo();
    p.undo();
    qltest::expectSameSession (p.session, before);
    EXPECT_EQ (p.undoStack.size(), undoDepth);

    // Indexes outside the table are clamped.
    p.loadDemoSession (-5);
    // -5 becomes index 0 and, below, 99 becomes 11, the two ends of the table.
    EXPECT_EQ (p.session.name, "PERREO TRISTE");
    p.loadDemoSession (99);
    EXPECT_EQ (p.session.name, "CORRIDO TUMBADO");
}

TEST (DemoSessions, FullUndoHistoryStaysOneStepPerLoad)
{
    qltest::freshUserData();
    QueldProcessor p;
    // Seeds 0 to 44 make 45 steps, more than the 40 the stack keeps. From here on its size stays
    // at 40 and cannot show how many steps a load adds.
    for (int i = 0; i < 45; ++i)
        p.applyEdit ([i] (ql::Session& s) { s.seed = i; }, true);
    ASSERT_EQ (p.undoStack.size(), 40u);

    p.loadDemoSession (1);
    EXPECT_EQ (p.undoStack.size(), 40u);
    // The newest entry tells what the size cannot. It must be the session just before the load,
    // with seed 44; a load that pushed a second, half-finished state would leave that one on top.
    EXPECT_EQ (p.undoStack.back().seed, 44);
    p.undo();
    EXPECT_EQ (p.session.seed, 44);
}

TEST (RandomSession, DrawsWithinRangesAsOneUndoStep)
{
    qltest::freshUserData();
    QueldProcessor p;
    const ql::Track defaults[6] = { ql::Session().tracks[0], ql::Session().tracks[1], ql::Session().tracks[2],
                                    ql::Session().tracks[3], ql::Session().tracks[4], ql::Session().tracks[5] };
    // The draws are random, so several rounds give the range checks more than one sample.
    for (int round = 0; round < 12; ++round)
    {
        // Reverb and human get values that randomSession must put back to the defaults, and sel
        // one it must keep.
        p.applyEdit ([] (ql::Session& s) { s.sel = 2; s.tracks[1].rvb = 0.9f; s.human = 0.9f; }, true);
        const auto before = stored (p.session);
        const auto depth = p.undoStack.size();

        p.randomSession();
        const auto& s = p.session;
        EXPECT_EQ (s.name, u8 ("SESI\xc3\x93N ALEATORIA"));
        ASSERT_GE (s.style, 0);
        ASSERT_LE (s.style, 11);
        EXPECT_GE (s.key, 0);
        EXPECT_LE (s.key, 11);
        // The tempo may lie up to three beats either side of the style's own and must be a whole
        // number.
        EXPECT_LE (std::abs (s.bpm - ql::kStyleTempo[s.style]), 3.0);
        EXPECT_EQ (s.bpm, std::floor (s.bpm));
        EXPECT_EQ (s.human, 0.3f);
        EXPECT_GE (s.energy, 0.45f);
        EXPECT_LT (s.energy, 0.9f);
        EXPECT_GE (s.cplx, 0.25f);
        EXPECT_LT (s.cplx, 0.75f);
        EXPECT_GE (s.creat, 0.4f);
        EXPECT_LT (s.creat, 0.9f);
        EXPECT_FALSE (s.keyAuto);
        EXPECT_FALSE (s.seedLock);
        EXPECT_EQ (s.sel, 2);
        EXPECT_GE (s.seed, 1000);
        EXPECT_LE (s.seed, 9998);
        for (int t = 0; t < 6; ++t)
        {
            // Mix settings are the defaults (the prompt is empty, so no hints change them).
            EXPECT_EQ (s.tracks[(size_t) t].rvb, defaults[t].rvb);
            EXPECT_EQ (s.tracks[(size_t) t].vol, defaults[t].vol);
            EXPECT_TRUE (s.tracks[(size_t) t].clips[0].used);
        }
        // The edit and the random session each add a step and the undo takes one back, so a round
        // ends one step deeper than it began. Twelve rounds stay well below the limit of 40.
        EXPECT_EQ (p.undoStack.size(), juce::jmin<size_t> (depth + 1, 40));
        p.undo();
        EXPECT_EQ (stored (p.session), before);
    }
}

TEST (SessionFiles, SaveNamesTheSessionAndWritesTheFile)
{
    const auto home = qltest::freshUserData();
    QueldProcessor p;
    const int counter = p.changeCounter.load();
    const auto depth = p.undoStack.size();

    // The outer spaces are dropped for both names, but only the session name is upper-cased: the
    // file is mi beat.queld and the session MI BEAT.
    ASSERT_TRUE (p.saveSession ("  mi beat  "));
    const auto file = ql::sessionsFolder().getChildFile ("mi beat.queld");
    EXPECT_EQ (ql::sessionsFolder(), home.getChildFile ("Sesiones"));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (p.session.name, "MI BEAT");
    // Saving renames the session, so the counter has to move, yet it is not something to undo.
    EXPECT_NE (p.changeCounter.load(), counter);
    EXPECT_EQ (p.undoStack.size(), depth);

    const auto text = file.loadFileAsString();
    // Pins the exact start of the file: the declaration, the \r\n line ends and the v attribute on
    // the root element.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n<QUELD v=\"1\" name=\"MI BEAT\""));

    // Saving the same name again replaces the file.
    p.applyEdit ([] (ql::Session& s) { s.bpm = 133.0; }, false);
    ASSERT_TRUE (p.saveSession ("mi beat"));
    EXPECT_TRUE (file.loadFileAsString().contains ("bpm=\"133.0\""));
    EXPECT_EQ (ql::listSessionFiles().size(), 1);

    // Spanish letters are upper-cased too; the file keeps the letters typed.
    ASSERT_TRUE (p.saveSession (u8 ("sesi\xc3\xb3n \xc3\xb1u\xc3\xb1" "o \xc3\xbc")));
    EXPECT_EQ (p.session.name, u8 ("SESI\xc3\x93N \xc3\x91U\xc3\x91O \xc3\x9c"));
    EXPECT_TRUE (ql::sessionsFolder().getChildFile (u8 ("sesi\xc3\xb3n \xc3\xb1u\xc3\xb1o \xc3\xbc.queld")).existsAsFile());
}

TEST (SessionFiles, TypedNamesNeverLeaveTheFolder)
{
    const auto home = qltest::freshUserData();
    QueldProcessor p;
    const auto folder = ql::sessionsFolder();

    // A null file means the name must be refused; otherwise it is the file name expected directly
    // inside the sessions folder.
    struct Case { juce::String typed; const char* file; };
    // Slashes, control characters and signs such as < : * are dropped, then leading dots, spaces
    // and tildes: ../../escape becomes escape, while a~b.c keeps its inner ones. Device names are
    // refused in any case and with an extension, as lpt9.txt shows, but console and com10 are
    // ordinary names. That check has to follow the stripping, or .con would pass it and turn into
    // con.
    const Case cases[] = {
        { "???", nullptr },
        { "///", nullptr },
        { "\\\\", nullptr },
        { "", nullptr },
        { "   \t ", nullptr },
        { "con", nullptr },
        { "NUL", nullptr },
        { "Com1", nullptr },
        { "lpt9.txt", nullptr },
        { "aux ", nullptr },
        { "..", nullptr },
        { ".", nullptr },
        { "~", nullptr },
        { "~/.", nullptr },
        { "../x", "x.queld" },
        { "../../../../../../tmp/evil", "tmp" "evil.queld" },
        { "../../escape", "escape.queld" },
        { "a/b", "ab.queld" },
        { "a\\b", "ab.queld" },
        { "~root", "root.queld" },
        { "~ . .oculto", "oculto.queld" },
        { ".con", nullptr },
        { "a~b.c", "a~b.c.queld" },
        { "a\nb\tc", "abc.queld" },
        { "console", "console.queld" },
        { "com10", "com10.queld" },
        { "<mi:beat>*", "mibeat.queld" },
    };

    for (const auto& c : cases)
    {
        // Read again for each case, because every accepted name changes both the session name and
        // the counter.
        const auto nameBefore = p.session.name;
        const int counter = p.changeCounter.load();
        const bool ok = p.saveSession (c.typed);
        if (c.file == nullptr)
        {
            EXPECT_FALSE (ok) << c.typed;
            EXPECT_EQ (p.session.name, nameBefore) << c.typed;
            EXPECT_EQ (p.changeCounter.load(), counter) << c.typed;
        }
        else
        {
            EXPECT_TRUE (ok) << c.typed;
            // Built from the path: getChildFile would read a leading "~" as the home folder.
            const juce::File expected (folder.getFullPathName() + "/" + c.file);
            EXPECT_TRUE (expected.existsAsFile()) << c.typed;
            // The path worked out from a typed name must be the one saveSession wrote to.
            EXPECT_EQ (ql::sessionFileForName (c.typed), expected) << c.typed;
        }
    }

    // Nothing was written anywhere but the sessions folder.
    for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFiles))
        EXPECT_TRUE (entry.getFile().isAChildOf (folder)) << entry.getFile().getFullPathName();
    // Climbs from the parent of the user data folder; the root is its own parent, which ends the
    // loop. b.queld is what a/b would leave if the slash were kept, and .queld what an empty name
    // would.
    for (auto dir = home.getParentDirectory(); dir != dir.getParentDirectory(); dir = dir.getParentDirectory())
        for (const char* name : { "x.queld", "evil.queld", "b.queld", ".queld" })
            EXPECT_FALSE (dir.getChildFile (name).exists()) << dir.getFullPathName() << " " << name;
    EXPECT_FALSE (juce::File ("/tmp/evil.queld").exists());

    // Very long names are shortened to a file name every file system takes.
    for (const auto& longName : { juce::String::repeatedString ("a", 300), juce::String::repeatedString (u8 ("\xc3\xb1"), 200),
                                  juce::String::repeatedString (u8 ("\xf0\x9f\x8e\xb8"), 100) })
    {
        ASSERT_TRUE (p.saveSession (longName));
        const auto file = ql::sessionFileForName (longName);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getParentDirectory(), folder);
        // The limit counts bytes, not characters, and includes the six of .queld, leaving 249 for
        // the name. Two hundred ñ take 400 bytes, so a cut at 255 characters would let them
        // through whole.
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (file.getFileName().endsWith (".queld"));
    }
}

TEST (SessionFiles, FailedWriteKeepsTheNameAndReportsFailure)
{
    qltest::freshUserData();
    QueldProcessor p;
    const auto nameBefore = p.session.name;

   #if ! JUCE_WINDOWS // Wine's file move replaces even a folder that holds files
    // A folder where the file should go cannot be replaced by a file.
    const auto blocker = ql::sessionsFolder().getChildFile ("bloqueado.queld");
    // Creating the inner file also makes bloqueado.queld as its parent folder, and keeps that
    // folder from being empty.
    ASSERT_TRUE (blocker.getChildFile ("dentro").create().wasOk());

    EXPECT_FALSE (p.saveSession ("bloqueado"));
    EXPECT_EQ (p.session.name, nameBefore);
    EXPECT_TRUE (blocker.isDirectory());
    EXPECT_TRUE (blocker.getChildFile ("dentro").existsAsFile());
   #endif

    // No sessions folder can be made where a file of that name lies.
    qltest::freshUserData();
    // A plain file now holds the path that the sessions folder needs, so the save fails before
    // there is anywhere to write.
    ASSERT_TRUE (ql::userDataFolder().getChildFile ("Sesiones").replaceWithText ("x"));
    EXPECT_FALSE (p.saveSession ("otra"));
    EXPECT_EQ (p.session.name, nameBefore);
}

TEST (SessionFiles, SaveThenLoadGivesTheSessionBack)
{
    qltest::freshUserData();
    QueldProcessor p;
    const auto rich = qltest::richSession();
    p.applyEdit ([rich] (ql::Session& s) { s = rich; }, true);
    ASSERT_TRUE (p.saveSession (u8 ("Canci\xc3\xb3n 1")));
    // Taken after the save, which has already changed the name to its upper-case form.
    auto wanted = qltest::storedForm (p.session);

    // Puts a different session in place, so a load that did nothing could not pass. The change of
    // sel is not recorded as an undo step, so the depth read next already includes everything but
    // the load.
    p.loadDemoSession (5);
    p.applyEdit ([] (ql::Session& s) { s.sel = 1; }, false);
    const auto depth = p.undoStack.size();
    const auto files = ql::listSessionFiles();
    ASSERT_EQ (files.size(), 1);
    ASSERT_TRUE (p.loadSessionFile (files[0]));

    wanted.sel = 1; // the selected track stays
    qltest::expectSameSession (p.session, wanted);
    EXPECT_EQ (p.session.name, u8 ("CANCI\xc3\x93N 1"));
    EXPECT_EQ (p.undoStack.size(), depth + 1);
    // One undo leads back to demo 5, the session that was open when the file was loaded.
    p.undo();
    EXPECT_EQ (p.session.name, "AFRO SUNSET");
}

TEST (SessionFiles, BadFilesLeaveTheSessionAsItWas)
{
    qltest::freshUserData();
    QueldProcessor p;
    p.applyEdit ([] (ql::Session& s) { s.name = "ACTUAL"; }, true);
    ASSERT_TRUE (p.saveSession ("buena"));
    const auto good = ql::sessionsFolder().getChildFile ("buena.queld");
    // Source for many of the bad files below. The cuts stop more than 12 characters before the
    // end; the closing tag takes 8 and a line break 2, so even the longest piece lacks part of
    // that tag.
    const auto goodText = good.loadFileAsString();
    const auto dir = ql::sessionsFolder().getChildFile ("malas");
    dir.createDirectory();

    juce::Array<juce::File> bad;
    auto add = [&] (const char* name, const juce::String& text)
    {
        auto f = dir.getChildFile (name);
        writeText (f, text);
        bad.add (f);
    };
    add ("empty.queld", "");
    add ("blank.queld", "   \r\n ");
    add ("text.queld", "hola, esto no es XML");
    add ("other.queld", "<?xml version=\"1.0\"?><SESSION name=\"x\"/>");
    // Valid XML throughout, but the root element's name must match in case too.
    add ("lower.queld", goodText.replace ("<QUELD ", "<queld ").replace ("</QUELD>", "</queld>"));
    // A QUELD element counts only as the root, not inside another element.
    add ("state.queld", "<QUELDSTATE><QUELD name=\"dentro\"/></QUELDSTATE>");
    add ("unclosed.queld", "<QUELD name=\"x\"><TRACK>");
    // A parser that calls itself for each level could run out of stack on 100000 open tags, so
    // this must end in a refusal and not a crash.
    add ("deep.queld", "<QUELD>" + juce::String::repeatedString ("<TRACK>", 100000));
    add ("attr.queld", "<QUELD name=\"sin cerrar/>");
    // Well-formed XML, with a processing instruction and loose text between the tags, and still
    // expected to be refused.
    add ("pi.queld", "<?xml version=\"1.0\"?><QUELD name=\"x\"><?x?>S<TRACK/></QUELD>");
    // Cut at many points, as a write interrupted by a full disk would leave it.
    for (int cut = 1; cut < goodText.length() - 12; cut += 97)
        add (("cut" + juce::String (cut) + ".queld").toRawUTF8(), goodText.substring (0, cut));

    {
        auto f = dir.getChildFile ("binary.queld");
        juce::MemoryBlock junk;
        // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
        juce::Random r (9);
        for (int i = 0; i < 4096; ++i)
            junk.append (&(const char&) (char) r.nextInt (256), 1);
        ASSERT_TRUE (f.replaceWithData (junk.getData(), junk.getSize()));
        bad.add (f);
    }
    {
        // Far larger than any session: not read at all.
        auto f = dir.getChildFile ("huge.queld");
        ASSERT_TRUE (f.replaceWithText ("<QUELD name=\"grande\">"));
        // Growing the file fills it with zeros up to 209715200 bytes without the test having to
        // write them. It begins like a session, so its size must be what rules it out.
        std::filesystem::resize_file (f.getFullPathName().toStdString(), (std::uintmax_t) 200 * 1024 * 1024);
        bad.add (f);
    }
   #if JUCE_LINUX
    {
        // A device that never ends is not a regular file: it is not read at all.
        auto f = dir.getChildFile ("zero.queld");
        // The device reports a size of 0, so a size limit alone would let it through and the read
        // would never end.
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true));
        bad.add (f);
    }
   #endif
    bad.add (dir);                                  // a folder
    bad.add (dir.getChildFile ("missing.queld"));   // nothing there
    bad.add (juce::File());                         // no path at all

    // Made after the save, so the session in place is the one the cut files come from. If one of
    // them were accepted, the session text might stay the same; the undo depth and the counter
    // would still give it away.
    const Guard g (p);
    for (const auto& f : bad)
    {
        EXPECT_FALSE (p.loadSessionFile (f)) << f.getFileName();
        g.expectUnchanged (f.getFileName().toStdString());
    }

    // The good file, also without its extension and with a byte-order mark, loads.
    const auto copy = dir.getChildFile ("sin extension");
    // The extension only matters for listing; loading goes by the content.
    ASSERT_TRUE (copy.replaceWithText (goodText, false, true, nullptr));
    EXPECT_TRUE (p.loadSessionFile (copy));
    EXPECT_EQ (p.session.name, "BUENA");
    const auto wide = dir.getChildFile ("utf16.queld");
    // The first true writes UTF-16 and the second puts the byte-order mark in front. The text
    // still declares UTF-8, so the loader has to go by the mark. Ñ shows whether letters outside
    // ASCII come through.
    ASSERT_TRUE (wide.replaceWithText (goodText.replace ("BUENA", juce::String::fromUTF8 ("\xc3\x91OQUI")), true, true, nullptr));
    EXPECT_TRUE (p.loadSessionFile (wide));
    EXPECT_EQ (p.session.name, juce::String::fromUTF8 ("\xc3\x91OQUI"));
    // The original still loads after all the refusals.
    EXPECT_TRUE (p.loadSessionFile (good));
}

TEST (SessionFiles, ListsQueldFilesSortedIgnoringCase)
{
    qltest::freshUserData();
    const auto folder = ql::sessionsFolder();
    // The extension matches in any case, so C.QUELD and a2.Queld count. Other extensions and files
    // in subfolders do not.
    for (const char* name : { "b.queld", "C.QUELD", "A.queld", "d.txt", "e.queld.bak", "sub/f.queld", "a2.Queld" })
        ASSERT_TRUE (folder.getChildFile (name).create().wasOk());
    // A folder is left out even when its name ends in .queld.
    folder.getChildFile ("g.queld").createDirectory();

    const auto files = ql::listSessionFiles();
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    // A sort that minded case would put C.QUELD ahead of a2.Queld.
    EXPECT_EQ (names.joinIntoString (","), "A.queld,a2.Queld,b.queld,C.QUELD");
}

TEST (SessionFiles, StepsThroughDemosThenFiles)
{
    qltest::freshUserData();
    QueldProcessor p;

    // With no files the arrows wrap around the demos.
    ASSERT_EQ (p.session.name, "PERREO TRISTE");
    // Stepping treats the sessions as a ring, so going back from the first demo leads to the last.
    p.stepSession (-1);
    EXPECT_EQ (p.session.name, "CORRIDO TUMBADO");
    p.stepSession (+1);
    EXPECT_EQ (p.session.name, "PERREO TRISTE");

    // Saved out of order on purpose: the steps below must follow the sorted list A, b, C and not
    // the order of saving.
    for (const char* name : { "C", "A", "b" })
        ASSERT_TRUE (p.saveSession (name));

    struct Step { const char* from; int direction; const char* to; };
    // The ring now has 15 places, demos 0 to 11 and then A, b and C at 12 to 14. From C, +1 gives
    // 15, which wraps to demo 0; from A, -1 gives 11, CORRIDO TUMBADO. A name found nowhere leads
    // to demo 0 in either direction.
    const Step steps[] = {
        { "CORRIDO TUMBADO", +1, "A" },
        { "A", +1, "B" },
        { "b", +1, "C" },       // a file matches ignoring case
        { "C", +1, "PERREO TRISTE" },
        { "PERREO TRISTE", -1, "C" },
        { "A", -1, "CORRIDO TUMBADO" },
        { "TRAP OSCURO", +1, "DEMBOW CALLEJERO" },
        { "trap oscuro", +1, "PERREO TRISTE" }, // demos match exactly; no such file either
        { "NADA", +1, "PERREO TRISTE" },
        { "NADA", -1, "PERREO TRISTE" },
    };
    for (const auto& s : steps)
    {
        // The position is worked out from the session's name alone, so setting the name is enough
        // to start from any place.
        p.applyEdit ([&] (ql::Session& x) { x.name = s.from; }, false);
        const auto depth = p.undoStack.size();
        p.stepSession (s.direction);
        EXPECT_EQ (p.session.name, s.to) << s.from << " " << s.direction;
        EXPECT_EQ (p.undoStack.size(), juce::jmin<size_t> (depth + 1, 40)) << s.from;
    }

    // A session saved as "perreo triste" is named like demo 0 and is treated as demo 0.
    ASSERT_TRUE (p.saveSession ("perreo triste"));
    // Demos are looked up before files. Taken as a file it would be last in the ring, and +1 would
    // wrap to PERREO TRISTE instead of reaching demo 1.
    EXPECT_EQ (p.session.name, "PERREO TRISTE");
    p.stepSession (+1);
    EXPECT_EQ (p.session.name, "TRAP OSCURO");
}
