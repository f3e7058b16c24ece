// Theme resolution and the text labels of the panels.
#include "tests/TestSupport.h"
#include "editor/look/Look.h"

namespace
{
// Filled by position, so the field order here must match both tables below. Swapping two fields
// would still compile and would compare the wrong colours.
struct Expected
{
    juce::uint32 backdrop, backdropEdge, chromeTop, chromeBottom, text, textDim, textFaint, well, cardTop, cardBottom, shadow;
};

const Expected darkChassis { 0xff1b1e24, 0xff0b0c10, 0xff252930, 0xff191c22, 0xffeef1f5, 0xff8d96a3, 0xff555d69,
                             0xff060609, 0xff30343d, 0xff22252c, 0xff000000 };
const Expected lightChassis { 0xffe7edf2, 0xffc9d3dc, 0xfff5f8fb, 0xffdde5ec, 0xff1c2530, 0xff7a8794, 0xffa9b3bd,
                              0xff0b0a10, 0xffffffff, 0xffe4eaf0, 0xff22344a };

// EXPECT rather than ASSERT lets one run report every wrong colour. Accents are left out because
// they come from the preset, while these colours depend only on dark or light.
void expectChassis (const qlui::Theme& t, const Expected& e)
{
    EXPECT_EQ (t.backdrop.getARGB(), e.backdrop);
    EXPECT_EQ (t.backdropEdge.getARGB(), e.backdropEdge);
    EXPECT_EQ (t.chromeTop.getARGB(), e.chromeTop);
    EXPECT_EQ (t.chromeBottom.getARGB(), e.chromeBottom);
    EXPECT_EQ (t.text.getARGB(), e.text);
    EXPECT_EQ (t.textDim.getARGB(), e.textDim);
    EXPECT_EQ (t.textFaint.getARGB(), e.textFaint);
    EXPECT_EQ (t.well.getARGB(), e.well);
    EXPECT_EQ (t.cardTop.getARGB(), e.cardTop);
    EXPECT_EQ (t.cardBottom.getARGB(), e.cardBottom);
    EXPECT_EQ (t.shadow.getARGB(), e.shadow);
}
} // namespace

TEST (Theme, SixPresetsResolveToTheirChassisAndInvertSwapsIt)
{
    struct Row { int index; const char* name; juce::uint32 a1, a2, a3; bool dark; };
    // The literal in row 3 is split after its escapes because a hex escape takes in all hex digits
    // that follow, and the C of CIDO is one.
    const Row rows[] = {
        { 0, "EMBER", 0xffff7a1a, 0xffff2e63, 0xffffc247, true },
        { 1, "CLARO", 0xffff7a1a, 0xffff2e63, 0xffffc247, false },
        { 2, "PLASMA", 0xff3fc8ff, 0xff7b5cff, 0xffb8f2ff, false },
        { 3, "\xc3\x81" "CIDO", 0xffa8ff3d, 0xff13d18a, 0xffe9ff8a, true },
        { 4, "NEBULA", 0xffff4fd8, 0xff8b4dff, 0xffffb3f0, false },
        { 5, "ORO", 0xfff5c64b, 0xffe0752e, 0xfffff0a8, true },
    };

    for (const auto& row : rows)
    {
        for (bool invert : { false, true })
        {
            SCOPED_TRACE (juce::String (row.index) + (invert ? " inverted" : ""));
            qlui::Theme t;
            qlui::applyThemePreset (t, row.index, invert);
            EXPECT_EQ (juce::String::fromUTF8 (t.name), juce::String::fromUTF8 (row.name));
            EXPECT_EQ (t.accent1.getARGB(), row.a1);
            EXPECT_EQ (t.accent2.getARGB(), row.a2);
            EXPECT_EQ (t.accent3.getARGB(), row.a3);
            EXPECT_EQ (t.presetDark, row.dark);
            // Works as an exclusive or: PLASMA is a light preset, so it resolves to dark only when
            // inverted. presetDark, checked above, ignores the inversion.
            const bool dark = row.dark != invert;
            EXPECT_EQ (t.dark, dark);
            expectChassis (t, dark ? darkChassis : lightChassis);
            // On a dark chassis the ink is the plain accent. On a light one it moves 22 % towards
            // black, so a red channel of 255 falls to about 199.
            const auto ink = dark ? juce::Colour (row.a1) : juce::Colour (row.a1).interpolatedWith (juce::Colour (0xff000000), 0.22f);
            EXPECT_EQ (t.accentInk.getARGB(), ink.getARGB());
        }
    }
}

TEST (Theme, IndexIsClampedAndInvertedClaroEqualsEmber)
{
    // Out-of-range indices go to the nearest end: -3 gives preset 0 and 9 gives preset 5.
    EXPECT_STREQ (qlui::themePreset (-3).name, "EMBER");
    EXPECT_STREQ (qlui::themePreset (9).name, "ORO");

    qlui::Theme claroInverted, ember;
    qlui::applyThemePreset (claroInverted, 1, true);
    qlui::applyThemePreset (ember, 0, false);
    EXPECT_TRUE (claroInverted.dark);
    EXPECT_EQ (claroInverted.accent1, ember.accent1);
    EXPECT_EQ (claroInverted.accentInk, ember.accentInk);
    expectChassis (claroInverted, darkChassis);
    // The two themes look alike but still differ here, because presetDark records the preset's own
    // setting and not the resolved one.
    EXPECT_NE (claroInverted.presetDark, ember.presetDark);

    qlui::Theme emberLight;
    qlui::applyThemePreset (emberLight, 0, true);
    EXPECT_FALSE (emberLight.dark);
    EXPECT_EQ (emberLight.accentInk.getARGB(), juce::Colour (0xffff7a1a).interpolatedWith (juce::Colours::black, 0.22f).getARGB());
    EXPECT_NE (emberLight.accentInk, emberLight.accent1);
}

TEST (Theme, LabelsOfNotesKeysLengthsAndDrums)
{
    // Octaves start at -1, so 60 is 60 / 12 - 1 = 4, and 127 is octave 9 with remainder 7, a G.
    const std::pair<int, const char*> notes[] = { { 60, "C4" }, { 0, "C-1" }, { 127, "G9" }, { 61, "C#4" }, { 69, "A4" } };
    for (const auto& [pitch, name] : notes)
        EXPECT_EQ (qlui::noteName (pitch), name) << pitch;

    EXPECT_EQ (qlui::keyName (9, true), "A minor");
    // The root is reduced to one octave: 14 becomes 2, which is D.
    EXPECT_EQ (qlui::keyName (12 + 2, false), "D major");
    EXPECT_EQ (qlui::keyNameShort (1, true), "C# min");
    EXPECT_EQ (qlui::keyNameShort (7, false), "G maj");

    // Lengths are in beats. Matching allows a small error, so 0.255 still reads as 1/16 and 0.3334
    // as a triplet, while 0.2 is too far from a known length and falls back to two decimals.
    const std::pair<double, const char*> lengths[] = {
        { 4.0, "1 comp\xc3\xa1s" }, { 2.0, "1/2" }, { 1.0, "1/4" }, { 0.5, "1/8" }, { 0.25, "1/16" }, { 0.125, "1/32" },
        { 1.0 / 3.0, "1/8T" }, { 0.3334, "1/8T" }, { 1.0 / 6.0, "1/16T" }, { 0.75, "1/8." }, { 1.5, "1/4." },
        { 3.0, "1/2." }, { 0.255, "1/16" }, { 0.2, "0.20" }, { 2.5, "2.50" },
    };
    for (const auto& [beats, label] : lengths)
        EXPECT_EQ (qlui::lengthLabel (beats), juce::String::fromUTF8 (label)) << beats;

    // Pitch 40 has no drum label here, so its lane shows the note name, E2.
    const std::pair<int, const char*> drums[] = {
        { 36, "KICK" }, { 37, "RIM" }, { 38, "SNARE" }, { 39, "CLAP" }, { 42, "HAT" }, { 45, "TOM L" },
        { 46, "OPEN HAT" }, { 48, "TOM M" }, { 49, "CRASH" }, { 50, "TOM H" }, { 51, "RIDE" }, { 56, "BELL" },
        { 63, "CONGA" }, { 64, "CONGA L" }, { 70, "SHAKER" }, { 73, "GUIRO" }, { 75, "CLAVE" }, { 40, "E2" },
    };
    for (const auto& [pitch, label] : drums)
        EXPECT_EQ (qlui::drumLaneName (pitch), label) << pitch;
}
