#pragma once

namespace ql::syn
{
// The sound of one synthesised drum kit.
struct DrumKit
{
    float kickStartHz, kickEndHz, kickDecay, kickPitchTime, kickClick, kickDrive;
    float snareBodyHz, snareNoiseDecay, snareHighPassHz;
    float clapTail;
    float closedHatDecay, openHatDecay;
};

// Trap, Reggaetón, Boom Bap, House, Latin: the drum presets in order.
inline constexpr DrumKit kDrumKits[5] = {
    { 185.0f, 46.0f, 0.55f, 0.045f, 0.3f, 0.3f, 190.0f, 0.15f, 1500.0f, 0.12f, 0.03f, 0.28f },
    { 165.0f, 55.0f, 0.28f, 0.03f, 0.5f, 0.2f, 225.0f, 0.12f, 1800.0f, 0.10f, 0.025f, 0.22f },
    { 140.0f, 50.0f, 0.34f, 0.04f, 0.6f, 0.45f, 180.0f, 0.18f, 1000.0f, 0.13f, 0.04f, 0.30f },
    { 150.0f, 52.0f, 0.32f, 0.035f, 0.35f, 0.15f, 205.0f, 0.14f, 1600.0f, 0.14f, 0.03f, 0.22f },
    { 125.0f, 60.0f, 0.22f, 0.025f, 0.2f, 0.05f, 240.0f, 0.10f, 2000.0f, 0.10f, 0.02f, 0.18f },
};
}
