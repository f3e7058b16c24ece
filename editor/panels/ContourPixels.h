#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace qlui
{
// What both ways of painting the melodic contour share with the drag's painter (and, for the
// distances, the audio view's envelope strokes).

// The contour's three strokes, widest first: widths, and the opacities of their one colour.
constexpr float contourWidths[3] = { 30.0f, 18.0f, 9.0f };
constexpr float contourOpacities[3] = { 1.1f * 0.06f, 1.1f * 0.08f, 1.1f * 0.10f };

// The pixels (at pixel scale s) that a stroke reaching this far (in pixels) from the line through
// these points can touch, within a clip given in pixels.
juce::Rectangle<int> pixelBoxAround (const std::vector<juce::Point<float>>& points, juce::Rectangle<int> pixelClip,
                                     float s, float reach);

// The same within a clip given in the view's units.
juce::Rectangle<int> contourPixelBox (const std::vector<juce::Point<float>>& centres, juce::Rectangle<int> clip,
                                      float s, float reach);

// The gradient over a box of pixels (at pixel scale s): one row when it runs across, since every
// row is then the same, else the whole box.
juce::Image contourGradient (const juce::ColourGradient& grad, juce::Rectangle<int> box, float s, bool across);

// A picture made at pixel scale s, copied in at pixel (x, y) pixel for pixel and whole,
// whatever opacity the context held.
void drawAtPixels (juce::Graphics& g, const juce::Image& picture, float s, int x, int y);

// The gradient's alpha factor where the three strokes cover a pixel by these 8-bit amounts:
// the one colour at their combined coverage 1 - (1 - o1 m1)(1 - o2 m2)(1 - o3 m3), at the
// level a fill clipped to a mask of it would have had.
struct ContourLevels
{
    ContourLevels();
    int operator() (juce::uint8 a, juce::uint8 b, juce::uint8 c) const
    {
        const float clear = keep[0][a] * keep[1][b] * keep[2][c];
        return ((int) ((1.0f - clear) * 255.0f + 0.5f) * 255) >> 8;
    }
    float keep[3][256];
};

// Lowers the squared distances of the pixels [x0, x1) x [y0, y1) of a grid `width` wide (pixel
// centres at +0.5) to the segment from a to a + d, and gives the largest left there.
inline float lowerToSegmentDistance (std::vector<float>& d2, int width, int x0, int x1, int y0, int y1,
                                     float ax, float ay, float dx, float dy)
{
    const float len2 = dx * dx + dy * dy;
    const float inv = len2 > 0.0f ? 1.0f / len2 : 0.0f;
    float most = 0.0f;
    for (int y = y0; y < y1; ++y)
    {
        float* row = d2.data() + (size_t) y * (size_t) width;
        const float py = (float) y + 0.5f - ay;
        for (int x = x0; x < x1; ++x)
        {
            const float px = (float) x + 0.5f - ax;
            const float t = std::min (1.0f, std::max (0.0f, (px * dx + py * dy) * inv));
            const float ex = px - t * dx, ey = py - t * dy;
            const float d = std::min (row[x], ex * ex + ey * ey);
            row[x] = d;
            most = std::max (most, d);
        }
    }
    return most;
}
} // namespace qlui
