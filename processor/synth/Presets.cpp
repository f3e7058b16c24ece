/*
 * Holds the built-in sounds as six fixed tables and picks one by track role. Each table is a
 * function-local static filled row by row through make(), then handed out by const reference, so
 * callers share one copy. The tables sit in an unnamed namespace and are reached from outside
 * through presetList(), which forces all six into being before it looks at the role.
 */
#include "processor/synth/Presets.h"

namespace ql::syn
{
namespace
{
// Text goes through fromUTF8 because the rows hold accents and middle dots, which juce::String's
// plain char constructor does not accept. The eight floats are positional, so two swapped values
// still compile and just change the sound.
Preset make (const char* name, const char* description, EngineKind engine,
             float p0, float p1, float p2, float p3, float p4, float p5, float p6, float p7, bool mono)
{
    // Filled by position: this order must match the field order of Preset.
    return { juce::String::fromUTF8 (name), juce::String::fromUTF8 (description), (int) engine,
             p0, p1, p2, p3, p4, p5, p6, p7, mono };
}

constexpr auto pluck = EngineKind::pluckedString;
constexpr auto saws = EngineKind::superSaw;
constexpr auto bass = EngineKind::sub808;
constexpr auto drums = EngineKind::drumKit;
constexpr auto voice = EngineKind::vocal;

const std::vector<Preset>& guitarList()
{
    static const std::vector<Preset> list {
        make ("Nylon Acoustic", "Guitarra · cuerdas de nylon · pick suave", pluck, 0.42f, 3.2f, 0.55f, 0.25f, 0, 0, 0, 0, false),
        make ("Steel Acoustic", "Guitarra acústica · cuerdas de acero", pluck, 0.78f, 4.5f, 0.42f, 0.5f, 0, 0, 0, 0, false),
        make ("Clean Electric", "Guitarra eléctrica limpia", pluck, 0.6f, 5.0f, 0.0f, 0.15f, 0, 0, 0, 0, false),
        make ("Requinto", "Requinto brillante · corridos", pluck, 0.9f, 3.0f, 0.35f, 0.65f, 0, 0, 0, 0, false),
        make ("Pluck Synth", "Sinte pluck · 3 osciladores", saws, 3.0f, 12.0f, 0.22f, 0.65f, 0.002f, 0.25f, 0.28f, 0.2f, false),
    };
    return list;
}

// Every row here is mono, unlike the other five lists. Tuba uses saws and so fills all eight
// parameters, where the bass rows leave the last three at 0.
const std::vector<Preset>& bassList()
{
    static const std::vector<Preset> list {
        make ("808 Clean", "808 limpio · golpe y sub", bass, 0.08f, 1.7f, 7.0f, 0.06f, 0.25f, 0, 0, 0, true),
        make ("808 Dirty", "808 saturado · trap / drill", bass, 0.7f, 1.5f, 9.0f, 0.06f, 0.4f, 0, 0, 0, true),
        make ("808 Long Glide", "808 largo con glide", bass, 0.25f, 2.6f, 6.0f, 0.14f, 0.2f, 0, 0, 0, true),
        make ("Sub Bass", "Sub puro · house / afro", bass, 0.0f, 0.9f, 2.0f, 0.04f, 0.0f, 0, 0, 0, true),
        make ("Tuba", "Tuba / tololoche · regional", saws, 1.0f, 0.0f, 0.1f, 0.35f, 0.02f, 0.1f, 0.25f, 0.25f, true),
    };
    return list;
}

// Only p0 tells the kits apart: it runs from 0 to 4 in row order, so a moved row must keep its own
// number.
const std::vector<Preset>& drumList()
{
    static const std::vector<Preset> list {
        make ("Trap Kit", "Kit trap · kick largo, clap seco", drums, 0, 0, 0, 0, 0, 0, 0, 0, false),
        make ("Reggaetón Kit", "Kit reggaetón / dembow", drums, 1, 0, 0, 0, 0, 0, 0, 0, false),
        make ("Boom Bap Kit", "Kit boom bap · lo-fi / R&B", drums, 2, 0, 0, 0, 0, 0, 0, 0, false),
        make ("House Kit", "Kit house / pop", drums, 3, 0, 0, 0, 0, 0, 0, 0, false),
        make ("Latin Kit", "Percusión latina · cumbia / salsa", drums, 4, 0, 0, 0, 0, 0, 0, 0, false),
    };
    return list;
}

const std::vector<Preset>& keysList()
{
    static const std::vector<Preset> list {
        make ("Felt Piano", "Piano suave con fieltro", EngineKind::feltPiano, 0.45f, 1.0f, 0, 0, 0, 0, 0, 0, false),
        make ("Electric Piano", "Piano eléctrico FM", EngineKind::electricPiano, 2.2f, 1.0f, 2.4f, 0, 0, 0, 0, 0, false),
        make ("Organ", "Órgano de drawbars", EngineKind::organ, 0.5f, 0, 0, 0, 0, 0, 0, 0, false),
        make ("Bell Keys", "Campanas FM", EngineKind::bell, 2.8f, 3.5f, 3.2f, 0, 0, 0, 0, 0, false),
        make ("Synth Stab", "Sinte stab · 3 sierras", saws, 3.0f, 15.0f, 0.45f, 0.4f, 0.003f, 0.2f, 0.32f, 0.15f, false),
    };
    return list;
}

const std::vector<Preset>& vocalList()
{
    static const std::vector<Preset> list {
        make ("Vox Ah", "Voz femenina · vocal A", voice, 0.0f, 0.15f, 0.5f, 0, 0, 0, 0, 0, false),
        make ("Vox Oh", "Voz · vocal O", voice, 1.0f, 0.15f, 0.5f, 0, 0, 0, 0, 0, false),
        make ("Vox Ee", "Voz · vocal I / E", voice, 2.0f, 0.12f, 0.5f, 0, 0, 0, 0, 0, false),
        make ("Vox Mix", "Voz · vocales que cambian", voice, 3.0f, 0.15f, 0.6f, 0, 0, 0, 0, 0, false),
    };
    return list;
}

// All rows use saws, with p0 matching the saw count in the text: 5.0 for the "5 sierras" of Warm
// Pad.
const std::vector<Preset>& padList()
{
    static const std::vector<Preset> list {
        make ("Warm Pad", "Pad cálido · 5 sierras", saws, 5.0f, 18.0f, 0.33f, 0.15f, 0.6f, 1.6f, 2.0f, 0.1f, false),
        make ("Dark Pad", "Pad oscuro", saws, 5.0f, 12.0f, 0.17f, 0.1f, 0.9f, 2.0f, 3.0f, 0.2f, false),
        make ("Glass Pad", "Pad brillante de cristal", saws, 3.0f, 8.0f, 0.62f, 0.2f, 0.4f, 1.8f, 1.5f, 0.25f, false),
        make ("Strings", "Cuerdas · sección", saws, 5.0f, 10.0f, 0.4f, 0.1f, 0.35f, 0.9f, 1.0f, 0.05f, false),
    };
    return list;
}
}

const std::vector<Preset>& presetList (int trackRole)
{
    // Build all six on the first call (a message-thread reader in practice), so the audio
    // thread never constructs a list.
    static const bool allBuilt = (guitarList(), bassList(), drumList(), keysList(), vocalList(), padList(), true);
    // The variable is never read; its initialiser matters, as the comma operator runs the six
    // calls left to right and keeps only the final true.
    juce::ignoreUnused (allBuilt);

    switch (trackRole)
    {
        case 0: return guitarList();
        case 1: return bassList();
        case 2: return drumList();
        case 3: return keysList();
        case 4: return vocalList();
        // Out-of-range roles land here too, so -1 or 99 yields the pads and the caller always gets
        // a filled list.
        default: return padList();
    }
}
}
