/*
 * Turns pitches, keys, lengths in beats and drum pitches into the short texts the user reads. The
 * functions keep no state, and the pitch-based ones share one table of twelve names; a drum pitch
 * without a name of its own falls back to its note name.
 */
#include "editor/look/Labels.h"

#include <cmath>

namespace qlui
{
namespace
{
const char* const pitchNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// The double modulo keeps the index in 0..11 for negative input too: -1 gives -1, then 11, which
// is "B".
juce::String pitchClassName (int n)
{
    return pitchNames[((n % 12) + 12) % 12];
}
} // namespace

juce::String noteName (int pitch)
{
    // Integer division as written: pitch / 12 - 1 (truncating towards zero).
    return pitchClassName (pitch) + juce::String (pitch / 12 - 1);
}

juce::String keyName (int root, bool minor)
{
    return pitchClassName (root) + (minor ? " minor" : " major");
}

juce::String keyNameShort (int root, bool minor)
{
    return pitchClassName (root) + (minor ? " min" : " maj");
}

// Takes the first entry within 0.01 beats, so a rounded 0.33 still reads "1/8T". The entries lie
// further apart than twice that, so their order doesn't matter. Other lengths show as a number:
// 0.6 gives "0.60".
juce::String lengthLabel (double beats)
{
    struct Named { double beats; const char* label; };
    static const Named named[] = {
        { 4.0, "1 comp\xc3\xa1s" }, { 2.0, "1/2" }, { 1.0, "1/4" }, { 0.5, "1/8" }, { 0.25, "1/16" },
        { 0.125, "1/32" }, { 1.0 / 3.0, "1/8T" }, { 1.0 / 6.0, "1/16T" }, { 0.75, "1/8." }, { 1.5, "1/4." },
        { 3.0, "1/2." },
    };
    for (const auto& n : named)
        if (std::abs (beats - n.beats) < 0.01)
            return juce::String::fromUTF8 (n.label);
    return juce::String (beats, 2);
}

juce::String drumLaneName (int pitch)
{
    switch (pitch)
    {
        case 36: return "KICK";
        case 37: return "RIM";
        case 38: return "SNARE";
        case 39: return "CLAP";
        case 42: return "HAT";
        case 45: return "TOM L";
        case 46: return "OPEN HAT";
        case 48: return "TOM M";
        case 49: return "CRASH";
        case 50: return "TOM H";
        case 51: return "RIDE";
        case 56: return "BELL";
        case 63: return "CONGA";
        case 64: return "CONGA L";
        case 70: return "SHAKER";
        case 73: return "GUIRO";
        case 75: return "CLAVE";
        default: return noteName (pitch);
    }
}
} // namespace qlui
