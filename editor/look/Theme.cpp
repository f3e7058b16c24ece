/*
 * Turns a preset index and an inversion flag into a full set of colours. The table gives the
 * accents, the name and the preset's own dark or light nature; the chassis colours come in fixed
 * pairs, chosen after inversion. Each field of the target is overwritten, so nothing of the
 * previous theme remains.
 */
#include "editor/look/Theme.h"

namespace qlui
{
namespace
{
// The accented name is split in two literals because a hex escape swallows following hex digits,
// and the C would join it.
const ThemePreset presets[numThemePresets] = {
    { juce::Colour (0xffff7a1a), juce::Colour (0xffff2e63), juce::Colour (0xffffc247), true, "EMBER" },
    { juce::Colour (0xffff7a1a), juce::Colour (0xffff2e63), juce::Colour (0xffffc247), false, "CLARO" },
    { juce::Colour (0xff3fc8ff), juce::Colour (0xff7b5cff), juce::Colour (0xffb8f2ff), false, "PLASMA" },
    { juce::Colour (0xffa8ff3d), juce::Colour (0xff13d18a), juce::Colour (0xffe9ff8a), true, "\xc3\x81" "CIDO" },
    { juce::Colour (0xffff4fd8), juce::Colour (0xff8b4dff), juce::Colour (0xffffb3f0), false, "NEBULA" },
    { juce::Colour (0xfff5c64b), juce::Colour (0xffe0752e), juce::Colour (0xfffff0a8), true, "ORO" },
};
} // namespace

const ThemePreset& themePreset (int index)
{
    return presets[juce::jlimit (0, numThemePresets - 1, index)];
}

void applyThemePreset (Theme& out, int index, bool invert)
{
    const auto& p = themePreset (index);
    out.accent1 = p.accent1;
    out.accent2 = p.accent2;
    out.accent3 = p.accent3;
    out.presetDark = p.dark;
    out.name = p.name;

    // Exclusive or: a dark preset with invert set turns light, a light one turns dark.
    const bool dark = p.dark != invert;
    auto pick = [dark] (juce::uint32 darkValue, juce::uint32 lightValue) { return juce::Colour (dark ? darkValue : lightValue); };
    out.backdrop = pick (0xff1b1e24, 0xffe7edf2);
    out.backdropEdge = pick (0xff0b0c10, 0xffc9d3dc);
    out.chromeTop = pick (0xff252930, 0xfff5f8fb);
    out.chromeBottom = pick (0xff191c22, 0xffdde5ec);
    out.text = pick (0xffeef1f5, 0xff1c2530);
    out.textDim = pick (0xff8d96a3, 0xff7a8794);
    out.textFaint = pick (0xff555d69, 0xffa9b3bd);
    out.well = pick (0xff060609, 0xff0b0a10);
    out.cardTop = pick (0xff30343d, 0xffffffff);
    out.cardBottom = pick (0xff22252c, 0xffe4eaf0);
    out.shadow = pick (0xff000000, 0xff22344a);
    out.dark = dark;
    // On a light chassis the accent goes 22 % towards black, so a channel of 255 ends near 199.
    out.accentInk = dark ? p.accent1 : p.accent1.interpolatedWith (juce::Colour (0xff000000), 0.22f);
}
} // namespace qlui
