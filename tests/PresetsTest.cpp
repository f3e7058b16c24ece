/*
 * Checks the preset lists that presetList returns for each role number: their sizes, the fallback
 * for a role out of range, and a sample of names, descriptions and engine parameters. The second
 * test then walks roles 0 to 5 to hold rules that span the lists. The lists are only read, so
 * neither test depends on the other.
 */
#include "tests/TestSupport.h"

#include "processor/synth/Presets.h"

using ql::syn::EngineKind;
using ql::syn::presetList;

TEST (Presets, ListSizesAndRoleClamp)
{
    // The index is the role, so 5 + 5 + 5 + 5 + 4 + 4 gives the 28 checked below.
    const size_t sizes[] = { 5, 5, 5, 5, 4, 4 };
    size_t total = 0;
    for (int role = 0; role < 6; ++role)
    {
        EXPECT_EQ (presetList (role).size(), sizes[role]) << role;
        total += presetList (role).size();
    }
    EXPECT_EQ (total, 28u);

    // Every other role gives the pads, the same list object each time.
    for (int role : { 5, 6, -1, 1000 })
        EXPECT_EQ (&presetList (role), &presetList (5)) << role;
    EXPECT_EQ (presetList (-1)[0].name, "Warm Pad");
}

TEST (Presets, NamesDescriptionsAndParameters)
{
    const auto& guitar = presetList (0);
    EXPECT_EQ (guitar[0].name, "Nylon Acoustic");
    // juce::String takes a plain char literal as ASCII, so text with accents or the middle dot has
    // to go through fromUTF8 to compare equal.
    EXPECT_EQ (guitar[1].description, juce::String::fromUTF8 ("Guitarra acústica · cuerdas de acero"));
    EXPECT_EQ (guitar[4].engine, (int) EngineKind::superSaw);
    EXPECT_FLOAT_EQ (guitar[4].p4, 0.002f);

    EXPECT_EQ (presetList (2)[1].name, juce::String::fromUTF8 ("Reggaetón Kit"));
    EXPECT_EQ (presetList (3)[2].description, juce::String::fromUTF8 ("Órgano de drawbars"));
    EXPECT_EQ (presetList (5)[0].description, juce::String::fromUTF8 ("Pad cálido · 5 sierras"));
    EXPECT_EQ (presetList (5)[3].description, juce::String::fromUTF8 ("Cuerdas · sección"));
    EXPECT_FLOAT_EQ (presetList (1)[2].p1, 2.6f);
    EXPECT_FLOAT_EQ (presetList (5)[1].p6, 3.0f);

    // Drum presets carry their kit index in p0 and nothing else.
    for (int i = 0; i < 5; ++i)
    {
        const auto& p = presetList (2)[(size_t) i];
        EXPECT_EQ (p.engine, (int) EngineKind::drumKit);
        EXPECT_FLOAT_EQ (p.p0, (float) i);
        EXPECT_EQ (p.p1 + p.p2 + p.p3 + p.p4 + p.p5 + p.p6 + p.p7, 0.0f);
    }

    // Only the 808s and Tuba are mono; Tuba is the only one-saw superSaw.
    for (int role = 0; role < 6; ++role)
    {
        for (const auto& p : presetList (role))
        {
            const bool isTuba = p.name == "Tuba";
            // This works in both directions: a mono preset outside role 1 fails, and so does a
            // polyphonic one inside it.
            EXPECT_EQ (p.mono, role == 1) << p.name;
            if (p.engine == (int) EngineKind::superSaw)
            {
                EXPECT_EQ ((int) p.p0 == 1, isTuba) << p.name;
            }
            EXPECT_TRUE (p.name.isNotEmpty() && p.description.isNotEmpty());
        }
    }
}
