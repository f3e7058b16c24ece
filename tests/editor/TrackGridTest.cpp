/*
 * Drives the track grid with scripted mouse events at fixed pixel positions, then reads back the
 * session, the undo stack and the change count. The layout is pinned first through static hit
 * tests on bare coordinates, and the later tests aim their clicks by that same geometry. Menus,
 * file drags and reveals land in lists held by the captured desktop, where the tests inspect them.
 * Menu answers are fed in by calling the function that onCellMenuResult returns, so no menu has to
 * be operated. Fixtures are built afresh, so session state does not carry over, but the drag
 * folder on disk is shared.
 */
#include "tests/editor/PianoRollSupport.h"

#include "editor/panels/TrackGrid.h"
#include "processor/Export.h"

using qltest::clip;
using qltest::note;

namespace
{
// Member order matters: the desktop capture exists before the grid and outlives it, and the mouse
// script is built last because it takes the grid. The base fixture supplies the ui that the grid
// is built on.
struct GridFixture : qltest::EditorFixture
{
    GridFixture() : grid (&ui), mouse (grid)
    {
        // The size has to contain every element the tests aim at: the solo buttons end at x 850
        // and the sixth row ends at y 243.
        grid.setBounds (0, 0, 856, 262);
    }

    // Track and idea are zero-based. Cells are 118 by 28 with a pitch of 124 by 35, so cellCentre
    // (3, 2) is x 170 + 248 + 59 = 477 and y 40 + 105 + 14 = 159.
    static juce::Point<float> cellCentre (int t, int j) { return { 170.0f + 124.0f * j + 59.0f, 40.0f + 35.0f * t + 14.0f }; }
    // Takes a raw x for the elements that are not cells, and keeps y in the middle of the row.
    static juce::Point<float> at (float x, int t) { return { x, 40.0f + 35.0f * t + 14.0f }; }

    qltest::CapturedDesktop seams;
    qlui::TrackGrid grid;
    qltest::MouseScript mouse;
};

// Three notes, a count that the copy and duplicate tests rely on. Changing the number of notes
// here breaks their size checks.
ql::Clip melodic (int bars = 2)
{
    return clip (bars, { note (60, 0.0, 1.0), note (64, 1.0, 1.0), note (67, 2.0, 2.0) });
}
}

TEST (TrackGrid, RowsCoverTwentyEightPixelsEveryThirtyFive)
{
    // Rows are half-open: row t covers 40 + 35t up to, but not including, 68 + 35t. Row 5
    // therefore starts at 215 and ends just before 243, and the seven pixels between rows give -1.
    const struct { float y; int row; } cases[] = {
        { 39.9f, -1 }, { 40.0f, 0 }, { 67.9f, 0 }, { 68.0f, -1 }, { 74.9f, -1 }, { 75.0f, 1 },
        { 145.0f, 3 }, { 215.0f, 5 }, { 242.9f, 5 }, { 243.0f, -1 }, { -5.0f, -1 }, { 400.0f, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qlui::TrackGrid::rowAt (c.y), c.row) << "y " << c.y;
}

TEST (TrackGrid, HitTestAtTheEdgesOfEveryElement)
{
    using K = qlui::TrackGrid::Hit;
    // Each element is probed at its first pixel, just inside its far edge and at the edge itself,
    // which already belongs to the gap. The last cell, for example, runs from 170 + 3 * 124 = 542
    // up to 660, so 659.9 hits and 660 does not.
    const struct { float x; float y; K::Kind kind; int track; int idea; } cases[] = {
        { 13.9f, 50, K::none, -1, -1 },   { 14.0f, 50, K::card, 0, -1 },    { 163.9f, 50, K::card, 0, -1 },
        { 164.0f, 50, K::none, -1, -1 },  { 170.0f, 50, K::cell, 0, 0 },    { 287.9f, 50, K::cell, 0, 0 },
        { 288.0f, 50, K::none, -1, -1 },  { 294.0f, 85, K::cell, 1, 1 },    { 418.0f, 120, K::cell, 2, 2 },
        { 542.0f, 155, K::cell, 3, 3 },   { 659.9f, 155, K::cell, 3, 3 },   { 660.0f, 155, K::none, -1, -1 },
        { 668.0f, 190, K::midiTile, 4, -1 }, { 725.9f, 190, K::midiTile, 4, -1 }, { 726.0f, 190, K::none, -1, -1 },
        { 732.0f, 225, K::wavTile, 5, -1 },  { 785.9f, 225, K::wavTile, 5, -1 },  { 786.0f, 225, K::none, -1, -1 },
        { 794.0f, 40, K::mute, 0, -1 },   { 819.9f, 67.9f, K::mute, 0, -1 }, { 820.0f, 50, K::none, -1, -1 },
        { 824.0f, 50, K::solo, 0, -1 },   { 849.9f, 50, K::solo, 0, -1 },   { 850.0f, 50, K::none, -1, -1 },
        { 300.0f, 70, K::none, -1, -1 },  { 300.0f, 243, K::none, -1, -1 },
    };
    for (const auto& c : cases)
    {
        const auto hit = qlui::TrackGrid::elementAt ({ c.x, c.y });
        EXPECT_EQ (hit.kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ (hit.track, c.track) << c.x << "," << c.y;
        // The idea index is compared for cells alone. The -1 in the other rows of the table is a
        // filler and is not checked.
        if (c.kind == K::cell)
        {
            EXPECT_EQ (hit.idea, c.idea) << c.x << "," << c.y;
        }
    }
}

TEST (TrackGrid, ClicksSelectTracksAndIdeasWithoutUndo)
{
    GridFixture f;
    f.clipAt (3, 2) = melodic();

    // x 20 lies on the card, so only the selected track is expected to move. The click on a cell
    // further down sets both the track and its active idea.
    f.mouse.click (f.at (20.0f, 4));
    EXPECT_EQ (f.p.session.sel, 4);
    EXPECT_EQ (f.changes, 1);

    f.mouse.click (f.cellCentre (3, 2));
    EXPECT_EQ (f.p.session.sel, 3);
    EXPECT_EQ (f.p.session.tracks[3].act, 2);
    EXPECT_EQ (f.changes, 2);

    // Outside every element of a row, and between rows: nothing.
    f.mouse.click (f.at (290.0f, 1));
    // y 71 falls between row 0, which ends at 68, and row 1, which starts at 75. The x of 300
    // would be inside a cell if the row matched.
    f.mouse.click ({ 300.0f, 71.0f });
    EXPECT_EQ (f.p.session.sel, 3);
    EXPECT_EQ (f.changes, 2);
    EXPECT_TRUE (f.p.undoStack.empty());
    EXPECT_TRUE (f.seams.menus.empty());
}

TEST (TrackGrid, MuteAndSoloAreOneUndoStepEach)
{
    GridFixture f;
    // The counter is compared with its starting value, so the test does not depend on where a new
    // session starts counting.
    const int before = f.p.changeCounter.load();
    f.mouse.click (f.at (800.0f, 1));
    EXPECT_TRUE (f.p.session.tracks[1].mute);
    EXPECT_EQ (f.p.undoStack.size(), 1u);
    f.mouse.click (f.at (830.0f, 5));
    EXPECT_TRUE (f.p.session.tracks[5].solo);
    EXPECT_EQ (f.p.undoStack.size(), 2u);
    EXPECT_EQ (f.p.changeCounter.load(), before + 2);
    EXPECT_EQ (f.changes, 2);

    // Undo takes back the latest step only, so the solo goes and the earlier mute stays. The click
    // after it then shows that the same button also switches mute off.
    f.p.undo();
    EXPECT_FALSE (f.p.session.tracks[5].solo);
    EXPECT_TRUE (f.p.session.tracks[1].mute);
    f.mouse.click (f.at (800.0f, 1));
    EXPECT_FALSE (f.p.session.tracks[1].mute);
}

TEST (TrackGrid, DoubleClickGeneratesIntoTheCell)
{
    GridFixture f;
    // The cell starts empty, so the notes found afterwards come from the double click. It must
    // also select the track and make the idea active.
    f.mouse.doubleClick (f.cellCentre (5, 3));
    EXPECT_TRUE (f.clipAt (5, 3).used);
    EXPECT_FALSE (f.clipAt (5, 3).notes.empty());
    EXPECT_EQ (f.p.session.sel, 5);
    EXPECT_EQ (f.p.session.tracks[5].act, 3);
    EXPECT_EQ (f.ui.flash, 12);

    // A double click on a card generates nothing.
    const auto undo = f.p.undoStack.size();
    f.mouse.doubleClick (f.at (50.0f, 0));
    EXPECT_EQ (f.p.undoStack.size(), undo);
    EXPECT_FALSE (f.clipAt (0, 0).used);
}

TEST (TrackGrid, TileRevealsOnAShortPressAndDragsOutOnALongOne)
{
    // The cases close in on the distance where a press turns into a drag: 5.4 pixels must still
    // reveal the file and 5.6 must drag it.
    const struct { float distance; bool drag; } cases[] = {
        { 0.0f, false }, { 5.0f, false }, { 5.4f, false }, { 5.6f, true }, { 6.0f, true }, { 40.0f, true },
    };
    for (bool wav : { false, true })
        for (const auto& c : cases)
        {
            GridFixture f;
            f.clipAt (1, 2) = melodic();
            // The tile exports the active idea, so the clip at index 2 has to be made active. File
            // names count ideas from one, hence the "Idea3" expected below.
            f.p.session.tracks[1].act = 2;
            const auto start = f.at (wav ? 740.0f : 680.0f, 1);

            f.mouse.down (start);
            // The factors 0.6 and 0.8 form a 3-4-5 triangle, so the pointer moves exactly the
            // listed distance on a diagonal. For 5.0 that is (3, 4), which a check on x or y alone
            // would measure as shorter.
            f.mouse.drag (start + juce::Point<float> (c.distance * 0.6f, c.distance * 0.8f));
            // A second move slightly further on must not start a second drag. The extra 0.1 takes
            // the 5.4 case to about 5.48, still short of the 5.6 case, so its outcome stays a
            // reveal.
            f.mouse.drag (start + juce::Point<float> (c.distance * 0.6f, c.distance * 0.8f + 0.1f));
            f.mouse.up();

            SCOPED_TRACE (juce::String (c.distance) + (wav ? " wav" : " midi"));
            EXPECT_EQ (f.seams.drags.size(), c.drag ? 1u : 0u);
            EXPECT_EQ (f.seams.reveals.size(), c.drag ? 0u : 1u);
            const auto file = c.drag ? f.seams.drags.front() : f.seams.reveals.front();
            EXPECT_TRUE (file.existsAsFile());
            EXPECT_EQ (file.getParentDirectory(), ql::dragFolder());
            EXPECT_EQ (file.getFileExtension(), wav ? ".wav" : ".mid");
            EXPECT_TRUE (file.getFileName().contains ("Idea3"));
            EXPECT_TRUE (f.p.undoStack.empty());
        }
}

TEST (TrackGrid, TilesOfAnEmptyIdeaWriteNothing)
{
    GridFixture f;
    // Other tests leave exported files in this shared folder, so it is removed first. Otherwise
    // the count of zero at the end could fail because of them.
    ql::dragFolder().deleteRecursively();
    for (float x : { 680.0f, 740.0f })
    {
        const auto start = f.at (x, 0);
        f.mouse.click (start);
        // Thirty pixels is well past the drag distance, so both the short and the long press are
        // tried on each tile.
        f.mouse.dragPath (start, start + juce::Point<float> (30.0f, 0.0f));
    }
    EXPECT_TRUE (f.seams.reveals.empty());
    EXPECT_TRUE (f.seams.drags.empty());
    EXPECT_EQ (ql::dragFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (TrackGrid, HoverFollowsTheTiles)
{
    GridFixture f;
    // The expected hover value is ten times the track plus 1 for the MIDI tile or 2 for the WAV
    // tile, so 52 is the WAV tile of track 5. It is -1 away from the tiles, as at x 790, in the
    // gap after the WAV tile.
    const struct { float x; int t; int hover; } cases[] = {
        { 680.0f, 0, 1 }, { 740.0f, 0, 2 }, { 700.0f, 3, 31 }, { 785.0f, 5, 52 }, { 790.0f, 5, -1 }, { 500.0f, 2, -1 },
    };
    for (const auto& c : cases)
    {
        f.grid.mouseMove (f.mouse.event (f.at (c.x, c.t), {}, 0, false));
        EXPECT_EQ (f.grid.hover, c.hover);
    }
    // The last case above leaves hover at -1, so the pointer goes back onto a tile first. Without
    // this the exit check would pass even if mouseExit did nothing.
    f.grid.mouseMove (f.mouse.event (f.at (700.0f, 3), {}, 0, false));
    f.grid.mouseExit (f.mouse.event ({ -1.0f, -1.0f }, {}, 0, false));
    EXPECT_EQ (f.grid.hover, -1);
}

TEST (TrackGrid, RightClickSelectsAndOpensTheCellMenu)
{
    GridFixture f;
    f.clipAt (0, 1) = melodic();

    f.mouse.click (f.cellCentre (0, 1), true);
    // This is an assertion rather than an expectation because the lines below index the first
    // menu, which must exist.
    ASSERT_EQ (f.seams.menus.size(), 1u);
    EXPECT_EQ (f.p.session.tracks[0].act, 1);
    EXPECT_EQ (f.changes, 0); // no refresh until the menu answers
    // It opens against the cell, not the whole grid.
    EXPECT_EQ (f.seams.menus[0].area, f.grid.localAreaToGlobal (juce::Rectangle<int> (170 + 124, 40, 118, 28)));

    const auto& menu = f.seams.menus[0].menu;
    // Duplicate targets use id 10 plus the zero-based idea, so 10, 12 and 13 are offered while 11,
    // the clicked idea itself, is left out. Paste is disabled because nothing has been copied in
    // this fixture.
    const struct { int id; bool enabled; const char* text; } items[] = {
        { 2, true, "Variar 20 %" }, { 10, true, "Idea 1" }, { 12, true, "Idea 3" }, { 13, true, "Idea 4" },
        { 3, true, "Copiar" }, { 4, false, "Pegar" }, { 5, true, "Borrar" },
    };
    for (const auto& i : items)
    {
        const auto e = qltest::findMenuItem (menu, i.id);
        EXPECT_TRUE (e.found) << i.id;
        EXPECT_EQ (e.enabled, i.enabled) << i.id;
        EXPECT_EQ (e.text, juce::String (i.text)) << i.id;
    }
    EXPECT_FALSE (qltest::findMenuItem (menu, 11).found);
    // The label has characters outside ASCII, so its bytes are read explicitly as UTF-8. The other
    // labels are plain ASCII and need no conversion.
    EXPECT_EQ (qltest::findMenuItem (menu, 1).text, juce::String::fromUTF8 ("\xe2\x9a\xa1 Generar aqu\xc3\xad (KINDRA)"));

    // Top level order: 1, 2, the sub-menu, a separator, 3, 4, 5.
    std::vector<juce::String> order;
    // The iterator does not descend into sub-menus by default, so the duplicate entries show up as
    // the single item marked with " >".
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        order.push_back (item.isSeparator ? juce::String ("-") : item.subMenu != nullptr ? item.text + " >" : juce::String (item.itemID));
    }
    EXPECT_EQ (order, (std::vector<juce::String> { "1", "2", "Duplicar en >", "-", "3", "4", "5" }));
}

TEST (TrackGrid, MenuOfAnEmptyCellOffersOnlyGenerationAndPaste)
{
    for (bool clipboard : { false, true })
    {
        GridFixture f;
        f.p.clipboardFull = clipboard;
        // The clipboard holds notes in both passes and only the flag differs. This shows that the
        // paste item follows clipboardFull and not the clip's contents.
        f.p.clipboard = melodic();
        f.mouse.click (f.cellCentre (4, 2), true);
        ASSERT_EQ (f.seams.menus.size(), 1u);
        EXPECT_EQ (f.p.session.sel, 4);
        EXPECT_EQ (f.p.session.tracks[4].act, 2);
        const auto& menu = f.seams.menus[0].menu;
        EXPECT_TRUE (qltest::findMenuItem (menu, 1).enabled);
        for (int id : { 2, 3, 5 })
            EXPECT_FALSE (qltest::findMenuItem (menu, id).enabled) << id;
        EXPECT_EQ (qltest::findMenuItem (menu, 4).enabled, clipboard);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().subMenu != nullptr)
            {
                // With no idea to duplicate, the sub-menu entry itself must be disabled.
                EXPECT_FALSE (it.getItem().isEnabled);
            }
        }
    }
}

TEST (TrackGrid, MenuResultsAct)
{
    // Copy: the clipboard holds the idea, with no undo step and no change-counter move.
    {
        GridFixture f;
        f.clipAt (0, 1) = melodic();
        const int counter = f.p.changeCounter.load();
        // The first call binds the track and idea and returns the handler, and the second passes
        // the chosen menu id, here 3 for copy.
        f.grid.onCellMenuResult (0, 1) (3);
        EXPECT_TRUE (f.p.clipboardFull);
        EXPECT_EQ (f.p.clipboardTrack, 0);
        EXPECT_EQ (f.p.clipboard.notes.size(), 3u);
        EXPECT_EQ (f.p.changeCounter.load(), counter);
        EXPECT_TRUE (f.p.undoStack.empty());
        EXPECT_EQ (f.changes, 1);
    }
    // Clear, duplicate into each other idea, and the results that do nothing.
    {
        GridFixture f;
        f.clipAt (3, 1) = melodic();
        f.grid.onCellMenuResult (3, 1) (12);
        EXPECT_EQ (f.clipAt (3, 2).notes.size(), 3u);
        EXPECT_EQ (f.p.session.tracks[3].act, 2);
        EXPECT_EQ (f.p.undoStack.size(), 1u);

        // JUCE reports 0 when a menu is dismissed. The others are ids the menu does not use: 6 to
        // 9 lie between clear and the first duplicate target, and 14 is one past the last. Six
        // calls after the duplicate bring the change count to 7.
        for (int r : { 0, 6, 7, 8, 9, 14 })
            f.grid.onCellMenuResult (3, 1) (r);
        EXPECT_EQ (f.p.undoStack.size(), 1u);
        EXPECT_EQ (f.changes, 7); // onChange is called last in every case

        f.grid.onCellMenuResult (3, 1) (5);
        EXPECT_FALSE (f.clipAt (3, 1).used);
        EXPECT_EQ (f.p.undoStack.size(), 2u);
        f.p.undo();
        EXPECT_TRUE (f.clipAt (3, 1).used);
    }
    // Generate and vary.
    {
        GridFixture f;
        f.grid.onCellMenuResult (1, 3) (1);
        EXPECT_TRUE (f.clipAt (1, 3).used);
        // The idea is selected before the undo size is read, so the comparison below measures the
        // variation alone.
        f.p.selectTrackIdea (1, 3);
        const auto before = f.clipAt (1, 3).notes.size();
        const auto undo = f.p.undoStack.size();
        f.grid.onCellMenuResult (1, 3) (2);
        EXPECT_EQ (f.p.undoStack.size(), undo + 1);
        EXPECT_TRUE (f.clipAt (1, 3).used);
        (void) before;
    }
}

TEST (TrackGrid, PasteResetsAudioSettingsOnlyAcrossTheDrumsBoundary)
{
    // Track 2 is the one on the drums side. Crossing to or from it drops the audio settings, while
    // 0 to 3 and 2 to 2 stay on one side and keep them.
    const struct { int from; int to; bool keeps; } cases[] = {
        { 2, 0, false }, { 0, 2, false }, { 0, 3, true }, { 2, 2, true }, { 4, 5, true },
    };
    for (const auto& c : cases)
    {
        GridFixture f;
        auto source = melodic();
        source.edit.aon = true;
        source.edit.ta = 0.25f;
        f.clipAt (c.from, 0) = source;
        f.grid.onCellMenuResult (c.from, 0) (3);
        // Pasting into idea 2 while the source sits in idea 0 keeps the two apart even when the
        // track is the same. Copying adds no undo step, so the single step expected below belongs
        // to the paste.
        f.grid.onCellMenuResult (c.to, 2) (4);
        const auto& pasted = f.clipAt (c.to, 2);
        EXPECT_TRUE (pasted.used);
        EXPECT_EQ (pasted.edit.aon, c.keeps) << c.from << " to " << c.to;
        EXPECT_EQ (pasted.edit.ta, c.keeps ? 0.25f : 0.0f);
        EXPECT_EQ (f.p.session.tracks[(size_t) c.to].act, 2);
        EXPECT_EQ (f.p.undoStack.size(), 1u);
    }

    // With an empty clipboard "Pegar" does nothing.
    GridFixture f;
    f.grid.onCellMenuResult (0, 0) (4);
    EXPECT_FALSE (f.clipAt (0, 0).used);
    EXPECT_TRUE (f.p.undoStack.empty());
}

TEST (TrackGrid, MenuAnswerAfterTheGridIsGoneIsIgnored)
{
    // The plain editor fixture is used because the grid has to be destroyed while the ui and
    // session live on to be checked.
    qltest::EditorFixture f;
    qltest::CapturedDesktop seams;
    std::function<void (int)> answer;
    {
        qlui::TrackGrid grid (&f.ui);
        answer = grid.onCellMenuResult (0, 0);
    }
    // The grid died with the block above, but the function it returned is still callable. Answer 1
    // would normally generate into the cell, so a clip that stays unused and a change count of
    // zero show that the answer was dropped.
    answer (1);
    EXPECT_FALSE (f.clipAt (0, 0).used);
    EXPECT_EQ (f.changes, 0);
}
