// The track grid's painting: cards, idea cells with their note previews, drag tiles, mute and solo.
#include "editor/panels/TrackGrid.h"
#include "editor/panels/VisibleNotes.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

#include <algorithm>
#include <cmath>

namespace qlui
{
namespace
{
// Indexed by row, so the order must follow the session's tracks and there must be at least
// kNumTracks names.
const char* const kTrackNames[] = { "GUITAR", "808 BASS", "DRUMS", "KEYS", "VOCAL CHOPS", "PADS" };

// The cast picks JUCE's 0 to 255 overload of withAlpha rather than the 0 to 1 float one: 0x40 is
// about a quarter opaque. The colour's own alpha is replaced, not multiplied.
juce::Colour withAlphaByte (juce::Colour c, int a)
{
    return c.withAlpha ((juce::uint8) a);
}

// Must agree with rowAt, or clicks would land beside the drawn rows.
float rowTop (int t)
{
    return 40.0f + 35.0f * (float) t;
}
}

// Skips whole rows outside the clip, then tests each idea cell on its own. The card, drag tiles,
// mute and solo are drawn for any row that is reached.
void TrackGrid::paint (juce::Graphics& g)
{
    const auto* p = context->processor;
    const auto& s = p->session;
    const auto& theme = context->theme;

    // The timer repaints only the cells whose play head moved: the rest is skipped.
    const auto clip = g.getClipBounds();
    auto reaches = [&clip] (float x, float y, float w, float h)
    {
        // The margin of 6 covers the selected cell's glow, which extends 4 pixels past the cell.
        // It also brings in neighbours: a repaint of cell 0 spans x 165 to 293, and cell 1 with
        // its margin starts at 288, so both are painted.
        return clip.intersects (juce::Rectangle<float> (x - 6.0f, y - 6.0f, w + 12.0f, h + 12.0f).getSmallestIntegerContainer());
    };

    for (int t = 0; t < ql::kNumTracks; ++t)
    {
        const float y = rowTop (t);
        if (! reaches (0.0f, y, (float) getWidth(), 28.0f))
            continue;
        const auto& track = s.tracks[(size_t) t];
        const bool selected = t == s.sel;
        // Clamped the same way as in renderArmedTile, so the label and the tiles' brightness
        // describe the clip that an export would take.
        const auto& active = track.clips[(size_t) juce::jlimit (0, ql::kNumIdeas - 1, track.act)];

        drawCard (g, { 14.0f, y, 150.0f, 28.0f }, 9.0f, theme, selected, false);

        // The dot lights up when any idea of the track holds a clip, not just the active one.
        const bool anyUsed = std::any_of (track.clips.begin(), track.clips.end(), [] (const ql::Clip& c) { return c.used; });
        if (anyUsed)
        {
            g.setColour (withAlphaByte (theme.accent1, 0x40));
            g.fillEllipse (20.6f, y + 7.6f, 12.8f, 12.8f);
            g.setColour (theme.accent1);
            g.fillEllipse (23.8f, y + 10.8f, 6.4f, 6.4f);
            g.setColour (juce::Colour (0xccffffff));
            g.fillEllipse (24.92f, y + 11.92f, 2.56f, 2.56f);
        }
        else
        {
            g.setColour (theme.textFaint);
            g.fillEllipse (24.0f, y + 11.0f, 6.0f, 6.0f);
        }

        drawText (g, kTrackNames[t], { 38.0f, y, 126.0f, 28.0f }, 10.0f, 1, selected ? theme.accentInk : theme.text,
                  juce::Justification::centredLeft, 1.2f);
        // An empty active idea reads MIDI, whatever its audio flag says.
        drawText (g, active.used && active.edit.aon ? "AUDIO" : "MIDI", { 14.0f, y, 142.0f, 28.0f }, 7.5f, 1,
                  theme.textDim, juce::Justification::centredRight, 1.4f);

        for (int j = 0; j < ql::kNumIdeas; ++j)
            if (reaches (170.0f + 124.0f * (float) j, y, 118.0f, 28.0f))
                paintCell (g, t, j);

        // Dims the tile text only; mouseDown arms the tile whether or not the idea is used.
        const float tileAlpha = active.used ? 1.0f : 0.4f;
        drawCard (g, { 668.0f, y, 58.0f, 28.0f }, 8.0f, theme, false, hover == t * 10 + 1);
        drawText (g, juce::String::fromUTF8 ("\xe2\x87\xb2 MIDI"), { 668.0f, y, 58.0f, 28.0f }, 9.5f, 1,
                  theme.accentInk.withAlpha (tileAlpha), juce::Justification::centred, 0.8f);

        auto wavColour = theme.accent2;
        // A light theme gets a darker shade, each channel cut to five sixths and truncated: 100
        // becomes 83.
        if (! theme.dark)
            wavColour = juce::Colour ((juce::uint8) (wavColour.getRed() * 0.8333333f),
                                      (juce::uint8) (wavColour.getGreen() * 0.8333333f),
                                      (juce::uint8) (wavColour.getBlue() * 0.8333333f), wavColour.getAlpha());
        drawCard (g, { 732.0f, y, 54.0f, 28.0f }, 8.0f, theme, false, hover == t * 10 + 2);
        drawText (g, juce::String::fromUTF8 ("\xe2\x87\xb2 WAV"), { 732.0f, y, 54.0f, 28.0f }, 9.5f, 1,
                  wavColour.withAlpha (tileAlpha), juce::Justification::centred, 0.8f);

        drawCard (g, { 794.0f, y, 26.0f, 28.0f }, 8.0f, theme, track.mute, false);
        drawText (g, "M", { 794.0f, y, 26.0f, 28.0f }, 10.0f, 1, track.mute ? theme.accentInk : theme.text,
                  juce::Justification::centred, 0.0f);
        drawCard (g, { 824.0f, y, 26.0f, 28.0f }, 8.0f, theme, track.solo, false);
        drawText (g, "S", { 824.0f, y, 26.0f, 28.0f }, 10.0f, 1, track.solo ? theme.accentInk : theme.text,
                  juce::Justification::centred, 0.0f);
    }
}

// Layers matter here: glow, background, notes, play head, then the outline on top. Both indices
// are used as subscripts unchecked, so callers must pass valid ones.
void TrackGrid::paintCell (juce::Graphics& g, int t, int j)
{
    const auto* p = context->processor;
    const auto& s = p->session;
    const auto& theme = context->theme;
    const auto& track = s.tracks[(size_t) t];
    const auto& clip = track.clips[(size_t) j];
    const float x = 170.0f + 124.0f * (float) j;
    const float y = rowTop (t);
    const juce::Rectangle<float> cell (x, y, 118.0f, 28.0f);
    // Every track has an active idea, but only that of the selected track counts as current.
    const bool current = t == s.sel && j == track.act;

    if (! clip.used)
    {
        if (current)
        {
            g.setColour (withAlphaByte (theme.accent1, 20));
            g.fillRoundedRectangle (cell, 8.0f);
            g.setColour (withAlphaByte (theme.accent1, 140));
            // Insetting by half the 1.5 pixel stroke keeps the outline inside the cell.
            g.drawRoundedRectangle (cell.reduced (0.75f), 8.0f, 1.5f);
            drawText (g, juce::String::fromUTF8 ("\xe2\x9a\xa1 KINDRA"), cell, 8.5f, 2, theme.accentInk,
                      juce::Justification::centred, 1.0f);
        }
        else
        {
            g.setColour (juce::Colour (theme.dark ? 0x12ffffffu : 0x1f1e2d3cu));
            g.drawRoundedRectangle (cell.reduced (0.75f), 8.0f, 1.5f);
            drawText (g, juce::String::fromUTF8 ("V A C \xc3\x8d O"), cell, 8.0f, 1, theme.textFaint,
                      juce::Justification::centred, 0.0f);
        }
        // Leaves before saveState, so there is nothing to restore on this path.
        return;
    }

    if (current)
    {
        // Has to come before the clip is reduced to the cell, which would cut off the 4 pixels
        // that extend outside it.
        g.setColour (withAlphaByte (theme.accent1, 0x40));
        g.fillRoundedRectangle ({ x - 4.0f, y - 4.0f, 126.0f, 36.0f }, 11.0f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff13111a), 0.0f, y, juce::Colour (0xff08080b), 0.0f, y + 28.0f, false));
    g.fillRoundedRectangle (cell, 8.0f);

    // Paired with the restoreState at the end; a return in between would leave the next cells
    // clipped to this one.
    g.saveState();
    g.reduceClipRegion (cell.toNearestInt());

    // Length in beats at four to the bar. A length of zero skips both notes and play head, which
    // divide by it.
    const double L = clip.bars * 4.0;
    if (L > 0.0)
    {
        // Draws in the grid's coordinates into whichever context it is given, the window's or a
        // picture's. Whatever it reads that can change must also be listed in the picture's inputs
        // below.
        auto paintNotes = [&] (juce::Graphics& ng)
        {
            // Only the notes that reach into the cell are painted (with a few pixels of margin).
            const NoteSearch search (clip.notes);
            // Beats per pixel, as the clip's length is spread over 110 pixels starting 4 inside
            // the cell. The search range of -7 to 116 pixels thus runs from 3 left of the cell to
            // 2 past its right edge.
            const double pixel = L / 110.0;
            if (t == 2)
            {
                const auto shown = search.starting (-7.0 * pixel, 116.0 * pixel);
                for (size_t i = shown.begin; i < shown.end; ++i)
                {
                    const auto& n = clip.notes[i];
                    const float nx = x + 4.0f + (float) (n.start / L) * 110.0f;
                    // Quiet hits stay visible: velocity 0 still gives 0.4, and 0.5 gives 0.7.
                    const float a = juce::jlimit (0.0f, 1.0f, n.velocity * 0.6f + 0.4f);
                    // Pitch chooses one of three lanes: 36 at the bottom, 38 and 39 in the middle,
                    // everything else at the top.
                    if (n.pitch == 36)
                    {
                        ng.setColour (theme.accent1.withAlpha (a));
                        ng.fillRect (juce::Rectangle<float> (nx, y + 20.0f, 1.6f, 3.0f));
                    }
                    else if (n.pitch == 38 || n.pitch == 39)
                    {
                        ng.setColour (theme.accent2.withAlpha (a));
                        ng.fillRect (juce::Rectangle<float> (nx, y + 13.0f, 1.6f, 2.0f));
                    }
                    else
                    {
                        ng.setColour (theme.accent3.withAlpha (a));
                        ng.fillRect (juce::Rectangle<float> (nx, y + 5.0f, 1.6f, 2.0f));
                    }
                }
            }
            else if (clip.edit.aon || t == 4)
            {
                // An envelope of the notes, cheap enough to repaint on every tick.
                juce::ColourGradient grad (theme.accent2, 0.0f, y + 4.0f, theme.accent3, 0.0f, y + 24.0f, false);
                grad.addColour (0.5, theme.accent1);
                ng.setGradientFill (grad);
                // Samples the clip at 54 evenly spaced beats, one bar every 2 pixels. With 16
                // beats, bar 27 stands for beat 8.
                for (int i = 0; i < 54; ++i)
                {
                    const double wb = i / 54.0 * L;
                    double u = 0.0;
                    search.forEachReaching (wb - 0.3, wb, [&] (size_t k)
                    {
                        const auto& n = clip.notes[k];
                        // A note counts from its start until 0.3 beats after its end, hence the
                        // search beginning at wb - 0.3. The loudest note wins rather than the sum,
                        // and each decays from its start: at full velocity, one beat in, it gives
                        // about 0.3.
                        if (n.start <= wb && wb < n.start + n.length + 0.3)
                            u = std::max (u, std::exp (-1.2 * (wb - n.start)) * n.velocity);
                    });
                    // The sine varies the heights by index alone, so the shape is the same at each
                    // repaint. Silence leaves 2 pixels; bar 0 at level 1 is 0.6 * 20 + 2 = 14, and
                    // no bar passes 22 at that level.
                    const float bh = (float) ((std::abs (std::sin (1.7 * i)) * 0.4 + 0.6) * u * 20.0 + 2.0);
                    ng.fillRect (juce::Rectangle<float> (x + 5.0f + 2.0f * (float) i, y + 14.0f - bh / 2.0f, 1.1f, bh));
                }
            }
            else
            {
                // The pitch range comes from all notes, not only the visible ones. Without notes
                // lo stays above hi, but the minimum range below still applies and nothing is
                // drawn.
                int lo = 127, hi = 0;
                for (const auto& n : clip.notes)
                {
                    lo = std::min (lo, n.pitch);
                    hi = std::max (hi, n.pitch);
                }
                // At least 6 semitones, which avoids a division by zero when all notes share a
                // pitch and keeps small intervals from filling the cell. For 60 to 72 the range is
                // 12, so pitch 66 sits 9 pixels above the lowest.
                const float range = (float) std::max (hi - lo, 6);
                ng.setColour (theme.accent1);
                search.forEachReaching (-7.0 * pixel, 116.0 * pixel, [&] (size_t k)
                {
                    const auto& n = clip.notes[k];
                    const float nx = x + 4.0f + (float) (n.start / L) * 110.0f;
                    const float ny = y + 28.0f - 5.0f - (float) (n.pitch - lo) / range * 18.0f - 1.2f;
                    // Half a pixel is taken off to part adjoining notes, with a floor for short
                    // ones: 0.25 beats of 16 would be about 1.2 pixels and is drawn at 1.5.
                    const float nw = std::max ((float) (n.length / L) * 110.0f - 0.5f, 1.5f);
                    ng.fillRoundedRectangle ({ nx, ny, nw, 2.4f }, 1.2f);
                });
            }
        };

        if (clip.notes.size() <= notesForPicture)
        {
            paintNotes (g);
        }
        else
        {
            // The floor keeps the division by scale further down from dividing by zero.
            const float scale = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
            auto& picture = previewPictures[(size_t) (t * ql::kNumIdeas + j)];
            // The key of the kept picture. The address and count of the notes alone would miss an
            // edit in place, so the change counter is included; any step of it makes every kept
            // picture be drawn again when next painted.
            std::vector<double> inputs { (double) (juce::pointer_sized_int) clip.notes.data(), (double) clip.notes.size(),
                                         (double) p->changeCounter.load(), (double) scale, (double) clip.bars,
                                         clip.edit.aon ? 1.0 : 0.0, (double) theme.accent1.getARGB(),
                                         (double) theme.accent2.getARGB(), (double) theme.accent3.getARGB() };
            if (picture.image.isNull() || picture.inputs != inputs)
            {
                // Drawn at the cell's place within its pixels, so the copy lands where the
                // shapes would have.
                picture.image = juce::Image (juce::Image::ARGB, (int) std::ceil (118.0f * scale) + 2,
                                             (int) std::ceil (28.0f * scale) + 2, true);
                juce::Graphics pg (picture.image);
                // Moves the cell to the origin, scales it, then adds back the fraction of a pixel
                // that the floor in drawImageAt drops. At scale 1.25, x = 294 is 367.5: the
                // picture goes to 367 and its content starts at 0.5.
                pg.addTransform (juce::AffineTransform::translation (-x, -y).scaled (scale)
                                     .translated (x * scale - std::floor (x * scale), y * scale - std::floor (y * scale)));
                paintNotes (pg);
                picture.inputs = std::move (inputs);
                ++previewRenders;
            }
            // Confines the pixel transform to this block, so the play head is drawn in the grid's
            // coordinates again.
            juce::Graphics::ScopedSaveState inPixels (g);
            // Undoes the display scale, so one unit is one physical pixel and the picture is
            // copied without resizing.
            g.addTransform (juce::AffineTransform::scale (1.0f / scale));
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            // JUCE applies the current opacity to images, so it is set in full before the copy.
            g.setOpacity (1.0f);
            g.drawImageAt (picture.image, (int) std::floor (x * scale), (int) std::floor (y * scale));
        }

        // The same conditions as in movedPlayHeads. If they drift apart, the timer would miss
        // cells whose play head changed.
        if (j == track.act && p->playing.load() && ! track.mute)
        {
            // Wraps the transport into the clip: beat 18 in a clip of 16 is beat 2, at 14.75
            // pixels. fmod keeps the sign, so a negative beat gives a negative px, and the played
            // area's width is held at 0.
            const double ph = std::fmod (p->beatPosition.load(), L);
            const float px = (float) (ph / L) * 118.0f;
            g.setColour (juce::Colour (0x22ffffff));
            g.fillRect (juce::Rectangle<float> (x, y, std::max (px, 0.0f), 28.0f));
            g.setColour (juce::Colour (0xccffffff));
            g.fillRect (juce::Rectangle<float> (x + px, y, 1.2f, 28.0f));
        }
    }

    if (current)
    {
        g.setColour (theme.accent1);
        g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, 117.0f, 27.0f }, 8.0f, 1.5f);
    }

    g.restoreState();
}
} // namespace qlui
