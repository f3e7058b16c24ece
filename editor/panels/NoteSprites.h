#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>
#include <utility>
#include <vector>

namespace qlui
{
// The piano roll's note bars as pictures: each look of bar (brightness, selection, width in
// pixels) is drawn once, at the pixel scale it is shown at, and then copied in pixel for pixel
// at the nearest whole pixel. Bars wider than twice their rounded ends are put together from
// the two ends and copies of the middle, which is the same in every column. The copies match
// the shapes drawn in place within a few levels (a handful of rim pixels a little more), at
// most half a pixel apart.
class NoteSprites
{
public:
    // What every bar's pixels share: the accents, the bar height B and the pixel scale.
    // A change forgets every picture.
    void setLook (juce::Colour accent1, juce::Colour accent2, juce::Colour accent3, float barHeight, float scale);

    // One bar (x, y, width, B in view units) at brightness S, into a context whose transform
    // is the pixel scale alone.
    void paint (juce::Graphics& g, juce::Rectangle<float> bar, float brightness, bool selected);

    // The velocity lane's stem of a note: its bar and dot over the base line at x, the height
    // taken to the nearest pixel.
    void paintStem (juce::Graphics& g, float x, float base, float velocity, bool selected);
    // Many stems, in the order they are drawn. Over the context's own pixels, in a lane crowded
    // with them, the parts of stems that those drawn later hide are left out: the same picture
    // within a level or two, for a fraction of the blending.
    struct StemAt
    {
        float x, velocity;
        bool selected;
    };
    void paintStems (juce::Graphics& g, float base, const std::vector<StemAt>& many);
    static void paintStemShapes (juce::Graphics& g, float x, float base, float velocity, bool selected,
                                 juce::Colour accent2, juce::Colour accent3);

    // While set, bars are blended straight into these pixels (the context's own image, with no
    // clip but its bounds) instead of going through the context: far less work per bar.
    void drawInto (const juce::Image::BitmapData* pixels) { target = pixels; }

    // The bar as shapes, the way the pictures are drawn.
    static void paintShapes (juce::Graphics& g, juce::Rectangle<float> bar, float brightness, bool selected,
                             juce::Colour accent1, juce::Colour accent3);

    int picturesDrawn = 0; // pictures made since the look last changed
    size_t pixelBytes() const { return spriteBytes; } // held by the bars' pictures

private:
    struct Sprite
    {
        juce::Image whole;                      // a narrow bar, or the ends and a middle
        juce::Image left, right, middle[7];     // for wide bars: the ends, and middles of 1..64 columns
        int cap = 0;                            // width of each end, in pixels
    };
    const Sprite& spriteFor (int level, bool selected, int widthPixels);
    void copy (juce::Graphics& g, const juce::Image& picture, int x, int y) const;
    const juce::Image::BitmapData* target = nullptr;
    Sprite draw (int level, bool selected, int widthPixels) const;

    juce::Colour a1, a2, a3;
    // A stem's picture, with the run of its columns that are not empty on each line: most of
    // the picture around the thin bar is, and a dense lane copies thousands of them.
    struct Stem
    {
        juce::Image picture;
        std::vector<std::pair<int, int>> lines;
        const juce::uint8* pixels;
        int lineStride, height;
        const juce::PixelARGB* at (int x, int y) const
        {
            return reinterpret_cast<const juce::PixelARGB*> (pixels + (size_t) y * (size_t) lineStride) + x;
        }
    };
    std::unordered_map<int, Stem> stems; // by height in pixels and selection
    std::vector<const Stem*> stemByKey;  // the same, found without hashing
    const Stem& stemFor (float velocity, bool selected, int& x0, int& y0, float x, float base);
    std::vector<float> layered;           // how much of each pixel of a crowded lane is covered
    std::vector<int> finishedBelow;       // per column of a crowded lane
    std::vector<juce::uint8> linesShown;  // per line of every stem's picture: still seen
    struct Placed
    {
        const Stem* stem = nullptr;
        int x0 = 0, y0 = 0;
        size_t firstLine = 0;             // its first line in linesShown
    };
    std::vector<Placed> placed;
    float B = 0.0f, s = 0.0f;
    int cap = 0, pad = 0;
    std::unordered_map<juce::uint64, Sprite> sprites;
    size_t spriteBytes = 0;
};
} // namespace qlui
