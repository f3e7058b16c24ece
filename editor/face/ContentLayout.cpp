/*
 * Places the face's child components in a design space 1000 units high and 1600 or 1248 wide, and
 * computes the rectangles of the prompt chips and header buttons. The header buttons are measured
 * from the right edge, so they depend on ui.designWidth and ui.wide, which setWideLayout stores
 * before it resizes.
 */
#include "editor/face/Content.h"

namespace qlui
{
void Content::resized()
{
    trackGrid.setBounds (376, 92, 856, 262);
    editorView.setBounds (416, 434, 776, 314);
    tileBar.setBounds (376, 780, 856, 120);
    moodPad.setBounds (1268, 592, 288, 150);
    noteCells.setBounds (1268, 774, 288, 46);
    prompt.setBounds (60, 146, 266, 58);

    for (size_t i = 0; i < mainKnobs.size(); ++i)
        mainKnobs[i]->setBounds (44 + 74 * (int) i, 496, 74, 90);

    // Four knobs to a row: i = 5 is column 1 of row 1, at x 1340, y 364.
    for (size_t i = 0; i < trackKnobs.size(); ++i)
        trackKnobs[i]->setBounds (1268 + 72 * ((int) i % 4), 250 + 114 * ((int) i / 4), 72, 82);

    dropFrame();
}

void Content::setWideLayout (bool wide)
{
    ui.wide = wide;
    ui.designWidth = wide ? 1600 : 1248;
    setBounds (getX(), getY(), ui.designWidth, 1000);

    for (auto& knob : trackKnobs)
        knob->setVisible (wide);
    moodPad.setVisible (wide);
    noteCells.setVisible (wide);

    // setBounds calls resized() only when the size changes, so the frame is dropped here as well.
    dropFrame();
    repaint();
}

juce::Rectangle<float> Content::promptChipBounds (int index) const
{
    static const float widths[3] = { 96.0f, 80.0f, 86.0f };
    index = juce::jlimit (0, 2, index);
    float x = 44.0f;
    for (int i = 0; i < index; ++i)
        x += widths[i] + 6.0f;
    return { x, 240.0f, widths[index], 28.0f };
}

namespace
{
float headerRight (const UiContext& ui)
{
    // Gives 1184 in the wide layout and 896 in the narrow one.
    return (float) (ui.designWidth - 30 - 124 - 46 - 10 - (ui.wide ? 196 : 132) - 10);
}
} // namespace

juce::Rectangle<float> Content::advancedButtonBounds() const
{
    return { headerRight (ui) - 128.0f, 29.0f, 128.0f, 36.0f };
}

juce::Rectangle<float> Content::redoButtonBounds() const
{
    return { headerRight (ui) - 128.0f - 10.0f - 34.0f, 30.0f, 34.0f, 34.0f };
}

juce::Rectangle<float> Content::undoButtonBounds() const
{
    return { headerRight (ui) - 128.0f - 10.0f - 34.0f - 8.0f - 34.0f, 30.0f, 34.0f, 34.0f };
}
} // namespace qlui
