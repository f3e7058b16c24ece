#include "editor/look/GradientPixels.h"

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define QUELD_GRADIENT_SSE2 1
#endif

namespace qlui
{
namespace
{
// The gradient as the renderer holds it for an untransformed fill: its points moved to the
// pixels' centres, and its table of colours (`last` is the table's last index).
struct GradientTable
{
    explicit GradientTable (const juce::ColourGradient& source) : gradient (source)
    {
        const auto toCentres = juce::AffineTransform::translation (-0.5f, -0.5f);
        gradient.point1.applyTransform (toCentres);
        gradient.point2.applyTransform (toCentres);
        last = gradient.createLookupTable (juce::AffineTransform(), colours) - 1;
    }

    juce::ColourGradient gradient;
    juce::HeapBlock<juce::PixelARGB> colours;
    int last = 0;
};

juce::PixelARGB* pixelsOf (const juce::Image::BitmapData& data, int x, int y)
{
    return reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
}

// What blending a colour over a pixel gives; an opaque colour simply replaces it.
inline void blendInto (juce::PixelARGB& dest, juce::PixelARGB colour) noexcept
{
    if (colour.getAlpha() == 255)
        dest = colour;
    else
        dest.blend (colour);
}

// The radial gradient's table index of each pixel of a row from x0, n of them:
// juce::roundToInt (std::sqrt (d) * invScale) for a squared distance d inside the gradient, the
// last index outside it. Two pixels at a time where SSE2 is there: the same IEEE operations, and
// its conversion rounds halves to even as roundToInt does.
void radialIndices (int* out, int x0, int n, double gx1, double dy, double maxDist, double invScale, int last)
{
    int i = 0;
#if QUELD_GRADIENT_SSE2
    const __m128d centre = _mm_set1_pd (gx1), rowTerm = _mm_set1_pd (dy), limit = _mm_set1_pd (maxDist),
                  factor = _mm_set1_pd (invScale);
    const __m128i outside = _mm_set1_epi32 (last);
    for (; i + 2 <= n; i += 2)
    {
        const __m128d px = _mm_set_pd ((double) (x0 + i + 1), (double) (x0 + i));
        __m128d x = _mm_sub_pd (px, centre);
        x = _mm_add_pd (_mm_mul_pd (x, x), rowTerm);
        const __m128i index = _mm_cvtpd_epi32 (_mm_mul_pd (_mm_sqrt_pd (x), factor));
        // Lanes at or past the edge: their mask's low halves pick the last index.
        const __m128i past = _mm_shuffle_epi32 (_mm_castpd_si128 (_mm_cmpge_pd (x, limit)), _MM_SHUFFLE (3, 3, 2, 0));
        const __m128i chosen = _mm_or_si128 (_mm_and_si128 (past, outside), _mm_andnot_si128 (past, index));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + i), chosen);
    }
#endif
    for (; i < n; ++i)
    {
        auto x = (x0 + i) - gx1;
        x *= x;
        x += dy;
        out[i] = x >= maxDist ? last : juce::roundToInt (std::sqrt (x) * invScale);
    }
}
} // namespace

void fillRadialGradient (juce::Image& image, const juce::ColourGradient& gradient, const juce::RectangleList<int>& area)
{
    jassert (image.getFormat() == juce::Image::ARGB);
    const GradientTable table (gradient);
    const auto* colours = table.colours.get();
    const int last = table.last;

    // The renderer's own terms: a squared distance in single precision, the rest in double.
    const double gx1 = table.gradient.point1.x, gy1 = table.gradient.point1.y;
    const auto diff = table.gradient.point1 - table.gradient.point2;
    const double maxDist = diff.x * diff.x + diff.y * diff.y;
    const double invScale = last / std::sqrt (maxDist);

    constexpr int chunk = 256;
    int indices[chunk];
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    juce::RectangleList<int> clipped (area);
    clipped.clipTo (image.getBounds());
    for (const auto& r : clipped)
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            double dy = y - gy1;
            dy *= dy;
            auto* dest = pixelsOf (data, r.getX(), y);
            for (int x0 = r.getX(); x0 < r.getRight(); x0 += chunk)
            {
                const int n = juce::jmin (chunk, r.getRight() - x0);
                radialIndices (indices, x0, n, gx1, dy, maxDist, invScale, last);
                for (int i = 0; i < n; ++i)
                    blendInto (*dest++, colours[indices[i]]);
            }
        }
}

bool fillVerticalGradient (juce::Image& image, const juce::ColourGradient& gradient, const juce::RectangleList<int>& area)
{
    jassert (image.getFormat() == juce::Image::ARGB);
    if (gradient.isRadial)
        return false;
    const GradientTable table (gradient);
    const auto p1 = table.gradient.point1, p2 = table.gradient.point2;
    if (! (std::abs (p1.x - p2.x) < 0.001f))
        return false;

    // The renderer's fixed-point steps down the gradient, 12 bits of fraction.
    constexpr int scaleBits = 12;
    const int last = table.last;
    const int scale = juce::roundToInt ((double) ((juce::int64) last << scaleBits) / (double) (p2.y - p1.y));
    const int start = juce::roundToInt (p1.y * (float) scale);

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    juce::RectangleList<int> clipped (area);
    clipped.clipTo (image.getBounds());
    for (const auto& r : clipped)
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const auto colour = table.colours[juce::jlimit (0, last, (y * scale - start) >> scaleBits)];
            auto* dest = pixelsOf (data, r.getX(), y);
            for (int i = 0; i < r.getWidth(); ++i)
                blendInto (dest[i], colour);
        }
    return true;
}
} // namespace qlui
