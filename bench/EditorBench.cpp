// Times the editor: the whole face painted into an image (software renderer), one timer tick
// with nothing changed, and a tick while playing (how much of the face it marks dirty, and what
// painting that area costs). Each case prints one line; run the Release build.
//
// Other editor cases: add a function at the end of this file and a line to the case list.
#include "editor/QueldEditor.h"
#include "editor/look/Look.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
 #include <unistd.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

// Clock is steady_clock, so a change of the system time during a run cannot distort a result or
// make it negative.
double millisSince (Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t0).count();
}

// Takes its own copy to sort, so callers keep their samples in the order measured. For an even
// count it returns the upper of the two middle values: 50 samples give index 25, the 26th
// smallest. An empty list gives 0.0 instead of an out-of-range read.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One editor on a playing-ready processor, shared by the cases.
struct Rig
{
    Rig()
    {
        // The processor is prepared before the editor is built on it, at 48 kHz with blocks of 512
        // samples. No case here runs audio through it; the cases set its state directly and drive
        // the editor by calling timerCallback themselves.
        processor.prepareToPlay (48000.0, 512);
        processor.cancelPendingUpdate();
        editor = std::make_unique<QueldEditor> (processor);
        editor->timerCallback(); // the first tick applies the theme again
        editor->timerCallback();
    }

    // The destructor body runs before the members go, so the editor still exists while the
    // processor releases its resources.
    ~Rig() { processor.releaseResources(); }

    qlui::Content& face() { return *editor->getContent(); }

    // Declared before the editor on purpose: members are destroyed in reverse order, so the editor
    // goes first and never outlives the processor it refers to.
    QueldProcessor processor;
    std::unique_ptr<QueldEditor> editor;
};

// Paints the face with all its children and returns the milliseconds taken, setting up the
// Graphics context included. A clip is in the face's own coordinates and limits the painting to
// that region; without one the whole image is painted. The image should be as large as the face's
// current layout.
double paintFace (qlui::Content& face, juce::Image& image, const juce::RectangleList<int>* clip = nullptr)
{
    const auto t0 = Clock::now();
    juce::Graphics g (image);
    if (clip != nullptr)
        g.reduceClipRegion (*clip);
    face.paintEntireComponent (g, true);
    return millisSince (t0);
}

void wholeFace (Rig& rig)
{
    auto& face = rig.face();
    // The layout is set before the image is made, since 1600x1000 is the size of the wide face.
    face.setWideLayout (true);
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    paintFace (face, image); // warm caches (typefaces, glyphs)
    std::vector<double> times;
    for (int i = 0; i < 50; ++i)
        times.push_back (paintFace (face, image));
    std::printf ("face paint 1600x1000:       median %.3f ms over 50 (target < 10 ms)\n", median (times));
}

// The children alone (panels, prompt, knobs), without the face's own painting under them.
void childrenOnly (Rig& rig)
{
    auto& face = rig.face();
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    // Does by hand what a parent does for its children: skips the hidden ones, moves the origin to
    // the child's corner, clips to its bounds and paints it with its own children. The face's own
    // paint is never called, which is what separates this figure from the whole-face one.
    auto paintChildren = [&]
    {
        const auto t0 = Clock::now();
        juce::Graphics g (image);
        for (auto* child : face.getChildren())
        {
            if (! child->isVisible())
                continue;
            // Restores origin and clip at the end of each pass. Without it the offsets would add
            // up and the clips would intersect, so later children would land in the wrong place or
            // vanish.
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (child->getPosition());
            g.reduceClipRegion (child->getLocalBounds());
            child->paintEntireComponent (g, true);
        }
        return millisSince (t0);
    };
    // One run outside the samples, so that filling caches does not count.
    paintChildren();
    std::vector<double> times;
    for (int i = 0; i < 50; ++i)
        times.push_back (paintChildren());
    std::printf ("panels and knobs 1600x1000: median %.3f ms over 50\n", median (times));
}

void idleTick (Rig& rig)
{
    auto& face = rig.face();
    // These ticks are not measured; they let work left over from an earlier case finish, so that
    // the samples show ticks with nothing to do.
    for (int i = 0; i < 20; ++i)
        rig.editor->timerCallback();
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i)
    {
        const auto t0 = Clock::now();
        rig.editor->timerCallback();
        times.push_back (millisSince (t0));
    }
    juce::ignoreUnused (face);
    std::printf ("idle tick:                  median %.4f ms over 1000 (target < 0.1 ms)\n", median (times));
}

// For each of 60 ticks, reads the region the tick marked dirty, adds up its share of the face and
// then paints just that region. The tick itself is not timed here, only the painting it causes.
void playingTick (Rig& rig)
{
    auto& face = rig.face();
    rig.processor.playing = true;
    // The first tick after the flag changes may update more than a steady one, so it runs before
    // the counting starts.
    rig.editor->timerCallback();

    double worstFraction = 0.0, sumFraction = 0.0;
    std::vector<double> paintTimes;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    // A complete picture goes in first, because the loop repaints parts of it.
    paintFace (face, image);
    for (int i = 0; i < 60; ++i)
    {
        rig.editor->timerCallback();
        // A copy, since consolidate changes the list and the face's own record should stay as the
        // tick left it.
        auto dirty = face.tickDirty;
        dirty.consolidate();
        double area = 0.0;
        for (const auto& r : dirty)
            area += (double) r.getWidth() * r.getHeight();
        // Share of the 1,600,000 pixels of the wide face: a dirty area of 400x400 is 160,000
        // pixels, so 0.1, printed as 10.0 %.
        const double fraction = area / (1600.0 * 1000.0);
        worstFraction = std::max (worstFraction, fraction);
        sumFraction += fraction;
        paintTimes.push_back (paintFace (face, image, &dirty));
    }
    rig.processor.playing = false;
    // A tick after the flag is cleared lets the editor see that playing stopped, so the next case
    // starts from an editor at rest.
    rig.editor->timerCallback();
    // The design repaints the whole note editor and track grid on every tick while playing.
    std::printf ("tick while playing:         dirty area mean %.1f %%, worst %.1f %% of the face; painting it median %.3f ms\n",
                 100.0 * sumFraction / 60.0, 100.0 * worstFraction, median (paintTimes));
}
} // namespace

// --- note editor bench: track grid, piano roll, note drag ---
#include "editor/panels/EditorView.h"
#include "editor/panels/TrackGrid.h"

namespace
{
// A result equal to its target already counts as over: 3.0 ms against 3.0 prints OVER, 2.999 does
// not. The mark is for the reader alone and does not change the exit code.
void report (const char* name, double ms, double target)
{
    std::printf ("%-44s %8.3f ms   (target < %.1f ms)%s\n", name, ms, target, ms < target ? "" : "   OVER");
}

// Mean milliseconds of one run after a few warm-up runs.
// With QUELD_BENCH_PNG naming a folder, the pictures measured are written there, to compare
// the painting before and after a change pixel by pixel.
void dumpPicture (const juce::Image& image, const char* name)
{
    // With the variable unset this returns before touching the disk. Callers keep it outside their
    // timed sections, since encoding a PNG would swamp the figures.
    const char* dir = std::getenv ("QUELD_BENCH_PNG");
    if (dir == nullptr)
        return;
    const auto file = juce::File (juce::String (dir)).getChildFile (juce::String (name) + ".png");
    // FileOutputStream opens an existing file at its end, so an older picture has to go first or
    // the new data would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Runs the body three times unmeasured, then returns the total time of the measured runs divided
// by their number: 300 runs in 600 ms give 2.0. Runs must be above zero. The body's side effects
// also happen in the warm-up, and as this is a mean, one slow run raises the result.
double timeIt (int runs, const std::function<void()>& body)
{
    for (int i = 0; i < 3; ++i)
        body();
    const auto t0 = Clock::now();
    for (int i = 0; i < runs; ++i)
        body();
    return millisSince (t0) / runs;
}

//==============================================================================
// Track grid, piano roll and the note drag.
struct NoteEditorBench
{
    NoteEditorBench()
    {
        p.cancelPendingUpdate();
        // The context holds a plain pointer to this bench's processor. p is declared before ui, so
        // it is destroyed after it.
        ui.processor = &p;
        qlui::applyThemePreset (ui.theme, 0, false);
        // Changes reported through the context go nowhere; the cases below call paint themselves
        // when they want a picture.
        ui.onChange = [] {};
    }

    // Value-initialises the note first, so fields not named here hold their defaults. Start and
    // length are in beats: an idea of 8 bars covers 32.
    static ql::Note note (int pitch, double start, double length, float velocity, bool selected)
    {
        ql::Note n {};
        n.pitch = pitch;
        n.start = start;
        n.length = length;
        n.velocity = velocity;
        n.selected = selected;
        return n;
    }

    // Takes the notes by value. A caller that passes its vector by name keeps it intact, which the
    // piano roll and drag cases rely on when they use the same notes again.
    static ql::Clip idea (std::vector<ql::Note> notes)
    {
        ql::Clip c;
        c.used = true;
        c.bars = 8;
        c.notes = std::move (notes);
        return c;
    }

    void gridWithSixFullIdeas()
    {
        // Every case begins with a new session, so the order in which the three run does not
        // change what they measure.
        p.session = ql::Session();
        p.generateAll(); // six 8-bar ideas, one per track
        p.playing = true;
        // Beat 13 of 32, which puts the play position inside the ideas rather than at their edge.
        p.beatPosition = 13.0;
        qlui::TrackGrid grid (&ui);
        grid.setBounds (0, 0, 856, 262);
        juce::Image image (juce::Image::ARGB, 856, 262, true);
        report ("track grid, six 8-bar ideas, playing", timeIt (300, [&]
        {
            juce::Graphics g (image);
            grid.paintEntireComponent (g, false);
        }), 3.0);
    }

    // Paints one view under several loads. The cold figures raise changeCounter before each paint,
    // so the view has to build its picture again; the cached figure leaves the counter alone and
    // shows what a repaint costs while nothing in the session changes.
    void pianoRollWith2000Notes()
    {
        std::vector<ql::Note> notes;
        // A fixed seed gives the same draws in every run, so timings and written pictures can be
        // compared from one run to the next.
        juce::Random r (7);
        // Pitches jump about within 48 to 71: for i = 10 and a draw of 2, (70 + 2) % 24 is 0, so
        // the pitch is 48. Starts are 0.016 beats apart, so many notes overlap, and every 50th
        // note is selected, 40 in all.
        for (int i = 0; i < 2000; ++i)
            notes.push_back (note (48 + (i * 7 + r.nextInt (5)) % 24, i * 32.0 / 2000.0, 0.1 + r.nextFloat() * 0.6,
                                   0.2f + r.nextFloat() * 0.8f, i % 50 == 0));
        p.session = ql::Session();
        p.session.tracks[0].clips[0] = idea (notes);
        p.playing = true;
        p.beatPosition = 9.0;

        qlui::EditorView view (&ui);
        view.setBounds (0, 0, 776, 314);
        juce::Image image (juce::Image::ARGB, 776, 314, true);
        // Makes a new Graphics for each paint, so no clip or transform carries over from the one
        // before.
        auto paint = [&] { juce::Graphics g (image); view.paintEntireComponent (g, false); };

        report ("piano roll, 2000 notes, cold", timeIt (60, [&]
        {
            p.changeCounter.fetch_add (1); // a session change: a new key, rows and picture
            paint();
        }), 8.0);
        dumpPicture (image, "roll-2000");
        report ("piano roll, 2000 notes, cached (playing)", timeIt (2000, paint), 0.5);

        // The same count in a stepwise line: the contour behind the notes costs far less.
        int pitch = 60;
        for (int i = 0; i < 2000; ++i)
        {
            // A random walk in steps of -2 to +2, held between 48 and 72: from 71 a draw of 4
            // would give 73 and is cut to 72. Starts, lengths and velocities stay as they were, so
            // the pitch line is the one difference from the first load.
            pitch = juce::jlimit (48, 72, pitch + r.nextInt (5) - 2);
            notes[(size_t) i].pitch = pitch;
        }
        // Writing to the session directly does not by itself tell the view. The counter raised in
        // the timed body below does that.
        p.session.tracks[0].clips[0] = idea (notes);
        report ("piano roll, 2000 notes stepwise, cold", timeIt (60, [&]
        {
            p.changeCounter.fetch_add (1);
            paint();
        }), 8.0);
        dumpPicture (image, "roll-2000-stepwise");
        {
            // The same picture at twice the pixels, and the drum grid's.
            juce::Image big (juce::Image::ARGB, 776 * 2, 314 * 2, true);
            {
                juce::Graphics g (big);
                // The view keeps its size of 776x314 and the transform doubles the drawing, so
                // this shows how it paints at a display scale of 2.
                g.addTransform (juce::AffineTransform::scale (2.0f));
                view.paintEntireComponent (g, false);
            }
            dumpPicture (big, "roll-2000-stepwise-x2");
            // Works on a copy and folds the pitches into eight neighbouring rows, 36 to 43: pitch
            // 61 has remainder 5 and becomes 41.
            auto drums = notes;
            for (auto& n : drums)
                n.pitch = 36 + (n.pitch % 8);
            p.session.tracks[2].clips[0] = idea (drums);
            p.session.sel = 2;
            p.changeCounter.fetch_add (1);
            paint();
            dumpPicture (image, "roll-2000-drums");
            // Back to the first track, with the counter raised again so that the drum picture is
            // not taken for the current one.
            p.session.sel = 0;
            p.changeCounter.fetch_add (1);
        }

        // For scale: a composed idea of the demo session.
        p.session = ql::Session();
        p.generateAll();
        // act says which idea of the track is current, so the count is that of the idea the
        // composer has just filled.
        const auto count = p.session.tracks[0].clips[(size_t) p.session.tracks[0].act].notes.size();
        std::printf ("(a composed 8-bar guitar idea: %d notes)\n", (int) count);
        report ("piano roll, composed idea, cold", timeIt (200, [&]
        {
            p.changeCounter.fetch_add (1);
            paint();
        }), 4.0);
        dumpPicture (image, "roll-composed");
    }

    // Replays a drag gesture step by step through the view's own mouse methods, timing the
    // handling alone and the handling with its repaint.
    void dragOf100SelectedNotes()
    {
        std::vector<ql::Note> notes;
        // Pitches lie between 55 and 71: i = 4 gives 20 % 17 = 3, so 58. Notes start 0.3 beats
        // apart and last 0.25, so none overlap in time, and the last ends at 29.95, inside the 32
        // beats. All are selected, so grabbing one moves the hundred.
        for (int i = 0; i < 100; ++i)
            notes.push_back (note (55 + (i * 5) % 17, i * 0.3, 0.25, 0.8f, true));
        p.session = ql::Session();
        p.session.tracks[0].clips[0] = idea (notes);
        p.playing = false;
        ui.tool = 1;

        qlui::EditorView view (&ui);
        view.setBounds (0, 0, 776, 314);
        juce::Image image (juce::Image::ARGB, 776, 314, true);
        auto paint = [&] { juce::Graphics g (image); view.paintEntireComponent (g, false); };
        paint();

        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // Used just for the press point below. Each gesture replaces the clip's notes, after which
        // this reference must not be read.
        const auto& first = p.session.tracks[0].clips[0].notes[0];
        // The press lands 0.1 beats into the first note and halfway down its row, away from the
        // note's edges.
        const juce::Point<float> down (view.beatToX (first.start + 0.1),
                                       view.rowToY (view.pitchToRow (first.pitch)) + view.rowHeight() / 2.0f);
        // Every event of a gesture carries the same press position, so the view can measure the
        // drag from where it began, as with a real mouse.
        auto event = [&] (juce::Point<float> pos, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (source, pos, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &view, &view, now, down, now, 1, dragged);
        };

        // The second sum contains the first: both read the same start time, one before the repaint
        // and one after it.
        double dragOnly = 0.0, dragAndPaint = 0.0;
        long moved = 0, stroked = 0; // tiles of the contour moved with the notes, stroked again
        constexpr int gestures = 10, steps = 200;
        for (int gesture = 0; gesture < gestures; ++gesture)
        {
            // Every gesture starts from the same notes: the release commits the last step, which
            // would leave nothing under the press point for the next gesture (a lasso instead).
            p.session.tracks[0].clips[0] = idea (notes);
            // The notes were put back behind the view's back, so the counter has to rise and a
            // paint has to follow before the press; otherwise the view could still show the result
            // of the last gesture.
            p.changeCounter.fetch_add (1);
            paint();
            view.mouseDown (event (down, false));
            for (int s = 1; s <= steps; ++s)
            {
                // The pointer sweeps right by up to 238 pixels and up by up to 78, each wrapping
                // on its own. Step 125 is 10 right and 10 up; step 120 is back at the press point.
                // The wraps add a few long jumps to the many short moves.
                const juce::Point<float> pos (down.x + (float) (s % 120) * 2.0f, down.y - (float) (s % 40) * 2.0f);
                const auto t0 = Clock::now();
                view.mouseDrag (event (pos, true));
                dragOnly += millisSince (t0);
                paint();
                dragAndPaint += millisSince (t0);
                moved += view.movingContour.tilesMoved;
                stroked += view.movingContour.tilesStroked;
            }
            // One picture of a drag in progress is enough, and it has to be taken before the
            // release ends the gesture.
            if (gesture == 0)
                dumpPicture (image, "roll-drag");
            view.mouseUp (event (down, true));
        }
        report ("drag of 100 selected notes, per step", dragOnly / (gestures * steps), 1.0);
        report ("  the same with its repaint", dragAndPaint / (gestures * steps), 1.0);
        std::printf ("  (contour tiles per step: %.1f moved, %.1f stroked again)\n", (double) moved / (gestures * steps),
                     (double) stroked / (gestures * steps));
    }

    QueldProcessor p;
    qlui::UiContext ui {};
};

// Ignores the shared rig, which it accepts to fit the case list, and works on its own processor,
// so the session seen by later cases is untouched.
void noteEditor (Rig&)
{
    NoteEditorBench b;
    // QUELD_BENCH_ONLY picks one part by the names grid, roll or drag. Some other name runs none
    // of them.
    const char* only = std::getenv ("QUELD_BENCH_ONLY");
    const juce::String which (only != nullptr ? only : "");
    if (which.isEmpty() || which == "grid")
        b.gridWithSixFullIdeas();
    if (which.isEmpty() || which == "roll")
        b.pianoRollWith2000Notes();
    if (which.isEmpty() || which == "drag")
        b.dragOf100SelectedNotes();
}
} // namespace
// --- end note editor bench ---

// --- audio slice editor, mixer and tool bar ---
#include "editor/face/Content.h"
#include "editor/panels/EditorView.h"
#include "editor/panels/TileBar.h"

namespace
{
// The audio slice editor, the mixer and the tool bar.

// A used idea of `bars` bars with `count` notes on the given track, selected as the current idea.
void fillIdea (QueldProcessor& p, int track, int bars, int count)
{
    auto& c = p.session.tracks[(size_t) track].clips[0];
    c.used = true;
    c.bars = bars;
    c.notes.clear();
    juce::Random r (11);
    for (int i = 0; i < count; ++i)
    {
        ql::Note n {};
        n.pitch = 48 + r.nextInt (36);
        // Spreads the notes evenly with a little jitter: 64 notes in 8 bars start every 0.5 beats,
        // up to 0.013 later. With 2000 notes the spacing is 0.016, still more than the jitter, so
        // starts stay in rising order.
        n.start = (double) i * bars * 4.0 / count + 0.013 * r.nextFloat();
        n.length = 0.2 + 0.5 * r.nextFloat();
        n.velocity = 0.4f + 0.6f * r.nextFloat();
        c.notes.push_back (n);
    }
    // Starts from a new ClipEdit, so that no setting from an earlier case remains, then sets two
    // values.
    c.edit = ql::ClipEdit();
    c.edit.ta = 0.125f;
    c.edit.fi = 0.05f;
    p.session.tracks[(size_t) track].act = 0;
    p.session.sel = track;
    // The lines above write to the session directly. This edit changes nothing itself; it sends
    // the finished state through the processor's edit path and so has to come last.
    p.applyEdit ([] (ql::Session&) {}, false);
}

// The counterpart of paintFace for the editor view alone. The origin is the view's corner, so a
// clip is in the view's coordinates, not the face's.
double paintView (qlui::EditorView& view, juce::Image& image, const juce::RectangleList<int>* clip = nullptr)
{
    const auto t0 = Clock::now();
    juce::Graphics g (image);
    if (clip != nullptr)
        g.reduceClipRegion (*clip);
    view.paintEntireComponent (g, true);
    return millisSince (t0);
}

void audioView (Rig& rig)
{
    auto& face = rig.face();
    auto& p = rig.processor;
    fillIdea (p, 3, 8, 64);
    face.ui.mode = 1;
    auto& view = face.editorView;
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());

    const double first = paintView (view, image); // renders the idea once, into getClipRender's cache
    // Kept from just after the first paint, so that the later comparison can tell whether the
    // cache still hands out the same render.
    const auto render = p.getClipRender (3, 0);

    std::vector<double> redraws, blits;
    for (int i = 0; i < 50; ++i)
    {
        view.cacheKey = -1; // the whole audio picture again, as after an edit
        redraws.push_back (paintView (view, image));
        // Straight after the redraw, with the key left valid, so this paint can reuse the picture
        // just made.
        blits.push_back (paintView (view, image));
    }
    // Has to be asked before the idea is marked unused below, which changes what the view shows
    // for this track.
    const bool cached = p.getClipRender (3, 0) == render;

    // The shared frame (background, gradient, clip) under every mode, for comparison.
    p.session.tracks[3].clips[0].used = false;
    std::vector<double> frame;
    for (int i = 0; i < 50; ++i)
    {
        view.cacheKey = -1;
        frame.push_back (paintView (view, image));
    }
    // Puts the flag back, as the idea's notes were never removed.
    p.session.tracks[3].clips[0].used = true;

    std::printf ("audio view, 8-bar render:   first paint %.1f ms (renders); redrawn median %.3f ms, cached %.3f ms "
                 "(target < 4 ms); render from the cache afterwards: %s\n",
                 first, median (redraws), median (blits), cached ? "yes" : "NO");
    std::printf ("  of which the shared frame with the empty-idea message alone: median %.3f ms\n", median (frame));
    face.ui.mode = 0;
}

void mixerMeters (Rig& rig)
{
    auto& face = rig.face();
    auto& p = rig.processor;
    fillIdea (p, 1, 8, 32);
    face.ui.mode = 2;
    auto& view = face.editorView;
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    paintView (view, image);

    std::vector<double> moving, full;
    juce::Random r (5);
    for (int i = 0; i < 200; ++i)
    {
        // New random levels for the meters before each frame, set outside the timed part. The
        // view's cache key is left alone, so the strips can be reused and the figure is mostly
        // that of the meters.
        for (auto& peak : p.trackPeak)
            peak = r.nextFloat();
        moving.push_back (paintView (view, image));
    }
    for (int i = 0; i < 50; ++i)
    {
        // Dropping the key makes the view draw the strips again as well, for the second figure.
        view.cacheKey = -1;
        full.push_back (paintView (view, image));
    }
    std::printf ("mixer, six meters moving:   median %.3f ms per frame; strips redrawn median %.3f ms (target < 4 ms)\n",
                 median (moving), median (full));

    // Playing, the timer repaints only the meter columns that moved.
    std::vector<double> ticked;
    p.playing = true;
    // The result is thrown away: this call takes in the switch to playing, so the first sample
    // does not include it.
    view.movedPlayHead();
    for (int i = 0; i < 200; ++i)
    {
        for (auto& peak : p.trackPeak)
            peak = r.nextFloat();
        // The region the view says has changed becomes the clip. paintView starts its own clock,
        // so finding the region is not part of the time.
        const auto dirty = view.movedPlayHead();
        ticked.push_back (paintView (view, image, &dirty));
    }
    p.playing = false;
    view.movedPlayHead();
    std::printf ("mixer, the tick's meter columns: median %.3f ms per frame\n", median (ticked));
    face.ui.mode = 0;
}

void tileOn2000Notes (Rig& rig)
{
    auto& face = rig.face();
    auto& p = rig.processor;
    auto& bar = face.tileBar;
    face.ui.mode = 0;
    face.ui.grid = 0.25;
    // Seven tiles share 526 pixels from x = 6, about 75.1 each. Quantise is the middle of the
    // fourth, 6 + 263 = 269. Transpose is 5 pixels short of where the sixth ends, about 451.9, so
    // the click falls on that tile's right end. A change to the bar's layout has to be followed
    // here.
    const float quantise = 6.0f + 3.5f * 526.0f / 7.0f, transpose = 6.0f + 6.0f * 526.0f / 7.0f - 5.0f;
    // Times the press and the release together, with no repaint. Press and current position are
    // the same point, so the bar sees a click and not a drag.
    auto clickAt = [&bar] (float x)
    {
        const juce::Point<float> at (x, 60.0f);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar, now, at, now, 1, false);
        const auto t0 = Clock::now();
        bar.mouseDown (e);
        bar.mouseUp (e);
        return millisSince (t0);
    };

    std::vector<double> quantiseTimes, transposeTimes;
    for (int i = 0; i < 20; ++i)
    {
        // A new idea for each pair, since quantising notes that already sit on the grid would be a
        // different load. The octave click then works on the quantised notes.
        fillIdea (p, 0, 8, 2000);
        quantiseTimes.push_back (clickAt (quantise));
        transposeTimes.push_back (clickAt (transpose));
    }
    std::printf ("tile on a 2000-note idea:   quantise median %.3f ms, octave up median %.3f ms, each with its undo step "
                 "and play snapshot (target < 4 ms)\n", median (quantiseTimes), median (transposeTimes));
}
} // namespace
// --- end audio slice editor, mixer and tool bar ---
//==============================================================================
// The largest session the reader takes: a file just under its 64 MiB limit, ideas of about
// 178,000 notes. Loaded as the sessions menu loads it, then the piano roll driven on it: a
// wheel step, a ZOOM click and a change of editor mode, each with its repaint (target: 100 ms).
#include "engine/SessionTree.h"

namespace
{
void largeSession (Rig& rig)
{
    auto& face = rig.face();
    auto& p = rig.processor;
    face.setWideLayout (true);
    face.ui.mode = 0;

    // 178,000 notes over the idea's 8 bars, every pitch, sorted by start as the editor leaves them.
    ql::Session big;
    juce::Random r (23);
    std::vector<ql::Note> notes;
    constexpr int perIdea = 178000;
    for (int i = 0; i < perIdea; ++i)
    {
        ql::Note n {};
        n.pitch = r.nextInt (128);
        n.start = (double) i * 32.0 / perIdea;
        n.length = 0.1 + 0.5 * r.nextDouble();
        n.velocity = 0.2f + 0.8f * r.nextFloat();
        notes.push_back (n);
    }
    const auto oneIdea = ql::notesToText (notes).getNumBytesAsUTF8();
    // As many copies as fit in 62 MiB of note text, which leaves 2 MiB below the limit for the
    // rest of the file. If one idea took 20 MiB, three would fit. The result is at least one and
    // at most the number of slots in a session, and the inner max avoids a division by zero.
    const int ideas = juce::jlimit (1, ql::kNumTracks * ql::kNumIdeas, (int) ((62u << 20) / std::max<size_t> (oneIdea, 1)));
    for (int k = 0; k < ideas; ++k)
    {
        // Fills track by track: the quotient is the track and the remainder the slot in it. The
        // upper limit on ideas keeps both in range.
        auto& c = big.tracks[(size_t) (k / ql::kNumIdeas)].clips[(size_t) (k % ql::kNumIdeas)];
        c.used = true;
        c.bars = 8;
        c.notes = notes;
    }
    big.sel = 0;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("queld-bench-large.queld");
    file.deleteFile();
    {
        // The tree and its XML live in this inner block, so their memory is given back before the
        // file is loaded and timed.
        const auto xml = ql::sessionToValueTree (big).createXml();
        xml->writeTo (file);
    }
    // Lets go of the copied notes as well, so the load starts without a second large session in
    // memory.
    big = ql::Session();

    juce::Image image (juce::Image::ARGB, face.getWidth(), 1000, true, juce::SoftwareImageType());
    auto t0 = Clock::now();
    const bool loaded = p.loadSessionFile (file);
    const double read = millisSince (t0);
    face.refresh();
    paintFace (face, image);
    // The clock ran on since before the load, so the read time is taken off: 250 ms in total with
    // a read of 180 leaves 70 for the refresh and first paint.
    const double firstPaint = millisSince (t0) - read;
    std::printf ("large session (%.1f MiB, %d ideas of %d notes): %s, read %.0f ms, first face paint %.0f ms (target < 100 ms)\n",
                 (double) file.getSize() / (1024.0 * 1024.0), ideas, perIdea, loaded ? "loaded" : "NOT LOADED", read, firstPaint);
    dumpPicture (image, "large-session-face");

    auto& view = face.editorView;
    juce::Image viewImage (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto viewEvent = [&] (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &view, &view, now, at, now, 1, false);
    };
    const juce::Point<float> middle ((float) view.getWidth() / 2.0f, 100.0f);

    std::vector<double> wheel, zoom, mode;
    for (int i = 0; i < 8; ++i)
    {
        t0 = Clock::now();
        // The direction changes with each step, so the view moves to and fro instead of running to
        // one end within the eight steps.
        const juce::MouseWheelDetails step { 0.0f, i % 2 == 0 ? -1.0f : 1.0f, false, false, false };
        view.mouseWheelMove (viewEvent (middle), step);
        paintView (view, viewImage);
        wheel.push_back (millisSince (t0));

        t0 = Clock::now();
        // Alternates between two spots of the control in the lower right corner, measured from the
        // view's edges. In a view 776 wide they would be at x = 760 and x = 700.
        const juce::Point<float> bar ((float) view.getWidth() - 86.0f + (i % 2 == 0 ? 70.0f : 10.0f), (float) view.getHeight() - 16.0f);
        view.mouseDown (viewEvent (bar));
        view.mouseUp (viewEvent (bar));
        paintView (view, viewImage);
        zoom.push_back (millisSince (t0));
    }
    dumpPicture (viewImage, "large-session-roll");
    for (int i = 0; i < 4; ++i)
    {
        // The audio view and back, by the editor's mode tab, each with the face painted.
        for (const int m : { 1, 0 })
        {
            face.ui.mode = m;
            t0 = Clock::now();
            face.refresh();
            paintFace (face, image);
            // Both changes are made and painted, but just the way back to mode 0 is recorded.
            if (m == 0)
                mode.push_back (millisSince (t0));
        }
    }
    // Sorted here so that back() is the largest sample; median sorts a copy of its own.
    std::sort (wheel.begin(), wheel.end());
    std::sort (zoom.begin(), zoom.end());
    std::sort (mode.begin(), mode.end());
    std::printf ("large session, piano roll:  wheel step median %.1f ms (max %.1f), ZOOM click median %.1f ms (max %.1f), "
                 "back to the piano roll median %.1f ms (max %.1f) (target < 100 ms)\n",
                 median (wheel), wheel.back(), median (zoom), zoom.back(), median (mode), mode.back());

    // Replaces the huge session before the case ends, so that a case added after this one does not
    // inherit it. The file goes last, as its size was still needed for the report.
    p.loadDemoSession (0);
    face.refresh();
    file.deleteFile();
}
} // namespace
// --- end large session ---
void pressToPaintedFace (Rig& rig);
// Both functions are defined below main, but its case list needs them declared first.
void chassisAlone (Rig& rig);

int main()
{
#ifndef _WIN32
    // Nothing of the user's is read or written.
    char pattern[] = "/tmp/queld-bench-home-XXXXXX";
    // mkdtemp puts the name of the folder it made into pattern, and returns null if it could not
    // make one, in which case HOME stays as it was. This has to happen before JUCE starts and the
    // processor is built, as either may look up the home folder.
    if (const char* dir = mkdtemp (pattern))
        setenv ("HOME", dir, 1);
#endif
    // Stays 0 whatever the timings are: a missed target shows in the printed text, not in the exit
    // code.
    int result = 0;
    {
        // Declared before the rig, so it is destroyed after it, and JUCE is still running while
        // the editor and processor go.
        juce::ScopedJuceInitialiser_GUI juceInit;
        Rig rig;

        // The cases run in this order on one rig, so what one leaves behind the next one finds. A
        // new case should put back the editor mode, the playing flag and the layout it changed.
        const std::vector<std::pair<const char*, std::function<void (Rig&)>>> cases = {
            { "whole face", wholeFace },
            { "panels and knobs", childrenOnly },
            { "idle tick", idleTick },
            { "playing tick", playingTick },
            { "note editor", noteEditor },
            { "audio view", audioView },
            { "mixer meters", mixerMeters },
            { "tile on 2000 notes", tileOn2000Notes },
            { "press to painted face", pressToPaintedFace },
            { "chassis", chassisAlone },
            { "large session", largeSession },
        };
        // QUELD_BENCH_CASE names one case to run alone.
        const char* only = std::getenv ("QUELD_BENCH_CASE");
        // The whole name has to match, spaces included, as in "idle tick". A name not in the list
        // runs nothing.
        for (const auto& [name, run] : cases)
            if (only == nullptr || juce::String (only) == name)
                run (rig);
    }
#ifndef _WIN32
    // pattern now holds the real folder name. This waits until the block above has closed, when
    // the editor and processor can no longer write there.
    juce::File (juce::String (pattern)).deleteRecursively();
#endif
    return result;
}

//==============================================================================
// The face's own mouse actions: from the press to the whole face painted again, one line per
// kind of action (menus and dialogs are built but not shown). Target: under 16 ms each.
#include "editor/face/DesktopSeams.h"

namespace
{
// The position is also given as the press position, so the event itself shows no distance even
// when dragged is true.
juce::MouseEvent faceEvent (qlui::Content& face, juce::Point<float> p, bool right, bool dragged)
{
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &face, &face,
                             juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, dragged);
}
} // namespace

void pressToPaintedFace (Rig& rig)
{
    auto& face = rig.face();
    auto& d = qlui::desktop();
    d.showMenuWith = [] (juce::PopupMenu, juce::PopupMenu::Options, std::function<void (int)>) {};
    d.showTextDialog = [] (const qlui::TextDialog&, juce::Component*, std::function<void (int, juce::String)>)
        -> juce::Component* { return nullptr; };
    d.showMessage = [] (const juce::String&, const juce::String&, juce::Component*) -> juce::Component* { return nullptr; };
    d.launchChooser = [] (juce::FileChooser&, int, std::function<void (juce::File)>) {};
    d.reveal = [] (const juce::File&) {};

    face.setWideLayout (true);
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    paintFace (face, image);

    // Positions are points on the wide face, so a row must follow when its control moves. A
    // dragToY below zero means a plain click; otherwise it is the height the first drag ends at.
    struct Case { const char* name; float x, y; bool right; float dragToY; };
    const Case cases[] = {
        { "KINDRA (generate)", 100, 820, false, -1 },
        { "OTRA VEZ (re-roll)", 200, 790, false, -1 },
        { "VARIAR 20%", 200, 820, false, -1 },
        { "LLENAR TODAS", 200, 850, false, -1 },
        { "previous session", 490, 40, false, -1 },
        { "random session", 860, 47, false, -1 },
        { "undo", 980, 45, false, -1 },
        { "redo", 1020, 45, false, -1 },
        { "ADVANCED (layout)", 1100, 45, false, -1 },
        { "theme swatch", 1300, 47, false, -1 },
        { "theme swatch back", 1280, 47, false, -1 },
        { "style cell", 130, 340, false, -1 },
        { "prompt chip", 150, 250, false, -1 },
        { "scale toggle", 100, 610, false, -1 },
        { "seed lock", 60, 680, false, -1 },
        { "editor mode tab", 520, 395, false, -1 },
        { "play", 960, 395, false, -1 },
        { "solo", 1000, 395, false, -1 },
        { "next sound", 1540, 175, false, -1 },
        { "sessions menu", 600, 50, false, -1 },
        { "instrument menu", 1400, 170, false, -1 },
        { "seed menu (right)", 60, 680, true, -1 },
        { "tempo click (menu)", 190, 440, false, -1 },
        { "tempo drag", 190, 440, false, 380 },
        { "master drag", 1300, 960, false, 930 },
    };

    double worst = 0.0;
    for (const auto& c : cases)
    {
        std::vector<double> times, deferred;
        for (int i = 0; i < 12; ++i)
        {
            // Finds the chip's row by its exact position, so moving that row in the table means
            // changing the numbers here too.
            if (c.x == 150 && c.y == 250)
                face.prompt.setText ({}, false); // keep the chip's prompt short
            // True when the name starts with ADVANCED. The special treatment below hangs on the
            // row's name, so renaming it would turn it into an ordinary click.
            const bool layoutSwitch = std::string (c.name).rfind ("ADVANCED", 0) == 0;
            if (! layoutSwitch && ! face.ui.wide)
                rig.editor->setWideLayout (true);   // every other case presses the wide face
            // Paints outside the clock, so the press is not charged for a frame that a window
            // would already have on screen. It is needed when the layout may have changed or the
            // background was dropped.
            if (layoutSwitch || ! face.background.isValid())
            {
                if (face.getWidth() != image.getWidth())
                    image = juce::Image (juce::Image::ARGB, face.getWidth(), 1000, true, juce::SoftwareImageType());
                paintFace (face, image);            // the frame of this layout, as the window would have it
            }
            const auto t0 = Clock::now();
            // This button's place depends on the current layout, which each press switches, so it
            // is looked up anew and the table's x and y are not used for it.
            const juce::Point<float> at = layoutSwitch
                ? qlui::headerAdvancedBounds (face.ui.designWidth, face.ui.wide).getCentre()
                : juce::Point<float> { c.x, c.y };
            face.mouseDown (faceEvent (face, at, c.right, false));
            juce::Point<float> end = at;
            if (c.dragToY >= 0)
            {
                // Each repeat ends one pixel higher: the tempo drag goes to 380, then 379, down to
                // 369 on the twelfth. That way no repeat asks for the value the last one set.
                end = { c.x, c.dragToY - (float) i };
                face.mouseDrag (faceEvent (face, end, c.right, true));
            }
            face.mouseUp (faceEvent (face, end, c.right, c.dragToY >= 0));
            const double handled = millisSince (t0);
            // The press may have switched the layout and with it the width. A new image is then
            // made inside the timed part.
            if (face.getWidth() != image.getWidth())
                image = juce::Image (juce::Image::ARGB, face.getWidth(), 1000, true, juce::SoftwareImageType());
            paintFace (face, image);
            times.push_back (millisSince (t0));
            if (std::getenv ("QUELD_BENCH_VERBOSE") != nullptr)
                std::printf ("  %s #%d: %.3f ms (press and release %.3f ms)\n", c.name, i, times.back(), handled);

            // An audio render the press left to the timer, as the next tick makes it, and the
            // repaint that tick asks for: the editor view alone, as the window paints it.
            if (face.editorView.renderDue)
            {
                const auto t1 = Clock::now();
                if (face.editorView.renderIfDue())
                {
                    // The clip is the view's place within the face, because the whole face is
                    // painted through it.
                    const juce::RectangleList<int> area (face.editorView.getBounds());
                    paintFace (face, image, &area);
                }
                deferred.push_back (millisSince (t1));
                if (std::getenv ("QUELD_BENCH_VERBOSE") != nullptr)
                    std::printf ("    then the next tick: %.3f ms\n", deferred.back());
            }
        }
        std::sort (times.begin(), times.end());
        worst = std::max (worst, times.back());
        std::printf ("press to face %-20s median %7.3f ms, max %7.3f ms\n", c.name, median (times), times.back());
        if (! deferred.empty())
        {
            std::sort (deferred.begin(), deferred.end());
            std::printf ("  then the next tick's audio render and the editor view repainted: median %.3f ms, max %.3f ms (%d of 12 presses)\n",
                         median (deferred), deferred.back(), (int) deferred.size());
        }
    }
    // The layout row may have left the face narrow, and the figures below are for the wide one.
    face.setWideLayout (true);

    std::vector<double> repaint;
    for (int i = 0; i < 30; ++i)
    {
        const auto t0 = Clock::now();
        face.refresh();
        paintFace (face, image);
        repaint.push_back (millisSince (t0));
    }
    std::vector<double> frame;
    for (int i = 0; i < 10; ++i)
    {
        // An empty background makes the next paint render the frame again. It is cleared before
        // the clock starts.
        face.background = {};
        const auto t0 = Clock::now();
        paintFace (face, image);
        frame.push_back (millisSince (t0));
    }
    for (int k = 0; k < 6; ++k)
    {
        // The theme is changed before the clock starts, so the figure holds just the painting that
        // follows from it.
        rig.processor.setTheme (k, false);
        face.themeChanged();
        const auto t0 = Clock::now();
        paintFace (face, image);
        std::printf ("  theme %d: frame re-rendered and face painted in %.3f ms\n", k, millisSince (t0));
    }
    std::printf ("face repaint with the frame re-rendered (theme or layout change): median %.3f ms over 10\n", median (frame));
    std::printf ("face repaint after a refresh: median %.3f ms over 30; worst action above %.3f ms (target < 16 ms)\n",
                 median (repaint), worst);
    // Puts the real menus and dialogs back for whatever runs next.
    qlui::resetDesktopSeams();
}

//==============================================================================
// The chassis alone (backdrop and framed panels), painted afresh as a theme or layout not yet
// shown paints it: at full size, and at 0.8 (painted at full size, then scaled down).
namespace
{
// Takes 24 samples of one layout and scale: six themes, four times each.
void timeChassis (Rig& rig, bool wide, float scale)
{
    auto& face = rig.face();
    face.setWideLayout (wide);
    // The pixel size asked for: a design width of 1600 at 0.8 gives 1280x800.
    const int w = juce::roundToInt ((float) face.ui.designWidth * scale), h = juce::roundToInt (1000.0f * scale);
    face.chassisLayer (w, h, scale); // the shadows' masks of this layout, made once
    std::vector<double> times;
    for (int k = 0; k < 6; ++k)
        for (int rep = 0; rep < 4; ++rep)
        {
            rig.processor.setTheme (k, rep % 2 == 1);
            face.themeChanged();
            // Drops the layers kept so far. Otherwise a theme and layout met before could be
            // answered from the cache, and the sample would not measure painting.
            for (auto& l : face.chassisLayers)
                l.image = {};
            const auto t0 = Clock::now();
            face.chassisLayer (w, h, scale);
            times.push_back (millisSince (t0));
        }
    std::sort (times.begin(), times.end());
    std::printf ("chassis %s at %.1f (%dx%d): median %.3f ms, max %.3f ms over %d\n", wide ? "wide  " : "narrow", scale, w, h,
                 median (times), times.back(), (int) times.size());
}
} // namespace

void chassisAlone (Rig& rig)
{
    for (float scale : { 1.0f, 0.8f })
        for (bool wide : { true, false })
            timeChassis (rig, wide, scale);
    // The loops end on theme 5 in the narrow layout, so the first theme and the wide face are set
    // again for the next case.
    rig.processor.setTheme (0, false);
    rig.face().themeChanged();
    rig.face().setWideLayout (true);
}
