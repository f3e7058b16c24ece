/*
 * Paints the prompt panel and, below it, the generate area, reading the processor's session, the
 * parsed prompt and the theme. paintPromptPanel works down the panel and ends by calling
 * paintGenerateArea, so a caller that paints the panel gets both. The prompt is parsed again on
 * each paint, which lets its track, genre and mood show before anything is generated. Positions
 * are fixed design coordinates, except for the chips and style cells, whose rectangles come from
 * helper functions.
 */
#include "editor/face/Content.h"
#include "editor/face/ContentHitTest.h"
#include "editor/face/paint/ContentPaintSupport.h"
#include "engine/compose/PromptParser.h"

#include <cmath>

namespace qlui
{
using namespace facePaint;

// Value and tag share one row: the value starts 12 units in from the left and the tag ends 10
// short of the right. Neither is measured against the other, so both texts must stay short. A
// 93.333 wide row gives them 81.333 and 83.333 units; jmax stops a very narrow row from producing
// a negative width.
void drawLabelledRow (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& value,
                      const juce::String& tag, juce::Colour tagColour)
{
    drawText (g, value, { r.getX() + 12.0f, r.getY(), juce::jmax (r.getWidth() - 12.0f, 0.0f), r.getHeight() },
              13.0f, 1, juce::Colours::white, left, 1.0f);
    drawText (g, tag, { r.getX(), r.getY(), juce::jmax (r.getWidth() - 10.0f, 0.0f), r.getHeight() },
              8.5f, 1, tagColour, right, 1.0f);
}

// The order of the tests decides the word. A negative prompt mood wins over the pad, and a low x
// wins over a positive prompt: x 0.3, y 0.7 with promptMood 1 still gives OSCURO. The pad's centre
// (0.5, 0.5) with a neutral prompt falls through to NEUTRO.
juce::String Content::moodWord (float x, float y, int promptMood)
{
    if (promptMood < 0)
        return "TRISTE";
    if (x < 0.4f)
        return y < 0.5f ? "TRISTE" : "OSCURO";
    // Reached with x at 0.4 or more, so a positive prompt is enough here; without one the pad must
    // be beyond both limits.
    if (promptMood > 0 || (x > 0.65f && y > 0.6f))
        return u8 ("EUF\xc3\x93RICO");
    return y < 0.4f ? "CHILL" : "NEUTRO";
}

void Content::paintPromptPanel (juce::Graphics& g)
{
    const auto& t = ui.theme;
    auto& p = *ui.processor;
    const auto& s = p.session;
    const auto info = ql::parsePrompt (s.prompt);
    const juce::Colour hint (0x66ffffff), green (0xff22d39a);

    // A track named in the prompt takes precedence over the selected one. It is already known to
    // be non-negative, so it needs just the upper cap (7 becomes 5), while the selection is
    // clamped at both ends.
    const int target = info.track >= 0 ? juce::jmin (info.track, 5) : juce::jlimit (0, 5, s.sel);
    drawText (g, u8 ("PISTA \xc2\xb7 ") + trackName (target), { 160.0f, 104.0f, 180.0f, 14.0f }, 10.0f, 1, t.accentInk, right, 2.6f);
    drawText (g, "ESCRIBE Y DALE ENTER", { 58.0f, 208.0f, 200.0f, 14.0f }, 8.0f, 1, hint, left, 1.8f);

    // Prompt-ideas button.
    g.setColour (t.accent1.withAlpha (0.18f));
    g.fillEllipse (303.0f, 199.0f, 30.0f, 30.0f);
    g.setColour (t.accent1.withAlpha (0.25f));
    g.fillEllipse (306.0f, 202.0f, 24.0f, 24.0f);
    drawText (g, u8 ("\xe2\x9c\xa6"), { 306.0f, 202.0f, 24.0f, 24.0f }, 11.0f, 1, t.accent3, centred, 0.0f);

    // Prompt chips, at the rectangles the hit test uses.
    const char* chips[3] = { "+ m\xc3\xa1s oscuro", "+ con eco", "+ melod\xc3\xad" "a" };
    for (int i = 0; i < 3; ++i)
    {
        const auto r = promptChipArea (i);
        drawCard (g, r, 10.0f, t, false, false);
        drawText (g, u8 (chips[i]), r, 10.0f, 0, t.textDim, centred, 0.0f);
    }

    // Styles: the prompt's genre, when it names one, is highlighted before anything is generated.
    const int lit = info.genre >= 0 ? info.genre : s.style;
    for (int i = 0; i < 12; ++i)
    {
        const auto r = styleCellArea (i);
        // An index outside 0 to 11 matches no cell and leaves the whole grid unlit.
        if (i == lit)
            drawAccentBar (g, r, 10.0f, t);
        else
            drawCard (g, r, 10.0f, t, false, false);
        drawText (g, styleName (i), r, 9.5f, 1, i == lit ? juce::Colours::white : t.textDim, centred, 0.8f);
    }

    // Key, tempo and bars.
    drawLabelledRow (g, { 44.0f, 426.0f, 93.333f, 36.0f }, keyNameShort (p.getEffectiveRoot(), p.getEffectiveMinor()),
                     s.keyAuto ? juce::String ("AUTO") : u8 ("\xe2\x96\xbe"), s.keyAuto ? green : hint);
    // The tag turns to DAW when the host supplies a valid tempo and the session is set to follow
    // it. The number beside it is the effective tempo in either case, rounded to a whole value for
    // display.
    const bool daw = p.hostTempoValid.load() && s.bpmAuto;
    drawLabelledRow (g, { 145.333f, 426.0f, 93.333f, 36.0f }, juce::String (juce::roundToInt (p.getEffectiveBpm())),
                     daw ? juce::String ("DAW") : u8 ("\xe2\x87\x95"), daw ? green : hint);
    drawLabelledRow (g, { 246.667f, 426.0f, 93.333f, 36.0f }, juce::String (s.bars), u8 ("\xe2\x96\xbe"), hint);

    // Mood word from the pad and the prompt.
    {
        float mx = 0.5f, my = 0.5f;
        // getRawParameterValue returns null for an unknown parameter ID; the pad then stays at its
        // centre, 0.5.
        if (auto* v = p.parameters.getRawParameterValue ("moodx")) mx = v->load();
        if (auto* v = p.parameters.getRawParameterValue ("moody")) my = v->load();
        drawText (g, u8 ("MOOD \xc2\xb7 "), { 190.0f, 474.0f, 104.0f, 14.0f }, 10.0f, 1, t.textDim, right, 2.6f);
        drawText (g, moodWord (mx, my, info.mood), { 296.0f, 474.0f, 44.0f, 14.0f }, 10.0f, 1, t.accentInk, right, 1.6f);
    }

    // The two generation toggles.
    const bool toggles[2] = { s.scaleOnly, s.follow };
    const char* labels[2] = { "Solo notas de la escala", "Seguir los acordes del beat" };
    for (int j = 0; j < 2; ++j)
    {
        // Rows are 27 units apart, so the tops are 600 and 627. The switch itself sits one unit
        // lower, at f.
        const float top = 600.0f + 27.0f * (float) j, f = top + 1.0f;
        if (toggles[j])
        {
            // The glow goes down before the pill and reaches 3 units past it on each side, so just
            // a rim remains visible.
            g.setColour (t.accent1.withAlpha (0.3f));
            g.fillRoundedRectangle (41.0f, f - 3.0f, 40.0f, 24.0f, 12.0f);
            g.setGradientFill (juce::ColourGradient (t.accent2, 44.0f, 0.0f, t.accent1, 78.0f, 0.0f, false));
        }
        else
        {
            g.setColour (t.well);
        }
        // Uses the fill chosen above: the accent gradient when on, the well colour when off.
        g.fillRoundedRectangle (44.0f, f, 34.0f, 18.0f, 9.0f);

        // The 14 unit knob keeps a 2 unit margin at either end of the pill, which spans 44 to 78:
        // off it covers 46 to 60, on 62 to 76.
        const float kx = toggles[j] ? 62.0f : 46.0f, ky = f + 2.0f;
        g.setColour (juce::Colour (0x66000000));
        g.fillEllipse (kx, ky + 1.0f, 14.0f, 14.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, ky, juce::Colour (0xffd7dee5), 0.0f, ky + 14.0f, false));
        g.fillEllipse (kx, ky, 14.0f, 14.0f);
        drawText (g, labels[j], { 90.0f, top, 250.0f, 20.0f }, 11.5f, 0, t.textDim, left, 0.0f);
    }
    // Shares the second toggle's row, right-aligned over the end of its label area, and needs both
    // live input and the follow option.
    if (p.isInputActive() && s.follow)
        drawText (g, u8 ("\xe2\x97\x8f escuchando"), { 230.0f, 627.0f, 110.0f, 20.0f }, 8.5f, 1, green, right, 1.0f);

    // Seed box.
    drawText (g, s.seedLock ? u8 ("SEED \xf0\x9f\x94\x92") : juce::String ("SEED"), { 56.0f, 664.0f, 80.0f, 12.0f },
              8.5f, 1, juce::Colour (0x73ffffff), left, 2.0f);
    drawText (g, juce::String (s.seed), { 56.0f, 678.0f, 80.0f, 22.0f }, 15.0f, 2, t.accent3, left, 2.0f);
    if (s.seedLock)
    {
        g.setColour (t.accent1.withAlpha (0.6f));
        // The 1.5 wide stroke is centred on its path, so the 0.75 inset puts its outer edge on
        // whole units, 44 to 140 across.
        g.drawRoundedRectangle (44.75f, 656.75f, 94.5f, 50.5f, 13.0f, 1.5f);
    }

    // Reference box: a dashed outline, its texts and a mini waveform.
    {
        juce::Path box, dashed;
        box.addRoundedRectangle (148.75f, 656.75f, 190.5f, 50.5f, 13.0f);
        const float dashes[2] = { 4.0f, 3.0f };
        // createDashedStroke yields the outline of the dashes, 4 on and 3 off, as a closed shape.
        // That is why the result is filled below and not stroked.
        juce::PathStrokeType (1.5f).createDashedStroke (dashed, box, dashes, 2);
        // The cast selects the 0 to 255 overload of withAlpha; the float overload expects 0 to 1.
        // 140 is about 55 percent.
        g.setColour (t.accent1.withAlpha ((juce::uint8) 140));
        g.fillPath (dashed);

        if (s.ref.isNotEmpty())
        {
            drawText (g, "REFERENCIA", { 158.0f, 664.0f, 110.0f, 12.0f }, 8.0f, 1, t.accentInk, left, 1.6f);
            drawName (g, s.ref, { 158.0f, 678.0f, 96.0f, 22.0f }, 10.0f, 0, t.text, left, 0.0f);
        }
        else
        {
            drawText (g, "ARRASTRA UN BEAT", { 158.0f, 665.0f, 120.0f, 12.0f }, 8.5f, 1, t.textDim, left, 1.0f);
            drawText (g, "copia su groove y su tono", { 158.0f, 680.0f, 120.0f, 14.0f }, 9.0f, 0, t.textDim, left, 0.0f);
        }

        juce::ColourGradient wave (t.accent3, 0.0f, 667.0f, t.accent2, 0.0f, 697.0f, false);
        wave.addColour (0.5, t.accent1);
        g.setGradientFill (wave);
        const auto& overview = p.referenceOverview;
        const size_t n = overview.size();
        for (int j = 0; j < 37; ++j)
        {
            // Picks 37 evenly spaced samples. Multiplying before dividing keeps the integer index
            // accurate and below n: with 370 samples, j = 36 reads index 360. Shorter overviews
            // repeat samples. With no overview, a fixed formula gives levels from 0.1 to 0.9, so
            // the placeholder looks the same on each repaint.
            const float level = n > 0 ? overview[(size_t) j * n / 37]
                                      : std::abs (std::sin (1.7f * (float) j) * std::cos (0.3f * (float) j)) * 0.8f + 0.1f;
            // Bars grow both ways from y = 682. Level 1 gives 28 units, 668 to 696, and level 0
            // still leaves a 2 unit mark.
            const float h = 26.0f * level + 2.0f;
            g.fillRect (juce::Rectangle<float> (256.0f + 2.0f * (float) j, 682.0f - h / 2.0f, 1.2f, h));
        }
    }

    paintGenerateArea (g);
}

// Layers build up from back to front: card, glow, rings, well, button, rim, then text. The round
// parts share the centre (107, 821), so moving one means moving all of them.
void Content::paintGenerateArea (juce::Graphics& g)
{
    const auto& t = ui.theme;

    drawCard (g, { 40.0f, 758.0f, 304.0f, 126.0f }, 20.0f, t, false, false);
    // The last argument makes the gradient radial. Both stops use the same accent, so the glow
    // fades out without shifting hue.
    g.setGradientFill (juce::ColourGradient (t.accent1.withAlpha ((juce::uint8) 56), 113.12f, 833.6f,
                                             t.accent1.withAlpha ((juce::uint8) 0), 252.8f, 833.6f, true));
    g.fillRoundedRectangle (40.0f, 758.0f, 304.0f, 126.0f, 20.0f);

    // Scales the flash counter so that 12 means full strength and 0 means rest.
    const float f = (float) ui.flash / 12.0f;
    // Three translucent discs, largest first, overlap so the halo grows denser towards the button.
    // At rest they extend 9, 6 and 3 units past the well; at flash 12 they extend 15, 12 and 9.
    for (int n = 3; n >= 1; --n)
    {
        const float q = 3.0f * (float) n + 6.0f * f;
        g.setColour (t.accent1.withAlpha (0.1f * f + 0.12f));
        g.fillEllipse (58.0f - q, 772.0f - q, 98.0f + 2.0f * q, 98.0f + 2.0f * q);
    }
    g.setColour (t.well);
    g.fillEllipse (58.0f, 772.0f, 98.0f, 98.0f);

    // The gradient's centre lies up and to the left of the button's own centre, which makes the
    // disc look like a lit sphere.
    juce::ColourGradient button (juce::Colours::white, 97.16f, 804.6f, juce::Colour (0xff3a0610), 148.0f, 862.0f, true);
    button.addColour (0.18, t.accent3);
    button.addColour (0.48, t.accent1);
    button.addColour (0.8, t.accent2);
    g.setGradientFill (button);
    g.fillEllipse (66.0f, 780.0f, 82.0f, 82.0f);
    // Alpha runs from 0.4 at rest to 0.8 at flash 12; the cap takes effect once flash passes 18.
    g.setColour (t.accent1.withAlpha (juce::jmin (0.4f * f + 0.4f, 1.0f)));
    g.drawEllipse (64.5f, 778.5f, 85.0f, 85.0f, 2.0f);

    const auto font = zep::font (13.0f, 2);
    // A dark copy 1.2 units lower is drawn first and serves as the shadow of the white text.
    g.setColour (juce::Colour (0x8c000000));
    zep::drawTrackedText (g, "KINDRA", { 66.0f, 781.2f, 82.0f, 82.0f }, font, 4.0f, juce::Justification::centred);
    g.setColour (juce::Colours::white);
    zep::drawTrackedText (g, "KINDRA", { 66.0f, 780.0f, 82.0f, 82.0f }, font, 4.0f, juce::Justification::centred);

    const char* captions[3] = { "\xe2\x86\xbb OTRA VEZ", "\xe2\x89\x88 VARIAR 20%", "\xe2\x9a\xa1 LLENAR TODAS" };
    for (int j = 0; j < 3; ++j)
    {
        const juce::Rectangle<float> r { 174.0f, 776.0f + 34.0f * (float) j, 152.0f, 28.0f };
        drawCard (g, r, 12.0f, t, false, false);
        drawText (g, u8 (captions[j]), r, 10.5f, 1, t.text, centred, 1.4f);
    }
}
} // namespace qlui
