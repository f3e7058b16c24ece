#include "editor/look/Fonts.h"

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

SharedGfx::SharedGfx()
{
    regular = makeTypeface (QueldFontData::PoppinsRegular_ttf, QueldFontData::PoppinsRegular_ttfSize);
    medium = makeTypeface (QueldFontData::PoppinsMedium_ttf, QueldFontData::PoppinsMedium_ttfSize);
    bold = makeTypeface (QueldFontData::PoppinsBold_ttf, QueldFontData::PoppinsBold_ttfSize);
    symbols = makeTypeface (QueldFontData::DejaVuSans_ttf, QueldFontData::DejaVuSans_ttfSize);
}

SharedGfx::~SharedGfx()
{
    clearSingletonInstance();
    glyphCache.clear();
    symbols = nullptr;
    bold = nullptr;
    medium = nullptr;
    regular = nullptr;
}

bool SharedGfx::hasGlyph (juce::Typeface& typeface, juce::juce_wchar c)
{
    if (c == ' ' || c == '\t' || c == 0xa0 || c == '\n' || c == '\r')
        return true;

    const auto key = std::make_pair (&typeface, c);
    {
        const juce::SpinLock::ScopedLockType sl (glyphLock);
        auto it = glyphCache.find (key);
        if (it != glyphCache.end())
            return it->second;
    }

    juce::Path glyph, missing;
    float glyphAdvance = 0.0f, missingAdvance = 0.0f;
    bool present = outlineOf (typeface, c, glyph, glyphAdvance);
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
    const auto& typeface = weight >= 2 ? gfx->bold : (weight == 1 ? gfx->medium : gfx->regular);
    return juce::Font (typeface).withHeight (height);
}

juce::Font symbolFont (float height)
{
    auto* gfx = SharedGfx::getInstance();
    if (gfx == nullptr)
        return juce::Font (height);
    // DejaVu's line is shorter than Poppins' for the same em: a smaller height keeps the
    // symbols the size of the letters around them.
    return juce::Font (gfx->symbols).withHeight (height * 0.86f);
}

namespace
{
bool needsSymbolFont (SharedGfx& gfx, juce::Typeface* primary, juce::juce_wchar c)
{
    if (primary == nullptr || gfx.hasGlyph (*primary, c))
        return false;
    return gfx.symbols != nullptr && gfx.hasGlyph (*gfx.symbols, c);
}
} // namespace

void layoutLine (juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& f,
                 float x, float baseline)
{
    auto* gfx = SharedGfx::getInstance();
    auto* primary = f.getTypefacePtr().get();

    if (gfx == nullptr || fontCoversText (f, text))
    {
        glyphs.addLineOfText (f, text, x, baseline);
        return;
    }

    const auto symbols = symbolFont (f.getHeight());
    juce::String run;
    bool runIsSymbol = false;

    auto flush = [&]
    {
        if (run.isEmpty())
            return;
        const auto& runFont = runIsSymbol ? symbols : f;
        glyphs.addLineOfText (runFont, run, x, baseline);
        x += runFont.getStringWidthFloat (run);
        run.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool symbol = needsSymbolFont (*gfx, primary, c);
        if (symbol != runIsSymbol)
        {
            flush();
            runIsSymbol = symbol;
        }
        run += juce::String::charToString (c);
    }
    flush();
}

bool fontCoversText (const juce::Font& f, const juce::String& text)
{
    auto* gfx = SharedGfx::getInstance();
    auto* primary = f.getTypefacePtr().get();
    if (gfx == nullptr || primary == nullptr)
        return true;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x80)
            continue;
        if (needsSymbolFont (*gfx, primary, c))
            return false;
    }
    return true;
}
} // namespace zep
