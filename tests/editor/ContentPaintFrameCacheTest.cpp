// The cached frame: however it was reached (a copy of a kept chassis, or painted afresh), it is
// the frame painted whole into a cleared image, for every theme, chassis, layout and density.
#include "tests/editor/FaceFixture.h"

#include <algorithm>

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

    static int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return 256;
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
    }
}
