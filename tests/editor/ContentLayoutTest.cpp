// The face: construction, layout, the prompt and knob bindings, value texts and refresh.
#include "tests/editor/FaceTestSupport.h"
#include "editor/face/Content.h"
#include "editor/look/Look.h"

namespace
{
// Owns a processor and a face built on it, with no host and no window. The face is given the
// processor's raw pointer, so the processor is made first and has to outlive it.
struct Face
{
    Face()
    {
        qltest::freshUserData();
        processor = std::make_unique<QueldProcessor>();
        content = std::make_unique<qlui::Content> (processor.get());
    }

    ql::Session& session() { return processor->session; }

    // Declared before content on purpose: members are destroyed in reverse order, so the face goes
    // while the processor it points to still exists.
    std::unique_ptr<QueldProcessor> processor;
    std::unique_ptr<qlui::Content> content;
};
} // namespace

TEST (ContentLayout, NewFaceShowsTheSessionInTheWideLayout)
{
    Face f;
    auto& c = *f.content;
    EXPECT_EQ (c.getWidth(), 1600);
    EXPECT_EQ (c.getHeight(), 1000);
    EXPECT_EQ (c.prompt.getText(), f.session().prompt);
    // Equal counters mean a new face already counts as up to date with the processor, with no
    // change left to pick up.
    EXPECT_EQ (c.lastChangeCount, f.processor->changeCounter.load());
    EXPECT_EQ (c.ui.processor, f.processor.get());
    EXPECT_EQ (c.ui.designWidth, 1600);
    EXPECT_TRUE (c.ui.wide);
    EXPECT_DOUBLE_EQ (c.ui.grid, 0.25);
    EXPECT_FLOAT_EQ (c.ui.humanize, 0.25f);
    EXPECT_EQ (c.ui.selectedSlice, -1);
    EXPECT_TRUE (c.editorView.getWantsKeyboardFocus());

    // Positions are in design units of the 1600 by 1000 face.
    const std::pair<juce::Component*, juce::Rectangle<int>> bounds[] = {
        { &c.trackGrid, { 376, 92, 856, 262 } }, { &c.editorView, { 416, 434, 776, 314 } },
        { &c.tileBar, { 376, 780, 856, 120 } }, { &c.moodPad, { 1268, 592, 288, 150 } },
        { &c.noteCells, { 1268, 774, 288, 46 } }, { &c.prompt, { 60, 146, 266, 58 } },
    };
    for (const auto& [component, rect] : bounds)
        EXPECT_EQ (component->getBounds(), rect) << rect.toString();

    ASSERT_EQ (c.mainKnobs.size(), 4u);
    ASSERT_EQ (c.trackKnobs.size(), 12u);
    const float mainValues[] = { f.session().energy, f.session().cplx, f.session().human, f.session().creat };
    const float mainDefaults[] = { 0.7f, 0.45f, 0.3f, 0.6f };
    // The two arrays above follow the knob order. Knobs sit edge to edge, 74 apart: the last one
    // starts at 44 + 222 = 266.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (c.mainKnobs[(size_t) i]->getBounds(), juce::Rectangle<int> (44 + 74 * i, 496, 74, 90));
        EXPECT_EQ (c.mainKnobs[(size_t) i]->size, 56);
        EXPECT_FLOAT_EQ (c.mainKnobs[(size_t) i]->getValue(), mainValues[i]);
        EXPECT_FLOAT_EQ (c.mainKnobs[(size_t) i]->defaultValue, mainDefaults[i]);
        EXPECT_FALSE ((bool) c.mainKnobs[(size_t) i]->onGestureEnd);
    }
    const auto& track = f.session().tracks[(size_t) f.session().sel];
    // The order here is the index into trackKnobs, which later tests use directly: 2 is rel and 8
    // is rvb.
    const float trackValues[] = { track.cut, track.atk, track.rel, track.drv, track.swg, track.qnt,
                                  track.vr, track.tim, track.rvb, track.dly, track.wid, track.cho };
    const float trackDefaults[] = { 1.0f, 0, 0.35f, 0, 0, 0, 0, 0, 0.18f, 0, 0.5f, 0 };
    for (int i = 0; i < 12; ++i)
    {
        auto& knob = *c.trackKnobs[(size_t) i];
        // Three rows of four: knob 6 falls in column 2, row 1, so at x = 1268 + 144 = 1412 and y =
        // 250 + 114 = 364.
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (1268 + 72 * (i % 4), 250 + 114 * (i / 4), 72, 82));
        EXPECT_EQ (knob.size, 48);
        EXPECT_FLOAT_EQ (knob.getValue(), trackValues[i]);
        EXPECT_FLOAT_EQ (knob.defaultValue, trackDefaults[i]);
        EXPECT_TRUE (knob.isVisible());
    }
    // The literal is split because a hex escape takes every hex digit after it, and the A would
    // become part of \x8d.
    EXPECT_EQ (c.mainKnobs[0]->name, juce::String::fromUTF8 ("ENERG\xc3\x8d" "A"));
    EXPECT_EQ (c.trackKnobs[6]->name, juce::String::fromUTF8 ("VEL \xc2\xb1"));
}

TEST (ContentLayout, NarrowLayoutHidesTheInspectorAndMovesTheHeaderButtons)
{
    Face f;
    auto& c = *f.content;

    struct Row { bool wide; int width; float advanced, redo, undo; };
    // The wide row comes back at the end to check that leaving the narrow layout restores
    // everything. The face loses 352 in width, but the three header buttons move left by only 288.
    for (const auto& row : { Row { true, 1600, 1056, 1012, 970 }, Row { false, 1248, 768, 724, 682 }, Row { true, 1600, 1056, 1012, 970 } })
    {
        c.setWideLayout (row.wide);
        EXPECT_EQ (c.getWidth(), row.width);
        EXPECT_EQ (c.getHeight(), 1000);
        EXPECT_EQ (c.ui.designWidth, row.width);
        EXPECT_EQ (c.advancedButtonBounds(), juce::Rectangle<float> (row.advanced, 29, 128, 36));
        EXPECT_EQ (c.redoButtonBounds(), juce::Rectangle<float> (row.redo, 30, 34, 34));
        EXPECT_EQ (c.undoButtonBounds(), juce::Rectangle<float> (row.undo, 30, 34, 34));
        for (auto& knob : c.trackKnobs)
            EXPECT_EQ (knob->isVisible(), row.wide);
        EXPECT_EQ (c.moodPad.isVisible(), row.wide);
        EXPECT_EQ (c.noteCells.isVisible(), row.wide);
        for (auto& knob : c.mainKnobs)
            EXPECT_TRUE (knob->isVisible());
        EXPECT_TRUE (c.trackGrid.isVisible());
        // Nothing is painted in this test, so this checks that switching layouts does not leave a
        // background image behind.
        EXPECT_FALSE (c.background.isValid());
    }

    // The loop ended in the wide layout. Each chip starts 6 after the previous one ends: 44 + 96 +
    // 6 = 146, then 146 + 80 + 6 = 232.
    EXPECT_EQ (c.promptChipBounds (0), juce::Rectangle<float> (44, 240, 96, 28));
    EXPECT_EQ (c.promptChipBounds (1), juce::Rectangle<float> (146, 240, 80, 28));
    EXPECT_EQ (c.promptChipBounds (2), juce::Rectangle<float> (232, 240, 86, 28));
}

TEST (ContentLayout, KnobValueTexts)
{
    struct Row { int kind; float value; const char* text; };
    // The rows aim at the edges of each format. Kind 2 follows 3 v v + 0.01 seconds: 0.6 gives
    // 1.09 and reads in seconds, while 0.35 gives about 377.5 ms, where float rounding decides the
    // last digit. Kind 6 already reads OFF at 0.004, not just at zero.
    const Row rows[] = {
        { 0, 1.0f, "OPEN" }, { 0, 0.0f, "120" }, { 0, 0.5f, "1.5k" }, { 0, 0.3f, "550" },
        { 1, 0.2f, "100 ms" }, { 1, 0.0f, "0 ms" },
        { 2, 0.35f, "377 ms" }, { 2, 0.0223606788f, "12 ms" }, // 3 (v v) + 0.01 = 0.0115 in float
        { 2, 0.6f, "1.1 s" }, { 2, 0.0f, "10 ms" }, { 2, 1.0f, "3.0 s" },
        { 3, 0.18f, "18%" }, { 3, 0.0f, "0%" },
        { 4, 0.5f, "\xc2\xb1" "19" }, { 5, 0.5f, "\xc2\xb1" "10 ms" },
        { 6, 0.004f, "OFF" }, { 6, 0.2f, "20% 1/8." },
        { 7, 0.5f, "100%" }, { 7, 1.0f, "200%" },
        { 8, 0.0f, "OFF" }, { 8, 0.3f, "30%" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (qlui::Content::trackValueText (row.kind, row.value), juce::String::fromUTF8 (row.text))
            << row.kind << " " << row.value;

    EXPECT_EQ (qlui::Content::sessionValueText (0.45f), "45");
    EXPECT_EQ (qlui::Content::sessionValueText (0.7f), "70");

    Face f;
    // Written straight into the session with no refresh, so the text below is right only if the
    // knob reads the session at the time of the call.
    f.session().tracks[(size_t) f.session().sel].rel = 0.35f;
    EXPECT_EQ (f.content->trackKnobs[2]->getText(), "377 ms");
    EXPECT_EQ (f.content->mainKnobs[1]->getText(), juce::String (juce::roundToInt (f.session().cplx * 100.0f)));
}

TEST (ContentLayout, KnobGesturesLeaveOneUndoStepEach)
{
    Face f;
    auto& c = *f.content;
    auto& knob = *c.mainKnobs[0];
    // Sets a known start. The undo and change counts are taken after it, so they measure the drag
    // alone.
    f.processor->applyEdit ([] (ql::Session& s) { s.energy = 0.7f; }, false);
    const auto undoBefore = f.processor->undoStack.size();
    const int countBefore = f.processor->changeCounter.load();

    // A drag of 40 pixels up: 0.7 to 0.9, in several steps.
    const juce::Point<float> down (37.0f, 60.0f);
    knob.mouseDown (qltest::mouseAt (knob, down, down));
    // Eight moves of 5 pixels. The whole 40 pixels add 0.2, which is 0.005 a pixel or 0.025 a
    // move.
    for (int i = 1; i <= 8; ++i)
        knob.mouseDrag (qltest::mouseAt (knob, { 37.0f, 60.0f - 5.0f * (float) i }, down, {}, 1, true));
    knob.mouseUp (qltest::mouseAt (knob, { 37.0f, 20.0f }, down, {}, 1, true));

    EXPECT_NEAR (f.session().energy, 0.9f, 1.0e-5f);
    EXPECT_EQ (f.processor->undoStack.size(), undoBefore + 1);
    EXPECT_GE (f.processor->changeCounter.load(), countBefore + 8); // every step applied and published
    // The single step has to hold the value from before the first move, not the one before the
    // last.
    f.processor->undo();
    EXPECT_FLOAT_EQ (f.session().energy, 0.7f);

    // Double-click on an inspector knob at 0.8 resets to its default; one undo brings 0.8 back.
    auto& reverb = *c.trackKnobs[8];
    const int sel = f.session().sel;
    // Starts away from the default of 0.18, so that the reset is visible.
    f.processor->applyEdit ([sel] (ql::Session& s) { s.tracks[(size_t) sel].rvb = 0.8f; }, false);
    const auto stepsBefore = f.processor->undoStack.size();
    const juce::Point<float> p (36.0f, 24.0f);
    reverb.mouseDown (qltest::mouseAt (reverb, p, p));
    reverb.mouseUp (qltest::mouseAt (reverb, p, p));
    // The double click arrives while the second press is still held, and its release follows.
    reverb.mouseDown (qltest::mouseAt (reverb, p, p, {}, 2));
    reverb.mouseDoubleClick (qltest::mouseAt (reverb, p, p, {}, 2));
    reverb.mouseUp (qltest::mouseAt (reverb, p, p, {}, 2));
    EXPECT_FLOAT_EQ (f.session().tracks[(size_t) sel].rvb, 0.18f);
    // The sequence adds three steps, yet the newest one holds the state just before the reset,
    // which is why one undo is enough.
    EXPECT_EQ (f.processor->undoStack.size(), stepsBefore + 3);
    f.processor->undo();
    EXPECT_FLOAT_EQ (f.session().tracks[(size_t) sel].rvb, 0.8f);

    // An inspector knob acts on the track selected at the moment of each call.
    const int other = (sel + 1) % 6;
    f.processor->applyEdit ([other] (ql::Session& s) { s.sel = other; }, false);
    reverb.setValue (0.33f);
    EXPECT_FLOAT_EQ (f.session().tracks[(size_t) other].rvb, 0.33f);
    EXPECT_FLOAT_EQ (reverb.getValue(), 0.33f);
}

TEST (ContentLayout, TypingFollowsTheSessionAndReturnComposes)
{
    Face f;
    auto& c = *f.content;
    const auto undoBefore = f.processor->undoStack.size();

    c.prompt.setText ("piano triste", true);
    // The text editor posts its change message instead of calling back at once, so the message
    // loop must run before the session can show the new text.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (f.session().prompt, "piano triste");
    EXPECT_EQ (f.processor->undoStack.size(), undoBefore);

    // Return composes the prompt's track (keys, 3) at its active idea, one undo step.
    const int idea = f.session().tracks[3].act;
    // Note count and seed are kept because a new clip may happen to match the old one in either; a
    // difference in one of them is enough.
    const auto notesBefore = f.session().tracks[3].clips[(size_t) idea].notes.size();
    const int seedBefore = f.session().tracks[3].clips[(size_t) idea].seed;
    ASSERT_TRUE ((bool) c.prompt.onReturnKey);
    // Called directly instead of through a key press, so the test needs no keyboard focus.
    c.prompt.onReturnKey();
    EXPECT_EQ (f.processor->undoStack.size(), undoBefore + 1);
    const auto& clip = f.session().tracks[3].clips[(size_t) idea];
    EXPECT_TRUE (clip.used);
    EXPECT_FALSE (clip.notes.empty());
    EXPECT_TRUE (clip.seed != seedBefore || clip.notes.size() != notesBefore);
    EXPECT_EQ (f.session().sel, 3);
    EXPECT_EQ (c.ui.flash, 12);
    EXPECT_EQ (c.prompt.getText(), "piano triste"); // Return inserts no line break

    // Without focus, a refresh after an undo shows the restored prompt.
    f.processor->applyEdit (qlui::Content::setPromptEdit ("otra cosa"), true);
    // Called by hand, so the check does not depend on when the face would refresh by itself.
    c.refresh();
    EXPECT_EQ (c.prompt.getText(), "otra cosa");
    f.processor->undo();
    c.refresh();
    EXPECT_EQ (c.prompt.getText(), "piano triste");
}

TEST (ContentLayout, DestroyingTheFaceDetachesThePromptLook)
{
    Face f;
    // The look is a member of the face and dies with it, so the prompt has to let go of it during
    // destruction.
    EXPECT_EQ (&f.content->prompt.getLookAndFeel(), &f.content->promptLook);
    EXPECT_TRUE (f.content->prompt.isMultiLine());
    EXPECT_FALSE (f.content->prompt.getReturnKeyStartsNewLine());
    EXPECT_EQ (f.content->prompt.findColour (juce::CaretComponent::caretColourId), f.content->ui.theme.accent3);
    // The cast picks the 8-bit overload of withAlpha over the float one. 0x66 is 102 of 255, or
    // 40% opaque.
    EXPECT_EQ (f.content->prompt.findColour (juce::TextEditor::highlightColourId),
               f.content->ui.theme.accent1.withAlpha ((juce::uint8) 0x66));
    f.content.reset(); // a look-and-feel still in use would assert here
    SUCCEED();
}
