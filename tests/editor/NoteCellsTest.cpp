/*
 * Checks four cells that show the pitch, start, length and velocity of the selected notes and
 * change them by vertical drags. The fixture puts a two-bar idea with one unselected and two
 * selected notes into the session, and tests read and edit those notes in place through notes(). A
 * press takes the undo step, and each drag is then measured from that press, 8 pixels to a step.
 * The tests cover hit areas, texts, limits, sorting after a move, presses that must do nothing,
 * and the pictures.
 */
#include "tests/editor/SliceEditorSupport.h"

#include "editor/panels/NoteCells.h"

namespace
{
using qltest::clip;
using qltest::note;

ql::Note selectedNote (int pitch, double start, double length, float velocity = 0.8f)
{
    auto n = note (pitch, start, length, velocity);
    n.selected = true;
    return n;
}

struct NoteCellsTest : qltest::PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Several tests address these notes by index: 0 is the unselected one, which must not
        // follow a drag, and 1 and 2 are the selection.
        idea (3, 1) = clip (2, { note (60, 0.0, 1.0), selectedNote (64, 5.5, 0.5, 0.5f), selectedNote (67, 6.0, 1.0, 1.0f) });
        select (3, 1);
        cells = std::make_unique<qlui::NoteCells> (&ui);
        cells->setBounds (0, 0, 288, 46);
    }

    // x in the middle of a cell.
    float cellX (int i) const { return (float) i * (67.5f + 6.0f) + 30.0f; }

    // Returns a reference into the session, so assigning to it replaces the notes the cells work
    // on.
    std::vector<ql::Note>& notes() { return idea (3, 1).notes; }

    std::unique_ptr<qlui::NoteCells> cells;
};

TEST_F (NoteCellsTest, CellsAreQuartersOfTheWidthInFloat)
{
    // Three gaps of 6 pixels leave 270 of the 288 for four cells. Rounding 67.5 to whole pixels
    // would shift the later cell edges checked below.
    EXPECT_FLOAT_EQ (cells->cellWidth(), 67.5f);
    EXPECT_EQ (cells->cellAt ({ 0.0f, 10.0f }), 0);
    EXPECT_EQ (cells->cellAt ({ 67.4f, 10.0f }), 0);
    EXPECT_EQ (cells->cellAt ({ 70.0f, 10.0f }), -1); // the gap
    EXPECT_EQ (cells->cellAt ({ 73.5f, 10.0f }), 1);
    EXPECT_EQ (cells->cellAt ({ 287.0f, 45.0f }), 3);
}

TEST_F (NoteCellsTest, ValueTexts)
{
    const auto v = cells->valueTexts();
    EXPECT_EQ (v[0], "E4+");
    // Counted from one: the first selected start, 5.5, lies in bar 2 (beats 4 to 8), on its second
    // beat, at the third quarter of that beat.
    EXPECT_EQ (v[1], "2.2.3");
    EXPECT_EQ (v[2], "1/8");
    EXPECT_EQ (v[3], "95"); // mean of 0.5 and 1.0, times 127

    notes()[2].selected = false;
    // With a single note selected the plus sign goes, and the velocity is that note's own: 0.5 x
    // 127 = 63.5, shown as 64.
    EXPECT_EQ (cells->valueTexts()[0], "E4");
    EXPECT_EQ (cells->valueTexts()[3], "64");

    idea (2, 0) = clip (1, { selectedNote (38, 0.0, 0.25) });
    select (2, 0);
    // On this track the pitch cell shows a drum name instead of a note name.
    EXPECT_EQ (cells->valueTexts()[0], "SNARE");
    EXPECT_EQ (cells->valueTexts()[1], "1.1.1");

    idea (2, 0).notes[0].selected = false;
    EXPECT_EQ (cells->valueTexts(), juce::StringArray ({ "-", "-", "-", "-" }));
}

TEST_F (NoteCellsTest, NotaDragRaisesTheSelectionAndReturnsWithOneUndoStep)
{
    const juce::Point<float> a (cellX (0), 30.0f);
    cells->mouseDown (qltest::mouseAt (*cells, a, a));
    // The undo step is taken at the press, before anything has moved; the drags that follow add
    // none.
    EXPECT_EQ (p->undoStack.size(), 1u);
    cells->mouseDrag (qltest::mouseAt (*cells, a.translated (0.0f, -8.0f), a));
    EXPECT_EQ (notes()[0].pitch, 60);
    EXPECT_EQ (notes()[1].pitch, 65);
    EXPECT_EQ (notes()[2].pitch, 68);
    cells->mouseDrag (qltest::mouseAt (*cells, a.translated (0.0f, -7.0f), a)); // less than a step
    // Back to 64 from 65, since the distance counts from the press and not from the previous drag:
    // 7 pixels are no whole step.
    EXPECT_EQ (notes()[1].pitch, 64);
    cells->mouseDrag (qltest::mouseAt (*cells, a.translated (0.0f, -40.0f), a));
    // 40 pixels are 5 steps, so 64 becomes 69.
    EXPECT_EQ (notes()[1].pitch, 69);
    cells->mouseDrag (qltest::mouseAt (*cells, a, a));
    EXPECT_EQ (notes()[1].pitch, 64);
    EXPECT_EQ (notes()[2].pitch, 67);
    EXPECT_EQ (p->undoStack.size(), 1u);
    EXPECT_GE (changes, 4);

    cells->mouseDrag (qltest::mouseAt (*cells, a.translated (0.0f, -16.0f), a));
    p->undo();
    // The last drag had raised the note by two steps; undo restores the state kept at the press.
    EXPECT_EQ (notes()[1].pitch, 64);
    EXPECT_TRUE (p->undoStack.empty());
}

TEST_F (NoteCellsTest, DragsClampEveryValue)
{
    // One drag in one cell, with the grid it runs under and the check for the selected note. Drags
    // of 8000 pixels are 1000 steps, far past any limit. The 8 pixel drags show one step: length
    // 0.5 + 0.25 = 0.75, velocity 0.5 + 0.02 = 0.52.
    struct Case
    {
        const char* what;
        int cell;
        float dy;     // upward pixels
        double grid;
        std::function<void (const ql::Note&)> check;
    };
    const double L = 8.0; // two bars
    const std::vector<Case> cases = {
        { "pitch top", 0, 8000.0f, 0.25, [] (const ql::Note& n) { EXPECT_EQ (n.pitch, 127); } },
        { "pitch bottom", 0, -8000.0f, 0.25, [] (const ql::Note& n) { EXPECT_EQ (n.pitch, 0); } },
        { "start not below 0", 1, -8000.0f, 0.25, [] (const ql::Note& n) { EXPECT_DOUBLE_EQ (n.start, 0.0); } },
        { "start not past the end less a step", 1, 8000.0f, 0.5, [L] (const ql::Note& n) { EXPECT_DOUBLE_EQ (n.start, L - 0.5); } },
        { "length at least half a step", 2, -8000.0f, 0.25, [] (const ql::Note& n) { EXPECT_DOUBLE_EQ (n.length, 0.125); } },
        { "length at most the idea", 2, 8000.0f, 1.0, [L] (const ql::Note& n) { EXPECT_DOUBLE_EQ (n.length, L); } },
        { "length one step", 2, 8.0f, 0.25, [] (const ql::Note& n) { EXPECT_DOUBLE_EQ (n.length, 0.75); } },
        { "velocity top", 3, 8000.0f, 0.25, [] (const ql::Note& n) { EXPECT_FLOAT_EQ (n.velocity, 1.0f); } },
        { "velocity floor", 3, -8000.0f, 0.25, [] (const ql::Note& n) { EXPECT_FLOAT_EQ (n.velocity, 0.02f); EXPECT_GT (n.velocity, 0.0f); } },
        { "velocity one step", 3, 8.0f, 0.25, [] (const ql::Note& n) { EXPECT_FLOAT_EQ (n.velocity, 0.52f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Fresh notes for each case, as the previous drag has changed them. No release is sent
        // between cases, so each press has to start anew.
        notes() = { note (60, 0.0, 1.0), selectedNote (64, 5.5, 0.5, 0.5f) };
        ui.grid = c.grid;
        const juce::Point<float> a (cellX (c.cell), 20.0f);
        cells->mouseDown (qltest::mouseAt (*cells, a, a));
        cells->mouseDrag (qltest::mouseAt (*cells, a.translated (0.0f, -c.dy), a));
        // Looked up by its flag, not its index, because a moved start can reorder the notes.
        const auto it = std::find_if (notes().begin(), notes().end(), [] (const ql::Note& n) { return n.selected; });
        ASSERT_NE (it, notes().end());
        c.check (*it);
        const auto other = std::find_if (notes().begin(), notes().end(), [] (const ql::Note& n) { return ! n.selected; });
        ASSERT_NE (other, notes().end());
        EXPECT_EQ (other->pitch, 60); // unselected notes stay
        EXPECT_DOUBLE_EQ (other->start, 0.0);
    }
}

TEST_F (NoteCellsTest, MovedStartsAreSortedByStartThenPitch)
{
    // The selected 72 and 50 move a beat later, to 1.0 and 3.0, while 60 and 55 stay. The expected
    // order is 60, 72, 55, 50.
    notes() = { selectedNote (72, 0.0, 0.5), note (60, 1.0, 0.5), note (55, 1.5, 0.5), selectedNote (50, 2.0, 0.5) };
    ui.grid = 0.5;
    const juce::Point<float> a (cellX (1), 20.0f);
    cells->mouseDown (qltest::mouseAt (*cells, a, a));
    cells->mouseDrag (qltest::mouseAt (*cells, a.translated (0.0f, -16.0f), a)); // two steps: +1 beat

    const auto& n = notes();
    ASSERT_EQ (n.size(), 4u);
    // 72 moved onto 60's start: pitch order puts 60 first.
    EXPECT_DOUBLE_EQ (n[0].start, 1.0);
    EXPECT_DOUBLE_EQ (n[1].start, 1.0);
    EXPECT_EQ (n[1].pitch, 72);
    EXPECT_TRUE (std::is_sorted (n.begin(), n.end(), [] (const ql::Note& x, const ql::Note& y)
                                 { return x.start != y.start ? x.start < y.start : x.pitch < y.pitch; }));
    EXPECT_EQ (n[0].pitch, 60);
    EXPECT_EQ (n[3].pitch, 50);
    EXPECT_DOUBLE_EQ (n[3].start, 3.0);

    // Back at the press: the notes at the press, sorted.
    cells->mouseDrag (qltest::mouseAt (*cells, a, a));
    // 72 is first again, so a drag starts from the notes as they were at the press, not from the
    // list the last drag reordered.
    EXPECT_EQ (notes()[0].pitch, 72);
    EXPECT_DOUBLE_EQ (notes()[0].start, 0.0);
}

TEST_F (NoteCellsTest, NoSelectionIgnoresTheMouse)
{
    for (auto& n : notes())
        n.selected = false;
    const auto before = notes();
    const juce::Point<float> a (cellX (0), 20.0f);
    cells->mouseDown (qltest::mouseAt (*cells, a, a));
    // With a selection, 80 pixels would be ten semitones.
    cells->mouseDrag (qltest::mouseAt (*cells, a.translated (0.0f, -80.0f), a));
    EXPECT_EQ (cells->activeCell, -1);
    EXPECT_TRUE (p->undoStack.empty());
    EXPECT_EQ (notes()[0].pitch, before[0].pitch);

    // A press in the gap between cells starts nothing either.
    notes()[1].selected = true;
    const juce::Point<float> gap (70.0f, 20.0f);
    cells->mouseDown (qltest::mouseAt (*cells, gap, gap));
    cells->mouseDrag (qltest::mouseAt (*cells, gap.translated (0.0f, -80.0f), gap));
    EXPECT_TRUE (p->undoStack.empty());
    // Covers both halves of the test: neither ignored drag may report a change.
    EXPECT_EQ (changes, 0);
}

TEST_F (NoteCellsTest, Paintings)
{
    for (int theme : { 0, 1, 2 })
    {
        qlui::applyThemePreset (ui.theme, theme, false);
        EXPECT_TRUE (qltest::writePng (qltest::paintComponent (*cells, ui.theme.backdrop),
                                       "notecells-theme" + juce::String (theme) + ".png"));
    }
    // With no selection the cells have no values to show; this picture is painted in the last
    // theme of the loop.
    for (auto& n : notes())
        n.selected = false;
    EXPECT_TRUE (qltest::writePng (qltest::paintComponent (*cells, ui.theme.backdrop), "notecells-empty.png"));
}
} // namespace
