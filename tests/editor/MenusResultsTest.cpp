// What each menu's answer does to the session, the parameters and the undo history.
#include "tests/editor/FaceFixture.h"

#include "engine/SessionFiles.h"
#include "processor/Export.h"
#include "editor/QueldEditor.h"

using namespace qltest;

namespace
{
// Gives these tests their own suite name over the shared fixture. An entry in menus is a menu the
// face asked for, and calling its answer with an id plays the part of the user choosing that item.
class MenusResults : public FaceFixture {};
} // namespace

TEST_F (MenusResults, SessionsMenuLoadsDemosAndFilesKeptFromItsOpening)
{
    press (600, 50);
    ASSERT_EQ (menus.size(), 1u);
    // Demo ids are one-based, so answer 4 loads name 3 of the list. The load also refreshes the
    // face's prompt box and counts as one undo step.
    menus.back().answer (4);
    EXPECT_EQ (session().name, ql::demoSessionNames()[3]);
    EXPECT_EQ (face->prompt.getText(), session().prompt);
    EXPECT_EQ (undoSteps(), 1u);

    // Saving turns the session's name into capitals, while the menu row keeps the spelling of the
    // saved name, "Mi Beat".
    ASSERT_TRUE (processor->saveSession ("Mi Beat"));
    EXPECT_EQ (session().name, "MI BEAT");
    press (600, 50);
    const auto rows = lastMenuRows();
    ASSERT_NE (findItem (rows, 100), nullptr);
    EXPECT_EQ (findItem (rows, 100)->text, "Mi Beat");
    // This copy belongs to the second opening, and the answers below go through it, so id 100
    // keeps meaning the first file listed at that moment.
    auto answer = menus.back().answer;

    // A demo is loaded first so that a later load of "MI BEAT" shows in the name. The step count
    // is read after it, leaving answer 101 as the only thing that could change the count.
    processor->loadDemoSession (0);
    const auto steps = undoSteps();
    answer (101);                                  // past the end of the kept list: nothing loads
    EXPECT_EQ (session().name, ql::demoSessionNames()[0]);
    EXPECT_EQ (undoSteps(), steps);
    answer (100);
    EXPECT_EQ (session().name, "MI BEAT");

    answer (901);
    EXPECT_EQ (revealed, juce::StringArray { ql::sessionsFolder().getFullPathName() });
    // Item 900 opens a dialog for the name.
    answer (900);
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs.back().dialog.title, u8 ("Guardar sesión"));
}

TEST_F (MenusResults, KeyBarsTempoAndSeedLeaveOneStepEach)
{
    session().prompt = {};                        // a sad prompt would keep a new progression minor
    // Starts from C major with Auto off, so each of the answers below has something to change.
    session().keyAuto = false;
    session().key = 0;
    session().minor = false;
    // The id holds mode and key together: 109 is minor plus 9, and 207 further down is major plus
    // 7, which is G. Choosing a key also turns Auto off again.
    face->onKeyMenuResult (109);                  // A minor from C major
    EXPECT_EQ (session().key, 9);
    EXPECT_TRUE (session().minor);
    EXPECT_FALSE (session().keyAuto);
    face->onKeyMenuResult (1);
    EXPECT_TRUE (session().keyAuto);
    face->onKeyMenuResult (207);
    EXPECT_EQ (session().key, 7);
    EXPECT_FALSE (session().minor);
    const auto afterKeys = undoSteps();
    EXPECT_EQ (afterKeys, 3u);

    face->onBarsMenuResult (2);
    EXPECT_EQ (session().bars, 2);
    face->onBarsMenuResult (99);                  // the disabled line: nothing
    // A JUCE menu closed without a choice answers 0, so 0 must change nothing and leave no undo
    // step. The tempo menu gets the same check below.
    face->onBarsMenuResult (0);
    EXPECT_EQ (undoSteps(), afterKeys + 1);

    // Style 0 has a tempo of 140, which item 2 copies into the session while turning bpmAuto off.
    session().style = 0;
    face->onTempoMenuResult (2);
    EXPECT_EQ (session().bpm, 140.0);
    EXPECT_FALSE (session().bpmAuto);
    face->onTempoMenuResult (1);
    EXPECT_TRUE (session().bpmAuto);
    face->onTempoMenuResult (1124);
    EXPECT_EQ (session().bpm, 124.0);
    EXPECT_FALSE (session().bpmAuto);
    face->onTempoMenuResult (0);
    // One step from the bars plus three from the tempo answers 2, 1 and 1124 make four; the 0 adds
    // none.
    EXPECT_EQ (undoSteps(), afterKeys + 4);

    face->onSeedMenuResult (1);
    EXPECT_TRUE (session().seedLock);
    EXPECT_EQ (undoSteps(), afterKeys + 5);
    face->onSeedMenuResult (2);
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs.back().dialog.title, "SEED");
    EXPECT_EQ (dialogs.back().dialog.initialText, juce::String (session().seed));
    // The undo takes back the seed lock, which shows that opening the SEED dialog left no step of
    // its own on top of it.
    processor->undo();
    EXPECT_FALSE (session().seedLock);
}

TEST_F (MenusResults, SettingsFlipTheChassisAndMidiOutAndOpenFolders)
{
    processor->setTheme (2, false);
    face->onSettingsMenuResult (1);
    EXPECT_TRUE (processor->invertChassis.load());
    EXPECT_EQ (processor->themeIndex.load(), 2);
    EXPECT_EQ (face->ui.theme.dark, true);        // PLASMA is light; inverted, dark
    // The choice is written at once as theme index, comma, inverted flag: theme 2 inverted gives
    // "2,1".
    EXPECT_EQ (ql::userDataFolder().getChildFile ("tema.txt").loadFileAsString(), "2,1");

    auto* midiOut = processor->parameters.getParameter ("midiout");
    // The starting value is remembered and compared, so the test holds whichever way the parameter
    // begins. Parameter values run from 0 to 1, with 0.5 as the border between off and on.
    const float before = midiOut->getValue();
    face->onSettingsMenuResult (2);
    EXPECT_NE (midiOut->getValue() > 0.5f, before > 0.5f);
    face->onSettingsMenuResult (2);
    EXPECT_EQ (midiOut->getValue() > 0.5f, before > 0.5f);

    face->onSettingsMenuResult (3);
    face->onSettingsMenuResult (4);
    EXPECT_EQ (revealed, (juce::StringArray { ql::exportsFolder().getFullPathName(), ql::sessionsFolder().getFullPathName() }));

    face->onSettingsMenuResult (6);
    EXPECT_EQ (messages.size(), 1);
    face->onSettingsMenuResult (7);               // no such item any more: nothing
    face->onSettingsMenuResult (215);             // no window around this face: nothing
    EXPECT_EQ (messages.size(), 1);
    // Nothing in the settings menu goes through the session's undo history, not even the chassis
    // or MIDI OUT.
    EXPECT_EQ (undoSteps(), 0u);

    face->onHelpMenuResult (4);
    // Id 1 is one of the disabled hints, so only answer 4 adds a message.
    face->onHelpMenuResult (1);
    EXPECT_EQ (messages.size(), 2);
}

TEST_F (MenusResults, InstrumentMenuSetsTheSourceOfTheTrackItWasOpenedFor)
{
    session().sel = 0;
    press (1400, 170);
    ASSERT_EQ (menus.size(), 1u);
    const auto list = processor->soundSourceList (0);
    // list[1] is read below, so the test stops here if the track has fewer than two sources.
    ASSERT_GE (list.size(), 2u);
    session().sel = 3;                            // the selection moves while the menu is open
    menus.back().answer (2);
    EXPECT_EQ (session().tracks[0].sound.spre, list[1].presetIndex);
    EXPECT_EQ (session().tracks[3].sound.spre, 0);
    EXPECT_EQ (undoSteps(), 1u);

    // With one-based ids, size + 1 is the first id past the end. The 0 after it stands for a menu
    // closed without a choice.
    menus.back().answer ((int) list.size() + 1);  // past the list: nothing
    menus.back().answer (0);
    EXPECT_EQ (undoSteps(), 1u);
}

TEST_F (MenusResults, WindowSizeItemsAndAdvancedActOnTheWindowAroundTheFace)
{
    // createEditor hands over ownership, so the unique_ptr deletes the editor at the end of the
    // test. The content pointer comes from that window and must not be used after it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* window = dynamic_cast<QueldEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto* content = window->getContent();

    // The scale is the id less 100, as a percentage: 215 gives 1.15 and 160 gives 0.6.
    content->onSettingsMenuResult (215);
    EXPECT_FLOAT_EQ (window->getScale(), 1.15f);
    content->onSettingsMenuResult (160);
    EXPECT_FLOAT_EQ (window->getScale(), 0.6f);

    // ADVANCED switches the layout; the window changes width and keeps its scale.
    const bool wasWide = content->ui.wide;
    // The button's place depends on the layout, so it is looked up with the layout in force before
    // the click.
    const auto b = qlui::headerAdvancedBounds (content->ui.designWidth, wasWide).getCentre();
    const auto at = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), b,
                                      juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                      0.0f, 0.0f, 0.0f, 0.0f, content, content, juce::Time::getCurrentTime(), b,
                                      juce::Time::getCurrentTime(), 1, false);
    content->mouseDown (at);
    content->mouseUp (at);
    EXPECT_NE (content->ui.wide, wasWide);
    EXPECT_FLOAT_EQ (window->getScale(), 0.6f);
    // At scale 0.6 the wide layout's 1600 becomes 960, and the narrow one's 1248 becomes 748.8,
    // rounded to 749.
    EXPECT_EQ (window->getWidth(), juce::roundToInt ((wasWide ? 1248 : 1600) * 0.6f));
    // The processor has to hear of the deletion while the editor still exists, before the
    // unique_ptr runs.
    processor->editorBeingDeleted (editor.get());
}
