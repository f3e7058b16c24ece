/*
 * Saves an instrument's state to a binary blob, feeds whole, damaged, partial and shortened blobs
 * to other instruments, and compares the results. A source processor is edited and saved with
 * getStateInformation, and a second one, often a Target with a known history, takes the blob
 * through setStateInformation. A refused blob must leave the session, parameters, undo history and
 * change counter alone, whereas an accepted one empties the history and moves the counter even if
 * it holds no session. Every test calls freshUserData() before it builds a processor.
 */
#include "tests/SessionCompare.h"

#include <cmath>
#include <thread>

namespace
{
// Compares sessions by what would be saved, so a difference the stored form does not keep goes
// unnoticed.
juce::String storedText (const ql::Session& s)
{
    return ql::sessionToValueTree (s).createXml()->toString();
}

// The id must be one the processor has: for an unknown one getRawParameterValue returns null,
// which is dereferenced here.
float paramValue (QueldProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// plain is in the parameter's own units, such as decibels for the master, and is converted to the
// 0 to 1 position JUCE expects.
void setParam (QueldProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

struct Params
{
    float master, moodx, moody, midiout;
    static Params of (QueldProcessor& p)
    {
        return { paramValue (p, "master"), paramValue (p, "moodx"), paramValue (p, "moody"), paramValue (p, "midiout") };
    }
    // Exact comparison is intended: a refused blob may not shift a value even by rounding. A NaN
    // would make two snapshots unequal.
    bool operator== (const Params& o) const
    {
        return master == o.master && moodx == o.moodx && moody == o.moody && midiout == o.midiout;
    }
};

// A blob framed as the host would hand it back, around any text.
juce::MemoryBlock blobAround (const juce::String& xmlText, juce::uint32 magic = 0x21324356)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    // writeInt stores the low byte first, so the default magic lands in memory as the characters
    // VC2!.
    out.writeInt ((int) magic);
    // The length counts UTF-8 bytes, not characters, and leaves out the closing zero byte.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    // The stream may enlarge the block beyond what was written; flushing trims it to the exact
    // size before it is returned.
    out.flush();
    return b;
}

// A processor with something to undo, whose state must survive refused blobs.
struct Target
{
    Target()
    {
        // Two undoable edits and one undo leave a step on each stack, so the loss of either would
        // show. The first edit stays in force and the second waits to be redone.
        p.applyEdit ([] (ql::Session& s) { s.name = "ANTES"; s.tracks[2].vol = -3.0f; }, true);
        p.applyEdit ([] (ql::Session& s) { s.prompt = "otra"; }, true);
        p.undo(); // one step on each stack
        setParam (p, "master", -2.0f);
        // The snapshots come last, after the edits, the undo and the parameter change, so they
        // describe the state a refused blob must preserve.
        before = storedText (p.session);
        params = Params::of (p);
        counter = p.changeCounter.load();
    }

    void expectUnchanged (const std::string& what)
    {
        EXPECT_EQ (storedText (p.session), before) << what;
        EXPECT_TRUE (Params::of (p) == params) << what;
        EXPECT_EQ (p.undoStack.size(), 1u) << what;
        EXPECT_EQ (p.redoStack.size(), 1u) << what;
        EXPECT_EQ (p.changeCounter.load(), counter) << what;
    }

    QueldProcessor p;
    juce::String before;
    Params params {};
    int counter = 0;
};
}

TEST (PluginState, BlobRestoresSessionAndParametersInANewInstrument)
{
    qltest::freshUserData();
    QueldProcessor a;
    const auto rich = qltest::richSession();
    a.applyEdit ([rich] (ql::Session& s) { s = rich; }, true);
    setParam (a, "master", -6.3f);
    setParam (a, "moodx", 0.215f);
    setParam (a, "moody", 0.9f);
    setParam (a, "midiout", 1.0f);

    juce::MemoryBlock blob;
    // The block starts with other bytes in it, so the layout checks below also prove that saving
    // replaces the contents and does not append.
    blob.append ("stale content", 13);
    a.getStateInformation (blob);

    // Layout: magic, length = size - 9, single-line XML, one zero byte.
    const auto* bytes = static_cast<const char*> (blob.getData());
    const auto size = blob.getSize();
    // The 9 bytes around the text are 4 of magic, 4 of length and the closing zero.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);
    // The last byte of text must not be zero, which shows that there is one terminator and no
    // padding.
    EXPECT_NE (bytes[size - 2], 0);
    const auto text = juce::String::fromUTF8 (bytes + 8, (int) size - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUELDSTATE>"));
    EXPECT_FALSE (text.containsChar ('\n'));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "QUELDPARAMS");
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 4);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "QUELD");
    EXPECT_EQ (xml->getChildElement (1)->getNumChildElements(), 6);

    QueldProcessor b;
    b.applyEdit ([] (ql::Session& s) { s.name = "OTRA"; }, true);
    b.undo();
    b.applyEdit ([] (ql::Session& s) { s.name = "OTRA"; }, true);
    ASSERT_FALSE (b.undoStack.empty());
    // b gets its own name, history and counter value first, so that each of them can be seen to
    // change.
    const int counter = b.changeCounter.load();

    b.setStateInformation (blob.getData(), (int) blob.getSize());

    // Compared with the stored form of the rich session and not with the session itself, since
    // saving may not keep every detail.
    qltest::expectSameSession (b.session, qltest::storedForm (rich));
    EXPECT_TRUE (Params::of (b) == Params::of (a));
    EXPECT_FLOAT_EQ (paramValue (b, "master"), -6.3f);
    EXPECT_EQ (paramValue (b, "midiout"), 1.0f);
    EXPECT_TRUE (b.undoStack.empty());
    EXPECT_TRUE (b.redoStack.empty());
    EXPECT_NE (b.changeCounter.load(), counter);
    EXPECT_TRUE (b.isUpdatePending()); // republished later, on the message thread
    // No message loop runs in the test, so the pending update is carried out by hand.
    b.handleUpdateNowIfNeeded();

    // Writing the restored instrument gives the same blob.
    juce::MemoryBlock again;
    b.getStateInformation (again);
    // A byte-for-byte match shows that a save and restore loses nothing more the second time
    // round.
    EXPECT_TRUE (again == blob);
}

TEST (PluginState, RefusedBlobsChangeNothing)
{
    qltest::freshUserData();
    QueldProcessor source;
    source.applyEdit ([] (ql::Session& s) { s.name = "NUEVA"; s.bpm = 150.0; }, true);
    juce::MemoryBlock good;
    source.getStateInformation (good);
    const auto goodText = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, (int) good.getSize() - 9);

    auto withLength = [&] (juce::int32 length)
    {
        auto b = good;
        juce::ByteOrder::littleEndianInt (b.getData()); // keep the magic
        // Writes the length over bytes 4 to 7, low byte first: -5 becomes FB FF FF FF. The text
        // behind it stays good, so only the length can be the cause of a refusal.
        auto* p = static_cast<char*> (b.getData()) + 4;
        for (int i = 0; i < 4; ++i)
            p[i] = (char) (((juce::uint32) length >> (8 * i)) & 0xff);
        return b;
    };

    juce::MemoryBlock randomBytes;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random r (3);
    for (int i = 0; i < 5000; ++i)
        randomBytes.append (&(const char&) (char) r.nextInt (256), 1);
    auto magicThenRandom = randomBytes;
    // Overwrites the first 8 bytes with a valid magic and a length of 16, so the random bytes get
    // past the frame checks and reach the text stage.
    magicThenRandom.copyFrom ("VC2!\x10\x00\x00\x00", 0, 8);

    // 200000 nested elements that are never closed: a parser that calls itself for each level
    // could run out of stack here.
    const auto deep = "<QUELDSTATE>" + juce::String::repeatedString ("<a>", 200000);

    // The first rows break the frame: no data, a header with no text, and a length of 5 with a
    // single byte behind it. The later rows have a correct frame around text that is not a usable
    // state. A failure names its case by index, so a row added in the middle renumbers the rest.
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock (good.getData(), 8),
        juce::MemoryBlock ("VC2!\x05\0\0\0\0", 9),
        blobAround (goodText, 0x21324357),
        withLength (0),
        withLength (-5),
        withLength (std::numeric_limits<juce::int32>::min()),
        randomBytes,
        magicThenRandom,
        blobAround (goodText.replace ("QUELDSTATE", "QUELDSTATUS")),
        blobAround (goodText.replace ("<QUELDSTATE>", "<PLUGINSTATE>").replace ("</QUELDSTATE>", "</PLUGINSTATE>")),
        blobAround ("<QUELDSTATE><QUELD name=\"x\" <TRACK/></QUELDSTATE>"),
        blobAround ("<QUELDSTATE><QUELD name=\"x\"></QUELDSTATE"),
        blobAround ("not xml at all"),
        blobAround (""),
        blobAround (deep),
        // Processing instructions inside the document, on which JUCE's parser never returns.
        blobAround ("<QUELDSTATE><?x?>S<QUELD name=\"x\"/></QUELDSTATE>"),
        blobAround ("<QUELDSTATE><QUELD a=\"1\" b=\"x,<?x\"?>\n(S</QUELD></QUELDSTATE>"),
        blobAround (juce::String::fromUTF8 ("<QUELDSTATE/>").replace ("/", "\xc3")), // broken UTF-8 below
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        // A new Target for each case keeps one wrongly accepted blob from spoiling the cases after
        // it.
        Target t;
        t.p.setStateInformation (cases[i].getData(), (int) cases[i].getSize());
        t.expectUnchanged ("case " + std::to_string (i));
    }

    // Bytes that are not UTF-8 inside an otherwise good blob.
    {
        auto b = good;
        // Byte 40 lies 32 bytes into the text, inside the XML header, and 0xFF never occurs in
        // valid UTF-8.
        static_cast<char*> (b.getData())[40] = (char) 0xff;
        Target t;
        t.p.setStateInformation (b.getData(), (int) b.getSize());
        t.expectUnchanged ("invalid UTF-8");
    }

    // A null pointer with a size.
    Target t;
    t.p.setStateInformation (nullptr, 100);
    t.expectUnchanged ("null");
}

TEST (PluginState, TruncatedBlobsAtEveryLength)
{
    qltest::freshUserData();
    QueldProcessor source;
    source.applyEdit ([] (ql::Session& s)
    {
        s = ql::Session(); // a small blob keeps the sweep quick
        s.name = "CORTADA";
        s.tracks[0].clips[1].used = true;
        s.tracks[0].clips[1].notes = { { 60, 0.0, 1.0, 0.8f }, { 64, 1.0, 0.5, 0.5f } };
    }, true);
    setParam (source, "moodx", 0.1f);
    juce::MemoryBlock good;
    source.getStateInformation (good);
    const auto full = storedText (source.session);

    // One Target serves the whole sweep, which works because each refused blob must leave it as it
    // was.
    Target t;
    for (size_t len = 0; len < good.getSize(); ++len)
    {
        // Only the size passed in shrinks; the header still states the full length, so the reader
        // must go by the smaller of the two.
        t.p.setStateInformation (good.getData(), (int) len);
        // Every restore moves the counter; the session text is compared when it moved and
        // now and then besides.
        if (t.p.changeCounter.load() == t.counter && len % 64 != 0)
            continue;
        const auto now = storedText (t.p.session);
        // Either nothing happened, or the whole session arrived: never a part of it.
        ASSERT_TRUE (now == t.before || now == full) << len;
        if (now == full)
        {
            // A cut near the end loses only closing tags and the zero byte, so the whole session
            // may already be there. Any earlier cut must be refused.
            EXPECT_GT (len, good.getSize() - 40) << "only the closing tags may be missing";
            EXPECT_TRUE (t.p.undoStack.empty());
            // Once the state is restored, the Target's snapshots no longer describe it, so the
            // sweep cannot go on.
            break;
        }
        ASSERT_TRUE (Params::of (t.p) == t.params) << len;
        ASSERT_EQ (t.p.undoStack.size(), 1u) << len;
        ASSERT_EQ (t.p.changeCounter.load(), t.counter) << len;
    }
    // Shows that the complete blob is accepted, whether or not the sweep stopped early.
    t.p.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (storedText (t.p.session), full);
}

TEST (PluginState, PartialStatesRestoreWhatTheyHold)
{
    qltest::freshUserData();
    QueldProcessor source;
    source.applyEdit ([] (ql::Session& s) { s.name = "SOLO SESION"; s.key = 2; }, true);
    setParam (source, "master", -12.0f);
    setParam (source, "moody", 0.25f);
    juce::MemoryBlock good;
    source.getStateInformation (good);
    auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    ASSERT_NE (xml, nullptr);
    // Both parts are written without an XML header and on one line, so they can be pasted inside
    // another root element.
    const auto paramsText = xml->getChildElement (0)->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    const auto sessionText = xml->getChildElement (1)->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    const auto wanted = storedText (source.session);

    // Only parameters: they change, the session stays, the history is emptied.
    {
        Target t;
        const auto b = blobAround ("<QUELDSTATE>" + paramsText + "</QUELDSTATE>");
        t.p.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_EQ (storedText (t.p.session), t.before);
        // The master was -2 in the Target, so -12 can only have come from the blob.
        EXPECT_EQ (paramValue (t.p, "master"), -12.0f);
        EXPECT_EQ (paramValue (t.p, "moody"), 0.25f);
        EXPECT_TRUE (t.p.undoStack.empty());
        EXPECT_TRUE (t.p.redoStack.empty());
        EXPECT_NE (t.p.changeCounter.load(), t.counter);
    }

    // Only a session, under a root tag in other letter case: the parameters stay.
    {
        Target t;
        const auto b = blobAround ("<queldState>" + sessionText + "</queldState>");
        t.p.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_EQ (storedText (t.p.session), wanted);
        EXPECT_TRUE (Params::of (t.p) == t.params);
        EXPECT_TRUE (t.p.undoStack.empty());
    }

    // A session element the reader refuses (found ignoring case, typed "queld"), and an
    // empty state: the session stays but the history is still emptied.
    for (const auto& body : { sessionText.replace ("<QUELD ", "<queld ").replace ("</QUELD>", "</queld>"), juce::String() })
    {
        Target t;
        const auto b = blobAround ("<QUELDSTATE>" + body + "</QUELDSTATE>");
        t.p.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_EQ (storedText (t.p.session), t.before);
        EXPECT_TRUE (Params::of (t.p) == t.params);
        EXPECT_TRUE (t.p.undoStack.empty());
        EXPECT_TRUE (t.p.redoStack.empty());
        // The counter moves although the session is the same, because the state was accepted and
        // the history emptied.
        EXPECT_NE (t.p.changeCounter.load(), t.counter);
    }

    // Text between the elements and a stranger child are passed over.
    {
        Target t;
        const auto b = blobAround ("<QUELDSTATE>stray text<OTHER a=\"1\">more</OTHER>" + sessionText + " tail</QUELDSTATE>");
        t.p.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_EQ (storedText (t.p.session), wanted);
    }
}

TEST (PluginState, NonFiniteNumbersNeverReachTheInstrument)
{
    qltest::freshUserData();
    // Each bad number sits in a blob that is otherwise well formed, so the state is accepted and
    // every value has to be caught where it is read.
    const juce::String state =
        "<QUELDSTATE><QUELDPARAMS>"
        "<PARAM id=\"master\" value=\"nan\"/><PARAM id=\"moodx\" value=\"inf\"/>"
        "<PARAM id=\"moody\" value=\"-1e999\"/><PARAM id=\"midiout\" value=\"1e300\"/>"
        "</QUELDPARAMS>"
        "<QUELD bpm=\"nan\" energy=\"inf\" groove=\"nan,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1e999\">"
        "<TRACK vol=\"nan\" pan=\"-inf\"><CLIP used=\"1\" ta=\"nan\" notes=\"60,nan,1,1;61,0,1,1;\"/></TRACK>"
        "</QUELD></QUELDSTATE>";

    Target t;
    const auto b = blobAround (state);
    t.p.setStateInformation (b.getData(), (int) b.getSize());

    for (const char* id : { "master", "moodx", "moody", "midiout" })
        EXPECT_TRUE (std::isfinite (paramValue (t.p, id))) << id;
    // The Target had set the master to -2, so 0 shows that a bad value is replaced and not just
    // skipped.
    EXPECT_EQ (paramValue (t.p, "master"), 0.0f);
    EXPECT_EQ (paramValue (t.p, "moody"), 0.6f);

    const auto& s = t.p.session;
    EXPECT_EQ (s.bpm, 95.0);
    EXPECT_EQ (s.energy, 0.7f);
    // The groove stays switched on: only its bad entries, the first and the last, turn into 0.
    EXPECT_TRUE (s.grooveOn);
    for (float g : s.groove)
        EXPECT_EQ (g, 0.0f);
    EXPECT_EQ (s.tracks[0].vol, 0.0f);
    EXPECT_EQ (s.tracks[0].pan, 0.0f);
    EXPECT_EQ (s.tracks[0].clips[0].edit.ta, 0.0f);
    // A note with a bad start is dropped whole, not repaired, while the good note after it is
    // kept.
    ASSERT_EQ (s.tracks[0].clips[0].notes.size(), 1u);
    EXPECT_EQ (s.tracks[0].clips[0].notes[0].pitch, 61);
}

TEST (PluginState, RestoreFromAnotherThreadLeavesHistoryToTheMessageThread)
{
    qltest::freshUserData();
    QueldProcessor source;
    source.applyEdit ([] (ql::Session& s) { s.name = "DESDE HILO"; }, true);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    Target t;
    // The thread is joined at once, so nothing runs side by side. What is tested is that the
    // processor notices it is not on the message thread and puts the change off.
    std::thread host ([&] { t.p.setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();

    // Neither the session nor its history is touched off the message thread; a state saved
    // meanwhile is the restored one.
    EXPECT_EQ (storedText (t.p.session), t.before);
    // The history is still in place because the restore is only waiting at this point.
    EXPECT_EQ (t.p.undoStack.size(), 1u);
    juce::MemoryBlock saved;
    std::thread saver ([&] { t.p.getStateInformation (saved); });
    saver.join();
    // A second processor reads the saved blob on the message thread, where a restore takes effect
    // at once, so its session shows what was saved.
    QueldProcessor check;
    check.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (check.session.name, "DESDE HILO");

    // Carries out the waiting update on the message thread, and only now do the session and the
    // history change.
    t.p.handleUpdateNowIfNeeded();
    EXPECT_EQ (t.p.session.name, "DESDE HILO");
    EXPECT_TRUE (t.p.undoStack.empty());
    EXPECT_TRUE (t.p.redoStack.empty());
}
