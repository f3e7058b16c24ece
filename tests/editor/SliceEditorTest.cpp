/*
 * Sends synthesised mouse events to a slice editor view and checks the edit it works on, the edit
 * stored in the session, the undo stack and the pictures it paints. The fixture puts one four-note
 * idea on track 3, index 2, and the tests aim at points given as fractions of the view's size. A
 * handle drag changes the view's working copy first and reaches the session at the release, as one
 * undo step. Menus are captured by the base fixture, so a test opens one with a press and then
 * answers it through menuResult. Later tests follow an edit into the playback state and count how
 * often the idea is rendered and its waveform redrawn.
 */
#include "tests/editor/SliceEditorSupport.h"

#include "editor/panels/EditorView.h"
#include "processor/AudioEdit.h"

namespace
{
using qltest::clip;
using qltest::note;

// The view fills 0 to W, so a fraction of W is the same fraction of the idea: a press at 0.25 * W
// = 194 lies on a trim start of 0.25.
constexpr float W = 776.0f, H = 314.0f;

// The view keeps a pointer to ui, which lives in the base fixture. As a member of the derived
// struct the view is destroyed first, so the pointer never outlives its target.
struct SliceEditorTest : qltest::PanelFixture
{
    void SetUp() override
    {
        // Has to run first: it creates the processor, points ui at it and installs the menu
        // captures that the lines below and the tests rely on.
        PanelFixture::SetUp();
        idea (3, 2) = clip (1, { note (60, 0.0, 1.0), note (64, 1.0, 1.0), note (67, 2.0, 0.5), note (72, 3.0, 0.75) });
        select (3, 2);
        ui.mode = 1;
        view = std::make_unique<qlui::EditorView> (&ui);
        view->setBounds (0, 0, (int) W, (int) H);
    }

    // Looks the edit up in the session at each call instead of keeping a reference, so it can also
    // be used right after undo() has put an earlier session back.
    ql::ClipEdit& stored() { return idea (3, 2).edit; }

    // Builds an event relative to the view. The down point stays that of the press through a whole
    // drag, since the distance dragged is measured from it.
    juce::MouseEvent at (juce::Point<float> pos, juce::Point<float> down, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        return qltest::mouseAt (*view, pos, down, mods, clicks);
    }

    std::unique_ptr<qlui::EditorView> view;
};

// One case per handle: where the press lands, where the drag ends, and what the edit holds after.
TEST_F (SliceEditorTest, HandleDragsAsATable)
{
    // One row of the table. The drag keeps the height of the press, so toX is enough for its end;
    // check runs twice, on the working copy before the release and on the stored edit after it.
    struct Case
    {
        const char* what;
        std::function<void (ql::ClipEdit&)> before;
        juce::Point<float> press;
        float toX;
        bool alt;
        std::function<void (const ql::ClipEdit&)> check;
    };
    // The height of the press picks the handle: 150 takes a trim edge, 8 or 12 a fade. Trims snap
    // to a quarter of a slice: with the default edit 0.3 * 32 = 9.6 goes to 10/32, with 4 slices
    // 0.3 * 16 = 4.8 goes to 5/16. Fades are measured from the trimmed edge, so with ta = 0.25 a
    // drag to 0.45 gives 0.2; a stretched idea fills the whole width, so there the fade in counts
    // from 0.
    const std::vector<Case> cases = {
        { "trim start snaps to 1/32", [] (ql::ClipEdit&) {}, { 2.0f, 150.0f }, 0.3f * W, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.ta, 10.0f / 32.0f); EXPECT_FLOAT_EQ (e.tb, 1.0f); } },
        { "trim start moves freely with Alt", [] (ql::ClipEdit&) {}, { 2.0f, 150.0f }, 0.3f * W, true,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.ta, 0.3f * W / W); } },
        { "trim start snaps to quarters of 4 slices", [] (ql::ClipEdit& e) { e.sl = 4; }, { 2.0f, 150.0f }, 0.3f * W, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.ta, 5.0f / 16.0f); } },
        { "trim start stops 0.03 before the end", [] (ql::ClipEdit& e) { e.tb = 0.5f; }, { 2.0f, 150.0f }, W + 50.0f, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.ta, 0.47f); } },
        { "trim end stops 0.03 after the start", [] (ql::ClipEdit& e) { e.ta = 0.25f; }, { W - 2.0f, 150.0f }, -30.0f, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.tb, 0.28f); } },
        { "trim end snaps", [] (ql::ClipEdit&) {}, { W - 2.0f, 150.0f }, 0.51f * W, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.tb, 0.5f); } },
        { "trim end at most 1", [] (ql::ClipEdit& e) { e.tb = 0.75f; }, { 0.75f * W, 150.0f }, W + 80.0f, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.tb, 1.0f); } },
        { "fade in from the trim start", [] (ql::ClipEdit& e) { e.ta = 0.25f; }, { 0.25f * W, 8.0f }, 0.45f * W, false,
          [] (const ql::ClipEdit& e) { EXPECT_NEAR (e.fi, 0.2f, 1e-6f); EXPECT_FLOAT_EQ (e.ta, 0.25f); } },
        { "fade in at most half", [] (ql::ClipEdit&) {}, { 3.0f, 12.0f }, W, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.fi, 0.5f); } },
        { "fade in not below 0", [] (ql::ClipEdit& e) { e.ta = 0.5f; e.fi = 0.1f; }, { 0.6f * W, 8.0f }, 0.1f * W, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.fi, 0.0f); } },
        { "stretched fade in counts from 0", [] (ql::ClipEdit& e) { e.ta = 0.5f; e.str = true; }, { 2.0f, 8.0f }, 0.2f * W, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.fi, 0.2f); } },
        { "fade out from the trim end", [] (ql::ClipEdit& e) { e.tb = 0.75f; }, { 0.75f * W, 8.0f }, 0.65f * W, false,
          [] (const ql::ClipEdit& e) { EXPECT_NEAR (e.fo, 0.1f, 1e-6f); } },
        { "fade out at most half", [] (ql::ClipEdit&) {}, { W - 3.0f, 8.0f }, -20.0f, false,
          [] (const ql::ClipEdit& e) { EXPECT_FLOAT_EQ (e.fo, 0.5f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each row starts from a default edit, so nothing set by one row reaches the next.
        ql::ClipEdit start;
        c.before (start);
        stored() = start;
        p->undoStack.clear();
        changes = 0;

        const juce::ModifierKeys mods (c.alt ? juce::ModifierKeys::altModifier : 0);
        view->mouseDown (at (c.press, c.press, mods));
        // Guards the rest of the row: a press that took hold of no handle would make the checks
        // below say nothing about dragging.
        ASSERT_TRUE (view->dragMode >= 11 && view->dragMode <= 14) << view->dragMode;
        // A stop halfway gives the drag two steps, so the single undo step expected below shows
        // that steps are not recorded one by one.
        view->mouseDrag (at ({ (c.press.x + c.toX) / 2.0f, c.press.y }, c.press, mods));
        view->mouseDrag (at ({ c.toX, c.press.y }, c.press, mods));

        // Only the working copy moves until the release.
        EXPECT_FALSE (stored().aon);
        EXPECT_TRUE (p->undoStack.empty());
        c.check (view->workEdit);

        view->mouseUp (at ({ c.toX, c.press.y }, c.press, mods));
        EXPECT_TRUE (stored().aon);
        c.check (stored());
        EXPECT_EQ (p->undoStack.size(), 1u);
        EXPECT_EQ (changes, 1);
        EXPECT_FALSE (view->dragging);
        EXPECT_EQ (view->dragMode, 0);
        // The undo entry holds the session from before the drag, when the audio edit was still
        // off.
        EXPECT_FALSE (p->undoStack.back().tracks[3].clips[2].edit.aon);
    }
}

TEST_F (SliceEditorTest, ClickSelectsASliceWithoutAnEdit)
{
    stored().ta = 0.25f;
    stored().tb = 0.75f;
    // The eight slices divide the trimmed region, not the whole width: 0.25 + 0.5 * 3.5 / 8 =
    // 0.469 of W is the middle of slice 3.
    const juce::Point<float> a (0.25f * W + 0.5f * W * (3.5f / 8.0f), 150.0f);
    view->mouseDown (at (a, a));
    view->mouseUp (at (a, a));
    EXPECT_EQ (ui.selectedSlice, 3);
    EXPECT_TRUE (p->undoStack.empty());
    EXPECT_FALSE (stored().aon);

    // Outside the trimmed region nothing is selected.
    ui.selectedSlice = -1;
    // 0.1 lies left of the trim start at 0.25, so the press belongs to no slice.
    const juce::Point<float> b (0.1f * W, 150.0f);
    view->mouseDown (at (b, b));
    view->mouseUp (at (b, b));
    EXPECT_EQ (ui.selectedSlice, -1);
}

TEST_F (SliceEditorTest, DoubleClickReversesTheSliceInOneStep)
{
    // With nothing trimmed, 5.5 / 8 of the width is the middle of slice 5, counted from 0.
    const juce::Point<float> a (W * 5.5f / 8.0f, 150.0f);
    view->mouseDown (at (a, a));
    view->mouseUp (at (a, a));
    // The second press carries a click count of 2. Together with the first click it must still
    // leave a single undo step.
    view->mouseDown (at (a, a, {}, 2));
    view->mouseDoubleClick (at (a, a, {}, 2));
    view->mouseUp (at (a, a, {}, 2));

    EXPECT_TRUE (stored().reversed[5]);
    EXPECT_TRUE (stored().aon);
    EXPECT_EQ (ui.selectedSlice, 5);
    EXPECT_EQ (p->undoStack.size(), 1u);

    // One undo takes back both the reversed slice and the switch to audio that came with it.
    p->undo();
    EXPECT_FALSE (stored().reversed[5]);
    EXPECT_FALSE (stored().aon);
}

TEST_F (SliceEditorTest, SliceMenuReordersReversesAndRestores)
{
    // The strip of position cells starts at x = 38 and is 132 narrower than the view: 644 wide,
    // 80.5 a cell. The third cell's middle is 38 + 201.25 = 239.25.
    const float stripW = W - 132.0f;
    const juce::Point<float> cell (38.0f + stripW * 2.5f / 8.0f, H - 16.0f);
    view->mouseDown (at (cell, cell));
    view->mouseUp (at (cell, cell));
    ASSERT_EQ (shownMenus.size(), 1u);
    auto items = lastMenuItems();
    ASSERT_EQ (items.size(), 12u); // header, 8 slices, separator, reverse, restore
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, juce::String::fromUTF8 ("POSICI\xc3\x93N 3 TOCA EL CORTE..."));
    EXPECT_EQ (items[1].text, "Corte 1");
    EXPECT_TRUE (items[3].ticked); // position 3 plays slice 3
    EXPECT_FALSE (items[1].ticked);
    EXPECT_EQ (items[10].id, 100);
    EXPECT_EQ (items[10].text, "Reverse");
    EXPECT_EQ (items[11].id, 101);
    EXPECT_EQ (items[11].text, "Orden original (todos)");
    EXPECT_TRUE (p->undoStack.empty());

    // JUCE reports a dismissed popup menu as 0, which must not count as a choice.
    menuResult (0); // dismissed
    EXPECT_TRUE (p->undoStack.empty());
    EXPECT_FALSE (stored().aon);

    view->mouseDown (at (cell, cell));
    // Answers count slices from 1 and ord counts from 0, so answer 6 stores 5. The selection stays
    // on the pressed position 2, not on the slice it now plays.
    menuResult (6);
    EXPECT_EQ (stored().ord[2], 5);
    EXPECT_TRUE (stored().aon);
    EXPECT_EQ (ui.selectedSlice, 2);
    EXPECT_EQ (p->undoStack.size(), 1u);

    view->mouseDown (at (cell, cell));
    EXPECT_TRUE (lastMenuItems()[6].ticked);
    // Reversal belongs to the position: reversed[2] is set although that cell now plays slice 5.
    menuResult (100);
    EXPECT_TRUE (stored().reversed[2]);
    EXPECT_EQ (stored().ord[2], 5);
    EXPECT_EQ (p->undoStack.size(), 2u);

    // Restoring covers all 16 positions, whatever the slice count.
    stored().ord[12] = 3;
    stored().reversed[15] = true;
    view->mouseDown (at (cell, cell));
    menuResult (101);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (stored().ord[k], k);
        EXPECT_FALSE (stored().reversed[k]);
    }
    EXPECT_EQ (p->undoStack.size(), 3u);

    // An answer after the view is gone changes nothing.
    view->mouseDown (at (cell, cell));
    // The callback kept in menuResult outlives the view. Answer 5 would have stored 4 in ord[2];
    // the restored 2 must stay.
    view.reset();
    menuResult (5);
    EXPECT_EQ (stored().ord[2], 2);
}

TEST_F (SliceEditorTest, AudioButtonSwitchesPlaybackInOneStepEach)
{
    const juce::Point<float> b (240.0f, 20.0f); // inside the wider MIDI-mode button only
    view->mouseDown (at (b, b));
    view->mouseUp (at (b, b));
    EXPECT_TRUE (stored().aon);
    EXPECT_EQ (p->undoStack.size(), 1u);

    view->mouseDown (at (b, b)); // the audio-mode button is 210 wide: this misses it
    view->mouseUp (at (b, b));
    EXPECT_TRUE (stored().aon);

    const juce::Point<float> c (100.0f, 20.0f);
    view->mouseDown (at (c, c));
    view->mouseUp (at (c, c));
    EXPECT_FALSE (stored().aon);
    EXPECT_EQ (p->undoStack.size(), 2u);
    // Two hits give two changes; the press that missed the button in between gives none.
    EXPECT_EQ (changes, 2);
}

// What plays after a commit is the idea's render with the committed edit applied to it.
TEST_F (SliceEditorTest, WhatIsHeardIsTheRenderWithTheCommittedEdit)
{
    // The same rate, 44100, is used for the expected render below; with another one the two
    // buffers could not match sample for sample.
    p->prepareToPlay (44100.0, 512);
    const auto render = p->getClipRender (3, 2);
    ASSERT_NE (render, nullptr);
    ASSERT_FALSE (render->peaks.empty());

    // Trim the start, fade out, then reverse slice 6 by a double click.
    qltest::drag (*view, { 2.0f, 150.0f }, { { 0.25f * W, 150.0f } });
    // The release at 0.85 of the width lies 0.15 before the untrimmed end, which becomes the fade
    // out.
    qltest::drag (*view, { W - 3.0f, 8.0f }, { { 0.85f * W, 8.0f } });
    // The slices now share the region from 0.25 to 1, so slice 6 has its middle at 0.25 + 0.75 *
    // 6.5 / 8 = 0.859 of the width.
    const juce::Point<float> s6 (0.25f * W + 0.75f * W * 6.5f / 8.0f, 150.0f);
    view->mouseDown (at (s6, s6, {}, 2));
    view->mouseDoubleClick (at (s6, s6, {}, 2));
    view->mouseUp (at (s6, s6, {}, 2));
    // Trim, fade and reversal are one undo step each.
    ASSERT_EQ (p->undoStack.size(), 3u);

    const auto edit = stored();
    EXPECT_TRUE (edit.aon);
    EXPECT_FLOAT_EQ (edit.ta, 0.25f);
    EXPECT_NEAR (edit.fo, 0.15f, 1e-5f);
    EXPECT_TRUE (edit.reversed[6]);

    // The editor's render is the cached one: the audio edit is not part of its key.
    EXPECT_EQ (p->getClipRender (3, 2), render);

    std::shared_ptr<ql::PlayState> state;
    {
        // Both pointers are read under the lock that guards them. A pending state is the newest
        // one, so it wins over the current one; the shared pointer keeps it alive once the lock is
        // released.
        const juce::SpinLock::ScopedLockType lock (p->playStateSpin);
        state = p->pendingPlayState != nullptr ? p->pendingPlayState : p->currentPlayState;
    }
    ASSERT_NE (state, nullptr);
    const auto& entry = state->tracks[3];
    ASSERT_TRUE (entry.isAudio);
    ASSERT_NE (entry.rendered, nullptr);

    // The edit is applied to this buffer in place, so the copy in raw is taken first, as the
    // measure of what the edit changed.
    auto expected = p->renderClipOffline (3, idea (3, 2), 44100.0, 120.0, false, false);
    const auto raw = expected;
    ql::applyAudioEdit (expected, edit);

    const auto& heard = *entry.rendered;
    ASSERT_EQ (heard.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (heard.getNumSamples(), expected.getNumSamples());
    float worst = 0.0f, changed = 0.0f;
    for (int ch = 0; ch < heard.getNumChannels(); ++ch)
        for (int i = 0; i < heard.getNumSamples(); ++i)
        {
            worst = std::max (worst, std::abs (heard.getSample (ch, i) - expected.getSample (ch, i)));
            changed = std::max (changed, std::abs (raw.getSample (ch, i) - expected.getSample (ch, i)));
        }
    // Exact equality is meant: the same render put through the same edit has to give identical
    // samples. The check after it keeps the test from passing on an edit that does nothing.
    EXPECT_EQ (worst, 0.0f);
    EXPECT_GT (changed, 0.01f); // the edit did change the sound
}

TEST_F (SliceEditorTest, PaintingsPerTheme)
{
    // Trim, fades, a moved slice, a reversed slice and a selection are all set, so each of them
    // has something to show in the pictures. The test checks that the files are written, not what
    // they look like.
    stored().ta = 0.125f;
    stored().tb = 0.875f;
    stored().fi = 0.1f;
    stored().fo = 0.05f;
    stored().ord[1] = 4;
    stored().reversed[3] = true;
    stored().aon = true;
    ui.selectedSlice = 3;
    for (int theme : { 0, 1, 2, 3 })
    {
        qlui::applyThemePreset (ui.theme, theme, false);
        // Drops the view's cached picture, so that it is painted again in the theme just applied.
        view->cacheKey = -1;
        EXPECT_TRUE (qltest::writePng (qltest::paintComponent (*view, ui.theme.backdrop),
                                       "slice-editor-theme" + juce::String (theme) + ".png"));
    }
    stored().aon = false;
    stored().str = true;
    view->cacheKey = -1; // the settings changed behind the session's change counter
    EXPECT_TRUE (qltest::writePng (qltest::paintComponent (*view, ui.theme.backdrop), "slice-editor-midi-stretched.png"));
}
} // namespace

namespace
{
// A drag redraws the view at every step, but the render and its waveform picture are made once.
TEST_F (SliceEditorTest, DragStepsReuseTheRenderAndTheWaveform)
{
    // The first painting makes the render and the waveform picture that the drag must then reuse.
    qltest::paintComponent (*view, ui.theme.backdrop);
    const auto render = p->getClipRender (3, 2);
    const auto waveform = view->waveformCache;
    ASSERT_TRUE (waveform.isValid());

    const juce::Point<float> from (W - 2.0f, 150.0f);
    view->mouseDown (at (from, from));
    juce::Image previous;
    for (int i = 1; i <= 4; ++i)
    {
        // Each step of 40 pixels is wider than a snap of 776 / 32 = 24.25, so the trim end moves
        // every time: to 30, 29, 27 and 25 of 32.
        view->mouseDrag (at ({ W - 40.0f * (float) i, 150.0f }, from));
        const auto frame = qltest::paintComponent (*view, ui.theme.backdrop);
        if (previous.isValid())
        {
            EXPECT_GT (qltest::differingPixels (previous, frame), 100); // the trim handle moved
        }
        previous = frame;
        // Comparing two juce::Image objects asks whether they share the same pixel data, so a
        // waveform redrawn with equal pixels would fail here.
        EXPECT_TRUE (view->waveformCache == waveform);
    }
    view->mouseUp (at ({ W - 160.0f, 150.0f }, from));
    qltest::paintComponent (*view, ui.theme.backdrop);
    EXPECT_EQ (p->getClipRender (3, 2), render);
    EXPECT_TRUE (view->waveformCache == waveform);

    // A theme change lays the waveform's kept shapes again in the new accents.
    const auto shapes = view->waveformLayers[0];
    qlui::applyThemePreset (ui.theme, 2, false);
    p->themeIndex = 2;
    qltest::paintComponent (*view, ui.theme.backdrop);
    EXPECT_FALSE (view->waveformCache == waveform);
    EXPECT_TRUE (view->waveformLayers[0] == shapes);
}
} // namespace

// Each slice cell opens its menu against itself, not the whole view.
TEST_F (SliceEditorTest, SliceMenuOpensAgainstThePressedCell)
{
    // The view sits away from the origin of a parent, so an area given in the view's own
    // coordinates would not match. The parent itself is at 0, 0, so its coordinates serve as
    // screen coordinates.
    juce::Component face;
    face.setBounds (0, 0, 1248, 900);
    face.addAndMakeVisible (*view);
    view->setBounds (376, 400, (int) W, (int) H);
    const float cellW = (W - 132.0f) / 8.0f;
    for (int pos : { 0, 3, 7 })
    {
        const juce::Point<float> press (38.0f + cellW * ((float) pos + 0.5f), H - 16.0f);
        view->mouseDown (at (press, press));
        view->mouseUp (at (press, press));
        ASSERT_EQ (menuAreas.size(), shownMenus.size());
        // For position 3 this is x = 376 + 38 + 241.5 = 655.5 and y = 690, 80.5 by 16, which
        // rounds outwards to 655, 690, 81 by 16.
        const auto cell = juce::Rectangle<float> (376.0f + 38.0f + cellW * (float) pos, 400.0f + H - 24.0f, cellW, 16.0f);
        // The fixture records an area only for menus opened through showMenuWith; one opened
        // through showMenu leaves an empty rectangle here.
        EXPECT_EQ (menuAreas.back(), cell.getSmallestIntegerContainer()) << pos;
        menuResult (0);
    }
    // The parent is local to the test and dies before the view, which belongs to the fixture, so
    // the two are parted first.
    face.removeChildComponent (view.get());
}

namespace
{
// A change answers with the idea's last render; the new one is made once, at the next tick.
TEST_F (SliceEditorTest, AChangeShowsTheLastRenderUntilTheTimerMakesTheNewOne)
{
    qltest::paintComponent (*view, ui.theme.backdrop);
    const auto first = p->getClipRender (3, 2);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (view->waveformRender, first);
    // The size of the processor's render cache serves as a count of the renders made.
    const auto renders = p->clipRenderCache.size();

    // Steps of a tempo drag and a change of sound: each repaints at once, none renders.
    for (int step = 1; step <= 4; ++step)
    {
        p->session.bpm = 120.0 + step;
        if (step == 4)
            p->session.tracks[3].sound.spre = 2;
        // The session is written directly here, so the counter that tells the view of a change has
        // to be moved by hand.
        p->changeCounter.fetch_add (1);
        qltest::paintComponent (*view, ui.theme.backdrop);
        EXPECT_EQ (view->waveformRender, first) << step;
        EXPECT_EQ (p->clipRenderCache.size(), renders) << step;
        EXPECT_TRUE (view->renderDue);
    }

    // The tick renders the latest state once and draws it.
    EXPECT_TRUE (view->renderIfDue());
    // Four changes led to one more render, made from the last tempo and sound.
    EXPECT_EQ (p->clipRenderCache.size(), renders + 1);
    qltest::paintComponent (*view, ui.theme.backdrop);
    const auto latest = p->getClipRender (3, 2);
    EXPECT_NE (latest, first);
    EXPECT_EQ (view->waveformRender, latest);
    // Nothing is due any more, so a second tick makes no render.
    EXPECT_FALSE (view->renderIfDue());
    EXPECT_EQ (p->clipRenderCache.size(), renders + 1);

    // Another idea is never shown with this one's render: it is rendered for its first picture.
    idea (3, 0) = clip (1, { note (48, 0.0, 2.0) });
    select (3, 0);
    p->changeCounter.fetch_add (1);
    // This idea has no earlier render to stand in, so painting makes one at once and leaves
    // nothing for the timer.
    qltest::paintComponent (*view, ui.theme.backdrop);
    EXPECT_EQ (view->waveformRender, p->getClipRender (3, 0));
    EXPECT_FALSE (view->renderDue);
}
} // namespace
