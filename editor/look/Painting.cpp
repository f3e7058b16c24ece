#include "editor/look/Painting.h"
#include "editor/look/Fonts.h"
#include "editor/look/GradientPixels.h"
#include "editor/look/TrackedText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace qlui
{
namespace
{
// Turns 0..1 into 0..255, with 0.2 giving 51, and clamps anything outside.
juce::uint8 alphaOf (float fraction)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (fraction * 255.0f));
}

// Soft shadows of rounded rectangles. The result is pixel for pixel what juce::DropShadow::drawForPath
// gives (2 * radius passes of a rounded three-tap box blur along the rows, then along the columns,
// zero outside), but the blur runs over whole lines at once, and the blurred mask, being alpha only,
// is kept per geometry: a theme change only tints masks already made.
//
// (s * 21846) >> 16 is s / 3 rounded down for every s up to 3 * 255 + 1, and it vectorises.
inline juce::uint16 thirdOf (juce::uint16 s) noexcept { return (juce::uint16) (((juce::uint32) s * 21846u) >> 16); }

// Blurs every position across `lines` consecutive lines of `len` values, `reps` times, in place. Positions are independent, so the work goes in strips narrow enough to stay in cache.
void blurAcrossLines (juce::uint16* src, int len, int lines, int reps)
{
    // Each strip is copied out, given all its passes and copied back, so the passes reread a
    // compact block instead of the whole image.
    constexpr int strip = 64;
    juce::uint16 bufA[strip], bufB[strip];
    std::vector<juce::uint16> work ((size_t) strip * (size_t) lines);

    for (int i0 = 0; i0 < len; i0 += strip)
    {
        // The last strip may be narrower, but lines in the work buffer stay `strip` values apart.
        // A length of 150 gives strips of 64, 64 and 22.
        const int n = juce::jmin (strip, len - i0);
        juce::uint16* a = work.data();
        for (int l = 0; l < lines; ++l)
            std::copy_n (src + (size_t) l * (size_t) len + (size_t) i0, n, a + (size_t) l * strip);

        for (int r = 0; r < reps; ++r)
        {
            // Line by line, keeping the previous line's old values, as the blur runs in place.
            juce::uint16* __restrict prev = bufA;
            juce::uint16* __restrict keep = bufB;
            // The first line has no line above it, and that neighbour counts as zero. The line
            // below is read without a check, so `lines` must be at least 2.
            for (int i = 0; i < n; ++i)
            {
                prev[i] = a[i];
                a[i] = thirdOf ((juce::uint16) (a[i] + a[strip + i] + 1));
            }
            for (int l = 1; l < lines - 1; ++l)
            {
                juce::uint16* __restrict cur = a + (size_t) l * strip;
                const juce::uint16* __restrict next = cur + strip;
                for (int i = 0; i < n; ++i)
                {
                    // The old value is saved before it is overwritten, since the next line needs
                    // it unblurred. Lines of 0, 255, 0 become 85, 85, 85 in one pass; with the new
                    // value of the first line the middle one would come out as 113.
                    keep[i] = cur[i];
                    cur[i] = thirdOf ((juce::uint16) (prev[i] + cur[i] + next[i] + 1));
                }
                // Swaps only the pointers: this line's old values become `prev`, and the other
                // buffer is free for reuse.
                std::swap (prev, keep);
            }
            // Below the last line lies zero again. After the loop `prev` holds the old values of
            // the line before it, also when there are just two lines and the loop never ran.
            juce::uint16* __restrict last = a + (size_t) (lines - 1) * strip;
            for (int i = 0; i < n; ++i)
                last[i] = thirdOf ((juce::uint16) (prev[i] + last[i] + 1));
        }
        for (int l = 0; l < lines; ++l)
            std::copy_n (a + (size_t) l * strip, n, src + (size_t) l * (size_t) len + (size_t) i0);
    }
}

// Blurs in place through two 16-bit buffers, which leave room for the sum of three values. Both
// sides of the mask must be at least 2 pixels, as each in turn is the line count of
// blurAcrossLines.
void blurMask (juce::Image& mask, int radius)
{
    const juce::Image::BitmapData bm (mask, juce::Image::BitmapData::readWrite);
    const int w = bm.width, h = bm.height;
    const size_t n = (size_t) w * (size_t) h;
    std::vector<juce::uint16> a (n), b (n);

    // Along the rows first: each row becomes a column, so the lines run down the image.
    for (int y = 0; y < h; ++y)
    {
        const auto* row = bm.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            a[(size_t) x * (size_t) h + (size_t) y] = row[(size_t) x * (size_t) bm.pixelStride];
    }
    // The buffer is transposed here, with w lines of h values, hence the swapped arguments.
    blurAcrossLines (a.data(), h, w, 2 * radius);

    // Turned back to row order, so the second blur runs across the image rows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[(size_t) y * (size_t) w + (size_t) x] = a[(size_t) x * (size_t) h + (size_t) y];
    blurAcrossLines (b.data(), w, h, 2 * radius);

    for (int y = 0; y < h; ++y)
    {
        auto* row = bm.getLinePointer (y);
        // The cast loses nothing: a pass gives at most (3 * 255 + 1) / 3, rounded down to 255, so
        // values never outgrow a byte.
        for (int x = 0; x < w; ++x)
            row[(size_t) x * (size_t) bm.pixelStride] = (juce::uint8) b[(size_t) y * (size_t) w + (size_t) x];
    }
}

struct ShadowMask
{
    float x, y, w, h, corner, dx, dy;
    int width, height, radius;
    std::shared_ptr<const std::vector<juce::uint8>> pixels;

    // Floats are compared exactly, so even a tiny shift makes a new mask. `pixels` is left out
    // because a search key has none yet.
    bool matches (const ShadowMask& o) const noexcept
    {
        return x == o.x && y == o.y && w == o.w && h == o.h && corner == o.corner && dx == o.dx && dy == o.dy
               && width == o.width
               && height == o.height && radius == o.radius;
    }
};

// Guards the list below, which runs from newest to oldest. It is held for searching and inserting
// but not for the blur, so a slow blur doesn't block other callers; two threads may then make the
// same mask and both store it.
std::mutex shadowMutex;
std::deque<ShadowMask> shadowMasks;

// Makes (or finds) the blurred mask of the rounded rectangle `r` moved by (dx, dy), `width` x `height`, row by row.
std::shared_ptr<const std::vector<juce::uint8>> shadowMaskPixels (juce::Rectangle<float> r, float corner, float dx, float dy,
                                                                  int width, int height, int radius)
{
    ShadowMask key { r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, dx, dy, width, height, radius, {} };
    {
        const std::lock_guard<std::mutex> lock (shadowMutex);
        for (const auto& m : shadowMasks)
            if (m.matches (key))
                return m.pixels;
    }

    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    {
        juce::Path path;
        path.addRoundedRectangle (r, corner);
        juce::Graphics g2 (mask);
        g2.setColour (juce::Colours::white);
        g2.fillPath (path, juce::AffineTransform::translation (dx, dy));
    }
    blurMask (mask, radius);

    auto pixels = std::make_shared<std::vector<juce::uint8>> ((size_t) width * (size_t) height);
    {
        const juce::Image::BitmapData bm (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            std::copy_n (bm.getLinePointer (y), width, pixels->data() + (size_t) y * (size_t) width);
    }
    key.pixels = pixels;
    const std::lock_guard<std::mutex> lock (shadowMutex);
    shadowMasks.push_front (std::move (key));
    if (shadowMasks.size() > 24)
        shadowMasks.pop_back();
    return pixels;
}

juce::Image shadowMask (juce::Rectangle<float> r, float corner, float dx, float dy, int width, int height, int radius)
{
    const auto pixels = shadowMaskPixels (r, corner, dx, dy, width, height, radius);
    juce::Image mask (juce::Image::SingleChannel, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData bm (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::copy_n (pixels->data() + (size_t) y * (size_t) width, width, bm.getLinePointer (y));
    return mask;
}

// The area a panel's shadow covers, as juce::DropShadow takes it.
juce::Rectangle<int> shadowArea (juce::Rectangle<float> r, float corner, int radius, juce::Point<int> offset, juce::Rectangle<int> clip)
{
    juce::Path path;
    path.addRoundedRectangle (r, corner);
    return (path.getBounds().getSmallestIntegerContainer() + offset).expanded (radius + 1).getIntersection (clip.expanded (radius + 1));
}

// The core drawShadowAround leaves out of an opaque panel's shadows (the larger one).
juce::Rectangle<int> hiddenCore (const std::array<juce::Rectangle<int>, 2>& cores)
{
    return cores[0].getWidth() * cores[0].getHeight() >= cores[1].getWidth() * cores[1].getHeight() ? cores[0] : cores[1];
}

// As drawRoundedShadow, leaving out what lies inside `hidden` (which something opaque covers later).
void drawShadowAround (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour, int radius,
                       juce::Point<int> offset, juce::Rectangle<int> hidden)
{
    jassert (radius > 0);
    // The same area juce::DropShadow uses, so clipped paintings match too.
    const auto area = shadowArea (r, corner, radius, offset, g.getClipBounds());
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    const auto mask = shadowMask (r, corner, (float) (offset.x - area.getX()), (float) (offset.y - area.getY()),
                                  area.getWidth(), area.getHeight(), radius);
    g.setColour (colour);
    // Pieces of the mask are drawn alone only 1:1, where no resampling reads across their edges.
    const auto h = hidden.getIntersection (area);
    if (h.isEmpty() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.drawImageAt (mask, area.getX(), area.getY(), true);
        return;
    }
    // The mask in the four bands around the hidden part; each pixel is drawn as the whole mask would draw it.
    const juce::Rectangle<int> bands[4] = { area.withBottom (h.getY()), area.withTop (h.getBottom()),
                                            h.withX (area.getX()).withRight (h.getX()),
                                            h.withX (h.getRight()).withRight (area.getRight()) };
    for (const auto& b : bands)
        if (! b.isEmpty())
            g.drawImageAt (mask.getClippedImage (b - area.getPosition()), b.getX(), b.getY(), true);
}

// drawShadowAround of an opaque panel (its cores left out), blended straight into the pixels of an
// image painted untransformed and whole. The renderer draws each band of the mask through the
// clip as runs of one mask level: a run's first pixel blends the colour at that level, the rest
// blend the colour with its alpha multiplied by the level, which rounds differently; so does this.
void blendShadowPixels (juce::Image& image, juce::Rectangle<float> r, float corner, juce::Colour colour, int radius,
                        juce::Point<int> offset, const std::array<juce::Rectangle<int>, 2>& cores)
{
    jassert (radius > 0 && image.getFormat() == juce::Image::ARGB);
    const auto bounds = image.getBounds();
    const auto area = shadowArea (r, corner, radius, offset, bounds);
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;
    const auto mask = shadowMaskPixels (r, corner, (float) (offset.x - area.getX()), (float) (offset.y - area.getY()),
                                        area.getWidth(), area.getHeight(), radius);
    const auto h = hiddenCore (cores).getIntersection (area);
    std::vector<juce::Rectangle<int>> bands;
    if (h.isEmpty())
        bands = { area };
    else
        bands = { area.withBottom (h.getY()), area.withTop (h.getBottom()), h.withX (area.getX()).withRight (h.getX()),
                  h.withX (h.getRight()).withRight (area.getRight()) };

    juce::Rectangle<int> cuts[2] = { cores[0], cores[1] };
    if (cuts[1].getX() < cuts[0].getX())
        std::swap (cuts[0], cuts[1]);
    const auto c = colour.getPixelARGB();
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (const auto& band : bands)
    {
        const auto b = band.getIntersection (bounds);
        for (int y = b.getY(); y < b.getBottom(); ++y)
        {
            // The band's row without the cores that cross it: at most three spans.
            int spanStart[3], spanEnd[3], numSpans = 0, x = b.getX();
            for (const auto& cut : cuts)
            {
                if (cut.isEmpty() || y < cut.getY() || y >= cut.getBottom() || cut.getRight() <= x)
                    continue;
                if (cut.getX() > x)
                {
                    spanStart[numSpans] = x;
                    spanEnd[numSpans++] = juce::jmin (cut.getX(), b.getRight());
                }
                x = juce::jmax (x, cut.getRight());
            }
            if (x < b.getRight())
            {
                spanStart[numSpans] = x;
                spanEnd[numSpans++] = b.getRight();
            }

            const auto* levels = mask->data() + (size_t) (y - area.getY()) * (size_t) area.getWidth();
            auto* row = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
            for (int s = 0; s < numSpans; ++s)
            {
                int last = 0;
                juce::PixelARGB runColour;
                for (int px = spanStart[s]; px < spanEnd[s]; ++px)
                {
                    const int level = levels[px - area.getX()];
                    if (level == 255)
                        row[px].blend (c);
                    else if (level != last)
                    {
                        if (level > 0)
                            row[px].blend (c, (juce::uint32) level);
                        runColour = c;
                        runColour.multiplyAlpha (level);
                    }
                    else if (level > 0)
                    {
                        row[px].blend (runColour);
                    }
                    last = level;
                }
            }
        }
    }
}
} // namespace

void drawRoundedShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour, int radius,
                        juce::Point<int> offset)
{
    // With an empty hidden rectangle the whole mask is drawn.
    drawShadowAround (g, r, corner, colour, radius, offset, {});
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, int justification, float tracking)
{
    g.setColour (colour);
    const auto f = zep::font (size, weight);

    if (tracking > 0.0f)
    {
        zep::drawTrackedText (g, text, area, f, tracking, justification);
        return;
    }

    if (zep::fontCoversText (f, text))
    {
        g.setFont (f);
        g.drawText (text, area, juce::Justification (justification), false);
        return;
    }

    // Symbols Poppins lacks come from the symbol font; laid out and placed as drawText would.
    zep::drawLineWithFallback (g, text, f, area, juce::Justification (justification));
}

void drawName (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, float size, int weight,
               juce::Colour colour, int justification, float tracking)
{
    const auto line = zep::fitTrackedText (name, zep::font (size, weight), juce::jmax (tracking, 0.0f), area.getWidth());
    drawText (g, line, area, size, weight, colour, justification, tracking);
}

// Gives two overlapping rectangles that together form a cross inside the rounded shape: one spans
// its width without the corner rows, the other its height without the corner columns. For 100 x 60
// at the origin with corner 10 they run from (1, 11) to (99, 49) and from (11, 1) to (89, 59).
std::array<juce::Rectangle<int>, 2> panelCore (juce::Rectangle<float> r, float corner)
{
    // A pixel of margin keeps every pixel of these fully covered at any scale.
    auto inward = [] (float x0, float y0, float x1, float y1)
    {
        // Rounds every edge inwards; when nothing is left, the size becomes zero, not negative.
        const int l = (int) std::ceil (x0), t = (int) std::ceil (y0), rr = (int) std::floor (x1), b = (int) std::floor (y1);
        return juce::Rectangle<int> (l, t, juce::jmax (0, rr - l), juce::jmax (0, b - t));
    };
    // A corner can't exceed half of either side, the same cap the rounded path applies.
    const float c = juce::jmin (corner, 0.5f * r.getWidth(), 0.5f * r.getHeight());
    return { inward (r.getX() + 1.0f, r.getY() + c + 1.0f, r.getRight() - 1.0f, r.getBottom() - c - 1.0f),
             inward (r.getX() + c + 1.0f, r.getY() + 1.0f, r.getRight() - c - 1.0f, r.getBottom() - 1.0f) };
}

namespace
{
juce::ColourGradient headerChromeGradient (juce::Rectangle<float> r, const Theme& t)
{
    return juce::ColourGradient::vertical (t.chromeTop, r.getY(), t.chromeBottom, r.getBottom());
}

// A framed panel's two shadows: a deep, soft one and a close one.
juce::Colour deepShadow (const Theme& t) { return t.shadow.withAlpha (t.dark ? 0.55f : 0.2f); }
juce::Colour closeShadow (const Theme& t) { return t.shadow.withAlpha (t.dark ? 0.4f : 0.1f); }
constexpr int deepRadius = 34, closeRadius = 6;
const juce::Point<int> deepOffset { 0, 16 }, closeOffset { 0, 2 };

// The panel over its shadows: its gradient (outside the cores when they are already filled) and its edge lines.
void drawChromeFace (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, bool coreFilled)
{
    juce::Path path;
    path.addRoundedRectangle (r, corner);
    {
        juce::Graphics::ScopedSaveState save (g);
        if (coreFilled)
            for (const auto& core : panelCore (r, corner))
                g.excludeClipRegion (core);
        g.setGradientFill (headerChromeGradient (r, t));
        g.fillPath (path);
    }

    g.setColour (juce::Colour (t.dark ? 0x12ffffffu : 0xffffffffu));
    g.drawLine (r.getX() + corner, r.getY() + 1.0f, r.getRight() - corner, r.getY() + 1.0f, 1.2f);
    g.setColour (juce::Colour (0x0d000000));
    g.drawLine (r.getX() + corner, r.getBottom() - 1.0f, r.getRight() - corner, r.getBottom() - 1.0f, 1.0f);
}
} // namespace

void drawHeaderChrome (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t)
{
    {
        // The opaque fill below hides whatever the shadows would put under the panel's core.
        juce::Graphics::ScopedSaveState save (g);
        juce::Rectangle<int> hidden;
        if (t.chromeTop.isOpaque() && t.chromeBottom.isOpaque())
        {
            const auto cores = panelCore (r, corner);
            for (const auto& core : cores)
                g.excludeClipRegion (core);
            hidden = hiddenCore (cores);
        }
        drawShadowAround (g, r, corner, deepShadow (t), deepRadius, deepOffset, hidden);
        drawShadowAround (g, r, corner, closeShadow (t), closeRadius, closeOffset, hidden);
    }
    drawChromeFace (g, r, corner, t, false);
}

bool drawHeaderChromeInto (juce::Image& image, juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t)
{
    if (! (t.chromeTop.isOpaque() && t.chromeBottom.isOpaque()))
        return false;
    const auto cores = panelCore (r, corner);
    juce::RectangleList<int> coreArea;
    for (const auto& core : cores)
        coreArea.add (core);
    if (! fillVerticalGradient (image, headerChromeGradient (r, t), coreArea))
        return false;
    blendShadowPixels (image, r, corner, deepShadow (t), deepRadius, deepOffset, cores);
    blendShadowPixels (image, r, corner, closeShadow (t), closeRadius, closeOffset, cores);
    drawChromeFace (g, r, corner, t, true);
    return true;
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, bool glow, bool raised)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    // A plain rectangle set two pixels lower stands in for a blurred shadow, so a card needs no
    // mask.
    g.setColour (t.shadow.withAlpha (t.dark ? 0.45f : 0.13f));
    g.fillRoundedRectangle (x - 0.5f, y + 2.0f, juce::jmax (w + 1.0f, 0.0f), juce::jmax (h + 1.0f, 0.0f), corner);

    if (glow)
    {
        // Two faint layers build a stepped glow: about 14% in the outer ring and, where both
        // overlap, about 30%. The corner grows with the margin to keep the curves parallel.
        g.setColour (t.accent1.withAlpha ((juce::uint8) 36));
        g.fillRoundedRectangle (x - 5.0f, y - 5.0f, juce::jmax (w + 10.0f, 0.0f), juce::jmax (h + 10.0f, 0.0f), corner + 5.0f);
        g.setColour (t.accent1.withAlpha ((juce::uint8) 46));
        g.fillRoundedRectangle (x - 2.5f, y - 2.5f, juce::jmax (w + 5.0f, 0.0f), juce::jmax (h + 5.0f, 0.0f), corner + 2.5f);
    }

    const auto top = raised ? t.cardTop.brighter (0.05f) : t.cardTop;
    g.setGradientFill (juce::ColourGradient::vertical (top, y, t.cardBottom, y + h));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colour (t.dark ? 0x14ffffffu : 0xffffffffu));
    g.drawLine (x + 0.7f * corner, y + 0.8f, x + w - 0.7f * corner, y + 0.8f, 1.0f);

    if (glow)
    {
        // Drawn after the fill, which would otherwise cover it; the 0.6 inset keeps the stroke
        // almost wholly inside the card.
        g.setColour (t.accent1.withAlpha ((juce::uint8) 166));
        g.drawRoundedRectangle (x + 0.6f, y + 0.6f, juce::jmax (w - 1.2f, 0.0f), juce::jmax (h - 1.2f, 0.0f), corner, 1.5f);
    }
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t, float glow)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (t.well);
    g.fillRoundedRectangle (r, corner);

    // Both gradients end fully transparent, where filling changes nothing: each is filled only
    // over the part of the pill it can reach (plus a margin), which is the costly part of a large pill.
    const auto glowAlpha = alphaOf (juce::jlimit (0.0f, 1.0f, glow));
    // A glow of zero skips the gradient altogether.
    if (glowAlpha > 0)
    {
        juce::Graphics::ScopedSaveState save (g);
        // The glow is a circle centred on the top edge. A pill 600 wide and 40 high has a reach of
        // 36, so about 76 of its 600 pixels get filled.
        const float reach = 0.9f * h;
        g.reduceClipRegion (juce::Rectangle<float> (x + w / 2.0f - reach, y - reach, 2.0f * reach, 2.0f * reach)
                                .expanded (2.0f).getSmallestIntegerContainer());
        g.setGradientFill (juce::ColourGradient (t.accent1.withAlpha (glowAlpha), x + w / 2.0f, y,
                                                 t.accent1.withAlpha ((juce::uint8) 0), x + w / 2.0f, y + reach, true));
        g.fillRoundedRectangle (r, corner);
    }

    {
        // Needs a saved state of its own, so this clip ends before the line below the pill is
        // drawn.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (x, y, w, 10.0f).expanded (2.0f).getSmallestIntegerContainer());
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x99000000), y, juce::Colour (0x00000000), y + 10.0f));
        g.fillRoundedRectangle (r, corner);
    }

    g.setColour (juce::Colour (t.dark ? 0x0dffffffu : 0x99ffffffu));
    // Lies just below the pill, reaching 1.1 pixels past its bottom edge, so the caller's clip has
    // to leave room for it.
    g.drawLine (x + corner, y + h + 0.6f, x + w - corner, y + h + 0.6f, 1.0f);
}

void drawAccentBar (juce::Graphics& g, juce::Rectangle<float> r, float corner, const Theme& t)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    // The halo extends 4 pixels on every side and is drawn first, leaving only its rim visible
    // around the bar.
    g.setColour (t.accent1.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle (x - 4.0f, y - 4.0f, juce::jmax (w + 8.0f, 0.0f), juce::jmax (h + 8.0f, 0.0f), corner + 4.0f);

    g.setGradientFill (juce::ColourGradient::horizontal (t.accent1, x, t.accent2, x + w));
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colour (0x55ffffff));
    g.drawLine (x + corner, y + 1.0f, x + w - corner, y + 1.0f, 1.0f);
}

// `q` is the radius of the solid dot. With q = 5 the halo is 20 across, the dot 10 and the bright
// spot 4, shifted 1.25 up and to the left.
void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float q)
{
    g.setColour (colour.withAlpha ((juce::uint8) 64));
    g.fillEllipse (juce::Rectangle<float> (4.0f * q, 4.0f * q).withCentre (centre));
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (2.0f * q, 2.0f * q).withCentre (centre));
    g.setColour (juce::Colour (0xccffffff));
    g.fillEllipse (juce::Rectangle<float> (0.8f * q, 0.8f * q).withCentre (centre - juce::Point<float> (0.25f * q, 0.25f * q)));
}

void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> r, const Theme& t)
{
    // The shape is laid out on a grid 38 units high and scaled by height alone; the width of `r`
    // is not used. At height 76 the point (17, 1) lands 34 right of and 2 below the corner.
    const float u = r.getHeight() / 38.0f;
    auto P = [&] (float a, float b) { return juce::Point<float> (r.getX() + a * u, r.getY() + b * u); };

    juce::Path outer;
    outer.startNewSubPath (P (17, 1));
    outer.cubicTo (P (19, 8), P (28, 11), P (28, 22));
    outer.cubicTo (P (28, 28), P (23, 33), P (17, 33));
    outer.cubicTo (P (11, 33), P (6, 28), P (6, 22));
    outer.cubicTo (P (6, 16), P (10, 14), P (11, 9));
    outer.cubicTo (P (12, 13), P (13, 14), P (15, 15));
    outer.cubicTo (P (14, 9), P (15, 5), P (17, 1));
    outer.closeSubPath();

    g.setColour (t.accent1.withAlpha ((juce::uint8) 64));
    // The stroke is centred on the outline, so the fill then covers its inner half and 3 units of
    // glow remain outside.
    g.strokePath (outer, juce::PathStrokeType (6.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Only the y positions differ, so the colours run straight up, from accent2 at the shape's
    // base to accent3 at the top.
    g.setGradientFill (juce::ColourGradient (t.accent2, 0.0f, P (0, 33).y, t.accent3, 0.0f, P (0, 0).y, false));
    g.fillPath (outer);

    // Shares its lowest point (17, 33) with the outer shape and is painted over it in nearly
    // opaque white.
    juce::Path inner;
    inner.startNewSubPath (P (17, 20));
    inner.cubicTo (P (18, 22), P (22, 24), P (22, 28));
    inner.cubicTo (P (22, 31), P (20, 33), P (17, 33));
    inner.cubicTo (P (14, 33), P (12, 31), P (12, 28));
    inner.cubicTo (P (12, 25), P (14, 24), P (14, 22));
    inner.cubicTo (P (15, 23), P (16, 24), P (17, 20));
    inner.closeSubPath();
    g.setColour (juce::Colour (0xebffffff));
    g.fillPath (inner);
}
} // namespace qlui
