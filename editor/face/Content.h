#pragma once

#include "editor/face/UiContext.h"
#include "editor/face/ContentHitTest.h"
#include "editor/look/Theme.h"
#include "editor/panels/TrackGrid.h"
#include "editor/panels/EditorView.h"
#include "editor/panels/TileBar.h"
#include "editor/panels/MoodPad.h"
#include "editor/panels/NoteCells.h"
#include "editor/widgets/Knob.h"
#include "engine/Session.h"
#include "processor/SoundSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QueldProcessor;
class QueldEditor;

namespace qlui
{
// The prompt editor's look: no background and no outline, so only its text, caret, selection and
// placeholder show over the prompt box the face paints.
class PromptLook : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};

// The whole face of the window, in fixed design coordinates (1600 x 1000 wide, 1248 x 1000
// narrow), scaled as a whole by the window.
class Content : public juce::Component,
                public juce::FileDragAndDropTarget
{
public:
    explicit Content (QueldProcessor* processor);
    ~Content() override;

    // --- mouse, menus, dialogs, drop ---
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The generate action (the KINDRA button, and Return in the prompt).
    void generateFromPrompt();

    // Runs what a press on the face starts (the hit test's answer); the drags continue in
    // mouseDrag and end in mouseUp.
    void runFaceAction (const FaceHit& hit, juce::Point<float> position);

    // Shows a menu under a design-space rectangle; onResult gets the id (0 when dismissed) and
    // runs only while this face exists.
    void showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> designArea, std::function<void (int)> onResult);
    void showSaveSessionDialog();
    void showSeedDialog();
    void showInstrumentLibraryMenu();
    void showTempoMenu();
    void showAboutBox();
    void showAlert (const juce::String& title, const juce::String& message);
    void openReferenceChooser();

    // Result handlers of the menus, dialogs and the chooser.
    void onSessionsMenuResult (int result, const juce::StringArray& sessionFiles);
    void onSettingsMenuResult (int result);
    void onHelpMenuResult (int result);
    void onPromptIdeasMenuResult (int result);
    void onKeyMenuResult (int result);
    void onBarsMenuResult (int result);
    void onTempoMenuResult (int result);
    void onSeedMenuResult (int result);
    void onLibraryMenuResult (int result, const std::vector<ql::SoundSource>& list, int track);
    void onReferenceBeatChosen (const juce::File& file);
    void onSaveSessionDialogResult (int result, const juce::String& name);
    void onSeedDialogResult (int result, const juce::String& text);

    // The prompt editor shows the session's prompt, focused or not.
    void syncPromptText();
    // Sets the prompt editor's text and stores it in the session as typing would (no undo step).
    void setPromptTextAsTyped (const juce::String& text);
    // A style cell: the style with one undo step, and a prompt that named another genre loses it.
    void chooseStyle (int style);
    void appendPromptChip (int chip);

    // Session edits of the face's own actions.
    static std::function<void (ql::Session&)> setSeedLockedEdit (int seed);
    static std::function<void (ql::Session&)> toggleSeedLockEdit();
    static std::function<void (ql::Session&)> setBarsEdit (int bars);
    static std::function<void (ql::Session&)> setTempoEdit (double bpm);
    static std::function<void (ql::Session&)> styleTempoEdit();
    static std::function<void (ql::Session&)> followHostTempoEdit();
    static std::function<void (ql::Session&)> clearReferenceEdit();
    static std::function<void (ql::Session&)> toggleScaleOrFollowEdit (int which);
    static std::function<void (ql::Session&)> setStyleEdit (int style, bool takeTempo);

    // The menus and dialogs this face has open. Destroyed with the face: it closes them, and
    // their answers, which arrive later, find no face to reach.
    struct OpenPopups
    {
        ~OpenPopups();
        int menus = 0;
        juce::Array<juce::Component::SafePointer<juce::Component>> dialogs;
    };
    OpenPopups openPopups;
    // --- end mouse ---
    // --- end mouse ---

    // --- painting ---
    void paint (juce::Graphics&) override;
    void paintFrame (juce::Graphics&);
    void dropFrame(); // the frame is painted again at the next paint
    void paintChassis (juce::Graphics&);      // backdrop and framed panels: the frame's costly part
    void paintChassisPixels (juce::Image&);   // the same into a cleared image of the design size, faster
    void paintFrameDetails (juce::Graphics&); // the rest of the frame, over the chassis

    // The chassis depends on the light or dark chassis and the layout, not on the accents, so the
    // last two rendered are kept: a theme change on the same chassis starts from a copy.
    struct ChassisLayer
    {
        juce::Image image;
        juce::uint32 colours[5] = {};
        bool dark = false, wide = false;
        float scale = 0.0f;
    };
    ChassisLayer chassisLayers[2];
    const juce::Image& chassisLayer (int width, int height, float scale);
    // The areas the painters over the frame draw in, each a union of rectangles: paint skips a
    // painter whose area is outside what is being repainted.
    enum class FacePainter { header, prompt, editorHeader, inspector, footer, meters };
    juce::RectangleList<int> painterArea (FacePainter) const;

    void paintHeaderControls (juce::Graphics&);
    void paintFooter (juce::Graphics&);
    void paintMasterMeter (juce::Graphics&);
    void paintPromptPanel (juce::Graphics&);
    void paintGenerateArea (juce::Graphics&);
    void paintEditorHeader (juce::Graphics&);
    void paintInspector (juce::Graphics&);

    // Texts the painters show, by themselves for testing.
    juce::String footerSummaryText() const;
    juce::String masterValueText() const;
    juce::String editorCaptionText() const;
    juce::String timeDisplayText() const;
    juce::String loopLengthText() const;
    juce::String effectsCounterText() const;
    juce::String selectionCounterText() const;
    static juce::String moodWord (float moodX, float moodY, int promptMood);
    // --- end painting ---

    void resized() override;

    //==============================================================================
    // Theme, layout and refresh
    void applyTheme();
    void themeChanged();
    void setWideLayout (bool wide);
    void refresh();
    void onUiChanged();

    // The timer's work on the face, every 33 ms.
    void tick();

    // The window this face lives in, or null.
    QueldEditor* findEditor() const;

    // Header and prompt rectangles in design coordinates.
    juce::Rectangle<float> promptChipBounds (int index) const;
    juce::Rectangle<float> advancedButtonBounds() const;
    juce::Rectangle<float> redoButtonBounds() const;
    juce::Rectangle<float> undoButtonBounds() const;

    //==============================================================================
    // Knob bindings (index: row of the main or inspector table)
    float getSessionKnob (int index) const;
    void setSessionKnob (int index, float value);
    juce::String sessionKnobText (int index) const;
    float getTrackKnob (int index) const;
    void setTrackKnob (int index, float value);
    juce::String trackKnobText (int index) const;
    void onKnobGestureStart();

    // The value texts by themselves: a main knob's bare number, an inspector knob's by kind (0..8).
    static juce::String sessionValueText (float value);
    static juce::String trackValueText (int kind, float value);

    // Prompt bindings
    void onPromptChanged();
    void onPromptReturn();

    // Session edits
    static std::function<void (ql::Session&)> setSessionParamEdit (int index, float value);
    static std::function<void (ql::Session&)> setTrackParamEdit (int track, int index, float value);
    static std::function<void (ql::Session&)> setPromptEdit (const juce::String& text);

    //==============================================================================
    UiContext ui;
    TrackGrid trackGrid;
    EditorView editorView;
    TileBar tileBar;
    MoodPad moodPad;
    NoteCells noteCells;
    juce::TextEditor prompt;
    PromptLook promptLook;
    std::vector<std::unique_ptr<Knob>> mainKnobs;
    std::vector<std::unique_ptr<Knob>> trackKnobs;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Image logo;
    juce::Image background;
    juce::Image spareFrame; // the dropped frame, until the next one takes its pages
    float backgroundScale = 0.0f;
    int lastChangeCount = -1;
    int lastThemeCode = -1;
    int slowRepaintTicks = 0;
    bool wasPlaying = false;
    bool tempoDragActive = false;
    bool tempoDragMoved = false;
    bool masterDragActive = false;
    double dragStartBpm = 0.0;
    float dragStartY = 0.0f;
    float dragStartMaster = 0.0f;

    // What the last tick asked to repaint, in design coordinates (for measuring the tick).
    juce::RectangleList<int> tickDirty;

    // What the tick last saw in each area it keeps up to date: an area is repainted only when
    // what it shows has changed.
    struct TickShown
    {
        int railLit[2] = { -1, -1 };
        int masterLit = -1;
        int inspectorTrack = -1, inspectorLit = -1;
        int keyCode = -1;
        juce::String footer, time;
        juce::Point<float> puck { -1.0f, -1.0f };
    };
    TickShown tickShown;

    // Lit segments of a rail beside the editor (0 left, 1 right), of the master meter and of the
    // inspector's level bar, counted as their painters light them.
    int railLitSegments (int channel) const;
    int masterLitSegments() const;
    int inspectorLitSegments() const;

private:
    // Repaints an area of the face and notes it in tickDirty.
    void repaintTickArea (juce::Rectangle<int> area);
    // Repaints an area of a child (in its coordinates) and notes it in tickDirty.
    void repaintTickArea (juce::Component& child, juce::Rectangle<int> area);

    // Applies an edit through the edit protocol without an undo step.
    void applyLiveEdit (const std::function<void (ql::Session&)>& edit);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace qlui
