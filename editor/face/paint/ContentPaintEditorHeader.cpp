/*
 * Paints the editor's header strip and builds the caption, play position and loop length shown in
 * it. All three texts depend on currentIdea, which picks the clip from the session's selected
 * track and that track's active idea. Position and length both combine loopBeats with the
 * effective tempo, so they describe the same loop. The text methods change no state and can be
 * called apart from painting.
 */
#include "editor/face/Content.h"
#include "editor/face/ContentHitTest.h"
#include "editor/face/paint/ContentPaintSupport.h"

#include <cmath>

namespace qlui
{
using namespace facePaint;

namespace
{
// Both indices are clamped, so a stray selection such as -1 falls back to the first entry and not
// outside the arrays. The result refers into the session passed in and must not outlive it.
const ql::Clip& currentIdea (const ql::Session& s)
{
    const auto& track = s.tracks[(size_t) juce::jlimit (0, ql::kNumTracks - 1, s.sel)];
    return track.clips[(size_t) juce::jlimit (0, ql::kNumIdeas - 1, track.act)];
}

// Counts four beats to each bar, so a 4 bar idea lasts 16 beats.
double loopBeats (const ql::Session& s)
{
    return (double) currentIdea (s).bars * 4.0;
}
} // namespace

juce::String Content::editorCaptionText() const
{
    const auto& s = ui.processor->session;
    const int sel = juce::jlimit (0, ql::kNumTracks - 1, s.sel);
    const auto& clip = currentIdea (s);
    // The idea shown: act clamped as currentIdea does.
    const int shown = juce::jlimit (0, ql::kNumIdeas - 1, s.tracks[(size_t) sel].act);
    auto text = trackName (sel) + u8 (" \xc2\xb7 Idea ") + juce::String (shown + 1);
    if (clip.used)
    {
        text << u8 (" \xc2\xb7 ") << clip.name;
        // Mode 1 reports the clip's edit.sl value; the other modes report the number of notes.
        if (ui.mode == 1)
            text << u8 (" \xc2\xb7 ") << juce::String (clip.edit.sl) << " cortes";
        else
            text << u8 (" \xc2\xb7 ") << juce::String ((int) clip.notes.size()) << " notas";
    }
    else
    {
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // final a would be read as part of it.
        text << u8 (" \xc2\xb7 vac\xc3\xad" "a");
    }
    return text;
}

juce::String Content::timeDisplayText() const
{
    auto& p = *ui.processor;
    const double bpm = p.getEffectiveBpm();
    const double len = loopBeats (p.session);
    double t = 0.0;
    // Wraps the running beat into the loop, then converts it to seconds: beat 18.5 in a 16 beat
    // loop at 120 BPM is beat 2.5, or 1.25 s. The guards avoid a zero divisor in both steps, and a
    // stopped transport shows zero.
    if (p.playing.load() && len > 0.0 && bpm > 0.0)
        t = std::fmod (p.beatPosition.load(), len) * 60.0 / bpm;
    // Rounded to the tenth before the split, so 59.96 s reads 01:00.0, never 00:60.0.
    const auto tenths = (long long) std::round (t * 10.0);
    // 600 tenths make a minute. The width of 4 counts the decimal point, so 1.3 is padded to 01.3.
    return juce::String::formatted ("%02d:%04.1f", (int) (tenths / 600), (double) (tenths % 600) / 10.0);
}

juce::String Content::loopLengthText() const
{
    auto& p = *ui.processor;
    const double bpm = p.getEffectiveBpm();
    // Plain seconds with one decimal, not minutes: 16 beats at 120 BPM gives "/ 8.0". A tempo of
    // zero or less gives "/ 0.0".
    return "/ " + juce::String (bpm > 0.0 ? loopBeats (p.session) * 60.0 / bpm : 0.0, 1);
}

void Content::paintEditorHeader (juce::Graphics& g)
{
    const auto& t = ui.theme;
    auto& p = *ui.processor;

    const char* names[3] = { "PIANO ROLL", "AUDIO", "MIXER" };
    for (int i = 0; i < 3; ++i)
    {
        const auto r = modeTabArea (i);
        const float x = r.getX(), w = r.getWidth();
        if (i == ui.mode)
        {
            // The halo must precede the tab, which covers its middle and leaves a 4 unit margin at
            // the sides.
            g.setColour (t.accent1.withAlpha ((juce::uint8) 46));
            g.fillRoundedRectangle (x - 4.0f, 380.0f, juce::jmax (w + 8.0f, 0.0f), 36.0f, 14.0f);
            g.setGradientFill (juce::ColourGradient (t.accent1, x, 0.0f, t.accent2, x + w, 0.0f, false));
            g.fillRoundedRectangle (r, 10.0f);
            g.setColour (juce::Colour (0x55ffffff));
            g.drawLine (x + 10.0f, 385.0f, x + w - 10.0f, 385.0f, 1.0f);
        }
        else
        {
            drawCard (g, r, 10.0f, t, false, false);
        }
        drawText (g, names[i], r, 10.5f, 1, i == ui.mode ? juce::Colours::white : t.textDim, centred, 1.6f);
    }

    drawName (g, editorCaptionText(), { 664.0f, 384.0f, 280.0f, 28.0f }, 11.0f, 0, t.textDim, left, 0.4f);

    // Play button.
    const bool running = p.internalTransport.load();
    // The button follows internalTransport, whereas the time display follows playing, so the two
    // can differ.
    drawCard (g, { 948.0f, 381.0f, 34.0f, 34.0f }, 17.0f, t, running, false);
    g.setColour (t.accent1);
    if (running)
        g.fillRect (juce::Rectangle<float> (960.0f, 393.0f, 10.0f, 10.0f));
    else
    {
        juce::Path tri;
        tri.addTriangle (961.0f, 392.0f, 961.0f, 404.0f, 971.0f, 398.0f);
        g.fillPath (tri);
    }

    // Solo / loop toggle.
    const bool solo = p.soloSelectedTrack.load();
    const juce::Rectangle<float> soloR { 990.0f, 383.0f, 86.0f, 30.0f };
    drawCard (g, soloR, 10.0f, t, solo, false);
    drawText (g, solo ? u8 ("\xe2\x9f\xb2 SOLO") : u8 ("\xe2\x9f\xb2 LOOP"), soloR, 10.5f, 1, solo ? t.accentInk : t.text, centred, 1.4f);

    // Time display.
    g.setColour (juce::Colour (0xff0b0a10));
    g.fillRoundedRectangle (1084.0f, 382.0f, 130.0f, 32.0f, 10.0f);
    drawText (g, timeDisplayText(), { 1096.0f, 382.0f, 70.0f, 32.0f }, 12.0f, 1, juce::Colours::white, left, 1.2f);
    drawText (g, loopLengthText(), { 1158.0f, 382.0f, 52.0f, 32.0f }, 12.0f, 1, juce::Colour (0x59ffffff), left, 0.6f);
}
} // namespace qlui
