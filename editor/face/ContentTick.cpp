#include "editor/face/Content.h"
#include "editor/QueldEditor.h"
#include "editor/look/Look.h"
#include "editor/face/paint/ContentPaintSupport.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
namespace
{
// Segments of a bar lit for a level, as the meters' painters light them: segment j of n is lit
// while j / n is below the level.
int litBelow (float level, int n)
{
    int lit = 0;
    while (lit < n && (float) lit / (float) n < level)
        ++lit;
    return lit;
}

float meterLevel (float peak, float range)
{
    return juce::jlimit (0.0f, 1.0f, (facePaint::peakDecibels (peak) + range) / range);
}
} // namespace

int Content::railLitSegments (int channel) const
{
    const float level = meterLevel (ui.processor->masterPeak[juce::jlimit (0, 1, channel)].load(), 48.0f);
    return litBelow (level, (int) ((314.0f - 12.0f) / 6.0f));
}

int Content::masterLitSegments() const
{
    const auto* p = ui.processor;
    const float both = juce::jmax (meterLevel (p->masterPeak[0].load(), 48.0f), meterLevel (p->masterPeak[1].load(), 48.0f));
    int lit = 0;
    while (lit < 26 && both > (float) lit / 26.0f)
        ++lit;
    return lit;
}

int Content::inspectorLitSegments() const
{
    const auto* p = ui.processor;
    const int sel = juce::jlimit (0, ql::kNumTracks - 1, p->session.sel);
    return litBelow (meterLevel (p->trackPeak[sel].load(), 42.0f), 22);
}

void Content::repaintTickArea (juce::Rectangle<int> area)
{
    tickDirty.add (area);
    repaint (area);
}

void Content::repaintTickArea (juce::Component& child, juce::Rectangle<int> area)
{
    tickDirty.add (area + child.getPosition());
    child.repaint (area);
}

void Content::tick()
{
    auto* p = ui.processor;
    tickDirty.clear();

    p->drainListenFifo();

    const int themeCode = p->themeIndex.load() * 2 + (p->invertChassis.load() ? 1 : 0);
    if (themeCode != lastThemeCode)
    {
        lastThemeCode = themeCode;
        themeChanged();
        tickDirty.add (getLocalBounds());
    }

    const int count = p->changeCounter.load();
    if (count != lastChangeCount)
    {
        lastChangeCount = count;
        refresh();
        tickDirty.add (getLocalBounds());
    }

    // An audio render a change left due, made now that the face has answered.
    if (editorView.renderIfDue())
        tickDirty.add (editorView.getBounds());

    // Play heads, while the transport runs and once after it stops: the note editor's strips
    // where its play head was and is (in the mixer: its meters that moved), and the track grid's
    // cells whose play head moved.
    const bool playing = p->playing.load();
    for (const auto& strip : editorView.movedPlayHead())
        repaintTickArea (editorView, strip);
    wasPlaying = playing;
    for (const auto& cell : trackGrid.movedPlayHeads())
        repaintTickArea (trackGrid, cell);

    // Everything below is repainted only when what it shows has changed.
    auto& shown = tickShown;
    const auto time = timeDisplayText() + loopLengthText();
    if (time != shown.time)
    {
        shown.time = time;
        repaintTickArea ({ 1082, 380, 134, 36 });
    }

    for (int c = 0; c < 2; ++c)
    {
        const int lit = railLitSegments (c);
        if (lit != shown.railLit[c])
        {
            shown.railLit[c] = lit;
            repaintTickArea ({ c == 0 ? 390 : 1202, 434, 16, 314 });
        }
    }

    const int masterLit = masterLitSegments();
    if (masterLit != shown.masterLit)
    {
        shown.masterLit = masterLit;
        repaintTickArea ({ ui.designWidth - 222, 944, 192, 34 });
    }

    if (ui.wide)
    {
        const int track = p->session.sel, lit = inspectorLitSegments();
        if (track != shown.inspectorTrack || lit != shown.inspectorLit)
        {
            shown.inspectorTrack = track;
            shown.inspectorLit = lit;
            repaintTickArea ({ 1268, 134, 288, 84 });
        }
    }

    if (ui.flash > 0)
    {
        --ui.flash;
        repaintTickArea ({ 30, 748, 324, 146 });
    }

    if (ui.wide && moodPad.isVisible())
    {
        // The dots orbit on: their old and new places. A puck the host moved: the whole pad.
        const juce::Rectangle<int> before[2] = { moodPad.dotArea (0), moodPad.dotArea (1) };
        moodPad.phase += playing ? 0.06f : 0.015f;
        const auto puck = moodPad.puckPosition();
        if (puck != shown.puck)
        {
            shown.puck = puck;
            repaintTickArea (moodPad, moodPad.getLocalBounds());
        }
        else
        {
            for (int k = 0; k < 2; ++k)
                repaintTickArea (moodPad, before[k].getUnion (moodPad.dotArea (k)));
        }
    }

    if (tileBar.highlightTile > 0)
    {
        if (++tileBar.highlightTicks > 8)
        {
            tileBar.highlightTile = 0;
            tileBar.highlightTicks = 0;
            tickDirty.add (tileBar.getBounds());
            tileBar.repaint();
        }
    }

    // The footer's texts (status, key and tempo, chords, gain) and the key display, which can
    // show a detected key or follow the host's tempo.
    const bool input = p->isInputActive();
    const auto footer = juce::String (input ? 2 : playing ? 1 : 0) + footerSummaryText() + masterValueText();
    if (footer != shown.footer)
    {
        shown.footer = footer;
        repaintTickArea ({ 0, 922, ui.designWidth, 78 });
    }

    const int keyCode = p->getEffectiveRoot() * 4 + (p->getEffectiveMinor() ? 2 : 0) + (p->session.keyAuto ? 1 : 0);
    if (keyCode != shown.keyCode)
    {
        shown.keyCode = keyCode;
        repaintTickArea ({ 44, 426, 93, 36 });
    }
}

void Content::themeChanged()
{
    applyTheme();
    zep::accentColours().first = ui.theme.accent1;
    zep::accentColours().second = ui.theme.accent2;
    zep::lightChassis.store (! ui.theme.dark);
    dropFrame();
    refresh();
}

QueldEditor* Content::findEditor() const
{
    // The result is null while no parent is a QueldEditor, so callers check it.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<QueldEditor*> (c))
            return editor;
    return nullptr;
}
} // namespace qlui
