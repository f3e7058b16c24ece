#include "editor/panels/NoteSprites.h"

#include <algorithm>
#include <cmath>

namespace qlui
{
namespace
{
juce::Colour alphaOf (juce::Colour c, float a)
{
    return c.withAlpha ((juce::uint8) std::lround (juce::jlimit (0.0f, 1.0f, a) * 255.0f));
}

constexpr int middleColumns = 64; // the widest middle piece; wider middles repeat it
constexpr size_t maxPictures = 4096;
// The pixels kept at full size, growing with the pixel scale's square: twice what the bars of a
// 2000-note idea with every velocity and length use.
constexpr size_t maxBytesAtFullSize = (size_t) 4 << 20;
}

void NoteSprites::paintShapes (juce::Graphics& g, juce::Rectangle<float> bar, float S, bool selected,
                               juce::Colour accent1, juce::Colour accent3)
{
    const float B = bar.getHeight(), c = B / 2.0f;
    const auto G = selected ? juce::Colours::white : accent1;
    const auto T = selected ? juce::Colours::white : accent3;
    const auto U = selected ? accent3 : accent1;

    g.setColour (alphaOf (G, 0.18f * S));
    g.fillRoundedRectangle (bar.expanded (4.0f), c + 4.0f);
    g.setColour (alphaOf (G, 0.28f * S));
    g.fillRoundedRectangle (bar.expanded (2.0f), c + 2.0f);
    g.setGradientFill (juce::ColourGradient (alphaOf (T, S), 0.0f, bar.getY(), alphaOf (U, S), 0.0f, bar.getBottom(), false));
    g.fillRoundedRectangle (bar, 0.42f * B);
    g.setColour (alphaOf (juce::Colours::white, 0.7f * S));
    g.fillRect (juce::Rectangle<float> (bar.getX() + 3.0f, bar.getY() + 2.0f, std::max (bar.getWidth() - 6.0f, 0.0f), 1.2f));
    if (selected)
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (bar.expanded (1.0f), c, 1.2f);
    }
}

void NoteSprites::paintStemShapes (juce::Graphics& g, float x, float base, float v, bool selected,
                                   juce::Colour accent2, juce::Colour accent3)
{
    const float top = base - 44.0f * v;
    g.setGradientFill (juce::ColourGradient (selected ? juce::Colours::white : accent3, 0.0f, top,
                                             accent2.withAlpha ((juce::uint8) 26), 0.0f, base, false));
    g.fillRect (juce::Rectangle<float> (x - 1.5f, top, 3.0f, 44.0f * v));
    g.fillEllipse (x - 2.6f, top - 2.6f, 5.2f, 5.2f);
}

const NoteSprites::Stem& NoteSprites::stemFor (float velocity, bool selected, int& x0, int& y0, float x, float base)
{
    const int height = std::max (0, juce::roundToInt (44.0f * velocity * s));
    const float v = (float) height / (44.0f * s);
    const int key = height * 2 + (selected ? 1 : 0);
    x0 = juce::roundToInt ((x - 3.0f) * s) - pad;
    y0 = juce::roundToInt ((base - 3.0f - 44.0f * v) * s) - pad;
    if ((size_t) key < stemByKey.size() && stemByKey[(size_t) key] != nullptr)
        return *stemByKey[(size_t) key];
    auto it = stems.find (key);
    if (it == stems.end())
    {
        // Drawn with its line 3 units from the left and its top 3 units from the top.
        juce::Image picture (juce::Image::ARGB, (int) std::ceil (6.0f * s) + 2 * pad,
                             (int) std::ceil ((44.0f * v + 3.5f) * s) + 2 * pad, true, juce::SoftwareImageType());
        {
            juce::Graphics pg (picture);
            pg.addTransform (juce::AffineTransform::scale (s).translated ((float) pad, (float) pad));
            paintStemShapes (pg, 3.0f, 3.0f + 44.0f * v, v, selected, a2, a3);
        }
        Stem stem { picture, {}, nullptr, 0, 0 };
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
        // A software image's pixels stay where they are while it lives and is not drawn into.
        stem.pixels = data.data;
        stem.lineStride = data.lineStride;
        stem.height = data.height;
        for (int py = 0; py < data.height; ++py)
        {
            int first = data.width, last = 0;
            for (int px = 0; px < data.width; ++px)
                if (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (px, py))->getAlpha() != 0)
                {
                    first = std::min (first, px);
                    last = px + 1;
                }
            stem.lines.push_back ({ first, std::max (first, last) });
        }
        it = stems.emplace (key, std::move (stem)).first;
    }
    if ((size_t) key >= stemByKey.size())
        stemByKey.resize ((size_t) key + 1, nullptr);
    stemByKey[(size_t) key] = &it->second;
    return it->second;
}

void NoteSprites::paintStem (juce::Graphics& g, float x, float base, float velocity, bool selected)
{
    g.setOpacity (1.0f);
    int x0 = 0, y0 = 0;
    const auto& stem = stemFor (velocity, selected, x0, y0, x, base);
    if (target == nullptr)
    {
        copy (g, stem.picture, x0, y0);
        return;
    }
    // Only the lines' non-empty runs: blending an empty pixel leaves it as it is.
    const juce::Image::BitmapData from (stem.picture, juce::Image::BitmapData::readOnly);
    for (int py = std::max (0, -y0); py < from.height && py + y0 < target->height; ++py)
    {
        const auto [first, last] = stem.lines[(size_t) py];
        const int a = std::max (first, -x0), b = std::min (last, target->width - x0);
        auto* out = reinterpret_cast<juce::PixelARGB*> (target->getPixelPointer (x0 + a, py + y0));
        const auto* in = reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (a, py));
        for (int px = a; px < b; ++px, ++out, ++in)
            out->blend (*in);
    }
}

void NoteSprites::paintStems (juce::Graphics& g, float base, const std::vector<StemAt>& many)
{
    // Below this many, each pixel is covered by few enough stems to blend them all.
    constexpr size_t crowded = 4096;
    if (target == nullptr || many.size() < crowded)
    {
        for (const auto& st : many)
            paintStem (g, st.x, base, st.velocity, st.selected);
        return;
    }

    // Every stem's picture and place, found once (the pictures stay where the map put them),
    // and the area they all lie in: the lane's columns, from the tallest top to the base.
    const int W = target->width;
    int top = target->height, bottom = 0;
    placed.clear();
    size_t lines = 0;
    for (const auto& st : many)
    {
        Placed at;
        at.stem = &stemFor (st.velocity, st.selected, at.x0, at.y0, st.x, base);
        at.firstLine = lines;
        lines += (size_t) at.stem->picture.getHeight();
        top = std::min (top, std::max (0, at.y0));
        bottom = std::max (bottom, std::min (target->height, at.y0 + at.stem->picture.getHeight()));
        placed.push_back (at);
    }
    if (top >= bottom)
        return;
    const int H = bottom - top;
    layered.assign ((size_t) W * (size_t) H, 0.0f);
    linesShown.assign (lines, 0);
    // Per column, the lines from here down are all finished; it starts below the lowest line any
    // stem covers (the base) and rises as the lane fills up from there.
    int lowestUsed = 0;
    for (const auto& at : placed)
    {
        int used = (int) at.stem->lines.size();
        while (used > 0 && at.stem->lines[(size_t) used - 1].first >= at.stem->lines[(size_t) used - 1].second)
            --used;
        lowestUsed = std::max (lowestUsed, at.y0 + used - top);
    }
    finishedBelow.assign ((size_t) W, juce::jlimit (0, H, lowestUsed));

    // The last stem drawn lies over all the others, so first the stems are taken from the last,
    // adding up how much of each pixel is covered. A pixel is finished when what lies over it
    // lets less than a level through, and a stem's line whose pixels are all
    // finished is left out.
    constexpr float nearlyWhole = 1.0f - 1.0f / 256.0f;
    for (size_t i = many.size(); i-- > 0;)
    {
        const auto& at = placed[i];
        const int x0 = at.x0, y0 = at.y0;
        const auto& stem = *at.stem;
        auto* shown = linesShown.data() + at.firstLine;
        const int c0 = std::max (0, x0), c1 = std::min (W, x0 + stem.picture.getWidth());
        int lowest = 0;
        for (int c = c0; c < c1; ++c)
            lowest = std::max (lowest, finishedBelow[(size_t) c]);
        for (int py = std::max (0, top - y0); py < stem.height && py + y0 - top < lowest; ++py)
        {
            const auto [first, last] = stem.lines[(size_t) py];
            const int a = std::max (first, -x0), b = std::min (last, W - x0);
            float* out = layered.data() + (size_t) (py + y0 - top) * (size_t) W + (size_t) (x0 + a);
            bool seen = false;
            for (int px = a; px < b && ! seen; ++px)
                seen = out[px - a] <= nearlyWhole;
            if (! seen)
                continue;
            shown[py] = 1;
            const auto* in = stem.at (a, py);
            for (int px = a; px < b; ++px, ++in, ++out)
                *out += (1.0f - *out) * (float) in->getAlpha() / 255.0f;
        }
        for (int c = c0; c < c1; ++c)
        {
            auto& below = finishedBelow[(size_t) c];
            while (below > 0 && layered[(size_t) (below - 1) * (size_t) W + (size_t) c] > nearlyWhole)
                --below;
        }
    }

    // Then the lines kept are blended in their own order, as they would have been.
    for (const auto& at : placed)
    {
        const auto& stem = *at.stem;
        const int x0 = at.x0, y0 = at.y0;
        const auto* shown = linesShown.data() + at.firstLine;
        for (int py = std::max (0, -y0); py < stem.height && py + y0 < target->height; ++py)
        {
            if (shown[py] == 0)
                continue;
            const auto [first, last] = stem.lines[(size_t) py];
            const int a = std::max (first, -x0), b = std::min (last, target->width - x0);
            auto* out = reinterpret_cast<juce::PixelARGB*> (target->getPixelPointer (x0 + a, py + y0));
            const auto* in = stem.at (a, py);
            for (int px = a; px < b; ++px, ++out, ++in)
                out->blend (*in);
        }
    }
}

void NoteSprites::setLook (juce::Colour accent1, juce::Colour accent2, juce::Colour accent3, float barHeight, float scale)
{
    if (accent1 == a1 && accent2 == a2 && accent3 == a3 && barHeight == B && scale == s)
        return;
    a2 = accent2;
    stems.clear();
    stemByKey.clear();
    a1 = accent1;
    a3 = accent3;
    B = barHeight;
    s = scale;
    sprites.clear();
    spriteBytes = 0;
    picturesDrawn = 0;

    // Everything that changes along a bar lies this far from either end of its glow: the
    // rounded corners of the four shapes and the shine, which starts 7 units in.
    const float c = B / 2.0f;
    const float reach = std::max ({ std::min (c + 4.0f, B / 2.0f + 4.0f), 4.0f + c, 4.0f + 0.42f * B, 7.0f, 3.6f + c });
    cap = (int) std::ceil ((reach + 1.0f) * s) + 1;
    pad = 1;
}

NoteSprites::Sprite NoteSprites::draw (int level, bool selected, int widthPixels) const
{
    Sprite sp;
    const bool wide = widthPixels <= 0;
    const int W = wide ? 2 * cap + middleColumns : widthPixels;
    const int H = (int) std::ceil ((B + 8.0f) * s) + 2 * pad;
    sp.whole = juce::Image (juce::Image::ARGB, W + 2 * pad, H, true, juce::SoftwareImageType());
    {
        juce::Graphics g (sp.whole);
        g.addTransform (juce::AffineTransform::scale (s).translated ((float) pad, (float) pad));
        const juce::Rectangle<float> bar (4.0f, 4.0f, (float) W / s - 8.0f, B);
        paintShapes (g, bar, (float) level / 255.0f, selected, a1, a3);
    }
    if (wide)
    {
        sp.cap = cap;
        sp.left = sp.whole.getClippedImage ({ 0, 0, pad + cap, H });
        sp.right = sp.whole.getClippedImage ({ pad + cap + middleColumns, 0, cap + pad, H });
        for (int k = 0; k < 7; ++k)
            sp.middle[k] = sp.whole.getClippedImage ({ pad + cap, 0, 1 << k, H });
    }
    return sp;
}

const NoteSprites::Sprite& NoteSprites::spriteFor (int level, bool selected, int widthPixels)
{
    const auto key = (juce::uint64) level | ((juce::uint64) (selected ? 1 : 0) << 8) | ((juce::uint64) std::max (widthPixels, 0) << 9);
    if (auto it = sprites.find (key); it != sprites.end())
        return it->second;
    auto sp = draw (level, selected, widthPixels);
    const auto bytes = (size_t) sp.whole.getWidth() * (size_t) sp.whole.getHeight() * 4;
    const auto budget = (size_t) ((double) maxBytesAtFullSize * std::max (1.0, (double) s * (double) s));
    if (sprites.size() >= maxPictures || spriteBytes + bytes > budget)
    {
        sprites.clear();
        spriteBytes = 0;
    }
    ++picturesDrawn;
    spriteBytes += bytes;
    return sprites.emplace (key, std::move (sp)).first->second;
}

void NoteSprites::copy (juce::Graphics& g, const juce::Image& picture, int x, int y) const
{
    if (target == nullptr)
    {
        g.drawImageAt (picture, x, y);
        return;
    }
    // The same blend the renderer uses for a whole-pixel copy of a premultiplied picture.
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const int x0 = std::max (0, x), x1 = std::min (target->width, x + from.width);
    const int y0 = std::max (0, y), y1 = std::min (target->height, y + from.height);
    for (int py = y0; py < y1; ++py)
    {
        auto* out = reinterpret_cast<juce::PixelARGB*> (target->getPixelPointer (x0, py));
        const auto* in = reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (x0 - x, py - y));
        for (int px = x0; px < x1; ++px, ++out, ++in)
            out->blend (*in);
    }
}

void NoteSprites::paint (juce::Graphics& g, juce::Rectangle<float> bar, float brightness, bool selected)
{
    g.setOpacity (1.0f); // images are drawn at the context's opacity
    const int level = juce::jlimit (0, 255, (int) std::lround (brightness * 255.0f));
    const int W = std::max (1, juce::roundToInt ((bar.getWidth() + 8.0f) * s));
    const int x = juce::roundToInt ((bar.getX() - 4.0f) * s) - pad;
    const int y = juce::roundToInt ((bar.getY() - 4.0f) * s) - pad;

    if (W < 2 * cap + 1)
    {
        copy (g, spriteFor (level, selected, W).whole, x, y);
        return;
    }
    const auto& sp = spriteFor (level, selected, 0);
    copy (g, sp.left, x, y);
    int at = x + pad + cap;
    int rest = W - 2 * cap;
    for (; rest >= middleColumns; rest -= middleColumns, at += middleColumns)
        copy (g, sp.middle[6], at, y);
    for (int k = 5; k >= 0; --k)
        if (rest & (1 << k))
        {
            copy (g, sp.middle[k], at, y);
            at += 1 << k;
        }
    copy (g, sp.right, at, y);
}
} // namespace qlui
