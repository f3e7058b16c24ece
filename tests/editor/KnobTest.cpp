// The knob: drags, wheel, double-click reset, gestures and what it paints.
#include "tests/editor/FaceTestSupport.h"
#include "editor/widgets/Knob.h"
#include "editor/look/Look.h"

namespace
{
// A knob bound to a plain float, counting its gestures.
struct BoundKnob
{
    // The lambdas capture this, so a BoundKnob has to stay where it was built: a copied or moved
    // one would hold functions that still read and write the old object. The theme is filled in
    // before anything can paint. The bounds go with the size, 74 by 90 for 56 and 72 by 82 for any
    // other.
    BoundKnob (float initial, int size = 56) : knob (&ui, "TEST", size), value (initial)
    {
        qlui::applyThemePreset (ui.theme, 0, false);
        knob.getValue = [this] { return value; };
        knob.setValue = [this] (float v) { value = v; ++sets; };
        knob.getText = [this] { return juce::String (juce::roundToInt (value * 100.0f)); };
        knob.onGestureStart = [this] { ++starts; };
        knob.onGestureEnd = [this] { ++ends; };
        knob.setBounds (0, 0, size == 56 ? 74 : 72, size == 56 ? 90 : 82);
    }

    // Sends a whole press, four even moves and a release. From 50 to -50 the moves land at 25, 0,
    // -25 and -50. The mods reach the moves only; the press and the release never carry them, so
    // Shift counts here only if the knob reads it while dragging.
    void drag (float fromY, float toY, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const juce::Point<float> down (37.0f, fromY);
        knob.mouseDown (qltest::mouseAt (knob, down, down));
        for (int i = 1; i <= 4; ++i)
            knob.mouseDrag (qltest::mouseAt (knob, { 37.0f, fromY + (toY - fromY) * (float) i / 4.0f }, down,
                                             mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1, true));
        knob.mouseUp (qltest::mouseAt (knob, { 37.0f, toY }, down, juce::ModifierKeys(), 1, true));
    }

    // Declared before the knob, which keeps a pointer to it, so it is built first and destroyed
    // last.
    qlui::UiContext ui;
    qlui::Knob knob;
    float value;
    int starts = 0, ends = 0, sets = 0;
};
} // namespace

TEST (Knob, VerticalDragCoversTheRangeIn200PixelsOr700WithShift)
{
    struct Row { float start, dy; bool shift; float expected; };
    // Up is negative y and raises the value: 0.3 + 100/200 = 0.8, or about 0.443 at 700 pixels
    // with Shift. The third row would reach 1.4 and the fourth -0.3, so they show the clamping.
    const Row rows[] = {
        { 0.3f, -100.0f, false, 0.8f },
        { 0.3f, -100.0f, true, 0.3f + 100.0f / 700.0f },
        { 0.9f, -100.0f, false, 1.0f },   // stops at the top
        { 0.2f, 100.0f, false, 0.0f },    // and at the bottom
        { 0.5f, 40.0f, false, 0.3f },
    };
    for (const auto& row : rows)
    {
        BoundKnob k (row.start);
        k.drag (50.0f, 50.0f + row.dy, row.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_NEAR (k.value, row.expected, 1.0e-5f) << row.start << " " << row.dy;
        EXPECT_EQ (k.starts, 1);
        EXPECT_EQ (k.ends, 1);
        // This holds for the clamped rows too: from 0.9 the first 25 pixels already give 1.025,
        // held at 1, and the three moves after it still call setValue.
        EXPECT_EQ (k.sets, 4); // every step is passed on
    }
}

TEST (Knob, DoubleClickResetsInsideOneGestureOfItsOwn)
{
    BoundKnob k (0.2f);
    k.knob.defaultValue = 0.7f;
    const juce::Point<float> p (37.0f, 30.0f);
    // JUCE sends a double click as down, up, down, double-click, up.
    k.knob.mouseDown (qltest::mouseAt (k.knob, p, p));
    k.knob.mouseUp (qltest::mouseAt (k.knob, p, p));
    k.knob.mouseDown (qltest::mouseAt (k.knob, p, p, {}, 2));
    // By now there have been two presses and one release, so starts is 2 and ends is 1. The reset
    // adds its own pair inside the press that is still open, making 3 and 2, and the last mouse-up
    // brings ends to 3.
    const int startsBefore = k.starts, endsBefore = k.ends;
    k.knob.mouseDoubleClick (qltest::mouseAt (k.knob, p, p, {}, 2));
    EXPECT_EQ (k.starts, startsBefore + 1);
    EXPECT_EQ (k.ends, endsBefore + 1);
    EXPECT_FLOAT_EQ (k.value, 0.7f);
    k.knob.mouseUp (qltest::mouseAt (k.knob, p, p, {}, 2));
    EXPECT_EQ (k.starts, 3);
    EXPECT_EQ (k.ends, 3);
}

TEST (Knob, WheelStepsFormOneGestureUntilTheMouseLeaves)
{
    BoundKnob k (0.4f);
    const juce::Point<float> p (37.0f, 30.0f);
    for (int i = 0; i < 10; ++i)
        k.knob.mouseWheelMove (qltest::mouseAt (k.knob, p, p, {}), qltest::wheel (0.1f));
    // Ten steps of 0.1 add 0.06 in all, 0.006 each. The getter returns what the last step stored,
    // so the steps add up.
    EXPECT_NEAR (k.value, 0.46f, 1.0e-5f);
    EXPECT_EQ (k.starts, 1);
    EXPECT_EQ (k.ends, 0);
    EXPECT_TRUE (k.knob.wheelGestureOpen);
    k.knob.mouseExit (qltest::mouseAt (k.knob, { 200.0f, 200.0f }, p, {}));
    EXPECT_EQ (k.ends, 1);
    EXPECT_FALSE (k.knob.wheelGestureOpen);
    // A second exit finds no wheel gesture open and must not report another end.
    k.knob.mouseExit (qltest::mouseAt (k.knob, { 200.0f, 200.0f }, p, {}));
    EXPECT_EQ (k.ends, 1);
}

TEST (Knob, DisabledOrUnboundKnobsIgnoreInputSafely)
{
    BoundKnob k (0.5f);
    k.knob.enabled = false;
    // The press and the moves are ignored, so the one end counted below comes from this drag's
    // release; the wheel and the double click add none.
    k.drag (50.0f, 0.0f);
    k.knob.mouseWheelMove (qltest::mouseAt (k.knob, { 1, 1 }, { 1, 1 }, {}), qltest::wheel (1.0f));
    k.knob.mouseDoubleClick (qltest::mouseAt (k.knob, { 1, 1 }, { 1, 1 }, {}, 2));
    EXPECT_FLOAT_EQ (k.value, 0.5f);
    EXPECT_EQ (k.starts, 0);
    EXPECT_EQ (k.ends, 1); // mouse-up still closes

    // No functions at all: nothing happens, nothing crashes; gestures start from its default.
    qlui::UiContext ui;
    qlui::applyThemePreset (ui.theme, 0, false);
    qlui::Knob bare (&ui, "BARE", 48);
    bare.defaultValue = 0.25f;
    bare.setBounds (0, 0, 72, 82);
    const juce::Point<float> p (36.0f, 40.0f);
    bare.mouseDown (qltest::mouseAt (bare, p, p));
    bare.mouseDrag (qltest::mouseAt (bare, { 36.0f, 0.0f }, p, {}, 1, true));
    bare.mouseUp (qltest::mouseAt (bare, { 36.0f, 0.0f }, p, {}, 1, true));
    bare.mouseWheelMove (qltest::mouseAt (bare, p, p, {}), qltest::wheel (1.0f));
    bare.mouseDoubleClick (qltest::mouseAt (bare, p, p, {}, 2));
    // Without a getter currentValue() falls back to defaultValue, and without a setter the drag,
    // wheel and reset leave nothing behind.
    EXPECT_FLOAT_EQ (bare.currentValue(), 0.25f);
    EXPECT_FLOAT_EQ (bare.dragStartValue, 0.25f);
    // It paints as a knob at 0: the grey pointer dot at half past one, no value arc.
    {
        // Painting does not use that fallback: the default is 0.25, yet the dot is expected at the
        // angle for 0, near pixel (42, 18).
        const auto image = qltest::paintWhole (bare);
        const float m = (48.0f / 2.0f - 4.0f) * 0.74f;
        const float a = 0.7853982f;
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (36.0f + std::sin (a) * 0.62f * m),
                                     juce::roundToInt (24.0f - std::cos (a) * 0.62f * m)).getARGB(), 0xff6a707au);
        const float R = 48.0f / 2.0f - 4.0f, arcAngle = 0.7853982f + 0.125f * 4.712389f; // halfway to 0.25
        EXPECT_LT (image.getPixelAt (juce::roundToInt (36.0f + R * std::sin (arcAngle)),
                                     juce::roundToInt (24.0f - R * std::cos (arcAngle))).getAlpha(), 60);
    }

    // A drag on a knob without a getter starts from its default.
    qlui::Knob half (&ui, "HALF", 48);
    // Starts outside the knob's range, so a drag that never calls the setter can't pass. The
    // expected 0.7 is the default 0.6 plus 20/200.
    float stored = -1.0f;
    half.setValue = [&] (float v) { stored = v; };
    half.defaultValue = 0.6f;
    half.mouseDown (qltest::mouseAt (half, p, p));
    half.mouseDrag (qltest::mouseAt (half, { 36.0f, 20.0f }, p, {}, 1, true));
    EXPECT_NEAR (stored, 0.7f, 1.0e-5f);
}

TEST (Knob, PointerDotIsGreyAtZeroAndWhenDisabledAndAccentWhenLit)
{
    for (int size : { 56, 48 })
    {
        // 0.004 is the largest value still drawn as zero, so the first case pins that edge; the
        // second is well above it but disabled.
        for (auto [value, enabled, lit] : { std::tuple { 0.004f, true, false }, std::tuple { 0.6f, false, false },
                                            std::tuple { 0.6f, true, true } })
        {
            BoundKnob k (value, size);
            k.knob.enabled = enabled;
            const auto image = qltest::paintWhole (k.knob);
            const float W = (float) k.knob.getWidth(), S = (float) size;
            // The circle is centred across the width but sits at the top of the component, so its
            // centre is S/2 down, not half the height. The ring's radius is S/2 - 4, the body's
            // 0.74 of that, and the dot lies at 0.62 of the body's.
            const float m = (S / 2.0f - 4.0f) * 0.74f;
            // The sweep is 270 degrees starting at 45. For 0.6 that is 207 degrees, which at size
            // 56 puts the dot at pixel (32, 38), below and left of the centre (37, 28).
            const float a = 0.7853982f + value * 4.712389f;
            const auto dot = image.getPixelAt (juce::roundToInt (W / 2.0f + std::sin (a) * 0.62f * m),
                                                juce::roundToInt (S / 2.0f - std::cos (a) * 0.62f * m));
            if (lit)
                EXPECT_EQ (dot.getARGB(), k.ui.theme.accent1.getARGB()) << size;
            else
                EXPECT_EQ (dot.getARGB(), 0xff6a707au) << size << " " << value;

            // The value arc: a point at v/2 along the sweep on the ring is accent-coloured only when lit.
            const float R = S / 2.0f - 4.0f;
            const float arcAngle = 0.7853982f + value * 0.5f * 4.712389f;
            const auto arc = image.getPixelAt (juce::roundToInt (W / 2.0f + R * std::sin (arcAngle)),
                                                juce::roundToInt (S / 2.0f - R * std::cos (arcAngle)));
            // Only the opacity is tested here; the accent colour itself is proved by the dot
            // above.
            if (lit)
                EXPECT_GT (arc.getAlpha(), 200) << size;
            else
                EXPECT_LT (arc.getAlpha(), 60) << size << " " << value;
        }
    }
}

TEST (Knob, PointerDotStandsWhereTheValueArcEnds)
{
    // Half past one at 0, half past ten at 1, clockwise through the bottom like the arc.
    juce::Image strip (juce::Image::ARGB, 6 * 74, 2 * 90, true);
    // One column of the strip per value, with size 56 in the top row and 48 in the row below.
    int column = 0;
    for (float value : { 0.0f, 0.1f, 1.0f / 3.0f, 0.5f, 0.7f, 1.0f })
    {
        for (int size : { 56, 48 })
        {
            SCOPED_TRACE (juce::String (value) + " / " + juce::String (size));
            BoundKnob k (value, size);
            const auto image = qltest::paintWhole (k.knob);
            const float cx = (float) k.knob.getWidth() / 2.0f, S = (float) size, cy = S / 2.0f;
            const float R = S / 2.0f - 4.0f, m = R * 0.74f;
            const float end = 0.7853982f + value * 4.712389f; // clockwise from twelve o'clock
            // Screen y grows downwards, hence the minus: at 0.5 the angle is 180 degrees and the
            // vector is (0, 1), straight down.
            const juce::Point<float> dir (std::sin (end), -std::cos (end));

            const auto dot = image.getPixelAt (juce::roundToInt (cx + dir.x * 0.62f * m), juce::roundToInt (cy + dir.y * 0.62f * m));
            EXPECT_EQ (dot.getARGB(), value > 0.004f ? k.ui.theme.accent1.getARGB() : 0xff6a707au);

            // The dot is the brightest of the body's pixels on its pointer circle: none of the
            // other seven eighths of a turn holds it.
            for (int step = 1; step < 8; ++step)
            {
                // The same constant serves as the step, being 45 degrees.
                const float other = end + (float) step * 0.7853982f;
                const auto p = image.getPixelAt (juce::roundToInt (cx + std::sin (other) * 0.62f * m),
                                                 juce::roundToInt (cy - std::cos (other) * 0.62f * m));
                EXPECT_NE (p.getARGB(), dot.getARGB()) << step;
            }

            // The lit arc reaches the same angle (just short of its rounded end).
            if (value > 0.004f)
            {
                // 0.05 radians is about one pixel back along the ring at either size, and still
                // well inside the shortest lit arc, 27 degrees at 0.1.
                const float inside = end - 0.05f;
                const auto arc = image.getPixelAt (juce::roundToInt (cx + std::sin (inside) * R), juce::roundToInt (cy - std::cos (inside) * R));
                EXPECT_GT (arc.getAlpha(), 200);
            }

            juce::Graphics g (strip);
            g.drawImageAt (image, column * 74, size == 56 ? 0 : 90);
        }
        ++column;
    }
    EXPECT_TRUE (qltest::writePng (strip, "knob-values.png"));
}
