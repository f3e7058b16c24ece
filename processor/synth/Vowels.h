#pragma once

namespace ql::syn
{
// Three formant frequencies in Hz per vowel: A, O, I / E, and two in-between colours.
inline constexpr float kVowels[5][3] = {
    { 800.0f, 1150.0f, 2900.0f },
    { 450.0f, 800.0f, 2830.0f },
    { 330.0f, 2200.0f, 3000.0f },
    { 450.0f, 1850.0f, 2600.0f },
    { 325.0f, 700.0f, 2530.0f },
};
}
