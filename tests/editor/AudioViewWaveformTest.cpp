#include "tests/editor/SliceEditorSupport.h"

#include "editor/panels/EditorView.h"
#include "processor/QueldProcessor.h"

namespace
{
using qltest::clip;
using qltest::note;

constexpr float W = 776.0f, H = 314.0f;

juce::Colour alphaOf (juce::Colour c, float a)
{
    return c.withAlpha ((juce::uint8) std::lround (juce::jlimit (0.0f, 1.0f, a) * 255.0f));
}

// One envelope layer as the look describes it, drawn with JUCE's own strokes: the outline from
// (0, yc) along the top at every third pixel, back along the bottom, closed; stroked 21, 14 and 7
// wide with round joints and ends at a third of the layer's alpha, then filled at its alpha.
juce::Image strokedEnvelope (const std::vector<float>& peaks, float scale, int layer)
{
    const float yc = (H - 24.0f) / 2.0f, a = (H - 40.0f) / 2.0f - 4.0f;
    const float alpha = layer == 0 ? 0.22f : 0.35f, sigma = layer == 0 ? 1.5f : 1.15f;
    const int n = (int) peaks.size();
    auto peakAt = [&] (float x) { return peaks[(size_t) juce::jlimit (0, n - 1, (int) (x / W * (float) n))]; };

    juce::Path env;
    env.startNewSubPath (0.0f, yc);
    for (float x = 0.0f; x <= W; x += 3.0f)
        env.lineTo (x, yc - a * peakAt (x) * sigma * 0.8f);
    for (float x = W; x >= 0.0f; x -= 3.0f)
        env.lineTo (x, yc + a * peakAt (x) * sigma * 0.8f);
    env.closeSubPath();

    juce::Image mask (juce::Image::SingleChannel, juce::roundToInt (W * scale), juce::roundToInt (H * scale), true);
    juce::Graphics g (mask);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (alphaOf (juce::Colours::white, 0.33f * alpha));
    for (float width : { 21.0f, 14.0f, 7.0f })
        g.strokePath (env, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (alphaOf (juce::Colours::white, alpha));
    g.fillPath (env);
    return mask;
}

// A coverage mask as a grey picture on black, to look at.
juce::Image maskPicture (const juce::Image& mask)
{
    juce::Image picture (juce::Image::ARGB, mask.getWidth(), mask.getHeight(), false);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.drawImageAt (mask, 0, 0, true);
    return picture;
}

struct Difference
{
    int most = 0;       // the largest difference of a channel, in levels
    int over1 = 0;      // pixels with a channel more than one level apart
    int covered = 0;    // pixels the reference covers at all
};

Difference compare (const juce::Image& got, const juce::Image& want)
{
    Difference d;
    const juce::Image::BitmapData a (got, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (want, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < want.getHeight(); ++y)
        for (int x = 0; x < want.getWidth(); ++x)
        {
            const auto* p = a.getPixelPointer (x, y);
            const auto* q = b.getPixelPointer (x, y);
            int pixel = 0, any = 0;
            for (int c = 0; c < b.pixelStride; ++c)
            {
                pixel = std::max (pixel, std::abs ((int) p[c] - (int) q[c]));
                any |= q[c];
            }
            d.most = std::max (d.most, pixel);
            d.over1 += pixel > 1 ? 1 : 0;
            d.covered += any != 0 ? 1 : 0;
        }
    return d;
}

struct AudioViewWaveform : qltest::PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Loud and quiet notes, a gap and a long tail: steep and flat stretches of the outline.
        idea (3, 2) = clip (2, { note (60, 0.0, 1.0), note (64, 1.0, 0.25), note (67, 1.5, 0.25), note (72, 3.0, 2.5),
                                 note (48, 6.0, 0.1) });
        idea (3, 2).notes[1].velocity = 0.3f;
        select (3, 2);
        ui.mode = 1;
        view = std::make_unique<qlui::EditorView> (&ui);
        view->setBounds (0, 0, (int) W, (int) H);
    }

    void paintAt (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (W * scale), juce::roundToInt (H * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view->paintEntireComponent (g, false);
    }

    std::unique_ptr<qlui::EditorView> view;
};

// The envelope's strokes are found from each pixel's distance to the outline rather than stroked
// as paths; the layers stay those of the strokes within a few levels at their rims, at the
// window's usual pixel scales. Where the outline's top and bottom run within a stroke of each
// other (a silent stretch) JUCE's strokes overlap and count a partly covered rim pixel twice;
// there the two differ by at most one stroke's alpha, along that rim only.
TEST_F (AudioViewWaveform, EnvelopeLayersMatchTheStrokedOutline)
{
    for (float scale : { 1.0f, 1.25f, 2.0f })
    {
        SCOPED_TRACE (scale);
        view->cacheKey = -1;
        paintAt (scale);
        const auto render = p->getClipRender (3, 2);
        ASSERT_NE (render, nullptr);
        ASSERT_EQ (view->waveformRender, render);

        for (int layer = 0; layer < 2; ++layer)
        {
            SCOPED_TRACE (layer);
            const auto want = strokedEnvelope (render->peaks, scale, layer);
            const auto& got = view->waveformLayers[layer];
            ASSERT_EQ (got.getBounds(), want.getBounds());
            const auto d = compare (got, want);
            EXPECT_GT (d.covered, (int) (W * scale * 40.0f)); // a real envelope, not an empty picture
            const int strokeLevel = alphaOf (juce::Colours::white, 0.33f * (layer == 0 ? 0.22f : 0.35f)).getAlpha();
            EXPECT_LE (d.most, strokeLevel);
            EXPECT_LT (d.over1, d.covered / 25) << d.over1 << " of " << d.covered;
            if (scale == 2.0f)
            {
                qltest::writePng (maskPicture (got), "audio-envelope-layer" + juce::String (layer) + ".png");
                qltest::writePng (maskPicture (want), "audio-envelope-layer" + juce::String (layer) + "-stroked.png");
            }
        }
    }
}

// The layers laid together in the theme's accents, pixel by pixel, are the picture that filling
// the accents through each layer and drawing the bars over them gives.
TEST_F (AudioViewWaveform, LayersAreLaidTogetherAsFillsThroughThem)
{
    for (int theme : { 0, 3 })
    {
        SCOPED_TRACE (theme);
        qlui::applyThemePreset (ui.theme, theme, false);
        p->themeIndex = theme;
        paintAt (1.0f);
        ASSERT_TRUE (view->waveformCache.isValid());

        juce::Image want (juce::Image::ARGB, view->waveformCache.getWidth(), view->waveformCache.getHeight(), true);
        juce::Graphics g (want);
        g.setColour (ui.theme.accent2.withAlpha ((juce::uint8) 255));
        g.drawImageAt (view->waveformLayers[0], 0, 0, true);
        g.setColour (ui.theme.accent1.withAlpha ((juce::uint8) 255));
        g.drawImageAt (view->waveformLayers[1], 0, 0, true);
        g.setOpacity (1.0f);
        g.drawImageAt (view->waveformLayers[2], 0, 0);

        const auto d = compare (view->waveformCache, want);
        EXPECT_GT (d.covered, 10000);
        EXPECT_LE (d.most, 2); // the rounding of a blend or two
    }
}
} // namespace
