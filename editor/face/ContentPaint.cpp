/*
 * Fills the face with a radial gradient whose radius runs from centre to corner, so all four
 * corners get backdropEdge.
 */
#include "editor/face/Content.h"
#include "editor/look/Look.h"

namespace qlui
{
void Content::paint (juce::Graphics& g)
{
    const auto& t = ui.theme;
    const auto r = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (t.backdrop, r.getCentreX(), r.getCentreY(),
                                             t.backdropEdge, 0.0f, 0.0f, true));
    g.fillRect (r);
}
} // namespace qlui
