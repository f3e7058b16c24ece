/*
 * Paints the header controls: session box, die, undo and redo, the ADVANCED toggle, theme swatches
 * and settings. The layout depends on the design width and on ui.wide, which adds undo, redo and
 * the theme's name. Several rectangles come from shared bounds helpers, while the rest are offsets
 * written out here. State is read straight from the processor and the theme on each paint.
 */
#include "editor/face/Content.h"
#include "editor/face/ContentHitTest.h"
#include "editor/face/paint/ContentPaintSupport.h"

namespace qlui
{
using namespace facePaint;

void Content::paintHeaderControls (juce::Graphics& g)
{
    const auto& t = ui.theme;
    const int wi = ui.designWidth;
    const float w = (float) wi;
    // Left edge of the session box and the origin for its step buttons, name, icon and the die, so
    // they all move together.
    const float a = sessionBoxX (wi);
    auto& p = *ui.processor;

    // Session box with its step buttons, name and save icon.
    g.setColour (juce::Colour (0xff0b0a10));
    g.fillRoundedRectangle (a, 27.0f, 360.0f, 40.0f, 14.0f);
    // Both values are white in ARGB order; just the alpha differs, faint on dark themes and
    // stronger on light ones.
    g.setColour (juce::Colour (t.dark ? 0x14ffffffu : 0x99ffffffu));
    g.drawLine (a + 14.0f, 67.6f, a + 346.0f, 67.6f, 1.0f);

    const juce::Rectangle<float> steps[2] = { { a + 6.0f, 33.0f, 28.0f, 28.0f }, { a + 326.0f, 33.0f, 28.0f, 28.0f } };
    const char* arrows[2] = { "\xe2\x80\xb9", "\xe2\x80\xba" };
    for (int i = 0; i < 2; ++i)
    {
        const auto& r = steps[i];
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff30343d), 0.0f, r.getY(),
                                                 juce::Colour (0xff22252c), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 9.0f);
        drawText (g, u8 (arrows[i]), r, 15.0f, 0, juce::Colours::white, centred, 0.0f);
    }

    drawName (g, ql::upperCaseSpanish (p.session.name), { a + 44.0f, 27.0f, 252.0f, 40.0f }, 12.5f, 1,
              juce::Colours::white, centred, 2.5f);

    g.setColour (juce::Colour (0xffaab0bb));
    g.drawRoundedRectangle (a + 302.0f, 39.0f, 16.0f, 16.0f, 3.0f, 1.6f);
    g.fillRect (juce::Rectangle<float> (a + 306.0f, 40.5f, 8.0f, 4.0f));

    // Random-session die.
    drawCard (g, { a + 374.0f, 27.0f, 40.0f, 40.0f }, 13.0f, t, false, false);
    g.setColour (t.text);
    g.drawRoundedRectangle (a + 385.0f, 38.0f, 18.0f, 18.0f, 4.0f, 1.6f);
    // Pips are given by their centres relative to the die's corner; subtracting 1.4 turns each
    // centre into the corner of a 2.8 wide dot. Naming std::pair on the first element fixes the
    // list's type, which the bare braces rely on.
    for (auto [px, py] : { std::pair { 5.0f, 5.0f }, { 13.0f, 13.0f }, { 13.0f, 5.0f }, { 5.0f, 13.0f } })
        g.fillEllipse (a + 385.0f + px - 1.4f, 38.0f + py - 1.4f, 2.8f, 2.8f);

    // Undo and redo, wide only, at the rectangles the hit test uses.
    if (ui.wide)
    {
        const auto undoR = headerUndoBounds (wi, true);
        const auto redoR = headerRedoBounds (wi, true);
        drawCard (g, undoR, 17.0f, t, false, false);
        // An empty stack dims the arrow but the button is still drawn, so the layout doesn't
        // shift.
        drawText (g, u8 ("\xe2\x86\xb6"), undoR, 15.0f, 1, p.undoStack.empty() ? t.textFaint : t.text, centred, 0.0f);
        drawCard (g, redoR, 17.0f, t, false, false);
        drawText (g, u8 ("\xe2\x86\xb7"), redoR, 15.0f, 1, p.redoStack.empty() ? t.textFaint : t.text, centred, 0.0f);
    }

    // ADVANCED toggle.
    {
        const auto b = headerAdvancedBounds (wi, ui.wide);
        drawCard (g, b, 12.0f, t, ui.wide, false);
        drawGlowDot (g, { b.getX() + 18.0f, 47.0f }, ui.wide ? t.accent1 : t.textFaint, 3.5f);
        drawText (g, ui.wide ? juce::String ("ADVANCED") : u8 ("ADVANCED \xe2\x80\xba"),
                  { b.getX() + 28.0f, 29.0f, 100.0f, 36.0f }, 11.0f, 1, ui.wide ? t.accentInk : t.text, left, 1.5f);
    }

    // Theme area with its six swatches.
    {
        const float r = headerThemeAreaX (wi, ui.wide);
        drawCard (g, { r, 29.0f, headerThemeAreaWidth (ui.wide), 36.0f }, 12.0f, t, false, false);
        // Loaded once, so the name and the ringed swatch agree within a single paint.
        const int current = p.themeIndex.load();
        if (ui.wide)
            drawText (g, u8 (themePreset (current).name), { r + 12.0f, 29.0f, 70.0f, 36.0f }, 10.0f, 1, t.accentInk, left, 2.0f);

        for (int k = 0; k < 6; ++k)
        {
            const auto& preset = themePreset (k);
            // Swatches are placed from the right edge of the design, 19 units apart, and not from
            // r. At a width of 1400 they start at 1072 for k = 0 and 1167 for k = 5. If the theme
            // area moves, this offset must move with it.
            const float n = w - 233.0f - 19.0f * (float) (5 - k);
            if (k == current)
            {
                // The marker is built from concentric layers around (n + 7, 47): a translucent
                // disc, a smaller one in the chrome colour that hollows it out, then a thin ring.
                // The ball comes last so it stays on top.
                g.setColour (preset.accent1.withAlpha ((juce::uint8) 128));
                g.fillEllipse (n - 5.0f, 35.0f, 24.0f, 24.0f);
                g.setColour (t.chromeTop);
                g.fillEllipse (n - 2.2f, 37.8f, 18.4f, 18.4f);
                g.setColour (preset.accent1);
                g.drawEllipse (n - 3.5f, 36.5f, 21.0f, 21.0f, 1.5f);
            }
            // Dark presets shade from accent3 through accent1 to near black, light ones from white
            // to accent1. The gradient starts up and to the left of the ball's centre, as a
            // highlight.
            juce::ColourGradient ball (preset.dark ? preset.accent3 : juce::Colours::white, n + 4.9f, 44.2f,
                                       preset.dark ? juce::Colour (0xff111111) : preset.accent1, n + 14.0f, 54.0f, true);
            if (preset.dark)
                ball.addColour (0.45, preset.accent1);
            g.setGradientFill (ball);
            g.fillEllipse (n, 40.0f, 14.0f, 14.0f);
        }
    }

    // Settings button.
    const auto settings = headerSettingsBounds (wi);
    drawCard (g, settings, 18.0f, t, false, false);
    drawText (g, u8 ("\xe2\x9a\x99"), settings, 15.0f, 0, t.text, centred, 0.0f);
}
} // namespace qlui
