/*
 * Provides text drawing, decibel conversion and name lookup for the painters, keeping no changing
 * state.
 */
#include "editor/face/paint/ContentPaintSupport.h"

#include <cmath>

namespace qlui
{
namespace facePaint
{
void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, const Theme& t)
{
    drawText (g, text, r, 10.0f, 1, t.textDim, left, 3.0f);
}

float peakDecibels (float peak)
{
    // Written as a negation so that NaN is caught along with zero and negative peaks before the
    // logarithm.
    if (! (peak > 0.0f))
        return -60.0f;
    return juce::jmax (-60.0f, 20.0f * std::log10 (peak));
}

juce::String trackName (int track)
{
    static const char* const names[6] = { "GUITAR", "808 BASS", "DRUMS", "KEYS", "VOCAL CHOPS", "PADS" };
    return names[juce::jlimit (0, 5, track)];
}

juce::String styleName (int style)
{
    static const char* const names[12] = { "TRAP", "REGGAET\xc3\x93N", "DEMBOW", "R&B", "DRILL", "AFRO",
                                            "LO-FI", "POP", "CUMBIA", "HOUSE", "SALSA", "CORRIDOS" };
    // The names hold UTF-8 bytes, and an out-of-range style is clamped to the nearest name.
    return juce::String::fromUTF8 (names[juce::jlimit (0, 11, style)]);
}
} // namespace facePaint
} // namespace qlui
