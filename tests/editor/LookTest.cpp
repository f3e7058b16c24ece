// The shared fonts, tracked text and the maker look-and-feel.
#include "tests/TestSupport.h"
#include "editor/look/Look.h"
#include "QueldFontData.h"

namespace
{
// Ink bounds of everything drawn (alpha above a threshold).
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // The box starts inside out, so the first inked pixel sets all four sides, and x1 still at -1
    // afterwards means nothing was drawn. Alpha of 60 or less is left out, which keeps faint
    // antialiased edges from widening the box.
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 60)
            {
                x0 = juce::jmin (x0, x); y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x); y1 = juce::jmax (y1, y);
            }
    // x1 and y1 are the last inked pixel, not one past it, hence the + 1: a single pixel at (5, 7)
    // gives a 1 by 1 rectangle.
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Restores the process-wide look state a test changed.
struct LookState
{
    // As a destructor this also runs when a failed ASSERT leaves the test early. It writes fixed
    // values, the dark chassis and this accent pair, instead of whatever was set before. The tests
    // declare it first, so it runs after their other locals are gone.
    ~LookState()
    {
        zep::lightChassis = false;
        zep::accentColours() = { juce::Colour (0xff24c9ff), juce::Colour (0xffb46bff) };
    }
};
} // namespace

TEST (LookFonts, PoppinsIsCompiledInByteForByte)
{
    struct Row { const char* file; const char* data; int size; };
    const Row rows[] = {
        { "Poppins_400Regular.ttf", QueldFontData::PoppinsRegular_ttf, QueldFontData::PoppinsRegular_ttfSize },
        { "Poppins_500Medium.ttf", QueldFontData::PoppinsMedium_ttf, QueldFontData::PoppinsMedium_ttfSize },
        { "Poppins_700Bold.ttf", QueldFontData::PoppinsBold_ttf, QueldFontData::PoppinsBold_ttfSize },
    };
    for (const auto& row : rows)
    {
        juce::MemoryBlock original;
        // This check and the next must be ASSERTs: the memcmp below reads original.getSize() bytes
        // from the compiled-in array, and would run past its end if the file were longer.
        ASSERT_TRUE (qltest::hostPath (QUELD_FONT_DIR).getChildFile (row.file).loadFileAsData (original)) << row.file;
        ASSERT_EQ ((size_t) row.size, original.getSize()) << row.file;
        EXPECT_EQ (std::memcmp (original.getData(), row.data, original.getSize()), 0) << row.file;
        // The TrueType header, and no system font in between.
        EXPECT_EQ ((unsigned char) row.data[0], 0);
        EXPECT_EQ ((unsigned char) row.data[1], 1);
    }
}

TEST (LookFonts, WeightsPickRegularMediumOrBold)
{
    auto* gfx = zep::SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);
    // The rows fix the rule at its edges: 1 is medium, 2 and the higher weights tried are bold, 0
    // and -1 are regular. The check is on the typeface pointer, so a second copy of the same font
    // would fail.
    const std::pair<int, juce::Typeface*> rows[] = {
        { 1, gfx->medium.get() }, { 2, gfx->bold.get() }, { 3, gfx->bold.get() }, { 7, gfx->bold.get() },
        { 0, gfx->regular.get() }, { -1, gfx->regular.get() },
    };
    for (const auto& [weight, typeface] : rows)
    {
        const auto f = zep::font (12.0f, weight);
        EXPECT_EQ (f.getTypefacePtr().get(), typeface) << weight;
        EXPECT_FLOAT_EQ (f.getHeight(), 12.0f);
    }
    EXPECT_TRUE (gfx->regular->getName().startsWith ("Poppins"));
    EXPECT_TRUE (gfx->medium->getName().startsWith ("Poppins"));
    EXPECT_TRUE (gfx->bold->getName().startsWith ("Poppins"));
    EXPECT_EQ (gfx->mediumTypeface().get(), gfx->medium.get());

    // Fonts that name no typeface of their own get Poppins from the look-and-feel.
    zep::zep_default::LookAndFeel lf;
    // These fonts are made without zep::font, so the look-and-feel has to supply the shared
    // typeface by itself, picking bold from the style flag.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (14.0f)).get(), gfx->regular.get());
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (14.0f, juce::Font::bold)).get(), gfx->bold.get());
}

TEST (LookTrackedText, WidthGrowsByTrackingBetweenCharacters)
{
    const auto f = zep::font (14.0f, 1);
    // Tracking goes between characters only, so one character has none, and "ABC" at 2.0 grows by
    // two gaps, 4.0, not by 6.0.
    EXPECT_FLOAT_EQ (zep::measureTrackedText ("A", f, 5.0f), zep::measureTrackedText ("A", f, 0.0f));
    EXPECT_NEAR (zep::measureTrackedText ("ABC", f, 2.0f) - zep::measureTrackedText ("ABC", f, 0.0f), 4.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (zep::measureTrackedText ("", f, 3.0f), 0.0f);
    EXPECT_NEAR (zep::measureTrackedText ("ABC", f, 0.0f), f.getStringWidthFloat ("ABC"), 0.01f);

    juce::Image image (juce::Image::ARGB, 50, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    EXPECT_FLOAT_EQ (zep::drawTrackedText (g, "", { 0, 0, 50, 20 }, f, 2.0f, 36), 0.0f);
    EXPECT_TRUE (inkBounds (image).isEmpty());
}

TEST (LookTrackedText, JustificationPlacesTheLine)
{
    const auto f = zep::font (16.0f, 2);
    const juce::Rectangle<float> area (20, 10, 200, 40);
    const float w = zep::measureTrackedText ("HOLA", f, 3.0f);

    struct Row { int justification; float expectedLeft; };
    // The area runs from 20 to 220. 36 centres the line on 120, 2 ends it at 220, and the other
    // four values leave it starting at 20.
    const Row rows[] = {
        { 36, 120.0f - w / 2.0f }, { 2, 220.0f - w }, { 1, 20.0f }, { 8, 20.0f }, { 16, 20.0f }, { 32, 20.0f },
    };
    for (const auto& row : rows)
    {
        juce::Image image (juce::Image::ARGB, 240, 60, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        EXPECT_FLOAT_EQ (zep::drawTrackedText (g, "HOLA", area, f, 3.0f, row.justification), w);
        const auto ink = inkBounds (image);
        // Side bearings keep the ink a pixel or two inside the tracked box.
        EXPECT_NEAR ((float) ink.getX(), row.expectedLeft, 3.0f) << row.justification;
        EXPECT_NEAR ((float) ink.getRight(), row.expectedLeft + w, 3.0f) << row.justification;
        // Capitals sit centred on the area's middle, whatever the vertical flags.
        EXPECT_NEAR ((float) ink.getCentreY(), area.getCentreY(), 2.0f) << row.justification;
    }
}

TEST (LookAndFeel, ColourIdsFollowThePaletteAndAccents)
{
    LookState restore;
    for (bool light : { false, true })
    {
        // Chassis and accents are set before the look-and-feel is built, and a new one is made per
        // pass, so the test does not rely on an existing one picking up the change.
        zep::lightChassis = light;
        zep::accentColours() = { juce::Colour (0xffff7a1a), juce::Colour (0xffff2e63) };
        zep::zep_default::LookAndFeel lf;
        const auto& p = zep::palette();
        EXPECT_EQ (p.text.getARGB(), light ? 0xff121826u : 0xffe9eef8u);
        EXPECT_EQ (p.track.getARGB(), light ? 0xffdfe4edu : 0xff151c28u);
        EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), light ? 0xffffffffu : 0xff0b1018u);
        EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), light ? 0x2eff7a1au : 0x38ff7a1au);
        EXPECT_EQ (lf.findColour (juce::PopupMenu::headerTextColourId), p.textDim);
        EXPECT_EQ (lf.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x59ff7a1au);
        EXPECT_EQ (lf.findColour (juce::TextEditor::backgroundColourId), p.field);
        EXPECT_EQ (lf.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xffff7a1au);
        EXPECT_EQ (lf.findColour (juce::TextButton::textColourOnId).getARGB(), 0xffffffffu);
        EXPECT_EQ (lf.findColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0u);
        EXPECT_EQ (lf.findColour (juce::AlertWindow::outlineColourId).getARGB(), 0xffff7a1au);
        EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);
    }
}

TEST (LookAndFeel, ButtonsPaintPrimaryDarkAndPlainFaces)
{
    LookState restore;
    zep::lightChassis = true;
    const auto a = juce::Colour (0xff3fc8ff), b = juce::Colour (0xff7b5cff);
    zep::accentColours() = { a, b };
    zep::zep_default::LookAndFeel lf;

    auto paintButton = [&] (const char* property, bool down)
    {
        juce::TextButton button ("X");
        button.setLookAndFeel (&lf);
        if (property != nullptr)
            button.getProperties().set (property, true);
        button.setBounds (0, 0, 100, 40);
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        juce::Graphics g (image);
        // The red passed as background is a marker: the dark and plain checks below expect other
        // colours, so a face that took its fill from this argument would fail.
        lf.drawButtonBackground (g, button, juce::Colours::red, false, down);
        // Detached before the button goes out of scope, so that no component still refers to lf
        // when lf itself is destroyed.
        button.setLookAndFeel (nullptr);
        return image;
    };

    // A pressed primary button shows both accents darkened by 0.2.
    const auto up = paintButton ("primary", false), down = paintButton ("primary", true);
    const auto nearStart = down.getPixelAt (4, 20);
    // darker (0.2) divides each channel by 1.2, so red 63 becomes about 52. The tolerance covers
    // the blend towards the second accent that has begun by x = 4.
    EXPECT_NEAR (nearStart.getRed(), a.darker (0.2f).getRed(), 12);
    EXPECT_LT (down.getPixelAt (50, 20).getBrightness(), up.getPixelAt (50, 20).getBrightness());

    // "dark" keeps its dark fill on the light chassis; a plain button takes the field colour, and
    // looks the same down as up.
    EXPECT_EQ (paintButton ("dark", false).getPixelAt (50, 20).getARGB(), 0xff0b1018u);
    EXPECT_EQ (paintButton (nullptr, false).getPixelAt (50, 20).getARGB(), zep::palette().field.getARGB());
    EXPECT_EQ (paintButton (nullptr, true).getPixelAt (50, 20).getARGB(), paintButton (nullptr, false).getPixelAt (50, 20).getARGB());
}

TEST (LookAndFeel, KnobRingLayers)
{
    LookState restore;
    zep::lightChassis = false;
    zep::accentColours() = { juce::Colour (0xffff7a1a), juce::Colour (0xffff2e63) };
    zep::zep_default::LookAndFeel lf;

    auto ring = [&] (int size, float value, bool bipolar, bool enabled)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        lf.drawKnobRing (g, { 0.0f, 0.0f, (float) size, (float) size }, value, bipolar, false, enabled);
        return image;
    };

    // Below 10 pixels in either direction nothing is drawn.
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        // Only the height is too small here, which shows that one short side is enough.
        lf.drawKnobRing (g, { 0.0f, 0.0f, 40.0f, 9.0f }, 0.7f, false, false, true);
        EXPECT_TRUE (inkBounds (image).isEmpty());
    }

    // The track arc point at three o'clock (t = 0.833...) is lit by a plain knob at 1, not by a
    // bipolar knob at 0.5, whose value arc is empty.
    const int s = 120;
    // These formulas have to match the ring's own geometry. For 120 pixels R is 57 and Ra 44.46;
    // the sweep of 270 degrees starts at -135, so 5/6 of it is 90 degrees, and the sampled pixel
    // is (104, 60).
    const float R = s / 2.0f - 3.0f, Ra = 0.78f * R;
    const float angle = (5.0f / 6.0f * 270.0f - 135.0f) * juce::MathConstants<float>::pi / 180.0f;
    const int px = juce::roundToInt (s / 2.0f + Ra * std::sin (angle)), py = juce::roundToInt (s / 2.0f - Ra * std::cos (angle));
    const auto full = ring (s, 1.0f, false, true).getPixelAt (px, py);
    const auto centred = ring (s, 0.5f, true, true).getPixelAt (px, py);
    // Both accents have red 255 while the dark track has 21, so 200 separates a lit arc from a
    // bare one wherever the blend between the accents stands.
    EXPECT_GT (full.getRed(), 200);
    // (the cap shadow's faint edge reaches the track)
    EXPECT_NEAR (centred.getRed(), zep::palette().track.getRed(), 3);
    EXPECT_NEAR (centred.getBlue(), zep::palette().track.getBlue(), 3);

    // Disabled: the same track at 0.45 opacity.
    const auto disabled = ring (s, 0.5f, true, false).getPixelAt (px, py);
    // The image starts transparent, so the pixel's alpha is the opacity itself: 0.45 of 255 is
    // about 115.
    EXPECT_NEAR (disabled.getAlpha(), juce::roundToInt (0.45f * 255.0f), 8);
}

TEST (LookFonts, SharedTypefacesAreMadeAgainAfterShutdownDeletesThem)
{
    auto* first = zep::SharedGfx::getInstance();
    ASSERT_NE (first, nullptr);
    const auto kept = zep::font (12.0f, 2); // a font keeps its typeface alive
    zep::SharedGfx::deleteInstance();
    // The pointer in first dangles from here on and is not touched again. Nor is second compared
    // with it, since the new object may be given the same address.
    auto* second = zep::SharedGfx::getInstance();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second->bold.get(), nullptr);
    EXPECT_GT (kept.getStringWidthFloat ("KINDRA"), 0.0f);
    // A newly made font must take the new instance's bold, not the old typeface that kept still
    // holds.
    EXPECT_EQ (zep::font (12.0f, 2).getTypefacePtr().get(), second->bold.get());
}

TEST (LookPainting, TextCardsPillsAndMarks)
{
    qlui::Theme t;
    qlui::applyThemePreset (t, 0, false);
    auto canvas = [] { return juce::Image (juce::Image::ARGB, 120, 60, true); };
    auto accentPixels = [&t] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // This relies on preset 0 set above: an accent with more blue than red would count
                // nothing. The margin of 60 keeps greys from counting.
                n += (c.getAlpha() > 20 && c.getRed() > c.getBlue() + 60) ? 1 : 0; // the orange of EMBER
            }
        return n;
    };

    // A card without glow shows no accent; with glow it does.
    for (bool glow : { false, true })
    {
        auto image = canvas();
        juce::Graphics g (image);
        qlui::drawCard (g, { 10, 10, 100, 40 }, 8.0f, t, glow, false);
        // Comparing with glow itself checks both directions in one line: no accent pixel without
        // glow, at least one with it.
        EXPECT_EQ (accentPixels (image) > 0, glow);
        EXPECT_EQ (image.getPixelAt (60, 30).getAlpha(), 255);
    }

    // A pill with glow 0 is the well, darkened at the top by the inner shadow.
    {
        auto image = canvas();
        juce::Graphics g (image);
        qlui::drawPill (g, { 10, 10, 100, 40 }, 6.0f, t, 0.0f);
        EXPECT_EQ (accentPixels (image), 0);
        // y = 40 lies 30 below the pill's top, past the inner shadow, so the colour must be the
        // well exactly. The later samples at y = 12 are near the top, where the glow is strongest.
        EXPECT_EQ (image.getPixelAt (60, 40).getARGB(), t.well.getARGB());
        auto lit = canvas();
        juce::Graphics g2 (lit);
        qlui::drawPill (g2, { 10, 10, 100, 40 }, 6.0f, t, 0.8f);
        EXPECT_GT (lit.getPixelAt (60, 12).getRed(), image.getPixelAt (60, 12).getRed() + 40);
    }

    // The accent bar runs from accent 1 to accent 2; the glow dot is the colour at its centre.
    {
        auto image = canvas();
        juce::Graphics g (image);
        qlui::drawAccentBar (g, { 10, 20, 100, 20 }, 4.0f, t);
        // The samples sit 2 units in from the ends of a bar that runs from 10 to 110, where the
        // blend is still nearly one pure accent; the tolerance allows for the little it has moved.
        EXPECT_NEAR (image.getPixelAt (12, 30).getGreen(), t.accent1.getGreen(), 12);
        EXPECT_NEAR (image.getPixelAt (108, 30).getBlue(), t.accent2.getBlue(), 12);
        auto dot = canvas();
        juce::Graphics g2 (dot);
        qlui::drawGlowDot (g2, { 60, 30 }, juce::Colour (0xff00ff00), 5.0f);
        // Going right from the centre at 60, the colour is solid 3 pixels out, still visible at 8
        // and gone at 12, so the halo has to end in between.
        EXPECT_EQ (dot.getPixelAt (63, 31).getARGB(), 0xff00ff00u);
        EXPECT_GT (dot.getPixelAt (68, 30).getAlpha(), 0);
        EXPECT_EQ (dot.getPixelAt (72, 30).getAlpha(), 0);
    }

    // The logo mark: the flame's white core sits low in the mark.
    {
        auto image = canvas();
        juce::Graphics g (image);
        // The 60 by 57 box is 40 by 38 units of 1.5 pixels. The sample points are written in these
        // units: (17, 29) lands on pixel (26, 44).
        qlui::drawLogoMark (g, { 0, 0, 60, 57 }, t); // u = 1.5
        EXPECT_GT (image.getPixelAt (juce::roundToInt (17 * 1.5f), juce::roundToInt (29 * 1.5f)).getBrightness(), 0.85f);
        EXPECT_GT (image.getPixelAt (juce::roundToInt (17 * 1.5f), juce::roundToInt (10 * 1.5f)).getAlpha(), 200);
        EXPECT_EQ (image.getPixelAt (2, 55).getAlpha(), 0);
    }

    // Tracking 0 lays out with JUCE's text (justification honoured vertically); tracking above
    // 0 centres vertically whatever the flags.
    {
        auto top = canvas(), tracked = canvas();
        juce::Graphics g (top), g2 (tracked);
        qlui::drawText (g, "TOP", { 0, 0, 120, 60 }, 14.0f, 2, juce::Colours::white, juce::Justification::centredTop, 0.0f);
        qlui::drawText (g2, "TOP", { 0, 0, 120, 60 }, 14.0f, 2, juce::Colours::white, juce::Justification::centredTop, 0.1f);
        EXPECT_LT (inkBounds (top).getY(), 15);
        EXPECT_NEAR ((float) inkBounds (tracked).getCentreY(), 30.0f, 3.0f);
    }
}
