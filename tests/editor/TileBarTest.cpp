/*
 * Clicks and drags the tiles of the tool bar and checks what happens to the notes, the audio edit,
 * the undo stack and the files written. The seven tiles on the left act by ui.mode: 0 works on
 * notes, 1 on the audio edit, and 2, the mixer, ignores them. Actions that alter the idea leave
 * one undo step each, while tools, grid, humanise amount and exports leave none. The export tiles
 * on the right write files and then either reveal them on a click or hand them to a drag. Reveals,
 * drags and menus are captured by the base fixture, and the written WAV and MIDI files are read
 * back by two small parsers.
 */
#include "tests/editor/SliceEditorSupport.h"

#include "editor/panels/TileBar.h"
#include "processor/Export.h"

namespace
{
using qltest::clip;
using qltest::note;
using qlui::TileBar;

// Seven tiles share 526 pixels, about 75.14 each. The first starts at x = 6, so the row ends at
// 532.
constexpr float tw = 526.0f / 7.0f;

// Gives a point inside a tile: 5 pixels from its left or right edge for a negative or positive
// step, well within the 18-pixel steppers, or its centre for 0. The centre of tile 3 is 6 + 3.5 *
// tw = 269.
juce::Point<float> tilePoint (int tile, int step)
{
    const float left = 6.0f + tw * (float) tile;
    const float x = step < 0 ? left + 5.0f : step > 0 ? left + tw - 5.0f : left + tw / 2.0f;
    return { x, 60.0f };
}

// The bar keeps a pointer to ui in the base fixture; being a member of the derived struct, it is
// destroyed before ui.
struct TileBarTest : qltest::PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The notes are out of order by start, and 126 is one below the highest MIDI pitch, so
        // sorting and the pitch limit both come into play. Track 2 below is the drum track.
        idea (0, 0) = clip (1, { note (64, 1.0, 0.5), note (60, 0.0, 1.0), note (126, 2.0, 0.5) });
        idea (2, 0) = clip (1, { note (36, 0.0, 0.25), note (38, 1.0, 0.25) });
        select (0, 0);
        bar = std::make_unique<TileBar> (&ui);
        bar->setBounds (0, 0, 856, 120);
    }

    // Press and release fall on the same point, so the bar sees a click and not a drag.
    void click (juce::Point<float> at)
    {
        bar->mouseDown (qltest::mouseAt (*bar, at, at));
        bar->mouseUp (qltest::mouseAt (*bar, at, at));
    }

    void clickTile (int tile, int step) { click (tilePoint (tile, step)); }

    std::unique_ptr<TileBar> bar;
};

// The bar's fixed hit areas, as a table.
TEST_F (TileBarTest, HitAreas)
{
    // The top and left edges belong to the tile, the bottom edge does not: y = 6 hits and y = 114
    // misses.
    EXPECT_EQ (TileBar::tileAt ({ 6.0f, 6.0f }), 0);
    EXPECT_EQ (TileBar::tileAt ({ 5.9f, 50.0f }), -1);
    EXPECT_EQ (TileBar::tileAt ({ 6.0f + tw * 3.5f, 113.9f }), 3);
    EXPECT_EQ (TileBar::tileAt ({ 6.0f + tw * 3.5f, 114.0f }), -1);
    EXPECT_EQ (TileBar::tileAt ({ 531.9f, 50.0f }), 6);
    EXPECT_EQ (TileBar::tileAt ({ 532.1f, 50.0f }), -1);

    // Each stepper is 18 pixels wide: 17.9 from the left edge is still a step down, 18.0 is
    // already the middle.
    EXPECT_EQ (TileBar::stepAt (0, 6.0f + 17.9f), -1);
    EXPECT_EQ (TileBar::stepAt (0, 6.0f + 18.0f), 0);
    EXPECT_EQ (TileBar::stepAt (0, 6.0f + tw - 17.9f), 1);
    EXPECT_EQ (TileBar::stepAt (1, 6.0f + tw + 2.0f), 0); // no steppers
    // Tile 2 has no steppers either, so a point 2 pixels from its right edge counts as the middle.
    EXPECT_EQ (TileBar::stepAt (2, 6.0f + 2.0f * tw + tw - 2.0f), 0);

    struct Case { float x, y; int tile; };
    // The export tiles span x from 540 to 658, 664 to 782 and 788 to 850, the last one y from 8 to
    // 58. Their far edges are outside, and 0 means that no tile was hit.
    for (const auto& c : { Case { 540.0f, 6.0f, 1 }, Case { 657.9f, 113.9f, 1 }, Case { 658.0f, 50.0f, 0 },
                           Case { 664.0f, 50.0f, 2 }, Case { 781.9f, 50.0f, 2 }, Case { 782.0f, 50.0f, 0 },
                           Case { 788.0f, 8.0f, 3 }, Case { 849.9f, 57.9f, 3 }, Case { 800.0f, 58.0f, 0 },
                           Case { 800.0f, 7.9f, 0 } })
        EXPECT_EQ (TileBar::exportTileAt ({ c.x, c.y }), c.tile) << c.x << "," << c.y;

    EXPECT_TRUE (TileBar::exportMenuCardContains ({ 788.0f, 62.0f }));
    EXPECT_FALSE (TileBar::exportMenuCardContains ({ 850.0f, 80.0f }));
}

// A click on a tile in audio mode switches audio playback on for the idea, and one undo step takes
// back the new value together with that switch.
TEST_F (TileBarTest, AudioTilesChangeTheEditTurnAudioOnWithOneUndoStepEach)
{
    ui.mode = 1;
    struct Case
    {
        const char* what;
        int tile, step;
        std::function<void (ql::ClipEdit&)> before;
        std::function<void (const ql::ClipEdit&)> check;
    };
    // Trimming moves the end by 0.125 and keeps at least 0.0625: 0.6 - 0.125 = 0.475 is held at
    // 0.5 + 0.0625 = 0.5625. Fades step by 0.03 from the larger of the two, 0.2 to 0.17, and stop
    // at 0.4. The middle of the fades tile clears both as soon as one is set. A new slice count
    // also puts the slice order and the reversals back to their defaults.
    const std::vector<Case> cases = {
        { "trim left from whole", 0, -1, [] (ql::ClipEdit&) {}, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.tb, 0.875f); EXPECT_FLOAT_EQ (e.ta, 0.0f); } },
        { "trim left keeps a sixteenth", 0, -1, [] (ql::ClipEdit& e) { e.ta = 0.5f; e.tb = 0.6f; }, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.tb, 0.5625f); EXPECT_FLOAT_EQ (e.ta, 0.5f); } },
        { "trim right stops at 1", 0, 1, [] (ql::ClipEdit& e) { e.tb = 0.95f; }, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.tb, 1.0f); } },
        { "trim middle resets", 0, 0, [] (ql::ClipEdit& e) { e.ta = 0.2f; e.tb = 0.7f; }, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.ta, 0.0f); EXPECT_FLOAT_EQ (e.tb, 1.0f); } },
        { "stretch toggles", 1, 0, [] (ql::ClipEdit&) {}, [] (const ql::ClipEdit& e) { EXPECT_TRUE (e.str); } },
        { "reverse toggles", 2, 0, [] (ql::ClipEdit& e) { e.rev = true; }, [] (const ql::ClipEdit& e) { EXPECT_FALSE (e.rev); } },
        { "fades middle on", 3, 0, [] (ql::ClipEdit&) {}, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.fi, 0.06f); EXPECT_FLOAT_EQ (e.fo, 0.06f); } },
        { "fades middle off", 3, 0, [] (ql::ClipEdit& e) { e.fo = 0.2f; }, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.fi, 0.0f); EXPECT_FLOAT_EQ (e.fo, 0.0f); } },
        { "fades right stops at 0.4", 3, 1, [] (ql::ClipEdit& e) { e.fi = 0.39f; }, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.fi, 0.4f); EXPECT_FLOAT_EQ (e.fo, 0.4f); } },
        { "fades left from the larger", 3, -1, [] (ql::ClipEdit& e) { e.fi = 0.1f; e.fo = 0.2f; }, [] (const ql::ClipEdit& e) { EXPECT_NEAR (e.fi, 0.17f, 1e-6f); EXPECT_NEAR (e.fo, 0.17f, 1e-6f); } },
        { "pitch stops at +24", 4, 1, [] (ql::ClipEdit& e) { e.pit = 24; }, [] (const ql::ClipEdit& e) { EXPECT_EQ (e.pit, 24); } },
        { "pitch stops at -24", 4, -1, [] (ql::ClipEdit& e) { e.pit = -24; }, [] (const ql::ClipEdit& e) { EXPECT_EQ (e.pit, -24); } },
        { "pitch middle resets", 4, 0, [] (ql::ClipEdit& e) { e.pit = 7; }, [] (const ql::ClipEdit& e) { EXPECT_EQ (e.pit, 0); } },
        { "formant right", 5, 1, [] (ql::ClipEdit& e) { e.frm = 0.95f; }, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.frm, 1.0f); } },
        { "formant middle", 5, 0, [] (ql::ClipEdit& e) { e.frm = 0.5f; }, [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.frm, 0.0f); } },
        { "chop 8 right is 16", 6, 1, [] (ql::ClipEdit& e) { e.ord[3] = 5; e.reversed[2] = true; }, [] (const ql::ClipEdit& e) { EXPECT_EQ (e.sl, 16); EXPECT_EQ (e.ord[3], 3); EXPECT_FALSE (e.reversed[2]); } },
        { "chop 16 right stays", 6, 1, [] (ql::ClipEdit& e) { e.sl = 16; }, [] (const ql::ClipEdit& e) { EXPECT_EQ (e.sl, 16); } },
        { "chop 4 left stays", 6, -1, [] (ql::ClipEdit& e) { e.sl = 4; }, [] (const ql::ClipEdit& e) { EXPECT_EQ (e.sl, 4); } },
        { "chop 12 counts as 8", 6, -1, [] (ql::ClipEdit& e) { e.sl = 12; }, [] (const ql::ClipEdit& e) { EXPECT_EQ (e.sl, 4); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ql::ClipEdit start;
        c.before (start);
        idea (0, 0).edit = start;
        p->undoStack.clear();
        changes = 0;

        clickTile (c.tile, c.step);

        const auto& e = idea (0, 0).edit;
        EXPECT_TRUE (e.aon);
        c.check (e);
        // A value already at its limit counts as well: pitch at +24 clicked up stays at 24, yet
        // leaves an undo step and one change.
        EXPECT_EQ (p->undoStack.size(), 1u);
        EXPECT_EQ (changes, 1);
        p->undo();
        // The idea is looked up again here, as the reference taken above dates from before the
        // undo.
        EXPECT_FALSE (idea (0, 0).edit.aon);
    }
}

// The shuffle is random, so 30 rounds are run, odd ones with 16 slices and even ones with 8. The
// first position has to keep slice 0 playing forwards in every round.
TEST_F (TileBarTest, ChopShuffleAlwaysStartsWithSliceZeroForwards)
{
    ui.mode = 1;
    for (int round = 1; round <= 30; ++round)
    {
        idea (0, 0).edit = ql::ClipEdit();
        idea (0, 0).edit.sl = round % 2 == 0 ? 8 : 16;
        clickTile (6, 0);
        const auto& e = idea (0, 0).edit;
        EXPECT_EQ (e.ord[0], 0);
        EXPECT_FALSE (e.reversed[0]);
        // Order values past the slice count are not looked at. Within it each must name an
        // existing slice; the test does not ask that they all differ.
        for (int k = 0; k < e.sl; ++k)
            EXPECT_TRUE (e.ord[k] >= 0 && e.ord[k] < e.sl);
        EXPECT_TRUE (e.aon);
    }
}

TEST_F (TileBarTest, NoteToolsAndGrid)
{
    struct Case { int tile, step; double gridBefore; double gridAfter; int tool; };
    // The grid runs over 0.125, 0.25, 0.5 and 1 and stays put at either end. A value between two
    // steps goes on to the next one, so 0.3 goes up to 0.5. The side steps of tile 3 change the
    // grid too, but leave the tool alone.
    for (const auto& c : { Case { 0, 1, 1.0, 1.0, 0 }, Case { 0, 1, 0.3, 0.5, 0 }, Case { 0, -1, 0.125, 0.125, 0 },
                           Case { 0, 0, 0.5, 0.5, 0 }, Case { 1, 0, 0.25, 0.25, 1 }, Case { 2, 0, 0.25, 0.25, 2 },
                           Case { 3, -1, 0.25, 0.125, 1 }, Case { 3, 1, 0.5, 1.0, 1 } })
    {
        // Reset for each row, so that a tool chosen by one click cannot pass for the result of the
        // next.
        ui.tool = 1;
        ui.grid = c.gridBefore;
        clickTile (c.tile, c.step);
        EXPECT_DOUBLE_EQ (ui.grid, c.gridAfter) << c.tile << " " << c.step;
        EXPECT_EQ (ui.tool, c.tool) << c.tile << " " << c.step;
    }
    EXPECT_TRUE (p->undoStack.empty()); // tools and grid are not session edits

    EXPECT_DOUBLE_EQ (TileBar::gridAfterStep (0.25 + 1e-7, 1), 0.5);
    // A larger step down cannot leave the range either.
    EXPECT_DOUBLE_EQ (TileBar::gridAfterStep (0.125, -3), 0.125);
}

// The note tiles act on the selected notes, or on all notes when none is selected. The test goes
// through quantise, the two transposing tiles and humanise in turn, replacing the notes in
// between.
TEST_F (TileBarTest, QuantiseHumaniseAndTransposeTouchTheSelectionOrEverything)
{
    // A reference to the idea's own list, so the clicks below show up in it and the assignments
    // feed the bar new notes.
    auto& notes = idea (0, 0).notes;
    notes = { note (60, 0.1, 0.5), note (62, 0.9, 0.5), note (64, 1.3, 0.5) };
    // With half a beat as the grid, 0.1 goes to 0, 0.9 to 1, and 1.3, which is 2.6 steps, to 3
    // steps = 1.5.
    ui.grid = 0.5;

    // Nothing selected: every note.
    clickTile (3, 0);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_DOUBLE_EQ (notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ (notes[1].start, 1.0);
    EXPECT_DOUBLE_EQ (notes[2].start, 1.5);
    EXPECT_EQ (bar->highlightTile, 3);
    EXPECT_EQ (p->undoStack.size(), 1u);

    // Only the selected note; the list is sorted again by start.
    notes = { note (60, 0.0, 0.5), note (62, 1.0, 0.5), note (64, 1.74, 0.5) };
    notes[2].selected = true;
    // With a whole beat as the grid, the selected note at 1.74 goes to 2.
    ui.grid = 1.0;
    clickTile (3, 0);
    EXPECT_DOUBLE_EQ (notes[0].start, 0.0);
    EXPECT_EQ (notes[1].pitch, 62);
    EXPECT_DOUBLE_EQ (notes[2].start, 2.0);

    clickTile (5, 1); // selected only
    EXPECT_EQ (notes[2].pitch, 65);
    EXPECT_EQ (notes[0].pitch, 60);
    notes[2].selected = false;
    clickTile (6, -1); // all, an octave down
    // The selection was cleared, so all notes drop by 12: 60 to 48, and the note already raised to
    // 65 goes to 53.
    EXPECT_EQ (notes[0].pitch, 48);
    EXPECT_EQ (notes[2].pitch, 53);

    notes = { note (126, 0.0, 0.5) };
    clickTile (6, 1);
    // 126 + 12 = 138 is held at 127, the highest MIDI pitch.
    EXPECT_EQ (notes[0].pitch, 127);
    clickTile (5, 0); // the middle of TRANSP. does nothing
    EXPECT_EQ (notes[0].pitch, 127);

    // Humanise: within its bounds, selected notes only.
    notes = { note (60, 0.0, 0.5, 0.06f), note (62, 1.0, 0.5, 1.0f), note (64, 2.0, 0.5, 0.8f) };
    notes[1].selected = true;
    // Earlier clicks have left steps on the stack, so the new one is counted against this number.
    const auto undoBefore = p->undoStack.size();
    ui.humanize = 0.6f;
    clickTile (4, 0);
    EXPECT_EQ (p->undoStack.size(), undoBefore + 1);
    EXPECT_EQ (bar->highlightTile, 4);
    EXPECT_DOUBLE_EQ (notes[0].start, 0.0);
    EXPECT_FLOAT_EQ (notes[0].velocity, 0.06f);
    // The amount scales both limits: 0.6 * 0.04 = 0.024 beats either way for the start, and 0.6 *
    // 0.3 = 0.18 for the velocity, so 1.0 may fall to 0.82 but not rise.
    EXPECT_NEAR (notes[1].start, 1.0, 0.6 * 0.04 + 1e-9);
    EXPECT_LE (notes[1].velocity, 1.0f);
    EXPECT_GE (notes[1].velocity, 1.0f - 0.6f * 0.3f - 1e-6f);
    EXPECT_FLOAT_EQ (notes[2].velocity, 0.8f);

}

// Covers the limits of humanise: the lowest velocity and start a note can reach, and the range its
// amount can be stepped through.
TEST_F (TileBarTest, HumaniseVelocityFloorAndAmountSteps)
{
    std::vector<ql::Note> notes = { note (60, 0.0, 0.5, 0.05f) };
    for (int i = 0; i < 50; ++i)
    {
        // Calls the note action directly, without bar or undo. Each round works on the result of
        // the last, so a drift below velocity 0.05 or before beat 0 would build up and show.
        TileBar::humaniseNotes (0.6f) (notes, false);
        EXPECT_GE (notes[0].velocity, 0.05f);
        EXPECT_GE (notes[0].start, 0.0);
    }

    EXPECT_EQ (bar->tileValueText (4), "25 %");
    for (int i = 0; i < 20; ++i)
        clickTile (4, 1);
    // Twenty clicks are more than the range needs, so the amount ends at its upper limit of 0.6
    // and, after the next twenty, at the lower one of 0.05.
    EXPECT_FLOAT_EQ (ui.humanize, 0.6f);
    for (int i = 0; i < 20; ++i)
        clickTile (4, -1);
    EXPECT_FLOAT_EQ (ui.humanize, 0.05f);
    EXPECT_TRUE (p->undoStack.empty());
}

// Transposing leaves the notes of the drum track as they are and, as nothing changed, records no
// undo step.
TEST_F (TileBarTest, DrumsAreNotTransposed)
{
    select (2, 0);
    // A copy, not a reference, or the comparison below would set the list against itself.
    const auto before = idea (2, 0).notes;
    clickTile (5, 1);
    clickTile (6, 1);
    clickTile (6, -1);
    ASSERT_EQ (idea (2, 0).notes.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (idea (2, 0).notes[i].pitch, before[i].pitch);
    EXPECT_TRUE (p->undoStack.empty());
    EXPECT_EQ (changes, 3); // the face still refreshes
}

// Two reasons for a tile to do nothing are tested apart: first an unused idea in audio and note
// mode, then a used idea in the mixer.
TEST_F (TileBarTest, EditTilesIgnoreEmptyIdeasAndTheMixer)
{
    select (1, 2); // unused
    ui.mode = 1;
    clickTile (3, 0);
    ui.mode = 0;
    clickTile (5, 1);
    clickTile (1, 0);
    EXPECT_EQ (ui.tool, 0);
    // Back to an idea with notes, so that the mixer mode alone can be what stops the clicks.
    select (0, 0);
    ui.mode = 2;
    clickTile (1, 0);
    clickTile (3, 0);
    EXPECT_EQ (ui.tool, 0);
    EXPECT_TRUE (p->undoStack.empty());
    // Unlike the drum case, these clicks do not even ask the face to refresh.
    EXPECT_EQ (changes, 0);
}

TEST_F (TileBarTest, ValueTexts)
{
    ui.mode = 0;
    ui.grid = 0.25;
    EXPECT_EQ (bar->tileValueText (0), "1/16");
    EXPECT_EQ (bar->tileValueText (3), "1/16");
    EXPECT_EQ (bar->tileValueText (1), "");
    EXPECT_EQ (bar->tileValueText (5), juce::String::fromUTF8 ("\xe2\x80\xb9 \xe2\x88\x92 1  +1 \xe2\x80\xba"));
    EXPECT_EQ (bar->tileValueText (6), juce::String::fromUTF8 ("\xe2\x80\xb9 \xe2\x88\x92 12  +12 \xe2\x80\xba"));

    ui.mode = 1;
    auto& e = idea (0, 0).edit;
    // Values chosen to need rounding: the trimmed length 0.875 - 0.25 = 0.625 is shown as 63 %,
    // and a fade out of 0.125 as 13.
    e.ta = 0.25f; e.tb = 0.875f; e.str = true; e.fi = 0.06f; e.fo = 0.125f; e.pit = 3; e.sl = 16;
    EXPECT_EQ (bar->tileValueText (0), "63 %");
    EXPECT_EQ (bar->tileValueText (1), "ON");
    EXPECT_EQ (bar->tileValueText (2), "OFF");
    EXPECT_EQ (bar->tileValueText (3), "6 / 13");
    EXPECT_EQ (bar->tileValueText (4), "+3 st");
    e.pit = -2;
    EXPECT_EQ (bar->tileValueText (4), "-2 st");
    e.pit = 0;
    EXPECT_EQ (bar->tileValueText (4), "0 st");
    EXPECT_EQ (bar->tileValueText (5), "VOCES");
    EXPECT_EQ (bar->tileValueText (6), "16 cortes");
    idea (4, 0) = clip (1, { note (60, 0.0, 1.0) });
    idea (4, 0).edit.frm = -0.3f;
    select (4, 0);
    EXPECT_EQ (bar->tileValueText (5), "-0.3");
}

//==============================================================================
// Export tiles.

bool wavParses (const juce::File& f)
{
    juce::MemoryBlock data;
    // 44 bytes are the smallest usual WAV header, so the fixed positions read just below exist.
    if (! f.loadFileAsData (data) || data.getSize() < 44)
        return false;
    const auto* b = static_cast<const juce::uint8*> (data.getData());
    // Puts the number together byte by byte, lowest first as WAV stores it, so the result does not
    // depend on the machine's byte order or on alignment.
    auto u32 = [&] (size_t at) { return (juce::uint32) b[at] | (juce::uint32) b[at + 1] << 8 | (juce::uint32) b[at + 2] << 16 | (juce::uint32) b[at + 3] << 24; };
    // The size field of a RIFF file leaves out its own 8 leading bytes, hence the + 8. A file cut
    // short or with an unfinished header fails here.
    if (std::memcmp (b, "RIFF", 4) != 0 || std::memcmp (b + 8, "WAVE", 4) != 0 || u32 (4) + 8 != data.getSize())
        return false;
    bool fmt24 = false, dataOk = false;
    // Chunks follow the 12-byte header, each with a 4-byte name and a 4-byte size. They are
    // searched by name, so extra chunks do no harm.
    for (size_t at = 12; at + 8 <= data.getSize();)
    {
        const auto size = u32 (at + 4);
        // The chunk's content starts at + 8; the channel count is 2 bytes into it and the bits per
        // sample 14, which gives + 10 and + 22. Stereo at 24 bits is required.
        if (std::memcmp (b + at, "fmt ", 4) == 0)
            fmt24 = (b[at + 22] | b[at + 23] << 8) == 24 && (b[at + 10] | b[at + 11] << 8) == 2;
        if (std::memcmp (b + at, "data", 4) == 0)
            dataOk = size > 0 && at + 8 + size <= data.getSize();
        // RIFF pads chunks to an even length without counting the pad byte in the size: a chunk of
        // 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return fmt24 && dataOk;
}

// Every note-on of the file's track has its note-off.
int matchedMidiPairs (const juce::File& f)
{
    auto in = f.createInputStream();
    juce::MidiFile m;
    // -1 stands for a file that cannot be read or has no track, which no expected number of pairs
    // can equal.
    if (in == nullptr || ! m.readFrom (*in) || m.getNumTracks() < 1)
        return -1;
    // A copy, because pairing the events changes the sequence and the file hands out its tracks as
    // const.
    juce::MidiMessageSequence seq (*m.getTrack (0));
    seq.updateMatchedPairs();
    int pairs = 0;
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto* e = seq.getEventPointer (i);
        if (e->message.isNoteOn())
        {
            // A single note without its end fails the whole file, as it would hang when played.
            if (e->noteOffObject == nullptr)
                return -1;
            ++pairs;
        }
    }
    return pairs;
}

// An export tile pressed and released in place writes its file into the drag folder and reveals it
// once. The MIDI tile is tested first, then the WAV tile.
TEST_F (TileBarTest, ClickingAnExportTileWritesIntoTheDragFolderAndReveals)
{
    const auto midiAt = juce::Point<float> (600.0f, 60.0f);
    bar->mouseDown (qltest::mouseAt (*bar, midiAt, midiAt));
    bar->mouseDrag (qltest::mouseAt (*bar, midiAt.translated (5.0f, 0.0f), midiAt)); // under the threshold
    bar->mouseUp (qltest::mouseAt (*bar, midiAt.translated (5.0f, 0.0f), midiAt));

    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (dragsStarted, 0);
    const auto midi = revealed[0];
    EXPECT_EQ (midi.getParentDirectory(), ql::dragFolder());
    EXPECT_EQ (midi.getFileExtension(), ".mid");
    // The idea has three notes, so three complete pairs are expected.
    EXPECT_EQ (matchedMidiPairs (midi), 3);
    // The release must also disarm the tile, or a later movement could still start its export.
    EXPECT_EQ (bar->armedExport, 0);

    click ({ 700.0f, 60.0f });
    ASSERT_EQ (revealed.size(), 2);
    EXPECT_EQ (revealed[1].getFileExtension(), ".wav");
    EXPECT_TRUE (wavParses (revealed[1]));
    EXPECT_TRUE (p->undoStack.empty());
    EXPECT_EQ (changes, 0);
}

TEST_F (TileBarTest, DraggingAnExportTileWritesOnceAndDragsTheFile)
{
    const auto at = juce::Point<float> (700.0f, 60.0f);
    bar->mouseDown (qltest::mouseAt (*bar, at, at));
    // A diagonal movement of 4 and 4 is 5.66 pixels long. Rounded to 6 it starts a drag, while the
    // 5 pixels of the click test do not.
    bar->mouseDrag (qltest::mouseAt (*bar, at.translated (4.0f, 4.0f), at)); // 5.66 rounds to 6
    ASSERT_EQ (dragsStarted, 1);
    const juce::File wav (draggedFiles[0]);
    EXPECT_TRUE (wavParses (wav));
    EXPECT_EQ (wav.getParentDirectory(), ql::dragFolder());
    const auto written = wav.getLastModificationTime();

    // With the file gone, a second write during the same drag would bring it back and be noticed
    // below.
    wav.deleteFile();
    bar->mouseDrag (qltest::mouseAt (*bar, at.translated (40.0f, 0.0f), at));
    bar->mouseUp (qltest::mouseAt (*bar, at.translated (40.0f, 0.0f), at));
    EXPECT_EQ (dragsStarted, 1);
    EXPECT_FALSE (wav.exists()); // not written a second time
    // The release at the end of a drag must not be taken for a click as well.
    EXPECT_TRUE (revealed.isEmpty());
    juce::ignoreUnused (written);
}

TEST_F (TileBarTest, StemsDragEveryTrackFileAndRevealTheFirstOnClick)
{
    // Each track exports its active idea, so the new idea at index 1 also has to be made the
    // active one.
    idea (5, 1) = clip (1, { note (48, 0.0, 2.0) });
    p->session.tracks[5].act = 1;
    p->session.tracks[2].mute = true;

    juce::StringArray dragged;
    // Replaces the function that passes several files to the desktop. It refers to a local list,
    // so it is taken out again right after the drag, before that list can go out of scope.
    TileBar::dragFilesOut() = [&dragged] (const juce::StringArray& paths, juce::Component*)
    {
        dragged = paths;
        return true;
    };
    const auto at = juce::Point<float> (810.0f, 30.0f);
    qltest::drag (*bar, at, { at.translated (0.0f, 10.0f) });
    TileBar::dragFilesOut() = nullptr;

    ASSERT_EQ (dragged.size(), 2); // tracks 0 and 5; the drums are muted
    for (const auto& path : dragged)
        EXPECT_TRUE (wavParses (juce::File (path))) << path;
    EXPECT_TRUE (revealed.isEmpty());

    // With the drums and track 5 both muted, track 0 is the one left, and its file is what the
    // click reveals.
    p->session.tracks[5].mute = true;
    click (at);
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_TRUE (wavParses (revealed[0]));
}

// An unused idea gives no file for either the MIDI or the WAV tile, so neither a click nor a drag
// well past the threshold may reach the desktop.
TEST_F (TileBarTest, EmptyIdeaExportsNothingAndStartsNoDrag)
{
    select (3, 1);
    for (auto x : { 600.0f, 700.0f })
    {
        const juce::Point<float> at (x, 60.0f);
        click (at);
        qltest::drag (*bar, at, { at.translated (20.0f, 0.0f) });
    }
    EXPECT_TRUE (revealed.isEmpty());
    EXPECT_EQ (dragsStarted, 0);
}

TEST_F (TileBarTest, ExportMenu)
{
    click ({ 800.0f, 80.0f });
    ASSERT_EQ (shownMenus.size(), 1u);
    const auto items = lastMenuItems();
    // Header, three exports, separator and the folder entry. The separator takes index 4, which is
    // why the item with id 4 is found at index 5.
    ASSERT_EQ (items.size(), 6u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "EXPORTAR (WAV 24 bit + MIDI)");
    EXPECT_EQ (items[1].id, 1);
    EXPECT_EQ (items[1].text, "Solo esta idea");
    EXPECT_EQ (items[2].text, "Toda la pista (las 4 ideas)");
    EXPECT_EQ (items[3].text, "Todo (stems + MIDI de las 6 pistas)");
    EXPECT_EQ (items[5].id, 4);
    EXPECT_EQ (items[5].text, "Abrir carpeta de exportados");

    // Dismissed: nothing.
    menuResult (0);
    EXPECT_TRUE (revealed.isEmpty());

    // The whole track: ideas 1 and 3 used give four files in one dated folder.
    idea (0, 0).used = false;
    idea (0, 1) = clip (1, { note (60, 0.0, 1.0) });
    idea (0, 3) = clip (1, { note (67, 0.0, 1.0) });
    // The space in the name has to come out as an underscore in the folder's name.
    p->session.name = "MI TEMA";
    menuResult (2);
    ASSERT_EQ (revealed.size(), 1);
    const auto folder = revealed[0];
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getParentDirectory(), ql::exportsFolder());
    EXPECT_TRUE (folder.getFileName().startsWith ("MI_TEMA_"));
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    // Two used ideas, a WAV and a MIDI file each; the ideas not in use add nothing.
    ASSERT_EQ (files.size(), 4);
    int wavs = 0, mids = 0;
    for (const auto& f : files)
    {
        if (f.hasFileExtension ("wav")) { ++wavs; EXPECT_TRUE (wavParses (f)); }
        if (f.hasFileExtension ("mid")) { ++mids; EXPECT_EQ (matchedMidiPairs (f), 1); }
    }
    EXPECT_EQ (wavs, 2);
    EXPECT_EQ (mids, 2);

    // The exports folder itself.
    click ({ 800.0f, 80.0f });
    // Opens the exports folder itself and writes nothing, so the count of reveals grows by one.
    menuResult (4);
    ASSERT_EQ (revealed.size(), 2);
    EXPECT_EQ (revealed[1], ql::exportsFolder());
    EXPECT_EQ (changes, 0);
}

TEST_F (TileBarTest, MenuAnswerAfterTheBarIsGoneIsIgnored)
{
    click ({ 800.0f, 80.0f });
    // The menu's callback is still held by the fixture when the bar is destroyed, so answering it
    // must neither touch the bar nor export.
    bar.reset();
    menuResult (1);
    EXPECT_TRUE (revealed.isEmpty());
}

// Writes a picture for each of nine pairs of mode and theme, then compares note mode and mixer by
// pixels.
TEST_F (TileBarTest, PaintingsPerModeAndTheme)
{
    idea (0, 0).edit.ta = 0.25f;
    idea (0, 0).edit.fi = 0.1f;
    for (int theme : { 0, 1, 2 })
    {
        qlui::applyThemePreset (ui.theme, theme, false);
        for (int mode : { 0, 1, 2 })
        {
            ui.mode = mode;
            ui.tool = 1;
            const auto image = qltest::paintComponent (*bar, ui.theme.backdrop);
            EXPECT_TRUE (qltest::writePng (image, "tilebar-mode" + juce::String (mode) + "-theme" + juce::String (theme) + ".png"));
        }
    }
    // The mixer hint replaces the tiles; the export tiles stay.
    ui.mode = 0;
    const auto notes = qltest::paintComponent (*bar, ui.theme.backdrop);
    ui.mode = 2;
    const auto mixer = qltest::paintComponent (*bar, ui.theme.backdrop);
    // The pictures are twice the bar's size: 1064 is 2 * 532, the end of the tiles, and 1080 is 2
    // * 540, the start of the export tiles. The left part must differ, the right part must match
    // exactly.
    EXPECT_GT (qltest::differingPixels (notes.getClippedImage ({ 0, 0, 1064, 240 }), mixer.getClippedImage ({ 0, 0, 1064, 240 })), 1000);
    EXPECT_EQ (qltest::differingPixels (notes.getClippedImage ({ 1080, 0, 620, 240 }), mixer.getClippedImage ({ 1080, 0, 620, 240 })), 0);
}
} // namespace

namespace
{
// Runs all six note actions one after the other on the same idea and then takes them all back.
TEST_F (TileBarTest, EachNoteActionIsOneUndoStep)
{
    struct Case { int tile, step; };
    for (const auto& c : { Case { 3, 0 }, Case { 4, 0 }, Case { 5, 1 }, Case { 5, -1 }, Case { 6, 1 }, Case { 6, -1 } })
    {
        const auto before = p->undoStack.size();
        changes = 0;
        clickTile (c.tile, c.step);
        EXPECT_EQ (p->undoStack.size(), before + 1) << c.tile << " " << c.step;
        EXPECT_EQ (changes, 1);
    }
    // Undoing them all gives the notes back.
    const auto original = clip (1, { note (64, 1.0, 0.5), note (60, 0.0, 1.0), note (126, 2.0, 0.5) }).notes;
    // One undo for each action above; an action that recorded two steps or none would leave other
    // notes here.
    for (int i = 0; i < 6; ++i)
        p->undo();
    ASSERT_EQ (idea (0, 0).notes.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i)
    {
        // Compared by index, so the undo also has to bring back the list's first order, in which
        // the note at beat 1 comes before the one at beat 0.
        EXPECT_EQ (idea (0, 0).notes[i].pitch, original[i].pitch);
        EXPECT_DOUBLE_EQ (idea (0, 0).notes[i].start, original[i].start);
    }
}
} // namespace

// The menu opens against the EXPORT card wherever the bar sits and however the face is scaled.
TEST_F (TileBarTest, ExportMenuOpensAgainstTheExportCard)
{
    juce::Component face;
    face.setBounds (0, 0, 1248, 900);
    face.addAndMakeVisible (*bar);
    bar->setBounds (376, 780, 856, 120);
    for (float scale : { 1.0f, 0.5f })
    {
        face.setTransform (juce::AffineTransform::scale (scale));
        // The click is given in the bar's own coordinates, so the scaling does not move it off the
        // card.
        click ({ 800.0f, 80.0f });
        ASSERT_EQ (menuAreas.size(), shownMenus.size());
        // The card lies at 788, 62 in the bar and measures 62 by 50. With the bar's position added
        // that is 1164, 842, and at half scale 582, 421 with 31 by 25.
        const auto card = juce::Rectangle<float> (376.0f + 788.0f, 780.0f + 62.0f, 62.0f, 50.0f) * scale;
        EXPECT_EQ (menuAreas.back(), card.getSmallestIntegerContainer()) << scale;
    }
    // The parent is local and goes before the bar, which the fixture owns, so the bar is taken out
    // of it first.
    face.removeChildComponent (bar.get());
}
