/*
 * Drives the mixer mode of the editor view with made-up mouse events and compares the outcome with
 * positions worked out here from the design's own numbers. The fixture selects a track holding one
 * clip, switches the view to the mixer and gives it a fixed size. A press or drag then travels
 * through the view into the session, where the tests read the track's values, the undo stack and
 * the count of changes. Other tests follow a value on to the audio thread's snapshot, or paint the
 * meters and look at single pixels.
 */
#include "tests/editor/SliceEditorSupport.h"

#include "editor/panels/EditorView.h"

#include <cmath>

namespace
{
using qltest::clip;
using qltest::note;

// The view's size in pixels. Six strips share the width, so a column is about 129.3 wide, and the
// heights below are measured from the top or back from H.
constexpr float W = 776.0f, H = 314.0f;
constexpr float column = W / 6.0f;

// The design geometry of strip i, computed here independently of the view.
float faderX (int i) { return (float) i * column + 6.0f + (column - 12.0f) / 2.0f - 6.0f; }
// Left edge of the controls under the fader, 16 in from the column's edge; innerW takes 16 off
// both sides, leaving about 97.3.
float innerX (int i) { return (float) i * column + 16.0f; }
constexpr float innerW = column - 32.0f;
// The fader's travel: 148 pixels, from y = 40 at the top, 6 dB, down to y = 188, -36 dB. That is
// 42 dB in all, so y = 114, halfway, stands for -15 dB.
constexpr float faderH = H - 166.0f;

// The view is a member of this derived fixture, so it is destroyed before the members of
// PanelFixture, among them the ui it points to.
struct MixerTest : qltest::PanelFixture
{
    void SetUp() override
    {
        // The base set-up has to run first, since the lines after it already use the session and
        // ui. The view is made last, once the idea is selected and mode 2, the mixer, is set.
        PanelFixture::SetUp();
        idea (1, 0) = clip (1, { note (36, 0.0, 1.0) });
        select (1, 0);
        ui.mode = 2;
        view = std::make_unique<qlui::EditorView> (&ui);
        view->setBounds (0, 0, (int) W, (int) H);
    }

    // Takes the present position and the position of the press separately, because a drag event
    // carries both. For a press or a plain click the two are the same.
    juce::MouseEvent at (juce::Point<float> pos, juce::Point<float> down, int clicks = 1)
    {
        return qltest::mouseAt (*view, pos, down, {}, clicks);
    }

    // Looks the track up in the live session at each call, so a read after an undo or a session
    // reset sees the present values.
    ql::Track& track (int i) { return p->session.tracks[(size_t) i]; }

    std::unique_ptr<qlui::EditorView> view;
};

TEST_F (MixerTest, ControlsUnderThePress)
{
    // The control codes are 21 for the fader, 22 for pan, 23 for the reverb send, 24 for the delay
    // send and 0 for a spot in the strip with no control.
    struct Case { juce::Point<float> p; int strip, control; };
    // The points sit just inside or on the edges of the hit areas. The fader answers over 40
    // pixels of width and from y = 32 to 196, a little beyond its travel. Lower edges are
    // exclusive: y = 195.9 still hits the fader and 196 does not.
    for (const auto& c : {
             Case { { faderX (0) + 6.0f, 100.0f }, 0, 21 },
             Case { { faderX (3) - 13.9f, 32.0f }, 3, 21 },
             Case { { faderX (3) + 25.9f, 32.0f + (H - 150.0f) - 0.1f }, 3, 21 },
             Case { { faderX (3) + 6.0f, 32.0f + (H - 150.0f) }, 3, 0 },
             Case { { innerX (5) + 1.0f, H - 94.0f }, 5, 22 },
             Case { { innerX (5) + innerW - 0.1f, H - 72.1f }, 5, 22 },
             Case { { innerX (2) + 40.0f, H - 70.0f }, 2, 23 },
             Case { { innerX (2) + 40.0f, H - 55.0f }, 2, 23 }, // the reverb wins the overlap
             Case { { innerX (2) + 40.0f, H - 54.0f }, 2, 24 },
             Case { { innerX (2) + 40.0f, H - 40.1f }, 2, 24 },
             Case { { innerX (2) + 40.0f, H - 40.0f }, 2, 0 },
             Case { { innerX (4) - 1.0f, H - 60.0f }, 4, 0 },
         })
    {
        // The strip is checked even where the control is 0, since a press there must still find
        // its track.
        EXPECT_EQ (view->mixerStripAt (c.p), c.strip) << c.p.toString();
        EXPECT_EQ (view->mixerControlAt (c.strip, c.p), c.control) << c.p.toString();
    }
    EXPECT_EQ (view->mixerStripAt ({ 3.0f, 100.0f }), -1);           // the gap before strip 0
    EXPECT_EQ (view->mixerStripAt ({ column - 5.0f, 100.0f }), -1);  // between strips
    // x = 100 is well inside strip 0, so here the height alone decides: strips begin at about y =
    // 10 and end before y = 304.
    EXPECT_EQ (view->mixerStripAt ({ 100.0f, 9.9f }), -1);
    EXPECT_EQ (view->mixerStripAt ({ 100.0f, H - 10.0f }), -1);
}

TEST_F (MixerTest, DragsSetValuesWithOneUndoStepPerGesture)
{
    struct Case
    {
        const char* what;
        int strip;
        juce::Point<float> press, to;
        // A function rather than a number, because the cases look at different fields and some
        // allow a tolerance.
        std::function<void (const ql::Track&)> check;
    };
    // Targets far outside the strip check that a drag keeps its control and stops at the end of
    // the range. Pan reads the position across innerW from -1 to 1: three quarters along gives
    // 0.75 * 2 - 1 = 0.5, and 0.03 off the centre becomes 0. The sends start 24 pixels in, and the
    // reverb case ends at another height, which has no effect on the value.
    const std::vector<Case> cases = {
        { "fader top", 0, { faderX (0) + 6.0f, 100.0f }, { faderX (0), -50.0f }, [] (const ql::Track& t) { EXPECT_FLOAT_EQ (t.vol, 6.0f); } },
        { "fader bottom", 0, { faderX (0) + 6.0f, 100.0f }, { faderX (0), 400.0f }, [] (const ql::Track& t) { EXPECT_FLOAT_EQ (t.vol, -36.0f); } },
        { "fader middle", 4, { faderX (4) + 6.0f, 100.0f }, { faderX (4), 40.0f + faderH / 2.0f }, [] (const ql::Track& t) { EXPECT_FLOAT_EQ (t.vol, -15.0f); } },
        { "fader rounds to 0.1 dB", 4, { faderX (4) + 6.0f, 100.0f }, { faderX (4), 40.0f + faderH * 0.3f + 0.37f }, [] (const ql::Track& t) {
              // The extra 0.37 pixel puts the raw value near -6.705 dB, which is no whole tenth,
              // so the first check fails unless the view rounds. The second allows 0.15 around
              // -6.6 to leave room for that offset and the rounding.
              EXPECT_FLOAT_EQ (t.vol * 10.0f, std::round (t.vol * 10.0f)); EXPECT_NEAR (t.vol, 0.7f * 42.0f - 36.0f, 0.15f); } },
        { "pan left", 1, { innerX (1) + 10.0f, H - 84.0f }, { innerX (1) - 100.0f, H - 84.0f }, [] (const ql::Track& t) { EXPECT_FLOAT_EQ (t.pan, -1.0f); } },
        { "pan near the centre snaps", 1, { innerX (1) + 10.0f, H - 84.0f }, { innerX (1) + innerW / 2.0f + 0.03f * innerW / 2.0f, H - 84.0f },
          [] (const ql::Track& t) { EXPECT_FLOAT_EQ (t.pan, 0.0f); } },
        { "pan half right", 1, { innerX (1) + 10.0f, H - 84.0f }, { innerX (1) + innerW * 0.75f, H - 84.0f }, [] (const ql::Track& t) { EXPECT_NEAR (t.pan, 0.5f, 1e-5f); } },
        { "reverb send", 5, { innerX (5) + 30.0f, H - 62.0f }, { innerX (5) + 24.0f + (innerW - 24.0f) * 0.25f, H - 10.0f },
          [] (const ql::Track& t) { EXPECT_NEAR (t.rvb, 0.25f, 1e-5f); } },
        { "delay send full", 3, { innerX (3) + 30.0f, H - 48.0f }, { W + 100.0f, H - 48.0f }, [] (const ql::Track& t) { EXPECT_FLOAT_EQ (t.dly, 1.0f); } },
        { "delay send empty", 3, { innerX (3) + 30.0f, H - 48.0f }, { 0.0f, H - 48.0f }, [] (const ql::Track& t) { EXPECT_FLOAT_EQ (t.dly, 0.0f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh session for each case wipes the clip and the selection too, so both are set
        // again before the undo stack and the change count are emptied.
        p->session = ql::Session();
        idea (1, 0) = clip (1, { note (36, 0.0, 1.0) });
        select (1, 0);
        p->undoStack.clear();
        changes = 0;

        view->mouseDown (at (c.press, c.press));
        // The step is there straight after the press, before the mouse has moved, so it holds the
        // values from before the gesture. The two drags and the release must not add another.
        EXPECT_EQ (p->undoStack.size(), 1u);
        EXPECT_EQ (view->mixerStrip, c.strip);
        // Goes through the halfway point first, so that a gesture has more than one move and a
        // step per move would show up in the count.
        view->mouseDrag (at ((c.press + c.to) / 2.0f, c.press));
        view->mouseDrag (at (c.to, c.press));
        c.check (track (c.strip));
        view->mouseUp (at (c.to, c.press));
        EXPECT_EQ (p->undoStack.size(), 1u);
        EXPECT_EQ (view->mixerStrip, -1);
        EXPECT_EQ (view->dragMode, 0);
        // Counted over press, both drags and release together: the listener hears of the gesture
        // once.
        EXPECT_EQ (changes, 1);
        EXPECT_EQ (p->session.sel, 1); // a control press does not select

        // One undo must bring back the starting values, including what the press itself had
        // already changed. The four fields are compared with a new session, so a control that also
        // touched a neighbour's field would be caught.
        p->undo();
        const ql::Session fresh;
        EXPECT_FLOAT_EQ (track (c.strip).vol, fresh.tracks[(size_t) c.strip].vol);
        EXPECT_FLOAT_EQ (track (c.strip).pan, fresh.tracks[(size_t) c.strip].pan);
        EXPECT_FLOAT_EQ (track (c.strip).rvb, fresh.tracks[(size_t) c.strip].rvb);
        EXPECT_FLOAT_EQ (track (c.strip).dly, fresh.tracks[(size_t) c.strip].dly);
    }
}

TEST_F (MixerTest, AClickSetsTheValueUnderTheMouse)
{
    const juce::Point<float> a (faderX (2) + 6.0f, 40.0f + faderH / 2.0f);
    view->mouseDown (at (a, a));
    view->mouseUp (at (a, a));
    // No drag event was sent, so the press alone has moved the fader to the halfway value.
    EXPECT_FLOAT_EQ (track (2).vol, -15.0f);
    EXPECT_EQ (p->undoStack.size(), 1u);

    // A double click is two presses: two steps, the value where the mouse is, nothing reset.
    view->mouseDown (at (a, a));
    view->mouseUp (at (a, a));
    view->mouseDown (at (a, a, 2));
    view->mouseDoubleClick (at (a, a, 2));
    view->mouseUp (at (a, a, 2));
    EXPECT_FLOAT_EQ (track (2).vol, -15.0f);
    // One step from the single click before, plus one for each of the two presses here.
    EXPECT_EQ (p->undoStack.size(), 3u);
}

TEST_F (MixerTest, APressOutsideTheControlsSelectsTheTrackWithAnUndoStep)
{
    // y = 20 is inside the strip but above the fader's hit area, which begins at 32.
    const juce::Point<float> a (innerX (4) + 10.0f, 20.0f); // the name
    view->mouseDown (at (a, a));
    view->mouseUp (at (a, a));
    EXPECT_EQ (p->session.sel, 4);
    EXPECT_EQ (p->undoStack.size(), 1u);
    EXPECT_EQ (changes, 1); // the selection; track 4 holds no idea, so the release is ignored
    p->undo();
    EXPECT_EQ (p->session.sel, 1);

    // Outside every strip nothing happens at all.
    const juce::Point<float> gap (column - 3.0f, 100.0f);
    view->mouseDown (at (gap, gap));
    view->mouseUp (at (gap, gap));
    // The undo above took the only step off the stack, so it is empty unless the press in the gap
    // added one.
    EXPECT_TRUE (p->undoStack.empty());
}

TEST_F (MixerTest, TheChangeReachesTheAudioThreadsSnapshot)
{
    const juce::Point<float> a (faderX (5) + 6.0f, 100.0f);
    view->mouseDown (at (a, a));
    view->mouseDrag (at ({ a.x, 40.0f + faderH * 0.25f }, a));

    // Picks the state waiting to be taken over if there is one, and otherwise the one in use. Both
    // pointers are shared with the audio thread, so they are read under the spin lock.
    auto snapshot = [this]
    {
        const juce::SpinLock::ScopedLockType lock (p->playStateSpin);
        return p->pendingPlayState != nullptr ? p->pendingPlayState : p->currentPlayState;
    };
    ASSERT_NE (snapshot(), nullptr);
    // Read while the mouse button is still down: the audio must follow the fader during the drag,
    // not only after the release.
    EXPECT_FLOAT_EQ (snapshot()->tracks[5].strip.vol, track (5).vol);
    // A quarter of the way down leaves 0.75 of 42 dB above -36, which is -4.5. The tolerance is
    // half a tenth, for the rounding to 0.1 dB.
    EXPECT_NEAR (track (5).vol, 0.75f * 42.0f - 36.0f, 0.051f);
    view->mouseUp (at ({ a.x, 40.0f + faderH * 0.25f }, a));

    const juce::Point<float> pan (innerX (5) + innerW * 0.9f, H - 84.0f);
    // The drag ends at 0.8 of the inner width, and 0.8 * 2 - 1 = 0.6.
    qltest::drag (*view, pan, { pan.translated (-innerW * 0.1f, 0.0f) });
    EXPECT_NEAR (track (5).pan, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ (snapshot()->tracks[5].strip.pan, track (5).pan);
}

TEST_F (MixerTest, ValueTextsAndMeterLevels)
{
    EXPECT_EQ (qlui::EditorView::faderText (-3.0f), "-3.0 dB");
    EXPECT_EQ (qlui::EditorView::faderText (6.0f), "6.0 dB");
    EXPECT_EQ (qlui::EditorView::faderText (-14.96f), "-15.0 dB");

    // A fader dragged to a hair under 0 dB stores 0, never "-0.0 dB".
    const auto edit = qlui::EditorView::setMixerValueEdit (0, 21, -0.04f);
    edit (p->session);
    EXPECT_EQ (qlui::EditorView::faderText (track (0).vol), "0.0 dB");

    // The level is a share of the meter's height on a decibel scale. Full scale and above give 1,
    // -24 dB gives one half and -50 dB is already at the bottom. Zero and negative peaks have no
    // usable logarithm, so they must come out as 0.
    EXPECT_FLOAT_EQ (qlui::EditorView::meterLevel (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (qlui::EditorView::meterLevel (2.0f), 1.0f);
    EXPECT_FLOAT_EQ (qlui::EditorView::meterLevel (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (qlui::EditorView::meterLevel (-1.0f), 0.0f);
    EXPECT_NEAR (qlui::EditorView::meterLevel (std::pow (10.0f, -24.0f / 20.0f)), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ (qlui::EditorView::meterLevel (std::pow (10.0f, -50.0f / 20.0f)), 0.0f);
}

TEST_F (MixerTest, MetersMoveWithoutASessionChange)
{
    // The fills are drawn over the view's cached picture, at every paint, from the live peaks.
    auto meters = [this]
    {
        // The image starts fully transparent, so a pixel with any alpha was painted by the meters.
        juce::Image image (juce::Image::ARGB, (int) W, (int) H, true);
        juce::Graphics g (image);
        view->paintMixerMeters (g);
        return image;
    };
    for (auto& peak : p->trackPeak)
        peak = 0.0f;
    const auto silent = meters();
    EXPECT_EQ (qltest::differingPixels (silent, juce::Image (juce::Image::ARGB, (int) W, (int) H, true)), 0);

    const int counter = p->changeCounter.load();
    // Six different peaks, 0.1 to 0.6, so a strip showing its neighbour's level would fail the
    // heights below.
    for (int i = 0; i < 6; ++i)
        p->trackPeak[i] = 0.1f * (float) (i + 1);
    const auto loud = meters();
    EXPECT_EQ (p->changeCounter.load(), counter);

    // Each strip's fill stands in its meter column, as tall as the level says.
    for (int i = 0; i < 6; ++i)
    {
        const int x = (int) (faderX (i) + 23.0f);
        const float mu = qlui::EditorView::meterLevel (0.1f * (float) (i + 1));
        // The row just below the fill's upper edge. A level of 0.5 puts the edge at 40 + 148 - 74
        // = 114, so top is 115: that row must be filled, and row 112 must be clear.
        const int top = (int) std::ceil (40.0f + faderH - faderH * mu) + 1;
        EXPECT_GT (loud.getPixelAt (x, top).getAlpha(), 200) << i;
        EXPECT_EQ (loud.getPixelAt (x, top - 3).getAlpha(), 0) << i;
        EXPECT_GT (loud.getPixelAt (x, (int) (40.0f + faderH) - 1).getAlpha(), 200) << i;
        // Six pixels to the right the fill must have ended, which limits its width.
        EXPECT_EQ (loud.getPixelAt (x + 6, top + 5).getAlpha(), 0) << i;
    }

    // The whole view: the meters change, the cached picture under them does not.
    for (auto& peak : p->trackPeak)
        peak = 0.0f;
    const auto quietView = qltest::paintComponent (*view, ui.theme.backdrop);
    // The key is read after a first painting has filled the cache. If it is the same after the
    // second, the picture underneath was not redrawn for the new peaks.
    const auto key = view->cacheKey;
    for (int i = 0; i < 6; ++i)
        p->trackPeak[i] = 0.1f * (float) (i + 1);
    const auto loudView = qltest::paintComponent (*view, ui.theme.backdrop);
    EXPECT_GT (qltest::differingPixels (quietView, loudView), 6 * 8 * 50);
    EXPECT_EQ (view->cacheKey, key);
    EXPECT_EQ (p->changeCounter.load(), counter);
}

TEST_F (MixerTest, PaintingsPerTheme)
{
    track (0).vol = -3.0f;
    track (1).pan = -0.6f;
    track (3).rvb = 0.8f;
    track (4).dly = 0.5f;
    track (5).vol = 6.0f;
    for (int i = 0; i < 6; ++i)
        p->trackPeak[i] = 0.12f * (float) (i + 1);
    for (int theme : { 0, 1, 2, 3 })
    {
        qlui::applyThemePreset (ui.theme, theme, false);
        // Drops the picture cached for the theme before, so the new colours are painted and not an
        // old image.
        view->cacheKey = -1;
        // Only the writing of the file is checked; the images are there to be looked at.
        EXPECT_TRUE (qltest::writePng (qltest::paintComponent (*view, ui.theme.backdrop),
                                       "mixer-theme" + juce::String (theme) + ".png"));
    }
}
} // namespace

namespace
{
// An unused idea: the mixer and the audio view show the empty-idea message and take no mouse.
TEST_F (MixerTest, UnusedIdeaShowsTheMessageAndIgnoresTheMouseInBothModes)
{
    // Slot 3 of the track holds no idea. The piano roll's empty message is painted first as the
    // reference, and the other two modes must match it pixel for pixel.
    select (1, 3);
    ui.mode = 0;
    const auto pianoRoll = qltest::paintComponent (*view, ui.theme.backdrop);
    for (int mode : { 1, 2 })
    {
        ui.mode = mode;
        view->cacheKey = -1;
        const auto image = qltest::paintComponent (*view, ui.theme.backdrop);
        EXPECT_EQ (qltest::differingPixels (image, pianoRoll), 0) << mode;
        qltest::writePng (image, "editor-empty-mode" + juce::String (mode) + ".png");

        // Spots that include a mixer fader and a strip's name, both of which would react if the
        // idea were in use. Each gets a press, a drag, a release and a double click.
        for (auto pos : { juce::Point<float> (faderX (2) + 6.0f, 100.0f), juce::Point<float> (2.0f, 150.0f),
                          juce::Point<float> (100.0f, 20.0f), juce::Point<float> (200.0f, H - 16.0f) })
        {
            view->mouseDown (at (pos, pos));
            view->mouseDrag (at (pos.translated (30.0f, 30.0f), pos));
            view->mouseUp (at (pos.translated (30.0f, 30.0f), pos));
            view->mouseDoubleClick (at (pos, pos, 2));
        }
    }
    // These checks come after both modes, so a single step, menu or change from either would fail
    // them.
    EXPECT_TRUE (p->undoStack.empty());
    EXPECT_TRUE (shownMenus.empty());
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (idea (1, 3).edit.aon);
}
} // namespace
