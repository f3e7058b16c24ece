#pragma once

#include "editor/face/UiContext.h"
#include "editor/panels/MovingContour.h"
#include "editor/panels/NoteSprites.h"
#include "engine/Session.h"
#include "processor/ClipRender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class QueldProcessor;

namespace qlui
{
// Where the note editor works: the selected track and its idea `act`, both clamped to range.
struct IdeaRef
{
    int track;
    int idea;
};
IdeaRef currentIdea (const QueldProcessor& processor);

// The idea the note editor works on: idea `act` (clamped to 0..3) of the selected track.
const ql::Clip& currentClip (const QueldProcessor& processor);

// Sorts notes the way every note-editor commit leaves them: by start, equal starts by pitch.
void sortNotesForEditor (std::vector<ql::Note>& notes);

// The melodic row window for a note list, both ends inclusive.
struct PitchWindow
{
    int low = 55, top = 74;
};
PitchWindow melodicRowWindow (const std::vector<ql::Note>& notes);

// The drum grid's lanes for a note list, top row first.
std::vector<int> drumLaneList (const std::vector<ql::Note>& notes);

// The bar's chord as the strip shows it: the session's list, or the tonic of its key when empty.
ql::Chord chordOfBar (const ql::Session& session, int bar);
juce::String chordLabel (const ql::Chord& chord);

// The melodic contour through the notes' centres: three strokes (30, 18 and 9 wide, round
// joints and ends) in the gradient at 1.1 x 0.06, 0.08 and 0.10 opacity; stroked as a path, or,
// for thousands of points, filled through a mask of each stroke's pixels (the same picture
// within a few levels at the rims, at a fraction of the cost).
void paintContour (juce::Graphics& g, const std::vector<juce::Point<float>>& centres, const juce::ColourGradient& grad,
                   bool throughMask);

// One transposition for the chosen notes (the selected ones, or all), limited so the highest
// stays <= 127 and the lowest >= 0.
int transposeDelta (const std::vector<ql::Note>& notes, bool selectedOnly, int delta);

// The note editor under the track grid: piano roll (drum grid on the drum track), audio slice
// editor or mixer, by the context's mode.
class EditorView : public juce::Component
{
public:
    explicit EditorView (UiContext* context);
    ~EditorView() override;

    enum DragMode
    {
        dragNone = 0, dragMove = 2, dragResize = 3, dragLasso = 4, dragVelocity = 5, dragZoom = 9,
        dragTrimStart = 11, dragTrimEnd = 12, dragFadeIn = 13, dragFadeOut = 14,
        dragFader = 21, dragPan = 22, dragReverbSend = 23, dragDelaySend = 24
    };

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    double clipLengthBeats() const;
    double visibleBeatsNow() const;   // V: the zoom limited to the idea's length
    float beatToX (double beat) const;
    double xToBeat (float x) const;
    float rowHeight() const;
    int rowCount() const;
    int rowToPitch (int row) const;
    float rowToY (int row) const;
    int yToRow (float y) const;
    int pitchToRow (int pitch) const; // -1 when the pitch has no row in the window or the lanes
    bool isDrumTrack() const;
    void updatePitchRows (const std::vector<ql::Note>& notes);

    int noteAt (juce::Point<float> p, bool& onRightEdge) const;
    void commitNotes (bool withUndo);
    void setVelocityFromY (juce::Point<float> p);
    void setZoomFromBar (float x);

    void paintPianoRoll (juce::Graphics&);
    void paintBottomStrip (juce::Graphics&, bool chords);
    juce::int64 computeCacheKey() const;

    // The pixels the play head covers now (its trail, glow and line), empty where none is drawn.
    juce::Rectangle<int> playHeadArea() const;
    // Where the play head was and is, for the timer: it repaints those strips, not the view.
    // The area drawn last is kept; the mixer answers its meters that moved.
    juce::RectangleList<int> movedPlayHead();
    juce::Rectangle<int> shownPlayHead;
    bool mixerPlaying = false; // the mixer was last repainted for a running transport
    // The mixer's meter columns whose level moved since the last call, while the transport runs
    // and once after it stops; the levels last asked for are kept (-1: none, so all repaint).
    juce::RectangleList<int> movedMixerMeters();
    juce::Rectangle<int> mixerMeterArea (int strip) const;
    float shownMixerMeters[ql::kNumTracks] = { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };

    // Assigns the notes to one idea's note list.
    static std::function<void (ql::Session&)> setClipNotesEdit (int track, int idea, std::vector<ql::Note> notes);
    void onChordMenuResult (int result, const std::vector<ql::Chord>& candidates, int bar);

    juce::Image backgroundCache;
    juce::int64 cacheKey = -1;
    float cacheScale = 0.0f;
    bool dragging = false;
    int dragSerial = 0;
    UiContext* ctx;
    std::vector<int> drumLanes;
    int lowPitch = 55, topPitch = 76;
    int rowsStamp = -1;
    double scrollBeats = 0.0;
    double visibleBeats = 0.0;
    double lastNoteLength = 0.5;
    std::vector<ql::Note> workNotes;
    std::vector<ql::Note> dragStartNotes;
    ql::ClipEdit workEdit;
    juce::Point<float> downPos;
    int dragMode = 0;
    int dragNote = -1;
    int previewPitch = -1;
    int mixerStrip = -1;
    bool lassoActive = false;
    juce::Rectangle<float> lasso;

    // The frame under the picture (its fill and glow), kept apart from the cache because only
    // the theme and the size change it; frameImageId says for which.
    juce::Image frameImage;
    juce::int64 frameImageId = -1;
    int cacheRedraws = 0; // how often the cached picture was drawn (it keeps its memory)
    // The piano roll paints only the notes a search over their starts finds near the picture;
    // off, every note is tried (the same picture, for comparison). The counts are those of the
    // last picture: notes looked at (by the contour, the bars and the velocity lane together)
    // and note bars drawn.
    bool searchVisibleNotes = true;
    NoteSprites noteSprites; // the note bars' pictures
    MovingContour movingContour; // the contour while notes are dragged
    const juce::Image::BitmapData* cachePixels = nullptr; // the cached picture's pixels while it is drawn
    // What the cached picture was drawn from during a drag: its gesture step and working notes.
    bool drawnWhileDragging = false;
    int drawnSerial = 0;
    std::vector<ql::Note> drawnNotes;
    size_t notesVisited = 0, notesDrawn = 0;
    std::vector<std::pair<int, juce::uint8>> frameEdge; // pixels the frame covers partly: index, coverage

    // --- audio slice editor and mixer ---
    // Edit commands of the audio view, the tool bar and the mixer.
    static std::function<void (ql::Session&)> setClipAudioEdit (int track, int idea, ql::ClipEdit edit);
    static std::function<void (ql::Session&)> audioOffEdit (int track, int idea);
    static std::function<void (ql::Session&)> setMixerValueEdit (int track, int id, float value);

    // Applies the working audio settings, with aon set, as one undo step.
    void commitAudioSettings();
    void onSliceMenuResult (int result);
    void dragMixerControl (const juce::MouseEvent&);
    // The meter fills, drawn over the cached picture at every paint.
    void paintMixerMeters (juce::Graphics&);

    // Geometry of the two modes, shared by painting and hit tests.
    struct MixerGeometry
    {
        juce::Rectangle<float> strip;
        float f = 0.0f; // fader column reference
        float g = 0.0f; // fader and meter height
        float e = 0.0f; // inner controls x
        float k = 0.0f; // inner controls width
    };
    MixerGeometry mixerGeometry (int strip) const;
    int mixerStripAt (juce::Point<float>) const;
    int mixerControlAt (int strip, juce::Point<float>) const;
    static float meterLevel (float peak);
    static juce::String faderText (float vol);
    juce::Rectangle<float> audioButtonBounds() const;
    int sliceAtX (const ql::ClipEdit&, float x) const;

    int sliceMenuPosition = 0; // slice position the open slice menu acts on

    // The render's envelope and sample bars, which no audio edit changes: drawn once per
    // render, size, scale and accents, so a drag redraws only the overlays. Their shapes are
    // kept apart from the accents (each envelope layer as the coverage of its one colour, the
    // white bars as a picture), so a theme only lays them together again.
    void paintWaveformLayer (juce::Image& into, float scale, const std::vector<float>& peaks, int layer);
    juce::Image waveformCache;
    juce::Image waveformLayers[3]; // the two envelope layers' coverage, the sample bars
    std::shared_ptr<const void> waveformRender; // the render drawn; held, so its address is never reused
    juce::int64 waveformKey = 0, waveformShapeKey = 0;

    // The render the audio view shows. After a change (a sound, the tempo, a note) the picture
    // answers at once with the idea's last render and the new one is made at the next timer tick,
    // so a press never waits for an offline render and a drag renders at most once a tick.
    std::shared_ptr<ql::ClipRender> shownRender;
    IdeaRef shownRenderIdea { -1, -1 };
    std::pair<int, double> shownRenderStamp { -1, 0.0 }; // the change count and tempo it was made for
    bool renderDue = false;
    // From the timer: makes the render a change left due; true when the picture changed with it.
    bool renderIfDue();
    // --- end audio and mixer ---

private:
    std::pair<int, double> renderStamp() const;

    // The other two modes, reached from the shared painting and mouse code.
    void paintAudio (juce::Graphics&);
    void paintMixer (juce::Graphics&);
    void audioMouseDown (const juce::MouseEvent&);
    void audioMouseDrag (const juce::MouseEvent&);
    void audioMouseUp (const juce::MouseEvent&);
    void audioDoubleClick (const juce::MouseEvent&);
    void mixerMouseDown (const juce::MouseEvent&);
    void mixerMouseDrag (const juce::MouseEvent&);
    void mixerMouseUp (const juce::MouseEvent&);
    void mixerDoubleClick (const juce::MouseEvent&);
    void mixerMouseWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    // The cached picture: the mode's painter (or the empty-idea message) over the frame, then
    // trimmed to the frame's rounded outline.
    void paintCachedPicture (float w, float h, float s);
    void clipToFrame (int width);

    // The piano roll in two layers: what only the rows, the zoom, the scroll, the key, the chords
    // and the theme change (rows, labels, grid, strip) is kept as its own picture over the frame,
    // so an edit or a drag step repaints just the contour, the notes and the velocity lane.
    void refreshRows();
    void paintRollBase (juce::Graphics&);
    void paintRollNotes (juce::Graphics&);
    std::vector<double> rollBaseInputs (int iw, int ih, float s) const;
    juce::Image rollBase;
    std::vector<double> rollBaseId;

    // Piano-roll gestures.
    void pianoRollMouseDown (const juce::MouseEvent&);
    void showChordMenu (float x);
    void dragLassoTo (juce::Point<float> pos);
    void dragMoveTo (juce::Point<float> pos, bool free);
    void dragResizeTo (juce::Point<float> pos, bool free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorView)
};
} // namespace qlui
