/*
 * Paints the bottom strip of the window and the master level meters. paintFooter draws the
 * playback status, the summary built by footerSummaryText, the version and the gain readout from
 * masterValueText. paintMasterMeter turns the two master peaks into levels from 0 to 1, then draws
 * one tick column per channel and a row of bars for the louder one. The values are read from the
 * processor while painting, and nothing here writes to it.
 */
#include "editor/face/Content.h"
#include "editor/face/paint/ContentPaintSupport.h"

namespace qlui
{
using namespace facePaint;

namespace
{
const char* const chordRoots[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::String chordName (const ql::Chord& c)
{
    // The double modulo keeps the index in 0 to 11 for negative roots too: -1 gives -1, then 11,
    // so "B". A quality other than 1 or 2 adds no suffix.
    return juce::String (chordRoots[((c.root % 12) + 12) % 12]) + (c.quality == 1 ? "m" : c.quality == 2 ? "dim" : "");
}
} // namespace

juce::String Content::footerSummaryText() const
{
    auto& p = *ui.processor;
    // Upper case is applied to the key name alone, so chord names added below keep their small "m"
    // and "dim".
    auto text = keyName (p.getEffectiveRoot(), p.getEffectiveMinor()).toUpperCase()
                + u8 (" \xc2\xb7 ") + juce::String (juce::roundToInt (p.getEffectiveBpm())) + " BPM";
    const auto& chords = p.session.chords;
    if (! chords.empty())
    {
        juce::StringArray names;
        // At most four chords are named; later ones are left out without a mark.
        for (size_t i = 0; i < chords.size() && i < 4; ++i)
            names.add (chordName (chords[i]));
        text << u8 (" \xc2\xb7 ") << names.joinIntoString (u8 (" \xe2\x80\x93 "));
    }
    return text;
}

juce::String Content::masterValueText() const
{
    float gain = 0.0f;
    if (auto* v = ui.processor->parameters.getRawParameterValue ("master"))
        gain = v->load();
    // Values that would round to 0.0 become exactly zero, so -0.04 reads "0.0 dB" and not a signed
    // zero.
    if (std::abs (gain) < 0.05f)
        gain = 0.0f;
    // The sign is chosen apart from the digits so that a true minus character is shown; the number
    // itself is printed from its absolute value.
    const juce::String sign = gain < 0.0f ? u8 ("\xe2\x88\x92") : gain > 0.0f ? juce::String ("+") : juce::String();
    return sign + juce::String (std::abs (gain), 1) + " dB";
}

void Content::paintFooter (juce::Graphics& g)
{
    auto& p = *ui.processor;
    const float w = (float) ui.designWidth;

    drawText (g, u8 ("\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"), { 30.0f, 940.0f, 30.0f, 40.0f }, 16.0f, 0, juce::Colour (0xff666b75), left, 2.0f);

    const bool input = p.isInputActive();
    // Active input takes precedence over playback in the label, while either one turns the dot and
    // text green.
    const bool active = input || p.playing.load();
    const juce::Colour green (0xff22d39a);
    drawGlowDot (g, { 76.0f, 961.0f }, active ? green : juce::Colour (0xff555a63), 3.5f);
    drawText (g, input ? "ESCUCHANDO DAW" : p.playing.load() ? "SINCRONIZADO CON DAW" : "LISTO",
              { 88.0f, 940.0f, 220.0f, 40.0f }, 9.5f, 1, active ? green : juce::Colour (0xff8d939d), left, 2.6f);

    drawText (g, footerSummaryText(), { 300.0f, 940.0f, 440.0f, 40.0f }, 10.5f, 0, juce::Colour (0xffa7adb8), left, 1.6f);

    drawText (g, "QUELD v" JucePlugin_VersionString, { (ui.wide ? 80.0f : -10.0f) + w / 2.0f, 940.0f, 230.0f, 40.0f },
              9.0f, 1, juce::Colour (0xff5d636d), left, 1.8f);

    drawText (g, "GAIN", { w - 330.0f, 940.0f, 40.0f, 40.0f }, 9.5f, 1, juce::Colour (0xff7d838e), left, 2.6f);
    drawText (g, masterValueText(), { w - 286.0f, 940.0f, 66.0f, 40.0f }, 11.5f, 1, juce::Colour (0xffd7dbe2), left, 0.0f);
}

void Content::paintMasterMeter (juce::Graphics& g)
{
    auto& p = *ui.processor;
    const float w = (float) ui.designWidth;

    float level[2];
    // Maps -48 dB to 0 and 0 dB to 1: -12 dB gives 36 / 48 = 0.75. The -60 dB floor for silence
    // falls below the range and is clamped to 0.
    for (int c = 0; c < 2; ++c)
        level[c] = juce::jlimit (0.0f, 1.0f, (peakDecibels (p.masterPeak[c].load()) + 48.0f) / 48.0f);

    const juce::Rectangle<float> rails[2] = { { 390.0f, 434.0f, 16.0f, 314.0f }, { 1202.0f, 434.0f, 16.0f, 314.0f } };
    for (int c = 0; c < 2; ++c)
    {
        const auto& r = rails[c];
        const float m = juce::jmax (r.getHeight() - 12.0f, 0.0f);
        // With a height of 314, m is 302 and 50 ticks fit at a pitch of 6.
        const int n = (int) (m / 6.0f);
        for (int j = 0; j < n; ++j)
        {
            // Tick 0 is the lowest. The strict comparison leaves the column dark at level 0; at
            // 0.75 ticks 0 to 37 light.
            g.setColour ((float) j / (float) n < level[c] ? juce::Colours::white : juce::Colour (0x1fffffff));
            g.fillRect (juce::Rectangle<float> (r.getX() + 4.0f, r.getY() + 6.0f + m - 6.0f * (float) (j + 1),
                                                juce::jmax (r.getWidth() - 8.0f, 0.0f), 2.0f));
        }
    }

    const float both = juce::jmax (level[0], level[1]);
    for (int i = 0; i < 26; ++i)
    {
        juce::Colour c (0x1fffffff);
        // Colour follows the bar's position, not the level: bars 19 to 22 need more than about
        // -12.9 dB, bars 23 to 25 more than about -5.5 dB.
        if (both > (float) i / 26.0f)
            c = i < 19 ? juce::Colour (0xffe6e9ee) : i < 23 ? ui.theme.accent3 : juce::Colour (0xffff3b3b);
        g.setColour (c);
        // The pitch is 164 / 26, so the 26 bars share 164 units starting 208 from the right edge.
        g.fillRoundedRectangle (w - 208.0f + 6.3076925f * (float) i, 954.0f, 2.2f, 14.0f, 1.0f);
    }
}
} // namespace qlui
