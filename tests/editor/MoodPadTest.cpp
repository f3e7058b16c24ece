/*
 * Drives the mood pad with synthetic mouse events and reads the results from the two parameters it
 * controls, the gestures they report, its trail and its painted picture. The fixture hangs one
 * counting listener on each parameter, so a test acts on the pad first and then asks the counters
 * whether every begun gesture was ended. Fixed cases cover a drag, a double click, the trail
 * length, the margins and painting. A seeded random run then tries event orders that the fixed
 * cases leave out.
 */
#include "tests/editor/SliceEditorSupport.h"

#include "editor/panels/MoodPad.h"

namespace
{
// Counts the gestures a host would record, and notices a gesture begun twice or ended unbegun.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++begins;
            // The flag is sticky because the totals alone can hide a bad order: begin, begin, end,
            // end leaves open at 0 and begins equal to ends.
            if (++open > 1)
                broken = true;
        }
        else
        {
            ++ends;
            if (--open < 0)
                broken = true;
        }
    }
    int begins = 0, ends = 0, open = 0, values = 0;
    bool broken = false;
};

struct MoodPadTest : qltest::PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        pad = std::make_unique<qlui::MoodPad> (&ui);
        pad->setBounds (0, 0, 288, 150);
        mx = p->parameters.getParameter ("moodx");
        my = p->parameters.getParameter ("moody");
        mx->addListener (&cx);
        my->addListener (&cy);
    }
    void TearDown() override
    {
        // The parameters hold plain pointers to the counters, which are members of this fixture,
        // so they are detached while the parameters still exist.
        mx->removeListener (&cx);
        my->removeListener (&cy);
        // The pad was given the address of ui, so it goes before the base fixture is torn down.
        pad.reset();
        PanelFixture::TearDown();
    }

    juce::MouseEvent at (juce::Point<float> pos, juce::Point<float> down, int clicks = 1)
    {
        return qltest::mouseAt (*pad, pos, down, {}, clicks);
    }

    void expectBalanced (const char* what)
    {
        for (auto* c : { &cx, &cy })
        {
            EXPECT_FALSE (c->broken) << what;
            EXPECT_EQ (c->open, 0) << what;
            EXPECT_EQ (c->begins, c->ends) << what;
        }
    }

    std::unique_ptr<qlui::MoodPad> pad;
    juce::AudioProcessorParameter* mx = nullptr;
    juce::AudioProcessorParameter* my = nullptr;
    GestureCounter cx, cy;
};

TEST_F (MoodPadTest, PressDragAndReleaseIsOneGesturePerParameter)
{
    // Inverse of the pad's mapping: 8 pixels of margin on each side of 288 x 150 leave 272 x 134,
    // and y grows upward. The point (76, 41.5) therefore stands for 0.25 and 0.75.
    const juce::Point<float> a (8.0f + 272.0f * 0.25f, 142.0f - 134.0f * 0.75f);
    pad->mouseDown (at (a, a));
    EXPECT_NEAR (mx->getValue(), 0.25f, 1e-3f);
    EXPECT_NEAR (my->getValue(), 0.75f, 1e-3f);
    for (int i = 1; i <= 5; ++i)
        pad->mouseDrag (at (a.translated (10.0f * (float) i, 0.0f), a));
    pad->mouseUp (at (a.translated (50.0f, 0.0f), a));

    EXPECT_EQ (cx.begins, 1);
    EXPECT_EQ (cy.begins, 1);
    expectBalanced ("drag");
    // The press and five drags all move the parameters, yet the whole gesture is reported as one
    // change.
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (p->undoStack.empty()); // the pad leaves no undo step
    EXPECT_NEAR (mx->getValue(), (a.x + 50.0f - 8.0f) / 272.0f, 1e-3f); // the parameters step by 0.001
}

// JUCE sends a double click as down, up, down, double-click, up.
TEST_F (MoodPadTest, DoubleClickSequenceKeepsGesturesPaired)
{
    const juce::Point<float> a (200.0f, 40.0f);
    pad->mouseDown (at (a, a));
    pad->mouseUp (at (a, a));
    pad->mouseDown (at (a, a, 2));
    pad->mouseDoubleClick (at (a, a, 2));
    pad->mouseUp (at (a, a, 2));

    expectBalanced ("double click");
    // One begin for each press: the double click arrives while the second press is still open and
    // must join that gesture instead of starting a third.
    EXPECT_EQ (cx.begins, 2);
    // The presses at (200, 40) set about 0.71 and 0.76. The double click replaces them with 0.5
    // and 0.6, and the release at the same spot must not write the pressed values back.
    EXPECT_FLOAT_EQ (mx->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (my->getValue(), 0.6f);
    EXPECT_TRUE (pad->trail.empty());

    // A double click on its own is a gesture of its own; a stray release ends nothing.
    pad->mouseDoubleClick (at (a, a, 2));
    pad->mouseUp (at (a, a));
    expectBalanced ("alone");
    EXPECT_EQ (cx.begins, 3);
}

TEST_F (MoodPadTest, TrailKeepsTheLastEightyPointsAndPressesClearIt)
{
    const juce::Point<float> a (20.0f, 20.0f);
    pad->mouseDown (at (a, a));
    for (int i = 0; i < 100; ++i)
        pad->mouseDrag (at ({ 10.0f + (float) i * 2.5f, 70.0f }, a));
    pad->mouseUp (at ({ 250.0f, 70.0f }, a));

    ASSERT_EQ (pad->trail.size(), 80u);
    // 101 points in all: the press and 100 drags; the first 21 were dropped.
    EXPECT_FLOAT_EQ (pad->trail.front().x, 10.0f + 20.0f * 2.5f);
    // The release at x 250 adds no point, so the last one is still the final drag, at 257.5.
    EXPECT_FLOAT_EQ (pad->trail.back().x, 10.0f + 99.0f * 2.5f);

    pad->mouseDown (at (a, a));
    // Only the new press's own point is left.
    EXPECT_EQ (pad->trail.size(), 1u);
    pad->mouseUp (at (a, a));
    expectBalanced ("trail");
}

TEST_F (MoodPadTest, MarginsGiveTheEdgeValues)
{
    struct Case { juce::Point<float> press; float x, y; juce::Point<float> trail; };
    // Presses outside the inner area are pulled to its nearest edge, for the value and the trail
    // point alike. In the last case x -40 becomes 8, and y 75 gives (142 - 75) / 134 = 0.5.
    for (const auto& c : { Case { { 2.0f, 3.0f }, 0.0f, 1.0f, { 8.0f, 8.0f } },
                           Case { { 286.0f, 149.0f }, 1.0f, 0.0f, { 280.0f, 142.0f } },
                           Case { { -40.0f, 75.0f }, 0.0f, 0.5f, { 8.0f, 75.0f } } })
    {
        pad->mouseDown (at (c.press, c.press));
        pad->mouseUp (at (c.press, c.press));
        EXPECT_FLOAT_EQ (mx->getValue(), c.x);
        EXPECT_FLOAT_EQ (my->getValue(), c.y);
        ASSERT_EQ (pad->trail.size(), 1u);
        EXPECT_FLOAT_EQ (pad->trail[0].x, c.trail.x);
        EXPECT_FLOAT_EQ (pad->trail[0].y, c.trail.y);
    }
    expectBalanced ("margins");
}

TEST_F (MoodPadTest, PuckFollowsTheParametersAndPaints)
{
    mx->setValueNotifyingHost (0.0f);
    my->setValueNotifyingHost (1.0f);
    // The parameters were set without the mouse, so the puck must be worked out from their values:
    // 0 and 1 are the top left corner of the inner area.
    EXPECT_EQ (pad->puckPosition(), juce::Point<float> (8.0f, 8.0f));

    const juce::Point<float> a (60.0f, 110.0f);
    pad->mouseDown (at (a, a));
    // A sine-shaped drag leaves a curved trail for the pictures below.
    for (int i = 0; i < 40; ++i)
        pad->mouseDrag (at ({ 60.0f + (float) i * 4.0f, 110.0f - 40.0f * std::sin ((float) i * 0.2f) }, a));
    pad->mouseUp (at ({ 216.0f, 80.0f }, a));
    pad->phase = 0.8f;

    for (int theme : { 0, 1, 2 })
    {
        qlui::applyThemePreset (ui.theme, theme, false);
        EXPECT_TRUE (qltest::writePng (qltest::paintComponent (*pad, ui.theme.backdrop),
                                       "moodpad-theme" + juce::String (theme) + ".png"));
    }
    // The orbit moves with the phase.
    const auto before = qltest::paintComponent (*pad, ui.theme.backdrop);
    pad->phase += 1.0f;
    // Theme and trail are the same in both pictures, so the differing pixels come from the phase.
    EXPECT_GT (qltest::differingPixels (before, qltest::paintComponent (*pad, ui.theme.backdrop)), 100);
}
} // namespace

namespace
{
// Any order of presses, drags, releases and double clicks, even ones JUCE would not send, never
// begins a gesture twice nor ends one that was not begun; a final release closes everything.
TEST_F (MoodPadTest, EverySequenceKeepsGesturesBalanced)
{
    // The fixed seed repeats the same sequences, so a run number in a failure message can be
    // reproduced.
    juce::Random r (2024);
    for (int run = 0; run < 200; ++run)
    {
        const int steps = 1 + r.nextInt (12);
        for (int s = 0; s < steps; ++s)
        {
            // The ranges reach a few pixels past the 288 x 150 pad on all sides, so margins and
            // outside points are hit too.
            const juce::Point<float> pos (r.nextFloat() * 300.0f - 6.0f, r.nextFloat() * 160.0f - 5.0f);
            switch (r.nextInt (4))
            {
                case 0: pad->mouseDown (at (pos, pos)); break;
                case 1: pad->mouseDrag (at (pos, pos)); break;
                case 2: pad->mouseUp (at (pos, pos)); break;
                default: pad->mouseDoubleClick (at (pos, pos, 2)); break;
            }
            ASSERT_FALSE (cx.broken) << "run " << run;
            ASSERT_FALSE (cy.broken) << "run " << run;
            ASSERT_LE (cx.open, 1);
        }
        // The steps may stop in the middle of a gesture; this release has to close it, and must do
        // no harm if nothing is open.
        pad->mouseUp (at ({ 10.0f, 10.0f }, { 10.0f, 10.0f }));
        ASSERT_EQ (cx.open, 0) << "run " << run;
        ASSERT_EQ (cy.open, 0) << "run " << run;
    }
    expectBalanced ("random sequences");
    // Guards against an empty success: a pad that began no gestures would pass all the balance
    // checks.
    EXPECT_GT (cx.begins, 100);
}
} // namespace
