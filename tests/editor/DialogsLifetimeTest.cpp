// A window closed while a menu, dialog or chooser is open: the face closes what it opened, and
// an answer that still arrives afterwards reaches nothing.
#include "tests/editor/FaceFixture.h"

using namespace qltest;

namespace
{
class DialogsLifetime : public FaceFixture {};
} // namespace

TEST_F (DialogsLifetime, AnswersAfterTheFaceIsGoneReachNothing)
{
    // One of each kind open at once: every menu of the face, both dialogs and the chooser.
    const juce::Point<float> menuAreas[] = { { 600, 50 }, { 1410, 40 }, { 310, 210 }, { 100, 440 }, { 300, 440 },
                                             { 30, 960 }, { 1400, 170 } };
    for (auto p : menuAreas)
        press (p.x, p.y);
    press (60, 680, true);                        // seed menu
    face->mouseDown (event ({ 190, 440 }));       // tempo menu, on release
    face->mouseUp (event ({ 190, 440 }));
    press (780, 45);                              // save dialog
    face->onSeedMenuResult (2);                   // seed dialog
    press (200, 680);                             // chooser
    ASSERT_EQ (menus.size(), 9u);
    ASSERT_EQ (dialogs.size(), 2u);
    ASSERT_EQ (choosers.size(), 1u);

    face.reset();
    EXPECT_EQ (menuDismissals, 1);

    const auto before = processor->session.name;
    const auto steps = processor->undoStack.size();
    for (auto& m : menus)
        for (int id : { 0, 1, 2, 4, 100, 900, 901, 1100, 9001 })
            m.answer (id);
    for (auto& d : dialogs)
        d.answer (1, "42");
    choosers[0] (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    EXPECT_EQ (processor->session.name, before);
    EXPECT_EQ (processor->undoStack.size(), steps);
    EXPECT_TRUE (dialogs.size() == 2u && messages.isEmpty() && revealed.isEmpty());
}

TEST_F (DialogsLifetime, OpenDialogWindowsCloseWithTheFace)
{
    juce::Component::SafePointer<juce::Component> saveWindow, aboutWindow;
    qlui::desktop().showTextDialog = [&] (const qlui::TextDialog&, juce::Component*, std::function<void (int, juce::String)>)
        -> juce::Component* { auto* c = new juce::Component(); saveWindow = c; return c; };
    qlui::desktop().showMessage = [&] (const juce::String&, const juce::String&, juce::Component*)
        -> juce::Component* { auto* c = new juce::Component(); aboutWindow = c; return c; };

    press (780, 45);
    press (1500, 45);
    ASSERT_NE (saveWindow.getComponent(), nullptr);
    ASSERT_NE (aboutWindow.getComponent(), nullptr);
    delete aboutWindow.getComponent();            // one the user closed already is left alone
    EXPECT_EQ (menuDismissals, 0);

    face.reset();
    EXPECT_EQ (saveWindow.getComponent(), nullptr);
    EXPECT_EQ (menuDismissals, 0);                // no menu was open: other windows' menus stay
}

TEST_F (DialogsLifetime, AMenuAnsweredIsNoLongerOpen)
{
    press (300, 440);
    menus.back().answer (0);
    face.reset();
    EXPECT_EQ (menuDismissals, 0);
}
