#pragma once

#include "editor/look/GlyphCoverage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace zep
{
// The process-wide typefaces of the window: Poppins Regular, Medium and Bold, compiled into the
// program, plus DejaVu Sans for the few symbols Poppins has no glyph for.
class SharedGfx : public juce::DeletedAtShutdown
{
public:
    SharedGfx();
    ~SharedGfx() override;

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr symbols;
    juce::Typeface::Ptr icons;   // drawn symbols that neither font has (the lock, the download arrow)

    juce::Typeface::Ptr mediumTypeface() const { return medium; }

    // The Poppins typeface that falls back to the symbol font (null for any other typeface).
    juce::Typeface::Ptr withSymbols (const juce::Typeface::Ptr& poppins) const;

    // True when the typeface draws a real glyph for the character (not its missing-glyph box).
    bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar c);

    JUCE_DECLARE_SINGLETON (SharedGfx, false)

private:
    // The character maps of the embedded fonts, by typeface.
    std::map<juce::Typeface*, GlyphCoverage> coverage;
    std::map<juce::Typeface*, juce::Typeface::Ptr> fallbacks; // by Poppins typeface
    juce::SpinLock glyphLock;
    std::map<std::pair<juce::Typeface*, juce::juce_wchar>, bool> glyphCache;
};

// A Poppins font of the given height: weight 1 Medium, 2 or more Bold, else Regular.
juce::Font font (float height, int weight);

// The font that stands in for Poppins where it lacks a glyph, at the same height.
juce::Font symbolFont (float height);

// The drawn icons, at the same height as the Poppins font around them.
juce::Font iconFont (float height);

// True for the characters the icon typeface draws.
bool isIconCharacter (juce::juce_wchar c);

// Lays one line of text out at (x, baseline), taking each run of characters that the font
// cannot draw from the symbol font instead.
void layoutLine (juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& font,
                 float x, float baseline);

// True when every character of the text needs no symbol font.
bool fontCoversText (const juce::Font& font, const juce::String& text);

// Draws one line in the area as juce::Graphics::drawText does without ellipsis (glyphs past the
// area's width left out), each run the font cannot draw taken from the symbol font.
void drawLineWithFallback (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                           juce::Rectangle<float> area, juce::Justification justification);
} // namespace zep
