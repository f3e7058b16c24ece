// Damaged and hostile stored input: XML that JUCE's parser reads only in part, floods of
// attributes, and prompts far longer than anyone types.
#include "tests/SessionCompare.h"
#include "engine/compose/PromptParser.h"
#include "engine/SessionFiles.h"
#include "engine/StoredXml.h"

#include <chrono>

namespace
{
// Sessions are compared through their stored XML, so one string comparison covers every stored
// field; a field that is not stored would go unnoticed.
juce::String storedText (const ql::Session& s)
{
    return ql::sessionToValueTree (s).createXml()->toString();
}

// A session with an idea on every track, so a lost element shows.
ql::Session fullSession()
{
    auto s = qltest::richSession();
    s.name = "LLENA";
    // Several damages search for the exact text bars="8", so changing this value makes them find
    // nothing and their tests fail.
    s.bars = 8;
    for (auto& t : s.tracks)
        for (int c = 0; c < 2; ++c)
        {
            // Clips 0 and 1 get different pitches, 60 and 61, so a swapped clip shows as well as a
            // lost one.
            t.clips[(size_t) c].used = true;
            t.clips[(size_t) c].bars = 4;
            t.clips[(size_t) c].notes = { { 60 + c, 0.0, 1.0, 0.8f } };
        }
    return s;
}

// The session as one line of XML, as the state blob holds it.
juce::String sessionLine (const ql::Session& s)
{
    // The header is left out because this text is placed inside another element, where an XML
    // declaration is not allowed.
    return ql::sessionToValueTree (s).createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Lays out the bytes as JUCE's copyXmlToBinary does: a marker, the length, the UTF-8 text and a
// closing zero. Building them by hand lets a test wrap text that no XmlElement would write.
juce::MemoryBlock blobAround (const juce::String& xmlText)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    out.writeInt (0x21324356);
    // The length counts bytes, not characters; the two differ as soon as the text holds an accent.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    // The block grows ahead of what is written, and flushing trims it to the real size. It has to
    // happen before the return, since the stream is destroyed only afterwards.
    out.flush();
    return b;
}

// Uses the steady clock, so a change of the system time during a run cannot distort the result.
double secondsFor (const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
}

// The text in what labels a failed check; apply returns the damaged copy, or an empty string when
// its search text is absent.
struct Damage { const char* what; std::function<juce::String (const juce::String&)> apply; };

// Each damage leaves text that JUCE's parser accepts, but reads only in part or not as written.
std::vector<Damage> damages()
{
    // Changes only the first match. A missing match gives an empty string instead of the unchanged
    // text, so the callers can tell that no damage was done.
    auto first = [] (const juce::String& text, const char* from, const char* to)
    {
        const int at = text.indexOf (from);
        return at < 0 ? juce::String() : text.replaceSection (at, (int) std::strlen (from), to);
    };
    // The lambdas copy the helper because they outlive this function. The replacements keep quotes
    // balanced where needed: cut="5" becomes cut=0 x="5", which leaves the rest of the tag
    // readable.
    return {
        { "unquoted root attribute", [=] (auto& t) { return first (t, "bars=\"8\"", "bars=8"); } },
        { "unquoted track attribute", [=] (auto& t) { return first (t, "cut=\"", "cut=0 x=\""); } },
        { "unquoted clip attribute", [=] (auto& t) { return first (t, "used=\"1\"", "used=1"); } },
        { "attribute without value", [=] (auto& t) { return first (t, "bars=\"8\"", "bars= "); } },
        { "empty unquoted value before the end", [=] (auto& t) { return first (t, "name=\"", "x=>name=\""); } },
        { "close tag of another element", [=] (auto& t) { return first (t, "</TRACK>", "</CLIP>"); } },
        { "close tag with another name", [=] (auto& t) { return first (t, "</QUELD>", "</QUELDX>"); } },
        { "text after the root", [] (auto& t) { return t + "<QUELD/>"; } },
        { "second root", [] (auto& t) { return t + "<TRACK cut=\"1\"/>"; } },
        { "repeated attribute", [=] (auto& t) { return first (t, "bars=\"8\"", "bars=\"8\" bars=\"2\""); } },
        { "comment inside a tag", [=] (auto& t) { return first (t, "<TRACK ", "<TRACK <!-- x --> "); } },
    };
}
}

// A refused file must leave no trace: loading returns false, and both the session and the number
// of undo steps stay as they were.
TEST (StoredXml, MalformedButParseableSessionFilesAreRefused)
{
    qltest::freshUserData();
    QueldProcessor p;
    const auto session = fullSession();
    p.applyEdit ([session] (ql::Session& s) { s = session; }, true);
    ASSERT_TRUE (p.saveSession ("llena"));
    const auto file = ql::sessionsFolder().getChildFile ("llena.queld");
    // The damages start from text the program saved itself, so each bad file differs from a
    // loadable one by a single change.
    const auto good = file.loadFileAsString();
    const auto before = storedText (p.session);
    const auto undo = p.undoStack.size();

    const auto bad = ql::sessionsFolder().getChildFile ("mala.queld");
    for (const auto& d : damages())
    {
        const auto text = d.apply (good);
        // Without this check, a damage whose search text no longer occurs would test an empty or
        // intact file.
        ASSERT_TRUE (text.isNotEmpty() && text != good) << d.what;
        // Written as UTF-8 without a byte order mark and with line endings untouched, so the file
        // holds exactly the damaged text.
        ASSERT_TRUE (bad.replaceWithText (text, false, false, nullptr));
        EXPECT_FALSE (p.loadSessionFile (bad)) << d.what;
        EXPECT_EQ (storedText (p.session), before) << d.what;
        EXPECT_EQ (p.undoStack.size(), undo) << d.what;
    }

    // The undamaged file, with comments and blank text where XML allows them, still loads.
    const auto commented = "<!-- guardada -->\r\n" + good.replace ("<TRACK ", "<!-- pista -->\r\n  <TRACK ") + "\r\n<!-- fin -->\r\n";
    ASSERT_TRUE (bad.replaceWithText (commented, false, false, nullptr));
    EXPECT_TRUE (p.loadSessionFile (bad));
    EXPECT_EQ (storedText (p.session), before);
    EXPECT_TRUE (p.loadSessionFile (file));
}

TEST (StoredXml, MalformedButParseableStatesAreRefused)
{
    qltest::freshUserData();
    QueldProcessor source;
    const auto session = fullSession();
    source.applyEdit ([session] (ql::Session& s) { s = session; }, true);
    // The session sits one level down here, yet the same damages apply: "</QUELD>" with its
    // bracket does not match "</QUELDSTATE>", and appended text still lands after the root.
    const auto line = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUELDSTATE>" + sessionLine (source.session) + "</QUELDSTATE>";

    QueldProcessor p;
    // Gives the target its own name and one undo step. An accepted restore replaces the first and
    // empties the undo stack, so either would reveal it.
    p.applyEdit ([] (ql::Session& s) { s.name = "ANTES"; }, true);
    const auto before = storedText (p.session);
    for (const auto& d : damages())
    {
        const auto text = d.apply (line);
        ASSERT_TRUE (text.isNotEmpty() && text != line) << d.what;
        const auto blob = blobAround (text);
        // Read anew for each damage, so a refused state is shown to announce no change at all.
        const int counter = p.changeCounter.load();
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (storedText (p.session), before) << d.what;
        EXPECT_FALSE (p.undoStack.empty()) << d.what;
        EXPECT_EQ (p.changeCounter.load(), counter) << d.what;
    }

    // The same state undamaged is restored whole.
    const auto blob = blobAround (line);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (storedText (p.session), storedText (source.session));
}

TEST (StoredXml, ParsedDocumentsHoldEveryElementOfTheText)
{
    // What the parser returns holds every element the text holds, or nothing is returned.
    struct Case { const char* text; int elements; };
    // A count of -1 means the text must be refused. In the second case A, B, C and D make 4, as
    // the loose "t" is text. In the third only A counts, because B is inside CDATA and C inside a
    // comment.
    const Case cases[] = {
        { "<A/>", 1 },
        { "<?xml version=\"1.0\"?>\n<A b='1' c=\"2\"><B/><C d=\"&lt;&amp;\">t<D/></C></A>\n", 4 },
        { "<A><![CDATA[<B/>]]><!-- <C/> --></A>", 1 },
        { "<A b=1><B/></A>", -1 },
        { "<A><B b=\"1\" c=2/><C/></A>", -1 },
        { "<A><B></A></B>", -1 },
        { "<A></A><B/>", -1 },
        { "<A b=\"1\"c=\"2\"/>", -1 },
        { "<A b=\"1\" b=\"2\"/>", -1 },
        { "<A>", -1 },
        { "<A/>trailing", -1 },
        { "text<A/>", -1 },
    };
    for (const auto& c : cases)
    {
        const auto xml = ql::parseStoredXml (c.text, std::strlen (c.text));
        if (c.elements < 0)
        {
            EXPECT_EQ (xml, nullptr) << c.text;
            continue;
        }
        ASSERT_NE (xml, nullptr) << c.text;
        int n = 0;
        // A std::function held by name and captured by reference, so that the lambda can call
        // itself for the children.
        std::function<void (const juce::XmlElement&)> count = [&] (const juce::XmlElement& e)
        {
            // JUCE keeps text as child elements too, which would inflate the count.
            if (e.isTextElement())
                return;
            ++n;
            for (auto* child : e.getChildIterator())
                count (*child);
        };
        count (*xml);
        EXPECT_EQ (n, c.elements) << c.text;
        EXPECT_TRUE (ql::storedXmlToTree (*xml).isValid()) << c.text;
    }
}

TEST (StoredXml, AttributeFloodIsReadInLinearTime)
{
    qltest::freshUserData();
    QueldProcessor source;
    source.applyEdit ([] (ql::Session& s) { s.name = "INUNDADA"; s.bpm = 133.0; }, true);
    const auto line = sessionLine (source.session);

    // The names x0, x1 and so on are all different, since a repeated attribute would get the whole
    // state refused. They go in front of the real attributes, so name and bpm are found only past
    // the flood.
    auto flooded = [&] (int count)
    {
        juce::MemoryOutputStream junk;
        for (int i = 0; i < count; ++i)
            junk << " x" << i << "=\"" << i << "\"";
        return "<QUELDSTATE>" + line.replaceFirstOccurrenceOf ("<QUELD ", "<QUELD" + junk.toString() + " ") + "</QUELDSTATE>";
    };

    // 20000 unknown attributes on the session element: read, ignored, and quickly.
    QueldProcessor p;
    const auto blob = blobAround (flooded (20000));
    // The blob is built beforehand, so only the restore is timed.
    const double seconds = secondsFor ([&] { p.setStateInformation (blob.getData(), (int) blob.getSize()); });
    EXPECT_EQ (storedText (p.session), storedText (source.session));
    EXPECT_LT (seconds, 1.5);

    // Ten times as many take about ten times as long, not a hundred.
    const auto big = blobAround (flooded (200000));
    // A linear read that just meets 1.5 s for 20000 attributes takes 15 s for 200000; a quadratic
    // one would take 150 s.
    const double bigSeconds = secondsFor ([&] { p.setStateInformation (big.getData(), (int) big.getSize()); });
    EXPECT_EQ (storedText (p.session), storedText (source.session));
    EXPECT_LT (bigSeconds, 15.0);
}

TEST (PromptParser, HugePromptsAreParsedQuicklyAndKeptWhole)
{
    // The words that count are at the start; what lies past the first 4096 characters is not read.
    const auto head = juce::String::fromUTF8 ("guitarra ac\xc3\xbastica triste, arpegio lento con eco ");
    // Two characters repeated 524288 times.
    const auto filler = juce::String::repeatedString ("y ", 1 << 19); // 1 MB
    // The tail names a genre and an instrument, so reading it could change the result.
    const auto huge = head + filler + "trap 808";

    ql::PromptInfo info;
    const double seconds = secondsFor ([&] { info = ql::parsePrompt (huge); });
    EXPECT_LT (seconds, 0.5);
    // The head alone is far below the cap, so its result is what the huge prompt has to give.
    const auto expected = ql::parsePrompt (head);
    EXPECT_EQ (info.genre, expected.genre);
    EXPECT_EQ (info.track, expected.track);
    EXPECT_EQ (info.pattern, expected.pattern);
    EXPECT_EQ (info.mood, expected.mood);
    EXPECT_EQ (info.variant, expected.variant);
    EXPECT_EQ (info.track, 0); // "808" far past the cap names no bass

    // A prompt of exactly the cap is read to its end.
    EXPECT_EQ (ql::parsePrompt (juce::String::repeatedString (" ", 4096 - 4) + "trap").genre, 0);
    // After 4094 spaces only "tr" fits under the cap, so no genre is found; with 4092 the whole
    // word fits.
    EXPECT_EQ (ql::parsePrompt (juce::String::repeatedString (" ", 4096 - 2) + "trap").genre, -1);

    // The instrument composes with a 20 MB prompt in seconds, and keeps the text as typed.
    qltest::freshUserData();
    QueldProcessor p;
    // 3495253 repeats of six characters, just under 20 MB.
    const auto twenty = juce::String::repeatedString ("piano ", 20 * 1024 * 1024 / 6);
    p.applyEdit ([twenty] (ql::Session& s) { s.prompt = twenty; }, true);
    const double compose = secondsFor ([&] { p.generateAll(); });
    EXPECT_LT (compose, 10.0);
    // Parsing reads only the start, but the session must keep the full text; the reload below
    // compares it character by character.
    EXPECT_EQ (p.session.prompt.length(), twenty.length());
    ASSERT_TRUE (p.saveSession ("larga"));
    ASSERT_TRUE (p.loadSessionFile (ql::sessionsFolder().getChildFile ("larga.queld")));
    EXPECT_EQ (p.session.prompt, twenty);
}
