// The instrument's window: construction, size rules, the window-size file and the tick.
#include "tests/TestSupport.h"
#include "tests/editor/FaceTestSupport.h"
#include "editor/QueldEditor.h"
#include "editor/look/Look.h"
#include "editor/WindowLimits.h"

#include <functional>
#include <thread>
#include <vector>

using qltest::paintWhole;

// The editor is declared after the processor and so goes first at the end of the scope. The user
// data is made fresh beforehand, so no stored size can change the expected 1280 by 800.
TEST (EditorWindow, OpensWithTheFaceAndPaints)
{
    qltest::freshUserData();
    QueldProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* queld = dynamic_cast<QueldEditor*> (editor.get());
    ASSERT_NE (queld, nullptr);
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 800);
    ASSERT_NE (queld->getContent(), nullptr);
    auto image = paintWhole (*editor);
    EXPECT_TRUE (image.isValid());
    queld->timerCallback();
}

namespace
{
// The size rules without a display to fit: whatever screen the tests run beside.
struct NoDisplay
{
    // Replaces the function that reports the screen's area with one that returns an empty
    // rectangle, and keeps the earlier one to put back. Instances can be nested as long as they
    // end in reverse order, since each restores what it found.
    NoDisplay() : saved (qlui::displayUserArea()) { qlui::displayUserArea() = [] (juce::Rectangle<int>) { return juce::Rectangle<int>(); }; }
    ~NoDisplay() { qlui::displayUserArea() = saved; }
    std::function<juce::Rectangle<int> (juce::Rectangle<int>)> saved;
};

// A processor and its editor with the display rule switched off. Members are destroyed from last
// to first: the editor before the processor it refers to, and the display function comes back only
// when both are gone.
struct Window
{
    // ventana is the text of the window-size file, with null meaning that none is written. The
    // order matters: fresh user data first, then the file, then the editor, which reads the file
    // as it opens. Passing false for fresh keeps what a test has already put there.
    explicit Window (const char* ventana = nullptr, bool fresh = true)
    {
        if (fresh)
            qltest::freshUserData();
        if (ventana != nullptr)
            QueldEditor::windowSizeFile().replaceWithText (ventana);
        processor = std::make_unique<QueldProcessor>();
        open();
    }

    void open() { editor.reset (new QueldEditor (*processor)); }
    void close() { editor.reset(); }
    // Calls the timer's function directly, so the tests count ticks and do not depend on real
    // time.
    void ticks (int n) { for (int i = 0; i < n; ++i) editor->timerCallback(); }
    // Returns a marker for a missing file, which keeps it apart from a file that exists but is
    // empty.
    static juce::String written()
    {
        auto f = QueldEditor::windowSizeFile();
        return f.existsAsFile() ? f.loadFileAsString() : juce::String ("<none>");
    }

    NoDisplay noDisplay;
    std::unique_ptr<QueldProcessor> processor;
    std::unique_ptr<QueldEditor> editor;
};
} // namespace

TEST (EditorWindow, WindowSizeFileSetsScaleAndLayout)
{
    // Numbers outside the range are clamped (0.3 becomes 0.5, 1.5 becomes 1.3), but -2 and
    // unreadable text fall back to 0.8. The layout is narrow only for a 0 after the comma; a
    // missing part or the word false means wide. Widths are rounded: 1248 * 0.8 = 998.4 gives 998.
    struct Row { const char* content; float scale; bool wide; int width, height; };
    const Row rows[] = {
        { nullptr, 0.8f, true, 1280, 800 },
        { "0.3,0", 0.5f, false, 624, 500 },
        { "1.5,1", 1.3f, true, 2080, 1300 },
        { "abc", 0.8f, true, 1280, 800 },
        { "0.9", 0.9f, true, 1440, 900 },
        { "1.0,false", 1.0f, true, 1600, 1000 },
        { "-2,0", 0.8f, false, 998, 800 },
        { "  1.150,0\t", 1.15f, false, 1435, 1150 },
        { "", 0.8f, true, 1280, 800 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.content == nullptr ? "no file" : row.content);
        Window w (row.content);
        EXPECT_FLOAT_EQ (w.editor->getScale(), row.scale);
        EXPECT_EQ (w.editor->isWide(), row.wide);
        EXPECT_EQ (w.editor->getWidth(), row.width);
        EXPECT_EQ (w.editor->getHeight(), row.height);
        EXPECT_EQ (w.editor->getContent()->getWidth(), row.wide ? 1600 : 1248);
        // The transform is expected to match the height exactly, since the width has been rounded:
        // 998 / 1248 is 0.7997, not 0.8.
        EXPECT_EQ (w.editor->getContent()->getTransform().mat00, (float) row.height / 1000.0f);

        auto* constrainer = w.editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        // The limits are the layout's design size at scales 0.5 and 1.3, so 1248 gives 624 and
        // 1622.4, cut to 1622.
        EXPECT_EQ (constrainer->getMinimumWidth(), row.wide ? 800 : 624);
        EXPECT_EQ (constrainer->getMaximumWidth(), row.wide ? 2080 : 1622);
        EXPECT_EQ (constrainer->getMinimumHeight(), 500);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1300);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), row.wide ? 1.6 : 1.248);
        EXPECT_TRUE (w.editor->isResizable());

        // Opening reads only: nothing is written back.
        w.ticks (40);
        // 40 ticks outlast the 30-tick delay before a save, and closing would write a pending size
        // as well. The text is compared as it was, so even tidying the file up would be noticed.
        w.close();
        EXPECT_EQ (Window::written(), row.content == nullptr ? juce::String ("<none>") : juce::String (row.content));
    }

    // A folder of that name is no file.
    qltest::freshUserData();
    QueldEditor::windowSizeFile().createDirectory();
    // fresh is false so that the folder just made is still there when the editor opens.
    Window w (nullptr, false);
    EXPECT_FLOAT_EQ (w.editor->getScale(), 0.8f);
    EXPECT_TRUE (w.editor->isWide());
}

TEST (EditorWindow, ResizesAreWrittenThirtyTicksAfterTheLastOrAtClose)
{
    Window w;
    // 0.001 or less is no change.
    w.editor->setSize (1282, 801);
    // 801 pixels high would be a scale of 0.801, just 0.001 away from 0.8, so the old scale stays
    // and no save is scheduled.
    EXPECT_FALSE (w.editor->isSizeDirty());
    EXPECT_FLOAT_EQ (w.editor->getScale(), 0.8f);

    // A burst of resizes less than 30 ticks apart: one write, 30 ticks after the last.
    w.editor->setSize (1360, 850);
    // The second resize comes with 10 ticks left and starts the count again at 30. After 29 more,
    // 49 in all since the first resize, there is still no file.
    w.ticks (20);
    w.editor->setSize (1440, 900);
    w.ticks (29);
    EXPECT_EQ (Window::written(), "<none>");
    EXPECT_EQ (w.editor->getSaveCountdown(), 1);
    w.ticks (1);
    // The file holds the scale with three decimals, a comma, and 1 for wide or 0 for narrow.
    EXPECT_EQ (Window::written(), "0.900,1");
    EXPECT_FALSE (w.editor->isSizeDirty());

    // Closing before the countdown ends writes at once; the next window opens at that size.
    w.editor->setWindowScale (1.15f);
    EXPECT_EQ (w.editor->getHeight(), 1150);
    w.ticks (5);
    EXPECT_EQ (Window::written(), "0.900,1");
    // 25 ticks are still to go here, so the write seen next comes from closing. Reopening then
    // reads it back: 1600 * 1.15 = 1840.
    w.close();
    EXPECT_EQ (Window::written(), "1.150,1");
    w.open();
    EXPECT_EQ (w.editor->getWidth(), 1840);
    EXPECT_EQ (w.editor->getHeight(), 1150);

    // The scale is clamped.
    w.editor->setWindowScale (3.0f);
    EXPECT_FLOAT_EQ (w.editor->getScale(), 1.3f);
    w.editor->setWindowScale (0.1f);
    EXPECT_FLOAT_EQ (w.editor->getScale(), 0.5f);
}

TEST (EditorWindow, SwitchingLayoutsKeepsTheScale)
{
    Window w;
    // The scale has to stay exactly 0.8 although the narrow width was rounded to 998; working it
    // out again from the width would let it drift with each switch.
    w.editor->setWideLayout (false);
    EXPECT_EQ (w.editor->getWidth(), 998);
    EXPECT_EQ (w.editor->getHeight(), 800);
    EXPECT_FLOAT_EQ (w.editor->getScale(), 0.8f);
    EXPECT_FALSE (w.editor->getContent()->ui.wide);
    EXPECT_DOUBLE_EQ (w.editor->getConstrainer()->getFixedAspectRatio(), 1.248);
    EXPECT_TRUE (w.editor->isSizeDirty());
    w.editor->setWideLayout (true);
    EXPECT_EQ (w.editor->getWidth(), 1280);
    EXPECT_EQ (w.editor->getHeight(), 800);
    w.editor->setWideLayout (false);
    w.ticks (30);
    EXPECT_EQ (Window::written(), "0.800,0");

    // At the ends of the scale range too: the new layout's limits do not squeeze the scale.
    struct Row { const char* ventana; int narrowWidth, wideWidth, height; };
    // At 1.3 the wide window is 2080 across while the narrow layout allows 1622, and at 0.5 the
    // narrow one is 624 while the wide one needs 800. A size checked against the other layout's
    // limits would therefore change the scale.
    for (const auto& row : { Row { "0.5,0", 624, 800, 500 }, Row { "1.3,1", 1622, 2080, 1300 } })
    {
        SCOPED_TRACE (row.ventana);
        Window edge (row.ventana);
        const bool startWide = edge.editor->isWide();
        // Switches to the other layout and back, so both directions are tried from each end.
        for (bool wide : { ! startWide, startWide })
        {
            edge.editor->setWideLayout (wide);
            EXPECT_EQ (edge.editor->getWidth(), wide ? row.wideWidth : row.narrowWidth);
            EXPECT_EQ (edge.editor->getHeight(), row.height);
            EXPECT_FLOAT_EQ (edge.editor->getScale(), (float) row.height / 1000.0f);
        }
    }
}

TEST (EditorWindow, TheLookAndFeelIsTheDefaultWhileTheWindowLives)
{
    Window w;
    // The default look is shared by the whole process, so the window has to install its own and
    // take it away again on closing; otherwise the default would point at a destroyed object.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &w.editor->getMakerLookAndFeel());
    EXPECT_EQ (&w.editor->getLookAndFeel(), &w.editor->getMakerLookAndFeel());
    w.close();
    EXPECT_EQ (dynamic_cast<zep::zep_default::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Two instances with a window each: closing either leaves the other's look as the default.
    QueldProcessor second;
    w.open();
    std::unique_ptr<QueldEditor> other (new QueldEditor (second));
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &other->getMakerLookAndFeel());
    // The newer window closes first here and the older one's look must return. Further down the
    // older one closes first, and the default must stay with the window still open. Both orders
    // occur when a host runs two instances.
    other.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &w.editor->getMakerLookAndFeel());
    other.reset (new QueldEditor (second));
    w.close();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &other->getMakerLookAndFeel());
    other.reset();
    EXPECT_EQ (dynamic_cast<zep::zep_default::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (EditorWindow, FirstTickAppliesTheThemeAgainAndThemeChangesFollow)
{
    Window w;
    auto& content = *w.editor->getContent();
    // -1 stands for no theme seen yet, which is what makes the first tick do a full refresh even
    // though theme 0 is already in place.
    EXPECT_EQ (content.lastThemeCode, -1);
    // Wrong colours are planted in the shared accent pair, so the check after the tick proves that
    // it was written again.
    zep::accentColours() = { juce::Colours::red, juce::Colours::green };
    w.ticks (1);
    EXPECT_EQ (content.lastThemeCode, 0);
    EXPECT_EQ (zep::accentColours().first, content.ui.theme.accent1);
    EXPECT_EQ (content.tickDirty.getBounds(), content.getLocalBounds()); // the refresh repainted all

    w.processor->setTheme (2, true); // PLASMA inverted: dark chassis
    w.ticks (1);
    // The code tells inverted themes from plain ones: theme 2 inverted is 5, as in 2 * 2 + 1, and
    // theme 0 plain is 0.
    EXPECT_EQ (content.lastThemeCode, 5);
    EXPECT_EQ (content.ui.theme.accent1.getARGB(), 0xff3fc8ffu);
    EXPECT_TRUE (content.ui.theme.dark);
    EXPECT_FALSE (zep::lightChassis.load());
    w.processor->setTheme (1, false);
    w.ticks (1);
    // The flag is shared with code outside the face, so it is checked in both directions: light
    // for theme 1, dark again for theme 0.
    EXPECT_TRUE (zep::lightChassis.load());
    w.processor->setTheme (0, false);
    w.ticks (1);
    EXPECT_FALSE (zep::lightChassis.load());
}

TEST (EditorWindow, IdleTicksRepaintNothingButTheOrbitingDots)
{
    Window w;
    auto& c = *w.editor->getContent();
    // The first tick repaints the whole face, so it has to be over before idle ticks are judged.
    // The same goes for the ticks after each layout switch.
    w.ticks (2);

    // Narrow: nothing on screen moves, nothing is repainted.
    w.editor->setWideLayout (false);
    w.ticks (2);
    for (int i = 0; i < 40; ++i)
    {
        w.ticks (1);
        EXPECT_TRUE (c.tickDirty.isEmpty()) << "tick " << i << ": " << c.tickDirty.getBounds().toString();
    }

    // Wide: only the mood pad's two dots, where they were and where they are.
    w.editor->setWideLayout (true);
    w.ticks (2);
    for (int i = 0; i < 40; ++i)
    {
        w.ticks (1);
        EXPECT_EQ (c.tickDirty.getNumRectangles(), 2);
        // The rectangles are in face coordinates, as are the pad's bounds. The limit on the area
        // below keeps the two dots from being covered by a repaint of the whole pad.
        EXPECT_TRUE (c.moodPad.getBounds().contains (c.tickDirty.getBounds()));
        EXPECT_LE (c.tickDirty.getBounds().getWidth() * c.tickDirty.getBounds().getHeight(), 90 * 80);
    }

    // The dots turn faster while playing.
    const float phase = c.moodPad.phase;
    // The transport has not been started in this test, so the step measured is the one at rest,
    // 0.015 per tick.
    w.ticks (1);
    EXPECT_NEAR (c.moodPad.phase - phase, 0.015f, 1.0e-5f);
}

TEST (EditorWindow, TickRepaintsOnlyWhatMoved)
{
    Window w;
    auto& c = *w.editor->getContent();
    auto& p = *w.processor;
    w.editor->setWideLayout (false); // no mood pad
    w.ticks (3);

    // One change and the exact areas a tick must mark for it. The cases build on each other: each
    // starts from the levels the one before left behind, so their order matters.
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<juce::Rectangle<int>> repainted;
    };
    const juce::Rectangle<int> left { 390, 434, 16, 314 }, right { 1202, 434, 16, 314 }, master { 1248 - 222, 944, 192, 34 };
    // The footer's meter follows the louder channel. The left rising to 0.5 moves it, the right
    // rising to 0.25 does not, and both falling silent moves it along with the two rails.
    const Case cases[] = {
        { "left channel rises", [&] { p.masterPeak[0] = 0.5f; }, { left, master } },
        { "right channel rises less", [&] { p.masterPeak[1] = 0.25f; }, { right } },
        { "a change below one segment", [&] { p.masterPeak[1] = 0.2501f; }, {} },
        { "both fall silent", [&] { p.masterPeak[0] = 0.0f; p.masterPeak[1] = 0.0f; }, { left, right, master } },
        { "the master gain moves", [&] { p.parameters.getParameter ("master")->setValueNotifyingHost (0.2f); },
          { { 0, 922, 1248, 78 } } },
        { "a generate flash", [&] { c.ui.flash = 1; }, { { 30, 748, 324, 146 } } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        k.change();
        w.ticks (1);
        // Checked both ways round: each expected area must be marked in full, and each marked
        // rectangle must lie within the expected ones. The first finds a missed repaint, the
        // second a needless one.
        juce::RectangleList<int> expected;
        for (auto r : k.repainted)
            expected.add (r);
        for (auto r : expected)
            EXPECT_TRUE (c.tickDirty.containsRectangle (r)) << r.toString();
        for (auto r : c.tickDirty)
            EXPECT_TRUE (expected.containsRectangle (r)) << r.toString();
        // A second tick with nothing new must mark nothing, which shows that the first one
        // remembered what it had drawn.
        w.ticks (1);
        EXPECT_TRUE (c.tickDirty.isEmpty()) << c.tickDirty.getBounds().toString();
    }

    // The inspector's level bar, in the wide layout.
    w.editor->setWideLayout (true);
    w.ticks (2);
    // The inspector shows the selected track, so it is that track's level that has to move.
    p.trackPeak[p.session.sel] = 0.5f;
    w.ticks (1);
    EXPECT_TRUE (c.tickDirty.containsRectangle ({ 1268, 134, 288, 84 }));

    // The tool bar highlight lasts 9 ticks.
    c.tileBar.highlightTile = 3;
    w.ticks (8);
    EXPECT_EQ (c.tileBar.highlightTile, 3);
    w.ticks (1);
    EXPECT_EQ (c.tileBar.highlightTile, 0);
    EXPECT_EQ (c.tileBar.highlightTicks, 0);

    // A tick with no listening block decays the input level.
    p.listen.inputLevel = 1.0f;
    w.ticks (1);
    EXPECT_FLOAT_EQ (p.listen.inputLevel, 0.9f);
}

TEST (EditorWindow, PlayHeadsRepaintOnlyThePlayingCellsAndTheirStrips)
{
    Window w;
    auto& c = *w.editor->getContent();
    auto& p = *w.processor;
    p.loadDemoSession (0);
    // A used but muted track, so the cell check below has a case that must stay unpainted.
    p.session.tracks[1].mute = true;
    w.editor->setWideLayout (false);
    w.ticks (3);
    const auto view = c.editorView.getBounds();

    p.playing = true;
    for (double beat : { 0.5, 1.25, 2.0 })
    {
        p.beatPosition = beat;
        w.ticks (1);
        // The note editor: the strips where its play head was and is, not the whole view.
        juce::RectangleList<int> inView (c.tickDirty);
        // tickDirty covers the whole face; cut down to the view, what remains are the play head's
        // strips. They must take up less than a quarter of its width.
        inView.clipTo (view);
        EXPECT_FALSE (inView.isEmpty());
        EXPECT_LT (inView.getBounds().getWidth(), view.getWidth() / 4) << inView.getBounds().toString();
        EXPECT_TRUE (c.tickDirty.containsRectangle ({ 1082, 380, 134, 36 }) || beat == 0.5); // the time display
        EXPECT_FALSE (c.tickDirty.containsRectangle (c.trackGrid.getBounds()));
        for (int t = 0; t < ql::kNumTracks; ++t)
        {
            const auto& track = p.session.tracks[(size_t) t];
            // The grid's cells are 124 apart across and 35 down, starting at 170, 40: track 2 with
            // act 1 sits at 294, 110 in the grid. Adding the grid's position turns that into face
            // coordinates, which tickDirty uses.
            const auto cell = juce::Rectangle<int> (170 + 124 * track.act, 40 + 35 * t, 118, 28) + c.trackGrid.getPosition();
            // Compared as equal rather than just true, so a cell that is empty or muted fails the
            // test if it is repainted.
            EXPECT_EQ (c.tickDirty.containsRectangle (cell), track.clips[(size_t) track.act].used && ! track.mute)
                << "track " << t;
        }
    }

    // One more tick after the stop clears the play heads, then none.
    p.playing = false;
    // The play head has to be wiped from where it was last drawn, so the tick that notices the
    // stop still marks both views.
    w.ticks (1);
    EXPECT_TRUE (c.tickDirty.intersectsRectangle (view));
    EXPECT_TRUE (c.tickDirty.intersectsRectangle (c.trackGrid.getBounds()));
    w.ticks (1);
    EXPECT_TRUE (c.tickDirty.isEmpty()) << c.tickDirty.getBounds().toString();

    // The generate flash counts down 12 ticks, repainting the generate buttons each time.
    c.ui.flash = 12;
    // The tick that brings the count to 0 repaints too, otherwise the last stage of the flash
    // would stay on screen; the 13th tick leaves the buttons alone.
    for (int i = 11; i >= 0; --i)
    {
        w.ticks (1);
        EXPECT_TRUE (c.tickDirty.containsRectangle ({ 30, 748, 324, 146 }));
        EXPECT_EQ (c.ui.flash, i);
    }
    w.ticks (1);
    EXPECT_FALSE (c.tickDirty.intersectsRectangle ({ 30, 748, 324, 146 }));
}

// Repainting only what the tick marks leaves the same picture as painting the whole face.
TEST (EditorWindow, TheTicksRepaintsAddUpToTheWholeFace)
{
    Window w;
    auto& c = *w.editor->getContent();
    auto& p = *w.processor;
    p.loadDemoSession (2);
    w.ticks (3);
    // The picture the window would be holding. It is never painted whole again, so an area that a
    // tick forgets stays wrong and shows up in the comparison.
    auto shown = paintWhole (c);

    // The last two steps are the same: the first stops the transport, the second checks a tick in
    // which nothing changes.
    struct Step { bool playing; double beat; float left, right, track, master; };
    const Step steps[] = { { true, 0.3, 0.5f, 0.2f, 0.4f, 0.5f }, { true, 1.7, 0.9f, 0.1f, 0.0f, 0.5f },
                           { true, 3.1, 0.0f, 0.7f, 0.8f, 0.3f }, { false, 3.2, 0.1f, 0.1f, 0.1f, 0.3f },
                           { false, 3.2, 0.1f, 0.1f, 0.1f, 0.3f } };
    int i = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (i++);
        p.playing = s.playing;
        p.beatPosition = s.beat;
        p.masterPeak[0] = s.left;
        p.masterPeak[1] = s.right;
        p.trackPeak[p.session.sel] = s.track;
        p.parameters.getParameter ("master")->setValueNotifyingHost (s.master);
        w.ticks (1);
        {
            juce::Graphics g (shown);
            // Clips the painting to the marked areas, as a window does, so nothing outside them
            // can be refreshed by accident.
            g.reduceClipRegion (c.tickDirty);
            c.paintEntireComponent (g, true);
        }
        const auto whole = paintWhole (c);
        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly), b (whole, juce::Image::BitmapData::readOnly);
        int differing = 0;
        juce::Rectangle<int> where;
        // Counts the differing pixels and grows a rectangle around them, starting with the first
        // one found, so a failure tells where to look.
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                {
                    where = differing++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }
        // The text is put together only when the check fails. Its two colours come from the top
        // left corner of the rectangle, which need not itself be a differing pixel when several
        // are spread out.
        EXPECT_EQ (differing, 0) << "within " << where.toString() << " " << a.getPixelColour (where.getX(), where.getY()).toString()
                                 << " vs " << b.getPixelColour (where.getX(), where.getY()).toString();
    }
}

TEST (EditorWindow, FiftyWindowsOpenAndCloseWhileTheProcessorPlays)
{
    qltest::freshUserData();
    QueldProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.togglePlay();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Stands in for the host's audio thread: it processes blocks without a break while windows
    // come and go on this thread. The buffers belong to the thread, and the flag and the counter
    // are atomic because both threads use them.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int i = 0; i < 50; ++i)
    {
        // Opens the window the way a host does, so the processor knows its active editor. For the
        // same reason editorBeingDeleted has to come before the delete below, or the processor
        // would keep a pointer to a window that is gone.
        auto* editor = dynamic_cast<QueldEditor*> (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor);
        for (int t = 0; t < 3; ++t)
            editor->timerCallback();
        // Painting is slow, so one window in ten is painted. One in seven has a knob turned while
        // audio runs: window 14, for example, sets 0.54.
        if (i % 10 == 0)
        {
            EXPECT_TRUE (paintWhole (*editor).isValid());
        }
        if (i % 7 == 0)
            editor->getContent()->mainKnobs[0]->setValue (0.5f + 0.01f * (float) (i % 10));
        processor.editorBeingDeleted (editor);
        delete editor;
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // The thread must have ended before releaseResources, since it is still calling processBlock
    // until then.
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (processor.playing.load());
    processor.releaseResources();
}

namespace
{
// A child painted whole, at one pixel per unit, as the window would show it on its own.
juce::Image paintedWhole (juce::Component& child)
{
    juce::Image image (juce::Image::ARGB, child.getWidth(), child.getHeight(), true);
    juce::Graphics g (image);
    child.paintEntireComponent (g, false);
    return image;
}

// The picture a window keeps after repainting only the tick's areas (face coordinates) of a child.
void repaintOnly (juce::Image& image, juce::Component& child, const juce::RectangleList<int>& dirty)
{
    // The marks are in face coordinates and the image in the child's own: with the child at 100,
    // 50, a mark at 120, 60 becomes 20, 10. Parts outside the child are cut away.
    juce::RectangleList<int> mine (dirty);
    mine.offsetAll (-child.getPosition());
    mine.clipTo (child.getLocalBounds());
    // Wiped before painting, because see-through pixels painted over the old ones would build up
    // and differ from a fresh picture.
    for (auto r : mine)
        image.clear (r);
    juce::Graphics g (image);
    g.reduceClipRegion (mine);
    child.paintEntireComponent (g, false);
}

// Walks the bounds of the first image, so both must have the same size, as they do when they come
// from the same child.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++n;
    return n;
}
} // namespace

TEST (EditorWindow, PlayHeadStripsLeaveThePictureOfAWholeRepaint)
{
    Window w;
    auto& c = *w.editor->getContent();
    auto& p = *w.processor;
    p.loadDemoSession (0);
    w.editor->setWideLayout (false);
    w.ticks (3);

    // Steps of a playing transport: small moves, a jump, the loop's wrap, then the stop.
    struct Step
    {
        double beat;
        bool playing;
    };
    const Step steps[] = { { 0.0, true }, { 0.07, true }, { 0.13, true }, { 1.9, true }, { 2.4, true },
                           { 15.95, true }, { 16.05, true }, { 16.3, false }, { 16.3, false } };
    // Each child gets a full run of its own. The two stopped ticks first wipe the play head left
    // by the previous run, so the starting picture has none.
    for (auto* child : { (juce::Component*) &c.editorView, (juce::Component*) &c.trackGrid })
    {
        p.playing = false;
        w.ticks (2);
        auto shown = paintedWhole (*child);
        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (child == &c.editorView ? "note editor at " : "track grid at ") + juce::String (step.beat));
            p.playing = step.playing;
            p.beatPosition = step.beat;
            w.ticks (1);
            // The picture carries over from step to step, so a strip left behind at an earlier
            // position would still be found later, for instance after the wrap from 15.95 to
            // 16.05.
            repaintOnly (shown, *child, c.tickDirty);
            EXPECT_EQ (differingPixels (shown, paintedWhole (*child)), 0);
        }
    }

    // The mixer's meters move under its picture: while playing and once after the stop, only
    // the columns whose level moved are repainted, and the picture stays that of a whole repaint.
    c.ui.mode = 2;
    // The mode is written directly into the state, so the view is marked for repainting by hand.
    c.editorView.repaint();
    p.playing = false;
    w.ticks (2);
    auto shown = paintedWhole (c.editorView);
    struct MeterStep
    {
        // moved is the number of separate rectangles expected inside the view, one for each column
        // repainted. In the third step tracks 1 and 5 change, which gives 2.
        bool playing;
        float peaks[ql::kNumTracks];
        int moved;
    };
    // Stopped, the meters are left as the stop's tick drew them (the last step but one).
    const MeterStep meterSteps[] = {
        { true, { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 6 }, // a start repaints every column once
        { true, { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0 },
        { true, { 0.5f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f }, 2 },
        { true, { 0.0f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f }, 1 },
        { false, { 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 1.0f }, 1 }, // the stop
        { false, { 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0 },
        { true, { 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 6 },
    };
    int step = 0;
    for (const auto& m : meterSteps)
    {
        SCOPED_TRACE (juce::String ("mixer step ") + juce::String (step++));
        p.playing = m.playing;
        for (int i = 0; i < ql::kNumTracks; ++i)
            p.trackPeak[i] = m.peaks[i];
        w.ticks (1);
        juce::RectangleList<int> inView (c.tickDirty);
        // Meters outside the view may move in the same tick, so they are cut away before counting.
        inView.clipTo (c.editorView.getBounds());
        EXPECT_EQ (inView.getNumRectangles(), m.moved) << inView.getBounds().toString();
        int area = 0;
        for (auto r : inView)
            area += r.getWidth() * r.getHeight();
        // Even with six columns repainted at once, the strips must stay within a tenth of the
        // view.
        EXPECT_LE (area, c.editorView.getWidth() * c.editorView.getHeight() / 10);
        repaintOnly (shown, c.editorView, c.tickDirty);
        // step was already raised above, so 6 is the sixth entry: the transport is stopped and the
        // peaks change without a repaint. A whole repaint may then draw other levels than the kept
        // picture, so the two are not compared.
        if (step != 6)
        {
            EXPECT_EQ (differingPixels (shown, paintedWhole (c.editorView)), 0);
        }
    }
}
