// The window against the display it is on, and host sizes of another shape than the face.
#include "tests/TestSupport.h"
#include "tests/editor/FaceTestSupport.h"
#include "editor/QueldEditor.h"
#include "editor/WindowLimits.h"

namespace
{
// Puts a display of the given user area under every window while it lives.
struct Display
{
    explicit Display (juce::Rectangle<int> userArea) : saved (qlui::displayUserArea())
    {
        qlui::displayUserArea() = [userArea] (juce::Rectangle<int>) { return userArea; };
    }
    ~Display() { qlui::displayUserArea() = saved; }

    std::function<juce::Rectangle<int> (juce::Rectangle<int>)> saved;
};

std::unique_ptr<QueldProcessor> makeProcessor (bool standalone)
{
    if (standalone)
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<QueldProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

juce::String windowSizeFileText()
{
    auto f = QueldEditor::windowSizeFile();
    return f.existsAsFile() ? f.loadFileAsString() : juce::String ("<none>");
}
} // namespace

TEST (WindowLimits, LargestScaleThatFitsTheUserArea)
{
    struct Row { juce::Rectangle<int> area; int designWidth; juce::BorderSize<int> frame; float scale; };
    const Row rows[] = {
        { { 0, 0, 1920, 1200 }, 1600, qlui::standaloneFrame, 1.166f }, // height-bound: 1166 + 34
        { { 0, 0, 1920, 1200 }, 1600, {}, 1.2f },                     // a host's frame is its own
        { { 1920, 0, 1920, 1200 }, 1248, qlui::standaloneFrame, 1.166f }, // a second display
        { { 0, 0, 1280, 800 }, 1600, qlui::standaloneFrame, 0.766f },
        { { 0, 0, 1280, 1024 }, 1600, qlui::standaloneFrame, 0.795f },  // width-bound: 1272 / 1600
        { { 0, 0, 1280, 1024 }, 1248, qlui::standaloneFrame, 0.99f },
        { { 0, 0, 1000, 2000 }, 1248, {}, 0.801f },                    // 0.8012 would round to 1001
        { { 0, 0, 800, 480 }, 1600, qlui::standaloneFrame, 0.5f },     // too small even for the least
        { { 0, 0, 3840, 2160 }, 1600, qlui::standaloneFrame, 1.3f },
        { {}, 1600, qlui::standaloneFrame, 1.3f },                       // no display: no limit
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.area.toString() + " / " + juce::String (row.designWidth));
        const float s = qlui::largestFittingScale (row.area, row.designWidth, row.frame);
        EXPECT_FLOAT_EQ (s, row.scale);

        // The size rule's window and its frame fit; a thousandth more does not (below the cap).
        auto size = [&] (float scale) { return juce::Point<int> (juce::roundToInt ((float) row.designWidth * scale) + row.frame.getLeftAndRight(),
                                                                 juce::roundToInt (1000.0f * scale) + row.frame.getTopAndBottom()); };
        if (! row.area.isEmpty() && s > 0.5f)
        {
            EXPECT_LE (size (s).x, row.area.getWidth());
            EXPECT_LE (size (s).y, row.area.getHeight());
            if (s < 1.3f)
            {
                EXPECT_TRUE (size (s + 0.001f).x > row.area.getWidth() || size (s + 0.001f).y > row.area.getHeight());
            }
        }
    }
}

TEST (WindowLimits, FaceFitsBothWaysAndIsCentred)
{
    struct Row { int w, h, designWidth; float scale; int x, y; };
    const Row rows[] = {
        { 1280, 800, 1600, 0.8f, 0, 0 },
        { 998, 800, 1248, 0.8f, 0, 0 },      // the size rule's rounding is the same shape
        { 1435, 1150, 1248, 1.15f, 0, 0 },
        { 1280, 900, 1600, 0.8f, 0, 50 },    // taller than the face: bands above and below
        { 1000, 900, 1600, 0.625f, 0, 138 },
        { 1000, 934, 1600, 0.625f, 0, 154 },
        { 1600, 700, 1600, 0.7f, 240, 0 },   // wider: bands left and right
        { 1000, 900, 1248, 1000.0f / 1248.0f, 0, 49 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.w) + " x " + juce::String (row.h) + " / " + juce::String (row.designWidth));
        const auto p = qlui::placeFace (row.w, row.h, row.designWidth);
        EXPECT_FLOAT_EQ (p.scale, row.scale);
        EXPECT_EQ (p.x, row.x);
        EXPECT_EQ (p.y, row.y);
        EXPECT_LE ((float) p.x + (float) row.designWidth * p.scale, (float) row.w + 0.5f);
        EXPECT_LE ((float) p.y + 1000.0f * p.scale, (float) row.h + 0.5f);
    }
}

TEST (WindowLimits, TheStandaloneWindowStaysOnItsDisplay)
{
    Display display ({ 0, 0, 1920, 1200 });

    // A stored scale that no longer fits opens smaller, for this run only.
    qltest::freshUserData();
    QueldEditor::windowSizeFile().replaceWithText ("1.300,1");
    auto processor = makeProcessor (true);
    auto editor = std::make_unique<QueldEditor> (*processor);
    EXPECT_FLOAT_EQ (editor->getScale(), 1.166f);
    EXPECT_EQ (editor->getWidth(), 1866);
    EXPECT_EQ (editor->getHeight(), 1166);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 1866);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 1166);
    EXPECT_FALSE (editor->isSizeDirty());
    for (int i = 0; i < 40; ++i)
        editor->timerCallback();
    editor.reset();
    EXPECT_EQ (windowSizeFileText(), "1.300,1");

    // A resize past the display records the largest scale that fits, not the size it was given;
    // a drag of the corner stops at the display.
    qltest::freshUserData();
    editor = std::make_unique<QueldEditor> (*processor);
    EXPECT_FLOAT_EQ (editor->getScale(), 0.8f);
    editor->setSize (2200, 1400);
    EXPECT_FLOAT_EQ (editor->getScale(), 1.166f);
    for (int i = 0; i < 30; ++i)
        editor->timerCallback();
    EXPECT_EQ (windowSizeFileText(), "1.166,1");
    editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, 2400, 1500 }, false, false, true, true);
    EXPECT_LE (editor->getWidth(), 1866);
    EXPECT_LE (editor->getHeight(), 1166);

    // The standalone window checks a drag of its edges by handing the editor's rectangle on the
    // screen and the display to the editor's limits: the whole window, frame included, stays on
    // the display, at the layout's shape, from the corner that does not move; a move is free.
    {
        editor->setWindowScale (0.8f);
        auto& limits = *editor->getConstrainer();
        const juce::Rectangle<int> screen { 0, 0, 1920, 1200 }, before { 323, 216, 1280, 800 };
        struct Drag { juce::Rectangle<int> to; bool top, left, bottom, right; juce::Rectangle<int> expected; };
        const Drag drags[] = {
            { { 323, 216, 1600, 990 }, false, false, true, true, { 323, 216, 1568, 980 } },  // to the bottom right
            { { 323, 216, 1400, 1100 }, false, false, true, false, { 83, 216, 1568, 980 } },  // JUCE widens it about its centre
            { { 23, 16, 1580, 1000 }, true, true, false, false, { 26, 30, 1577, 986 } },     // to the top left
            { { 323, 216, 1300, 812 }, false, false, true, true, { 323, 216, 1300, 812 } },   // fits: untouched
            { { 900, 700, 1280, 800 }, false, false, false, false, { 900, 700, 1280, 800 } }, // moved past the edge
        };
        for (const auto& d : drags)
        {
            SCOPED_TRACE (d.to.toString());
            auto r = d.to;
            limits.checkBounds (r, before, screen, d.top, d.left, d.bottom, d.right);
            EXPECT_EQ (r, d.expected);
        }
    }

    // The menu's sizes and the layout switch stay within it too.
    editor->setWindowScale (1.15f);
    EXPECT_EQ (editor->getHeight(), 1150);
    editor.reset();

    Display small ({ 0, 0, 1280, 1024 });
    qltest::freshUserData();
    QueldEditor::windowSizeFile().replaceWithText ("0.990,0");
    editor = std::make_unique<QueldEditor> (*processor);
    EXPECT_EQ (editor->getWidth(), 1236);
    EXPECT_EQ (editor->getHeight(), 990);
    editor->setWindowScale (1.15f);
    EXPECT_FLOAT_EQ (editor->getScale(), 0.99f);
    editor->setWideLayout (true);
    EXPECT_FLOAT_EQ (editor->getScale(), 0.795f);
    EXPECT_EQ (editor->getWidth(), 1272);
    EXPECT_EQ (editor->getHeight(), 795);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 1272);
}

TEST (WindowLimits, APlugInWindowHasNoTitleBarOfOurs)
{
    Display display ({ 0, 0, 1920, 1200 });
    qltest::freshUserData();
    QueldEditor::windowSizeFile().replaceWithText ("1.300,1");
    auto processor = makeProcessor (false);
    QueldEditor editor (*processor);
    EXPECT_EQ (editor.getWidth(), 1920);
    EXPECT_EQ (editor.getHeight(), 1200);
}

TEST (WindowLimits, HostSizesOfAnotherShapeShowTheWholeFaceCentred)
{
    Display none ({});
    qltest::freshUserData();
    auto processor = makeProcessor (false);
    struct Row { bool wide; int w, h; };
    for (const auto& row : { Row { true, 1280, 900 }, Row { true, 1000, 900 }, Row { false, 1600, 800 } })
    {
        const auto name = juce::String ("window-host-") + (row.wide ? "wide-" : "narrow-") + juce::String (row.w) + "x"
                        + juce::String (row.h) + ".png";
        SCOPED_TRACE (name);
        QueldEditor editor (*processor);
        editor.setWideLayout (row.wide);
        editor.setSize (row.w, row.h);

        const auto face = editor.getContent()->getBoundsInParent();
        EXPECT_TRUE (editor.getLocalBounds().contains (face)) << face.toString();
        EXPECT_LE (std::abs (face.getX() - (row.w - face.getRight())), 1);
        EXPECT_LE (std::abs (face.getY() - (row.h - face.getBottom())), 1);
        EXPECT_TRUE (face.getWidth() >= row.w - 1 || face.getHeight() >= row.h - 1);

        const auto image = qltest::paintWhole (editor);
        EXPECT_TRUE (qltest::writePng (image, name));
        // The bands take the chassis colour; the logo box at the face's top right is in the window.
        const auto band = face.getY() > 0 ? juce::Point<int> (row.w / 2, face.getY() / 2) : juce::Point<int> (face.getX() / 2, row.h / 2);
        EXPECT_EQ (image.getPixelAt (band.x, band.y).getARGB(), editor.getContent()->ui.theme.backdropEdge.getARGB());
        const float s = editor.getContent()->getTransform().mat00;
        const auto logo = juce::Point<float> ((float) (row.wide ? 1600 : 1248) - 146.0f, 47.0f) * s + face.getPosition().toFloat();
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (logo.x), juce::roundToInt (logo.y)).getARGB(), 0xff0b0a10u);
    }
}
