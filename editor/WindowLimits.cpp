#include "editor/WindowLimits.h"

#include <cmath>

namespace qlui
{
namespace
{
constexpr float minScale = 0.5f, maxScale = 1.3f;

bool fits (float scale, int availableWidth, int availableHeight, int designWidth)
{
    return juce::roundToInt ((float) designWidth * scale) <= availableWidth
        && juce::roundToInt (1000.0f * scale) <= availableHeight;
}
} // namespace

float largestFittingScale (juce::Rectangle<int> userArea, int designWidth, juce::BorderSize<int> frame)
{
    if (userArea.isEmpty())
        return maxScale;

    const int w = userArea.getWidth() - frame.getLeftAndRight(), h = userArea.getHeight() - frame.getTopAndBottom();
    // Down to whole thousandths (the window-size file keeps three decimals), then down again
    // while the size rule's rounding would still pass the edge by a pixel.
    const double exact = std::min ((double) w / (double) designWidth, (double) h / 1000.0);
    int thousandths = juce::jlimit (500, 1300, (int) std::floor (exact * 1000.0 + 1.0e-9));
    while (thousandths > 500 && ! fits ((float) thousandths / 1000.0f, w, h, designWidth))
        --thousandths;
    return (float) thousandths / 1000.0f;
}

FacePlacement placeFace (int windowWidth, int windowHeight, int designWidth)
{
    FacePlacement p;
    const float byHeight = (float) windowHeight / 1000.0f;
    const float byWidth = (float) windowWidth / (float) designWidth;
    // Half a pixel is the size rule's rounding, not another shape.
    p.scale = (float) designWidth * byHeight <= (float) windowWidth + 0.5f ? byHeight : byWidth;
    p.x = juce::jmax (0, juce::roundToInt (((float) windowWidth - (float) designWidth * p.scale) / 2.0f));
    p.y = juce::jmax (0, juce::roundToInt (((float) windowHeight - 1000.0f * p.scale) / 2.0f));
    return p;
}

void EditorConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                     bool isStretchingBottom, bool isStretchingRight)
{
    ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                             isStretchingBottom, isStretchingRight);

    // JUCE's limits only keep a window from leaving the screen; the fixed aspect ratio can then
    // carry a dragged edge past it. A drag of the standalone window's edge stops where the window
    // meets the display; moving the window is no resize and stays free.
    const bool stretching = isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight;
    if (! stretching || limits.isEmpty() || previousBounds == editor.getBounds())
        return;

    const auto area = frameAround.subtractedFrom (limits);
    const int roomW = isStretchingLeft ? bounds.getRight() - area.getX() : area.getRight() - bounds.getX();
    const int roomH = isStretchingTop ? bounds.getBottom() - area.getY() : area.getBottom() - bounds.getY();
    if (bounds.getWidth() <= roomW && bounds.getHeight() <= roomH)
        return;

    int w = juce::jmin (bounds.getWidth(), roomW), h = juce::jmin (bounds.getHeight(), roomH);
    if (const double ratio = getFixedAspectRatio(); ratio > 0.0)
    {
        w = juce::jmin (w, (int) std::floor ((double) h * ratio));
        h = juce::jmin (h, juce::roundToInt ((double) w / ratio));
    }
    w = juce::jmax (w, getMinimumWidth());
    h = juce::jmax (h, getMinimumHeight());

    const int x = isStretchingLeft ? bounds.getRight() - w : bounds.getX();
    const int y = isStretchingTop ? bounds.getBottom() - h : bounds.getY();
    bounds = { x, y, w, h };
}

std::function<juce::Rectangle<int> (juce::Rectangle<int>)>& displayUserArea()
{
    static std::function<juce::Rectangle<int> (juce::Rectangle<int>)> seam = [] (juce::Rectangle<int> screenBounds)
    {
        // A window not yet placed opens on the main display; a placed one belongs to the
        // display under its centre (or the nearest one).
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = screenBounds.isEmpty() ? displays.getPrimaryDisplay()
                                                     : displays.getDisplayForPoint (screenBounds.getCentre());
        return display != nullptr ? display->userArea : juce::Rectangle<int>();
    };
    return seam;
}
} // namespace qlui
