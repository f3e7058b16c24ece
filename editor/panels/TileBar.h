#pragma once

#include "editor/face/UiContext.h"
#include "engine/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qlui
{
// A change to a note list; with selectedOnly it touches only the notes whose selected flag is set.
using NoteTransform = std::function<void (std::vector<ql::Note>&, bool selectedOnly)>;

// The bar under the editor view: seven edit tiles (note tools in the piano roll, audio-edit
// tools in the audio view), the MIDI, WAV and stems export tiles, and the EXPORT menu.
class TileBar : public juce::Component
{
public:
    explicit TileBar (UiContext* context);
    ~TileBar() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String tileValueText (int tile) const;
    void paintTile (juce::Graphics&, int tile);
    void paintExportTile (juce::Graphics&, juce::Rectangle<float> r, const juce::String& title,
                          const juce::String& subtitle, juce::Colour colour);

    // Applies the transform to the current idea's notes with one undo step.
    void applyNoteTransform (NoteTransform transform);
    static std::function<void (ql::Session&)> noteTransformEdit (int track, int idea, NoteTransform transform);

    static NoteTransform transposeNotes (int semitones);
    static NoteTransform humaniseNotes (float amount);
    static NoteTransform quantiseNotes (double grid);

    // One step of the context's grid through 1/32, 1/16, 1/8 and 1/4.
    void stepGrid (int step);
    static double gridAfterStep (double grid, int step);

    void onExportMenuResult (int result);

    // The tile under a point of the bar (-1 none) and the stepper side: -1 left, +1 right, 0 middle.
    static int tileAt (juce::Point<float> p);
    static int stepAt (int tile, float x);
    static bool tileHasSteppers (int tile);
    // The export tile under a point: 1 MIDI, 2 audio, 3 stems, 0 none.
    static int exportTileAt (juce::Point<float> p);
    static bool exportMenuCardContains (juce::Point<float> p);

    // Starts an external drag of several files (the stems); tests replace it. One file goes
    // through the desktop's drag-out door.
    static std::function<bool (const juce::StringArray& paths, juce::Component* source)>& dragFilesOut();

    UiContext* context;
    int armedExport = 0;
    int highlightTile = 0;
    int highlightTicks = 0;
    bool dragStarted = false;

    static constexpr float tileWidth = 526.0f / 7.0f;

private:
    juce::Array<juce::File> writeArmedExport();
    void applyAudioTile (int tile, int step);
    void applyNoteTile (int tile, int step);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TileBar)
};
} // namespace qlui
