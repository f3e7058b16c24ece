#include "engine/compose/PromptParser.h"

#include <initializer_list>

namespace ql
{
namespace
{
using Words = std::initializer_list<const char*>;

// Far more than anyone types into the prompt box; a longer text (pasted, or from a damaged
// project) is read only this far, so a parse costs at most about a hundred searches of this
// many characters. The session keeps the whole text.
constexpr int kMaxPromptChars = 4096;

bool hasAny (const juce::String& text, Words words)
{
    for (const char* w : words)
        if (text.contains (w))
            return true;
    return false;
}

juce::String normalise (const juce::String& text)
{
    auto s = text.substring (0, kMaxPromptChars).toLowerCase(); // walks only the first characters

    // toLowerCase leaves the accented capitals alone in the C locale, so both cases are folded here.
    static const char* const folds[][3] = {
        { "\xc3\xa1", "\xc3\x81", "a" }, // á Á
        { "\xc3\xa9", "\xc3\x89", "e" }, // é É
        { "\xc3\xad", "\xc3\x8d", "i" }, // í Í
        { "\xc3\xb3", "\xc3\x93", "o" }, // ó Ó
        { "\xc3\xba", "\xc3\x9a", "u" }, // ú Ú
        { "\xc3\xb1", "\xc3\x91", "n" }, // ñ Ñ
        { "\xc3\xbc", "\xc3\x9c", "u" }, // ü Ü
    };
    for (const auto& f : folds)
    {
        s = s.replace (juce::String::fromUTF8 (f[0]), f[2]);
        s = s.replace (juce::String::fromUTF8 (f[1]), f[2]);
    }

    // Punctuation separates words; hyphens, ampersands, tabs and line breaks do not.
    s = s.replaceCharacters (",.;:!?()[]\"'", "            ");
    return " " + s + " ";
}
}

PromptInfo parsePrompt (const juce::String& text)
{
    PromptInfo p;
    const auto t = normalise (text);
    if (t.trim().isEmpty())
        return p;

    // Genre: later groups win.
    if (hasAny (t, { "trap" })) p.genre = 0;
    if (hasAny (t, { "reggaeton", "regueton", "perreo", "reggaetton" })) p.genre = 1;
    if (hasAny (t, { "dembow" })) p.genre = 2;
    if (hasAny (t, { "r&b", "rnb", " rb ", "soul", "neo soul" })) p.genre = 3;
    if (hasAny (t, { "drill" })) p.genre = 4;
    if (hasAny (t, { "afro", "amapiano" })) p.genre = 5;
    if (hasAny (t, { "lofi", "lo-fi", "lo fi" })) p.genre = 6;
    if (hasAny (t, { " pop" })) p.genre = 7;
    if (hasAny (t, { "cumbia" })) p.genre = 8;
    if (hasAny (t, { "house", " edm", "electronica", "club" })) p.genre = 9;
    if (hasAny (t, { "salsa", "montuno" })) p.genre = 10;
    if (hasAny (t, { "corrido", "tumbado", "sierreno", "regional", "requinto" })) p.genre = 11;

    // Instrument track.
    if (hasAny (t, { "guitar", "requinto", "nylon", "acustica", "acustico", "acoustic", "electrica" })) p.track = 0;
    if (hasAny (t, { "piano", "teclad", "keys", "rhodes", "organo", "organ", "synth", "sinte" })) p.track = 3;
    if (hasAny (t, { "pad", "atmosfera", "ambiente", "cuerdas", "strings", "violin" })) p.track = 5;
    if (hasAny (t, { " voz", "vocal", "chop", " coro", " vox" })) p.track = 4;
    if (hasAny (t, { "bateria", "drum", "hi hat", "hihat", "hats", "percusion", "ritmo de bateria" })) p.track = 2;
    if (hasAny (t, { "808", " bajo", "bass", "tuba" })) p.track = 1;

    // Playing pattern.
    if (hasAny (t, { "arpeg", " arp" })) p.pattern = 1;
    if (hasAny (t, { "acorde", "chord", "rasgue", "strum", "rasgad" })) p.pattern = 2;
    if (hasAny (t, { "melodi", "melody", " lead", "riff", " solo ", "requinto", "topline" })) p.pattern = 3;

    // Mood and tempo feel: the positive word wins when both kinds appear.
    if (hasAny (t, { "triste", " sad", "oscur", "dark", "melancol", "sombri", "nostalg", " frio", " fria",
                     "llorar", "despecho" }))
        p.mood = -1;
    if (hasAny (t, { "feliz", "alegre", "happy", "brillante", "bright", "positiv", "verano", "summer", "fiesta" }))
        p.mood = 1;

    if (hasAny (t, { "lento", "lenta", "slow", "suave", "tranquil", "relajad", " chill" })) p.tempoFeel = -1;
    if (hasAny (t, { "rapid", " fast", "energ", "agresiv", " duro", "fuerte", "intens" })) p.tempoFeel = 1;

    if (hasAny (t, { " eco", "echo", "delay" })) p.echo = true;
    if (hasAny (t, { "reverb", "espacio", "espacial", "ambient", "amplio", "lejan", "profund" })) p.space = true;

    // Register: low wins over high.
    if (hasAny (t, { "agudo", " alto", " alta", " high" })) p.register_ = 1;
    if (hasAny (t, { " grave", " low ", "profundo" })) p.register_ = -1;

    // Instrument variant within the named track's presets.
    switch (p.track)
    {
        case 0:
            if (hasAny (t, { "acustica", "acoustic", "nylon", "clasica", "espanola" })) p.variant = 0;
            if (hasAny (t, { "acero", "steel", "folk" })) p.variant = 1;
            if (hasAny (t, { "electrica", "electric", "clean" })) p.variant = 2;
            if (hasAny (t, { "requinto" })) p.variant = 3;
            if (hasAny (t, { "pluck" })) p.variant = 4;
            break;
        case 1:
            if (hasAny (t, { "distor", "sucio", "dirty", "saturad" })) p.variant = 1;
            if (hasAny (t, { "glide", "slide", "deslizad" })) p.variant = 2;
            if (hasAny (t, { " sub" })) p.variant = 3;
            if (hasAny (t, { "tuba" })) p.variant = 4;
            break;
        case 3:
            if (hasAny (t, { "piano" })) p.variant = 0;
            if (hasAny (t, { "rhodes", "electric piano", "piano electrico", " ep " })) p.variant = 1;
            if (hasAny (t, { "organo", "organ" })) p.variant = 2;
            if (hasAny (t, { "campana", "bell" })) p.variant = 3;
            if (hasAny (t, { "synth", "sinte" })) p.variant = 4;
            break;
        case 4:
            if (hasAny (t, { " ah" })) p.variant = 0;
            if (hasAny (t, { " oh", " oo" })) p.variant = 1;
            if (hasAny (t, { " ee", " ii" })) p.variant = 2;
            break;
        case 5:
            // A dark pad without a brightness word gets the warm variant.
            if (hasAny (t, { "cristal", "glass", "brillante" }))
                p.variant = 2;
            else if (p.mood == -1)
                p.variant = 1;
            if (hasAny (t, { "cuerdas", "strings", "violin" })) p.variant = 3;
            break;
        default:
            break;
    }
    return p;
}
} // namespace ql
