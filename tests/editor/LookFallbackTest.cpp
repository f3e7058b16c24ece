// Symbols Poppins lacks, in the text JUCE draws itself (menu items, alert windows, text editors):
// each is drawn from the symbol font, never as the missing-glyph box. A character no embedded font
// has (U+E0FF) shows what the box looks like.
#include "tests/editor/FaceFixture.h"
#include "tests/editor/ContentPaintArtefacts.h"

#include "editor/look/Look.h"

using namespace qltest;

namespace
{
const juce::String bolt = juce::String::fromUTF8 ("\xe2\x9a\xa1");
const juce::String box = juce::String::charToString ((juce::juce_wchar) 0xe0ff);

// Pixels that differ clearly (alpha or a colour channel) between two images of one size, inside the area.
int differing (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = juce::jmax (std::abs ((int) p.getAlpha() - (int) q.getAlpha()),
                                      std::abs ((int) p.getRed() - (int) q.getRed()),
                                      std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                      std::abs ((int) p.getBlue() - (int) q.getBlue()));
            n += d > 100 ? 1 : 0;
        }
    return n;
}

int ink (const juce::Image& image, juce::Rectangle<int> area)
{
    return differing (image, juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true), area);
}

juce::Image paintComponent (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (LookFallback, MenuItemDrawsTheSymbolItsFontLacks)
{
    zep::zep_default::LookAndFeel lf;
    const auto generate = juce::String::fromUTF8 (" Generar aqu\xc3\xad (KINDRA)");
    auto item = [&] (const juce::String& text, bool highlighted, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 300, 26, true);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, 0, 300, 26 }, false, true, highlighted, ticked, false, text, {}, nullptr, nullptr);
        return image;
    };

    for (bool highlighted : { false, true })
    {
        const auto withBolt = item (bolt + generate, highlighted, false);
        const auto withBox = item (box + generate, highlighted, false);
        const auto blank = item ({}, highlighted, false);
        writePngArtefact (withBolt, juce::String ("menu-item-bolt") + (highlighted ? "-highlighted" : "") + ".png");

        // The symbol sits where the text starts, the words after it.
        const juce::Rectangle<int> symbol (18, 0, 16, 26), rest (40, 0, 260, 26);
        EXPECT_GT (differing (withBolt, blank, symbol), 8);
        EXPECT_GT (differing (withBolt, withBox, symbol), 8) << "the bolt is drawn as the missing-glyph box";
        EXPECT_GT (differing (withBolt, blank, rest), 100);
    }

    // Text Poppins covers is drawn by JUCE's own item drawing, tick included.
    const auto plain = item ("Copiar", false, true);
    juce::Image reference (juce::Image::ARGB, 300, 26, true);
    {
        juce::Graphics g (reference);
        lf.juce::LookAndFeel_V4::drawPopupMenuItem (g, { 0, 0, 300, 26 }, false, true, false, true, false, "Copiar", {},
                                                    nullptr, nullptr);
    }
    EXPECT_EQ (differing (plain, reference, { 0, 0, 300, 26 }), 0);
}

TEST (LookFallback, TypefaceKeepsPoppinsAndBorrowsOnlyWhatItLacks)
{
    const auto poppins = zep::font (16.0f, 0);
    const auto withSymbols = zep::withSymbolFallback (poppins);
    ASSERT_NE (withSymbols.getTypefacePtr(), poppins.getTypefacePtr());
    EXPECT_FLOAT_EQ (withSymbols.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (withSymbols.getAscent(), poppins.getAscent());

    // Plain text: the same glyphs at the same places.
    const auto text = juce::String::fromUTF8 ("Guardar sesi\xc3\xb3n...");
    juce::Array<int> a, b;
    juce::Array<float> xa, xb;
    poppins.getGlyphPositions (text, a, xa);
    withSymbols.getGlyphPositions (text, b, xb);
    EXPECT_EQ (a, b);
    ASSERT_EQ (xa.size(), xb.size());
    for (int i = 0; i < xa.size(); ++i)
        EXPECT_FLOAT_EQ (xa[i], xb[i]);
    EXPECT_FLOAT_EQ (withSymbols.getStringWidthFloat (text), poppins.getStringWidthFloat (text));

    // A symbol between letters: its own glyph and advance, the letters after it moved along.
    const auto mixed = "a" + bolt + "b";
    b.clear();
    xb.clear();
    withSymbols.getGlyphPositions (mixed, b, xb);
    ASSERT_EQ (b.size(), 3);
    ASSERT_EQ (xb.size(), 4);
    EXPECT_GT (xb[2] - xb[1], 4.0f);
    EXPECT_NEAR (xb[3] - xb[2], poppins.getStringWidthFloat ("b"), 0.01f);
    EXPECT_NEAR (withSymbols.getStringWidthFloat (mixed), xb[3], 0.01f);

    // Fonts of other typefaces are left alone.
    const auto symbols = zep::symbolFont (16.0f);
    EXPECT_EQ (zep::withSymbolFallback (symbols).getTypefacePtr(), symbols.getTypefacePtr());
}

// An alert window lays its title and message out in these fonts with juce::TextLayout, as here
// (a real window needs a display).
TEST (LookFallback, AlertTextDrawsTheSymbol)
{
    // The default look-and-feel, as the editor makes it: fonts naming no typeface get Poppins.
    zep::zep_default::LookAndFeel lf;
    struct DefaultLook
    {
        explicit DefaultLook (juce::LookAndFeel& l) { juce::LookAndFeel::setDefaultLookAndFeel (&l); }
        ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } defaultLook (lf);
    auto paintAlertText = [&] (const juce::String& message)
    {
        juce::AttributedString text;
        text.append ("QUELD", lf.getAlertWindowTitleFont());
        text.append ("\n\n" + message, lf.getAlertWindowMessageFont());
        text.setColour (juce::Colours::white);
        text.setJustification (juce::Justification::centredTop);
        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (text, 300.0f);
        juce::Image image (juce::Image::ARGB, 300, 80, true);
        juce::Graphics g (image);
        layout.draw (g, { 0.0f, 0.0f, 300.0f, 80.0f });
        return image;
    };
    const auto withBolt = paintAlertText (bolt + bolt + bolt + " Listo");
    const auto withBox = paintAlertText (box + box + box + " Listo");
    writePngArtefact (withBolt, "alert-text-bolt.png");
    EXPECT_GT (differing (withBolt, withBox, { 0, 30, 300, 50 }), 20) << "the bolts are drawn as missing-glyph boxes";
    EXPECT_EQ (differing (withBolt, withBox, { 0, 0, 300, 28 }), 0); // the title alike
}

class LookFallbackFace : public FaceFixture
{
};

TEST_F (LookFallbackFace, PromptAndDialogFieldsDrawTheSymbol)
{
    auto paintPrompt = [&] (const juce::String& text)
    {
        face->prompt.setText (text, false);
        return paintComponent (face->prompt);
    };
    const auto withBolt = paintPrompt (bolt + bolt + " guitarra");
    const auto withBox = paintPrompt (box + box + " guitarra");
    writePngArtefact (withBolt, "prompt-bolt.png");
    const juce::Rectangle<int> start (0, 0, 40, face->prompt.getHeight());
    EXPECT_GT (ink (withBolt, start), 8);
    EXPECT_GT (differing (withBolt, withBox, start), 8) << "the prompt draws missing-glyph boxes";

    // A dialog's text field takes the alert's message font.
    zep::zep_default::LookAndFeel lf;
    auto paintField = [&] (const juce::String& text)
    {
        juce::TextEditor field;
        field.setLookAndFeel (&lf);
        field.setFont (lf.getAlertWindowMessageFont());
        field.setSize (200, 28);
        field.setText (text, false);
        auto image = paintComponent (field);
        field.setLookAndFeel (nullptr);
        return image;
    };
    const auto fieldBolt = paintField (bolt + bolt), fieldBox = paintField (box + box);
    EXPECT_GT (differing (fieldBolt, fieldBox, { 0, 0, 60, 28 }), 8) << "the dialog field draws missing-glyph boxes";
}

// A menu is as wide as its items ask: an item of symbols drawn at that width loses nothing.
TEST (LookFallback, MenuItemWidthFitsTheDrawnSymbols)
{
    zep::zep_default::LookAndFeel lf;
    const auto text = juce::String::repeatedString (bolt, 12) + " KINDRA";
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize (text, false, 0, w, h);
    ASSERT_GT (w, 0);
    auto item = [&] (int width)
    {
        juce::Image image (juce::Image::ARGB, 600, h, true);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, 0, width, h }, false, true, false, false, false, text, {}, nullptr, nullptr);
        return image;
    };
    EXPECT_EQ (differing (item (w), item (600), { 0, 0, 600, h }), 0) << "ideal width " << w;
}
