/*
 * Paints a line through a row of points as three strokes, merges their coverage into one level per
 * pixel and lays a gradient through it. Since stroking is the costly part, the strokes are kept as
 * edge tables; when the points mostly shift together, the tables are moved and only the tiles that
 * differ are stroked again. Control runs from finding the shared shift, through marking dirty
 * tiles and filling the masks, to the levels and the final blend. The kept tables, ids and centres
 * belong together and date from the last whole stroke, not from the last paint.
 */
#include "editor/panels/MovingContour.h"
#include "editor/panels/ContourPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qlui
{
namespace
{
// Writes an edge table's coverage into an empty 8-bit mask, as a white fill of it would, the
// table's columns taken `shift` pixels to the left; what falls outside the mask is left out.
// (An edge table reads its columns by division, so it is only ever moved to positive ones.)
struct IntoMask
{
    // Holds a reference to the bitmap data, which therefore has to outlive the writer.
    IntoMask (const juce::Image::BitmapData& d, int columnsLeft) : data (d), shift (columnsLeft) {}
    void setEdgeTableYPos (int y) { line = y >= 0 && y < data.height ? data.getLinePointer (y) : nullptr; }
    // Maps 0 to 255 onto itself, for example 128 to (129 * 255) >> 8 = 128, and would bring 256
    // down to 255.
    static juce::uint8 of (int alpha) { return (juce::uint8) (((alpha + 1) * 255) >> 8); }
    void handleEdgeTablePixel (int x, int alpha) const
    {
        x -= shift;
        if (line != nullptr && x >= 0 && x < data.width)
            line[x] = of (alpha);
    }
    void handleEdgeTablePixelFull (int x) const { handleEdgeTablePixel (x, 255); }
    void handleEdgeTableLine (int x, int width, int alpha) const
    {
        // Cuts the run to the mask: x = 5, width = 8 and shift = 10 leave columns 0 to 2. The x0 <
        // x1 test matters because a negative length would become a huge size_t in memset.
        const int x0 = std::max (0, x - shift), x1 = std::min (data.width, x - shift + width);
        if (line != nullptr && x0 < x1)
            std::memset (line + x0, of (alpha), (size_t) (x1 - x0));
    }
    void handleEdgeTableLineFull (int x, int width) const { handleEdgeTableLine (x, width, 255); }
    const juce::Image::BitmapData& data;
    const int shift;
    juce::uint8* line = nullptr;
};

void clear (const juce::Image& mask)
{
    const juce::Image::BitmapData m (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < m.height; ++y)
        std::memset (m.getLinePointer (y), 0, (size_t) m.width);
}
} // namespace

// Drops everything tied to one pixel area. The emptied area cannot equal the non-empty one of the
// next paint, so that paint allocates again and strokes the whole line.
void MovingContour::forget()
{
    valid = false;
    level = {};
    for (auto& k : kept)
        k.reset();
    keptIds = {};
    keptCentres = {};
    dirty = {};
    for (auto& m : masks)
        m = {};
    picture = {};
    area = {};
}

void MovingContour::paint (juce::Graphics& g, const std::vector<int>& ids, const std::vector<juce::Point<float>>& centres,
                           const juce::ColourGradient& grad, const juce::Image::BitmapData* into)
{
    tilesMoved = tilesStroked = 0;
    if (centres.size() < 2 || ids.size() != centres.size())
        return;
    const float s = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto clip = g.getClipBounds();
    // Rounded outwards so that partly covered pixels belong to the area: at scale 1.5 a clip from
    // 10 to 21 becomes pixels 15 to 32.
    const juce::Rectangle<int> pixels = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::floor ((float) clip.getX() * s), (int) std::floor ((float) clip.getY() * s),
        (int) std::ceil ((float) clip.getRight() * s), (int) std::ceil ((float) clip.getBottom() * s));
    if (pixels.isEmpty())
        return;
    const int W = pixels.getWidth(), H = pixels.getHeight();
    // Masks, tables and kept centres are measured from the area's corner at this scale, so a
    // different clip or scale makes them useless. Reuse depends on the caller painting with the
    // same clip from one call to the next.
    if (pixels != area || std::abs (s - scale) > 1.0e-4f || level.size() != (size_t) W * (size_t) H)
    {
        forget();
        area = pixels;
        scale = s;
        tilesX = (W + tile - 1) / tile;
        tilesY = (H + tile - 1) / tile;
        level.assign ((size_t) W * (size_t) H, 0);
        for (auto& m : masks)
            m = juce::Image (juce::Image::SingleChannel, W, H, true, juce::SoftwareImageType());
    }
    dirty.assign ((size_t) tilesX * (size_t) tilesY, 0);

    const float reach = 15.0f * s + 2.0f; // the widest stroke's half width, and its rim
    const auto boxAbs = contourPixelBox (centres, clip, s, reach);
    if (boxAbs.isEmpty())
        return;
    const auto box = boxAbs.translated (-area.getX(), -area.getY());
    const auto toArea = juce::AffineTransform::scale (s).translated ((float) -area.getX(), (float) -area.getY());

    std::vector<juce::Point<float>> at (centres.size());
    for (size_t i = 0; i < centres.size(); ++i)
        at[i] = centres[i].transformedBy (toArea);

    auto dirtyAt = [&] (int tx, int ty) -> juce::uint8& { return dirty[(size_t) ty * (size_t) tilesX + (size_t) tx]; };
    // Gives the half-open range of tiles a stroked segment can touch. At scale 1 reach is 17, so a
    // segment from x = 100 to 130 counts as 83 to 147. Off the area the range comes out empty and
    // the callers' loops do nothing.
    auto tilesAround = [&] (juce::Point<float> a, juce::Point<float> b)
    {
        return juce::Rectangle<int>::leftTopRightBottom (
            std::max (0, (int) std::floor ((std::min (a.x, b.x) - reach) / (float) tile)),
            std::max (0, (int) std::floor ((std::min (a.y, b.y) - reach) / (float) tile)),
            std::min (tilesX, (int) std::floor ((std::max (a.x, b.x) + reach) / (float) tile) + 1),
            std::min (tilesY, (int) std::floor ((std::max (a.y, b.y) + reach) / (float) tile) + 1));
    };
    auto markAround = [&] (juce::Point<float> a, juce::Point<float> b)
    {
        const auto t = tilesAround (a, b);
        for (int ty = t.getY(); ty < t.getBottom(); ++ty)
            for (int tx = t.getX(); tx < t.getRight(); ++tx)
                dirtyAt (tx, ty) = 1;
    };
    auto tileRect = [&] (int tx, int ty)
    {
        return juce::Rectangle<int> (tx * tile, ty * tile, std::min (tile, W - tx * tile), std::min (tile, H - ty * tile));
    };
    auto live = [&] (int tx, int ty) { return tileRect (tx, ty).intersects (box); };

    // How the kept strokes moved: the offset most of the notes found in them share. Across, an
    // edge table moves by any amount; up and down by whole lines, the rest by blending two lines.
    juce::Point<float> D;
    int down = 0, blend = 0; // whole lines, and the share of the line above (of 256)
    if (! valid)
    {
        // With no strokes to move, marking every tile leads to the whole branch below.
        std::fill (dirty.begin(), dirty.end(), (juce::uint8) 1);
    }
    else
    {
        std::vector<int> inKept (ids.size(), -1);
        std::vector<juce::Point<float>> moved;
        moved.reserve (ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // The binary search needs ids in ascending order, both in this call and in the one
            // that filled keptIds.
            const auto found = std::lower_bound (keptIds.begin(), keptIds.end(), ids[i]);
            if (found != keptIds.end() && *found == ids[i])
            {
                inKept[i] = (int) (found - keptIds.begin());
                // Measured from the last whole stroke, since a moved paint leaves keptCentres
                // alone; rounding errors thus don't add up from paint to paint.
                moved.push_back (at[i] - keptCentres[(size_t) inKept[i]]);
            }
        }
        constexpr float same = 2.0e-3f;
        auto near = [&] (juce::Point<float> a, juce::Point<float> b)
        {
            return std::abs (a.x - b.x) <= same && std::abs (a.y - b.y) <= same;
        };
        if (! moved.empty())
        {
            auto order = moved;
            // Sorting puts equal offsets side by side, and the longest run wins. Offsets (-3, 0),
            // (-3, 0), (-3, 0) and (1, 2) give D = (-3, 0), leaving the fourth point's segments to
            // be stroked again. If no id was found, D stays zero and every segment is marked.
            std::sort (order.begin(), order.end(), [] (auto a, auto b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
            size_t best = 0, bestRun = 0;
            for (size_t i = 0; i < order.size();)
            {
                size_t j = i + 1;
                while (j < order.size() && near (order[j], order[i]))
                    ++j;
                if (j - i > bestRun)
                {
                    bestRun = j - i;
                    best = i;
                }
                i = j;
            }
            D = order[best];
        }
        std::vector<juce::uint8> keptSegmentMoved (keptIds.size(), 0);
        for (size_t i = 0; i + 1 < ids.size(); ++i)
        {
            const int a = inKept[i], b = inKept[i + 1];
            // A segment can be reused only if its ends were neighbours in the kept line too and
            // both moved by D. If kept ids 1, 2, 3 become 1, 3, the new segment is marked here,
            // and the loop below marks both old ones where the moved tables would still show them.
            if (a >= 0 && b == a + 1 && near (at[i] - keptCentres[(size_t) a], D)
                && near (at[i + 1] - keptCentres[(size_t) b], D))
                keptSegmentMoved[(size_t) a] = 1;
            else
                markAround (at[i], at[i + 1]);
        }
        for (size_t j = 0; j + 1 < keptIds.size(); ++j)
            if (keptSegmentMoved[j] == 0)
                markAround (keptCentres[j] + D, keptCentres[j + 1] + D);

        // Splits the vertical shift: D.y = -0.75 gives down = -1 and blend = 64, a quarter from
        // the line above. Adding the tolerance before floor makes 2.999 count as 3 whole lines
        // with no blend.
        down = (int) std::floor (D.y + same);
        const float part = D.y - (float) down;
        blend = part <= same ? 0 : juce::jlimit (0, 256, (int) std::lround (part * 256.0f));
        // A tile whose source lies partly outside the kept pixels is stroked again.
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
            {
                const auto r = tileRect (tx, ty);
                const int top = r.getY() - down - (blend > 0 ? 1 : 0), bottom = r.getBottom() - down;
                // The extra pixel at the sides allows for a fractional D.x. With a blend, the top
                // row of tiles is always dirty, because levelsOf would otherwise read a line
                // before the start of the mask.
                if ((float) r.getX() - D.x < 1.0f || (float) r.getRight() - D.x > (float) W - 1.0f || top < 0
                    || bottom > H || (blend > 0 && r.getY() == 0))
                    dirtyAt (tx, ty) = 1;
            }

        // At D.x = -W or less the sideways translation below would no longer be positive. The
        // limit on keptMoves renews the tables while they still have spare room on the right.
        if (D.x <= (float) -W || keptMoves >= room / 2)
            std::fill (dirty.begin(), dirty.end(), (juce::uint8) 1);

        // When most of the picture changed, all of it is stroked afresh.
        int liveTiles = 0, liveDirty = 0;
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
                if (live (tx, ty))
                {
                    ++liveTiles;
                    liveDirty += dirtyAt (tx, ty) != 0 ? 1 : 0;
                }
        // The limit is a third of the live tiles: of 30, 10 dirty ones are still patched, while 11
        // cause a whole stroke.
        if (liveDirty * 3 > liveTiles)
            std::fill (dirty.begin(), dirty.end(), (juce::uint8) 1);
    }

    static const ContourLevels levels;
    auto levelsOf = [&] (juce::Rectangle<int> r, int share)
    {
        const juce::Image::BitmapData m0 (masks[0], juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData m1 (masks[1], juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData m2 (masks[2], juce::Image::BitmapData::readOnly);
        const int n = r.getWidth();
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const auto* a = m0.getPixelPointer (r.getX(), y);
            const auto* b = m1.getPixelPointer (r.getX(), y);
            const auto* c = m2.getPixelPointer (r.getX(), y);
            auto* out = level.data() + (size_t) y * (size_t) W + (size_t) r.getX();
            if (share == 0)
            {
                // A zero in the first mask settles the pixel without a lookup, so the first stroke
                // has to cover the other two.
                for (int x = 0; x < n; ++x)
                    out[x] = a[x] == 0 ? 0 : (juce::uint8) levels (a[x], b[x], c[x]);
                continue;
            }
            // Between lines: each stroke's coverage blended from this line and the one above.
            const auto* a1 = a - m0.lineStride;
            const auto* b1 = b - m1.lineStride;
            const auto* c1 = c - m2.lineStride;
            const int keep = 256 - share;
            for (int x = 0; x < n; ++x)
            {
                // The shares add up to 256 and 128 rounds the result: 200 here and 100 above with
                // share 64 give (38400 + 6400 + 128) >> 8 = 175.
                const auto ma = (juce::uint8) ((a[x] * keep + a1[x] * share + 128) >> 8);
                out[x] = ma == 0 ? 0
                                 : (juce::uint8) levels (ma, (juce::uint8) ((b[x] * keep + b1[x] * share + 128) >> 8),
                                                         (juce::uint8) ((c[x] * keep + c1[x] * share + 128) >> 8));
            }
        }
    };

    const bool whole = std::all_of (dirty.begin(), dirty.end(), [] (juce::uint8 d) { return d != 0; });
    if (whole)
    {
        // The whole line, its strokes kept as edge tables for the steps that follow.
        juce::Path line;
        line.startNewSubPath (centres.front());
        for (size_t i = 1; i < centres.size(); ++i)
            line.lineTo (centres[i]);
        for (int pass = 0; pass < 3; ++pass)
        {
            juce::Path outline;
            juce::PathStrokeType (contourWidths[pass], juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (outline, line, {}, s);
            // Stroked in the caller's units and transformed afterwards, so the widths grow with
            // the scale. The writer drops the columns beyond W, which only the table keeps.
            kept[pass].emplace (juce::Rectangle<int> (0, 0, W + room, H), outline, toArea);
            clear (masks[pass]);
            const juce::Image::BitmapData m (masks[pass], juce::Image::BitmapData::readWrite);
            IntoMask writer (m, 0);
            kept[pass]->iterate (writer);
        }
        keptIds = ids;
        keptCentres = at;
        keptMoves = 0;
        valid = true;
    }
    else
    {
        // The kept strokes, moved.
        for (int pass = 0; pass < 3; ++pass)
        {
            // Moved in place and back: across by a whole 1/256 pixel each way, so its columns
            // return exactly; its bounds, which painting reads only to check the columns, may
            // end a pixel further left each time (hence their room on the right). It goes a
            // width further right, so no column falls left of zero.
            clear (masks[pass]);
            auto& table = *kept[pass];
            // The W added here is taken off again by the writer's shift. With W = 400 and D.x =
            // -3.5, column 100 goes to 496.5 and is written at 96.5.
            const float across = D.x + (float) W;
            table.translate (across, down);
            const juce::Image::BitmapData m (masks[pass], juce::Image::BitmapData::readWrite);
            IntoMask writer (m, W);
            table.iterate (writer);
            table.translate (-across, -down);
        }
        ++keptMoves;
        // Has to run before any tile is stroked again: a blended tile also reads the mask line
        // above it, which may lie in a dirty tile and must still hold the moved strokes.
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
                if (live (tx, ty) && dirtyAt (tx, ty) == 0)
                {
                    levelsOf (tileRect (tx, ty), blend);
                    ++tilesMoved;
                }
    }

    // The tiles stroked again: the segments that reach them, through their masks.
    juce::RectangleList<int> stroked;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
        {
            if (! live (tx, ty))
            {
                const auto r = tileRect (tx, ty);
                // The line doesn't reach this tile now, but level may still hold coverage from an
                // earlier paint.
                for (int y = r.getY(); y < r.getBottom(); ++y)
                    std::memset (level.data() + (size_t) y * (size_t) W + (size_t) r.getX(), 0, (size_t) r.getWidth());
                dirtyAt (tx, ty) = 0;
            }
            else if (dirtyAt (tx, ty) != 0)
            {
                stroked.addWithoutMerging (tileRect (tx, ty));
                ++tilesStroked;
            }
        }
    if (! whole && ! stroked.isEmpty())
    {
        auto reaches = [&] (juce::Point<float> a, juce::Point<float> b)
        {
            const auto t = tilesAround (a, b);
            for (int ty = t.getY(); ty < t.getBottom(); ++ty)
                for (int tx = t.getX(); tx < t.getRight(); ++tx)
                    if (dirtyAt (tx, ty) != 0)
                        return true;
            return false;
        };
        // Runs of the segments that reach a stroked tile; their strokes together cover those
        // tiles as the whole line's would, since the strokes' ends and joints are round.
        juce::Path line;
        bool open = false;
        for (size_t i = 0; i + 1 < centres.size(); ++i)
        {
            // If segments 1, 2 and 4 reach a dirty tile, the path gets two runs: points 1, 2, 3
            // and points 4, 5.
            if (! reaches (at[i], at[i + 1]))
            {
                open = false;
                continue;
            }
            if (! open)
                line.startNewSubPath (centres[i]);
            line.lineTo (centres[i + 1]);
            open = true;
        }
        for (int pass = 0; pass < 3; ++pass)
        {
            {
                // The moved strokes are wiped first, since the white strokes would otherwise add
                // to them. The inner block ends this access before Graphics draws on the same
                // mask.
                const juce::Image::BitmapData m (masks[pass], juce::Image::BitmapData::writeOnly);
                for (const auto& r : stroked)
                    for (int y = r.getY(); y < r.getBottom(); ++y)
                        std::memset (m.getPixelPointer (r.getX(), y), 0, (size_t) r.getWidth());
            }
            juce::Graphics mg (masks[pass]);
            mg.reduceClipRegion (stroked);
            mg.addTransform (toArea);
            mg.setColour (juce::Colours::white);
            mg.strokePath (line, juce::PathStrokeType (contourWidths[pass], juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
        }
    }
    // These tiles were drawn at their exact position, so there is no share of a line left to
    // blend.
    for (const auto& r : stroked)
        levelsOf (r, 0);

    // The gradient at that coverage, laid over the picture as the contour painted whole is.
    const bool across = ! grad.isRadial && grad.point1.y == grad.point2.y;
    const auto layer = contourGradient (grad, boxAbs, s, across);
    const int bw = box.getWidth(), bh = box.getHeight();
    // Writing directly needs the area to start at the origin, so that mask and target coordinates
    // agree. The target is read as premultiplied ARGB, and the caller must pass that format. This
    // path returns without drawing through g.
    if (into != nullptr && area.getPosition().isOrigin() && into->width >= W && into->height >= H)
    {
        // Straight into the picture's own pixels, blended as a copy of the layer would be.
        const juce::Image::BitmapData colours (layer, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < bh; ++y)
        {
            const auto* cover = level.data() + (size_t) (box.getY() + y) * (size_t) W + (size_t) box.getX();
            // A horizontal gradient has the same colours on each row, so row 0 of the layer serves
            // them all.
            const auto* from = reinterpret_cast<const juce::PixelARGB*> (colours.getLinePointer (across ? 0 : y));
            auto* out = reinterpret_cast<juce::PixelARGB*> (into->getPixelPointer (box.getX(), box.getY() + y));
            for (int x = 0; x < bw; ++x)
                if (cover[x] != 0)
                {
                    auto pixel = from[x];
                    pixel.multiplyAlpha ((int) cover[x]);
                    out[x].blend (pixel);
                }
        }
        return;
    }
    // Allocated at the full area size, so a box that grows later fits without a new image.
    if (picture.getWidth() < bw || picture.getHeight() < bh)
        picture = juce::Image (juce::Image::ARGB, W, H, false, juce::SoftwareImageType());
    colourThroughCoverage (picture, layer, across, bw, bh, [&] (int x, int y)
    {
        return (int) level[(size_t) (box.getY() + y) * (size_t) W + (size_t) (box.getX() + x)];
    });
    // Only the corner filled in this call is drawn. The position comes from boxAbs because box is
    // relative to the area.
    drawAtPixels (g, picture.getClippedImage ({ 0, 0, bw, bh }), s, boxAbs.getX(), boxAbs.getY());
}
} // namespace qlui
