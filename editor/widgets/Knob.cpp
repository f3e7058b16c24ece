/*
 * Turns drags and wheel turns into values clamped to 0..1, and a double click into the default,
 * and hands them to setValue. A drag works from the value and height saved at mouseDown, while the
 * wheel steps from the current value and keeps one gesture open until the pointer leaves. Painting
 * reads the value afresh through getValue, so the handlers only write and ask for a repaint.
 */
#include "editor/widgets/Knob.h"
#include "editor/look/Look.h"

namespace qlui
{
namespace
{
constexpr float sweep = 4.712389f; // three quarters of a turn
}

Knob::Knob (UiContext* c, const juce::String& n, int s)
    : context (c), name (n), size (s)
{
}

Knob::~Knob() = default;

float Knob::currentValue() const
{
    // An unbound knob starts its gestures from its default rather than reading nothing.
    return getValue ? getValue() : defaultValue;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (! enabled)
        return;
    if (onGestureStart)
        onGestureStart();
    // Read after onGestureStart, so the drag starts from whatever value that callback leaves
    // behind.
    dragStartValue = currentValue();
    dragStartY = e.position.y;
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! enabled || ! setValue)
        return;
    // Pixels of travel for the full range. From 0.5, dragging up 50 pixels gives 0.75, or about
    // 0.57 with shift held. The offset is taken from the press, not the last event, so travel
    // beyond either end must be dragged back before the value moves again.
    const float divisor = e.mods.isShiftDown() ? 700.0f : 200.0f;
    setValue (juce::jlimit (0.0f, 1.0f, dragStartValue + (dragStartY - e.position.y) / divisor));
    repaint();
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    if (onGestureEnd)
        onGestureEnd();
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! enabled)
        return;
    if (onGestureStart)
        onGestureStart();
    if (setValue)
        setValue (defaultValue);
    if (onGestureEnd)
        onGestureEnd();
    repaint();
}

void Knob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! enabled || ! setValue)
        return;
    // A wheel has no release to end its gesture, so the first step opens one and later steps join
    // it; mouseExit closes it. The flag is set only when a start was reported, which keeps the end
    // paired with it.
    if (onGestureStart && ! wheelGestureOpen)
    {
        onGestureStart();
        wheelGestureOpen = true;
    }
    setValue (juce::jlimit (0.0f, 1.0f, currentValue() + wheel.deltaY * 0.06f));
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    if (wheelGestureOpen && onGestureEnd)
        onGestureEnd();
    wheelGestureOpen = false;
}

void Knob::paint (juce::Graphics& g)
{
    // The context is used unchecked, so it must be valid whenever the knob paints.
    const auto& t = context->theme;
    const bool dark = t.dark;
    // An unbound knob paints as empty; only its gestures start from the default.
    const float v = getValue ? getValue() : 0.0f;
    const float W = (float) getWidth();
    const float S = (float) size;
    const float cx = W / 2.0f, cy = S / 2.0f;
    const float R = S / 2.0f - 4.0f;
    const float T = S > 50.0f ? 3.4f : 3.0f;
    const juce::PathStrokeType stroke (T, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // 1. Track, open at the top.
    {
        juce::Path track;
        track.addCentredArc (cx, cy, R, R, 0.0f, 0.7853982f, 5.4977875f, true);
        g.setColour (juce::Colour (dark ? 0x14ffffffu : 0x1f1e2d3cu));
        g.strokePath (track, stroke);
    }

    // Near zero the rounded stroke ends would still draw a coloured blob, so such small values,
    // like a disabled knob, get no arc and a grey dot.
    const bool lit = v > 0.004f && enabled;

    // 2. Value arc.
    if (lit)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, R, R, 0.0f, 0.7853982f, 0.7853982f + v * sweep, true);
        const float left = (W - S) / 2.0f;
        juce::ColourGradient gradient (t.accent2, left, S, t.accent3, left + S, 0.0f, false);
        gradient.addColour (0.6, t.accent1);

        // Copied after the middle stop is added, so the glow keeps all the arc's colours at a
        // quarter of their alpha. It is stroked first, three times as wide, to lie beneath the
        // sharp arc.
        auto glow = gradient;
        for (int i = 0; i < glow.getNumColours(); ++i)
            glow.setColour (i, glow.getColour (i).withMultipliedAlpha (0.25f));
        g.setGradientFill (glow);
        g.strokePath (arc, juce::PathStrokeType (3.0f * T, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setGradientFill (gradient);
        g.strokePath (arc, stroke);
    }

    // 3. Body shadow.
    const float m = R * 0.74f;
    g.setColour (t.shadow.withAlpha (dark ? 0.6f : 0.22f));
    // Slightly larger than the body and 3.5 lower, so a rim of shadow still shows once the body
    // covers it.
    g.fillEllipse (cx - m - 1.5f, cy + 3.5f - m - 1.5f, 2.0f * m + 3.0f, 2.0f * m + 3.0f);

    // 4. Body.
    {
        juce::ColourGradient body (juce::Colour (dark ? 0xff4a4f59u : 0xffffffffu), cx - 0.35f * m, cy - 0.45f * m,
                                   juce::Colour (dark ? 0xff1a1c22u : 0xffcdd5ddu), cx + 0.6f * m, cy + 0.8f * m, true);
        if (! dark)
            body.addColour (0.6, juce::Colour (0xffeef2f6));
        g.setGradientFill (body);
        g.fillEllipse (cx - m, cy - m, 2.0f * m, 2.0f * m);
    }

    // 5. Rim across the top.
    {
        juce::Path rim;
        rim.addCentredArc (cx, cy, m - 0.5f, m - 0.5f, 0.0f, -1.2f, 1.2f, true);
        g.setColour (juce::Colour (dark ? 0x14ffffffu : 0xe6ffffffu));
        g.strokePath (rim, juce::PathStrokeType (1.0f));
    }

    // 6. Pointer dot.
    {
        // At the value arc's end: the same angle, clockwise from twelve o'clock.
        const float a = 0.7853982f + v * sweep;
        // Screen y grows downward, hence the minus before the cosine. At v = 0.5 the angle is
        // about 3.14, which puts the dot straight below the centre.
        const juce::Point<float> dot (cx + std::sin (a) * 0.62f * m, cy - std::cos (a) * 0.62f * m);
        const float d = S > 50.0f ? 6.0f : 5.0f;
        if (lit)
        {
            g.setColour (t.accent1.withAlpha ((juce::uint8) 0x59));
            g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (dot));
            g.setColour (t.accent1);
        }
        else
        {
            g.setColour (juce::Colour (dark ? 0xff6a707au : 0xff9aa4aeu));
        }
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (dot));
    }

    // 7. Value text and 8. name.
    drawText (g, getText ? getText() : juce::String(), { 0.0f, S + 1.0f, W, 16.0f }, S > 50.0f ? 12.5f : 11.5f, 1,
              enabled ? t.text : t.textFaint, juce::Justification::centred, 0.0f);
    // This row ends at S + 30, so a knob of size 48 needs a component at least 78 high to show its
    // name whole.
    drawText (g, name, { 0.0f, S + 17.0f, W, 13.0f }, 9.0f, 1, t.textDim, juce::Justification::centred, 1.8f);
}
} // namespace qlui
