#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace qlui
{
// The melodic contour while notes are dragged. A stroke does not change when its line moves, so
// the edge tables of the three strokes are kept from the last step the contour was stroked whole
// and moved with the notes that moved together: across exactly (the tables hold 1/256 pixel),
// up and down by whole lines, between lines by blending two. Only the tiles near the segments
// that changed otherwise (a note that stopped at the idea's end or left the rows, a note that did
// not move) are stroked again. Moved between lines the rims of nearly level edges differ by a
// few levels from a fresh stroke (the picture after the release is stroked afresh).
class MovingContour
{
public:
    // The contour through the centres (in view units; ids are the notes they belong to, in
    // ascending order), in the gradient, into a context whose transform is the pixel scale alone.
    // Given the pixels of the context's own image (with no clip but its bounds), it is blended
    // straight into them.
    void paint (juce::Graphics& g, const std::vector<int>& ids, const std::vector<juce::Point<float>>& centres,
                const juce::ColourGradient& grad, const juce::Image::BitmapData* into = nullptr);

    // Drops what is kept, and its memory.
    void forget();

    // Of the last paint: tiles whose coverage was moved from the kept picture, tiles stroked.
    int tilesMoved = 0, tilesStroked = 0;

private:
    static constexpr int tile = 32;
    static constexpr int room = 1 << 16; // columns the kept edge tables reach beyond the area
    bool valid = false;
    float scale = 0.0f;
    juce::Rectangle<int> area; // the pixels kept, at the context's pixel scale
    int tilesX = 0, tilesY = 0;

    // The coverage of the contour (the alpha factor of its gradient) at each pixel of the area.
    std::vector<juce::uint8> level;
    // The three strokes of the last contour stroked whole, in the area's pixels.
    std::optional<juce::EdgeTable> kept[3];
    std::vector<int> keptIds;
    std::vector<juce::Point<float>> keptCentres; // in the area's pixels
    int keptMoves = 0;                            // steps the kept tables were moved for
    juce::Image masks[3];                         // the three strokes' coverage
    juce::Image picture;                          // the gradient at that coverage
    std::vector<juce::uint8> dirty;
};
} // namespace qlui
