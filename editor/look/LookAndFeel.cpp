/*
 * Paints buttons, pop-up menus and rotary sliders in the current palette and accents, and supplies
 * the fonts for them, labels and alerts. Colours arrive by two routes: refreshColours copies them
 * into JUCE colour ids, while the button code and the menu's frame ask palette() or
 * accentColours() at each paint. Buttons and sliders pick a variant through component properties.
 * Menu items go straight to JUCE unless their text has symbols the menu font lacks; measuring and
 * drawing then both switch to the fallback layout, so the two must stay in step.
 */
#include "editor/look/LookAndFeel.h"
#include "editor/look/FallbackTypeface.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/look/TrackedText.h"

namespace zep::zep_default
{
namespace
{
// A missing property reads as a void var, which converts to false, so an unmarked button is
// primary only while toggled on.
bool isPrimary (juce::Button& b)
{
    return (bool) b.getProperties()["primary"] || b.getToggleState();
}

// The presence of the property is the test: "dark" set to false still makes the button dark,
// unlike "primary".
bool isDark (juce::Button& b)
{
    return b.getProperties().contains ("dark");
}
} // namespace

LookAndFeel::LookAndFeel()
{
    // Without this the ids would hold LookAndFeel_V4's own scheme until the first refresh.
    refreshColours();
}

LookAndFeel::~LookAndFeel() = default;

// The ids hold copies, so they keep the old theme's values until this runs again.
void LookAndFeel::refreshColours()
{
    const auto& p = palette();
    const auto accentA = accentColours().first;
    const bool light = lightChassis.load();
    const auto surface = light ? juce::Colour (0xffffffff) : juce::Colour (0xff0b1018);

    setColour (juce::PopupMenu::backgroundColourId, surface);
    setColour (juce::PopupMenu::textColourId, p.text);
    // Alpha counts out of 255: 46 is about 18% on the light chassis, 56 about 22% on the dark one.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentA.withAlpha ((juce::uint8) (light ? 46 : 56)));
    setColour (juce::PopupMenu::highlightedTextColourId, p.text);
    setColour (juce::PopupMenu::headerTextColourId, p.textDim);
    setColour (juce::Label::textColourId, p.text);
    setColour (juce::TextEditor::textColourId, p.text);
    setColour (juce::TextEditor::backgroundColourId, p.field);
    setColour (juce::TextEditor::outlineColourId, p.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, accentA);
    setColour (juce::TextEditor::highlightColourId, accentA.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, accentA);
    setColour (juce::TextButton::textColourOffId, p.text);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::AlertWindow::backgroundColourId, surface);
    setColour (juce::AlertWindow::textColourId, p.text);
    setColour (juce::AlertWindow::outlineColourId, accentA);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    // The font's typeface name plays no part here: only its bold flag chooses between the two
    // shared faces. With no shared instance, JUCE's own lookup answers.
    if (auto* gfx = SharedGfx::getInstance())
        return f.isBold() ? gfx->bold : gfx->regular;
    return juce::LookAndFeel_V4::getTypefaceForFont (f);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    // The body sits one pixel inside the button: 100 x 30 gives 98 x 28 at (1, 1). The clamp keeps
    // a button under two pixels wide or high from giving a negative size.
    const float w = (float) juce::jmax (button.getWidth() - 2, 0);
    const float h = (float) juce::jmax (button.getHeight() - 2, 0);
    const auto accentA = accentColours().first;
    const auto accentB = accentColours().second;

    if (isPrimary (button))
    {
        // The halo goes first so the body covers its middle. For a 100 pixel wide button it runs
        // from -2 to 102, two pixels past each side, where it shows only if the painting isn't
        // clipped to the button. Hovering changes the halo alone; pressing changes the body alone.
        g.setColour (accentA.withAlpha (highlighted ? 0.45f : 0.3f));
        g.fillRoundedRectangle (-2.0f, -2.0f, juce::jmax (w + 6.0f, 0.0f), juce::jmax (h + 6.0f, 0.0f), 12.0f);

        auto a = down ? accentA.darker (0.2f) : accentA;
        auto b = down ? accentB.darker (0.2f) : accentB;
        g.setGradientFill (juce::ColourGradient (a, 1.0f, 1.0f, b, w + 1.0f, h + 1.0f, false));
        g.fillRoundedRectangle (1.0f, 1.0f, w, h, 10.0f);
        return;
    }

    const bool dark = isDark (button);
    auto fill = dark ? juce::Colour (0xff0b1018) : palette().field;
    // Hovering moves the fill 8% of the way to the accent, on dark and plain buttons alike.
    if (highlighted)
        fill = fill.interpolatedWith (accentA, 0.08f);
    g.setColour (fill);
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 10.0f);

    // The hover outline wins over the dark and plain ones.
    auto outline = highlighted ? accentA.withAlpha ((juce::uint8) 153)
                               : (dark ? juce::Colour (0xff2c3444) : palette().outline);
    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, 10.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // About a third of the height: 36 pixels give 11.5. Buttons under about 31 pixels get 10,
    // those over about 40 get 13.
    return font (juce::jlimit (10.0f, 13.0f, (float) buttonHeight * 0.32f), 2);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Must follow the same tests as drawButtonBackground, or white text could land on the plain
    // field fill. The button's own text colour ids are not read, so setting them on one button
    // changes nothing here.
    const bool white = isPrimary (button) || isDark (button);
    g.setColour (white ? juce::Colour (0xffffffff) : palette().text);
    drawTrackedText (g, button.getButtonText(),
                     juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight()),
                     getTextButtonFont (button, button.getHeight()), 2.2f, juce::Justification::centred);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (accentColours().first.withAlpha ((juce::uint8) 0x80));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (14.0f, 0);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    auto menuFont = getPopupMenuFont();
    // A separator has no text to check, and covered text needs no help, so JUCE draws both whole.
    if (isSeparator || fontCoversText (menuFont, text))
    {
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                 text, shortcutKeyText, icon, textColour);
        return;
    }

    // JUCE draws the item without its text (highlight, tick, arrow, shortcut); the text follows
    // in the same place and colour, with the symbols Poppins lacks from the symbol font.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, false, isActive, isHighlighted, isTicked, hasSubMenu, {},
                                             shortcutKeyText, icon, textColour);

    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    // Highlighting overrides even a colour the item brought itself; an inactive item keeps its
    // colour at half strength, highlighted or not.
    if (isHighlighted && isActive)
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    else if (! isActive)
        colour = colour.withMultipliedAlpha (0.5f);

    // These steps repeat JUCE's own item layout and must keep its order and rounding, or the text
    // would slip against the tick, icon and arrow. For a 200 x 26 item, r becomes 188 x 24,
    // maxFontHeight is 24 / 1.3 = 18.5 and the tick column takes 18, so text starts 24 pixels from
    // the item's left edge.
    auto r = area.reduced (1);
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (menuFont.getHeight() > maxFontHeight)
        menuFont.setHeight (maxFontHeight);
    r.removeFromLeft (juce::roundToInt (maxFontHeight));
    if (icon != nullptr)
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    // The arrow's width comes from the full-size menu font, not from menuFont, which may have been
    // shrunk above.
    if (hasSubMenu)
        r.removeFromRight ((int) (0.6f * getPopupMenuFont().getAscent()));
    r.removeFromRight (3);

    g.setColour (colour);
    drawLineWithFallback (g, text, menuFont, r.toFloat(), juce::Justification::centredLeft);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    // JUCE sets both sizes first; the code below only adds to the width.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    auto menuFont = getPopupMenuFont();
    if (isSeparator || fontCoversText (menuFont, text))
        return;

    // JUCE measured the missing-glyph boxes; the item draws the symbol font's glyphs instead.
    if (standardMenuItemHeight > 0 && menuFont.getHeight() > (float) standardMenuItemHeight / 1.3f)
        menuFont.setHeight ((float) standardMenuItemHeight / 1.3f);
    juce::GlyphArrangement glyphs;
    layoutLine (glyphs, text, menuFont, 0.0f, 0.0f);
    // The line is laid out from x = 0, so the last glyph's right edge is the width of the whole
    // text. No glyphs count as zero.
    const float drawn = glyphs.getNumGlyphs() > 0 ? glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight() : 0.0f;
    // Swaps JUCE's text width for the drawn one and keeps its padding: 80.2 drawn against 70
    // measured adds 11. A narrower result leaves the width alone.
    idealWidth += juce::jmax (0, (int) std::ceil (drawn) - menuFont.getStringWidth (text));
}

// JUCE's alert fonts (Bold 18, Regular 16 and 14, which resolve to Poppins here), taking the
// symbols Poppins lacks from the symbol font: the window and its text fields lay their text out
// through these fonts alone.
juce::Font LookAndFeel::getAlertWindowTitleFont() { return withSymbolFallback (font (18.0f, 2)); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return withSymbolFallback (font (16.0f, 0)); }
juce::Font LookAndFeel::getAlertWindowFont() { return withSymbolFallback (font (14.0f, 0)); }

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Sized from the label's height, so a font given through Label::setFont is not used. A 20
    // pixel label gets 12; the limits take over below about 17 and above about 23 pixels.
    return font (juce::jlimit (10.0f, 14.0f, (float) label.getHeight() * 0.6f), 1);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float, float, juce::Slider& slider)
{
    // The slider's start and end angles are ignored. Setting "bipolar" to any value, even false,
    // turns that mode on, and hovering over a child of the slider counts as hovering over the
    // slider.
    drawKnobRing (g, juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height), position,
                  slider.getProperties().contains ("bipolar"), slider.isMouseOverOrDragging (true),
                  slider.isEnabled());
}
} // namespace zep::zep_default
