/*
 * Draws the inspector's text and level meter for the selected track, reading the session afresh on
 * each paint and changing nothing in it. The two counter methods turn session state into short
 * strings, which paintInspector draws last, after the sound's name, badge, description and meter.
 * The stored track, idea and preset numbers are clamped before they index an array, so an
 * out-of-range value shows the nearest entry.
 */
#include "editor/face/Content.h"
#include "editor/face/paint/ContentPaintSupport.h"
#include "processor/synth/Presets.h"

namespace qlui
{
using namespace facePaint;

juce::String Content::effectsCounterText() const
{
    const auto& s = ui.processor->session;
    const auto& tr = s.tracks[(size_t) juce::jlimit (0, ql::kNumTracks - 1, s.sel)];
    // wid is neutral at 0.5 and counts on either side of it, while the other three count once
    // above 0.01: wid 0.3, dly 0.2, cho 0.005 and rvb 0 give "2 ACTIVOS".
    const int n = (tr.wid != 0.5f ? 1 : 0) + (tr.dly > 0.01f ? 1 : 0) + (tr.cho > 0.01f ? 1 : 0) + (tr.rvb > 0.01f ? 1 : 0);
    return juce::String (n) + " ACTIVOS";
}

juce::String Content::selectionCounterText() const
{
    const auto& s = ui.processor->session;
    const auto& tr = s.tracks[(size_t) juce::jlimit (0, ql::kNumTracks - 1, s.sel)];
    const auto& clip = tr.clips[(size_t) juce::jlimit (0, ql::kNumIdeas - 1, tr.act)];
    int n = 0;
    for (const auto& note : clip.notes)
        n += note.selected ? 1 : 0;
    return juce::String (n) + (n == 1 ? " NOTA" : " NOTAS");
}

void Content::paintInspector (juce::Graphics& g)
{
    const auto& t = ui.theme;
    auto& p = *ui.processor;
    const auto& s = p.session;
    const int sel = juce::jlimit (0, ql::kNumTracks - 1, s.sel);
    const auto& tr = s.tracks[(size_t) sel];

    const int shownIdea = juce::jlimit (0, ql::kNumIdeas - 1, tr.act);
    drawText (g, trackName (sel) + u8 (" \xc2\xb7 IDEA ") + juce::String (shownIdea + 1), { 1400.0f, 104.0f, 156.0f, 14.0f },
              10.0f, 1, t.accentInk, right, 2.4f);

    const bool sample = tr.sound.ssrc == 1;
    const auto& presets = ql::syn::presetList (sel);
    // An empty list has to be caught before the clamp, whose upper bound would otherwise be -1.
    const ql::syn::Preset* preset = presets.empty() ? nullptr
                                                    : &presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, tr.sound.spre)];
    const auto name = sample ? tr.sound.sname : preset != nullptr ? preset->name : juce::String();
    drawName (g, name, { 1304.0f, 146.0f, 170.0f, 22.0f }, 15.0f, 1, juce::Colours::white, left, 0.4f);

    const juce::Colour badge = sample ? juce::Colour (0xff22d39a) : t.accent3;
    // The cast picks the overload of withAlpha that takes 0 to 255; a float would be read as 0 to
    // 1.
    g.setColour (badge.withAlpha ((juce::uint8) 140));
    g.drawRoundedRectangle (1472.0f, 148.0f, 72.0f, 18.0f, 6.0f, 1.0f);
    drawText (g, sample ? "TOLMA LIB" : "QUELD", { 1472.0f, 148.0f, 72.0f, 18.0f }, 8.0f, 1, badge, centred, 1.6f);

    // The literal is split after \xad because the hex escape would otherwise take the following
    // "a" as one more digit.
    const auto description = sample ? u8 ("Librer\xc3\xad" "a TOLMA \xc2\xb7 one-shot afinado")
                                    : preset != nullptr ? preset->description : juce::String();
    drawText (g, description, { 1304.0f, 168.0f, 220.0f, 16.0f }, 10.0f, 0, juce::Colour (0x80ffffff), left, 0.0f);

    drawText (g, u8 ("\xe2\x80\xb9"), { 1272.0f, 142.0f, 26.0f, 44.0f }, 20.0f, 0, juce::Colour (0x99ffffff), centred, 0.0f);
    drawText (g, u8 ("\xe2\x80\xba"), { 1534.0f, 168.0f, 20.0f, 20.0f }, 20.0f, 0, juce::Colour (0x99ffffff), centred, 0.0f);

    // The track's level, -42 dB to 0 dB.
    const float o = juce::jlimit (0.0f, 1.0f, (peakDecibels (p.trackPeak[sel].load()) + 42.0f) / 42.0f);
    // At -21 dB o is 0.5, so segments 0 to 10 light; at 0 dB all 22 do, and at -42 dB or below
    // none.
    for (int i = 0; i < 22; ++i)
    {
        const float x = 1284.0f + 256.0f * (float) i / 22.0f;
        if ((float) i / 22.0f < o)
        {
            g.setColour (t.accent1.withAlpha ((juce::uint8) 0x59));
            // The glow reaches 1.5 past the bar on each side and goes down first, so the bar lies
            // on top.
            g.fillRoundedRectangle (x - 1.5f, 202.5f, 10.636f, 6.0f, 2.0f);
            g.setColour (t.accent1);
        }
        else
        {
            g.setColour (juce::Colour (0x1fffffff));
        }
        g.fillRoundedRectangle (x, 204.0f, 7.636f, 3.0f, 1.5f);
    }

    drawText (g, effectsCounterText(), { 1416.0f, 458.0f, 140.0f, 14.0f }, 10.0f, 1, t.accentInk, right, 2.6f);
    drawText (g, selectionCounterText(), { 1416.0f, 754.0f, 140.0f, 14.0f }, 10.0f, 1, t.accentInk, right, 2.6f);
}
} // namespace qlui
