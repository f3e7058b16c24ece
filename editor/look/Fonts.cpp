/*
 * Loads the embedded typefaces once into a shared object and uses them to draw lines that mix
 * Poppins text with symbols and icons. For each character sourceFor picks a typeface, asking
 * SharedGfx::hasGlyph, which answers from the fonts' character maps or, for other typefaces, by
 * comparing outlines. layoutLine joins neighbouring characters of one source into runs and sets
 * them end to end, and drawLineWithFallback trims and places the result. The constructor also
 * builds one FallbackTypeface for each Poppins weight, for text that JUCE lays out itself.
 */
#include "editor/look/Fonts.h"
#include "editor/look/FallbackTypeface.h"

#include "QueldFontData.h"

namespace zep
{
JUCE_IMPLEMENT_SINGLETON (SharedGfx)

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// A character no typeface here maps, so its glyph is the typeface's missing-glyph box.
constexpr juce::juce_wchar surelyMissing = 0xe0ff;

// Fetches the outline and advance of one character. False means that the typeface returned no
// glyph at all; a missing-glyph box still counts as a glyph here, and hasGlyph tells the two
// apart.
bool outlineOf (juce::Typeface& typeface, juce::juce_wchar c, juce::Path& path, float& advance)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    if (glyphs.isEmpty())
        return false;
    advance = offsets.size() > 1 ? offsets[1] : 0.0f;
    path.clear();
    typeface.getOutlineForGlyph (glyphs.getFirst(), path);
    return true;
}
} // namespace

// Symbols that neither Poppins nor DejaVu Sans has, drawn as outlines in font units (height 1,
// baseline at 0, ascent upwards).
class IconTypeface : public juce::CustomTypeface
{
public:
    IconTypeface()
    {
        // The ascent of 0.75 leaves 0.25 of the height below the baseline. Both icons stay above
        // the baseline, apart from rounding of the stroke, so their y values are negative.
        setCharacteristics ("QUELD Icons", 0.75f, false, false, 0);

        auto stroked = [] (const juce::Path& p, float width)
        {
            juce::Path out;
            juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (out, p);
            return out;
        };

        // U+1F512 lock: a body with a shackle above it.
        {
            juce::Path lock;
            lock.addRoundedRectangle (0.08f, -0.40f, 0.50f, 0.40f, 0.06f);
            juce::Path shackle;
            shackle.startNewSubPath (0.19f, -0.40f);
            shackle.lineTo (0.19f, -0.50f);
            // JUCE measures arc angles clockwise from the top, so this runs from the left end
            // (0.19, -0.50) over the top to (0.47, -0.50), meeting the two straight legs. The
            // final false continues the same subpath.
            shackle.addCentredArc (0.33f, -0.50f, 0.14f, 0.14f, 0.0f, -juce::MathConstants<float>::halfPi,
                                   juce::MathConstants<float>::halfPi, false);
            shackle.lineTo (0.47f, -0.40f);
            lock.addPath (stroked (shackle, 0.07f));
            // The advance leaves equal margins: 0.08 before the body, 0.50 of body and 0.08 after
            // it make 0.66.
            addGlyph (0x1f512, lock, 0.66f);
        }

        // U+2913 downwards arrow to bar.
        {
            juce::Path arrow;
            // Three separate strokes: the shaft, the head and the bar beneath. The head's tip and
            // the shaft's end overlap once stroked.
            arrow.startNewSubPath (0.32f, -0.68f);
            arrow.lineTo (0.32f, -0.16f);
            arrow.startNewSubPath (0.12f, -0.34f);
            arrow.lineTo (0.32f, -0.14f);
            arrow.lineTo (0.52f, -0.34f);
            arrow.startNewSubPath (0.08f, -0.02f);
            arrow.lineTo (0.56f, -0.02f);
            addGlyph (0x2913, stroked (arrow, 0.075f), 0.64f);
        }
    }
};

SharedGfx::SharedGfx()
{
    regular = makeTypeface (QueldFontData::PoppinsRegular_ttf, QueldFontData::PoppinsRegular_ttfSize);
    medium = makeTypeface (QueldFontData::PoppinsMedium_ttf, QueldFontData::PoppinsMedium_ttfSize);
    bold = makeTypeface (QueldFontData::PoppinsBold_ttf, QueldFontData::PoppinsBold_ttfSize);
    symbols = makeTypeface (QueldFontData::DejaVuSans_ttf, QueldFontData::DejaVuSans_ttfSize);
    icons = new IconTypeface();

    // Typefaces are keyed by address, which holds because the members above keep them alive. One
    // that failed to load gets no entry.
    auto map = [this] (const juce::Typeface::Ptr& typeface, const char* data, int size)
    {
        if (typeface != nullptr)
            coverage[typeface.get()] = GlyphCoverage (data, (size_t) size);
    };
    map (regular, QueldFontData::PoppinsRegular_ttf, QueldFontData::PoppinsRegular_ttfSize);
    map (medium, QueldFontData::PoppinsMedium_ttf, QueldFontData::PoppinsMedium_ttfSize);
    map (bold, QueldFontData::PoppinsBold_ttf, QueldFontData::PoppinsBold_ttfSize);
    map (symbols, QueldFontData::DejaVuSans_ttf, QueldFontData::DejaVuSans_ttfSize);

    // This has to follow the map calls, as each fallback typeface receives copies of the finished
    // coverage. If the symbol font is null no fallbacks are made, and withSymbols returns null for
    // every typeface.
    if (symbols != nullptr)
        for (auto* poppins : { &regular, &medium, &bold })
            if (*poppins != nullptr)
                fallbacks[poppins->get()] = new FallbackTypeface (*poppins, coverage[poppins->get()], symbols,
                                                                  coverage[symbols.get()], icons);
}

juce::Typeface::Ptr SharedGfx::withSymbols (const juce::Typeface::Ptr& poppins) const
{
    auto it = fallbacks.find (poppins.get());
    return it != fallbacks.end() ? it->second : nullptr;
}

SharedGfx::~SharedGfx()
{
    // The singleton pointer is cleared first, so it no longer leads to an object being taken
    // apart. The maps go before the typefaces whose addresses they use as keys.
    clearSingletonInstance();
    fallbacks.clear();
    glyphCache.clear();
    coverage.clear();
    icons = nullptr;
    symbols = nullptr;
    bold = nullptr;
    medium = nullptr;
    regular = nullptr;
}

bool SharedGfx::hasGlyph (juce::Typeface& typeface, juce::juce_wchar c)
{
    // Blanks have no outline to compare and need no substitute, so they stay in the run around
    // them.
    if (c == ' ' || c == '\t' || c == 0xa0 || c == '\n' || c == '\r')
        return true;

    // The embedded fonts answer from their own character maps: the platform's text engine
    // would otherwise borrow a system font's glyph and report it as present.
    auto known = coverage.find (&typeface);
    if (known != coverage.end() && known->second.isValid())
        return known->second.covers (c);
    if (&typeface == icons.get())
        return isIconCharacter (c);

    // Typefaces outside the coverage map, such as the fallback ones, are probed once for each
    // character and the answer is kept.
    const auto key = std::make_pair (&typeface, c);
    {
        const juce::SpinLock::ScopedLockType sl (glyphLock);
        auto it = glyphCache.find (key);
        if (it != glyphCache.end())
            return it->second;
    }

    // The lock is not held while outlines are fetched. Two threads may probe the same character at
    // once, and both then store the same answer.
    juce::Path glyph, missing;
    float glyphAdvance = 0.0f, missingAdvance = 0.0f;
    bool present = outlineOf (typeface, c, glyph, glyphAdvance);
    // Only a match in both outline and advance with the character known to be missing marks this
    // one as missing.
    if (present && outlineOf (typeface, surelyMissing, missing, missingAdvance))
        present = ! (glyph.toString() == missing.toString() && glyphAdvance == missingAdvance);

    const juce::SpinLock::ScopedLockType sl (glyphLock);
    glyphCache[key] = present;
    return present;
}

juce::Font font (float height, int weight)
{
    auto* gfx = SharedGfx::getInstance();
    if (gfx == nullptr)
        return juce::Font (height);
    // Weights below 1, negative ones included, give Regular.
    const auto& typeface = weight >= 2 ? gfx->bold : (weight == 1 ? gfx->medium : gfx->regular);
    return juce::Font (typeface).withHeight (height);
}

// A height of 20 gives a symbol font of 17.2. The factor has to match symbolScale in
// FallbackTypeface.cpp, or symbols would differ in size between the two ways of drawing.
juce::Font symbolFont (float height)
{
    auto* gfx = SharedGfx::getInstance();
    if (gfx == nullptr)
        return juce::Font (height);
    // DejaVu's line is shorter than Poppins' for the same em: a smaller height keeps the
    // symbols the size of the letters around them.
    return juce::Font (gfx->symbols).withHeight (height * 0.86f);
}

juce::Font iconFont (float height)
{
    auto* gfx = SharedGfx::getInstance();
    if (gfx == nullptr)
        return juce::Font (height);
    return juce::Font (gfx->icons).withHeight (height);
}

// Has to list exactly the characters IconTypeface adds glyphs for: both sourceFor and
// FallbackTypeface::partFor rely on it to choose the icon typeface.
bool isIconCharacter (juce::juce_wchar c)
{
    return c == 0x1f512 || c == 0x2913;
}

namespace
{
enum class Source { primary, symbol, icon };

// Follows the same order as FallbackTypeface::partFor: the font itself, then icons, then symbols.
// A character none of them has goes back to the font, which draws its missing-glyph box.
Source sourceFor (SharedGfx& gfx, juce::Typeface* primary, juce::juce_wchar c)
{
    if (c < 0x80 || primary == nullptr || gfx.hasGlyph (*primary, c))
        return Source::primary;
    if (isIconCharacter (c))
        return Source::icon;
    if (gfx.symbols != nullptr && gfx.hasGlyph (*gfx.symbols, c))
        return Source::symbol;
    return Source::primary;
}
} // namespace

void layoutLine (juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& f,
                 float x, float baseline)
{
    auto* gfx = SharedGfx::getInstance();
    auto* primary = f.getTypefacePtr().get();

    // Text that needs no substitute is laid out in one piece, exactly as JUCE would do it.
    if (gfx == nullptr || fontCoversText (f, text))
    {
        glyphs.addLineOfText (f, text, x, baseline);
        return;
    }

    const auto symbols = symbolFont (f.getHeight());
    const auto icons = iconFont (f.getHeight());
    juce::String run;
    Source runSource = Source::primary;

    // Sets the collected run at x and moves x on by its width, so the next run starts where this
    // one ends. An empty run is skipped, as happens when the text opens with a symbol.
    auto flush = [&]
    {
        if (run.isEmpty())
            return;
        const auto& runFont = runSource == Source::symbol ? symbols : (runSource == Source::icon ? icons : f);
        glyphs.addLineOfText (runFont, run, x, baseline);
        x += runFont.getStringWidthFloat (run);
        run.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto source = sourceFor (*gfx, primary, c);
        if (source != runSource)
        {
            // The old run has to be flushed before runSource changes, since flush takes its font
            // from it. With a font lacking U+2913, "Go " is set in that font, then the arrow in
            // the icon font.
            flush();
            runSource = source;
        }
        run += juce::String::charToString (c);
    }
    // The last run has no change of source after it to flush it.
    flush();
}

bool fontCoversText (const juce::Font& f, const juce::String& text)
{
    auto* gfx = SharedGfx::getInstance();
    auto* primary = f.getTypefacePtr().get();
    // Answering true here sends layoutLine down its plain path, where no fallback is tried.
    if (gfx == nullptr || primary == nullptr)
        return true;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (sourceFor (*gfx, primary, c) != Source::primary)
            return false;
    }
    return true;
}

void drawLineWithFallback (juce::Graphics& g, const juce::String& text, const juce::Font& f,
                           juce::Rectangle<float> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // Laid out from 0, so that each glyph's right edge can be compared with the area's width
    // directly.
    layoutLine (glyphs, text, f, 0.0f, 0.0f);
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        // One unit of overhang is allowed: in an area 100 wide a glyph ending at 100.8 stays,
        // while one ending at 101.2 goes, along with all that follow it.
        if (glyphs.getGlyph (i).getRight() > area.getWidth() + 1.0f)
        {
            glyphs.removeRangeOfGlyphs (i, -1);
            break;
        }
    }
    // Justifying comes after the trimming, so that centred or right-aligned text is placed by the
    // glyphs that remain.
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    glyphs.draw (g);
}
} // namespace zep
