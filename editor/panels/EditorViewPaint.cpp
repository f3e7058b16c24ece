// The note editor's painting: the cached frame every mode shares, the piano roll and drum grid,
// and the strip under the grid with the chords and the ZOOM bar.
#include "editor/panels/EditorView.h"
#include "editor/panels/VisibleNotes.h"
#include "editor/panels/ContourPixels.h"
#include "editor/panels/MovingContour.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

#include "engine/compose/ScaleTheory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qlui
{
juce::Rectangle<int> pixelBoxAround (const std::vector<juce::Point<float>>& points, juce::Rectangle<int> pixelClip,
                                     float s, float reach)
{
    float x0 = 1.0e9f, y0 = 1.0e9f, x1 = -1.0e9f, y1 = -1.0e9f;
    for (const auto& c : points)
    {
        x0 = std::min (x0, c.x);
        x1 = std::max (x1, c.x);
        y0 = std::min (y0, c.y);
        y1 = std::max (y1, c.y);
    }
    const int bx0 = std::max ((int) std::floor (x0 * s - reach), pixelClip.getX());
    const int by0 = std::max ((int) std::floor (y0 * s - reach), pixelClip.getY());
    const int bx1 = std::min ((int) std::ceil (x1 * s + reach), pixelClip.getRight());
    const int by1 = std::min ((int) std::ceil (y1 * s + reach), pixelClip.getBottom());
    return { bx0, by0, std::max (0, bx1 - bx0), std::max (0, by1 - by0) };
}

juce::Rectangle<int> contourPixelBox (const std::vector<juce::Point<float>>& centres, juce::Rectangle<int> clip,
                                      float s, float reach)
{
    const int px0 = (int) std::floor ((float) clip.getX() * s), py0 = (int) std::floor ((float) clip.getY() * s);
    const int px1 = (int) std::ceil ((float) clip.getRight() * s), py1 = (int) std::ceil ((float) clip.getBottom() * s);
    return pixelBoxAround (centres, { px0, py0, px1 - px0, py1 - py0 }, s, reach);
}

juce::Image contourGradient (const juce::ColourGradient& grad, juce::Rectangle<int> box, float s, bool across)
{
    juce::Image layer (juce::Image::ARGB, box.getWidth(), across ? 1 : box.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics lg (layer);
    lg.addTransform (juce::AffineTransform::scale (s).translated ((float) -box.getX(), (float) -box.getY()));
    lg.setFillType (juce::FillType (grad));
    lg.fillRect (box.toFloat().transformedBy (juce::AffineTransform::scale (1.0f / s)).expanded (1.0f));
    return layer;
}

void drawAtPixels (juce::Graphics& g, const juce::Image& picture, float s, int x, int y)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / s));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageAt (picture, x, y);
}

ContourLevels::ContourLevels()
{
    // Each stroke's share of what shows through, by its coverage.
    for (int pass = 0; pass < 3; ++pass)
        for (int c = 0; c < 256; ++c)
            keep[pass][c] = 1.0f - contourOpacities[pass] * (float) c / 255.0f;
}

namespace
{
// Replaces the colour's alpha instead of scaling it: 0.18 becomes 46 whatever alpha c had. The
// clamp comes before the conversion because a value above 1 would wrap in the byte, and the cast
// picks the byte overload of withAlpha.
juce::Colour alphaOf (juce::Colour c, float a)
{
    return c.withAlpha ((juce::uint8) std::lround (juce::jlimit (0.0f, 1.0f, a) * 255.0f));
}

// Takes the alpha as a byte without clamping, so a has to lie in 0 to 255.
juce::Colour alphaByte (juce::Colour c, int a)
{
    return c.withAlpha ((juce::uint8) a);
}

// The mixer's meter fills follow the live peaks, so they go over the cached picture at every
// paint; the mixer provides their painter, and without one there is nothing to draw.
template <typename View>
auto paintMeters (View& view, juce::Graphics& g, int) -> decltype (view.paintMixerMeters (g), void())
{
    view.paintMixerMeters (g);
}

// The caller passes the literal 0, an int, so the overload above is the better match wherever the
// view has paintMixerMeters. Without that method its return type fails to substitute and this one
// accepts the 0 as a long.
template <typename View>
void paintMeters (View&, juce::Graphics&, long) {}

// Up to this many notes the contour is stroked as a path; beyond, through a distance mask.
constexpr size_t denseContour = 300;

// The contour's three strokes (widths 30, 18 and 9, round joints and ends) cover the pixels
// within half the width of the line through the notes' centres. Thousands of notes make a
// stroke outline of tens of thousands of edges, so instead the distance of every pixel near the
// line is found once, each stroke's coverage is taken from it and the gradient is filled
// through that mask: the same picture within a few levels at the anti-aliased rims.
void strokeThroughMask (juce::Graphics& g, const std::vector<juce::Point<float>>& centres, const juce::ColourGradient& grad)
{
    if (centres.size() < 2)
        return;
    const float s = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto clip = g.getClipBounds();
    const float reach = 15.0f * s + 0.5f; // no stroke covers a pixel centre this far from the line

    const auto box = contourPixelBox (centres, clip, s, reach);
    const int bx0 = box.getX(), by0 = box.getY();
    const int bw = box.getWidth(), bh = box.getHeight();
    if (bw <= 0 || bh <= 0)
        return;

    // Squared distance of every pixel centre to the nearest segment, up to the reach. Where
    // it is within the innermost stroke's solid part every stroke covers the pixel whole, and
    // nothing nearer changes its picture. A dense idea covers nearly all of its area so:
    // first every segment marks the pixels within that small distance of it, and only the tiles
    // left with a pixel outside it are then measured out to the whole reach.
    std::vector<float> d2 ((size_t) bw * (size_t) bh, reach * reach);
    constexpr int tile = 8;
    const int tilesX = (bw + tile - 1) / tile, tilesY = (bh + tile - 1) / tile;
    std::vector<juce::uint8> solid ((size_t) tilesX * (size_t) tilesY, 0);
    const float solidEdge = std::max (0.0f, 4.5f * s - 0.5f), solid2 = solidEdge * solidEdge;

    // One segment's distances within `near` of it, over the tiles not yet found solid. A tile
    // is found solid when the segment's box covers it whole and leaves no pixel beyond the
    // solid part; the largest distance left in it is taken on the way.
    auto measure = [&] (size_t i, float near)
    {
        const float ax = centres[i].x * s - (float) bx0, ay = centres[i].y * s - (float) by0;
        const float dx = centres[i + 1].x * s - (float) bx0 - ax, dy = centres[i + 1].y * s - (float) by0 - ay;
        const auto reached = segmentPixels (ax, ay, dx, dy, near, bw, bh);
        if (reached.isEmpty())
            return;
        const int cx0 = reached.x0, cx1 = reached.x1, cy0 = reached.y0, cy1 = reached.y1;
        for (int ty = cy0 / tile; ty <= (cy1 - 1) / tile; ++ty)
            for (int tx = cx0 / tile; tx <= (cx1 - 1) / tile; ++tx)
            {
                auto& done = solid[(size_t) ty * (size_t) tilesX + (size_t) tx];
                if (done != 0)
                    continue;
                const int tileX0 = tx * tile, tileY0 = ty * tile;
                const int tileX1 = std::min (bw, tileX0 + tile), tileY1 = std::min (bh, tileY0 + tile);
                const int xa = std::max (tileX0, cx0), xb = std::min (tileX1, cx1);
                const int ya = std::max (tileY0, cy0), yb = std::min (tileY1, cy1);
                const float most = lowerToSegmentDistance (d2, bw, xa, xb, ya, yb, ax, ay, dx, dy);
                const bool whole = xa == tileX0 && xb == tileX1 && ya == tileY0 && yb == tileY1;
                done = whole && most <= solid2 ? 1 : 0;
            }
    };

    for (size_t i = 0; i + 1 < centres.size(); ++i)
        measure (i, solidEdge + 1.0f);
    // Tiles made solid by several segments together.
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
        {
            auto& done = solid[(size_t) ty * (size_t) tilesX + (size_t) tx];
            if (done != 0)
                continue;
            float most = 0.0f;
            for (int y = ty * tile; y < std::min (bh, ty * tile + tile); ++y)
                for (int x = tx * tile; x < std::min (bw, tx * tile + tile); ++x)
                    most = std::max (most, d2[(size_t) y * (size_t) bw + (size_t) x]);
            done = most <= solid2 ? 1 : 0;
        }
    for (size_t i = 0; i + 1 < centres.size(); ++i)
        measure (i, reach);

    // The three strokes are one colour at three opacities, so laid over each other they are
    // that colour at the combined coverage 1 - (1 - o1 m1)(1 - o2 m2)(1 - o3 m3). The gradient
    // is taken at every pixel of the area (once per column when it runs across), scaled by that
    // coverage and copied in as one picture: far cheaper than filling through a mask.
    const float halfWidths[] = { 15.0f, 9.0f, 4.5f };
    const bool across = ! grad.isRadial && grad.point1.y == grad.point2.y;
    const auto layer = contourGradient (grad, box, s, across);
    juce::Image picture = across ? juce::Image (juce::Image::ARGB, bw, bh, false, juce::SoftwareImageType()) : layer;
    {
        float edges[3];
        for (int pass = 0; pass < 3; ++pass)
            edges[pass] = halfWidths[pass] * s + 0.5f;
        auto levelAt = [&] (float d)
        {
            float clear = 1.0f;
            for (int pass = 0; pass < 3; ++pass)
            {
                // Each stroke's 8-bit coverage, as its own mask would have held it.
                const float cover = (float) strokeCover (edges[pass], d) / 255.0f;
                clear *= 1.0f - contourOpacities[pass] * cover;
            }
            // At the level a fill clipped to a mask of it would have had.
            return ((int) ((1.0f - clear) * 255.0f + 0.5f) * 255) >> 8;
        };
        // Beyond the reach nothing is covered, within the solid part everything is.
        const float far2 = reach * reach;
        const int solidLevel = levelAt (solidEdge);
        colourThroughCoverage (picture, layer, across, bw, bh, [&] (int x, int y)
        {
            const float d = d2[(size_t) y * (size_t) bw + (size_t) x];
            return d >= far2 ? 0 : d <= solid2 ? solidLevel : levelAt (std::sqrt (d));
        });
    }

    drawAtPixels (g, picture, s, bx0, by0);
}
}

namespace
{
// The contour's three strokes of a smaller idea, each drawn as a plain white coverage mask (far
// cheaper than three gradient fills over the same wide area), then the gradient is laid in once
// at their combined coverage: the strokes' own edges, so the look differs from three separate
// gradient strokes only by the rounding of one blend instead of three.
void strokeThroughCoverage (juce::Graphics& g, const std::vector<juce::Point<float>>& centres,
                            const juce::ColourGradient& grad)
{
    const float s = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto clip = g.getClipBounds();
    const float reach = 15.0f * s + 2.0f; // the widest stroke's half width, and its rim

    const auto box = contourPixelBox (centres, clip, s, reach);
    const int bx0 = box.getX(), by0 = box.getY();
    const int bw = box.getWidth(), bh = box.getHeight();
    if (bw <= 0 || bh <= 0)
        return;

    juce::Path contour;
    contour.startNewSubPath (centres.front());
    for (size_t i = 1; i < centres.size(); ++i)
        contour.lineTo (centres[i]);
    const auto toArea = juce::AffineTransform::scale (s).translated ((float) -bx0, (float) -by0);
    const float widths[] = { 30.0f, 18.0f, 9.0f };
    juce::Image masks[3];
    for (int pass = 0; pass < 3; ++pass)
    {
        masks[pass] = juce::Image (juce::Image::SingleChannel, bw, bh, true, juce::SoftwareImageType());
        juce::Graphics mg (masks[pass]);
        mg.addTransform (toArea);
        mg.setColour (juce::Colours::white);
        mg.strokePath (contour, juce::PathStrokeType (widths[pass], juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
    }

    const bool across = ! grad.isRadial && grad.point1.y == grad.point2.y;
    const auto layer = contourGradient (grad, box, s, across);
    juce::Image picture = across ? juce::Image (juce::Image::ARGB, bw, bh, false, juce::SoftwareImageType()) : layer;
    {
        const juce::Image::BitmapData m0 (masks[0], juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData m1 (masks[1], juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData m2 (masks[2], juce::Image::BitmapData::readOnly);
        static const ContourLevels levels;
        colourThroughCoverage (picture, layer, across, bw, bh, [&] (int x, int y)
        {
            // The widest stroke covers wherever the narrower ones do.
            const auto a = *m0.getPixelPointer (x, y);
            return a == 0 ? 0 : levels (a, *m1.getPixelPointer (x, y), *m2.getPixelPointer (x, y));
        });
    }

    drawAtPixels (g, picture, s, bx0, by0);
}
}

void paintContour (juce::Graphics& g, const std::vector<juce::Point<float>>& centres, const juce::ColourGradient& grad,
                   bool throughMask)
{
    if (centres.size() < 2)
        return;
    if (throughMask)
    {
        strokeThroughMask (g, centres, grad);
        return;
    }
    strokeThroughCoverage (g, centres, grad);
}

// Paint redraws the cached picture when this number changes. Any new state the picture depends on
// has to be mixed in here, or the old picture stays on screen. The scroll position counts in
// thousandths of a beat, finer moves being cut off by the conversion.
juce::int64 EditorView::computeCacheKey() const
{
    const auto* p = ctx->processor;
    // The first bracket wraps in 32 bits as it is meant to, without signed overflow.
    const std::uint32_t head = 3u * (std::uint32_t) p->themeIndex.load()
                             + 17u * (std::uint32_t) ctx->selectedSlice
                             + 7u * (std::uint32_t) ctx->mode
                             + (p->invertChassis.load() ? 1u : 0u)
                             + 131u * (std::uint32_t) p->changeCounter.load();
    juce::int64 k = (juce::int64) head * 31
                  + 101 * (juce::int64) topPitch
                  + (juce::int64) (visibleBeats * 7000.0)
                  + (juce::int64) (scrollBeats * 1000.0)
                  + 13 * (juce::int64) lowPitch;
    // During a drag the serial alone is enough to change the key, so each step that raises it is
    // redrawn even if rows, zoom and scroll stand still.
    k = k * 31 + (dragging ? dragSerial : 0);
    return k;
}

void EditorView::paint (juce::Graphics& g)
{
    auto* p = ctx->processor;
    const auto& theme = ctx->theme;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto& clip = currentClip (*p);

    const juce::int64 k = computeCacheKey();
    // The picture is kept at the pixel size it is shown at, so it is copied without resampling.
    const float s = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());

    // A drag step that left the working notes as the last picture drew them (the pointer moved
    // within one cell of the grid) keeps that picture.
    auto sameNotes = [] (const std::vector<ql::Note>& a, const std::vector<ql::Note>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const ql::Note& x, const ql::Note& y)
        {
            return x.pitch == y.pitch && x.start == y.start && x.length == y.length && x.velocity == y.velocity
                && x.selected == y.selected;
        });
    };
    if (dragging && drawnWhileDragging && ctx->mode == 0 && ! backgroundCache.isNull()
        && std::abs (s - cacheScale) <= 0.01f && k - dragSerial == cacheKey - drawnSerial
        && sameNotes (workNotes, drawnNotes))
    {
        cacheKey = k;
        drawnSerial = dragSerial;
    }

    if (backgroundCache.isNull() || k != cacheKey || std::abs (s - cacheScale) > 0.01f)
    {
        const int iw = std::max (1, juce::roundToInt (w * s)), ih = std::max (1, juce::roundToInt (h * s));
        juce::Path frame;
        frame.addRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);

        // The frame and its glow change only with the second accent and the size: they are
        // painted once and copied in, pixel for pixel, at every redraw of the picture.
        const auto frameId = (juce::int64) theme.accent2.getARGB() ^ ((juce::int64) iw << 32) ^ ((juce::int64) ih << 48);
        if (frameImage.isNull() || frameId != frameImageId)
        {
            frameImage = juce::Image (juce::Image::ARGB, iw, ih, true);
            juce::Graphics fg (frameImage);
            fg.addTransform (juce::AffineTransform::scale (s));
            fg.setColour (juce::Colour (0xff0a090e));
            fg.fillPath (frame);
            fg.setGradientFill (juce::ColourGradient (alphaByte (theme.accent2, 26), 0.45f * w, 0.4f * h,
                                                      alphaByte (theme.accent2, 0), 1.15f * w, 0.4f * h, true));
            fg.fillPath (frame);
            frameImageId = frameId;

            // The pixels the rounded frame covers only partly or not at all (its corners, and
            // an edge that falls between pixels): the picture is clipped to the frame there.
            juce::Image mask (juce::Image::SingleChannel, iw, ih, true);
            {
                juce::Graphics mg (mask);
                mg.addTransform (juce::AffineTransform::scale (s));
                mg.setColour (juce::Colours::white);
                mg.fillPath (frame);
            }
            frameEdge.clear();
            const juce::Image::BitmapData m (mask, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < ih; ++y)
                for (int x = 0; x < iw; ++x)
                    if (const auto cover = *m.getPixelPointer (x, y); cover < 255)
                        frameEdge.push_back ({ y * iw + x, cover });
        }

        // The piano roll's lasting layer over the frame, redrawn only when its inputs change.
        const bool roll = ctx->mode == 0 && clip.used;
        if (roll)
        {
            refreshRows();
            auto inputs = rollBaseInputs (iw, ih, s);
            if (rollBase.isNull() || inputs != rollBaseId)
            {
                rollBase = frameImage.createCopy();
                juce::Graphics bg (rollBase);
                bg.addTransform (juce::AffineTransform::scale (s));
                paintRollBase (bg);
                rollBaseId = std::move (inputs);
            }
        }

        // The picture's memory is kept across redraws of the same size: only the frame's pixels
        // (or the roll's lasting layer) are copied in.
        if (backgroundCache.isNull() || backgroundCache.getBounds() != frameImage.getBounds())
            backgroundCache = juce::Image (juce::Image::ARGB, iw, ih, false);
        {
            const juce::Image::BitmapData from (roll ? rollBase : frameImage, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to (backgroundCache, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < ih; ++y)
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) iw * (size_t) from.pixelStride);
        }
        ++cacheRedraws;
        paintCachedPicture (w, h, s);
        clipToFrame (iw);

        // The key is read after painting: the piano roll may have moved its rows just now.
        cacheKey = computeCacheKey();
        cacheScale = s;
        drawnWhileDragging = dragging;
        drawnSerial = dragging ? dragSerial : 0;
        if (dragging && ctx->mode == 0)
            drawnNotes = workNotes;
        else
            drawnNotes.clear();
    }

    {
        // In pixels, at the nearest whole pixel: a copy, not a resampled drawing.
        juce::Graphics::ScopedSaveState inPixels (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / s));
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setColour (juce::Colours::black); // images are drawn at the colour's opacity: whole
        g.drawImageAt (backgroundCache, 0, 0);
    }

    if (ctx->mode != 2 && clip.used && p->playing.load())
    {
        const double L = clipLengthBeats();
        const double pos = std::fmod (p->beatPosition.load(), L);
        float x = 0.0f, H = 0.0f;
        bool show = true;
        if (ctx->mode == 0)
        {
            x = beatToX (pos);
            H = h - 32.0f;
            show = x >= 34.0f && x <= w;
        }
        else
        {
            x = (float) (pos / L * w);
            H = h - 30.0f;
        }
        if (show)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x00ffffff), x - 40.0f, 0.0f,
                                                     juce::Colour (0x1fffffff), x, 0.0f, false));
            g.fillRect (juce::Rectangle<float> (x - 40.0f, 0.0f, 40.0f, H));
            g.setColour (juce::Colour (0x40ffffff));
            g.fillRect (juce::Rectangle<float> (x - 2.5f, 0.0f, 6.0f, H));
            g.setColour (juce::Colours::white);
            g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.6f, H));
        }
    }

    if (lassoActive)
    {
        g.setColour (alphaOf (theme.accent1, 0.12f));
        g.fillRect (lasso);
        g.setColour (theme.accent1);
        g.drawRect (lasso, 1.0f);
    }

    if (ctx->mode == 2 && clip.used)
        paintMeters (*this, g, 0);
}

void EditorView::paintCachedPicture (float w, float h, float s)
{
    const auto& theme = ctx->theme;
    const auto& clip = currentClip (*ctx->processor);
    // Drawn unclipped; clipToFrame then trims what fell outside the rounded frame, which is
    // far cheaper than clipping every shape to the frame's outline.
    juce::Graphics ig (backgroundCache);
    ig.addTransform (juce::AffineTransform::scale (s));

    if (clip.used)
    {
        if (ctx->mode == 1)
            paintAudio (ig);
        else if (ctx->mode == 2)
            paintMixer (ig);
        else
        {
            // Over the lasting layer copied in; nothing clips the picture, so the bars are
            // blended straight into its pixels.
            const juce::Image::BitmapData pixels (backgroundCache, juce::Image::BitmapData::readWrite);
            noteSprites.drawInto (&pixels);
            cachePixels = &pixels;
            paintRollNotes (ig);
            cachePixels = nullptr;
            noteSprites.drawInto (nullptr);
        }
    }
    else
    {
        ig.setColour (juce::Colour (0x99ffffff));
        zep::drawTrackedText (ig, juce::String::fromUTF8 ("ESTA IDEA EST\xc3\x81 VAC\xc3\x8d" "A"),
                              { 0.0f, -16.0f, w, h }, zep::font (13.0f, 1), 4.0f, juce::Justification::centred);
        drawText (ig, "Escribe lo que quieres y presiona KINDRA (o doble clic en la celda)",
                  { 0.0f, 12.0f, w, h }, 11.5f, 0, juce::Colour (0x66ffffff), juce::Justification::centred, 0.0f);
        drawGlowDot (ig, { w / 2.0f, h / 2.0f - 46.0f }, theme.accent1, 5.0f);
    }
}

// Touches only the pixels listed in frameEdge, so the cost follows the outline and not the area.
// The width must be the one the list was built with.
void EditorView::clipToFrame (int width)
{
    // Where the frame covers a pixel partly, the picture there is the frame pixel F with the
    // shapes drawn over it; taken as one layer (colour C, alpha a) they are put back at the
    // frame's coverage m: C m over F. Outside the frame (m = 0) the picture is empty.
    const juce::Image::BitmapData frame (frameImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pic (backgroundCache, juce::Image::BitmapData::readWrite);
    for (const auto& [index, cover] : frameEdge)
    {
        // With a width of 800, index 1610 is x = 10, y = 2.
        const int x = index % width, y = index / width;
        auto* out = reinterpret_cast<juce::PixelARGB*> (pic.getPixelPointer (x, y));
        if (cover == 0)
        {
            out->setARGB (0, 0, 0, 0);
            continue;
        }
        const auto* f = reinterpret_cast<const juce::PixelARGB*> (frame.getPixelPointer (x, y));
        const float m = cover / 255.0f;
        const float fa = f->getAlpha() / 255.0f, pa = out->getAlpha() / 255.0f;
        // Solves pa = a + fa (1 - a) for the alpha of the shapes alone: a frame of 0.5 and a
        // picture of 0.75 give 0.5. Over a nearly opaque frame the divisor vanishes, so a is set
        // to 0 and any difference in colour is treated as added light.
        const float a = fa < 0.999f ? juce::jlimit (0.0f, 1.0f, (pa - fa) / (1.0f - fa)) : 0.0f;
        // Pixels are premultiplied, so alpha and colours go through the same formula. With a and m
        // at 0.5, a frame value of 100 and a picture value of 150, the shapes' share is 150 - 50 =
        // 100 and the result 50 + 75 = 125.
        auto channel = [&] (float pv, float fv)
        {
            const float c = std::max (0.0f, pv - fv * (1.0f - a));
            return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (c * m + fv * (1.0f - a * m)));
        };
        const auto alpha = channel (out->getAlpha(), f->getAlpha());
        // A premultiplied colour may not exceed its alpha; rounding each channel separately could
        // push it over, so alpha caps them.
        out->setARGB (alpha, std::min (alpha, channel (out->getRed(), f->getRed())),
                      std::min (alpha, channel (out->getGreen(), f->getGreen())),
                      std::min (alpha, channel (out->getBlue(), f->getBlue())));
    }
}

// Rows stay fixed during a drag so that they do not shift under the pointer. The stamp is left
// alone meanwhile, so the first call after the drag catches up with changes made since.
void EditorView::refreshRows()
{
    auto* p = ctx->processor;
    if (! dragging && p->changeCounter.load() != rowsStamp)
    {
        updatePitchRows (currentClip (*p).notes);
        rowsStamp = p->changeCounter.load();
    }
}

// Lists the values paintRollBase and its bottom strip depend on; paint compares the whole list, so
// no two different states pass for the same. Anything new that those painters read must be added
// here. A double holds a 32-bit colour exactly.
std::vector<double> EditorView::rollBaseInputs (int iw, int ih, float s) const
{
    const auto* p = ctx->processor;
    const auto& theme = ctx->theme;
    const auto& session = p->session;
    std::vector<double> in { (double) iw, (double) ih, (double) s, (double) getWidth(), (double) getHeight(),
                             (double) theme.accent1.getARGB(), (double) theme.accent2.getARGB(),
                             (double) theme.accent3.getARGB(), isDrumTrack() ? 1.0 : 0.0,
                             (double) lowPitch, (double) topPitch, visibleBeatsNow(), scrollBeats,
                             (double) p->getEffectiveRoot(), p->getEffectiveMinor() ? 1.0 : 0.0,
                             (double) currentClip (*p).bars, (double) session.key, session.minor ? 1.0 : 0.0 };
    for (const int lane : drumLanes)
        in.push_back (lane);
    // Marks the end of the lanes, whose number varies, so that they cannot run together with the
    // chords.
    in.push_back (-1.0);
    for (const auto& c : session.chords)
    {
        in.push_back (c.root);
        in.push_back (c.quality);
    }
    return in;
}

// Paints the whole roll directly in the order the cached path uses: rows settled first, lasting
// layer next, notes on top.
void EditorView::paintPianoRoll (juce::Graphics& g)
{
    refreshRows();
    paintRollBase (g);
    paintRollNotes (g);
}

// Holds what does not change while notes are moved within the same rows. Notes reach it only
// through the row range or the lanes set by updatePitchRows.
void EditorView::paintRollBase (juce::Graphics& g)
{
    auto* p = ctx->processor;
    const auto& theme = ctx->theme;
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool drums = isDrumTrack();
    const int N = rowCount();
    const float R = rowHeight();
    const int root = p->getEffectiveRoot();
    const auto& scale = ql::scaleOf (p->getEffectiveMinor());
    const float labelSize = (N > 18 || drums) ? 7.5f : 9.0f;
    // 1. Rows and their labels.
    for (int i = 0; i < N; ++i)
    {
        const int pitch = rowToPitch (i);
        const float y = rowToY (i);
        // The remainder of a negative number is negative in C++, so 12 is added before the second
        // one: pitch 5 over root 9 gives -4, then 8.
        const int degree = (((pitch - root) % 12) + 12) % 12;
        const bool inKey = std::find (scale.begin(), scale.end(), degree) != scale.end();
        // Even and odd rows differ slightly in brightness; melodic rows outside the scale are
        // fainter than both. Drum rows have no key and keep the plain pattern.
        juce::uint32 fill = (i % 2 == 0) ? 0x07ffffff : 0x03ffffff;
        if (! drums && ! inKey)
            fill = 0x01ffffff;
        g.setColour (juce::Colour (fill));
        g.fillRect (juce::Rectangle<float> (34.0f, y, w - 34.0f, R));

        const bool rootRow = ! drums && degree == 0;
        drawText (g, drums ? drumLaneName (pitch) : noteName (pitch), { 4.0f, y, 30.0f, R }, labelSize, 1,
                  rootRow ? theme.accent1 : juce::Colour (0x66ffffff), juce::Justification::centredLeft, 0.0f);
    }

    // 2. Sixteenth grid, independent of the note grid.
    const double L = clipLengthBeats(), V = visibleBeatsNow();
    // Four steps a beat, with the last index included so that the clip's end gets its line: 16
    // beats make 64 steps and 65 lines.
    const int steps = (int) std::llround (4.0 * L);
    for (int m = 0; m <= steps; ++m)
    {
        const double t = m / 4.0;
        // The margin of 0.01 beat keeps lines that rounding puts just outside the visible range.
        if (t < scrollBeats - 0.01 || t > scrollBeats + V + 0.01)
            continue;
        const float x = beatToX (t);
        const juce::uint32 c = m % 16 == 0 ? 0x29ffffff : (m % 4 == 0 ? 0x10ffffff : 0x05ffffff);
        g.setColour (juce::Colour (c));
        g.fillRect (juce::Rectangle<float> (x, 8.0f, 1.0f, h - 90.0f));
        // Every 16 steps a triangle marks the strong line; the one at the clip's start gets none.
        if (m % 16 == 0 && m >= 16)
        {
            juce::Path tri;
            tri.addTriangle (x - 4.0f, 0.0f, x + 4.0f, 0.0f, x, 6.0f);
            g.setColour (juce::Colour (0x59ffffff));
            g.fillPath (tri);
        }
    }

    // The strip with the chord of every bar (nothing of the notes reaches it).
    paintBottomStrip (g, true);
}

void EditorView::paintRollNotes (juce::Graphics& g)
{
    auto* p = ctx->processor;
    const auto& theme = ctx->theme;
    const auto& clip = currentClip (*p);
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto& notes = dragging ? workNotes : clip.notes;
    const bool drums = isDrumTrack();
    const float R = rowHeight();

    // Only the notes that reach into the picture are painted. A beat's width of margin on
    // each side covers rounding; every note is still tested against the view on its own.
    const NoteSearch search (notes);
    const double margin = visibleBeatsNow() / std::max (1.0, (double) w - 38.0);
    const bool all = ! searchVisibleNotes;
    notesVisited = 0;
    notesDrawn = 0;
    if (! dragging)
        movingContour.forget();

    // 3. The melodic contour behind the notes. Its strokes reach 15 pixels from the line, so
    // the segments between centres beyond that on either side of the picture show nothing; the
    // nearest centre outside on each side is kept, for the segment that crosses in.
    if (! drums && notes.size() >= 2)
    {
        const auto range = all ? NoteRange { 0, notes.size() }
                               : search.centred (xToBeat (-16.0f) - margin, xToBeat (w + 16.0f) + margin);
        notesVisited += range.end - range.begin;
        size_t inWindow = 0;
        for (const auto& n : notes)
            inWindow += pitchToRow (n.pitch) >= 0 ? 1u : 0u;

        std::vector<juce::Point<float>> centres;
        std::vector<int> ids;
        centres.reserve (range.end - range.begin + 2);
        ids.reserve (range.end - range.begin + 2);
        auto centreOf = [&] (size_t i, int row)
        {
            const auto& n = notes[i];
            centres.emplace_back (beatToX (n.start + n.length / 2.0), rowToY (row) + R / 2.0f);
            ids.push_back ((int) i);
        };
        for (size_t i = range.begin; i-- > 0;)
            if (const int row = pitchToRow (notes[i].pitch); row >= 0)
            {
                centreOf (i, row);
                break;
            }
        for (size_t i = range.begin; i < range.end; ++i)
            if (const int row = pitchToRow (notes[i].pitch); row >= 0)
                centreOf (i, row);
        for (size_t i = range.end; i < notes.size(); ++i)
            if (const int row = pitchToRow (notes[i].pitch); row >= 0)
            {
                centreOf (i, row);
                break;
            }
        juce::ColourGradient grad (theme.accent2, 34.0f, 0.0f, theme.accent2, w, 0.0f, false);
        grad.addColour (0.5, theme.accent1);
        // The way of stroking follows the whole idea's count, so scrolling never changes it.
        // While notes are dragged, a smaller idea's contour is moved with them rather than
        // stroked whole at every step.
        if (dragging && inWindow <= denseContour)
            movingContour.paint (g, ids, centres, grad, cachePixels);
        else
            paintContour (g, centres, grad, inWindow > denseContour);
    }

    // 4. The notes.
    const float B = std::min (R - 3.0f, 13.0f);
    // The bars are copied in from pictures made once per look, at the context's pixel scale,
    // in whole pixels: the context draws in pixels while they are painted.
    const float scale = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    noteSprites.setLook (theme.accent1, theme.accent2, theme.accent3, B, scale);
    {
        juce::Graphics::ScopedSaveState inPixels (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        auto paintBar = [&] (const ql::Note& n)
        {
            const int row = pitchToRow (n.pitch);
            if (row < 0)
                return;
            const float left = beatToX (n.start);
            const float x1 = beatToX (n.start + n.length);
            if (x1 < 34.0f || left > w)
                return;

            ++notesDrawn;
            const float x0 = std::max (left, 34.0f);
            const float y = rowToY (row) + (R - B) / 2.0f;
            const float width = std::max (x1 - x0 - 1.0f, 3.0f);
            noteSprites.paint (g, { x0 + 0.5f, y, width, B }, 0.45f + 0.55f * n.velocity, n.selected);
        };
        if (all)
        {
            notesVisited += notes.size();
            for (const auto& n : notes)
                paintBar (n);
        }
        else
        {
            search.forEachReaching (xToBeat (34.0f) - margin, xToBeat (w) + margin, [&] (size_t i)
            {
                ++notesVisited;
                paintBar (notes[i]);
            });
        }
    }

    // 5. Velocity lane.
    drawText (g, "VEL", { 4.0f, h - 76.0f, 30.0f, 14.0f }, 8.0f, 1, juce::Colour (0x59ffffff),
              juce::Justification::centredLeft, 0.0f);
    const float base = h - 32.0f;
    const auto stems = all ? NoteRange { 0, notes.size() } : search.starting (xToBeat (32.0f) - margin, xToBeat (w - 2.0f) + margin);
    notesVisited += stems.end - stems.begin;
    {
        // Copied in like the bars, from one picture per height and selection.
        juce::Graphics::ScopedSaveState inPixels (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        std::vector<NoteSprites::StemAt> lane;
        lane.reserve (stems.end - stems.begin);
        for (size_t i = stems.begin; i < stems.end; ++i)
        {
            const auto& n = notes[i];
            const float x = beatToX (n.start) + 2.0f;
            if (x < 34.0f || x > w)
                continue;
            lane.push_back ({ x, n.velocity, n.selected });
        }
        noteSprites.paintStems (g, base, lane);
    }

    // The ZOOM bar's word reaches into the velocity lane, so it is painted after it.
    drawText (g, "ZOOM", { w - 86.0f, h - 37.0f, 78.0f, 12.0f }, 7.0f, 1, juce::Colour (0x4dffffff),
              juce::Justification::centred, 1.6f);
}

// The roll calls this with chords on, from its lasting layer, and paints the ZOOM word itself
// later. The strip starts at 38 and ends at w - 94, leaving 8 px before the zoom bar.
void EditorView::paintBottomStrip (juce::Graphics& g, bool chords)
{
    const auto& theme = ctx->theme;
    const auto& s = ctx->processor->session;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float W = w - 132.0f;
    const float m = h - 24.0f;

    juce::ColourGradient strip (theme.accent2, 38.0f, 0.0f, theme.accent2, 38.0f + W, 0.0f, false);
    strip.addColour (0.45, theme.accent1);
    strip.addColour (0.7, theme.accent3);
    {
        juce::FillType quarter (strip);
        quarter.setOpacity (0.25f);
        g.setFillType (quarter);
        g.fillRoundedRectangle (juce::Rectangle<float> (35.0f, m - 3.0f, std::max (W + 6.0f, 0.0f), 22.0f), 11.0f);
    }
    const juce::Rectangle<float> body (38.0f, m, W, 16.0f);
    g.setGradientFill (strip);
    g.fillRoundedRectangle (body, 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x59ffffff), 0.0f, m, juce::Colour (0x00ffffff), 0.0f, m + 8.0f, false));
    g.fillRoundedRectangle (body, 8.0f);

    if (chords)
    {
        // At least one cell, so a clip without bars does not divide by zero.
        const int n = std::max (1, currentClip (*ctx->processor).bars);
        const float cell = W / (float) n;
        for (int i = 0; i < n; ++i)
        {
            const float x = 38.0f + (float) i * W / (float) n;
            drawText (g, chordLabel (chordOfBar (s, i)), { x, m, cell, 16.0f }, 9.0f, 2, juce::Colours::white,
                      juce::Justification::centred, 0.0f);
            if (i > 0)
            {
                g.setColour (juce::Colour (0x33000000));
                g.fillRect (juce::Rectangle<float> (x, m + 3.0f, 1.0f, 10.0f));
            }
        }
    }

    const float F = w - 86.0f;
    const double L = clipLengthBeats(), V = visibleBeatsNow();
    // Fully zoomed in, at 4 visible beats, the bar is full; showing all of a longer clip empties
    // it. With 10 of 16 beats visible it is 1 - 6 / 12 = 0.5. The divisor of at least 1 covers
    // clips of 4 beats or fewer.
    const float q = (float) juce::jlimit (0.0, 1.0, 1.0 - (V - 4.0) / std::max (L - 4.0, 1.0));
    g.setColour (juce::Colour (0x1fffffff));
    g.fillRoundedRectangle (F, h - 18.0f, 78.0f, 4.0f, 2.0f);
    g.setColour (juce::Colour (0x80ffffff));
    g.fillRoundedRectangle (F, h - 18.0f, 78.0f * q, 4.0f, 2.0f);
    g.setColour (juce::Colour (0xffe9edf2));
    // The knob is centred on the end of the fill, so at either extreme half of its 18 px reaches
    // past the bar.
    g.fillRoundedRectangle (F + 78.0f * q - 9.0f, h - 23.0f, 18.0f, 14.0f, 4.0f);
    if (! chords) // the piano roll paints the word after its velocity lane, which it reaches into
        drawText (g, "ZOOM", { F, h - 37.0f, 78.0f, 12.0f }, 7.0f, 1, juce::Colour (0x4dffffff),
                  juce::Justification::centred, 1.6f);
}
} // namespace qlui
