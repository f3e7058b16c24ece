/*
 * Declares the hooks JUCE calls when it paints or measures a component using this look. After a
 * change of palette, accents or chassis, refreshColours has to run again and the components need a
 * repaint: the ids are stored copies, and pixels already painted stay as they are. The knob
 * drawing and the refresh are plain public methods, so other code can call them directly.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zep::zep_default
{
// The maker's look-and-feel: Poppins everywhere, accent buttons, a framed pop-up menu and a
// tick-ring rotary knob, all following zep::accentColours and zep::palette.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    // Both the item drawing and the width measurement start from this font, so changing its size
    // moves them together.
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    // Must shrink the font by the same 1.3 rule as the drawing, or items with fallback symbols get
    // the wrong width.
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Sets the colour ids from the current palette and accents.
    void refreshColours();

    // `value` is the slider's proportional position, 0 to 1, when it comes from drawRotarySlider.
    void drawKnobRing (juce::Graphics& g, juce::Rectangle<float> bounds, float value, bool bipolar,
                       bool hover, bool enabled);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace zep::zep_default
