#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qlui
{
// Everything a press on the face itself (outside its child panels) can start.
enum class FaceAction
{
    none,
    previousSession,
    nextSession,
    saveSession,
    sessionsMenu,
    randomSession,
    undo,
    redo,
    advanced,
    themeSwatch,     // index: theme preset 0..5
    settingsMenu,
    logo,
    promptIdeasMenu,
    promptChip,      // index: chip 0..2
    style,           // index: style 0..11
    keyMenu,
    tempoPress,
    barsMenu,
    scaleToggle,
    followToggle,
    seedMenu,
    seedLockToggle,
    clearReference,
    referenceChooser,
    generate,
    reroll,
    vary,
    fillAll,
    editorMode,      // index: 0 piano roll, 1 audio, 2 mixer
    play,
    solo,
    previousSound,
    nextSound,
    instrumentMenu,
    masterDrag,
    helpMenu
};

struct FaceHit
{
    FaceAction action = FaceAction::none;
    int index = -1;
    juce::Rectangle<float> area; // the rectangle that was hit, in design coordinates

    bool operator== (const FaceHit& o) const { return action == o.action && index == o.index; }
};

// What the hit test needs to know beyond the point.
struct FaceHitState
{
    int designWidth = 1600;
    bool wide = true;
    bool referenceSet = false; // the session holds a reference beat
};

// Maps a press at a design-space point to the action it starts. The areas are tested in a
// fixed order and the first that contains the point wins; only the seed and reference boxes
// look at the right button.
FaceHit hitTestFace (juce::Point<float> p, bool rightButton, const FaceHitState& state);

// Header rectangles shared by the painter and the hit test, so a click lands on what is drawn.
float headerThemeAreaX (int designWidth, bool wide);      // left edge of the theme area
float headerThemeAreaWidth (bool wide);                   // 196 wide, 132 narrow
juce::Rectangle<float> headerAdvancedBounds (int designWidth, bool wide);
juce::Rectangle<float> headerRedoBounds (int designWidth, bool wide);
juce::Rectangle<float> headerUndoBounds (int designWidth, bool wide);
juce::Rectangle<float> headerSwatchHitBounds (int designWidth, int index);
juce::Rectangle<float> headerSettingsBounds (int designWidth);
juce::Rectangle<float> headerLogoBounds (int designWidth);
float sessionBoxX (int designWidth);                      // 0.41 W - 180
juce::Rectangle<float> promptChipArea (int index);
juce::Rectangle<float> styleCellArea (int index);
juce::Rectangle<float> modeTabArea (int index);
juce::Rectangle<float> masterArea (int designWidth);
} // namespace qlui
