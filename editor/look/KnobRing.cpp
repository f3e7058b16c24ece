/*
 * Draws a rotary knob in ten layers from back to front, so their order decides what stays visible.
 * Sizes are mostly fractions of the largest square that fits the bounds. The value enters as a
 * position from 0 to 1, which angleOf turns into a direction and pointAt into a place. Ticks,
 * value arc, pointer and tip share that mapping, which keeps them in line with each other.
 */
#include "editor/look/LookAndFeel.h"
#include "editor/look/Palette.h"

namespace zep::zep_default
{
namespace
{
constexpr float degToRad = juce::MathConstants<float>::pi / 180.0f;

// Maps 0..1 to a 270 degree sweep in radians, with zero pointing straight up: 0 gives -135
// degrees, 0.5 gives 0 and 1 gives +135. Input outside the range is not clamped and runs into the
// gap at the bottom.
float angleOf (float t) { return (t * 270.0f - 135.0f) * degToRad; }

// Angles run clockwise from the top, as in juce::Path::addCentredArc, hence sine for x and minus
// cosine for y: angle 0 gives (cx, cy - r).
juce::Point<float> pointAt (float cx, float cy, float r, float angle)
{
    return { cx + r * std::sin (angle), cy - r * std::cos (angle) };
}

// Every stop's alpha times the factor, capped at 255.
void scaleStops (juce::ColourGradient& gradient, float factor)
{
    // Changes the gradient in place, so a caller that needs the original stops again must copy it
    // first. Alpha 200 with factor 0.45 becomes 90.
    for (int i = 0; i < gradient.getNumColours(); ++i)
    {
        auto c = gradient.getColour (i);
        gradient.setColour (i, c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor))));
    }
}

void fillCircle (juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
}
} // namespace

void LookAndFeel::drawKnobRing (juce::Graphics& g, juce::Rectangle<float> bounds, float value, bool bipolar,
                                bool hover, bool enabled)
{
    const float s = juce::jmin (bounds.getWidth(), bounds.getHeight());
    // Below this R would drop under 2 pixels, and under 6 it would be negative.
    if (s < 10.0f)
        return;

    const bool light = lightChassis.load();
    const auto& pal = palette();
    const auto accentA = accentColours().first;
    const auto accentB = accentColours().second;
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    const float R = s / 2.0f - 3.0f;
    const float v = value;
    // Dims a disabled knob by multiplying a layer's own alpha: the 0.28 tick glow becomes 0.126.
    const float G = enabled ? 1.0f : 0.45f;

    // 1. Ticks; every fifth is longer.
    const int N = s > 150.0f ? 40 : 26;
    const float tickWidth = s > 150.0f ? 2.6f : 1.8f;
    for (int i = 0; i <= N; ++i)
    {
        const float t = (float) i / (float) N;
        const float k = (i % 5 == 0) ? 0.86f : 0.9f;
        const float a = angleOf (t);
        const juce::Line<float> line (pointAt (cx, cy, k * R, a), pointAt (cx, cy, 0.98f * R, a));

        // A bipolar knob lights the ticks between the centre and the value, any other those from
        // the left end up to it. With 40 steps, bipolar 0.75 lights ticks 20 to 30 and 0.25 lights
        // 10 to 20. The 0.0001 keeps a tick lit when rounding puts i / N slightly past the value.
        bool lit;
        if (bipolar)
            lit = v >= 0.5f ? (t >= 0.5f && t <= v + 0.0001f) : (t >= v - 0.0001f && t <= 0.5f);
        else
            lit = t <= v + 0.0001f;

        if (lit)
        {
            const auto c = accentA.interpolatedWith (accentB, juce::jlimit (0.0f, 1.0f, t));
            // The wide faint line goes down first, so the sharp one stays crisp on top.
            g.setColour (c.withAlpha (0.28f * G));
            g.drawLine (line, tickWidth * 3.0f);
            g.setColour (c.withAlpha (G));
            g.drawLine (line, tickWidth);
        }
        else
        {
            g.setColour (pal.tick.withAlpha (G));
            g.drawLine (line, tickWidth);
        }
    }

    // 2. Track.
    const float Ra = 0.78f * R;
    const float L = juce::jmax (0.04f * s, 3.0f);
    const float start = angleOf (0.0f), end = angleOf (1.0f);
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, Ra, Ra, 0.0f, start, end, true);
        g.setColour (pal.track.withAlpha (G));
        g.strokePath (arc, juce::PathStrokeType (L, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // 3. Value arc.
    const float E = bipolar ? 0.0f : start;
    const float valueAngle = angleOf (v);
    // 0.005 radians is about 0.1% of the sweep. Closer to the origin than that, the rounded caps
    // alone would show as a dot.
    if (std::abs (valueAngle - E) > 0.005f)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, Ra, Ra, 0.0f, juce::jmin (valueAngle, E), juce::jmax (valueAngle, E), true);
        // The gradient spans the whole track and not just the lit part, so a spot on the arc keeps
        // its colour as the value moves.
        juce::ColourGradient base (accentA, cx + Ra * std::sin (start), cy, accentB, cx + Ra * std::sin (end), cy, false);

        auto glow = base;
        scaleStops (glow, 0.3f * G);
        g.setGradientFill (glow);
        g.strokePath (arc, juce::PathStrokeType (2.6f * L, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        auto body = base;
        scaleStops (body, G);
        g.setGradientFill (body);
        g.strokePath (arc, juce::PathStrokeType (L, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // 4. Cap shadow.
    const float C = 0.64f * R;
    const float d = 0.03f * s;
    {
        // Reaches zero alpha exactly at the edge of the circle filled below, so the shadow has no
        // visible rim.
        juce::ColourGradient shadow (juce::Colours::black.withAlpha (light ? 0.2f : 0.7f), cx, cy + d,
                                     juce::Colours::black.withAlpha ((juce::uint8) 0), cx + 1.25f * C, cy + d, true);
        g.setGradientFill (shadow);
        fillCircle (g, cx, cy + d, 1.25f * C);
    }

    // 5. Cap.
    {
        const float gx = cx - 0.24f * C, gy = cy - 0.4f * C;
        juce::ColourGradient cap (light ? juce::Colour (0xffffffff) : juce::Colour (0xff3a4558), gx, gy,
                                  light ? juce::Colour (0xffcfd5e2) : juce::Colour (0xff05070b),
                                  gx + 1.8f * C, gy + 1.8f * C, true);
        cap.addColour (0.5, light ? juce::Colour (0xfff1f3f8) : juce::Colour (0xff1a2130));
        scaleStops (cap, G);
        g.setGradientFill (cap);
        fillCircle (g, cx, cy, C);
    }

    // 6. Cap rim.
    g.setColour (accentA.withAlpha (juce::jmin (1.0f, (light ? 0.35f : 0.45f) * (hover ? 1.6f : 1.0f) * G)));
    g.drawEllipse (cx - C, cy - C, 2.0f * C, 2.0f * C, 1.5f);

    // 7. Face.
    {
        const float fr = 0.52f * R;
        juce::ColourGradient face (light ? juce::Colour (0xffffffff) : juce::Colour (0xff262f42), cx, cy - fr,
                                   light ? juce::Colour (0xffe6eaf2) : juce::Colour (0xff090c13), cx, cy + fr, false);
        scaleStops (face, G);
        g.setGradientFill (face);
        fillCircle (g, cx, cy, fr);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 18)));
        g.drawEllipse (cx - fr, cy - fr, 2.0f * fr, 2.0f * fr, 1.0f);
    }

    // 8. Highlight.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 230 : 15)));
    g.fillEllipse (juce::Rectangle<float> (0.6f * R, 0.16f * R).withCentre ({ cx, cy - 0.33f * R }));

    // 9. Pointer.
    g.setColour ((light ? juce::Colour (0xff1a2133) : juce::Colours::white).withAlpha (G));
    // Stops at 0.5 R, just inside the face's radius of 0.52 R.
    g.drawLine (juce::Line<float> (pointAt (cx, cy, 0.2f * R, valueAngle), pointAt (cx, cy, 0.5f * R, valueAngle)),
                juce::jmax (0.045f * s, 3.0f));

    // 10. Tip.
    {
        // Sits on the track's centre line where the value arc ends, and comes last so that no
        // other layer covers it.
        const auto tip = pointAt (cx, cy, Ra, valueAngle);
        const float p = juce::jmax (0.026f * s, 2.5f);
        g.setColour (accentB.withAlpha (0.45f * G));
        fillCircle (g, tip.x, tip.y, 2.1f * p);
        g.setColour (juce::Colours::white.withAlpha (G));
        fillCircle (g, tip.x, tip.y, p);
        g.setColour (accentB.withAlpha (G));
        g.drawEllipse (tip.x - p, tip.y - p, 2.0f * p, 2.0f * p, 1.5f);
    }
}
} // namespace zep::zep_default
