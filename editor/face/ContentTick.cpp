/*
 * Keeps the face in step with the processor and passes theme changes on. Each tick() compares the
 * processor's theme and change counter with the last values seen, refreshes on a difference, and
 * otherwise repaints only the areas that move. tickDirty collects those areas anew in each pass;
 * child components repaint themselves, so only their bounds are added.
 */
#include "editor/face/Content.h"
#include "editor/QueldEditor.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
void Content::repaintTickArea (juce::Rectangle<int> area)
{
    tickDirty.add (area);
    repaint (area);
}

void Content::tick()
{
    auto* p = ui.processor;
    tickDirty.clear();

    p->drainListenFifo();

    // Theme 3 gives 6, or 7 with the chassis inverted, so either change shows in one number.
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

    const bool playing = p->playing.load();
    // One more pass after playback stops lets the views draw their stopped state.
    if (playing || wasPlaying)
    {
        tickDirty.add (editorView.getBounds());
        editorView.repaint();
        tickDirty.add (trackGrid.getBounds());
        trackGrid.repaint();
        repaintTickArea ({ 1082, 380, 134, 36 });
    }
    wasPlaying = playing;

    repaintTickArea ({ 390, 434, 16, 314 });
    repaintTickArea ({ 1202, 434, 16, 314 });
    repaintTickArea ({ ui.designWidth - 222, 944, 192, 34 });

    if (ui.wide)
        repaintTickArea ({ 1268, 134, 288, 84 });

    if (ui.flash > 0)
    {
        --ui.flash;
        repaintTickArea ({ 30, 748, 324, 146 });
    }

    if (ui.wide && moodPad.isVisible())
    {
        moodPad.phase += playing ? 0.06f : 0.015f;
        tickDirty.add (moodPad.getBounds());
        moodPad.repaint();
    }

    if (tileBar.highlightTile > 0)
    {
        // The highlight is cleared on the ninth tick.
        if (++tileBar.highlightTicks > 8)
        {
            tileBar.highlightTile = 0;
            tileBar.highlightTicks = 0;
            tickDirty.add (tileBar.getBounds());
            tileBar.repaint();
        }
    }

    // These areas are repainted only on every 15th tick.
    if (++slowRepaintTicks >= 15)
    {
        slowRepaintTicks = 0;
        repaintTickArea ({ 0, 922, ui.designWidth, 78 });
        repaintTickArea ({ 44, 426, 93, 36 });
    }
}

void Content::themeChanged()
{
    // Comes first, because the colours below are read from ui.theme.
    applyTheme();
    zep::accentColours().first = ui.theme.accent1;
    zep::accentColours().second = ui.theme.accent2;
    zep::lightChassis.store (! ui.theme.dark);
    background = {};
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
