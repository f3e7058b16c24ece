// The audio slice editor: the idea's render as a waveform with its trim, fades and slices, and
// the gestures that edit them. Every commit switches the idea to audio playback.
#include "editor/panels/EditorView.h"
#include "editor/panels/ContourPixels.h"

#include "editor/face/DesktopSeams.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qlui
{
namespace
{
// Replaces the colour's own alpha rather than scaling it; 0.5 becomes 128.
juce::Colour alphaOf (juce::Colour c, float a)
{
    return c.withAlpha ((juce::uint8) std::lround (juce::jlimit (0.0f, 1.0f, a) * 255.0f));
}

// A clear picture of this size, in the one already there when it fits: a new one's pages are
// first touched while it is painted, which costs more than clearing warm ones.
void clearedImage (juce::Image& image, juce::Image::PixelFormat format, int w, int h)
{
    if (image.isValid() && image.getFormat() == format && image.getWidth() == w && image.getHeight() == h
        && image.getReferenceCount() == 1)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            std::memset (data.getLinePointer (y), 0, (size_t) (w * data.pixelStride));
        return;
    }
    image = juce::Image (format, w, h, true);
}

int sliceCount (const ql::ClipEdit& e)
{
    // At least 1 keeps the divisions by the count valid, and at most 16 matches the slots that the
    // order reset in onSliceMenuResult walks.
    return juce::jlimit (1, 16, e.sl);
}

// Where the fades run: the trimmed region, or the whole idea when stretched.
void fadeRegion (const ql::ClipEdit& e, float w, float& fa, float& fb)
{
    fa = e.str ? 0.0f : w * e.ta;
    fb = e.str ? w : w * e.tb;
}

// The envelope's three strokes (widths 21, 14 and 7, round joints, one alpha) cover the pixels
// within half their width of its outline. Stroked as paths they cost more than all the rest of
// the audio view; instead the distance of every pixel near the outline is found once and each
// stroke's coverage is taken from it, blended as three strokes are into a mask: the same
// picture within a few levels at the anti-aliased rims.
void strokeOutline (juce::Image& mask, float s, const std::vector<juce::Point<float>>& outline, juce::uint8 alpha)
{
    if (outline.size() < 2)
        return;
    constexpr float halfWidths[3] = { 10.5f, 7.0f, 3.5f };
    const float reach = halfWidths[0] * s + 0.5f; // no stroke covers a pixel centre farther out

    const auto box = pixelBoxAround (outline, mask.getBounds(), s, reach);
    const int bx0 = box.getX(), by0 = box.getY(), bw = box.getWidth(), bh = box.getHeight();
    if (bw <= 0 || bh <= 0)
        return;

    // Squared distance of every pixel centre to the nearest segment of the closed outline.
    std::vector<float> d2 ((size_t) bw * (size_t) bh, reach * reach);
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        const auto& from = outline[i];
        const auto& to = outline[(i + 1) % n];
        const float ax = from.x * s - (float) bx0, ay = from.y * s - (float) by0;
        const float dx = to.x * s - (float) bx0 - ax, dy = to.y * s - (float) by0 - ay;
        const auto near = segmentPixels (ax, ay, dx, dy, reach, bw, bh);
        lowerToSegmentDistance (d2, bw, near.x0, near.x1, near.y0, near.y1, ax, ay, dx, dy);
    }

    // Each stroke's 8-bit coverage, blended over the others as a fill of that alpha is.
    float edges[3];
    for (int pass = 0; pass < 3; ++pass)
        edges[pass] = halfWidths[pass] * s + 0.5f;
    auto levelAt = [&] (float d)
    {
        int level = 0;
        for (int pass = 0; pass < 3; ++pass)
        {
            const int src = (alpha * (strokeCover (edges[pass], d) + 1)) >> 8;
            level = src + ((level * (256 - src)) >> 8);
        }
        return level;
    };
    const float solid = std::max (0.0f, edges[2] - 1.0f), solid2 = solid * solid;
    const int solidLevel = levelAt (0.0f);

    // Written straight into the mask, which is clear under them: the first blend is a copy.
    const float far2 = reach * reach;
    const juce::Image::BitmapData data (mask, bx0, by0, bw, bh, juce::Image::BitmapData::readWrite);
#if QUELD_CONTOUR_SSE2
    // Four pixels at a time, by the same steps as levelAt: the float steps as they are, the
    // 8-bit blends in 32-bit lanes whose products fit in 16 bits.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), full = _mm_set1_ps (255.0f), half = _mm_set1_ps (0.5f);
    const __m128 vfar2 = _mm_set1_ps (far2), vsolid2 = _mm_set1_ps (solid2);
    const __m128i alphas = _mm_set1_epi32 (alpha), ones = _mm_set1_epi32 (1), all = _mm_set1_epi32 (256);
    const __m128i solids = _mm_set1_epi32 (solidLevel);
#endif
    for (int y = 0; y < bh; ++y)
    {
        const float* row = d2.data() + (size_t) y * (size_t) bw;
        auto* out = data.getLinePointer (y);
        int x = 0;
#if QUELD_CONTOUR_SSE2
        for (; data.pixelStride == 1 && x + 4 <= bw; x += 4)
        {
            const __m128 v = _mm_loadu_ps (row + x);
            const __m128 d = _mm_sqrt_ps (v);
            __m128i level = _mm_setzero_si128();
            for (int pass = 0; pass < 3; ++pass)
            {
                const __m128 c = _mm_min_ps (_mm_max_ps (_mm_sub_ps (_mm_set1_ps (edges[pass]), d), zero), one);
                const __m128i cover = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (c, full), half));
                const __m128i src = _mm_srli_epi32 (_mm_mullo_epi16 (alphas, _mm_add_epi32 (cover, ones)), 8);
                level = _mm_add_epi32 (src, _mm_srli_epi32 (_mm_mullo_epi16 (level, _mm_sub_epi32 (all, src)), 8));
            }
            const __m128i far = _mm_castps_si128 (_mm_cmpge_ps (v, vfar2));
            const __m128i solidHere = _mm_castps_si128 (_mm_cmple_ps (v, vsolid2));
            level = _mm_or_si128 (_mm_and_si128 (solidHere, solids), _mm_andnot_si128 (solidHere, level));
            level = _mm_andnot_si128 (far, level);
            const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (level, level), level);
            const int four = _mm_cvtsi128_si32 (bytes);
            std::memcpy (out + x, &four, 4);
        }
#endif
        for (; x < bw; ++x)
            out[x * data.pixelStride] = (juce::uint8) (row[x] >= far2 ? 0 : row[x] <= solid2 ? solidLevel
                                                                                               : levelAt (std::sqrt (row[x])));
    }
}

#if QUELD_CONTOUR_SSE2
// Pixel blends on two pixels widened to 16-bit lanes, by JUCE's own steps: each channel of the
// source scaled by an 8-bit amount as (c * m) >> 8, then d = min (255, s + ((d * (256 - s.alpha)) >> 8)).
// Every product fits in 16 bits. A zero amount, or a clear source, leaves d as it was.
inline __m128i alphaOfEach (__m128i v)
{
    return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (v, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
}

inline __m128i blendOnto (__m128i d, __m128i src)
{
    const __m128i keep = _mm_sub_epi16 (_mm_set1_epi16 (256), alphaOfEach (src));
    return _mm_min_epi16 (_mm_add_epi16 (src, _mm_srli_epi16 (_mm_mullo_epi16 (d, keep), 8)), _mm_set1_epi16 (255));
}
#endif

// The waveform's picture from its layers: each envelope layer in its accent through its coverage,
// then the bars, pixel for pixel, as a fill through each layer's coverage would blend them.
void tintWaveform (juce::Image& picture, const juce::Image (&layers)[3], juce::PixelARGB second, juce::PixelARGB first)
{
    const juce::Image::BitmapData out (picture, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData wide (layers[0], juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData tight (layers[1], juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData bars (layers[2], juce::Image::BitmapData::readOnly);
    const int iw = picture.getWidth();
#if QUELD_CONTOUR_SSE2
    const bool packed = wide.pixelStride == 1 && tight.pixelStride == 1 && bars.pixelStride == 4 && out.pixelStride == 4;
    const __m128i zero = _mm_setzero_si128();
    const __m128i secondLanes = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) second.getNativeARGB()), zero);
    const __m128i firstLanes = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) first.getNativeARGB()), zero);
    const auto bytes = [] (const void* from) { return _mm_loadu_si128 (static_cast<const __m128i*> (from)); };
    // The amounts of four pixels, each spread over its pixel's four lanes: pixels 0-1, then 2-3.
    const auto amounts = [zero] (const juce::uint8* m, __m128i& low, __m128i& high)
    {
        int four;
        std::memcpy (&four, m, 4);
        const __m128i twice = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (four), zero),
                                                  _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (four), zero));
        low = _mm_unpacklo_epi32 (twice, twice);
        high = _mm_unpackhi_epi32 (twice, twice);
    };
    const auto scaled = [] (__m128i lanes, __m128i amount) { return _mm_srli_epi16 (_mm_mullo_epi16 (lanes, amount), 8); };
    const auto shown = [zero] (__m128i src) { return _mm_andnot_si128 (_mm_cmpeq_epi16 (alphaOfEach (src), zero), src); };
#endif
    for (int y = 0; y < picture.getHeight(); ++y)
    {
        auto* to = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (y));
        const auto* a = wide.getLinePointer (y);
        const auto* b = tight.getLinePointer (y);
        const auto* c = reinterpret_cast<const juce::PixelARGB*> (bars.getLinePointer (y));
        int x = 0;
#if QUELD_CONTOUR_SSE2
        for (; packed && x + 16 <= iw; x += 16)
        {
            // Most of the picture is clear in all three: sixteen such pixels are left as they are.
            __m128i any = _mm_or_si128 (bytes (a + x), bytes (b + x));
            for (int k = 0; k < 16; k += 4)
                any = _mm_or_si128 (any, bytes (c + x + k));
            if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (any, zero)) == 0xffff)
                continue;

            for (int k = x; k < x + 16; k += 4)
            {
                __m128i wideLow, wideHigh, tightLow, tightHigh;
                amounts (a + k, wideLow, wideHigh);
                amounts (b + k, tightLow, tightHigh);
                const __m128i now = bytes (to + k), bar = bytes (c + k);
                __m128i low = _mm_unpacklo_epi8 (now, zero), high = _mm_unpackhi_epi8 (now, zero);
                low = blendOnto (low, scaled (secondLanes, wideLow));
                high = blendOnto (high, scaled (secondLanes, wideHigh));
                low = blendOnto (low, scaled (firstLanes, tightLow));
                high = blendOnto (high, scaled (firstLanes, tightHigh));
                low = blendOnto (low, shown (_mm_unpacklo_epi8 (bar, zero)));
                high = blendOnto (high, shown (_mm_unpackhi_epi8 (bar, zero)));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (to + k), _mm_packus_epi16 (low, high));
            }
        }
#endif
        for (; x < iw; ++x)
        {
            auto& pixel = to[x];
            if (const auto m = a[x * wide.pixelStride]; m != 0)
                pixel.blend (second, m);
            if (const auto m = b[x * tight.pixelStride]; m != 0)
                pixel.blend (first, m);
            if (c[x].getAlpha() != 0)
                pixel.blend (c[x]);
        }
    }
}
} // namespace

std::function<void (ql::Session&)> EditorView::setClipAudioEdit (int track, int idea, ql::ClipEdit edit)
{
    // Overwrites the whole edit record, so the caller must start from a copy of the stored one, as
    // the mouse handlers do with workEdit, or other settings would be lost.
    return [track, idea, edit] (ql::Session& s)
    {
        if (track >= 0 && track < ql::kNumTracks && idea >= 0 && idea < ql::kNumIdeas)
            s.tracks[(size_t) track].clips[(size_t) idea].edit = edit;
    };
}

std::function<void (ql::Session&)> EditorView::audioOffEdit (int track, int idea)
{
    // Clears just the flag, so trims, fades and slice order survive a return to MIDI and are there
    // when audio is switched on again.
    return [track, idea] (ql::Session& s)
    {
        if (track >= 0 && track < ql::kNumTracks && idea >= 0 && idea < ql::kNumIdeas)
            s.tracks[(size_t) track].clips[(size_t) idea].edit.aon = false;
    };
}

juce::Rectangle<float> EditorView::audioButtonBounds() const
{
    // The width follows the stored flag because the two labels differ in length; painting and the
    // hit test both take it from here, so they agree.
    const bool on = currentClip (*ctx->processor).edit.aon;
    return { 10.0f, 12.0f, on ? 210.0f : 250.0f, 20.0f };
}

int EditorView::sliceAtX (const ql::ClipEdit& e, float x) const
{
    const float w = (float) getWidth();
    const float s = w * e.ta, end = w * e.tb;
    const int n = sliceCount (e);
    // An empty region has no slices to tell apart, and the division below needs a positive width.
    if (end - s <= 0.0f)
        return 0;
    // With the region from 200 to 600 and 4 slices, x = 450 gives 2.5 and so slice 2. The clamp
    // keeps points outside the trims in the first or last slice.
    return juce::jlimit (0, n - 1, (int) ((x - s) / (end - s) * (float) n));
}

void EditorView::paintWaveformLayer (juce::Image& into, float scale, const std::vector<float>& peaks, int layer)
{
    juce::Graphics g (into);
    g.addTransform (juce::AffineTransform::scale (scale));
    const int n = (int) peaks.size();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float yc = (h - 24.0f) / 2.0f;
    const float a = (h - 40.0f) / 2.0f - 4.0f;

    auto peakAt = [&] (float x)
    {
        return peaks[(size_t) juce::jlimit (0, n - 1, (int) (x / w * (float) n))];
    };

    if (layer < 2)
    {
        // The envelope, twice: a wide soft layer (second accent), then a tighter one (first
        // accent); here in white, as the coverage its colour is laid through.
        const float alphas[2] = { 0.22f, 0.35f };
        const float scales[2] = { 1.5f, 1.15f };
        const float sigma = scales[layer];
        juce::Path env;
        std::vector<juce::Point<float>> outline;
        outline.reserve ((size_t) (2.0f * w / 3.0f) + 4);
        outline.push_back ({ 0.0f, yc });
        for (float x = 0.0f; x <= w; x += 3.0f)
            outline.push_back ({ x, yc - a * peakAt (x) * sigma * 0.8f });
        for (float x = w; x >= 0.0f; x -= 3.0f)
            outline.push_back ({ x, yc + a * peakAt (x) * sigma * 0.8f });
        env.preallocateSpace ((int) outline.size() * 3 + 4);
        env.startNewSubPath (outline.front());
        for (size_t i = 1; i < outline.size(); ++i)
            env.lineTo (outline[i]);
        env.closeSubPath();

        strokeOutline (into, scale, outline, alphaOf (juce::Colours::white, 0.33f * alphas[layer]).getAlpha());
        g.setColour (alphaOf (juce::Colours::white, alphas[layer]));
        g.fillPath (env);
        return;
    }

    // Sample bars.
    for (float x = 0.0f; x < w; x += 4.0f)
    {
        const float A = a * peakAt (x) * 0.85f;
        if (A <= 0.0f)
            continue;
        juce::ColourGradient bar (juce::Colour (0x4dffffffu), 0.0f, yc - A, juce::Colour (0x4dffffffu), 0.0f, yc + A, false);
        bar.addColour (0.5, juce::Colours::white);
        g.setGradientFill (bar);
        g.fillRect (juce::Rectangle<float> (x, yc - A, 1.6f, 2.0f * A));
    }
}

void EditorView::paintAudio (juce::Graphics& g)
{
    auto* p = ctx->processor;
    const auto& theme = ctx->theme;
    const auto at = currentIdea (*p);
    const auto& clip = currentClip (*p);

    // The idea's last render stands in while a newer one is due; another idea's never does.
    const auto stamp = renderStamp();
    const bool sameIdea = shownRender != nullptr && shownRenderIdea.track == at.track && shownRenderIdea.idea == at.idea;
    if (sameIdea && stamp != shownRenderStamp)
    {
        renderDue = true;
    }
    else if (! sameIdea)
    {
        shownRender = p->getClipRender (at.track, at.idea);
        shownRenderIdea = at;
        shownRenderStamp = stamp;
        renderDue = false;
    }
    const auto render = shownRender;
    if (render == nullptr || render->peaks.empty())
        return;

    const auto& ed = dragging ? workEdit : clip.edit;
    const auto& peaks = render->peaks;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float yc = (h - 24.0f) / 2.0f;
    const float bandBottom = h - 32.0f;

    // 3 and 4: the envelope and the sample bars, from their own cache.
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int iw = std::max (1, juce::roundToInt (w * scale)), ih = std::max (1, juce::roundToInt (h * scale));
    const juce::int64 shapeKey = ((juce::int64) juce::roundToInt (scale * 100.0f) << 20)
                               ^ ((juce::int64) getWidth() << 8) ^ (juce::int64) getHeight() * 7919;
    const juce::int64 key = ((juce::int64) theme.accent1.getARGB() << 32 | theme.accent2.getARGB()) ^ shapeKey;
    if (waveformLayers[0].isNull() || waveformRender != render || waveformShapeKey != shapeKey)
    {
        for (int layer = 0; layer < 3; ++layer)
        {
            clearedImage (waveformLayers[layer], layer < 2 ? juce::Image::SingleChannel : juce::Image::ARGB, iw, ih);
            paintWaveformLayer (waveformLayers[layer], scale, peaks, layer);
        }
        waveformRender = render;
        waveformShapeKey = shapeKey;
        waveformCache = {};
    }
    if (waveformCache.isNull() || waveformKey != key)
    {
        // Each envelope layer in its accent, then the bars, pixel for pixel: blended here as a
        // fill through each layer's coverage would blend them, without building that clip.
        clearedImage (waveformCache, juce::Image::ARGB, iw, ih);
        tintWaveform (waveformCache, waveformLayers, theme.accent2.withAlpha ((juce::uint8) 255).getPixelARGB(),
                      theme.accent1.withAlpha ((juce::uint8) 255).getPixelARGB());
        waveformKey = key;
    }
    g.drawImage (waveformCache, juce::Rectangle<float> (0.0f, 0.0f, w, h));

    // 5. Trim shading.
    const float s = w * ed.ta, e = w * ed.tb;
    g.setColour (juce::Colour (0xa6000000u));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, s, bandBottom));
    g.fillRect (juce::Rectangle<float> (e, 0.0f, w - e, bandBottom));

    // 6. Slice lines and their markers.
    const int sl = sliceCount (ed);
    auto sliceX = [&] (int i) { return s + (e - s) * (float) i / (float) sl; };
    for (int i = 0; i <= sl; ++i)
    {
        const float x = sliceX (i);
        if (i > 0 && i < sl)
        {
            g.setColour (juce::Colour (0x8cffffffu));
            g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.0f, bandBottom));
        }
        juce::Path tri;
        tri.addTriangle (x - 5.0f, 0.0f, x + 5.0f, 0.0f, x, 7.0f);
        g.setColour (juce::Colour (0xccffffffu));
        g.fillPath (tri);
    }

    // 7. The selected slice.
    const int j = ctx->selectedSlice;
    if (j >= 0 && j < sl)
    {
        const float x0 = sliceX (j), x1 = sliceX (j + 1);
        juce::ColourGradient glow (juce::Colour (0x00ffffffu), x0, 0.0f, juce::Colour (0x00ffffffu), x1, 0.0f, false);
        glow.addColour (0.5, juce::Colour (0x1affffffu));
        g.setGradientFill (glow);
        g.fillRect (juce::Rectangle<float> (x0, 0.0f, x1 - x0, bandBottom));
    }

    // 8. Trim handles.
    g.setColour (juce::Colours::white);
    for (float x : { s, e })
    {
        g.fillRect (juce::Rectangle<float> (x - 1.0f, 0.0f, 2.0f, bandBottom));
        g.fillRoundedRectangle (juce::Rectangle<float> (x - 5.0f, yc - 8.0f, 10.0f, 16.0f), 3.0f);
    }

    // 9. Fades and their handles.
    float fa = 0.0f, fb = 0.0f;
    fadeRegion (ed, w, fa, fb);
    const float B = w * ed.fi, C = w * ed.fo;
    g.setColour (theme.accent1);
    if (B > 1.0f)
    {
        juce::Path curve;
        curve.startNewSubPath (fa, bandBottom);
        curve.quadraticTo (fa + 0.3f * B, 8.0f, fa + B, 8.0f);
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }
    if (C > 1.0f)
    {
        juce::Path curve;
        curve.startNewSubPath (fb - C, 8.0f);
        curve.quadraticTo (fb - 0.3f * C, 8.0f, fb, bandBottom);
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ fa + B, 10.0f }));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ fb - C, 10.0f }));

    // 10. The audio button.
    const auto button = audioButtonBounds();
    g.setColour (juce::Colour (0xbf08080cu));
    g.fillRoundedRectangle (button, 10.0f);
    if (clip.edit.aon)
        drawText (g, juce::String::fromUTF8 ("\xe2\x97\x8f AUDIO ACTIVO \xc2\xb7 clic = volver a MIDI"), button, 8.0f, 1,
                  theme.accent3, juce::Justification::centred, 0.6f);
    else
        drawText (g, juce::String::fromUTF8 ("Edita aqu\xc3\xad y la pista suena como AUDIO"), button, 8.5f, 1,
                  juce::Colour (0xb3ffffffu), juce::Justification::centred, 0.4f);

    // 11. The hint.
    const juce::Rectangle<float> hint (w / 2.0f - 175.0f, h - 54.0f, 350.0f, 17.0f);
    g.setColour (juce::Colour (0xbf08080cu));
    g.fillRoundedRectangle (hint, 8.0f);
    drawText (g, "CLIC = CORTE   |   DOBLE CLIC = REVERSE   |   ARRASTRA LOS BORDES", hint, 8.0f, 1,
              juce::Colour (0x80ffffffu), juce::Justification::centred, 0.8f);

    // 12. The strip, with the stored slice order.
    paintBottomStrip (g, false);
    const auto& stored = clip.edit;
    const int cells = sliceCount (stored);
    const float W = w - 132.0f;
    for (int q = 0; q < cells; ++q)
    {
        const float cx = 38.0f + (float) q * W / (float) cells;
        const float cw = W / (float) cells;
        if (q == ctx->selectedSlice)
        {
            g.setColour (juce::Colour (0x40ffffffu));
            g.fillRoundedRectangle (juce::Rectangle<float> (cx + 1.0f, h - 22.0f, std::max (cw - 2.0f, 0.0f), 12.0f), 6.0f);
        }
        juce::String label (stored.ord[q] + 1);
        if (stored.reversed[q])
            label << juce::String::fromUTF8 ("\xe2\x86\xba");
        drawText (g, label, { cx, h - 24.0f, cw, 16.0f }, 9.0f, 2, juce::Colours::white, juce::Justification::centred, 0.0f);
    }
}

std::pair<int, double> EditorView::renderStamp() const
{
    const auto* p = ctx->processor;
    const double bpm = (p->hostTempoValid.load() && p->session.bpmAuto) ? p->hostBpm.load() : p->session.bpm;
    return { p->changeCounter.load(), bpm };
}

bool EditorView::renderIfDue()
{
    if (! renderDue)
        return false;
    renderDue = false;
    const auto at = currentIdea (*ctx->processor);
    if (ctx->mode != 1 || shownRenderIdea.track != at.track || shownRenderIdea.idea != at.idea)
        return false; // the next picture of the audio view asks for its own

    const auto stamp = renderStamp();
    auto render = ctx->processor->getClipRender (at.track, at.idea);
    shownRenderStamp = stamp;
    if (render == shownRender)
        return false;
    shownRender = std::move (render);
    cacheKey = -1; // the picture again, with the new waveform
    repaint();
    return true;
}

// Works on a copy, so aon is set only in what goes to the session. The caller must have loaded
// workEdit first, because the whole record is replaced. dragging is cleared after the edit is
// applied, so painting then reads the stored values again.
void EditorView::commitAudioSettings()
{
    auto* p = ctx->processor;
    const auto at = currentIdea (*p);
    auto edit = workEdit;
    edit.aon = true;
    p->applyEdit (setClipAudioEdit (at.track, at.idea, edit), true);
    dragging = false;
    if (ctx->onChange)
        ctx->onChange();
}

void EditorView::audioMouseDown (const juce::MouseEvent& ev)
{
    auto* p = ctx->processor;
    const auto at = currentIdea (*p);
    const auto& clip = currentClip (*p);
    workEdit = clip.edit;

    const float w = (float) getWidth(), h = (float) getHeight();
    const float x = ev.position.x, y = ev.position.y;

    // 1. The audio button switches between audio and MIDI playback.
    if (audioButtonBounds().contains (ev.position))
    {
        if (clip.edit.aon)
        {
            p->applyEdit (audioOffEdit (at.track, at.idea), true);
            if (ctx->onChange)
                ctx->onChange();
        }
        else
        {
            workEdit.aon = true;
            commitAudioSettings();
        }
        return;
    }

    // 2. The slice strip: which slice each position plays.
    const float W = w - 132.0f;
    if (juce::Rectangle<float> (38.0f, h - 24.0f, W, 16.0f).contains (ev.position))
    {
        const int n = sliceCount (workEdit);
        const int pos = juce::jlimit (0, n - 1, (int) ((x - 38.0f) / W * (float) n));
        sliceMenuPosition = pos;

        juce::PopupMenu menu;
        menu.addSectionHeader (juce::String::fromUTF8 ("POSICI\xc3\x93N ") + juce::String (pos + 1) + " TOCA EL CORTE...");
        for (int k = 1; k <= n; ++k)
            menu.addItem (k, "Corte " + juce::String (k), true, workEdit.ord[pos] == k - 1);
        menu.addSeparator();
        menu.addItem (100, "Reverse", true, workEdit.reversed[pos]);
        menu.addItem (101, "Orden original (todos)");

        // Opened against the pressed cell of the strip, not the whole view.
        const auto cell = juce::Rectangle<float> (38.0f + (float) pos * W / (float) n, h - 24.0f, W / (float) n, 16.0f);
        juce::Component::SafePointer<EditorView> safe (this);
        desktop().showMenuWith (std::move (menu),
                                juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (cell.getSmallestIntegerContainer())),
                                [safe, pos] (int r)
                                {
                                    if (safe != nullptr)
                                    {
                                        safe->sliceMenuPosition = pos;
                                        safe->onSliceMenuResult (r);
                                    }
                                });
        return;
    }

    // 3. Handles, then the slices between the trims.
    const float s = w * workEdit.ta, e = w * workEdit.tb;
    float fa = 0.0f, fb = 0.0f;
    fadeRegion (workEdit, w, fa, fb);

    if (std::abs (x - (fa + w * workEdit.fi)) < 8.0f && std::abs (y - 8.0f) < 12.0f)
        dragMode = dragFadeIn;
    else if (std::abs (x - (fb - w * workEdit.fo)) < 8.0f && std::abs (y - 8.0f) < 12.0f)
        dragMode = dragFadeOut;
    else if (std::abs (x - s) < 7.0f)
        dragMode = dragTrimStart;
    else if (std::abs (x - e) < 7.0f)
        dragMode = dragTrimEnd;
    else if (s < x && x < e)
    {
        ctx->selectedSlice = sliceAtX (workEdit, x);
        repaint();
        return;
    }

    if (dragMode >= dragTrimStart && dragMode <= dragFadeOut)
        dragging = true;
}

void EditorView::onSliceMenuResult (int r)
{
    // A dismissed menu leaves the session and the selection as they were.
    if (r <= 0)
        return;
    const int pos = juce::jlimit (0, 15, sliceMenuPosition);
    if (r == 100)
    {
        workEdit.reversed[pos] = ! workEdit.reversed[pos];
    }
    else if (r == 101)
    {
        // Resets all 16 slots, not just those in use, so a larger slice count later also starts in
        // the original order.
        for (int k = 0; k < 16; ++k)
        {
            workEdit.ord[k] = k;
            workEdit.reversed[k] = false;
        }
    }
    else
    {
        // Menu numbers start at 1 and slices at 0, so choosing item 3 stores 2. The same slice may
        // be stored at several positions.
        workEdit.ord[pos] = juce::jlimit (0, 15, r - 1);
    }
    ctx->selectedSlice = pos;
    commitAudioSettings();
}

void EditorView::audioMouseDrag (const juce::MouseEvent& ev)
{
    if (dragMode < dragTrimStart || dragMode > dragFadeOut)
        return;

    const float w = (float) getWidth();
    float u = juce::jlimit (0.0f, 1.0f, ev.position.x / w);
    // A quarter of a slice, measured on the untrimmed width: 8 slices give steps of 1/32, so 0.40
    // snaps to 13/32, about 0.406. Holding Alt turns this off for the trims.
    const float snap = 1.0f / (4.0f * (float) sliceCount (workEdit));
    const bool free = ev.mods.isAltDown();

    switch (dragMode)
    {
        case dragTrimStart:
            if (! free)
                u = std::round (u / snap) * snap;
            // The limit is applied after snapping, so it wins over the grid: with tb at 0.5 the
            // start stops at 0.47, and the trims can't cross.
            workEdit.ta = std::min (u, workEdit.tb - 0.03f);
            break;
        case dragTrimEnd:
            if (! free)
                u = std::round (u / snap) * snap;
            workEdit.tb = u < workEdit.ta + 0.03f ? workEdit.ta + 0.03f : std::min (u, 1.0f);
            break;
        case dragFadeIn:
            // The length is measured from the start used by fadeRegion: with ta at 0.2 and the
            // pointer at 0.35 it is 0.15. A pointer left of the start gives 0, and a fade covers
            // at most half the view.
            workEdit.fi = juce::jlimit (0.0f, 0.5f, u - (workEdit.str ? 0.0f : workEdit.ta));
            break;
        case dragFadeOut:
            workEdit.fo = juce::jlimit (0.0f, 0.5f, (workEdit.str ? 1.0f : workEdit.tb) - u);
            break;
        default: break;
    }
    // Only workEdit has changed so far; the single commit on release makes the whole drag one undo
    // step.
    ++dragSerial;
    repaint();
}

void EditorView::audioMouseUp (const juce::MouseEvent&)
{
    if (dragMode >= dragTrimStart && dragMode <= dragFadeOut)
        commitAudioSettings();
    // Cleared after the commit, since the test above still needs the mode, and the next press
    // expects none.
    dragMode = dragNone;
}

void EditorView::audioDoubleClick (const juce::MouseEvent& ev)
{
    // Loaded again rather than reused, so the toggle builds on the stored settings.
    workEdit = currentClip (*ctx->processor).edit;
    const float w = (float) getWidth();
    const float s = w * workEdit.ta, e = w * workEdit.tb;
    const float x = ev.position.x;
    // Points outside the trims, or on them, are ignored; an empty region can't pass either.
    if (! (s < x && x < e))
        return;
    const int j = sliceAtX (workEdit, x);
    workEdit.reversed[j] = ! workEdit.reversed[j];
    ctx->selectedSlice = j;
    commitAudioSettings();
}
} // namespace qlui
