#include "editor/face/Content.h"
#include "editor/face/ContentHitTest.h"
#include "editor/face/paint/ContentPaintSupport.h"
#include "editor/look/GradientPixels.h"
#include "editor/look/MappedImage.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define QUELD_SCALER_SSE2 1
#endif

namespace qlui
{
using namespace facePaint;

namespace
{
// Bilinear scaling of a premultiplied ARGB picture into a smaller one of another size, each
// target pixel centred on its place in the source: the rows mixed first, then the columns, each
// channel rounded after each mix. No sum exceeds 255 * 256 + 128, so 16-bit arithmetic holds
// every step, and the rows' mix vectorises channel by channel.
void scaleDownInto (const juce::Image& source, juce::Image& target)
{
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);
    jassert (from.pixelStride == 4 && (to.pixelStride == 4 || to.pixelStride == 3));
    const int sw = source.getWidth(), sh = source.getHeight(), tw = target.getWidth(), th = target.getHeight();
    const double fx = (double) sw / (double) tw, fy = (double) sh / (double) th;

    // Per target column: the left source column and the right one's weight, 0..256.
    std::vector<int> x0 ((size_t) tw);
    std::vector<juce::uint16> wx ((size_t) tw);
    for (int x = 0; x < tw; ++x)
    {
        const double u = juce::jlimit (0.0, (double) (sw - 1), ((double) x + 0.5) * fx - 0.5);
        x0[(size_t) x] = juce::jmin ((int) u, sw - 2);
        wx[(size_t) x] = (juce::uint16) juce::roundToInt ((u - (double) x0[(size_t) x]) * 256.0);
    }

    std::vector<juce::uint16> row ((size_t) sw * 4);
    for (int y = 0; y < th; ++y)
    {
        const double v = juce::jlimit (0.0, (double) (sh - 1), ((double) y + 0.5) * fy - 0.5);
        const int y0 = juce::jmin ((int) v, sh - 2);
        const auto wy = (juce::uint16) juce::roundToInt ((v - (double) y0) * 256.0);
        const auto wTop = (juce::uint16) (256 - wy);
        const auto* top = from.getLinePointer (y0);
        const auto* bottom = from.getLinePointer (y0 + 1);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = (juce::uint16) ((juce::uint16) (top[i] * wTop + bottom[i] * wy + 128) >> 8);

        auto* out = to.getLinePointer (y);
        // An opaque target keeps the colour alone.
        auto put = [out, rgb = to.pixelStride == 3] (int x, juce::uint32 argb)
        {
            if (rgb)
            {
                juce::PixelARGB p;
                std::memcpy (&p, &argb, 4);
                reinterpret_cast<juce::PixelRGB*> (out)[x].set (p);
            }
            else
            {
                std::memcpy (out + 4 * x, &argb, 4);
            }
        };
        int x = 0;
#if QUELD_SCALER_SSE2
        // A pixel's two neighbours lie side by side: one load, one multiply by both weights.
        const __m128i half = _mm_set1_epi16 (128);
        for (; x < tw; ++x)
        {
            const auto w = (short) wx[(size_t) x], wLeft = (short) (256 - w);
            const __m128i pair = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (row.data() + 4 * (size_t) x0[(size_t) x]));
            const __m128i products = _mm_mullo_epi16 (pair, _mm_set_epi16 (w, w, w, w, wLeft, wLeft, wLeft, wLeft));
            const __m128i sums = _mm_add_epi16 (_mm_add_epi16 (products, _mm_srli_si128 (products, 8)), half);
            put (x, (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (_mm_srli_epi16 (sums, 8), _mm_setzero_si128())));
        }
#endif
        for (; x < tw; ++x)
        {
            const auto* left = row.data() + 4 * (size_t) x0[(size_t) x];
            const auto w = wx[(size_t) x], wLeft = (juce::uint16) (256 - w);
            juce::uint8 bytes[4];
            for (int c = 0; c < 4; ++c)
                bytes[c] = (juce::uint8) ((juce::uint16) (left[c] * wLeft + left[4 + c] * w + 128) >> 8);
            juce::uint32 argb;
            std::memcpy (&argb, bytes, 4);
            put (x, argb);
        }
    }
}
// The picture's colours into an image without alpha of its size; false if a pixel of it is not
// opaque.
bool copyOpaque (const juce::Image& source, juce::Image& target)
{
    const int w = source.getWidth(), h = source.getHeight();
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);
    if (from.pixelFormat != juce::Image::ARGB || from.pixelStride != 4 || to.pixelStride != 3
        || target.getWidth() != w || target.getHeight() != h)
        return false;
    for (int y = 0; y < h; ++y)
    {
        const auto* src = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
        auto* dst = reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y));
        for (int x = 0; x < w; ++x)
        {
            if (src[x].getAlpha() != 255)
                return false;
            dst[x].set (src[x]);
        }
    }
    return true;
}

// The frame's first pixels: the chassis's, without alpha where it is opaque. A frame dropped by a
// theme or layout change lends its pages when it fits: fresh pages cost more than the copy.
juce::Image frameFrom (const juce::Image& chassis, juce::Image spare)
{
    const bool fits = spare.isValid() && spare.getReferenceCount() == 1 && spare.getFormat() == juce::Image::RGB
                      && spare.getBounds() == chassis.getBounds();
    if (! fits)
        spare = {}; // its memory goes before the new frame's is taken
    if (chassis.getFormat() == juce::Image::RGB)
    {
        if (! fits)
            return chassis.createCopy();
        const juce::Image::BitmapData from (chassis, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (spare, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < chassis.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) chassis.getWidth() * 3);
        return spare;
    }
    auto frame = fits ? spare : juce::Image (juce::Image::RGB, chassis.getWidth(), chassis.getHeight(), false, MappedImageType());
    if (copyOpaque (chassis, frame))
        return frame;
    return chassis.createCopy();
}
} // namespace

void Content::paint (juce::Graphics& g)
{
    const int w = ui.designWidth;

    // The static frame is rendered once per theme, layout and pixel density, at the physical
    // size it is drawn at, so a repaint copies its pixels instead of resampling them.
    const float s = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int pw = juce::jmax (1, juce::roundToInt ((float) w * s)), ph = juce::jmax (1, juce::roundToInt (1000.0f * s));
    if (! background.isValid() || background.getWidth() != pw || background.getHeight() != ph
        || std::abs (s - backgroundScale) > 1.0e-4f)
    {
        backgroundScale = s;
        // Painting the whole frame into a cleared image gives these pixels: the chassis, then the rest.
        // An opaque chassis gives a frame without alpha: the renderer then copies its pixels into
        // the window rather than blending each one, the greater part of a repaint's cost.
        background = frameFrom (chassisLayer (pw, ph, s), std::exchange (spareFrame, {}));
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale (s));
        paintFrameDetails (bg);
    }
    {
        juce::Graphics::ScopedSaveState save (g);
        // One image pixel per device pixel: the renderer blits it.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (background, juce::AffineTransform::scale ((float) w / (float) pw, 1000.0f / (float) ph));
    }

    // A repaint of a small area (a meter, a play head, the mood pad's dots) runs only the
    // painters that reach it, each clipped to its own area: every shape is then cut against the
    // few rectangles of the repaint there rather than all of them.
    auto paintIn = [&] (FacePainter which, void (Content::*painter) (juce::Graphics&))
    {
        const auto area = painterArea (which);
        for (const auto& r : area)
        {
            if (g.clipRegionIntersects (r))
            {
                juce::Graphics::ScopedSaveState save (g);
                if (g.reduceClipRegion (area))
                    (this->*painter) (g);
                return;
            }
        }
    };
    paintIn (FacePainter::header, &Content::paintHeaderControls);
    paintIn (FacePainter::prompt, &Content::paintPromptPanel);
    paintIn (FacePainter::editorHeader, &Content::paintEditorHeader);
    if (ui.wide)
        paintIn (FacePainter::inspector, &Content::paintInspector);
    paintIn (FacePainter::footer, &Content::paintFooter);
    paintIn (FacePainter::meters, &Content::paintMasterMeter);

    if (ui.dropHover)
    {
        g.setColour (ui.theme.accent1.withAlpha (0.12f));
        g.fillRoundedRectangle (142.0f, 650.0f, 204.0f, 64.0f, 16.0f);
    }
}

juce::RectangleList<int> Content::painterArea (FacePainter which) const
{
    const int w = ui.designWidth;
    juce::RectangleList<int> area;
    switch (which)
    {
        case FacePainter::header:       area.add ({ 0, 0, w, 92 }); break;
        case FacePainter::prompt:       area.add ({ 24, 92, 336, 808 }); break;
        case FacePainter::editorHeader: area.add ({ 376, 370, 856, 50 }); break;
        case FacePainter::inspector:    area.add ({ 1248, 92, 328, 130 }); area.add ({ 1416, 458, 140, 14 });
                                        area.add ({ 1416, 754, 140, 14 }); break;
        case FacePainter::footer:       area.add ({ 0, 922, w, 78 }); break;
        case FacePainter::meters:       area.add ({ 390, 434, 16, 314 }); area.add ({ 1202, 434, 16, 314 });
                                        area.add ({ w - 222, 944, 192, 34 }); break;
    }
    return area;
}

const juce::Image& Content::chassisLayer (int width, int height, float scale)
{
    const auto& t = ui.theme;
    const juce::uint32 colours[5] = { t.backdrop.getARGB(), t.backdropEdge.getARGB(), t.chromeTop.getARGB(),
                                      t.chromeBottom.getARGB(), t.shadow.getARGB() };
    auto matches = [&] (const ChassisLayer& l)
    {
        return l.image.isValid() && l.image.getWidth() == width && l.image.getHeight() == height && l.scale == scale
               && l.dark == t.dark && l.wide == ui.wide && std::equal (colours, colours + 5, l.colours);
    };
    // A layer of another density (the window was resized) is not drawn again: its memory goes at
    // once. The other layout's layer at this density is kept.
    for (auto& l : chassisLayers)
        if (l.image.isValid() && l.scale != scale)
            l.image = {};
    if (! matches (chassisLayers[0]))
    {
        std::swap (chassisLayers[0], chassisLayers[1]);
        if (! matches (chassisLayers[0]))
        {
            auto& l = chassisLayers[0];
            // The backdrop covers everything the panels do not, so with an opaque backdrop the
            // chassis is opaque: it is painted straight into an image without alpha, three bytes
            // a pixel. The layer it replaces is painted over when nothing else holds it; a new
            // one is in pages of its own, as the frame and the transient full-size chassis below.
            // At full size the pixels are written straight into an ARGB layer, and the frame is its
            // opaque copy: converting the layer as well would cost a pass and fresh pages per change.
            const bool writtenInPixels = scale >= 1.0f && width == ui.designWidth && height == 1000;
            const auto format = t.backdrop.isOpaque() && t.backdropEdge.isOpaque() && ! writtenInPixels
                                    ? juce::Image::RGB : juce::Image::ARGB;
            if (l.image.isValid() && l.image.getReferenceCount() == 1 && l.image.getFormat() == format
                && l.image.getWidth() == width && l.image.getHeight() == height)
                l.image.clear (l.image.getBounds());
            else
                l.image = juce::Image (format, width, height, true, MappedImageType());
            std::copy (colours, colours + 5, l.colours);
            l.dark = t.dark;
            l.wide = ui.wide;
            l.scale = scale;
            if (scale < 1.0f)
            {
                // Below full size the panels' soft shadows would be resampled as they are drawn,
                // several times slower than painting the chassis at full size and scaling that
                // down once.
                juce::Image full (juce::Image::ARGB, ui.designWidth, 1000, true, MappedImageType());
                paintChassisPixels (full);
                scaleDownInto (full, l.image);
            }
            else if (writtenInPixels)
            {
                paintChassisPixels (l.image);
            }
            else
            {
                juce::Graphics g (l.image);
                g.addTransform (juce::AffineTransform::scale (scale));
                paintChassis (g);
            }
            // Kept without its alpha channel when it has none to speak of.
            if (format == juce::Image::ARGB && ! writtenInPixels)
                if (juce::Image opaque (juce::Image::RGB, width, height, false, MappedImageType()); copyOpaque (l.image, opaque))
                    l.image = opaque;
        }
    }
    return chassisLayers[0].image;
}

void Content::dropFrame()
{
    spareFrame = std::exchange (background, {});
}

void Content::paintFrame (juce::Graphics& g)
{
    paintChassis (g);
    paintFrameDetails (g);
}

namespace
{
const juce::Rectangle<float> chassisPanels[5] = { { 24.0f, 92.0f, 336.0f, 808.0f }, { 376.0f, 92.0f, 856.0f, 262.0f },
                                                  { 376.0f, 370.0f, 856.0f, 394.0f }, { 376.0f, 780.0f, 856.0f, 120.0f },
                                                  { 1248.0f, 92.0f, 328.0f, 808.0f } };
constexpr float chassisCorner = 24.0f;

juce::ColourGradient backdropGradient (const Theme& t, float width)
{
    return juce::ColourGradient (t.backdrop, 0.3f * width, 0.0f, t.backdropEdge, 0.3f * width + 1200.0f, 700.0f, true);
}

// The backdrop where the panels' cores, when opaque, do not hide it.
juce::RectangleList<int> backdropArea (const Theme& t, int width, int numPanels)
{
    juce::RectangleList<int> area (juce::Rectangle<int> (0, 0, width, 1000));
    if (t.chromeTop.isOpaque() && t.chromeBottom.isOpaque())
        for (int i = 0; i < numPanels; ++i)
            for (const auto& core : panelCore (chassisPanels[i], chassisCorner))
                area.subtract (core);
    return area;
}
} // namespace

void Content::paintChassis (juce::Graphics& g)
{
    const auto& t = ui.theme;
    const int numPanels = ui.wide ? 5 : 4;

    {
        // The backdrop is hidden under the panels' cores; its radial gradient is costly per pixel.
        juce::Graphics::ScopedSaveState save (g);
        if (t.chromeTop.isOpaque() && t.chromeBottom.isOpaque())
            for (int i = 0; i < numPanels; ++i)
                for (const auto& core : panelCore (chassisPanels[i], chassisCorner))
                    g.excludeClipRegion (core);
        g.setGradientFill (backdropGradient (t, (float) ui.designWidth));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) ui.designWidth, 1000.0f));
    }

    for (int i = 0; i < numPanels; ++i)
        drawHeaderChrome (g, chassisPanels[i], chassisCorner, t);
}

void Content::paintChassisPixels (juce::Image& image)
{
    // The pixels paintChassis gives, the two gradients written straight into them.
    const auto& t = ui.theme;
    const int numPanels = ui.wide ? 5 : 4;
    fillRadialGradient (image, backdropGradient (t, (float) ui.designWidth), backdropArea (t, ui.designWidth, numPanels));

    juce::Graphics g (image);
    for (int i = 0; i < numPanels; ++i)
    {
        // In order: a later panel's shadow falls over an earlier one.
        if (! drawHeaderChromeInto (image, g, chassisPanels[i], chassisCorner, t))
            drawHeaderChrome (g, chassisPanels[i], chassisCorner, t);
    }
}

void Content::paintFrameDetails (juce::Graphics& g)
{
    const auto& t = ui.theme;
    const float w = (float) ui.designWidth;

    drawLogoMark (g, { 30.0f, 25.0f, 34.0f, 38.0f }, t);

    // Wordmark: the first four letters tracked, the last one as an outlined glyph.
    drawText (g, "QUEL", { 80.0f, 26.0f, 140.0f, 40.0f }, 28.0f, 2, t.text, left, 14.0f);
    {
        const auto font = zep::font (28.0f, 2);
        juce::GlyphArrangement ga;
        // The D starts one tracking step (14) after the measured width of the other letters. The
        // size 28 and the tracking 14 are repeated from the call above and have to change
        // together.
        ga.addLineOfText (font, "D", 80.0f + 14.0f + zep::measureTrackedText ("QUEL", font, 14.0f), 56.0f);
        juce::Path glyph;
        ga.createPath (glyph);
        g.setColour (t.accent1.withAlpha ((juce::uint8) 64));
        // Stroked before the fill, which then covers the inner half, so about 2.5 of the 5 units
        // show as a halo.
        g.strokePath (glyph, juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setGradientFill (juce::ColourGradient (t.accent2, 0.0f, 30.0f, t.accent3, 0.0f, 58.0f, false));
        g.fillPath (glyph);
    }

    // The logo box at the right of the header.
    {
        const float x0 = w - 30.0f - 124.0f;
        g.setColour (juce::Colour (0xff0b0a10));
        g.fillRoundedRectangle (x0, 27.0f, 124.0f, 40.0f, 12.0f);
        g.setColour (juce::Colour (t.dark ? 0x14ffffffu : 0x99ffffffu));
        g.drawLine (x0 + 12.0f, 67.6f, x0 + 112.0f, 67.6f, 1.0f);
        // drawImage() uses the current opacity, and the faint line colour set above would
        // otherwise fade the logo.
        g.setOpacity (1.0f);
        if (logo.isValid())
            g.drawImage (logo, { x0 + 6.0f, 30.0f, 112.0f, 34.0f }, juce::RectanglePlacement::centred);
    }

    // Captions and wells of the create column.
    caption (g, "CREAR", { 44.0f, 104.0f, 120.0f, 14.0f }, t);
    caption (g, "ESTILO", { 44.0f, 280.0f, 120.0f, 14.0f }, t);
    drawText (g, "TONALIDAD", { 44.0f, 408.0f, 100.0f, 14.0f }, 9.0f, 1, t.textDim, left, 2.4f);
    drawText (g, "BPM", { 145.333f, 408.0f, 100.0f, 14.0f }, 9.0f, 1, t.textDim, left, 2.4f);
    drawText (g, "COMPASES", { 246.667f, 408.0f, 100.0f, 14.0f }, 9.0f, 1, t.textDim, left, 2.4f);
    caption (g, u8 ("CARÁCTER"), { 44.0f, 474.0f, 120.0f, 14.0f }, t);
    drawPill (g, { 44.0f, 134.0f, 296.0f, 96.0f }, 16.0f, t, 0.1f);
    // Widths of 93.333 with gaps of 8 fill the column from 44 to 340. paintPromptPanel() writes
    // the values at the same rectangles.
    for (int i = 0; i < 3; ++i)
        drawPill (g, { 44.0f + 101.333f * (float) i, 426.0f, 93.333f, 36.0f }, 11.0f, t, 0.1f);
    drawPill (g, { 44.0f, 656.0f, 96.0f, 52.0f }, 13.0f, t, 0.1f);

    // Captions of the middle column.
    caption (g, "PISTAS", { 394.0f, 106.0f, 120.0f, 14.0f }, t);
    for (int i = 0; i < 4; ++i)
        caption (g, "IDEA " + juce::String (i + 1), { 546.0f + 124.0f * (float) i, 106.0f, 118.0f, 14.0f }, t);
    drawText (g, "ARRASTRAR AL DAW", { 1044.0f, 106.0f, 190.0f, 14.0f }, 10.0f, 1, t.textDim, left, 2.6f);

    // Editor well and the two meter rails.
    drawPill (g, { 416.0f, 434.0f, 776.0f, 314.0f }, 16.0f, t, 0.1f);
    for (float x : { 390.0f, 1202.0f })
    {
        const juce::Rectangle<float> r { x, 434.0f, 16.0f, 314.0f };
        g.setColour (juce::Colour (0xff0b0b0f));
        g.fillRoundedRectangle (r, 9.0f);
        g.setColour (juce::Colour (0x0fffffff));
        // The half-unit inset keeps the one-unit outline inside the rail instead of straddling its
        // edge.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), 9.0f, 1.0f);
    }

    if (ui.wide)
    {
        caption (g, "INSPECTOR", { 1268.0f, 104.0f, 140.0f, 14.0f }, t);
        caption (g, "TONO", { 1268.0f, 230.0f, 140.0f, 14.0f }, t);
        caption (g, "GROOVE", { 1268.0f, 344.0f, 140.0f, 14.0f }, t);
        caption (g, "EFECTOS", { 1268.0f, 458.0f, 140.0f, 14.0f }, t);
        caption (g, "MOOD PAD", { 1268.0f, 572.0f, 140.0f, 14.0f }, t);
        drawText (g, "AUTOMATIZABLE", { 1416.0f, 572.0f, 140.0f, 14.0f }, 10.0f, 1, t.accentInk, right, 2.6f);
        caption (g, "NOTA SELECCIONADA", { 1268.0f, 754.0f, 200.0f, 14.0f }, t);
        drawPill (g, { 1268.0f, 134.0f, 288.0f, 84.0f }, 16.0f, t, 0.1f);
        drawPill (g, { 1268.0f, 592.0f, 288.0f, 150.0f }, 16.0f, t, 0.1f);
    }

    // Footer band and the meter box.
    g.setColour (juce::Colour (0xff09090c));
    g.fillRect (juce::Rectangle<float> (0.0f, 922.0f, w, 78.0f));
    g.setColour (juce::Colour (0x0affffff));
    g.fillRect (juce::Rectangle<float> (0.0f, 922.0f, w, 1.0f));
    g.setColour (juce::Colour (0xff111216));
    // Measured from the right edge so that it fits both widths: at 1600 the box runs from 1378 to
    // 1570.
    g.fillRoundedRectangle (w - 222.0f, 944.0f, 192.0f, 34.0f, 17.0f);
    g.setColour (juce::Colour (0x14ffffff));
    g.drawRoundedRectangle (w - 221.5f, 944.5f, 191.0f, 33.0f, 17.0f, 1.0f);
}
} // namespace qlui
