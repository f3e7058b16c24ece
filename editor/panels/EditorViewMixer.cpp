// The six-strip mixer: fader, meter, pan and the two sends of every track. A gesture leaves
// one undo step at the press and changes the session at every step after it.
#include "editor/panels/EditorView.h"

#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

#include <algorithm>
#include <cmath>

namespace qlui
{
namespace
{
// paintMixer picks the label with the same index it uses for session.tracks, so this order has to
// follow the session's track order.
const char* const stripNames[6] = { "GUITAR", "808 BASS", "DRUMS", "KEYS", "VOCAL CHOPS", "PADS" };
}

// Builds the change without making it: the closure holds copies of its arguments, and
// dragMixerControl hands it to applyEdit. An out-of-range track leaves the session alone. Pan
// snaps to centre below 0.04 either way, and an id that matches none of the tests is written to
// the delay send.
std::function<void (ql::Session&)> EditorView::setMixerValueEdit (int track, int id, float value)
{
    return [track, id, value] (ql::Session& s)
    {
        if (track < 0 || track >= ql::kNumTracks)
            return;
        auto& t = s.tracks[(size_t) track];
        // Rounds to a tenth of a dB, as faderText shows it. For example, -0.04 gives -0.4, which
        // rounds to -0.0 and stays so after the division; adding +0.0 turns it into plain 0.
        if (id == dragFader)
            t.vol = std::round (value * 10.0f) / 10.0f + 0.0f; // no "-0.0 dB"
        else if (id == dragPan)
            t.pan = std::abs (value) < 0.04f ? 0.0f : value;
        else if (id == dragReverbSend)
            t.rvb = value;
        else
            t.dly = value;
    };
}

// The one source of positions for drawing, hit tests, dragging and meter repaints, so they move
// together. At a width of 960, strip 1 starts at 166 and is 148 wide; f is 234, which puts the 4
// pixel fader track (f + 4) on the strip's centre at 240. The track runs down from y = 40 for g
// pixels, and e and k are the left edge and width of the pan and send area.
EditorView::MixerGeometry EditorView::mixerGeometry (int i) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    MixerGeometry m;
    m.strip = { (float) i * w / 6.0f + 6.0f, 10.0f, w / 6.0f - 12.0f, h - 20.0f };
    m.f = m.strip.getX() + (w / 6.0f - 12.0f) / 2.0f - 6.0f;
    m.g = h - 166.0f;
    m.e = (float) i * w / 6.0f + 16.0f;
    m.k = w / 6.0f - 32.0f;
    return m;
}

// Gives -1 in the 12 pixel gaps between strips and in the 10 pixel margins above and below them.
int EditorView::mixerStripAt (juce::Point<float> p) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    for (int i = 0; i < 6; ++i)
    {
        const auto m = mixerGeometry (i);
        if (p.x >= m.strip.getX() && p.x < m.strip.getX() + w / 6.0f - 12.0f && p.y >= 10.0f && p.y < h - 10.0f)
            return i;
    }
    return -1;
}

int EditorView::mixerControlAt (int i, juce::Point<float> p) const
{
    const float h = (float) getHeight();
    const auto m = mixerGeometry (i);
    const float x = p.x, y = p.y;
    const bool inInner = x >= m.e && x < m.e + std::max (m.k, 0.0f);
    // Reaches 8 pixels past both ends of the track, so the knob can still be grabbed at its
    // extremes.
    if (x >= m.f - 14.0f && x < m.f + 26.0f && y >= 32.0f && y < 32.0f + std::max (h - 150.0f, 0.0f))
        return dragFader;
    if (inInner && y >= h - 94.0f && y < h - 72.0f)
        return dragPan;
    if (inInner && y >= h - 70.0f && y < h - 54.0f)
        return dragReverbSend;
    // The two send zones overlap from h - 56 to h - 54; the reverb test comes first and takes
    // those rows.
    if (inInner && y >= h - 56.0f && y < h - 40.0f)
        return dragDelaySend;
    return dragNone;
}

void EditorView::paintMixer (juce::Graphics& g)
{
    const auto* p = ctx->processor;
    const auto& theme = ctx->theme;
    const float h = (float) getHeight();
    const int sel = p->session.sel;

    for (int i = 0; i < 6; ++i)
    {
        const auto& t = p->session.tracks[(size_t) i];
        const auto m = mixerGeometry (i);
        const bool selected = i == sel;

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 20 : 8)));
        g.fillRoundedRectangle (m.strip, 10.0f);

        g.setColour (selected ? theme.accent3 : juce::Colour (0xccffffffu));
        zep::drawTrackedText (g, stripNames[i], { m.strip.getX(), 16.0f, m.strip.getWidth(), 14.0f },
                              zep::font (8.5f, 2), 1.2f, juce::Justification::centred);

        // Fader.
        const float f = m.f, gl = m.g;
        g.setColour (juce::Colour (0x1fffffffu));
        g.fillRoundedRectangle (juce::Rectangle<float> (f + 4.0f, 40.0f, 4.0f, gl), 2.0f);
        // Maps -36 dB to 0 and +6 dB to 1, so 0 dB sits at 36 / 42, about 0.86. dragMixerControl
        // inverts this, and both must change together or the knob leaves the pointer.
        const float level = juce::jlimit (0.0f, 1.0f, (t.vol + 36.0f) / 42.0f);
        const float tau = 40.0f + gl - gl * level;
        // The gradient spans the whole track rather than the filled part, so a given height keeps
        // its colour at any level.
        juce::ColourGradient fill (theme.accent2, 0.0f, 40.0f + gl, theme.accent3, 0.0f, 40.0f, false);
        fill.addColour (0.6, theme.accent1);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (juce::Rectangle<float> (f + 4.0f, tau, 4.0f, 40.0f + gl - tau), 2.0f);
        g.setColour (juce::Colour (0xffe9edf2u));
        g.fillRoundedRectangle (juce::Rectangle<float> (f - 7.0f, tau - 6.0f, 26.0f, 12.0f), 4.0f);
        drawText (g, faderText (t.vol), { m.strip.getX(), 44.0f + gl, m.strip.getWidth(), 14.0f },
                  9.0f, 1, juce::Colour (0xb3ffffffu), juce::Justification::centred, 0.0f);

        // Meter track; the fill is drawn live over the cached picture.
        g.setColour (juce::Colour (0x14ffffffu));
        g.fillRect (juce::Rectangle<float> (f + 22.0f, 40.0f, 4.0f, gl));

        // Pan.
        const float L = h - 88.0f;
        g.setColour (juce::Colour (0x1fffffffu));
        g.fillRoundedRectangle (juce::Rectangle<float> (m.e, L + 3.5f, m.k, 3.0f), 1.5f);
        g.setColour (theme.accent3);
        // Pan -1 to 1 runs over the full width k: with k = 128, a pan of 0.5 puts the dot 64 + 32
        // = 96 pixels right of e.
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ m.e + m.k / 2.0f + m.k * t.pan / 2.0f, L + 5.0f }));
        g.setColour (juce::Colour (0x66ffffffu));
        zep::drawTrackedText (g, "PAN", { m.e, L - 11.0f, m.k, 10.0f }, zep::font (7.0f, 1), 1.4f,
                              juce::Justification::centred);

        // Sends.
        const float sendW = std::max (m.k - 24.0f, 0.0f);
        const struct { const char* label; float value; float y; } sends[2] = {
            { "REV", t.rvb, h - 66.0f }, { "DLY", t.dly, h - 52.0f } };
        for (const auto& s : sends)
        {
            g.setColour (juce::Colour (0x1fffffffu));
            g.fillRoundedRectangle (juce::Rectangle<float> (m.e + 24.0f, s.y, sendW, 8.0f), 3.0f);
            g.setColour (theme.accent1);
            g.fillRoundedRectangle (juce::Rectangle<float> (m.e + 24.0f, s.y, std::max (sendW * s.value, 0.0f), 8.0f), 3.0f);
            drawText (g, s.label, { m.e, s.y - 3.0f, 22.0f, 14.0f }, 7.0f, 1, juce::Colour (0x80ffffffu),
                      juce::Justification::centredLeft, 0.8f);
        }
    }
}

// Maps -48 dB to 0 and full scale to 1: a peak of 0.5 is about -6 dB and gives about 0.87. Zero
// never reaches the logarithm, and peaks above 1 stay at 1.
float EditorView::meterLevel (float peak)
{
    const float d = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -60.0f) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (d + 48.0f) / 48.0f);
}

void EditorView::paintMixerMeters (juce::Graphics& g)
{
    const auto* p = ctx->processor;
    g.setColour (ctx->theme.accent1);
    for (int i = 0; i < 6; ++i)
    {
        const auto m = mixerGeometry (i);
        const float mu = meterLevel (p->trackPeak[i].load (std::memory_order_relaxed));
        if (mu > 0.0f)
            g.fillRect (juce::Rectangle<float> (m.f + 22.0f, 40.0f + m.g - m.g * mu, 4.0f, m.g * mu));
    }
}

juce::Rectangle<int> EditorView::mixerMeterArea (int strip) const
{
    // The column the fill can cover, with its antialiased edges.
    const auto m = mixerGeometry (strip);
    return juce::Rectangle<float> (m.f + 22.0f, 40.0f, 4.0f, m.g).getSmallestIntegerContainer().expanded (1);
}

// Returns the areas whose level differs from the one last reported. mixerPlaying allows one more
// pass after playback stops, so the last change is still reported.
juce::RectangleList<int> EditorView::movedMixerMeters()
{
    // Only the meter fills move under the mixer's picture while it plays.
    juce::RectangleList<int> moved;
    const auto* p = ctx->processor;
    const bool playing = p->playing.load();
    if (playing || mixerPlaying)
    {
        for (int i = 0; i < ql::kNumTracks; ++i)
        {
            const float mu = meterLevel (p->trackPeak[i].load (std::memory_order_relaxed));
            // Levels are clamped, so a silent track compares equal at exactly 0 and costs no
            // repaint. The -1 stored at a stop lies outside meterLevel's range and therefore
            // always differs.
            if (mu != shownMixerMeters[i])
            {
                shownMixerMeters[i] = mu;
                moved.add (mixerMeterArea (i));
            }
        }
    }
    if (! playing)
        std::fill (std::begin (shownMixerMeters), std::end (shownMixerMeters), -1.0f); // the next start repaints all
    // Has to follow the test above, which needs the state of the previous call.
    mixerPlaying = playing;
    return moved;
}

juce::String EditorView::faderText (float vol)
{
    return juce::String (vol, 1) + " dB";
}

void EditorView::mixerMouseDown (const juce::MouseEvent& e)
{
    const int i = mixerStripAt (e.position);
    if (i < 0)
        return;

    mixerStrip = i;
    auto* p = ctx->processor;
    // Comes before both the selection and the first value change, so the step holds the state from
    // before the press. A press outside the strips has already returned.
    p->pushUndo();

    dragMode = mixerControlAt (i, e.position);
    if (dragMode == dragNone)
    {
        p->selectTrack (i);
        if (ctx->onChange)
            ctx->onChange();
        return;
    }
    // The press itself sets the value, so the control jumps to the pointer before any movement.
    dragMixerControl (e);
}

void EditorView::dragMixerControl (const juce::MouseEvent& e)
{
    // Compares enum order: every mixer control must stay at or above dragFader to be draggable.
    if (mixerStrip < 0 || dragMode < dragFader)
        return;

    // Uses the strip that was pressed, not the one under the pointer, so a drag that wanders off
    // keeps its control and the limits below hold the value in range.
    const auto m = mixerGeometry (mixerStrip);
    const float x = e.position.x, y = e.position.y;
    float value = 0.0f;
    switch (dragMode)
    {
        case dragFader:
            // With g = 234, y = 40 gives +6 dB, y = 157 gives -15 dB and y = 274 gives -36 dB.
            value = juce::jlimit (0.0f, 1.0f, (m.g + 40.0f - y) / m.g) * 42.0f - 36.0f;
            break;
        case dragPan:
            value = juce::jlimit (-1.0f, 1.0f, (x - (m.e + m.k / 2.0f)) / (m.k / 2.0f));
            break;
        default:
        {
            const float span = std::max (m.k - 24.0f, 0.0f);
            // The bar starts after the 24 pixel label column, as painted. A strip too narrow for a
            // bar gives 0 instead of dividing by zero.
            value = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - (m.e + 24.0f)) / span) : 0.0f;
            break;
        }
    }

    ctx->processor->applyEdit (setMixerValueEdit (mixerStrip, dragMode, value), false);
    // computeCacheKey includes this count while dragging is set, so each step then yields a new
    // key.
    ++dragSerial;
    repaint();
}

void EditorView::mixerMouseDrag (const juce::MouseEvent& e)
{
    dragMixerControl (e);
}

// Ends the gesture before calling onChange, which the drag steps here leave to the release.
void EditorView::mixerMouseUp (const juce::MouseEvent&)
{
    dragMode = dragNone;
    mixerStrip = -1;
    // A release over an empty idea ends no gesture: the view ignores its mouse.
    if (currentClip (*ctx->processor).used && ctx->onChange)
        ctx->onChange();
}

void EditorView::mixerDoubleClick (const juce::MouseEvent&)
{
    // A double click is two presses to the mixer; nothing more.
}

void EditorView::mixerMouseWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // The wheel scrolls only the piano roll.
}
} // namespace qlui
