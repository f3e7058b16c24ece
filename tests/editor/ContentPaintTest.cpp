// The face painted headless: both layouts, every theme plain and inverted, in a busy state
// (transport running, a listened key, a reference beat, a file dragged over it). The pictures
// go to the build tree's artefacts; a few colours are checked where the painters fix them.
#include "tests/editor/FaceFixture.h"
#include "tests/editor/ContentPaintArtefacts.h"

using namespace qltest;

namespace
{
// Fixture for the painting tests. makeBusy puts live values straight into the processor and the
// face, paintFace and paintFaceOnly render the face into an image of its own size, and near
// compares colours with a margin for blending. An image shows the state at the moment of painting,
// so a test has to change the state first and paint again afterwards.
class ContentPaint : public FaceFixture
{
protected:
    void makeBusy()
    {
        auto& p = *processor;
        p.internalTransport.store (true);
        p.playing.store (true);
        // 3.5 seconds expressed in beats at 95 BPM: 3.5 * 95 / 60 = 5.54.
        p.beatPosition.store (3.5 * 95.0 / 60.0);
        p.listen.inputLevel = 0.05f;               // a listened input ...
        p.listen.analysisCount = 10;
        p.listen.keyConfidence = 0.6;
        p.listen.detectedRoot = 4;                 // ... that hears E minor
        p.listen.detectedMinor = true;
        p.session.keyAuto = true;
        p.session.ref = "mi referencia";
        p.referenceOverview.assign (200, 0.0f);
        // A fixed pattern instead of random values, so the pictures stay alike from run to run.
        // The entries go 0, 0.37, 0.74, 0.11 and so on; as 37 and 100 share no factor, the first
        // hundred entries take each hundredth from 0 to 0.99 once.
        for (size_t i = 0; i < p.referenceOverview.size(); ++i)
            p.referenceOverview[i] = (float) ((i * 37) % 100) / 100.0f;
        // Each pair is a root in semitones above C and a chord kind: { 9, 1 } reads Am and { 5, 0
        // } reads F. There are six of them, more than the four the footer's summary spells out.
        p.session.chords = { { 9, 1 }, { 5, 0 }, { 0, 0 }, { 7, 0 }, { 2, 1 }, { 4, 2 } };
        p.masterPeak[0].store (0.5f);
        p.masterPeak[1].store (0.25f);
        p.trackPeak[p.session.sel].store (0.3f);
        p.session.seedLock = true;
        face->ui.dropHover = true;
        face->ui.flash = 6;
    }

    // Draws the face together with its child components, as a window shows it. The image starts
    // transparent, and the true argument leaves the component's own alpha level out of the result.
    juce::Image paintFace()
    {
        juce::Image image (juce::Image::ARGB, face->getWidth(), face->getHeight(), true);
        juce::Graphics g (image);
        face->paintEntireComponent (g, true);
        return image;
    }

    // Calls paint alone, so child components are missing from the image. Tests that read single
    // pixels use this one, because a knob or view lying over the face cannot cover what the
    // painters drew.
    juce::Image paintFaceOnly()
    {
        juce::Image image (juce::Image::ARGB, face->getWidth(), face->getHeight(), true);
        juce::Graphics g (image);
        face->paint (g);
        return image;
    }

    // The margin holds for each channel by itself and alpha is not compared. With the default of
    // 3, a red of 0x09 matches anything from 0x06 to 0x0c.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
};
} // namespace

TEST_F (ContentPaint, EveryThemeInBothLayoutsIsWrittenAsAPicture)
{
    // The busy state is set once; the loops then change layout, theme and inversion, which gives 2
    // * 6 * 2 = 24 pictures.
    makeBusy();
    for (bool wide : { true, false })
    {
        face->setWideLayout (wide);
        for (int theme = 0; theme < 6; ++theme)
            for (bool invert : { false, true })
            {
                processor->setTheme (theme, invert);
                // setTheme acts on the processor and no tick runs in this test, so the face is
                // told by hand before it is painted.
                face->themeChanged();
                const auto image = paintFace();
                ASSERT_EQ (image.getWidth(), wide ? 1600 : 1248);
                const auto name = juce::String ("face-busy-") + (wide ? "wide" : "narrow") + "-theme" + juce::String (theme)
                                  + (invert ? "-inverted" : "") + ".png";
                // The name carries layout, theme and inversion, so no picture overwrites another.
                // Of the two samples that follow, the second moves with the width: 0.41 * 1600 -
                // 180 + 40 gives x = 516 in the wide layout, and 331.68 cut to 331 plus 40 gives x
                // = 371 in the narrow one.
                EXPECT_TRUE (writePngArtefact (image, name));

                // The footer band and the meter box are fixed colours in every theme.
                EXPECT_TRUE (near (image.getPixelAt (10, 990), juce::Colour (0xff09090c))) << name;
                // The session box.
                EXPECT_TRUE (near (image.getPixelAt ((int) (0.41f * (float) image.getWidth() - 180.0f) + 40, 30),
                                   juce::Colour (0xff0b0a10))) << name;
            }
    }
}

TEST_F (ContentPaint, LiveStateShowsWhereThePaintersPutIt)
{
    processor->setTheme (0, false);
    face->themeChanged();
    processor->masterPeak[0].store (1.0f);
    processor->masterPeak[1].store (1.0f);
    auto image = paintFaceOnly();
    // Read after themeChanged, so it is the accent of the theme being painted.
    const auto accent1 = face->ui.theme.accent1;

    // Full scale lights every rail segment white and the footer bar up to its red end.
    EXPECT_EQ (image.getPixelAt (398, 434 + 6 + 302 - 6 * 50 + 1), juce::Colours::white);   // top rail segment
    // The segments are 6 pixels apart, counted upwards from 434 + 6 + 302 = 742. The first one up
    // starts at 736, so y = 737 lies inside the lowest; the check above goes 50 segments up, to
    // 442 + 1 = 443.
    EXPECT_EQ (image.getPixelAt (1210, 434 + 6 + 302 - 6 + 1), juce::Colours::white);       // bottom of the right rail
    // The footer bars are 6.3076925 pixels apart from x = 1392. Bar 25 starts 157.69 further on,
    // cut to 157, and one pixel inside it is x = 1550. The next check reads the first bar, at x =
    // 1393, which has the pale colour of the low end.
    EXPECT_TRUE (near (image.getPixelAt (1600 - 208 + (int) (6.3076925f * 25.0f) + 1, 961), juce::Colour (0xffff3b3b)));
    EXPECT_TRUE (near (image.getPixelAt (1600 - 208 + 1, 961), juce::Colour (0xffe6e9ee)));

    // The play triangle and, when running, the stop square, in accent1.
    EXPECT_TRUE (near (image.getPixelAt (964, 398), accent1, 40));
    // Only internalTransport changes between the two pictures, so the glyph is shown to follow
    // that flag and not the playing flag.
    processor->internalTransport.store (true);
    image = paintFaceOnly();
    EXPECT_TRUE (near (image.getPixelAt (968, 395), accent1, 8));

    // The drop highlight tints the reference box only while a drag hovers.
    const auto plain = image.getPixelAt (300, 710);
    // The colour without a drag was read just before, from the same pixel, so the two pictures
    // differ in this flag alone.
    face->ui.dropHover = true;
    image = paintFaceOnly();
    EXPECT_NE (image.getPixelAt (300, 710), plain);
    EXPECT_EQ (image.getPixelAt (300, 640), paintFaceOnly().getPixelAt (300, 640));

    // Silence: every rail segment unlit.
    processor->masterPeak[0].store (0.0f);
    processor->masterPeak[1].store (0.0f);
    image = paintFaceOnly();
    EXPECT_NE (image.getPixelAt (398, 434 + 6 + 302 - 6 + 1), juce::Colours::white);
}

TEST_F (ContentPaint, TextsOfTheFooterEditorHeaderAndInspector)
{
    // Key and tempo are taken off automatic so that the footer shows the values set here: key 9
    // with minor set reads A MINOR.
    auto& s = session();
    s.prompt = {};
    s.keyAuto = false;
    s.key = 9;
    s.minor = true;
    s.bpmAuto = false;
    s.bpm = 95.0;
    s.chords.clear();
    EXPECT_EQ (face->footerSummaryText(), u8 ("A MINOR · 95 BPM"));
    s.chords = { { 9, 1 }, { 5, 0 }, { 0, 0 }, { 7, 0 }, { 2, 1 }, { 4, 2 } };
    // Six chords are stored and the first four are named.
    EXPECT_EQ (face->footerSummaryText(), u8 ("A MINOR · 95 BPM · Am – F – C – G"));
    s.chords = { { 11, 2 } };
    EXPECT_EQ (face->footerSummaryText(), u8 ("A MINOR · 95 BPM · Bdim"));

    processor->hostTempoValid.store (true);
    s.bpmAuto = true;
    // With the automatic tempo on and a valid host tempo, the host's value is shown. Halves go to
    // the even neighbour: both 119.5 and 120.5 read 120, while 121.5 reads 122, so plain rounding
    // up would fail the middle row.
    for (auto [host, shown] : { std::pair { 119.5, "120" }, { 120.5, "120" }, { 121.5, "122" } })
    {
        processor->hostBpm.store (host);
        EXPECT_TRUE (face->footerSummaryText().contains (juce::String (shown) + " BPM")) << host;
    }
    processor->hostTempoValid.store (false);

    auto* master = processor->parameters.getParameter ("master");
    // A value that rounds to zero loses its sign, as -0.04 does; otherwise a plus or a true minus
    // sign (U+2212) leads. The minus literal is split in two because a hex escape takes in every
    // hex digit after it, and would swallow the 3.
    for (auto [db, text] : { std::pair { -0.04f, "0.0 dB" }, { 6.0f, "+6.0 dB" }, { -3.0f, "\xe2\x88\x92" "3.0 dB" },
                             { 1.5f, "+1.5 dB" } })
    {
        // The parameter is set in its 0 to 1 range, so the decibels are converted first.
        master->setValueNotifyingHost (master->convertTo0to1 (db));
        EXPECT_EQ (face->masterValueText(), u8 (text)) << db;
    }

    // Time display: stopped reads zero; at 95 BPM a 2-bar idea lasts 5.1 s.
    s.sel = 3;
    // act counts from 0 and the captions from 1, so act = 1 is shown as Idea 2. Two bars are 8
    // beats, which at 95 BPM last 8 * 60 / 95 = 5.05 seconds, shown as 5.1.
    auto& track = s.tracks[3];
    track.act = 1;
    track.clips[1] = {};
    track.clips[1].bars = 2;
    EXPECT_EQ (face->timeDisplayText(), "00:00.0");
    EXPECT_EQ (face->loopLengthText(), "/ 5.1");
    processor->playing.store (true);
    // The 8 beats in front are one full pass of the 2-bar idea. The display wraps at the idea's
    // length, so 3.5 seconds remain.
    processor->beatPosition.store (8.0 + 3.5 * 95.0 / 60.0);
    EXPECT_EQ (face->timeDisplayText(), "00:03.5");
    processor->playing.store (false);

    EXPECT_EQ (face->editorCaptionText(), u8 ("KEYS · Idea 2 · vacía"));
    track.clips[1].used = true;
    track.clips[1].name = "Lluvia";
    track.clips[1].notes.assign (24, ql::Note { 60, 0.0, 1.0, 0.8f });
    EXPECT_EQ (face->editorCaptionText(), u8 ("KEYS · Idea 2 · Lluvia · 24 notas"));
    // In this mode the caption ends with the slices instead of the notes, although the idea still
    // holds its 24 notes.
    face->ui.mode = 1;
    EXPECT_EQ (face->editorCaptionText(), u8 ("KEYS · Idea 2 · Lluvia · 8 cortes"));

    EXPECT_EQ (face->selectionCounterText(), "0 NOTAS");
    // One selected note takes the singular; the loop below adds notes 4 to 7, which makes five.
    track.clips[1].notes[3].selected = true;
    EXPECT_EQ (face->selectionCounterText(), "1 NOTA");
    for (int i = 4; i < 8; ++i)
        track.clips[1].notes[(size_t) i].selected = true;
    EXPECT_EQ (face->selectionCounterText(), "5 NOTAS");

    track.wid = 0.5f;
    track.rvb = 0.18f;
    track.dly = 0.0f;
    track.cho = 0.0f;
    // Only rvb counts here: wid at 0.5 is its neutral value. Further down wid at 0.8 counts, and
    // so does cho at just 0.011, which brings the four together.
    EXPECT_EQ (face->effectsCounterText(), "1 ACTIVOS");
    track.wid = 0.8f;
    track.dly = 0.2f;
    track.cho = 0.011f;
    EXPECT_EQ (face->effectsCounterText(), "4 ACTIVOS");
}

TEST_F (ContentPaint, MoodWordFollowsThePadUnlessThePromptIsSad)
{
    using qlui::Content;
    // A third argument of 0 leaves the word to the pad position. Near the middle of the first
    // axis, lowering the second from 0.5 to 0.3 turns NEUTRO into CHILL.
    EXPECT_EQ (Content::moodWord (0.3f, 0.7f, 0), "OSCURO");
    EXPECT_EQ (Content::moodWord (0.3f, 0.3f, 0), "TRISTE");
    EXPECT_EQ (Content::moodWord (0.7f, 0.7f, 0), u8 ("EUFÓRICO"));
    EXPECT_EQ (Content::moodWord (0.5f, 0.3f, 0), "CHILL");
    EXPECT_EQ (Content::moodWord (0.5f, 0.5f, 0), "NEUTRO");
    // A third argument other than 0 overrules the pad: the position that gave CHILL above now
    // gives the word for 1, and -1 gives TRISTE even in the opposite corner.
    EXPECT_EQ (Content::moodWord (0.5f, 0.3f, 1), u8 ("EUFÓRICO"));
    EXPECT_EQ (Content::moodWord (0.9f, 0.9f, -1), "TRISTE");
}

TEST_F (ContentPaint, HeaderRectanglesAreTheOnesTheHitTestUses)
{
    for (bool wide : { true, false })
    {
        face->setWideLayout (wide);
        const int w = wide ? 1600 : 1248;
        EXPECT_EQ (face->advancedButtonBounds(), qlui::headerAdvancedBounds (w, wide));
        EXPECT_EQ (face->redoButtonBounds(), qlui::headerRedoBounds (w, wide));
        EXPECT_EQ (face->undoButtonBounds(), qlui::headerUndoBounds (w, wide));
        // The chips' expected areas take no width, so they are the same in both layouts.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (face->promptChipBounds (i), qlui::promptChipArea (i));
    }
}

TEST_F (ContentPaint, TimeDisplayRoundsBeforeSplittingMinutes)
{
    // At 30 BPM an 8-bar idea lasts 64 s, one beat 2 s.
    auto& s = session();
    s.bpmAuto = false;
    s.bpm = 30.0;
    auto& track = s.tracks[(size_t) s.sel];
    track.act = 0;
    // 64 seconds is longer than the largest row, 61.26, so none of the positions wraps back to the
    // start of the idea.
    track.clips[0].bars = 8;
    processor->playing.store (true);
    // 59.96 is the row that matters most: rounded to tenths it is 60.0 and has to carry into the
    // minutes. Splitting first would leave 0 minutes and show 00:60.0.
    struct Row { double seconds; const char* text; };
    for (const auto& row : { Row { 59.94, "00:59.9" }, Row { 59.96, "01:00.0" }, Row { 59.99, "01:00.0" },
                             Row { 60.04, "01:00.0" }, Row { 61.26, "01:01.3" }, Row { 0.04, "00:00.0" } })
    {
        // Seconds become beats by halving, as one beat lasts 2 seconds.
        processor->beatPosition.store (row.seconds / 2.0);
        EXPECT_EQ (face->timeDisplayText(), row.text) << row.seconds;
    }
}

TEST_F (ContentPaint, CaptionsNameTheIdeaShownWhenActIsOutOfRange)
{
    auto& s = session();
    s.sel = 3;
    auto& track = s.tracks[3];
    track.act = 9; // stored out of range: the last idea is the one shown
    EXPECT_TRUE (face->editorCaptionText().startsWith (u8 ("KEYS · Idea 4 · "))) << face->editorCaptionText();

    // The inspector's caption, painted: the same pixels as for the last idea itself.
    face->setWideLayout (true);
    const juce::Rectangle<int> caption (1400, 104, 156, 14);
    // The copy has pixels of its own, so the strip does not keep the whole face's image alive.
    const auto outOfRange = paintFaceOnly().getClippedImage (caption).createCopy();
    track.act = 3;
    const auto last = paintFaceOnly().getClippedImage (caption).createCopy();
    int differing = 0;
    for (int y = 0; y < caption.getHeight(); ++y)
        for (int x = 0; x < caption.getWidth(); ++x)
            differing += outOfRange.getPixelAt (x, y) != last.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// Long names and names with line breaks stay inside the name box of the header, shortened
// with an ellipsis; the pictures are kept as artefacts.
TEST_F (ContentPaint, HeaderNamesStayInsideTheirBox)
{
    for (bool wide : { true, false })
    {
        face->setWideLayout (wide);
        const int w = face->getWidth();
        const float a = qlui::sessionBoxX (w);
        // Rounded outwards, so that softened letter edges on a partly covered column still count
        // as inside: a left edge at 375.68 would give columns 375 to 627.
        const auto box = juce::Rectangle<float> (a + 44.0f, 27.0f, 252.0f, 40.0f).getSmallestIntegerContainer();
        const juce::Rectangle<int> header (0, 0, w, 92);

        // The header with an empty name is the reference; whatever differs from it later was drawn
        // by the name.
        session().name = {};
        const auto blank = paintFaceOnly().getClippedImage (header).createCopy();

        struct Row { const char* file; juce::String name; };
        const Row rows[] = { { "long", juce::String::repeatedString ("LARGO", 60) },
                             { "newline", "MI\nBEAT" },
                             { "tabs", juce::String ("MI\tBEAT\r") } };
        for (const auto& row : rows)
        {
            session().name = row.name;
            const auto image = paintFaceOnly().getClippedImage (header).createCopy();
            writePngArtefact (image, juce::String ("header-name-") + row.file + (wide ? "-wide" : "-narrow") + ".png");
            int outside = 0, inside = 0;
            for (int y = 0; y < header.getHeight(); ++y)
                for (int x = 0; x < header.getWidth(); ++x)
                {
                    const bool differs = image.getPixelAt (x, y) != blank.getPixelAt (x, y);
                    (box.contains (x, y) ? inside : outside) += differs ? 1 : 0;
                }
            // The first check alone would pass if no name were drawn; the second makes sure there
            // is something inside the box.
            EXPECT_EQ (outside, 0) << row.file << " " << wide;
            EXPECT_GT (inside, 0) << row.file << " " << wide;
        }

        // A line break reads as a space: one line, the same pixels.
        session().name = "MI BEAT";
        const auto spaced = paintFaceOnly().getClippedImage (header).createCopy();
        session().name = "MI\nBEAT";
        const auto broken = paintFaceOnly().getClippedImage (header).createCopy();
        int differing = 0;
        for (int y = 0; y < header.getHeight(); ++y)
            for (int x = 0; x < header.getWidth(); ++x)
                differing += spaced.getPixelAt (x, y) != broken.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << wide;
    }
}

// The inspector's sound name and the editor caption keep a long name inside their own boxes.
TEST_F (ContentPaint, InspectorAndCaptionNamesStayInsideTheirBoxes)
{
    face->setWideLayout (true);
    auto& s = session();
    s.sel = 3;
    auto& track = s.tracks[3];
    track.act = 0;
    track.sound.ssrc = 1;
    track.clips[0].used = true;

    // box is where the name may draw, and around is the larger area searched for strays. Both
    // names change in the same picture, so the two search areas must not overlap.
    struct Box { const char* what; juce::Rectangle<int> box, around; };
    const Box boxes[] = {
        { "inspector", { 1304, 146, 170, 22 }, { 1268, 134, 288, 84 } },
        { "caption", { 664, 384, 280, 28 }, { 376, 376, 856, 44 } },
    };
    // The names are emptied after ssrc and used are set, so the two pictures differ in nothing but
    // the names.
    track.sound.sname = {};
    track.clips[0].name = {};
    const auto blank = paintFaceOnly();
    track.sound.sname = juce::String::repeatedString ("Muestra larga\n", 20);
    track.clips[0].name = juce::String::repeatedString ("Idea larga\n", 30);
    const auto image = paintFaceOnly();
    writePngArtefact (image.getClippedImage ({ 376, 92, 1224, 340 }), "inspector-caption-long-names.png");
    for (const auto& b : boxes)
    {
        int outside = 0, inside = 0;
        for (int y = b.around.getY(); y < b.around.getBottom(); ++y)
            for (int x = b.around.getX(); x < b.around.getRight(); ++x)
            {
                const bool differs = image.getPixelAt (x, y) != blank.getPixelAt (x, y);
                (b.box.contains (x, y) ? inside : outside) += differs ? 1 : 0;
            }
        EXPECT_EQ (outside, 0) << b.what;
        EXPECT_GT (inside, 0) << b.what;
    }
}
