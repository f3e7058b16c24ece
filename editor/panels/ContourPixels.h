#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QUELD_CONTOUR_SSE2 1
#else
 #define QUELD_CONTOUR_SSE2 1
#endif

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

// The pixels [x0, x1) x [y0, y1) of a grid w x h that a stroke reaching `reach` from the segment
// from a to a + d can touch; empty where x0 >= x1 or y0 >= y1.
struct SegmentPixels
{
    int x0, x1, y0, y1;
    bool isEmpty() const noexcept { return x0 >= x1 || y0 >= y1; }
};

inline SegmentPixels segmentPixels (float ax, float ay, float dx, float dy, float reach, int w, int h)
{
    return { std::max (0, (int) std::floor (std::min (ax, ax + dx) - reach)),
             std::min (w, (int) std::ceil (std::max (ax, ax + dx) + reach)),
             std::max (0, (int) std::floor (std::min (ay, ay + dy) - reach)),
             std::min (h, (int) std::ceil (std::max (ay, ay + dy) + reach)) };
}

// A stroke's 8-bit coverage of a pixel centre at distance d from its line, the stroke's edge at
// `edge` (half its width, and half a pixel): as the stroke's own mask would hold it.
inline int strokeCover (float edge, float d)
{
    return (int) (juce::jlimit (0.0f, 1.0f, edge - d) * 255.0f + 0.5f);
}

// The gradient layer's colours (its one row when it runs across) at the coverage coverAt (x, y)
// gives each pixel, written into the first bw x bh pixels of `picture`, which may be the layer
// itself; clear where the coverage is 0.
template <typename CoverAt>
void colourThroughCoverage (juce::Image& picture, const juce::Image& layer, bool across, int bw, int bh, CoverAt&& coverAt)
{
    const juce::Image::BitmapData colours (layer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < bh; ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (colours.getLinePointer (across ? 0 : y));
        auto* out = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        for (int x = 0; x < bw; ++x)
        {
            const int cover = coverAt (x, y);
            if (cover == 0)
            {
                out[x].setARGB (0, 0, 0, 0);
                continue;
            }
            auto pixel = from[x];
            pixel.multiplyAlpha (cover);
            out[x] = pixel;
        }
    }
}

// Lowers the squared distances of the pixels [x0, x1) x [y0, y1) of a grid `width` wide (pixel
// centres at +0.5) to the segment from a to a + d, and gives the largest left there. Four pixels
// at a time where SSE2 is there: the same operations in the same order, so the same bits.
inline float lowerToSegmentDistance (std::vector<float>& d2, int width, int x0, int x1, int y0, int y1,
                                     float ax, float ay, float dx, float dy)
{
    const float len2 = dx * dx + dy * dy;
    const float inv = len2 > 0.0f ? 1.0f / len2 : 0.0f;
    float most = 0.0f;
#if QUELD_CONTOUR_SSE2
    const __m128 vdx = _mm_set1_ps (dx), vdy = _mm_set1_ps (dy), vinv = _mm_set1_ps (inv), vax = _mm_set1_ps (ax);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
    const __m128 centres = _mm_set_ps (3.5f, 2.5f, 1.5f, 0.5f);
    __m128 vmost = zero;
#endif
    for (int y = y0; y < y1; ++y)
    {
        float* row = d2.data() + (size_t) y * (size_t) width;
        const float py = (float) y + 0.5f - ay;
        int x = x0;
#if QUELD_CONTOUR_SSE2
        const __m128 vpy = _mm_set1_ps (py), pyDy = _mm_mul_ps (vpy, vdy);
        for (; x + 4 <= x1; x += 4)
        {
            // std::min (a, b) is b < a ? b : a, and _mm_min_ps (b, a) is exactly that (max alike).
            const __m128 px = _mm_sub_ps (_mm_add_ps (_mm_set1_ps ((float) x), centres), vax);
            const __m128 along = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (px, vdx), pyDy), vinv);
            const __m128 t = _mm_min_ps (_mm_max_ps (along, zero), one);
            const __m128 ex = _mm_sub_ps (px, _mm_mul_ps (t, vdx)), ey = _mm_sub_ps (vpy, _mm_mul_ps (t, vdy));
            const __m128 e = _mm_add_ps (_mm_mul_ps (ex, ex), _mm_mul_ps (ey, ey));
            const __m128 d = _mm_min_ps (e, _mm_loadu_ps (row + x));
            _mm_storeu_ps (row + x, d);
            vmost = _mm_max_ps (d, vmost);
        }
#endif
        for (; x < x1; ++x)
        {
            const float px = (float) x + 0.5f - ax;
            const float t = std::min (1.0f, std::max (0.0f, (px * dx + py * dy) * inv));
            const float ex = px - t * dx, ey = py - t * dy;
            const float d = std::min (row[x], ex * ex + ey * ey);
            row[x] = d;
            most = std::max (most, d);
        }
    }
#if QUELD_CONTOUR_SSE2
    float lanes[4];
    _mm_storeu_ps (lanes, vmost);
    for (float m : lanes)
        most = std::max (most, m);
#endif
    return most;
}
} // namespace qlui
