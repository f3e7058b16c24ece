#include "editor/panels/MovingContour.h"
#include "editor/panels/ContourPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qlui
{
void MovingContour::forget()
{
    valid = false;
    kept = {};
    level = {};
    keptIds = {};
    keptCentres = {};
    dirty = {};
    for (auto& m : masks)
        m = {};
    area = {};
}

void MovingContour::paint (juce::Graphics& g, const std::vector<int>& ids, const std::vector<juce::Point<float>>& centres,
                           const juce::ColourGradient& grad)
{
    tilesMoved = tilesStroked = 0;
    if (centres.size() < 2 || ids.size() != centres.size())
        return;
    const float s = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto clip = g.getClipBounds();
    const juce::Rectangle<int> pixels = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::floor ((float) clip.getX() * s), (int) std::floor ((float) clip.getY() * s),
        (int) std::ceil ((float) clip.getRight() * s), (int) std::ceil ((float) clip.getBottom() * s));
    if (pixels.isEmpty())
        return;
    const int W = pixels.getWidth(), H = pixels.getHeight();
    if (pixels != area || std::abs (s - scale) > 1.0e-4f || level.size() != (size_t) W * (size_t) H)
    {
        forget();
        area = pixels;
        scale = s;
        tilesX = (W + tile - 1) / tile;
        tilesY = (H + tile - 1) / tile;
        kept.assign ((size_t) W * (size_t) H, 0);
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

    std::vector<juce::Point<float>> at (centres.size());
    for (size_t i = 0; i < centres.size(); ++i)
        at[i] = { centres[i].x * s - (float) area.getX(), centres[i].y * s - (float) area.getY() };

    auto markAround = [&] (juce::Point<float> a, juce::Point<float> b)
    {
        const int x0 = std::max (0, (int) std::floor ((std::min (a.x, b.x) - reach) / (float) tile));
        const int x1 = std::min (tilesX - 1, (int) std::floor ((std::max (a.x, b.x) + reach) / (float) tile));
        const int y0 = std::max (0, (int) std::floor ((std::min (a.y, b.y) - reach) / (float) tile));
        const int y1 = std::min (tilesY - 1, (int) std::floor ((std::max (a.y, b.y) + reach) / (float) tile));
        for (int ty = y0; ty <= y1; ++ty)
            for (int tx = x0; tx <= x1; ++tx)
                dirty[(size_t) ty * (size_t) tilesX + (size_t) tx] = 1;
    };
    auto tileRect = [&] (int tx, int ty)
    {
        return juce::Rectangle<int> (tx * tile, ty * tile, std::min (tile, W - tx * tile), std::min (tile, H - ty * tile));
    };
    auto live = [&] (int tx, int ty) { return tileRect (tx, ty).intersects (box); };

    // How the kept picture moved: the offset most of the notes found in it share.
    juce::Point<float> D;
    bool whole = true;
    int kx = 0, ky = 0, wx = 0, wy = 0; // source offset and, between pixels, the far taps' weight of 256
    if (! valid)
    {
        for (auto& d : dirty)
            d = 1;
    }
    else
    {
        std::vector<int> inKept (ids.size(), -1);
        std::vector<juce::Point<float>> moved;
        moved.reserve (ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const auto found = std::lower_bound (keptIds.begin(), keptIds.end(), ids[i]);
            if (found != keptIds.end() && *found == ids[i])
            {
                inKept[i] = (int) (found - keptIds.begin());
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
            if (a >= 0 && b == a + 1 && near (at[i] - keptCentres[(size_t) a], D)
                && near (at[i + 1] - keptCentres[(size_t) b], D))
                keptSegmentMoved[(size_t) a] = 1;
            else
                markAround (at[i], at[i + 1]);
        }
        for (size_t j = 0; j + 1 < keptIds.size(); ++j)
            if (keptSegmentMoved[j] == 0)
                markAround (keptCentres[j] + D, keptCentres[j + 1] + D);

        const float rx = std::round (D.x), ry = std::round (D.y);
        whole = std::abs (D.x - rx) <= same && std::abs (D.y - ry) <= same;
        if (whole)
        {
            kx = -(int) rx;
            ky = -(int) ry;
        }
        else
        {
            // The pixel at x takes the kept picture at x - D.x, between columns x + kx and x + kx + 1.
            const float fx = -D.x - std::floor (-D.x), fy = -D.y - std::floor (-D.y);
            kx = (int) std::floor (-D.x);
            ky = (int) std::floor (-D.y);
            wx = juce::jlimit (0, 256, (int) std::lround (fx * 256.0f));
            wy = juce::jlimit (0, 256, (int) std::lround (fy * 256.0f));
        }
        // A tile whose source lies partly outside the kept pixels is stroked again.
        const int extra = whole ? 0 : 1;
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
            {
                const auto r = tileRect (tx, ty);
                if (r.getX() + kx < 0 || r.getRight() - 1 + kx + extra > W - 1 || r.getY() + ky < 0
                    || r.getBottom() - 1 + ky + extra > H - 1)
                    dirty[(size_t) ty * (size_t) tilesX + (size_t) tx] = 1;
            }
    }

    // When most of the picture changed, all of it is stroked: then it is exact, and kept.
    {
        int liveTiles = 0, liveDirty = 0;
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
                if (live (tx, ty))
                {
                    ++liveTiles;
                    liveDirty += dirty[(size_t) ty * (size_t) tilesX + (size_t) tx] != 0 ? 1 : 0;
                }
        if (liveDirty * 2 > liveTiles)
            for (auto& d : dirty)
                d = 1;
    }

    // The tiles stroked again: the segments that reach them, through their masks.
    juce::RectangleList<int> stroked;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
            if (dirty[(size_t) ty * (size_t) tilesX + (size_t) tx] != 0)
            {
                if (! live (tx, ty))
                    dirty[(size_t) ty * (size_t) tilesX + (size_t) tx] = 0;
                else
                {
                    stroked.addWithoutMerging (tileRect (tx, ty));
                    ++tilesStroked;
                }
            }
    if (! stroked.isEmpty())
    {
        auto reaches = [&] (juce::Point<float> a, juce::Point<float> b)
        {
            const int x0 = std::max (0, (int) std::floor ((std::min (a.x, b.x) - reach) / (float) tile));
            const int x1 = std::min (tilesX - 1, (int) std::floor ((std::max (a.x, b.x) + reach) / (float) tile));
            const int y0 = std::max (0, (int) std::floor ((std::min (a.y, b.y) - reach) / (float) tile));
            const int y1 = std::min (tilesY - 1, (int) std::floor ((std::max (a.y, b.y) + reach) / (float) tile));
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx)
                    if (dirty[(size_t) ty * (size_t) tilesX + (size_t) tx] != 0)
                        return true;
            return false;
        };
        // Runs of the segments that reach a stroked tile; their strokes together cover those
        // tiles as the whole line's would, since the strokes' ends and joints are round.
        juce::Path line;
        bool open = false;
        for (size_t i = 0; i + 1 < centres.size(); ++i)
        {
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
                const juce::Image::BitmapData m (masks[pass], juce::Image::BitmapData::writeOnly);
                for (const auto& r : stroked)
                    for (int y = r.getY(); y < r.getBottom(); ++y)
                        std::memset (m.getPixelPointer (r.getX(), y), 0, (size_t) r.getWidth());
            }
            juce::Graphics mg (masks[pass]);
            mg.reduceClipRegion (stroked);
            mg.addTransform (juce::AffineTransform::scale (s).translated ((float) -area.getX(), (float) -area.getY()));
            mg.setColour (juce::Colours::white);
            mg.strokePath (line, juce::PathStrokeType (contourWidths[pass], juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
        }
    }

    // Every tile of the new picture: empty beyond the contour's reach, stroked, or moved.
    static const ContourLevels levels;
    const juce::Image::BitmapData m0 (masks[0], juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData m1 (masks[1], juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData m2 (masks[2], juce::Image::BitmapData::readOnly);
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
        {
            const auto r = tileRect (tx, ty);
            const int n = r.getWidth();
            if (! live (tx, ty))
            {
                for (int y = r.getY(); y < r.getBottom(); ++y)
                    std::memset (level.data() + (size_t) y * (size_t) W + (size_t) r.getX(), 0, (size_t) n);
                continue;
            }
            if (dirty[(size_t) ty * (size_t) tilesX + (size_t) tx] != 0)
            {
                for (int y = r.getY(); y < r.getBottom(); ++y)
                {
                    const auto* a = m0.getPixelPointer (r.getX(), y);
                    const auto* b = m1.getPixelPointer (r.getX(), y);
                    const auto* c = m2.getPixelPointer (r.getX(), y);
                    auto* out = level.data() + (size_t) y * (size_t) W + (size_t) r.getX();
                    for (int x = 0; x < n; ++x)
                        out[x] = a[x] == 0 ? 0 : (juce::uint8) levels (a[x], b[x], c[x]);
                }
                continue;
            }
            ++tilesMoved;
            for (int y = r.getY(); y < r.getBottom(); ++y)
            {
                auto* out = level.data() + (size_t) y * (size_t) W + (size_t) r.getX();
                const auto* from = kept.data() + (size_t) (y + ky) * (size_t) W + (size_t) (r.getX() + kx);
                if (whole)
                {
                    std::memcpy (out, from, (size_t) n);
                    continue;
                }
                const auto* below = from + W;
                const int w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
                const int w01 = (256 - wx) * wy, w11 = wx * wy;
                for (int x = 0; x < n; ++x)
                    out[x] = (juce::uint8) ((from[x] * w00 + from[x + 1] * w10 + below[x] * w01 + below[x + 1] * w11
                                             + 32768) >> 16);
            }
        }

    // The gradient at that coverage, as the contour painted whole lays it in.
    const bool across = ! grad.isRadial && grad.point1.y == grad.point2.y;
    const auto layer = contourGradient (grad, boxAbs, s, across);
    const int bw = box.getWidth(), bh = box.getHeight();
    juce::Image picture = across ? juce::Image (juce::Image::ARGB, bw, bh, false, juce::SoftwareImageType()) : layer;
    {
        const juce::Image::BitmapData colours (layer, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < bh; ++y)
        {
            const auto* cover = level.data() + (size_t) (box.getY() + y) * (size_t) W + (size_t) box.getX();
            const auto* from = reinterpret_cast<const juce::PixelARGB*> (colours.getLinePointer (across ? 0 : y));
            auto* out = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
            for (int x = 0; x < bw; ++x)
            {
                if (cover[x] == 0)
                {
                    out[x].setARGB (0, 0, 0, 0);
                    continue;
                }
                auto pixel = from[x];
                pixel.multiplyAlpha ((int) cover[x]);
                out[x] = pixel;
            }
        }
    }
    drawAtPixels (g, picture, s, boxAbs.getX(), boxAbs.getY());

    // A picture made exactly is kept for the steps that follow.
    if (! valid || whole || tilesMoved == 0)
    {
        std::swap (kept, level);
        keptIds = ids;
        keptCentres = std::move (at);
        valid = true;
    }
}
} // namespace qlui
