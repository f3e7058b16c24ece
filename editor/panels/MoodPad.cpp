/*
 * Turns mouse presses into normalised values of two host parameters and turns those values back
 * into pad pixels. A press opens a change gesture on both parameters, setFromPoint writes the
 * values and extends the trail, and the release closes the gesture before onChange runs. The
 * puck's place is never stored: puckPosition reads it from the parameters, so it follows host
 * automation too.
 */
#include "editor/panels/MoodPad.h"

#include "processor/QueldProcessor.h"

#include <cmath>

namespace qlui
{
MoodPad::MoodPad (UiContext* context) : ctx (context)
{
}

MoodPad::~MoodPad() = default;

juce::AudioProcessorParameter* MoodPad::parameter (const char* id) const
{
    return ctx->processor->parameters.getParameter (id);
}

juce::Point<float> MoodPad::puckPosition() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float x = parameter ("moodx")->getValue();
    const float y = parameter ("moody")->getValue();
    // Both axes keep an 8 pixel margin, and y is flipped because pixels grow downwards. On a pad
    // 216 wide, x = 0.5 gives 8 + 200 * 0.5 = 108.
    return { 8.0f + (w - 16.0f) * x, h - 8.0f - (h - 16.0f) * y };
}

juce::Rectangle<int> MoodPad::dotArea (int k) const
{
    // As the pad paints the dot: its centre on the orbit and a glow of radius 14.
    const auto puck = puckPosition();
    const float a = phase + (float) k * 3.1416f;
    const juce::Point<float> c (puck.x + 26.0f * std::cos (a), puck.y + 11.0f * std::sin (2.0f * a));
    return juce::Rectangle<float> (28.0f, 28.0f).withCentre (c).getSmallestIntegerContainer().expanded (1);
}

void MoodPad::setFromPoint (juce::Point<float> p)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Inverse of puckPosition. jmax keeps the divisor at 1 or more when the pad is 16 pixels wide
    // or less, as before its first layout.
    const float x = juce::jlimit (0.0f, 1.0f, (p.x - 8.0f) / juce::jmax (1.0f, w - 16.0f));
    const float y = juce::jlimit (0.0f, 1.0f, (h - 8.0f - p.y) / juce::jmax (1.0f, h - 16.0f));

    parameter ("moodx")->setValueNotifyingHost (x);
    parameter ("moody")->setValueNotifyingHost (y);

    // Built from the clamped values, so a drag outside the pad leaves its trail on the margin.
    trail.push_back ({ 8.0f + (w - 16.0f) * x, h - 8.0f - (h - 16.0f) * y });
    if (trail.size() > 80)
        trail.erase (trail.begin());
    repaint();
}

void MoodPad::mouseDown (const juce::MouseEvent& e)
{
    if (! gestureOpen)
    {
        parameter ("moodx")->beginChangeGesture();
        parameter ("moody")->beginChangeGesture();
        gestureOpen = true;
    }
    trail.clear();
    setFromPoint (e.position);
}

void MoodPad::mouseDrag (const juce::MouseEvent& e)
{
    if (gestureOpen)
        setFromPoint (e.position);
}

void MoodPad::mouseUp (const juce::MouseEvent&)
{
    if (gestureOpen)
    {
        parameter ("moodx")->endChangeGesture();
        parameter ("moody")->endChangeGesture();
        gestureOpen = false;
    }
    if (ctx->onChange)
        ctx->onChange();
}

void MoodPad::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* x = parameter ("moodx");
    auto* y = parameter ("moody");
    if (gestureOpen)
    {
        // Inside the press's own gesture: the reset is part of it.
        x->setValueNotifyingHost (0.5f);
        y->setValueNotifyingHost (0.6f);
    }
    else
    {
        x->beginChangeGesture();
        x->setValueNotifyingHost (0.5f);
        x->endChangeGesture();
        y->beginChangeGesture();
        y->setValueNotifyingHost (0.6f);
        y->endChangeGesture();
    }
    // setFromPoint left the pressed point here; without clearing, the trail would start away from
    // the reset puck.
    trail.clear();
    repaint();
}
} // namespace qlui
