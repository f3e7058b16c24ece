// The cached frame: however it was reached (a copy of a kept chassis, or painted afresh), it is
// the frame painted whole into a cleared image, for every theme, chassis, layout and density.
#include "tests/editor/FaceFixture.h"
#include "tests/editor/FaceTestSupport.h"

#include "editor/look/MappedImage.h"

#include <algorithm>
#include <functional>

using namespace qltest;

namespace
{
class ContentPaintFrameCache : public FaceFixture
{
protected:
    // Paints the face as a window at this density would, so the frame is cached at it.
    void paintAt (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) face->getWidth() * scale),
                           juce::roundToInt ((float) face->getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        face->paint (g);
    }

    juce::Image freshFrame (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) face->ui.designWidth * scale),
                           juce::roundToInt (1000.0f * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        face->paintFrame (g);
        return image;
    }

    // Compared as premultiplied ARGB: an opaque frame may be kept without its alpha channel.
    static int largestDifference (const juce::Image& first, const juce::Image& second)
    {
        if (first.getBounds() != second.getBounds())
            return 256;
        const auto a = first.convertedToFormat (juce::Image::ARGB), b = second.convertedToFormat (juce::Image::ARGB);
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int worst = 0;
        for (int y = 0; y < a.getHeight(); ++y)
        {
            const auto* p = da.getLinePointer (y);
            const auto* q = db.getLinePointer (y);
            for (int i = 0; i < a.getWidth() * da.pixelStride; ++i)
                worst = std::max (worst, std::abs ((int) p[i] - (int) q[i]));
        }
        return worst;
    }
};
} // namespace

TEST_F (ContentPaintFrameCache, EveryWayToTheFrameGivesTheSamePixels)
{
    struct Step { bool wide; int theme; bool invert; float scale; };
    // Back and forth between chassis, layouts and densities, so kept layers are used and replaced.
    const Step steps[] = { { true, 0, false, 1.0f }, { true, 3, false, 1.0f }, { true, 0, false, 1.0f },
                           { true, 0, true, 1.0f },  { true, 5, false, 1.0f }, { false, 5, false, 1.0f },
                           { true, 5, false, 1.0f }, { true, 2, true, 1.5f },  { true, 2, true, 1.0f },
                           { false, 1, false, 1.5f } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.wide ? "wide" : "narrow") + " theme " + juce::String (step.theme)
                      + (step.invert ? " inverted" : "") + " at " + juce::String (step.scale));
        face->setWideLayout (step.wide);
        processor->setTheme (step.theme, step.invert);
        face->themeChanged();
        paintAt (step.scale);
        ASSERT_TRUE (face->background.isValid());
        EXPECT_FLOAT_EQ (face->backgroundScale, step.scale);
        EXPECT_EQ (largestDifference (face->background, freshFrame (step.scale)), 0);
        // Every chassis is opaque: the frame holds three bytes a pixel, not four, and so does the
        // kept layer but at full size, where its pixels are written straight in as ARGB.
        EXPECT_EQ (face->chassisLayers[0].image.getFormat(), step.scale == 1.0f ? juce::Image::ARGB : juce::Image::RGB);
        EXPECT_EQ (face->background.getFormat(), juce::Image::RGB);
#if JUCE_LINUX
        // Both in pages of their own, given back when a theme, layout or size replaces them.
        const int mapped = qlui::MappedImageType().getTypeID();
        EXPECT_EQ (face->chassisLayers[0].image.getPixelData()->createType()->getTypeID(), mapped);
        EXPECT_EQ (face->background.getPixelData()->createType()->getTypeID(), mapped);
#endif
    }
}

// A window at any scale gets a frame of its own pixel size, copied into the face one pixel for
// one pixel (a resampled frame would soften the captions' edges).
TEST_F (ContentPaintFrameCache, TheFrameIsCachedAtThePixelSizeItIsDrawnAt)
{
    for (float scale : { 0.5f, 0.8f, 0.8123f, 1.0f, 1.15f, 1.3f })
    {
        SCOPED_TRACE (juce::String (scale));
        const int pw = juce::roundToInt (1600.0f * scale), ph = juce::roundToInt (1000.0f * scale);
        juce::Image image (juce::Image::ARGB, pw, ph, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            face->paint (g);
        }
        if (scale == 0.8f)
            writePng (image, "face-frame-at-0.8.png");
        ASSERT_EQ (face->background.getWidth(), pw);
        ASSERT_EQ (face->background.getHeight(), ph);

        // The track captions' row: frame only.
        const auto area = juce::Rectangle<float> (380.0f, 100.0f, 840.0f, 26.0f)
                              .transformedBy (juce::AffineTransform::scale (scale)).toNearestInt();
        EXPECT_EQ (largestDifference (image.getClippedImage (area), face->background.getClippedImage (area)), 0);
    }

    // The same density again keeps the frame.
    const auto kept = face->background;
    paintAt (1.3f);
    EXPECT_TRUE (face->background == kept);
}

// Each painter over the frame draws only inside the area paint uses to skip it.
TEST_F (ContentPaintFrameCache, EveryPainterStaysInsideItsArea)
{
    using P = qlui::Content::FacePainter;
    struct Case { const char* name; P which; std::function<void (juce::Graphics&)> paint; };
    processor->loadDemoSession (3);
    processor->playing = true;
    processor->masterPeak[0] = 1.0f;
    processor->masterPeak[1] = 1.0f;
    for (auto& peak : processor->trackPeak)
        peak = 1.0f;
    face->ui.flash = 6;
    for (bool wide : { true, false })
    {
        face->setWideLayout (wide);
        const Case cases[] = {
            { "header", P::header, [&] (juce::Graphics& g) { face->paintHeaderControls (g); } },
            { "prompt", P::prompt, [&] (juce::Graphics& g) { face->paintPromptPanel (g); } },
            { "editor header", P::editorHeader, [&] (juce::Graphics& g) { face->paintEditorHeader (g); } },
            { "inspector", P::inspector, [&] (juce::Graphics& g) { face->paintInspector (g); } },
            { "footer", P::footer, [&] (juce::Graphics& g) { face->paintFooter (g); } },
            { "meters", P::meters, [&] (juce::Graphics& g) { face->paintMasterMeter (g); } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (wide ? " wide" : " narrow"));
            juce::Image image (juce::Image::ARGB, face->ui.designWidth, 1000, true);
            {
                juce::Graphics g (image);
                c.paint (g);
            }
            const auto area = face->painterArea (c.which);
            const juce::Image::BitmapData bm (image, juce::Image::BitmapData::readOnly);
            int outside = 0;
            juce::Rectangle<int> where;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (bm.getPixelColour (x, y).getAlpha() != 0 && ! area.containsPoint ({ x, y }))
                        where = outside++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
            EXPECT_EQ (outside, 0) << where.toString();
        }
    }
}

// Resizing the window leaves no chassis of the old size behind.
TEST_F (ContentPaintFrameCache, AResizeDropsTheLayersOfTheOldSize)
{
    paintAt (1.0f);
    processor->setTheme (0, true); // the other chassis: two layers kept
    face->themeChanged();
    paintAt (1.0f);
    EXPECT_TRUE (face->chassisLayers[1].image.isValid());

    paintAt (0.8f);
    int kept = 0;
    for (const auto& l : face->chassisLayers)
        if (l.image.isValid())
        {
            ++kept;
            EXPECT_EQ (l.image.getWidth(), 1280);
        }
    EXPECT_EQ (kept, 1);

    // The other layout at the same size is kept.
    face->setWideLayout (false);
    paintAt (0.8f);
    EXPECT_TRUE (face->chassisLayers[0].image.isValid());
    EXPECT_TRUE (face->chassisLayers[1].image.isValid());
}

// Below full size the chassis is painted at full size and scaled down: it stays the picture a
// direct painting at that size gives, within the softening of one resampling.
TEST_F (ContentPaintFrameCache, AChassisBelowFullSizeMatchesADirectPainting)
{
    for (bool dark : { false, true })
    {
        processor->setTheme (0, dark != qlui::Theme().dark);
        face->themeChanged();
        const auto layer = face->chassisLayer (1280, 800, 0.8f).convertedToFormat (juce::Image::ARGB);
        juce::Image direct (juce::Image::ARGB, 1280, 800, true);
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (0.8f));
            face->paintChassis (g);
        }
        const juce::Image::BitmapData a (layer, juce::Image::BitmapData::readOnly), b (direct, juce::Image::BitmapData::readOnly);
        double sum = 0.0;
        int worst = 0;
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 1280 * 4; ++x)
            {
                const int d = std::abs ((int) a.getLinePointer (y)[x] - (int) b.getLinePointer (y)[x]);
                sum += d;
                worst = std::max (worst, d);
            }
        // Measured: a mean of 0.03 to 0.05 levels, at worst 8 to 12 on the panels' edges; half a
        // pixel's shift doubles both.
        EXPECT_LT (sum / (1280.0 * 800.0 * 4.0), 0.08);
        EXPECT_LE (worst, 20);
    }
}
