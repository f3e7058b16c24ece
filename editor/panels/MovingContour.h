#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qlui
{
// The melodic contour while notes are dragged. A stroke does not change when its line moves, so
// the contour's coverage is kept from the last step it was stroked whole and moved with the notes
// that moved together; only the tiles near the segments that changed otherwise (a note that
// stopped at the idea's end or left the rows, a note that did not move) are stroked again, and
// there exactly. A move by whole pixels is exact; between pixels the kept coverage is
// interpolated, which differs from a fresh stroke by a few levels at the anti-aliased rims
// (the picture after the release is stroked afresh).
class MovingContour
{
public:
    // The contour through the centres (in view units; ids are the notes they belong to, in
    // ascending order), in the gradient, into a context whose transform is the pixel scale alone.
    void paint (juce::Graphics& g, const std::vector<int>& ids, const std::vector<juce::Point<float>>& centres,
                const juce::ColourGradient& grad);

    // Drops what is kept, and its memory.
    void forget();

    // Of the last paint: tiles whose coverage was moved from the kept picture, tiles stroked.
    int tilesMoved = 0, tilesStroked = 0;

private:
    static constexpr int tile = 32;
    bool valid = false;
    float scale = 0.0f;
    juce::Rectangle<int> area; // the pixels kept, at the context's pixel scale
    int tilesX = 0, tilesY = 0;

    // The coverage of the contour (the alpha factor of its gradient) at each pixel of the area:
    // the picture kept, and the one being made.
    std::vector<juce::uint8> kept, level;
    std::vector<int> keptIds;
    std::vector<juce::Point<float>> keptCentres; // in the area's pixels
    juce::Image masks[3];                         // the three strokes, where tiles are stroked again
    std::vector<juce::uint8> dirty;
};
} // namespace qlui
