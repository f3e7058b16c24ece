/*
 * Drives the note editor with synthesised mouse, wheel and key input and checks the notes, undo
 * stack and view state that result. A test loads an idea into a fixture, which paints once so the
 * view settles its rows, then turns beats and pitches into pixels and sends gestures there. The
 * view edits a working copy during a drag and hands it to the session at the release, so many
 * checks come in pairs, before and after the button goes up. The undo stack is emptied by the
 * load, so its size counts the steps made by the gestures. Selection changes by mouse or by
 * select-all add no step.
 */
#include "tests/editor/PianoRollSupport.h"

#include "editor/panels/EditorView.h"
#include "engine/compose/ScaleTheory.h"

using qltest::clip;
using qltest::note;

namespace
{
// Member order matters here. The base is built first, so the context already points at its
// processor when the view receives it, and the view comes before the mouse script, which keeps a
// reference to it. Destruction runs the other way, so the view goes before the context it uses.
struct RollFixture : qltest::EditorFixture
{
    explicit RollFixture (int track = 0) : view (&ui), mouse (view)
    {
        // The pixel numbers in the tests rest on this size. With an idea of 8 beats the grid runs
        // from x 34 to 772, which is 738 / 8 = 92.25 pixels a beat, and the velocity lane and
        // chord strip are measured up from the bottom at 314.
        view.setBounds (0, 0, 776, 314);
        p.session.sel = track;
    }

    // Puts an idea in place and lets the view take its rows, as the first paint would.
    void load (ql::Clip c, int track = 0, int idea = 0)
    {
        p.session.sel = track;
        p.session.tracks[(size_t) track].act = idea;
        clipAt (track, idea) = std::move (c);
        // The clip was replaced behind the editor's back, so the counter is raised by hand to
        // announce the change before the paint.
        p.changeCounter.fetch_add (1);
        paint();
        // Cleared last, so that a test can compare the stack's size with the number of its own
        // edits.
        p.undoStack.clear();
    }

    void paint() { qltest::paintAt (view, 1.0f); }

    // Reads the session's clip and not the view's working copy, so in the middle of a drag it
    // still shows the notes as they were at the press.
    const std::vector<ql::Note>& notes() { return qlui::currentClip (p).notes; }

    // The centre of the bar at a beat in the row of a pitch.
    juce::Point<float> at (double beat, int pitch)
    {
        // The pitch must be on a visible row: pitchToRow gives -1 for others, and the point would
        // then fall above the grid. With rows 57 to 66, beat 2 on pitch 60 is row 6, so x is 34 +
        // 184.5 = 218.5 and y is 8 + 6 x 22.4 + 11.2 = 153.6.
        const int row = view.pitchToRow (pitch);
        return { view.beatToX (beat), view.rowToY (row) + view.rowHeight() / 2.0f };
    }

    bool key (int code, juce::ModifierKeys mods = {})
    {
        // The text character is left at 0, so a handler has to recognise the key by its code and
        // modifiers. The result says whether the view took the key; in JUCE a false lets it travel
        // on to other handlers.
        return view.keyPressed (juce::KeyPress (code, mods, 0));
    }

    qlui::EditorView view;
    qltest::MouseScript mouse;
};

// Checks the order an edit must leave behind: by start, and by pitch among equal starts. Two notes
// equal in both pass.
bool sortedByStartThenPitch (const std::vector<ql::Note>& notes)
{
    // Starting at 1 and looking back lets lists of no or one note pass without computing size() -
    // 1, which would wrap round on an empty list.
    for (size_t i = 1; i < notes.size(); ++i)
    {
        const auto& a = notes[i - 1];
        const auto& b = notes[i];
        if (a.start > b.start || (a.start == b.start && a.pitch > b.pitch))
            return false;
    }
    return true;
}

// Gathers the flags in list order, so one comparison checks the whole selection and a failure
// prints all of it.
std::vector<bool> selection (const std::vector<ql::Note>& notes)
{
    std::vector<bool> s;
    for (const auto& n : notes)
        s.push_back (n.selected);
    return s;
}

ql::Note selectedNote (int pitch, double start, double length)
{
    auto n = note (pitch, start, length);
    n.selected = true;
    return n;
}

const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
// JUCE maps the command modifier to Cmd on macOS and to Ctrl elsewhere, so the shortcuts are
// tested with the platform's own key.
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
}

// The window does not have to hold all the notes. Pitches 36 and 84 give rows 57 to 86, two above
// the highest note and 30 in all, which leaves 36 below the view. Narrow ranges are widened: 60
// alone gets the ten rows 55 to 64. At the bottom of the MIDI range the window stops at 0, and at
// the top it stops at 127.
TEST (PianoRoll, MelodicRowWindow)
{
    const struct { std::vector<int> pitches; int low; int top; } cases[] = {
        { {}, 55, 74 }, { { 60 }, 55, 64 }, { { 60, 64 }, 57, 66 }, { { 36, 84 }, 57, 86 },
        { { 0 }, 0, 9 }, { { 127 }, 100, 127 }, { { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69 }, 58, 71 },
    };
    for (const auto& c : cases)
    {
        std::vector<ql::Note> notes;
        for (int p : c.pitches)
            notes.push_back (note (p, 0.0, 1.0));
        const auto w = qlui::melodicRowWindow (notes);
        EXPECT_EQ (w.low, c.low) << c.pitches.size();
        EXPECT_EQ (w.top, c.top) << c.pitches.size();
    }
}

// The six standard lanes stay at the bottom in a fixed order whatever the notes are. Voices
// outside them are put in front, and a repeated pitch adds no second lane.
TEST (PianoRoll, DrumLanes)
{
    const struct { std::vector<int> pitches; std::vector<int> lanes; } cases[] = {
        { {}, { 46, 42, 37, 39, 38, 36 } },
        { { 36, 36 }, { 46, 42, 37, 39, 38, 36 } },
        { { 36, 40, 51, 63 }, { 40, 51, 63, 46, 42, 37, 39, 38, 36 } },
        { { 81, 49, 80 }, { 80, 81, 49, 46, 42, 37, 39, 38, 36 } },
    };
    for (const auto& c : cases)
    {
        std::vector<ql::Note> notes;
        for (int p : c.pitches)
            notes.push_back (note (p, 0.0, 0.2));
        EXPECT_EQ (qlui::drumLaneList (notes), c.lanes);
    }
}

TEST (PianoRoll, GeometryOfTheGrid)
{
    RollFixture f;
    f.load (clip (2, { note (60, 0.0, 1.0), note (64, 4.0, 1.0) }));
    EXPECT_EQ (f.view.lowPitch, 57);
    EXPECT_EQ (f.view.topPitch, 66);
    // Ten rows of 22.4 make a grid 224 pixels high, from y 8 to 232.
    EXPECT_FLOAT_EQ (f.view.rowHeight(), 22.4f);
    EXPECT_FLOAT_EQ (f.view.beatToX (0.0), 34.0f);
    EXPECT_FLOAT_EQ (f.view.beatToX (8.0), 772.0f);
    // A tolerance is needed because the pixel position is a float, so the way there and back loses
    // a little of the double.
    EXPECT_NEAR (f.view.xToBeat (f.view.beatToX (3.3)), 3.3, 1e-5);

    // The first boundary lies at 8 + 22.4 = 30.4, hence 30.3 and 30.5 on either side of it.
    // Positions above or below the grid are clamped to the first or last row, so a drag that
    // leaves the grid still has a row.
    const struct { float y; int row; } rows[] = { { -50.0f, 0 }, { 8.0f, 0 }, { 30.3f, 0 }, { 30.5f, 1 }, { 231.9f, 9 }, { 900.0f, 9 } };
    for (const auto& r : rows)
        EXPECT_EQ (f.view.yToRow (r.y), r.row) << r.y;
    EXPECT_EQ (f.view.rowToPitch (0), 66);
    // Going from pitch to row does not clamp: a pitch just outside the window, here 67 or 56,
    // gives -1.
    EXPECT_EQ (f.view.pitchToRow (67), -1);
    EXPECT_EQ (f.view.pitchToRow (56), -1);

    bool edge = false;
    EXPECT_EQ (f.view.noteAt (f.at (0.5, 60), edge), 0);
    EXPECT_FALSE (edge);
    // Beat 0.98 is about 1.8 pixels before the end of the note, near enough to count as the edge
    // that resizes. Beat 0.5 is some 46 pixels away and counts as the body.
    EXPECT_EQ (f.view.noteAt (f.at (0.98, 60), edge), 0);
    EXPECT_TRUE (edge);
    EXPECT_EQ (f.view.noteAt (f.at (2.0, 60), edge), -1);
    EXPECT_EQ (f.view.noteAt (f.at (4.5, 64), edge), 1);

    // The drum grid: one row per lane, ends clamped.
    RollFixture d (2);
    d.load (clip (1, { note (36, 0.0, 0.2) }), 2);
    EXPECT_EQ (d.view.rowCount(), 6);
    EXPECT_EQ (d.view.rowToPitch (-3), 46);
    EXPECT_EQ (d.view.rowToPitch (5), 36);
    EXPECT_EQ (d.view.rowToPitch (40), 36);
    // Pitch 40 has no lane in this idea, so it has no row, although row 40 was clamped to a lane
    // just above.
    EXPECT_EQ (d.view.pitchToRow (40), -1);
}

// The tool is left at the fixture's default, which draws. The loaded note starts out selected so
// that the test can see when the selection passes to the new note: at the release and not at the
// press.
TEST (PianoRoll, PencilDrawsOneNotePerGestureAndTheCopyStaysPrivate)
{
    RollFixture f;
    f.load (clip (2, { selectedNote (60, 0.0, 1.0), note (64, 4.0, 1.0) }));
    const int counter = f.p.changeCounter.load();

    // Press at beat 2.1 on pitch 62 and drag the end to beat 3.6.
    f.mouse.down (f.at (2.1, 62));
    f.mouse.drag (f.at (3.6, 62));
    EXPECT_TRUE (f.view.dragging);
    EXPECT_EQ (f.notes().size(), 2u);          // the session has not seen the working copy
    EXPECT_TRUE (f.notes()[0].selected);
    EXPECT_EQ (f.p.changeCounter.load(), counter);
    EXPECT_TRUE (f.p.undoStack.empty());
    f.mouse.up();

    ASSERT_EQ (f.notes().size(), 3u);
    EXPECT_EQ (f.p.undoStack.size(), 1u);
    EXPECT_FALSE (f.view.dragging);
    EXPECT_TRUE (sortedByStartThenPitch (f.notes()));
    // The new note sits at index 1 because the list is sorted again: its start of 2.0 falls
    // between 0.0 and 4.0.
    const auto& n = f.notes()[1];
    EXPECT_EQ (n.pitch, 62);
    EXPECT_DOUBLE_EQ (n.start, 2.0);
    // The press at 2.1 snaps to 2.0 and the end at 3.6 to 3.5, on a grid of a quarter beat, which
    // leaves 1.5. The view remembers this length for the next plain click.
    EXPECT_DOUBLE_EQ (n.length, 1.5);
    EXPECT_FLOAT_EQ (n.velocity, 0.8f);
    EXPECT_TRUE (n.selected);
    EXPECT_FALSE (f.notes()[0].selected);
    EXPECT_DOUBLE_EQ (f.view.lastNoteLength, 1.5);
    EXPECT_GE (f.changes, 1);

    // A plain pencil click makes a note of the last length; one more undo step.
    f.mouse.click (f.at (6.3, 58));
    ASSERT_EQ (f.notes().size(), 4u);
    EXPECT_EQ (f.p.undoStack.size(), 2u);
    EXPECT_DOUBLE_EQ (f.notes()[3].start, 6.25);
    EXPECT_DOUBLE_EQ (f.notes()[3].length, 1.5);

    f.p.undo();
    EXPECT_EQ (f.notes().size(), 3u);
}

TEST (PianoRoll, PencilAtTheEndOfTheIdeaStartsInsideIt)
{
    RollFixture f;
    f.load (clip (2, { note (60, 0.0, 1.0) }));
    // These positions are beats 7.99, 8.0 and 8.04 of an idea 8 beats long: just inside, on the
    // end, and past it. Each must give a start on the last quarter, 7.75, since a note starting at
    // 8.0 would lie outside the idea.
    for (float x : { 771.0f, 772.0f, 775.5f })
    {
        f.mouse.click ({ x, 100.0f });
        // The three presses share one fixture, so the note to check is found by the latest start
        // and not by its index.
        const auto& last = *std::max_element (f.notes().begin(), f.notes().end(),
                                              [] (const ql::Note& a, const ql::Note& b) { return a.start < b.start; });
        EXPECT_LT (last.start, 8.0) << x;
        EXPECT_DOUBLE_EQ (last.start, 7.75) << x;
    }
}

// A plain click replaces the selection with the note under it, while a click with Shift toggles
// that note and leaves the others. The second Shift click therefore takes pitch 62 out again and
// keeps 64.
TEST (PianoRoll, ClickOnANoteSelectsWithoutUndo)
{
    RollFixture f;
    f.ui.tool = 1;
    f.load (clip (2, { note (60, 0.0, 1.0), note (62, 1.0, 1.0), note (64, 2.0, 1.0) }));

    f.mouse.click (f.at (1.3, 62));
    EXPECT_EQ (selection (f.notes()), (std::vector<bool> { false, true, false }));
    f.mouse.click (f.at (2.3, 64), false, shift);
    EXPECT_EQ (selection (f.notes()), (std::vector<bool> { false, true, true }));
    f.mouse.click (f.at (1.3, 62), false, shift);
    EXPECT_EQ (selection (f.notes()), (std::vector<bool> { false, false, true }));
    f.mouse.click (f.at (0.3, 60));
    EXPECT_EQ (selection (f.notes()), (std::vector<bool> { true, false, false }));
    // A press on empty space with the select tool clears the selection.
    f.mouse.click (f.at (5.0, 60));
    EXPECT_EQ (selection (f.notes()), (std::vector<bool> { false, false, false }));
    EXPECT_TRUE (f.p.undoStack.empty());
}

// The dragged note sets the shift, which is then applied to the selection. In the first case 1.0 +
// 1.1 = 2.1 snaps to 2.0, while Alt keeps 2.1. At the end 6.0 + 1.9 = 7.9 snaps to 8.0 and is held
// at 7.99, so the start stays inside the idea. For a chord the row shift is limited as a whole:
// 120 and 125 dragged up four rows move by two, because 125 meets 127 there.
TEST (PianoRoll, MoveIsOneUndoStepSnappedClampedAndKeepsChords)
{
    struct Case
    {
        const char* name;
        std::vector<ql::Note> notes;
        int followed;              // index of the dragged note
        double beats;              // horizontal drag in beats
        int rows;                  // rows up (+) or down (-)
        bool free;
        std::vector<double> starts;
        std::vector<int> pitches;
    };
    const Case cases[] = {
        { "right and up", { selectedNote (60, 1.0, 1.0), note (64, 4.0, 1.0) }, 0, 1.1, 2, false, { 2.0, 4.0 }, { 62, 64 } },
        { "alt is free", { selectedNote (60, 1.0, 1.0), note (64, 4.0, 1.0) }, 0, 1.1, 0, true, { 2.1, 4.0 }, { 60, 64 } },
        { "not before 0", { selectedNote (60, 1.0, 1.0), note (64, 4.0, 1.0) }, 0, -3.0, 0, false, { 0.0, 4.0 }, { 60, 64 } },
        { "not past the end", { note (60, 1.0, 1.0), selectedNote (64, 6.0, 1.0) }, 1, 1.9, 0, false, { 1.0, 7.99 }, { 60, 64 } },
        { "chord at the top keeps its shape", { selectedNote (120, 0.0, 1.0), selectedNote (125, 0.0, 1.0) }, 0, 0.0, 4, false,
          { 0.0, 0.0 }, { 122, 127 } },
        { "chord at the bottom keeps its shape", { selectedNote (2, 0.0, 1.0), selectedNote (7, 0.0, 1.0) }, 1, 0.0, -5, false,
          { 0.0, 0.0 }, { 0, 5 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RollFixture f;
        f.ui.tool = 1;
        f.load (clip (2, c.notes));
        const auto& n = c.notes[(size_t) c.followed];
        // Beat 0.4 of a one-beat note is well away from its right edge, so the press starts a move
        // and not a resize.
        const auto from = f.at (n.start + 0.4, n.pitch);
        // 92.25 is the width of a beat at this view size. The rows are negated because y grows
        // downwards while pitch grows upwards.
        const auto to = from + juce::Point<float> ((float) (c.beats * 92.25), -(float) c.rows * f.view.rowHeight());
        f.mouse.down (from, false, c.free ? alt : juce::ModifierKeys());
        f.mouse.drag (to);
        EXPECT_EQ (f.notes()[0].start, c.notes[0].start); // still the session's own notes
        f.mouse.up (to);

        EXPECT_EQ (f.p.undoStack.size(), 1u);
        ASSERT_EQ (f.notes().size(), c.starts.size());
        EXPECT_TRUE (sortedByStartThenPitch (f.notes()));
        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            EXPECT_NEAR (f.notes()[i].start, c.starts[i], 1e-3) << i;
            EXPECT_EQ (f.notes()[i].pitch, c.pitches[i]) << i;
        }
    }
}

// The grabbed note decides the change in length and the other selected notes get the same amount.
// Its end goes to the pointer itself: with Alt, 2.6 - 1.0 gives exactly 1.6, with no offset kept
// from the grab at 1.97. The limits hold per note, so a pull to beat 30 ends both at beat 8, with
// lengths 8 - 1 = 7 and 8 - 3 = 5.
TEST (PianoRoll, ResizeKeepsLengthsBetweenTheMinimumAndTheEnd)
{
    const struct { double toBeat; bool free; double a; double b; } cases[] = {
        { 2.6, false, 1.5, 2.5 },    // +0.5 on both selected notes (snapped to 2.5)
        { 2.6, true, 1.6, 2.6 },
        { -5.0, false, 0.03, 0.03 }, // never below 0.03
        { 30.0, false, 7.0, 5.0 },   // never past the end
    };
    for (const auto& c : cases)
    {
        RollFixture f;
        f.ui.tool = 1;
        f.load (clip (2, { selectedNote (60, 1.0, 1.0), selectedNote (64, 3.0, 2.0), note (67, 4.0, 1.0) }));
        const auto from = f.at (1.97, 60);
        bool edge = false;
        ASSERT_EQ (f.view.noteAt (from, edge), 0);
        // Stops here if the point is not on the edge, since the drag would then move the notes and
        // the length checks would say little.
        ASSERT_TRUE (edge);
        const auto to = juce::Point<float> (f.view.beatToX (c.toBeat), from.y);
        f.mouse.down (from, false, c.free ? alt : juce::ModifierKeys());
        f.mouse.drag (to);
        f.mouse.up (to);
        EXPECT_EQ (f.p.undoStack.size(), 1u) << c.toBeat;
        EXPECT_NEAR (f.notes()[0].length, c.a, 1e-3) << c.toBeat;
        EXPECT_NEAR (f.notes()[1].length, c.b, 1e-3) << c.toBeat;
        // The third note is not selected and must keep its length.
        EXPECT_DOUBLE_EQ (f.notes()[2].length, 1.0);
    }
}

// The rectangle spans beats 1.5 to 4.5 and pitches 61 to 65, so it meets 62 and 64 and misses 60
// and 66. The note at 60 is selected beforehand: it shows whether the old selection is dropped or,
// with Shift, kept.
TEST (PianoRoll, LassoSelectsWithoutUndoAndShiftAdds)
{
    for (bool withShift : { false, true })
    {
        RollFixture f;
        f.ui.tool = 1;
        f.load (clip (2, { selectedNote (60, 0.0, 1.0), note (62, 2.0, 1.0), note (64, 3.0, 1.0), note (66, 6.0, 1.0) }));
        const auto from = f.at (1.5, 65), to = f.at (4.5, 61);
        f.mouse.down (from, false, withShift ? shift : juce::ModifierKeys());
        f.mouse.drag (to);
        EXPECT_TRUE (f.view.lassoActive);
        // The notes are marked at the release, not while the rectangle grows.
        EXPECT_FALSE (f.notes()[1].selected);
        f.mouse.up (to);
        EXPECT_FALSE (f.view.lassoActive);
        EXPECT_EQ (selection (f.notes()), (std::vector<bool> { withShift, true, true, false }));
        EXPECT_TRUE (f.p.undoStack.empty());
    }
}

// The cut goes to the nearest quarter beat. In a note from 1.0 to 3.0, 1.4 becomes 1.5 and gives
// lengths 0.5 and 1.5. 1.1 and 2.9 become the note's own start and end, where a cut would leave an
// empty piece, so nothing changes and no undo step is made.
TEST (PianoRoll, CutSplitsAtTheGrid)
{
    const struct { double at; size_t count; } cases[] = { { 1.4, 3u }, { 1.1, 2u }, { 2.9, 2u } };
    for (const auto& c : cases)
    {
        RollFixture f;
        f.ui.tool = 2;
        auto n = note (60, 1.0, 2.0, 0.6f);
        n.selected = true;
        // The notes are written with the later one first, so the order checked after the split
        // does not simply follow from this list.
        f.load (clip (2, { n, note (64, 0.0, 1.0) }));
        f.mouse.click (f.at (c.at, 60));
        ASSERT_EQ (f.notes().size(), c.count) << c.at;
        EXPECT_EQ (f.p.undoStack.size(), c.count == 3u ? 1u : 0u);
        if (c.count == 3u)
        {
            EXPECT_DOUBLE_EQ (f.notes()[1].start, 1.0);
            EXPECT_DOUBLE_EQ (f.notes()[1].length, 0.5);
            EXPECT_DOUBLE_EQ (f.notes()[2].start, 1.5);
            EXPECT_DOUBLE_EQ (f.notes()[2].length, 1.5);
            // The right half must carry on the velocity and selection of the note it came from.
            EXPECT_FLOAT_EQ (f.notes()[2].velocity, 0.6f);
            EXPECT_TRUE (f.notes()[2].selected);
            EXPECT_TRUE (sortedByStartThenPitch (f.notes()));
        }
    }
}

TEST (PianoRoll, RightClickAndDoubleClickDeleteANote)
{
    RollFixture f;
    f.load (clip (2, { note (60, 0.0, 1.0), note (62, 2.0, 1.0), note (64, 4.0, 1.0) }));
    f.mouse.click (f.at (2.5, 62), true);
    ASSERT_EQ (f.notes().size(), 2u);
    EXPECT_EQ (f.notes()[1].pitch, 64);
    EXPECT_EQ (f.p.undoStack.size(), 1u);

    f.ui.tool = 1;
    // The script sends two presses, the double-click and two releases. Together they must add one
    // undo step, so the selecting clicks around the delete leave no trace in the stack.
    f.mouse.doubleClick (f.at (4.5, 64));
    ASSERT_EQ (f.notes().size(), 1u);
    EXPECT_EQ (f.notes()[0].pitch, 60);
    EXPECT_EQ (f.p.undoStack.size(), 2u);
}

TEST (PianoRoll, KeysEditTheSelection)
{
    RollFixture f;
    f.load (clip (2, { note (60, 0.0, 1.0), selectedNote (64, 1.0, 1.0), selectedNote (120, 2.0, 1.0) }));

    EXPECT_TRUE (f.key (juce::KeyPress::upKey));
    EXPECT_EQ (f.notes()[1].pitch, 65);
    EXPECT_EQ (f.notes()[2].pitch, 121);
    EXPECT_EQ (f.notes()[0].pitch, 60);
    EXPECT_EQ (f.p.undoStack.size(), 1u);

    // Shift+Up pushes 121 past 127: each note is clamped on its own, the others move by 12.
    EXPECT_TRUE (f.key (juce::KeyPress::upKey, shift));
    // The clamp breaks the interval between the notes, and going back down does not restore it: 64
    // and 120 start 56 apart, and 66 and 115 end 49 apart. A mouse drag, by contrast, keeps a
    // chord's shape.
    EXPECT_EQ (f.notes()[1].pitch, 77);
    EXPECT_EQ (f.notes()[2].pitch, 127);
    EXPECT_TRUE (f.key (juce::KeyPress::upKey));
    EXPECT_EQ (f.notes()[1].pitch, 78);
    EXPECT_EQ (f.notes()[2].pitch, 127);
    EXPECT_TRUE (f.key (juce::KeyPress::downKey, shift));
    EXPECT_EQ (f.notes()[1].pitch, 66);
    EXPECT_EQ (f.notes()[2].pitch, 115);
    EXPECT_EQ (f.p.undoStack.size(), 4u);

    EXPECT_TRUE (f.key (juce::KeyPress::deleteKey));
    ASSERT_EQ (f.notes().size(), 1u);
    EXPECT_EQ (f.p.undoStack.size(), 5u);

    // Nothing selected: Delete is taken and changes nothing; Up moves every note.
    EXPECT_TRUE (f.key (juce::KeyPress::backspaceKey));
    EXPECT_EQ (f.notes().size(), 1u);
    EXPECT_EQ (f.p.undoStack.size(), 5u);
    EXPECT_TRUE (f.key (juce::KeyPress::upKey));
    EXPECT_EQ (f.notes()[0].pitch, 61);

    EXPECT_TRUE (f.key ('a', ctrl));
    EXPECT_TRUE (f.notes()[0].selected);
    // Still six steps: five from before and the Up just made, as selecting all adds none. The
    // Ctrl+Z that follows therefore takes back the transposition.
    EXPECT_EQ (f.p.undoStack.size(), 6u);

    EXPECT_TRUE (f.key ('z', ctrl));
    EXPECT_EQ (f.notes()[0].pitch, 60);
    EXPECT_TRUE (f.key ('y', ctrl));
    EXPECT_EQ (f.notes()[0].pitch, 61);

    // Keys the editor has no use for must come back as not taken.
    EXPECT_FALSE (f.key ('q'));
    EXPECT_FALSE (f.key (juce::KeyPress::leftKey));
    EXPECT_TRUE (sortedByStartThenPitch (f.notes()));

    // Other modes pass every key on.
    f.ui.mode = 1;
    EXPECT_FALSE (f.key (juce::KeyPress::deleteKey));
}

// Notes at a limit stay while the others move, and two notes may end on one pitch: 0 and 5 taken
// down by 12 both land on 0. With nothing selected all three move. One key press is one undo step,
// whatever number of notes was clamped.
TEST (PianoRoll, ArrowKeysClampEachNoteOnItsOwn)
{
    // Pitches of three notes at beats 0, 1 and 2; which are selected; the key; the result.
    struct Case
    {
        int pitches[3];
        bool selected[3];
        int key;
        bool withShift;
        int expected[3];
    };
    const Case cases[] = {
        { { 60, 64, 127 }, { true, true, true }, juce::KeyPress::upKey, false, { 61, 65, 127 } },
        { { 60, 64, 127 }, { false, false, false }, juce::KeyPress::upKey, false, { 61, 65, 127 } },
        { { 60, 120, 127 }, { false, true, true }, juce::KeyPress::upKey, true, { 60, 127, 127 } },
        { { 0, 5, 40 }, { true, true, true }, juce::KeyPress::downKey, false, { 0, 4, 39 } },
        { { 0, 5, 40 }, { true, true, false }, juce::KeyPress::downKey, true, { 0, 0, 40 } },
        { { 126, 127, 60 }, { true, true, false }, juce::KeyPress::upKey, true, { 127, 127, 60 } },
    };
    for (const auto& c : cases)
    {
        RollFixture f;
        std::vector<ql::Note> notes;
        for (int i = 0; i < 3; ++i)
        {
            notes.push_back (note (c.pitches[i], (double) i, 1.0));
            notes.back().selected = c.selected[i];
        }
        f.load (clip (2, notes));
        EXPECT_TRUE (f.key (c.key, c.withShift ? shift : juce::ModifierKeys()));
        ASSERT_EQ (f.notes().size(), 3u);
        // The loop variable is a reference into the array, so subtracting the array's start gives
        // the index of the case.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (f.notes()[(size_t) i].pitch, c.expected[i]) << "case " << (&c - cases) << ", note " << i;
        EXPECT_EQ (f.p.undoStack.size(), 1u);
    }
}

TEST (PianoRoll, VelocityLane)
{
    RollFixture f;
    f.load (clip (2, { note (60, 0.0, 1.0, 0.5f), note (62, 2.0, 1.0, 0.5f), note (64, 4.0, 1.0, 0.5f) }));
    const float h = 314.0f;
    // No selection: the note whose stem is under the mouse; the value follows the drag.
    const juce::Point<float> stem (f.view.beatToX (2.0) + 2.0f, h - 32.0f - 44.0f * 0.25f);
    f.mouse.down (stem);
    f.mouse.drag ({ stem.x, h - 32.0f - 44.0f * 0.75f });
    EXPECT_FLOAT_EQ (f.notes()[1].velocity, 0.5f);
    f.mouse.up();
    EXPECT_NEAR (f.notes()[1].velocity, 0.75f, 1e-5);
    EXPECT_FLOAT_EQ (f.notes()[0].velocity, 0.5f);
    EXPECT_EQ (f.p.undoStack.size(), 1u);

    // With a selection, every selected note; clamped to 0.05..1.
    f.key ('a', ctrl);
    // x 600 is about beat 6.1, where no note has its stem, so the change can come only from the
    // selection. One pixel above the floor is 1 / 44, about 0.02, and is raised to 0.05; 76 pixels
    // up is the full 44 / 44.
    f.mouse.click ({ 600.0f, h - 33.0f });
    for (const auto& n : f.notes())
        EXPECT_FLOAT_EQ (n.velocity, 0.05f);
    f.mouse.click ({ 600.0f, h - 76.0f });
    for (const auto& n : f.notes())
        EXPECT_FLOAT_EQ (n.velocity, 1.0f);
}

TEST (PianoRoll, DrumGridDrawsShortNotesOnLanesAndMovesByLane)
{
    RollFixture f (2);
    f.load (clip (1, { note (36, 0.0, 0.2) }), 2);
    EXPECT_EQ (f.view.drumLanes, (std::vector<int> { 46, 42, 37, 39, 38, 36 }));

    // Draw a snare on its lane.
    f.mouse.click (f.at (1.1, 38));
    ASSERT_EQ (f.notes().size(), 2u);
    EXPECT_EQ (f.notes()[1].pitch, 38);
    EXPECT_DOUBLE_EQ (f.notes()[1].start, 1.0);
    // Drum hits get the short length of 0.2 and not a length taken from the grid.
    EXPECT_DOUBLE_EQ (f.notes()[1].length, 0.2);

    // The lanes follow the new note once the change is painted; move the snare up two lanes.
    f.paint();
    f.ui.tool = 1;
    const auto from = f.at (1.05, 38);
    // Lanes are not in pitch order: two up from 38 passes 39 and reaches 37. The drag follows the
    // lane list, so the pitch goes down by one although the pointer moves up.
    const auto to = from + juce::Point<float> (0.0f, -2.0f * f.view.rowHeight());
    f.mouse.dragPath (from, to);
    EXPECT_EQ (f.notes()[1].pitch, 37);

    // An unusual voice becomes the top lane; the wheel never moves the drum rows.
    f.clipAt (2, 0).notes.push_back (note (81, 3.0, 0.2));
    // The note was added directly to the clip, so the change has to be announced here before the
    // paint takes the lanes again.
    f.p.changeCounter.fetch_add (1);
    f.paint();
    EXPECT_EQ (f.view.drumLanes.front(), 81);
    f.view.mouseWheelMove (f.mouse.event ({ 300.0f, 100.0f }, {}, 0, false), { 0.0f, 1.0f, false, false, false });
    EXPECT_EQ (f.view.drumLanes.front(), 81);

    // The velocity lane works on drum hits too: the stem of the hit at beat 3 (none selected).
    for (auto& n : f.clipAt (2, 0).notes)
        n.selected = false;
    const float stemX = f.view.beatToX (3.0) + 2.0f;
    f.mouse.click ({ stemX, 314.0f - 32.0f - 44.0f * 0.5f });
    for (const auto& n : f.notes())
        EXPECT_FLOAT_EQ (n.velocity, n.pitch == 81 ? 0.5f : 0.8f) << n.pitch;

    // The arrow keys transpose drum notes like any others (the kick becomes the rim).
    for (auto& n : f.clipAt (2, 0).notes)
        n.selected = n.pitch == 36;
    // The keys count semitones and not lanes: 36 becomes 37, while the lane above the kick is 38.
    EXPECT_TRUE (f.key (juce::KeyPress::upKey));
    EXPECT_EQ (f.notes()[0].pitch, 37);
    EXPECT_EQ (f.notes()[0].start, 0.0);
}

// The vertical wheel shifts the pitch window without changing its height: 100 to 127 becomes 99 to
// 126. At either end of the MIDI range it stays where it is.
TEST (PianoRoll, WheelMovesTheWindowOrScrolls)
{
    RollFixture f;
    f.load (clip (2, { note (125, 0.0, 1.0) }));
    EXPECT_EQ (f.view.topPitch, 127);
    const auto up = juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false };
    const auto down = juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false };
    f.view.mouseWheelMove (f.mouse.event ({ 300.0f, 100.0f }, {}, 0, false), up);
    EXPECT_EQ (f.view.topPitch, 127);
    f.view.mouseWheelMove (f.mouse.event ({ 300.0f, 100.0f }, {}, 0, false), down);
    EXPECT_EQ (f.view.topPitch, 126);
    EXPECT_EQ (f.view.lowPitch, 99);

    f.load (clip (2, { note (0, 0.0, 1.0) }));
    f.view.mouseWheelMove (f.mouse.event ({ 300.0f, 100.0f }, {}, 0, false), down);
    EXPECT_EQ (f.view.lowPitch, 0);

    // Horizontal: scrolls within the zoomed idea only.
    f.view.setZoomFromBar (2000.0f);
    EXPECT_DOUBLE_EQ (f.view.visibleBeats, 4.0);
    const auto right = juce::MouseWheelDetails { -1.0f, 0.0f, false, false, false };
    f.view.mouseWheelMove (f.mouse.event ({ 300.0f, 100.0f }, {}, 0, false), right);
    // With 4 of the 8 beats in view the scroll position can reach 8 - 4 = 4. One step moves it by
    // 2, so the five Shift steps below would go far beyond that without the limit.
    EXPECT_DOUBLE_EQ (f.view.scrollBeats, 2.0);
    for (int i = 0; i < 5; ++i)
        f.view.mouseWheelMove (f.mouse.event ({ 300.0f, 100.0f }, shift, 0, false), down);
    EXPECT_DOUBLE_EQ (f.view.scrollBeats, 4.0);
    f.view.setZoomFromBar (0.0f);
    EXPECT_DOUBLE_EQ (f.view.visibleBeats, 8.0);
    // Zooming out to the whole idea must also bring the scroll back to 0, as no hidden part is
    // left to scroll to.
    EXPECT_DOUBLE_EQ (f.view.scrollBeats, 0.0);
}

TEST (PianoRoll, ChordMenuOfTheBar)
{
    // Declared before the fixture and so destroyed after it: the desktop doors stay captured for
    // the whole life of the view.
    qltest::CapturedDesktop seams;
    RollFixture f;
    f.p.session.key = 0;
    f.p.session.minor = false;
    f.p.session.chords = { ql::degreeChord (0, false, 0), ql::degreeChord (0, false, 4) };
    f.load (clip (4, { note (60, 0.0, 1.0) }));

    // Bar 2 of 4 (W = 644, so x 38 + 644 x 1.5 / 4).
    f.mouse.click ({ 38.0f + 644.0f * 1.5f / 4.0f, 314.0f - 16.0f });
    ASSERT_EQ (seams.menus.size(), 1u);
    EXPECT_EQ (seams.menus[0].area, f.view.localAreaToGlobal (juce::Rectangle<int> (38, 314 - 24, 644, 16))); // the strip
    const auto& menu = seams.menus[0].menu;
    const char* labels[] = { "C", "Dm", "Em", "F", "G", "Am" };
    for (int i = 1; i <= 6; ++i)
    {
        const auto e = qltest::findMenuItem (menu, i);
        EXPECT_EQ (e.text, juce::String (labels[i - 1]));
        // Ids are the scale degree plus one. The second chord was built on degree 4, so id 5, the
        // G, carries the tick.
        EXPECT_EQ (e.ticked, i == 5) << i;
    }
    EXPECT_FALSE (qltest::findMenuItem (menu, 100).enabled);
    EXPECT_FALSE (qltest::findMenuItem (menu, 7).found);

    // JUCE reports 0 when a menu is dismissed without a choice, and that must not count as an
    // edit. Id 4 is then F, whose root is 5 semitones above C.
    seams.menus[0].onResult (0);
    EXPECT_TRUE (f.p.undoStack.empty());
    seams.menus[0].onResult (4);
    EXPECT_EQ (f.p.session.chords[1].root, 5);
    EXPECT_EQ (f.p.undoStack.size(), 1u);
}

TEST (PianoRoll, AnEmptyIdeaTakesNoInputInAnyMode)
{
    for (int mode : { 0, 1, 2 })
    {
        RollFixture f;
        f.ui.mode = mode;
        // Points at an idea that was never filled, and load is not used because it would put a
        // clip there.
        f.p.session.tracks[0].act = 1;
        f.paint();
        const int counter = f.p.changeCounter.load();
        f.mouse.click ({ 300.0f, 100.0f });
        f.mouse.doubleClick ({ 200.0f, 60.0f });
        f.mouse.dragPath ({ 100.0f, 100.0f }, { 400.0f, 150.0f });
        f.view.mouseWheelMove (f.mouse.event ({ 300.0f, 100.0f }, {}, 0, false), { 0.0f, 1.0f, false, false, false });
        // The keys must be passed on here, unlike in a filled idea, where Delete is taken even
        // with nothing selected.
        EXPECT_FALSE (f.key (juce::KeyPress::deleteKey));
        EXPECT_FALSE (f.key ('a', ctrl));
        EXPECT_EQ (f.p.changeCounter.load(), counter);
        EXPECT_FALSE (qlui::currentClip (f.p).used);
        EXPECT_EQ (f.changes, 0);
    }
}

// Guards the cached picture of the notes in two ways: it is not redrawn while a drag leaves the
// notes in place, and when it is updated by moving parts of the last picture it must match one
// drawn from nothing.
TEST (PianoRoll, DragStepsRedrawOnlyWhenTheNotesMoveAndLookAsAfterTheRelease)
{
    RollFixture f;
    f.ui.tool = 1;
    std::vector<ql::Note> notes;
    for (int i = 0; i < 24; ++i)
        notes.push_back (selectedNote (55 + (i * 5) % 17, i * 0.3, 0.25));
    f.load (clip (8, notes));

    const auto from = f.at (notes[0].start + 0.1, notes[0].pitch);
    f.mouse.down (from);
    f.mouse.drag (from + juce::Point<float> (1.0f, 0.0f)); // within the grid's cell: the notes stay
    f.paint();
    // The baseline is read after the first drag step has been painted, so redraws caused by the
    // press or by the start of the drag are not counted.
    const int redraws = f.view.cacheRedraws;
    f.mouse.drag (from + juce::Point<float> (2.0f, 1.0f));
    f.paint();
    EXPECT_EQ (f.view.cacheRedraws, redraws);

    // A beat right and a row up, then half a beat more: the second step's contour is moved
    // between pixels from the first's.
    const juce::Point<float> steps[] = { { 92.25f, -f.view.rowHeight() }, { 138.4f, -f.view.rowHeight() } };
    juce::Image during;
    for (const auto step : steps)
    {
        f.mouse.drag (from + step);
        during = qltest::paintAt (f.view, 1.0f);
    }
    EXPECT_EQ (f.view.cacheRedraws, redraws + 2);
    EXPECT_GT (f.view.movingContour.tilesMoved, 0);

    // The same step with the contour stroked whole.
    f.view.movingContour.forget();
    f.view.cacheKey = -1;
    const auto whole = qltest::paintAt (f.view, 1.0f);
    EXPECT_EQ (f.view.movingContour.tilesMoved, 0);
    qltest::writePng (during, "pianoroll-drag-moved-x1.png");
    qltest::writePng (whole, "pianoroll-drag-stroked-x1.png");
    const auto [worst, differing] = qltest::colourDifference (during, whole, 3);
    // A few levels at the contour's rims, a small part of the picture.
    EXPECT_LE (worst, 6);
    // The picture has 776 x 314 = 243664 pixels, so fewer than 243 may differ by more than 3
    // levels.
    EXPECT_LT (differing, whole.getWidth() * whole.getHeight() / 1000) << differing;
    f.mouse.up (from + steps[1]);
    // Four drag steps and several paints still make one undo step, taken at the release.
    EXPECT_EQ (f.p.undoStack.size(), 1u);
}
