// Presses on the face itself: what each area does to the session, the processor and the
// undo history, the two drags, and the menus each area opens.
#include "tests/editor/FaceFixture.h"

#include "engine/SessionFiles.h"

using namespace qltest;

namespace
{
class ContentMouse : public FaceFixture
{
protected:
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int begins = 0, ends = 0;
    };

    float masterDb() { return processor->parameters.getRawParameterValue ("master")->load(); }
};
} // namespace

TEST_F (ContentMouse, TogglesAndTabsChangeWhatTheyShowWithTheirUndoSteps)
{
    // Transport, solo and editor mode are not undoable.
    processor->prepareToPlay (48000.0, 512);
    press (960, 395);
    EXPECT_TRUE (processor->internalTransport.load());
    press (1000, 395);
    EXPECT_TRUE (processor->soloSelectedTrack.load());
    face->ui.selectedSlice = 3;
    press (520, 395);
    EXPECT_EQ (face->ui.mode, 1);
    EXPECT_EQ (face->ui.selectedSlice, -1);
    EXPECT_EQ (undoSteps(), 0u);

    // The scale and follow toggles and the seed lock each leave one step.
    press (100, 610);
    EXPECT_FALSE (session().scaleOnly);
    press (100, 630);
    EXPECT_FALSE (session().follow);
    press (60, 680);
    EXPECT_TRUE (session().seedLock);
    EXPECT_EQ (undoSteps(), 3u);
    processor->undo();
    EXPECT_FALSE (session().seedLock);

    // The right button on the seed box opens its menu instead.
    press (60, 680, true);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (findItem (lastMenuRows(), 1)->text, "Fijar semilla");
    EXPECT_GE (menus.back().minimumWidth, 180);

    // A theme swatch sets the theme without an undo step.
    const auto steps = undoSteps();
    press (1374, 47);
    EXPECT_EQ (processor->themeIndex.load(), 5);
    EXPECT_EQ (undoSteps(), steps);
}

TEST_F (ContentMouse, PlayStartsOnlyWhileAnAudioStreamRuns)
{
    // No device open: the processor was never prepared, so the play button stays off.
    press (960, 395);
    EXPECT_FALSE (processor->internalTransport.load());

    processor->prepareToPlay (48000.0, 512);
    press (960, 395);
    EXPECT_TRUE (processor->internalTransport.load());

    // The device goes away while it runs: it can still be stopped, but not started again.
    processor->releaseResources();
    press (960, 395);
    EXPECT_FALSE (processor->internalTransport.load());
    press (960, 395);
    EXPECT_FALSE (processor->internalTransport.load());

    processor->prepareToPlay (44100.0, 256);
    press (960, 395);
    EXPECT_TRUE (processor->internalTransport.load());
}

TEST_F (ContentMouse, ReferenceBoxClearsOnlyWithTheRightButtonAndAReference)
{
    press (200, 680, true);                       // no reference: the chooser
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_NE (face->fileChooser, nullptr);

    session().ref = "beat.wav";
    session().grooveOn = true;
    press (200, 680);                             // left: the chooser again
    EXPECT_EQ (choosers.size(), 2u);
    press (200, 680, true);
    EXPECT_TRUE (session().ref.isEmpty());
    EXPECT_FALSE (session().grooveOn);
    EXPECT_EQ (undoSteps(), 1u);
}

TEST_F (ContentMouse, StyleCellDropsAnotherGenreFromThePromptInOneUndoStep)
{
    face->prompt.setText ("trap oscuro", false);
    face->onPromptChanged();
    press (50, 370);                              // CUMBIA (8): row 2, column 0
    EXPECT_EQ (session().style, 8);
    EXPECT_EQ (session().bpm, 96.0);              // standalone: the style's tempo comes along
    EXPECT_EQ (face->prompt.getText(), "oscuro");
    EXPECT_EQ (session().prompt, "oscuro");
    EXPECT_EQ (undoSteps(), 1u);

    processor->undo();
    EXPECT_EQ (session().style, 1);
    EXPECT_EQ (session().prompt, "trap oscuro");

    // Choosing the genre the prompt names keeps the prompt.
    face->prompt.setText ("trap oscuro", false);
    face->onPromptChanged();
    press (50, 310);                              // TRAP
    EXPECT_EQ (face->prompt.getText(), "trap oscuro");

    // With a host tempo the style leaves the tempo alone.
    processor->hostTempoValid.store (true);
    session().bpm = 123.0;
    press (130, 310);                             // REGGAETÓN
    EXPECT_EQ (session().bpm, 123.0);
}

TEST_F (ContentMouse, ChipsAndIdeasWriteThePromptWithoutUndo)
{
    face->prompt.setText ({}, false);
    press (150, 250);                             // "con eco"
    EXPECT_EQ (session().prompt, "con eco");
    face->prompt.setText ("piano triste ", false);
    press (150, 250);
    EXPECT_EQ (session().prompt, "piano triste, con eco");
    EXPECT_EQ (undoSteps(), 0u);

    press (310, 210);
    ASSERT_EQ (menus.size(), 1u);
    const auto promptBox = face->localAreaToGlobal (juce::Rectangle<int> (44, 134, 296, 96));
    EXPECT_EQ (menus.back().screenArea, promptBox);
    menus.back().answer (2);
    EXPECT_EQ (session().prompt, "piano oscuro con acordes largos");
    EXPECT_EQ (face->prompt.getText(), session().prompt);
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (ContentMouse, GenerateWritesIntoThePromptsTrack)
{
    session().sel = 2;
    face->prompt.setText ("piano oscuro con acordes largos", false);
    face->onPromptChanged();
    press (100, 820);
    EXPECT_EQ (session().sel, 3);
    EXPECT_TRUE (session().tracks[3].clips[(size_t) session().tracks[3].act].used);
    EXPECT_EQ (face->ui.flash, 12);
    EXPECT_EQ (undoSteps(), 1u);

    face->prompt.setText ("algo", false);
    face->onPromptChanged();
    session().sel = 1;
    press (100, 820);
    EXPECT_TRUE (session().tracks[1].clips[(size_t) session().tracks[1].act].used);
}

TEST_F (ContentMouse, SessionsAndHistoryButtonsSyncThePrompt)
{
    press (490, 40);                              // previous session
    const auto name = session().name;
    EXPECT_EQ (face->prompt.getText(), session().prompt);
    EXPECT_EQ (undoSteps(), 1u);
    press (980, 45);                              // undo
    EXPECT_NE (session().name, name);
    EXPECT_EQ (face->prompt.getText(), session().prompt);
    press (1020, 45);                             // redo
    EXPECT_EQ (session().name, name);

    // Narrow: the undo area is not there.
    face->setWideLayout (false);
    const auto before = session().name;
    press (700, 45);
    EXPECT_EQ (session().name, before);
}

TEST_F (ContentMouse, TempoDragFollowsThePointerAndAClickOpensTheMenu)
{
    session().bpmAuto = true;
    session().bpm = 95.0;
    drag (190, 440, 410);                         // 30 pixels up
    EXPECT_EQ (session().bpm, 105.0);
    EXPECT_FALSE (session().bpmAuto);
    EXPECT_TRUE (menus.empty());
    drag (190, 440, 2000);
    EXPECT_EQ (session().bpm, 50.0);
    drag (190, 440, -2000);
    EXPECT_EQ (session().bpm, 200.0);
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (face->tempoDragActive || face->tempoDragMoved);

    drag (190, 440, 437);                         // 3 pixels still count as a click
    EXPECT_EQ (session().bpm, 200.0);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_NE (findItem (lastMenuRows(), 1100), nullptr);
    menus.back().answer (1100);
    EXPECT_EQ (session().bpm, 100.0);
    EXPECT_EQ (undoSteps(), 1u);
}

TEST_F (ContentMouse, MasterDragAndDoubleClickEachCloseTheirGesture)
{
    GestureCounter gestures;
    processor->addListener (&gestures);

    drag (1300, 960, 900);                        // 60 pixels up from 0 dB
    EXPECT_NEAR (masterDb(), 6.0f, 1.0e-4f);
    drag (1300, 960, 969);                        // 9 pixels down from 6 dB: 4.5 dB
    EXPECT_NEAR (masterDb(), 4.5f, 1.0e-4f);
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);

    // JUCE's double click comes after the second release (down, up, down, up, double click);
    // delivered before that release instead, it must still leave every gesture closed.
    const auto at = event ({ 1300, 960 });
    for (const bool beforeRelease : { false, true })
    {
        drag (1300, 960, 930);                    // away from the default first
        ASSERT_GT (masterDb(), 1.0f);
        face->mouseDown (at);
        face->mouseUp (at);
        face->mouseDown (at);
        if (beforeRelease)
            face->mouseDoubleClick (event ({ 1300, 960 }, false, 2));
        face->mouseUp (at);
        if (! beforeRelease)
            face->mouseDoubleClick (event ({ 1300, 960 }, false, 2));
        EXPECT_NEAR (masterDb(), 0.0f, 1.0e-4f) << beforeRelease;
        EXPECT_EQ (gestures.begins, gestures.ends) << beforeRelease;
    }
    EXPECT_EQ (undoSteps(), 0u);

    face->mouseDoubleClick (event ({ 700, 960 }, false, 2));   // elsewhere: nothing
    EXPECT_EQ (gestures.begins, gestures.ends);
    processor->removeListener (&gestures);
}

TEST_F (ContentMouse, MenuAreasOpenTheirMenusUnderTheirRectangles)
{
    const struct { float x, y; int id; const char* text; } cases[] = {
        { 600, 50, 900, "Guardar sesi\xc3\xb3n..." },
        { 1410, 40, 2, "MIDI OUT (manda las notas a otros plugins)" },
        { 100, 440, 1, "Auto (escuchar el DAW)" },
        { 300, 440, 8, "8 compases" },
        { 30, 960, 4, "Acerca de QUELD" },
        { 1400, 170, 9001, "Abrir carpeta de TOLMA" },
    };
    for (const auto& c : cases)
    {
        menus.clear();
        press (c.x, c.y);
        ASSERT_EQ (menus.size(), 1u) << c.text;
        const auto rows = lastMenuRows();
        const auto* item = findItem (rows, c.id);
        ASSERT_NE (item, nullptr) << c.text;
        EXPECT_EQ (item->text, u8 (c.text));
        EXPECT_TRUE (menus.back().screenArea.contains (face->localPointToGlobal (juce::Point<int> ((int) c.x, (int) c.y))));
    }

    // The logo opens no web page: an About box with the product, its version and licence.
    press (1500, 45);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("QUELD"));
    EXPECT_TRUE (messages[0].contains (JucePlugin_VersionString));
    EXPECT_TRUE (messages[0].contains ("GPL"));
}
