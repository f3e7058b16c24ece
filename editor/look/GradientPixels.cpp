#include "editor/look/GradientPixels.h"

#include <cmath>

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

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    juce::RectangleList<int> clipped (area);
    clipped.clipTo (image.getBounds());
    for (const auto& r : clipped)
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            double dy = y - gy1;
            dy *= dy;
            auto* dest = pixelsOf (data, r.getX(), y);
            for (int px = r.getX(); px < r.getRight(); ++px)
            {
                auto x = px - gx1;
                x *= x;
                x += dy;
                (dest++)->blend (colours[x >= maxDist ? last : juce::roundToInt (std::sqrt (x) * invScale)]);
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
            if (colour.getAlpha() == 255)
                std::fill (dest, dest + r.getWidth(), colour); // what blending an opaque colour gives
            else
                for (int i = 0; i < r.getWidth(); ++i)
                    dest[i].blend (colour);
        }
    return true;
}
} // namespace qlui
