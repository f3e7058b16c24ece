/*
 * Draws the pad from back to front: dot grid, corner labels, trail, two orbiting dots, then the
 * puck and a corner mark. It changes no state and takes positions from puckPosition, trail and
 * phase, so a repaint is enough to show a new value.
 */
#include "editor/panels/MoodPad.h"

#include "editor/look/Look.h"

#include <cmath>

namespace qlui
{
namespace
{
// The outer colour is the same hue at zero alpha, so the disc fades out at its rim without
// darkening.
void glow (juce::Graphics& g, juce::Point<float> c, juce::Colour colour, float radius)
{
    g.setGradientFill (juce::ColourGradient (colour, c, colour.withAlpha (0.0f), c.translated (radius, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c));
}
} // namespace

void MoodPad::paint (juce::Graphics& g)
{
    const auto& t = ctx->theme;
    const float w = (float) getWidth(), h = (float) getHeight();

    // The timer repaints only the orbiting dots' small areas: what lies outside them is skipped.
    const auto clip = g.getClipBounds().toFloat();

    g.setColour (juce::Colour (0x21ffffffu));
    for (float x = 12.0f; x < w; x += 13.0f)
        for (float y = 10.0f; y < h; y += 13.0f)
            if (clip.intersects (juce::Rectangle<float> (x, y, 1.2f, 1.2f)))
                g.fillRect (x, y, 1.2f, 1.2f);

    const juce::Colour word (0x59ffffffu);
    auto label = [&] (const juce::String& text, juce::Rectangle<float> r, int j)
    {
        if (clip.intersects (r.expanded (2.0f)))
            drawText (g, text, r, 7.5f, 1, word, j, 1.0f);
    };
    label ("CALMA", { 8.0f, 4.0f, 60.0f, 12.0f }, juce::Justification::centredLeft);
    // The literal is split before the A because a hex escape takes in as many hex digits as
    // follow, and A is one.
    label (juce::String::fromUTF8 ("ENERG\xc3\x8d" "A"), { w - 68.0f, 4.0f, 60.0f, 12.0f }, juce::Justification::centredRight);
    label ("OSCURO", { 8.0f, h - 16.0f, 60.0f, 12.0f }, juce::Justification::centredLeft);
    label ("BRILLANTE", { w - 78.0f, h - 16.0f, 70.0f, 12.0f }, juce::Justification::centredRight);

    const auto puck = puckPosition();

    if (trail.size() >= 2)
    {
        juce::Path path;
        path.startNewSubPath (trail.front());
        for (size_t i = 1; i < trail.size(); ++i)
            path.lineTo (trail[i]);
        // The cast picks the 0 to 255 overload, making 64 about a quarter opaque; a float would be
        // read as 0 to 1.
        g.setColour (t.accent1.withAlpha ((juce::uint8) 64));
        g.strokePath (path, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colour (0xa6ffffffu));
        g.strokePath (path, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    for (int k = 0; k < 2; ++k)
    {
        // Must stay equal to the orbit in dotArea, or partial repaints would miss part of a dot.
        // At phase 0 the dots sit 26 pixels right and left of the puck.
        const float a = phase + (float) k * 3.1416f;
        const juce::Point<float> c (puck.x + 26.0f * std::cos (a), puck.y + 11.0f * std::sin (2.0f * a));
        glow (g, c, k == 0 ? t.accent3 : t.accent2, 14.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (4.5f, 4.5f).withCentre (c));
    }

    glow (g, puck, t.accent1, 26.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (puck));

    g.setColour (juce::Colour (0x80ffffffu));
    g.drawLine (w - 14.0f, h - 24.0f, w - 14.0f, h - 14.0f, 1.5f);
    g.drawLine (w - 24.0f, h - 14.0f, w - 14.0f, h - 14.0f, 1.5f);
}
} // namespace qlui
