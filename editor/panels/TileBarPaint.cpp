/*
 * Paints the bar from the theme, the context and the current idea's audio edit, without changing
 * any of them. The seven tiles are drawn inside one rounded clip and give way to a hint text in
 * mode 2, while the export cards are drawn in every mode. Each tile takes its icon, title, value
 * text and lit state from its index and the mode, so the index order here has to agree with the
 * switches that handle clicks. Coordinates are the same fixed design units the hit tests use.
 */
#include "editor/panels/TileBar.h"

#include "editor/look/Look.h"
#include "editor/panels/EditorView.h"

#include "processor/QueldProcessor.h"

#include <cmath>

namespace qlui
{
namespace
{
// Line icons on a 24-unit grid, as SVG path data.
const char* const noteIcons[7] = {
    "M4 20 L4 16 L15 5 L19 9 L8 20 Z M13 7 L17 11",                                        // pencil
    "M4 4 L7 4 M10 4 L14 4 M17 4 L20 4 L20 7 M20 10 L20 14 M20 17 L20 20 L17 20 "
    "M14 20 L10 20 M7 20 L4 20 L4 17 M4 14 L4 10 M4 7 L4 4",                               // dashed box
    "M9 7 A3 3 0 1 1 3 7 A3 3 0 1 1 9 7 Z M9 17 A3 3 0 1 1 3 17 A3 3 0 1 1 9 17 Z "
    "M8.5 8.5 L20 18 M8.5 15.5 L20 6",                                                     // scissors
    "M5 20 L5 14 M10 20 L10 8 M15 20 L15 11 M20 20 L20 5",                                 // four bars
    "M3 12 C6 4 9 4 12 12 C15 20 18 20 21 12",                                             // wave
    "M8 19 L8 5 M4 9 L8 5 L12 9 M16 5 L16 19 M12 15 L16 19 L20 15",                        // up and down
    "M4 20 L20 20 M12 16 L12 4 M7 9 L12 4 L17 9",                                          // up onto a line
};

// Indexed by tile number, in the order of the cases in applyAudioTile. Moving an entry would put
// the wrong picture on an action.
const char* const audioIcons[7] = {
    "M6 4 L6 20 M18 4 L18 20 M6 12 L18 12",                                                // trim
    "M3 12 L21 12 M7 8 L3 12 L7 16 M17 8 L21 12 L17 16",                                   // stretch
    "M4 8 L18 8 M14 4 L18 8 L14 12 M20 16 L6 16 M10 12 L6 16 L10 20",                      // reverse
    "M3 20 L21 20 M3 17 C8 17 8 5 12 5 C16 5 16 17 21 17",                                 // fades
    "M12 20 L12 4 M6 10 L12 4 L18 10",                                                     // pitch
    "M2 12 C4 7 6 7 8 12 C10 17 12 17 14 12 C16 7 18 7 20 12",                             // formant
    "M5 5 L5 19 M10 5 L10 19 M14 5 L14 19 M19 5 L19 19",                                   // chop
};

const char* const downloadIcon = "M12 3 L12 15 M7 10 L12 15 L17 10 M4 15 L4 20 L20 20 L20 15";

// The path comes back in the 24-unit icon space with its origin at the top left, so callers scale
// it and move it into place.
juce::Path iconPath (const char* svg)
{
    return juce::Drawable::parseSVGPath (svg);
}

// Needed for literals with bytes above 127, since juce::String's plain char constructor expects
// ASCII.
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

const juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// "Download to a bar", drawn as lines: neither text font has a glyph for it.
void drawExportGlyph (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c)
{
    // Only the centre of the box is used. The glyph has a fixed size, 11 units wide and 12.5 high,
    // and does not shrink with a smaller box.
    const auto cx = box.getCentreX(), cy = box.getCentreY();
    juce::Path p;
    p.startNewSubPath (cx, cy - 6.0f);
    p.lineTo (cx, cy + 3.0f);
    p.startNewSubPath (cx - 4.0f, cy - 1.0f);
    p.lineTo (cx, cy + 3.0f);
    p.lineTo (cx + 4.0f, cy - 1.0f);
    p.startNewSubPath (cx - 5.5f, cy + 6.5f);
    p.lineTo (cx + 5.5f, cy + 6.5f);
    g.setColour (c);
    g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A reference into the session, for reading during a paint; changes go through applyEdit instead.
const ql::ClipEdit& currentEdit (const QueldProcessor& p)
{
    const auto at = currentIdea (p);
    return p.session.tracks[(size_t) at.track].clips[(size_t) at.idea].edit;
}
} // namespace

juce::String TileBar::tileValueText (int i) const
{
    const auto* proc = context->processor;
    if (context->mode == 1)
    {
        const auto& e = currentEdit (*proc);
        switch (i)
        {
            // The share of the clip that is kept, rounded to a whole percent: ta 0 and tb 0.875
            // show 88 %.
            case 0: return juce::String (std::lround ((e.tb - e.ta) * 100.0f)) + " %";
            case 1: return e.str ? "ON" : "OFF";
            case 2: return e.rev ? "ON" : "OFF";
            case 3: return juce::String (std::lround (e.fi * 100.0f)) + " / " + juce::String (std::lround (e.fo * 100.0f));
            // Negative numbers bring their own sign, so only positive ones need the plus: "+3 st",
            // "-2 st", "0 st".
            case 4: return (e.pit > 0 ? "+" : "") + juce::String (e.pit) + " st";
            // The number is shown for track 4 only; on the others a fixed word takes its place.
            case 5: return currentIdea (*proc).track == 4 ? juce::String (e.frm, 1) : juce::String ("VOCES");
            case 6: return juce::String (e.sl) + " cortes";
            default: return {};
        }
    }

    switch (i)
    {
        // Tiles 0 and 3 step the same grid, so a step on either changes both labels.
        case 0:
        case 3: return lengthLabel (context->grid);
        case 4: return juce::String (std::lround (context->humanize * 100.0f)) + " %";
        // The transpose tiles hold no value, so the text shows what their two steppers do.
        case 5: return utf8 ("\xe2\x80\xb9 \xe2\x88\x92 1  +1 \xe2\x80\xba");
        case 6: return utf8 ("\xe2\x80\xb9 \xe2\x88\x92 12  +12 \xe2\x80\xba");
        default: return {};
    }
}

void TileBar::paint (juce::Graphics& g)
{
    const auto& t = context->theme;

    if (context->mode == 2)
    {
        drawText (g, utf8 ("MIXER \xc2\xb7 arrastra el fader, el pan y los env\xc3\xados (REV / DLY) de cada pista"),
                  { 14.0f, 6.0f, 520.0f, 108.0f }, 11.0f, 1, t.textDim,
                  juce::Justification::centredLeft, 0.6f);
    }
    else
    {
        // Drawn before the clip is set and 2.5 units lower than the tiles, so its lower edge stays
        // visible beneath them.
        g.setColour (t.shadow.withAlpha (t.dark ? 0.45f : 0.13f));
        g.fillRoundedRectangle ({ 6.0f, 8.5f, 526.0f, 108.0f }, 18.0f);

        // The tiles are square-cornered, and this clip rounds the outer corners of the row. The
        // saved state is restored at the end of the block, so the export cards below are not
        // clipped.
        juce::Graphics::ScopedSaveState save (g);
        juce::Path area;
        area.addRoundedRectangle (6.0f, 6.0f, 526.0f, 108.0f, 18.0f);
        g.reduceClipRegion (area);
        for (int i = 0; i < 7; ++i)
            paintTile (g, i);
    }

    paintExportTile (g, { 540.0f, 6.0f, 118.0f, 108.0f }, "MIDI", utf8 (".mid \xc2\xb7 arrastra"), t.accent1);
    paintExportTile (g, { 664.0f, 6.0f, 118.0f, 108.0f }, "AUDIO", ".wav 24 bit", t.accent2);

    // Same rectangle as result 3 of exportTileAt.
    drawCard (g, { 788.0f, 8.0f, 62.0f, 50.0f }, 12.0f, t, false, false);
    // On a light theme the accent is moved 70 % toward accentInk.
    const auto stemsColour = t.dark ? t.accent3 : t.accent3.interpolatedWith (t.accentInk, 0.7f);
    drawText (g, utf8 ("\xe2\x87\xb2"), { 788.0f, 12.0f, 62.0f, 28.0f }, 15.0f, 2, stemsColour,
              juce::Justification::centred, 0.0f);
    drawText (g, "STEMS", { 788.0f, 36.0f, 62.0f, 22.0f }, 8.5f, 1, t.text, juce::Justification::centred, 1.0f);

    // Same rectangle as exportMenuCardContains, so the two have to move together.
    drawCard (g, { 788.0f, 62.0f, 62.0f, 50.0f }, 12.0f, t, false, false);
    drawExportGlyph (g, { 788.0f, 66.0f, 62.0f, 28.0f }, t.text);
    drawText (g, "EXPORT", { 788.0f, 90.0f, 62.0f, 22.0f }, 8.5f, 1, t.text, juce::Justification::centred, 1.0f);
}

void TileBar::paintTile (juce::Graphics& g, int i)
{
    const auto& t = context->theme;
    const float x = 6.0f + tileWidth * (float) i;
    const float w = tileWidth;
    const bool audio = context->mode == 1;

    bool lit = false;
    if (audio)
    {
        const auto& e = currentEdit (*context->processor);
        switch (i)
        {
            case 0: lit = e.ta > 0.0f || e.tb < 1.0f; break;
            case 1: lit = e.str; break;
            case 2: lit = e.rev; break;
            case 3: lit = e.fi > 0.0f || e.fo > 0.0f; break;
            case 4: lit = e.pit != 0; break;
            case 6:
                // Lit when some slot in use is out of place or reversed. Eight slots in plain
                // order stay unlit, while ord[3] = 2 lights the tile. The limit of 16 keeps the
                // loop inside the arrays.
                if (e.sl >= 1)
                    for (int k = 0; k < juce::jmin (e.sl, 16); ++k)
                        lit = lit || e.ord[k] != k || e.reversed[k];
                break;
            default: break;
        }
    }
    else
    {
        // Tiles 0 to 2 have the same numbers as the tools they select, so the index can be
        // compared directly. Tiles 3 and 4 light up after their action has run.
        lit = i == context->tool || (i == 3 && highlightTile == 3) || (i == 4 && highlightTile == 4);
    }

    const juce::Rectangle<float> r (x, 6.0f, w, 108.0f);
    g.setGradientFill (juce::ColourGradient::vertical (t.cardTop, 6.0f, t.cardBottom, 114.0f));
    g.fillRect (r);

    if (lit)
    {
        const juce::Colour top (t.dark ? 0xff363a44 : 0xfffcfdfe);
        const juce::Colour base (t.dark ? 0xff2a2d35 : 0xfff3f5f8);
        juce::ColourGradient grad = juce::ColourGradient::vertical (top, 6.0f, base, 114.0f);
        // The tint peaks at 72 % of the height, near y = 84, and fades back to the base colour at
        // the bottom edge. The gradient's y values are those of the bar, not of the tile.
        grad.addColour (0.72, base.interpolatedWith (t.accent1, t.dark ? 0.16f : 0.12f));
        g.setGradientFill (grad);
        g.fillRect (r);

        // A soft bar with a crisp one on top. The inset and width are 12 % and 76 % of tileWidth
        // written out as numbers, so a different tile width or count needs new ones here.
        g.setColour (t.accent1.withAlpha ((juce::uint8) 76));
        g.fillRoundedRectangle ({ x + 9.017143f, 109.0f, 57.108574f, 6.0f }, 3.0f);
        g.setColour (t.accent1);
        g.fillRoundedRectangle ({ x + 9.017143f, 111.0f, 57.108574f, 3.0f }, 1.5f);
    }

    // A dark line on the right edge and a light one on the left of the next tile meet as a groove
    // between neighbours.
    g.setColour (juce::Colour (t.dark ? 0x66000000u : 0x0f000000u));
    g.fillRect (x + w - 1.0f, 6.0f, 1.0f, 108.0f);
    g.setColour (juce::Colour (t.dark ? 0x0bffffffu : 0xccffffffu));
    g.fillRect (x, 6.0f, 1.0f, 108.0f);

    auto icon = iconPath (audio ? audioIcons[i] : noteIcons[i]);
    // Scaled first, then moved: the icon becomes 25.2 units wide, and half a tile less 12.6
    // centres it. The 37.57143 is half of tileWidth and depends on it too.
    icon.applyTransform (juce::AffineTransform::scale (1.05f).translated (x + 37.57143f - 12.6f, 28.0f));
    if (lit)
    {
        // The wide translucent stroke has to come before the thin one, which would otherwise be
        // tinted by it.
        g.setColour (t.accent1.withAlpha ((juce::uint8) 64));
        g.strokePath (icon, roundStroke (5.0f));
    }
    g.setColour (lit ? t.accent1 : juce::Colour (t.dark ? 0xffc9ced6u : 0xff4a5562u));
    g.strokePath (icon, roundStroke (1.8f));

    static const char* const noteTitles[7] = { "L\xc3\x81PIZ", "SELECCI\xc3\x93N", "CORTAR", "CUANTIZAR",
                                               "HUMANIZAR", "TRANSP.", "OCTAVA" };
    static const char* const audioTitles[7] = { "RECORTAR", "ESTIRAR", "REVERSE", "FADES", "PITCH", "FORMANTE", "CHOP" };
    drawText (g, utf8 (audio ? audioTitles[i] : noteTitles[i]), { x, 64.0f, w, 14.0f }, 9.5f, 1,
              lit ? t.accentInk : t.textDim, juce::Justification::centred, 0.8f);

    drawText (g, tileValueText (i), { x, 80.0f, w, 12.0f }, 8.5f, 0,
              t.textFaint.interpolatedWith (t.textDim, 0.5f), juce::Justification::centred, 0.0f);

    if (tileHasSteppers (i))
    {
        // Both arrows sit within the outer 18 units that stepAt treats as steppers, so a click on
        // an arrow steps the value.
        drawText (g, utf8 ("\xe2\x80\xb9"), { x + 2.0f, 28.0f, 14.0f, 26.0f }, 15.0f, 0, t.textFaint,
                  juce::Justification::centred, 0.0f);
        drawText (g, utf8 ("\xe2\x80\xba"), { x + w - 16.0f, 28.0f, 14.0f, 26.0f }, 15.0f, 0, t.textFaint,
                  juce::Justification::centred, 0.0f);
    }
}

void TileBar::paintExportTile (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title,
                               const juce::String& subtitle, juce::Colour c)
{
    const auto& t = context->theme;
    g.setColour (c.withAlpha ((juce::uint8) 46));
    // The radius grows with the rectangle, 18 + 4 = 22, so the halo keeps an even width round the
    // corners of the pill.
    g.fillRoundedRectangle (r.expanded (4.0f), 22.0f);

    drawPill (g, r, 18.0f, t, 0.12f);

    g.setColour (c.withAlpha ((juce::uint8) 140));
    // Reduced by half the line width, which keeps the whole 1.5-unit border inside r.
    g.drawRoundedRectangle (r.reduced (0.75f), 18.0f, 1.5f);

    auto icon = iconPath (downloadIcon);
    // At scale 1.25 the icon is 30 units wide, so subtracting 15 centres it: on the MIDI card it
    // starts at 540 + 59 - 15 = 584.
    icon.applyTransform (juce::AffineTransform::scale (1.25f).translated (r.getX() + r.getWidth() / 2.0f - 15.0f, r.getY() + 20.0f));
    g.setColour (c.withAlpha ((juce::uint8) 76));
    g.strokePath (icon, roundStroke (6.0f));
    g.setColour (c);
    g.strokePath (icon, roundStroke (2.0f));

    drawText (g, title, { r.getX(), r.getY() + 58.0f, r.getWidth(), 16.0f }, 12.0f, 1, juce::Colours::white,
              juce::Justification::centred, 3.0f);
    drawText (g, subtitle, { r.getX(), r.getY() + 77.0f, r.getWidth(), 12.0f }, 8.5f, 0, juce::Colour (0x73ffffffu),
              juce::Justification::centred, 0.6f);
}
} // namespace qlui
