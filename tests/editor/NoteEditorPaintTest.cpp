#include "tests/editor/PianoRollSupport.h"

#include "editor/panels/EditorView.h"
#include "editor/panels/TrackGrid.h"
#include "editor/panels/NoteSprites.h"
#include "editor/panels/VisibleNotes.h"

#include <algorithm>
#include <functional>
#include <utility>

using qltest::clip;
using qltest::note;

namespace
{
// A dense idea: 2000 notes over eight bars, a moving line over two octaves.
ql::Clip denseIdea()
{
    std::vector<ql::Note> notes;
    juce::Random r (7);
    for (int i = 0; i < 2000; ++i)
    {
        auto n = note (48 + (i * 7 + r.nextInt (5)) % 24, i * 32.0 / 2000.0, 0.1 + r.nextFloat() * 0.6, 0.2f + r.nextFloat() * 0.8f);
        n.selected = i % 50 == 0;
        notes.push_back (n);
    }
    return clip (8, notes);
}

// Six tracks of full eight-bar ideas: a drum beat, a bass line, chords, a melody, chops, pads.
void fillSession (ql::Session& s)
{
    for (int t = 0; t < ql::kNumTracks; ++t)
        for (int j = 0; j < 3; ++j)
        {
            std::vector<ql::Note> notes;
            for (int step = 0; step < 128; ++step)
            {
                const double start = step * 0.25;
                if (t == 2)
                {
                    notes.push_back (note (step % 8 == 0 ? 36 : step % 8 == 4 ? 38 : 42, start, 0.2, 0.5f + 0.5f * (step % 4 == 0)));
                }
                else if (step % (t + 1) == 0)
                {
                    notes.push_back (note (40 + 12 * (t % 3) + (step * 5 + j * 3) % 14, start, 0.25 * (1 + t % 3), 0.4f + 0.05f * (step % 12)));
                }
            }
            s.tracks[(size_t) t].clips[(size_t) j] = clip (8, notes);
        }
    s.tracks[1].clips[1].edit.aon = true;
    s.tracks[3].mute = true;
    s.tracks[5].solo = true;
    s.tracks[0].act = 1;
    s.tracks[4].act = 3;
    s.sel = 4;
}

struct PaintFixture : qltest::EditorFixture
{
    PaintFixture() : view (&ui), grid (&ui)
    {
        view.setBounds (0, 0, 776, 314);
        grid.setBounds (0, 0, 856, 262);
    }

    void theme (int index, bool invert)
    {
        p.themeIndex = index;
        p.invertChassis = invert;
        qlui::applyThemePreset (ui.theme, index, invert);
    }

    int cacheId() const { return view.cacheRedraws; }

    qlui::EditorView view;
    qlui::TrackGrid grid;
};

// How far a pixel is from a colour, channel by channel.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The largest channel difference between two pictures of one size, and how many pixels of the
// first are lit over the editor's dark backdrop.
// A picture of the editor's 776 x 314 view at a pixel scale, on its dark ground, painted by `paint`.
juce::Image viewPicture (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image picture (juce::Image::ARGB, (int) (776 * scale), (int) (314 * scale), true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (0xff0a090e));
    paint (g);
    return picture;
}

std::pair<int, int> worstAndLit (const juce::Image& first, const juce::Image& second)
{
    int worst = 0, lit = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
        {
            const auto a = first.getPixelAt (x, y), b = second.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                std::abs (a.getBlue() - b.getBlue()) });
            lit += a != juce::Colour (0xff0a090e);
        }
    return { worst, lit };
}

int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

// The brightest pixel of a short horizontal run: thin lines fall between pixel columns.
int brightestAround (const juce::Image& image, int x, int y)
{
    int best = 0;
    for (int px = x - 1; px <= x + 2; ++px)
        best = std::max (best, brightness (image.getPixelAt (px, y)));
    return best;
}
}

TEST (NoteEditorPaint, EveryThemeAtBothScales)
{
    PaintFixture f;
    fillSession (f.p.session);
    f.p.session.tracks[0].clips[0] = denseIdea();
    f.p.playing = true;
    f.p.beatPosition = 37.0;

    for (int index = 0; index < 6; ++index)
        for (float scale : { 1.0f, 2.0f })
        {
            f.theme (index, false);
            const auto suffix = "-theme" + juce::String (index) + "-x" + juce::String ((int) scale) + ".png";

            f.select (4, 3);
            qltest::writePng (qltest::paintAt (f.grid, scale), "trackgrid" + suffix);

            f.select (0, 0);
            auto roll = qltest::paintAt (f.view, scale);
            EXPECT_EQ (roll.getWidth(), juce::roundToInt (776 * scale));
            EXPECT_EQ (f.view.backgroundCache.getWidth(), juce::roundToInt (776 * scale));
            qltest::writePng (roll, "pianoroll" + suffix);

            f.select (2, 0);
            qltest::writePng (qltest::paintAt (f.view, scale), "drumgrid" + suffix);
        }

    // The light chassis of the first theme, and the empty-idea message.
    f.theme (0, true);
    f.select (4, 3);
    qltest::writePng (qltest::paintAt (f.grid, 1.0f), "trackgrid-theme0-inverted-x1.png");
    f.select (5, 3);
    const auto empty = qltest::paintAt (f.view, 1.0f);
    qltest::writePng (empty, "noteeditor-empty-x1.png");
    // The glowing dot above the message is drawn in the first accent.
    EXPECT_LT (distance (empty.getPixelAt (388, 111), f.ui.theme.accent1), 120);
}

TEST (NoteEditorPaint, CacheIsReusedUntilAnInputOfItsKeyChanges)
{
    PaintFixture f;
    f.p.session.tracks[0].clips[0] = clip (8, { note (60, 0.0, 1.0), note (67, 4.0, 2.0) });
    f.select (0, 0);
    qltest::paintAt (f.view, 1.0f);

    struct Change
    {
        const char* name;
        std::function<void (PaintFixture&)> apply;
        bool redraws;
    };
    const Change changes[] = {
        { "nothing", [] (PaintFixture&) {}, false },
        { "playhead", [] (PaintFixture& x) { x.p.playing = true; x.p.beatPosition = 3.0; }, false },
        { "theme", [] (PaintFixture& x) { x.theme (3, false); }, true },
        { "chassis", [] (PaintFixture& x) { x.theme (3, true); }, true },
        { "mode", [] (PaintFixture& x) { x.ui.mode = 1; }, true },
        { "mode back", [] (PaintFixture& x) { x.ui.mode = 0; }, true },
        { "slice", [] (PaintFixture& x) { x.ui.selectedSlice = 2; }, true },
        { "change counter", [] (PaintFixture& x) { x.p.changeCounter.fetch_add (1); }, true },
        { "top pitch", [] (PaintFixture& x) { x.view.topPitch += 1; }, true },
        { "low pitch", [] (PaintFixture& x) { x.view.lowPitch -= 1; }, true },
        { "zoom", [] (PaintFixture& x) { x.view.setZoomFromBar (750.0f); }, true },
        { "scroll", [] (PaintFixture& x) { x.view.scrollBeats = 1.5; }, true },
        { "gesture step", [] (PaintFixture& x) { x.view.dragging = true; ++x.view.dragSerial; }, true },
        { "same step", [] (PaintFixture&) {}, false },
        { "serial idle", [] (PaintFixture& x) { x.view.dragging = false; ++x.view.dragSerial; }, true },
        { "serial idle again", [] (PaintFixture& x) { ++x.view.dragSerial; }, false },
        { "lasso", [] (PaintFixture& x) { x.view.lassoActive = true; x.view.lasso = { 50, 50, 80, 40 }; }, false },
    };
    for (const auto& c : changes)
    {
        const auto before = f.cacheId();
        c.apply (f);
        qltest::paintAt (f.view, 1.0f);
        EXPECT_EQ (f.cacheId() != before, c.redraws) << c.name;
    }

    // A new pixel scale redraws; the same one again does not.
    auto before = f.cacheId();
    qltest::paintAt (f.view, 2.0f);
    EXPECT_NE (f.cacheId(), before);
    EXPECT_EQ (f.view.backgroundCache.getHeight(), 628);
    before = f.cacheId();
    qltest::paintAt (f.view, 2.005f);
    EXPECT_EQ (f.cacheId(), before);
}

TEST (NoteEditorPaint, PictureMatchesShapesClippedToTheRoundedFrame)
{
    // The cached picture, against the same shapes drawn with the frame's outline as the clip.
    PaintFixture f;
    f.p.session.tracks[0].clips[0] = denseIdea();
    f.select (0, 0);
    f.view.setZoomFromBar (2000.0f);
    f.view.scrollBeats = 3.0; // notes and rows run into the right-hand corners
    for (float scale : { 1.0f, 2.0f })
    {
        qltest::paintAt (f.view, scale);
        const auto& picture = f.view.backgroundCache;
        const float w = 776.0f, h = 314.0f;
        juce::Image reference (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
        {
            juce::Graphics g (reference);
            g.addTransform (juce::AffineTransform::scale (scale));
            juce::Path frame;
            frame.addRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);
            g.setColour (juce::Colour (0xff0a090e));
            g.fillPath (frame);
            const auto a2 = f.ui.theme.accent2;
            g.setGradientFill (juce::ColourGradient (a2.withAlpha ((juce::uint8) 26), 0.45f * w, 0.4f * h,
                                                     a2.withAlpha ((juce::uint8) 0), 1.15f * w, 0.4f * h, true));
            g.fillPath (frame);
            g.reduceClipRegion (frame);
            f.view.paintPianoRoll (g);
        }
        int worst = 0, differing = 0;
        for (int y = 0; y < reference.getHeight(); ++y)
            for (int x = 0; x < reference.getWidth(); ++x)
            {
                const auto a = picture.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                const int d = std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                          std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
                worst = std::max (worst, a.getAlpha() > 8 || b.getAlpha() > 8 ? d : 0);
                // The bars are copied in as one layer each: along the frame's partly covered
                // edge the two ways of clipping round a few levels apart.
                differing += d > 5;
            }
        EXPECT_LE (worst, 16) << scale;
        EXPECT_LT (differing, 16 * (int) scale) << scale;
    }
}

TEST (NoteEditorPaint, CacheKeyWrapsWithoutOverflow)
{
    PaintFixture f;
    f.p.changeCounter = 2000000000;
    f.p.themeIndex = 5;
    f.ui.selectedSlice = 15;
    f.ui.mode = 2;
    const auto k1 = f.view.computeCacheKey();
    f.p.changeCounter = 2000000001;
    const auto k2 = f.view.computeCacheKey();
    EXPECT_NE (k1, k2);
    // The bracket is taken modulo 2^32: 131 x 2^32 / 131 steps later the key comes round again.
    const std::uint32_t head = 3u * 5u + 17u * 15u + 7u * 2u + 131u * 2000000000u;
    EXPECT_EQ (k1, ((juce::int64) head * 31 + 101 * 76 + 13 * 55) * 31);
}

TEST (NoteEditorPaint, PlayheadWrapsAndHidesLeftOfTheKeys)
{
    PaintFixture f;
    f.p.session.tracks[0].clips[0] = clip (2, { note (60, 0.0, 1.0) });
    f.select (0, 0);
    f.p.playing = true;
    f.p.beatPosition = 8.0 + 5.0; // wraps to beat 5 of the 8-beat idea

    auto image = qltest::paintAt (f.view, 1.0f);
    const int x = juce::roundToInt (f.view.beatToX (5.0));
    EXPECT_GT (brightestAround (image, x, 120), 600);

    // Scrolled so beat 5 lies left of the keyboard column's edge: not drawn.
    f.view.setZoomFromBar (2000.0f);
    f.view.scrollBeats = 4.0;
    f.p.beatPosition = 3.5;
    image = qltest::paintAt (f.view, 1.0f);
    for (int px = 0; px < 34; ++px)
        EXPECT_LT (brightness (image.getPixelAt (px, 4)), 300) << px;

    // Stopped: no playhead at all.
    f.p.playing = false;
    f.view.setZoomFromBar (0.0f);
    image = qltest::paintAt (f.view, 1.0f);
    EXPECT_LT (brightness (image.getPixelAt (juce::roundToInt (f.view.beatToX (3.5)), 4)), 300);
}

TEST (TrackGridPaint, DotsCellsPreviewsAndPlayheads)
{
    PaintFixture f;
    auto& s = f.p.session;
    s.tracks[0].clips[2] = clip (2, { note (60, 0.0, 1.0), note (60, 4.0, 2.0) }); // one pitch
    s.tracks[0].act = 2;
    s.tracks[1].clips[0] = clip (2, { note (40, 0.0, 4.0) });
    s.tracks[1].mute = true;
    s.tracks[2].clips[0] = clip (2, { note (36, 0.0, 0.2, 1.0f), note (38, 4.0, 0.2, 1.0f) });
    s.sel = 3;
    s.tracks[3].act = 1;
    f.p.playing = true;
    f.p.beatPosition = 2.0;

    const auto image = qltest::paintAt (f.grid, 1.0f);
    qltest::writePng (image, "trackgrid-cases-x1.png");
    const auto& t = f.ui.theme;
    auto rowY = [] (int track) { return 40 + 35 * track; };

    // Activity dots: lit for tracks with an idea, grey otherwise.
    EXPECT_LT (distance (image.getPixelAt (27, rowY (0) + 14), t.accent1), 60);
    EXPECT_LT (distance (image.getPixelAt (27, rowY (4) + 14), t.textFaint), 60);

    // One-pitch preview on one line near the cell's bottom: x 170 + 4 + 55 for beat 4.
    EXPECT_LT (distance (image.getPixelAt (170 + 248 + 4 + 60, rowY (0) + 23), t.accent1), 60);
    EXPECT_LT (distance (image.getPixelAt (170 + 248 + 4 + 5, rowY (0) + 23), t.accent1), 60);

    // Drum preview: the kick low in the cell, the snare in the middle.
    EXPECT_LT (distance (image.getPixelAt (174, rowY (2) + 21), t.accent1), 80);
    EXPECT_LT (distance (image.getPixelAt (229, rowY (2) + 13), t.accent2), 80);

    // The empty current cell is tinted with the accent; another empty cell is not.
    const auto current = image.getPixelAt (170 + 124 + 10, rowY (3) + 4);
    const auto other = image.getPixelAt (170 + 10, rowY (3) + 4);
    EXPECT_GT (current.getRed(), other.getRed() + 5);

    // Playhead at beat 2 of 8 in the active cell of each unmuted track, not of the muted one.
    const int line = 170 + juce::roundToInt (118.0f * 0.25f);
    EXPECT_GT (brightestAround (image, line, rowY (2) + 9), 400);
    EXPECT_LT (brightestAround (image, line, rowY (1) + 9), 300);
    EXPECT_GT (brightestAround (image, line + 248, rowY (0) + 9), 400);
}

// The contour as three gradient strokes drawn straight over the picture, the look both ways of
// painting it stand for.
void strokeContourInPlace (juce::Graphics& g, const std::vector<juce::Point<float>>& centres, const juce::ColourGradient& grad)
{
    juce::Path contour;
    contour.startNewSubPath (centres.front());
    for (size_t i = 1; i < centres.size(); ++i)
        contour.lineTo (centres[i]);
    const float widths[] = { 30.0f, 18.0f, 9.0f };
    const float opacities[] = { 1.1f * 0.06f, 1.1f * 0.08f, 1.1f * 0.10f };
    for (int pass = 0; pass < 3; ++pass)
    {
        juce::FillType fill (grad);
        fill.setOpacity (opacities[pass]);
        g.setFillType (fill);
        g.strokePath (contour, juce::PathStrokeType (widths[pass], juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// A small contour is stroked as coverage masks with its gradient laid in once, a dense one goes
// through a distance mask: both must land on the same pixels, at the same strength, as the three
// strokes they stand for, at both pixel scales.
TEST (NoteEditorPaint, ContourMatchesTheStrokedPath)
{
    // A smooth line (JUCE's stroker is exact there), a stepped one of short hops, and a few
    // wide leaps like a small idea's.
    std::vector<std::vector<juce::Point<float>>> lines (3);
    for (int i = 0; i < 400; ++i)
    {
        const float x = 40.0f + (float) i * 1.8f;
        lines[0].push_back ({ x, 150.0f + 80.0f * std::sin ((float) i * 0.03f) });
        lines[1].push_back ({ x, 100.0f + 9.0f * (float) ((i / 7) % 6) });
    }
    for (int i = 0; i < 40; ++i)
        lines[2].push_back ({ 50.0f + (float) i * 17.3f, 40.0f + (float) ((i * 5) % 17) * 12.5f });
    juce::ColourGradient grad (juce::Colour (0xffff3080), 34.0f, 0.0f, juce::Colour (0xffff3080), 776.0f, 0.0f, false);
    grad.addColour (0.5, juce::Colour (0xff40ffc0));

    for (const float scale : { 1.0f, 2.0f })
        for (size_t l = 0; l < lines.size(); ++l)
            for (const bool dense : { false, true })
            {
                const juce::Image pictures[2] = {
                    viewPicture (scale, [&] (juce::Graphics& g) { strokeContourInPlace (g, lines[l], grad); }),
                    viewPicture (scale, [&] (juce::Graphics& g) { qlui::paintContour (g, lines[l], grad, dense); })
                };
                const auto [worst, lit] = worstAndLit (pictures[0], pictures[1]);
                EXPECT_GT (lit, 1000) << scale << " " << l;
                EXPECT_LE (worst, ! dense ? 5 : l == 0 ? 6 : 10) << "scale " << scale << ", line " << l << ", dense " << dense;
            }
}

TEST (NoteEditorPaint, SearchFindsEveryNoteThatReachesTheWindow)
{
    // Sorted lists with long notes that start well before the window, and unsorted lists.
    juce::Random r (41);
    for (int list = 0; list < 40; ++list)
    {
        std::vector<ql::Note> notes;
        const int count = r.nextInt (60);
        for (int i = 0; i < count; ++i)
            notes.push_back (note (60, r.nextDouble() * 32.0, i % 9 == 0 ? 6.0 * r.nextDouble() + 0.01 : 0.25, 0.8f));
        if (list % 4 != 3)
            std::sort (notes.begin(), notes.end(), [] (const ql::Note& a, const ql::Note& b) { return a.start < b.start; });
        const double from = r.nextDouble() * 30.0, to = from + r.nextDouble() * 6.0;

        const auto range = qlui::notesReaching (notes, from, to);
        ASSERT_LE (range.begin, range.end);
        ASSERT_LE (range.end, notes.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const bool reaches = notes[i].start <= to && notes[i].start + notes[i].length >= from;
            if (reaches)
            {
                EXPECT_TRUE (i >= range.begin && i < range.end) << "list " << list << ", note " << i;
            }
        }
    }
    EXPECT_EQ (qlui::notesReaching ({}, 0.0, 4.0).end, 0u);
}

TEST (NoteEditorPaint, HugeIdeaPaintsOnlyWhatIsSeenAndTheSamePicture)
{
    // 178,000 notes over eight bars at every pitch, sorted by start, a few of them long.
    std::vector<ql::Note> notes;
    juce::Random r (23);
    constexpr int count = 178000;
    for (int i = 0; i < count; ++i)
    {
        auto n = note (r.nextInt (128), i * 32.0 / count, i % 1000 == 0 ? 9.0 : 0.1 + 0.5 * r.nextDouble(),
                       0.2f + 0.8f * r.nextFloat());
        n.selected = i % 997 == 0;
        notes.push_back (n);
    }

    struct View
    {
        double zoom, scroll;
    };
    for (const auto& v : { View { 4.0, 13.3 }, View { 6.0, 0.0 }, View { 5.0, 27.0 } })
    {
        PaintFixture f;
        f.p.session.tracks[0].clips[0] = clip (8, notes);
        f.select (0, 0);
        f.view.visibleBeats = v.zoom;
        f.view.scrollBeats = v.scroll;

        juce::Image pictures[2];
        size_t drawn[2] {}, visited[2] {};
        for (int all = 0; all < 2; ++all)
        {
            f.view.searchVisibleNotes = all == 0;
            f.view.cacheKey = -1;
            pictures[all] = qltest::paintAt (f.view, 1.0f);
            drawn[all] = f.view.notesDrawn;
            visited[all] = f.view.notesVisited;
        }
        // Looked at by the bars, the stems and the contour together: the notes near the window,
        // less than one pass over the idea instead of three; drawn: the same bars both ways, and
        // the same pixels.
        EXPECT_LT (visited[0], (size_t) count) << v.scroll;
        EXPECT_EQ (visited[1], (size_t) count * 3);
        EXPECT_EQ (drawn[0], drawn[1]);
        EXPECT_GT (drawn[0], 500u);
        int differing = 0;
        for (int y = 0; y < pictures[0].getHeight(); ++y)
            for (int x = 0; x < pictures[0].getWidth(); ++x)
                differing += pictures[0].getPixelAt (x, y) != pictures[1].getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << v.scroll;
        if (v.scroll > 13.0)
            qltest::writePng (pictures[0], "pianoroll-178000-notes-zoomed.png");
    }
}

TEST (NoteEditorPaint, CachedPictureIsKeptAtTheShownPixelSizeAndCopied)
{
    // At every window scale, the default 0.8 among them, the picture has the pixels it is shown
    // with and the repaint copies it unchanged: no resampling at any scale. A new scale redraws it.
    PaintFixture f;
    f.p.session.tracks[0].clips[0] = denseIdea();
    f.select (0, 0);
    for (const float scale : { 0.8f, 1.0f, 1.25f, 0.8f })
    {
        const int before = f.cacheId();
        const auto shown = qltest::paintAt (f.view, scale);
        EXPECT_EQ (f.cacheId(), before + 1) << scale;
        const auto& picture = f.view.backgroundCache;
        ASSERT_EQ (picture.getWidth(), shown.getWidth()) << scale;
        ASSERT_EQ (picture.getHeight(), shown.getHeight()) << scale;
        int differing = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                differing += shown.getPixelAt (x, y) != picture.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << scale;
        if (scale == 0.8f)
            qltest::writePng (shown, "pianoroll-dense-x0.8.png");
    }
}

TEST (NoteEditorPaint, NoteBarPicturesMatchTheirShapes)
{
    // Narrow bars (one picture each) and wide ones (ends and middles), selected or not, at
    // whole-pixel places: the copies match the shapes drawn directly within rounding.
    const auto a1 = juce::Colour (0xffff7a1a), a3 = juce::Colour (0xffffd27a);
    struct Case
    {
        float B, width, S, scale;
        bool selected;
    };
    const Case cases[] = {
        { 13.0f, 3.0f, 1.0f, 1.0f, false }, { 13.0f, 9.0f, 0.6f, 1.0f, true }, { 7.5f, 40.0f, 0.8f, 1.0f, false },
        { 7.5f, 300.0f, 0.45f, 1.0f, true }, { 4.5f, 12.0f, 0.9f, 2.0f, true }, { 13.0f, 150.5f, 0.7f, 2.0f, false },
    };
    for (const auto& c : cases)
    {
        qlui::NoteSprites sprites;
        sprites.setLook (a1, juce::Colour (0xff8a2be2), a3, c.B, c.scale);
        const juce::Rectangle<float> bar (20.0f, 10.0f, c.width, c.B);
        const int iw = (int) ((c.width + 60.0f) * c.scale), ih = (int) ((c.B + 30.0f) * c.scale);
        juce::Image copied (juce::Image::ARGB, iw, ih, true), drawn (juce::Image::ARGB, iw, ih, true);
        {
            juce::Graphics g (copied);
            g.setOpacity (0.1f); // whatever the context held before, the bars are copied whole
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            sprites.paint (g, bar, c.S, c.selected);
        }
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            qlui::NoteSprites::paintShapes (g, bar, c.S, c.selected, a1, a3);
        }
        // The rasteriser rounds a shape's anti-aliased rim a few levels differently with the
        // shape's length, so a handful of rim pixels of the long picture differ a little.
        int worst = 0, differing = 0;
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x)
            {
                const auto a = copied.getPixelAt (x, y), b = drawn.getPixelAt (x, y);
                const int d = std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                          std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
                worst = std::max (worst, d);
                differing += d > 3;
            }
        EXPECT_LE (worst, 16) << "bar " << (&c - cases);
        EXPECT_LE (differing, 12) << "bar " << (&c - cases);
        EXPECT_GT (drawn.getPixelAt ((int) ((20.0f + c.width / 2.0f) * c.scale), (int) ((10.0f + c.B / 2.0f) * c.scale)).getAlpha(), 100);
    }
}

TEST (NoteEditorPaint, NoteBarPicturesStayWithinTheirMemoryAndComeBackTheSame)
{
    // Every brightness and selection at every narrow width and wide, far more pictures than are
    // kept: the pictures held stay within 4 MiB at full size (4 MiB times the scale's square
    // above it), and a bar whose picture was dropped is drawn again with the same pixels.
    const auto a1 = juce::Colour (0xffff7a1a), a3 = juce::Colour (0xffffd27a);
    for (float scale : { 0.8f, 1.0f, 2.0f })
    {
        qlui::NoteSprites sprites;
        sprites.setLook (a1, juce::Colour (0xff8a2be2), a3, 13.0f, scale);
        juce::Image canvas (juce::Image::ARGB, (int) std::ceil (200.0f * scale), (int) std::ceil (40.0f * scale), true);
        auto barAt = [&] (float width, float S, bool selected)
        {
            canvas.clear (canvas.getBounds());
            juce::Graphics g (canvas);
            sprites.paint (g, { 10.0f, 10.0f, width, 13.0f }, S, selected);
            return canvas.createCopy();
        };
        const auto first = barAt (7.0f, 0.5f, false), firstWide = barAt (90.0f, 0.5f, false);
        const size_t budget = (size_t) ((double) (4 << 20) * std::max (1.0, (double) scale * (double) scale));
        size_t most = 0;
        for (int level = 115; level <= 255; ++level)
            for (bool selected : { false, true })
                for (float width = 3.0f; width <= 40.0f; width += 1.0f / scale)
                {
                    barAt (width, (float) level / 255.0f, selected);
                    most = std::max (most, sprites.pixelBytes());
                }
        SCOPED_TRACE (scale);
        EXPECT_LE (most, budget);
        EXPECT_GT (most, budget / 2);
        EXPECT_GT (sprites.picturesDrawn, 4096);
        auto differing = [] (const juce::Image& a, const juce::Image& b)
        {
            int n = 0;
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    n += a.getPixelAt (x, y) != b.getPixelAt (x, y);
            return n;
        };
        EXPECT_EQ (differing (barAt (7.0f, 0.5f, false), first), 0);
        EXPECT_EQ (differing (barAt (90.0f, 0.5f, false), firstWide), 0);
        EXPECT_GT (differing (first, juce::Image (juce::Image::ARGB, first.getWidth(), first.getHeight(), true)), 50);
    }
}

TEST (NoteEditorPaint, CrowdedVelocityLaneMatchesEveryStemBlended)
{
    // Tens of thousands of stems over a few hundred columns, in start order with random heights
    // and a few selected, over an opaque ground and at both pixel scales: leaving out what later
    // stems hide keeps the lane's picture within a level or two of blending every stem.
    juce::Random r (5);
    std::vector<qlui::NoteSprites::StemAt> lane;
    for (int i = 0; i < 30000; ++i)
        lane.push_back ({ 40.0f + (float) i * 300.0f / 30000.0f, 0.05f + 0.95f * r.nextFloat(), i % 97 == 0 });
    lane.push_back ({ 200.0f, 1.0f, true }); // the last drawn lies over everything
    for (const float scale : { 1.0f, 2.0f })
    {
        juce::Image pictures[2];
        for (int crowded = 0; crowded < 2; ++crowded)
        {
            pictures[crowded] = juce::Image (juce::Image::ARGB, (int) (400 * scale), (int) (80 * scale), true);
            juce::Graphics g (pictures[crowded]);
            g.fillAll (juce::Colour (0xff0a090e));
            qlui::NoteSprites sprites;
            sprites.setLook (juce::Colour (0xffff7a1a), juce::Colour (0xff8a2be2), juce::Colour (0xffffd27a), 13.0f, scale);
            const juce::Image::BitmapData pixels (pictures[crowded], juce::Image::BitmapData::readWrite);
            sprites.drawInto (&pixels);
            if (crowded == 1)
                sprites.paintStems (g, 60.0f, lane);
            else
                for (const auto& st : lane)
                    sprites.paintStem (g, st.x, 60.0f, st.velocity, st.selected);
        }
        const auto [worst, lit] = worstAndLit (pictures[0], pictures[1]);
        EXPECT_GT (lit, (int) (250 * 40 * scale * scale)) << scale;
        EXPECT_LE (worst, 2) << scale;
        // The last, tallest stem's dot is on top.
        EXPECT_GT (brightness (pictures[1].getPixelAt ((int) (200.0f * scale), (int) ((60.0f - 44.0f) * scale))), 600) << scale;
    }
}

TEST (NoteEditorPaint, BarsAreWholeAfterTheContour)
{
    // Two notes: the contour is stroked first, and the bars after it keep their full brightness.
    PaintFixture f;
    auto first = note (60, 2.0, 2.0, 1.0f), second = note (64, 20.0, 2.0, 1.0f);
    first.selected = true;
    f.p.session.tracks[0].clips[0] = clip (8, { first, second });
    f.select (0, 0);
    const auto picture = qltest::paintAt (f.view, 1.0f);
    for (const auto& n : { first, second })
    {
        const float x = f.view.beatToX (n.start + n.length / 2.0);
        const float y = f.view.rowToY (f.view.pitchToRow (n.pitch)) + f.view.rowHeight() / 2.0f;
        EXPECT_GT (brightness (picture.getPixelAt ((int) x, (int) y)), 300) << n.pitch;
    }
}

TEST (TrackGridPaint, PreviewsOfHugeIdeasAreKeptAsPictures)
{
    // A drum, a melodic and an audio-edited idea of 20,000 notes: each preview is drawn once,
    // kept while the transport plays, drawn again after an edit, and looks as painted directly.
    PaintFixture f;
    std::vector<ql::Note> notes;
    for (int i = 0; i < 20000; ++i)
        notes.push_back (note (36 + (i * 7) % 30, i * 32.0 / 20000.0, 0.2, 0.3f + 0.7f * (float) (i % 11) / 10.0f));
    f.p.session.tracks[0].clips[1] = clip (8, notes);
    f.p.session.tracks[2].clips[0] = clip (8, notes);
    f.p.session.tracks[4].clips[2] = clip (8, notes);
    f.p.session.tracks[4].clips[2].edit.aon = true;
    f.select (5, 0);
    f.p.playing = true;
    for (const float scale : { 1.0f, 0.8f })
    {
        f.grid.previewRenders = 0;
        f.grid.notesForPicture = 4000;
        f.p.beatPosition = 3.0;
        const auto kept = qltest::paintAt (f.grid, scale);
        EXPECT_EQ (f.grid.previewRenders, 3);
        f.p.beatPosition = 9.0;
        qltest::paintAt (f.grid, scale);
        EXPECT_EQ (f.grid.previewRenders, 3);
        f.p.changeCounter.fetch_add (1);
        f.p.beatPosition = 3.0;
        qltest::paintAt (f.grid, scale);
        EXPECT_EQ (f.grid.previewRenders, 6);

        f.grid.notesForPicture = 1000000;
        const auto direct = qltest::paintAt (f.grid, scale);
        const auto [worst, differing] = qltest::colourDifference (kept, direct, 3);
        EXPECT_LE (worst, 24) << scale;
        EXPECT_LT (differing, 200) << scale;
        if (scale == 1.0f)
            qltest::writePng (kept, "trackgrid-huge-ideas.png");
    }
}

TEST (NoteEditorPaint, MovingContourMatchesTheContourStrokedWhole)
{
    // A small idea's leaps; each step is drawn moved from the last exact picture and compared
    // with the contour stroked whole through the same centres.
    std::vector<juce::Point<float>> start;
    for (int i = 0; i < 40; ++i)
        start.push_back ({ 50.0f + (float) i * 17.3f, 40.0f + (float) ((i * 5) % 17) * 12.5f });
    auto shifted = [&] (float dx, float dy)
    {
        auto c = start;
        for (auto& p : c)
            p += { dx, dy };
        return c;
    };
    struct Step
    {
        const char* name;
        std::vector<juce::Point<float>> centres;
        std::vector<int> dropped; // notes that left the rows
        int firstId;              // of the notes the centres belong to
        int worst;
        bool moves;               // some of the picture is moved rather than stroked
    };
    auto stopped = shifted (5.77f, 10.67f);
    for (size_t i = 36; i < stopped.size(); ++i)
        stopped[i].x = 740.0f; // at the idea's end
    const Step steps[] = {
        { "as it was", start, {}, 0, 0, false },
        { "by whole pixels", shifted (3.0f, -11.0f), {}, 0, 1, true },
        { "between pixels", shifted (5.77f, 10.67f), {}, 0, 6, true },
        { "stopped at the end", stopped, {}, 0, 6, true },
        { "some left the rows", shifted (5.77f, 10.67f), { 5, 17, 18 }, 0, 6, true },
        { "back by whole pixels", shifted (-200.0f, 7.0f), {}, 0, 1, true },
        { "other notes", shifted (5.77f, 10.67f), {}, 100, 1, false },
    };
    juce::ColourGradient grad (juce::Colour (0xffff3080), 34.0f, 0.0f, juce::Colour (0xffff3080), 776.0f, 0.0f, false);
    grad.addColour (0.5, juce::Colour (0xff40ffc0));

    for (const float scale : { 1.0f, 2.0f })
    {
        qlui::MovingContour moving;
        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (step.name) + " at scale " + juce::String (scale));
            std::vector<int> ids;
            std::vector<juce::Point<float>> centres;
            for (int i = 0; i < (int) step.centres.size(); ++i)
                if (std::find (step.dropped.begin(), step.dropped.end(), i) == step.dropped.end())
                {
                    ids.push_back (step.firstId + i);
                    centres.push_back (step.centres[(size_t) i]);
                }
            // Stroked whole first, then by the moving contour: in that order, as the drag paints.
            const auto whole = viewPicture (scale, [&] (juce::Graphics& g) { qlui::paintContour (g, centres, grad, false); });
            const juce::Image pictures[2] = { whole, viewPicture (scale, [&] (juce::Graphics& g) { moving.paint (g, ids, centres, grad); }) };
            const auto [worst, lit] = worstAndLit (pictures[0], pictures[1]);
            int differing = 0;
            for (int y = 0; y < pictures[0].getHeight(); ++y)
                for (int x = 0; x < pictures[0].getWidth(); ++x)
                    differing += distance (pictures[0].getPixelAt (x, y), pictures[1].getPixelAt (x, y)) > 6 ? 1 : 0;
            EXPECT_GT (lit, 1000);
            EXPECT_LE (worst, step.worst);
            // Moved between lines, the rims of nearly level edges are a few levels off.
            EXPECT_LT (differing, step.worst > 1 ? lit / 200 : 1) << differing << " of " << lit;
            EXPECT_EQ (moving.tilesMoved > 0, step.moves);
        }
    }

    // Many steps between pixels of a line that runs past the right edge: every step is moved
    // from the same strokes, which come back as they were each time.
    qlui::MovingContour moving;
    std::vector<int> ids;
    std::vector<juce::Point<float>> line;
    for (int i = 0; i < 30; ++i)
    {
        ids.push_back (i);
        line.push_back ({ 400.0f + (float) i * 15.0f, 60.0f + (float) ((i * 7) % 11) * 14.0f });
    }
    for (int step = 0; step < 12; ++step)
    {
        SCOPED_TRACE (step);
        auto centres = line;
        for (auto& p : centres)
            p += { step % 2 == 0 ? 0.0f : 0.37f * (float) step, 0.0f };
        const auto whole = viewPicture (1.0f, [&] (juce::Graphics& g) { qlui::paintContour (g, centres, grad, false); });
        const juce::Image pictures[2] = { whole, viewPicture (1.0f, [&] (juce::Graphics& g) { moving.paint (g, ids, centres, grad); }) };
        EXPECT_LE (worstAndLit (pictures[0], pictures[1]).first, 1);
        EXPECT_EQ (moving.tilesMoved > 0, step > 0);
    }
}
