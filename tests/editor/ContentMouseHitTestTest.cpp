/*
 * Checks that a point on the face resolves to the right action, without building a face or a
 * processor. A table lists points with their button, layout and reference state beside the action
 * and index expected; one loop turns a row into a FaceHitState, calls hitTestFace and compares the
 * result. A second test pins the header rectangles that move with the width. Many points sit just
 * inside or just outside an edge, so moving or resizing an area means updating its rows too.
 */
#include "tests/TestSupport.h"

#include "editor/face/ContentHitTest.h"

namespace
{
using qlui::FaceAction;
using A = FaceAction;

struct HitCase
{
    // Positions are in face units. Left and top edges belong to an area, right and bottom edges do
    // not: the advanced button starts at 1056 and is 128 wide, so 1183.9 hits it and 1184 misses.
    float x, y;
    bool right;
    bool wide;
    // This matters for the right button on the reference box, which clears a reference if there is
    // one and opens the chooser otherwise. The left button opens the chooser in both cases.
    bool referenceSet;
    FaceAction action;
    // Tells apart areas that share one action; -1 means the index is not compared. Styles count
    // along rows of four, so the cell at 200, 340 is column 2 of row 1, which is 1 * 4 + 2 = 6.
    int index;
};

// The names must stand in the same order as the enumerators, because the value is used directly as
// an index with no range check. A new action needs its name at the same place, or failure messages
// name the wrong action or read past the end.
const char* nameOf (FaceAction a)
{
    static const char* names[] = { "none", "previousSession", "nextSession", "saveSession", "sessionsMenu",
        "randomSession", "undo", "redo", "advanced", "themeSwatch", "settingsMenu", "logo", "promptIdeasMenu",
        "promptChip", "style", "keyMenu", "tempoPress", "barsMenu", "scaleToggle", "followToggle", "seedMenu",
        "seedLockToggle", "clearReference", "referenceChooser", "generate", "reroll", "vary", "fillAll",
        "editorMode", "play", "solo", "previousSound", "nextSound", "instrumentMenu", "masterDrag", "helpMenu" };
    return names[(int) a];
}

// Short names keep the table in columns. They are all plain bools, and N equals L while W equals
// Rt, so the compiler does not notice when the button and layout columns are swapped.
constexpr bool W = true, N = false, L = false, Rt = true;

// Points inside each area, on both sides of the edges between neighbours, and the right
// button where it matters. The wide face is 1600 wide (session box at 476), the narrow one 1248
// (session box at 331.68).
const HitCase cases[] = {
    // Session box and its buttons (the buttons win over the box that holds them).
    { 490, 40, L, W, false, A::previousSession, -1 },
    { 482, 33, L, W, false, A::previousSession, -1 },
    { 510, 40, L, W, false, A::sessionsMenu, -1 },       // right edge of the previous button is outside it
    { 810, 40, L, W, false, A::nextSession, -1 },
    { 780, 45, L, W, false, A::saveSession, -1 },
    { 798, 45, L, W, false, A::sessionsMenu, -1 },
    { 802, 45, L, W, false, A::nextSession, -1 },
    { 600, 50, Rt, W, false, A::sessionsMenu, -1 },      // the right button acts like the left
    { 475.9f, 50, L, W, false, A::none, -1 },
    { 600, 67, L, W, false, A::none, -1 },
    { 840, 50, L, W, false, A::none, -1 },               // between the box and the die
    { 850, 27, L, W, false, A::randomSession, -1 },
    { 889.9f, 66.9f, L, W, false, A::randomSession, -1 },
    // Header at the right.
    { 970, 30, L, W, false, A::undo, -1 },
    { 1004, 40, L, W, false, A::none, -1 },
    { 1012, 40, L, W, false, A::redo, -1 },
    { 1046, 40, L, W, false, A::none, -1 },
    { 1056, 40, L, W, false, A::advanced, -1 },
    { 1183.9f, 40, L, W, false, A::advanced, -1 },
    { 1184, 40, L, W, false, A::none, -1 },
    { 1270, 47, L, W, false, A::themeSwatch, 0 },
    { 1288.5f, 47, L, W, false, A::themeSwatch, 0 },     // the swatches overlap by one unit: the earlier wins
    { 1289, 47, L, W, false, A::themeSwatch, 1 },
    { 1374, 47, Rt, W, false, A::themeSwatch, 5 },
    { 1374, 57, L, W, false, A::none, -1 },
    { 1400, 29, L, W, false, A::settingsMenu, -1 },
    { 1440, 40, L, W, false, A::none, -1 },
    { 1446, 40, L, W, false, A::logo, -1 },
    { 1569.9f, 66.9f, L, W, false, A::logo, -1 },
    // Create column.
    { 310, 210, L, W, false, A::promptIdeasMenu, -1 },
    { 50, 250, L, W, false, A::promptChip, 0 },
    { 143, 250, L, W, false, A::none, -1 },
    { 146, 250, L, W, false, A::promptChip, 1 },
    { 317, 267, L, W, false, A::promptChip, 2 },
    { 44, 300, L, W, false, A::style, 0 },
    { 114.25f, 310, L, W, false, A::none, -1 },
    { 119.25f, 310, L, W, false, A::style, 1 },
    { 200, 340, L, W, false, A::style, 6 },
    { 339.9f, 393.9f, Rt, W, false, A::style, 11 },
    { 100, 430, L, W, false, A::keyMenu, -1 },
    { 140, 430, L, W, false, A::none, -1 },
    { 150, 430, L, W, false, A::tempoPress, -1 },
    { 300, 430, L, W, false, A::barsMenu, -1 },
    { 100, 610, L, W, false, A::scaleToggle, -1 },
    { 100, 622, L, W, false, A::none, -1 },
    { 100, 630, L, W, false, A::followToggle, -1 },
    { 60, 680, L, W, false, A::seedLockToggle, -1 },
    { 60, 680, Rt, W, false, A::seedMenu, -1 },
    { 139.9f, 707.9f, Rt, W, true, A::seedMenu, -1 },
    { 144, 680, Rt, W, true, A::none, -1 },
    { 148, 680, Rt, W, true, A::clearReference, -1 },
    { 200, 680, Rt, W, false, A::referenceChooser, -1 },
    { 200, 680, L, W, true, A::referenceChooser, -1 },
    { 100, 800, L, W, false, A::generate, -1 },
    { 58, 772, L, W, false, A::generate, -1 },
    { 200, 790, L, W, false, A::reroll, -1 },
    { 200, 806, L, W, false, A::none, -1 },
    { 200, 820, L, W, false, A::vary, -1 },
    { 200, 850, L, W, false, A::fillAll, -1 },
    { 200, 872, L, W, false, A::none, -1 },
    // Editor header.
    { 400, 390, L, W, false, A::editorMode, 0 },
    { 500, 390, L, W, false, A::none, -1 },
    { 504, 390, L, W, false, A::editorMode, 1 },
    { 649.9f, 411.9f, L, W, false, A::editorMode, 2 },
    { 950, 390, L, W, false, A::play, -1 },
    { 985, 390, L, W, false, A::none, -1 },
    { 1000, 390, Rt, W, false, A::solo, -1 },
    // Inspector head (wide only): the arrows win over the head that holds them.
    { 1270, 150, L, W, false, A::previousSound, -1 },
    { 1300, 150, L, W, false, A::instrumentMenu, -1 },
    { 1530, 170, L, W, false, A::nextSound, -1 },
    { 1530, 160, L, W, false, A::instrumentMenu, -1 },
    { 1555.9f, 217.9f, L, W, false, A::instrumentMenu, -1 },
    { 1556, 217, L, W, false, A::none, -1 },
    // Footer.
    { 1270, 940, L, W, false, A::masterDrag, -1 },
    { 1380, 960, L, W, false, A::none, -1 },
    { 30, 960, L, W, false, A::helpMenu, -1 },
    { 64, 960, L, W, false, A::none, -1 },
    { 700, 600, L, W, false, A::none, -1 },            // over a child panel: not the face's
    // Narrow layout: undo, redo and the sound-source areas are not there; the rest moves.
    { 340, 40, L, N, false, A::previousSession, -1 },
    { 331.5f, 40, L, N, false, A::none, -1 },
    { 665, 40, L, N, false, A::nextSession, -1 },
    { 690, 45, L, N, false, A::sessionsMenu, -1 },     // where undo would be: the session box reaches it
    { 700, 45, L, N, false, A::none, -1 },
    { 730, 45, L, N, false, A::randomSession, -1 },    // where redo would be, the die has moved over it
    { 980, 45, L, W, false, A::undo, -1 },
    { 768, 40, L, N, false, A::advanced, -1 },
    { 895.9f, 40, L, N, false, A::advanced, -1 },
    { 900, 40, L, N, false, A::none, -1 },
    { 920, 47, L, N, false, A::themeSwatch, 0 },
    { 1020, 47, L, N, false, A::themeSwatch, 5 },
    { 1050, 40, L, N, false, A::settingsMenu, -1 },
    { 1100, 40, L, N, false, A::logo, -1 },
    { 1270, 150, L, N, false, A::none, -1 },
    { 1530, 170, L, N, false, A::none, -1 },
    { 920, 960, L, N, false, A::masterDrag, -1 },
    { 1270, 960, L, N, false, A::none, -1 },
    { 60, 680, Rt, N, false, A::seedMenu, -1 },
    { 100, 800, L, N, false, A::generate, -1 },
};
} // namespace

TEST (ContentMouseHitTest, EveryAreaAndItsEdgesInBothLayouts)
{
    // The checks inside are expectations, not assertions, so one wrong row does not hide the
    // others.
    for (const auto& c : cases)
    {
        qlui::FaceHitState st;
        st.wide = c.wide;
        // The width has to agree with the layout flag, since the header and the session box are
        // placed from it.
        st.designWidth = c.wide ? 1600 : 1248;
        st.referenceSet = c.referenceSet;
        const auto hit = qlui::hitTestFace ({ c.x, c.y }, c.right, st);
        EXPECT_EQ (hit.action, c.action) << "at " << c.x << ", " << c.y << (c.right ? " right" : "")
                                         << (c.wide ? " wide" : " narrow") << ": got " << nameOf (hit.action)
                                         << ", want " << nameOf (c.action);
        // The index is compared where a row names one, so for the other actions its value is left
        // open.
        if (c.index >= 0)
            EXPECT_EQ (hit.index, c.index) << "at " << c.x << ", " << c.y;
        // The reported area must hold the point that hit it, as a menu opened from that area is
        // placed by it. A miss has no area to check.
        if (hit.action != A::none)
            EXPECT_TRUE (hit.area.contains (juce::Point<float> (c.x, c.y)));
    }
}

// From wide to narrow the three buttons move left by the same 288 units: 1056 to 768, 1012 to 724
// and 970 to 682. Their spacing is therefore unchanged.
TEST (ContentMouseHitTest, HeaderButtonsMoveWithTheLayout)
{
    EXPECT_EQ (qlui::headerAdvancedBounds (1600, true), juce::Rectangle<float> (1056, 29, 128, 36));
    EXPECT_EQ (qlui::headerRedoBounds (1600, true), juce::Rectangle<float> (1012, 30, 34, 34));
    EXPECT_EQ (qlui::headerUndoBounds (1600, true), juce::Rectangle<float> (970, 30, 34, 34));
    EXPECT_EQ (qlui::headerAdvancedBounds (1248, false), juce::Rectangle<float> (768, 29, 128, 36));
    // Undo and redo still have rectangles in the narrow layout, although the hit test does not
    // offer them there: the point 730, 45 lies inside this one and yields the random session
    // button.
    EXPECT_EQ (qlui::headerRedoBounds (1248, false).getX(), 724.0f);
    EXPECT_EQ (qlui::headerUndoBounds (1248, false).getX(), 682.0f);
    // The wide position is a whole number and can be compared exactly. The narrow one, 331.68, is
    // covered by table points on either side of it, 331.5 and 340.
    EXPECT_EQ (qlui::sessionBoxX (1600), 476.0f);
}
