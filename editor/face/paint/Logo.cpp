/*
 * Builds the logo as one vector path and renders it once into a picture kept in JUCE's image
 * cache. logoImage passes on makerLogoImage, which draws makerLogoPath only when the cache has no
 * copy.
 */
#include "editor/face/paint/Logo.h"

namespace qlui
{
namespace
{
constexpr juce::int64 logoCacheKey = 0x51554c44'4c4f474fLL; // fixed key of the shared picture

juce::Path hexagon (juce::Point<float> c, float radius)
{
    juce::Path p;
    for (int i = 0; i < 6; ++i)
    {
        // Corners start at 30 degrees and step by 60, so one points straight down and the left and
        // right sides are upright.
        const float a = juce::MathConstants<float>::pi / 3.0f * (float) i + juce::MathConstants<float>::pi / 6.0f;
        const juce::Point<float> v { c.x + radius * std::cos (a), c.y + radius * std::sin (a) };
        if (i == 0) p.startNewSubPath (v); else p.lineTo (v);
    }
    p.closeSubPath();
    return p;
}
} // namespace

juce::Path makerLogoPath()
{
    juce::Path logo;
    const juce::Point<float> c { 100.0f, 100.0f };

    // A hexagonal ring.
    juce::Path ring;
    // The stroke lies half inside and half outside the radius of 78, giving a closed ring that can
    // be filled with the other shapes.
    juce::PathStrokeType (14.0f, juce::PathStrokeType::mitered).createStrokedPath (ring, hexagon (c, 78.0f));
    logo.addPath (ring);

    // The monogram: an upright and two arms meeting at its middle.
    juce::Path mono;
    mono.startNewSubPath (74.0f, 58.0f);
    mono.lineTo (74.0f, 142.0f);
    mono.startNewSubPath (128.0f, 56.0f);
    mono.lineTo (84.0f, 100.0f);
    mono.lineTo (130.0f, 144.0f);
    juce::Path monoStroke;
    juce::PathStrokeType (16.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square).createStrokedPath (monoStroke, mono);
    logo.addPath (monoStroke);

    // Three bars of falling length, like a line of sound.
    logo.addRoundedRectangle (212.0f, 58.0f, 268.0f, 20.0f, 10.0f);
    logo.addRoundedRectangle (212.0f, 90.0f, 206.0f, 20.0f, 10.0f);
    logo.addRoundedRectangle (212.0f, 122.0f, 140.0f, 20.0f, 10.0f);
    return logo;
}

juce::Image makerLogoImage()
{
    // JUCE may drop a cached picture that nobody holds, so a miss can happen again later and the
    // logo is then redrawn.
    auto cached = juce::ImageCache::getFromHashCode (logoCacheKey);
    if (cached.isValid())
        return cached;

    // The picture starts out transparent, so only the logo's shapes cover what lies behind it.
    juce::Image img (juce::Image::ARGB, 500, 200, true);
    {
        // The inner scope ends the Graphics object, finishing its drawing, before the picture is
        // shared.
        juce::Graphics g (img);
        const auto path = makerLogoPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff2f3f7), 0.0f, 20.0f,
                                                 juce::Colour (0xff9aa0ab), 0.0f, 180.0f, false));
        g.fillPath (path);
    }
    juce::ImageCache::addImageToCache (img, logoCacheKey);
    return img;
}

juce::Image logoImage()
{
    return makerLogoImage();
}
} // namespace qlui
