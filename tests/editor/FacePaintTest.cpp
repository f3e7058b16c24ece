// The whole face painted headless in every theme, plain and inverted, in both layouts; the
// pictures are kept in the build tree's artefacts folder.
#include "tests/editor/FaceTestSupport.h"
#include "editor/QueldEditor.h"
#include "editor/look/Look.h"

namespace
{
juce::Point<int> pointerDot (const qlui::Knob& knob, float v)
{
    const float W = (float) knob.getWidth(), S = (float) knob.size;
    const float m = (S / 2.0f - 4.0f) * 0.74f;
    const float a = 0.7853982f + v * 4.712389f; // the value arc's end, clockwise from twelve o'clock
    return knob.getPosition() + juce::Point<int> (juce::roundToInt (W / 2.0f + std::sin (a) * 0.62f * m),
                                                  juce::roundToInt (S / 2.0f - std::cos (a) * 0.62f * m));
}
} // namespace

TEST (FacePaint, EveryThemePlainAndInvertedInBothLayouts)
{
    qltest::freshUserData();
    QueldProcessor processor;
    processor.applyEdit ([] (ql::Session& s) { s.energy = 0.7f; s.cplx = 0.0f; }, false);
    std::unique_ptr<QueldEditor> editor (new QueldEditor (processor));
    auto& face = *editor->getContent();

    for (int theme = 0; theme < qlui::numThemePresets; ++theme)
    {
        for (bool invert : { false, true })
        {
            processor.setTheme (theme, invert);
            editor->timerCallback(); // the tick sees the new theme
            EXPECT_EQ (face.ui.theme.accent1, qlui::themePreset (theme).accent1);
            EXPECT_EQ (zep::accentColours().first, face.ui.theme.accent1);
            EXPECT_EQ (zep::lightChassis.load(), ! face.ui.theme.dark);

            for (bool wide : { true, false })
            {
                editor->setWideLayout (wide);
                const auto name = juce::String ("face-") + (wide ? "wide" : "narrow") + "-theme" + juce::String (theme)
                                + (invert ? "-inverted" : "") + ".png";
                SCOPED_TRACE (name);
                const auto image = qltest::paintWhole (face);
                ASSERT_EQ (image.getWidth(), wide ? 1600 : 1248);
                ASSERT_EQ (image.getHeight(), 1000);
                EXPECT_TRUE (qltest::writePng (image, name));

                // A lit knob's pointer dot is the theme's first accent; an unlit one is grey.
                auto& energy = *face.mainKnobs[0];
                EXPECT_EQ (image.getPixelAt (pointerDot (energy, 0.7f).x, pointerDot (energy, 0.7f).y).getARGB(),
                           face.ui.theme.accent1.getARGB());
                auto& complexity = *face.mainKnobs[1];
                EXPECT_EQ (image.getPixelAt (pointerDot (complexity, 0.0f).x, pointerDot (complexity, 0.0f).y).getARGB(),
                           face.ui.theme.dark ? 0xff6a707au : 0xff9aa4aeu);

                // The face covers the whole window, every pixel opaque.
                for (auto p : { juce::Point<int> (0, 0), { image.getWidth() - 1, 999 }, { image.getWidth() / 2, 500 } })
                    EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();
            }
        }
    }

    // The whole window at its own size, for comparing with the standalone screenshots.
    processor.setTheme (0, false);
    editor->timerCallback();
    editor->setWideLayout (true);
    EXPECT_TRUE (qltest::writePng (qltest::paintWhole (*editor), "window-wide-0.8.png"));
}

TEST (FacePaint, WindowFillAndEveryKnobTextFitsItsBox)
{
    qltest::freshUserData();
    QueldProcessor processor;
    qlui::Content face (&processor);

    // Behind the face the window is 0xff0a0a0c.
    {
        std::unique_ptr<QueldEditor> editor (new QueldEditor (processor));
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        editor->paint (g);
        EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xff0a0a0cu);
    }

    // Every value text at every value, and every name, fits the knob's width.
    for (auto* knobs : { &face.mainKnobs, &face.trackKnobs })
    {
        for (auto& knob : *knobs)
        {
            const float W = (float) knob->getWidth();
            EXPECT_LE (zep::measureTrackedText (knob->name, zep::font (9.0f, 1), 1.8f), W) << knob->name;
            EXPECT_LE (zep::font (knob->size > 50 ? 12.5f : 11.5f, 1).getStringWidthFloat (knob->getText()), W) << knob->name;
        }
    }
    for (int kind = 0; kind <= 8; ++kind)
        for (int i = 0; i <= 100; ++i)
        {
            const auto text = qlui::Content::trackValueText (kind, (float) i / 100.0f);
            EXPECT_LE (zep::font (11.5f, 1).getStringWidthFloat (text), 72.0f) << text;
        }
    for (int i = 0; i <= 100; ++i)
        EXPECT_LE (zep::font (12.5f, 1).getStringWidthFloat (qlui::Content::sessionValueText ((float) i / 100.0f)), 74.0f);
}
