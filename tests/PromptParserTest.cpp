/*
 * Runs Spanish and English prompts through ql::parsePrompt and compares the result with an
 * expected set of fields. A case starts from the defaults of Expected, which mean that nothing was
 * found, and with() changes only what the prompt should set. expectInfo then compares the whole
 * set, so a field set by accident fails as well. Prompts are written as UTF-8 bytes and become a
 * juce::String just before parsing.
 */
#include "tests/TestSupport.h"

#include "engine/compose/PromptParser.h"

namespace
{
struct Expected
{
    // Genre, track and variant use -1 for not found, because 0 is a real value there, such as trap
    // or guitar. The other numbers use 0 for none or neutral, and mood, tempoFeel and reg carry a
    // direction in their sign: slow is -1 and fast is 1.
    int genre = -1, track = -1, pattern = 0, mood = 0, tempoFeel = 0, reg = 0;
    bool echo = false, space = false;
    int variant = -1;
};

void expectInfo (const juce::String& text, const Expected& e)
{
    const auto p = ql::parsePrompt (text);
    // Adds the prompt to any failure message from this helper; without it, the failing table row
    // could not be identified.
    SCOPED_TRACE (text.toStdString());
    EXPECT_EQ (p.genre, e.genre);
    EXPECT_EQ (p.track, e.track);
    EXPECT_EQ (p.pattern, e.pattern);
    EXPECT_EQ (p.mood, e.mood);
    EXPECT_EQ (p.tempoFeel, e.tempoFeel);
    // The trailing underscore is needed because register is a reserved word in C++.
    EXPECT_EQ (p.register_, e.reg);
    EXPECT_EQ (p.echo, e.echo);
    EXPECT_EQ (p.space, e.space);
    EXPECT_EQ (p.variant, e.variant);
}

// Edits a fresh default set, so a table row names only the fields that differ.
Expected with (std::function<void (Expected&)> f)
{
    Expected e;
    f (e);
    return e;
}
}

// The variant rows show an order of precedence for pads: a sad word alone picks variant 1, but in
// "pad de cristal triste" the explicit word wins and gives variant 2. A bare "pad" leaves the
// variant at -1.
TEST (PromptParser, Table)
{
    // Keywords can be bounded on the left only: "popular" still counts as pop, while "hip-pop"
    // does not, because a hyphen is no boundary. Newline and tab are no boundaries either, so
    // "bajo" right after one is missed.
    struct Case { const char* utf8; Expected expected; };
    // Some literals are split in two, as after BATER\xc3\x8d, because a hex escape swallows all
    // hex digits that follow. Without the split, the next letter A would become part of the
    // escape.
    const Case cases[] = {
        { "guitarra ac\xc3\xbastica triste, arpegio lento con eco",
          with ([] (Expected& e) { e.track = 0; e.pattern = 1; e.mood = -1; e.tempoFeel = -1; e.echo = true; e.variant = 0; }) },

        // Nothing to find.
        { "", {} },
        { "      ", {} },
        { ",.;:!?()[]\"'", {} },
        { "hola mundo", {} },

        // Case and accents: lower-casing first, accented capitals folded like their small letters.
        { "TRAP OSCURO", with ([] (Expected& e) { e.genre = 0; e.mood = -1; }) },
        { "Guitarra Ac\xc3\xbastica", with ([] (Expected& e) { e.track = 0; e.variant = 0; }) },
        { "GUITARRA AC\xc3\x9aSTICA", with ([] (Expected& e) { e.track = 0; e.variant = 0; }) },
        { "BATER\xc3\x8d" "A R\xc3\x81PIDA", with ([] (Expected& e) { e.track = 2; e.tempoFeel = 1; }) },
        { "PIANO EL\xc3\x89" "CTRICO", with ([] (Expected& e) { e.track = 3; e.variant = 1; }) },
        { "guitarra ESPA\xc3\x91OLA", with ([] (Expected& e) { e.track = 0; e.variant = 0; }) },
        { "REGUET\xc3\x93N", with ([] (Expected& e) { e.genre = 1; }) },
        { "PERCUSI\xc3\x93N", with ([] (Expected& e) { e.track = 2; }) },
        { "ping\xc3\x9cino sad", with ([] (Expected& e) { e.mood = -1; }) },

        // Last matching group wins.
        { "trap house", with ([] (Expected& e) { e.genre = 9; }) },
        { "piano con 808", with ([] (Expected& e) { e.track = 1; }) },
        { "guitarra y piano", with ([] (Expected& e) { e.track = 3; e.variant = 0; }) },
        { "triste pero feliz", with ([] (Expected& e) { e.mood = 1; }) },
        { "lento pero energico", with ([] (Expected& e) { e.tempoFeel = 1; }) },
        { "agudo y grave", with ([] (Expected& e) { e.reg = -1; }) },
        { "arpegio de acordes", with ([] (Expected& e) { e.pattern = 2; }) },

        // Word boundaries come only from the added outer spaces and the twelve punctuation marks.
        { "pop", with ([] (Expected& e) { e.genre = 7; }) },
        { "hip-pop", {} },
        { "popular", with ([] (Expected& e) { e.genre = 7; }) },
        { "abajo", {} },
        { "bajo", with ([] (Expected& e) { e.track = 1; }) },
        { "(bajo)", with ([] (Expected& e) { e.track = 1; }) },
        { "algo\nbajo", {} },
        { "algo\tbajo", {} },
        { "rb", with ([] (Expected& e) { e.genre = 3; }) },
        { "r&b, lo-fi", with ([] (Expected& e) { e.genre = 6; }) },
        { "solo", with ([] (Expected& e) { e.pattern = 3; }) },
        { "consola", {} },
        { "un solo de guitarra", with ([] (Expected& e) { e.track = 0; e.pattern = 3; }) },

        // Keywords that stand in several tables.
        { "requinto", with ([] (Expected& e) { e.genre = 11; e.track = 0; e.pattern = 3; e.variant = 3; }) },
        { "profundo", with ([] (Expected& e) { e.space = true; e.reg = -1; }) },
        { "ambiente", with ([] (Expected& e) { e.track = 5; e.space = true; }) },
        { "pad brillante", with ([] (Expected& e) { e.track = 5; e.mood = 1; e.variant = 2; }) },

        // Variants.
        { "pad triste", with ([] (Expected& e) { e.track = 5; e.mood = -1; e.variant = 1; }) },
        { "pad", with ([] (Expected& e) { e.track = 5; }) },
        { "pad de cristal triste", with ([] (Expected& e) { e.track = 5; e.mood = -1; e.variant = 2; }) },
        { "pad con strings", with ([] (Expected& e) { e.track = 5; e.variant = 3; }) },
        { "bateria con eco", with ([] (Expected& e) { e.track = 2; e.echo = true; }) },
        { "808 sucio con glide", with ([] (Expected& e) { e.track = 1; e.variant = 2; }) },
        { "sub bass", with ([] (Expected& e) { e.track = 1; e.variant = 3; }) },
        { "tuba", with ([] (Expected& e) { e.track = 1; e.variant = 4; }) },
        { "organo con campana", with ([] (Expected& e) { e.track = 3; e.variant = 3; }) },
        { "voz ah", with ([] (Expected& e) { e.track = 4; e.variant = 0; }) },
        { "vocal oh, ee", with ([] (Expected& e) { e.track = 4; e.variant = 2; }) },
        { "synth pluck", with ([] (Expected& e) { e.track = 3; e.variant = 4; }) },
        { "guitarra pluck delay reverb high", with ([] (Expected& e) { e.track = 0; e.variant = 4; e.echo = true; e.space = true; e.reg = 1; }) },
    };

    for (const auto& c : cases)
        expectInfo (juce::String::fromUTF8 (c.utf8), c.expected);
}

// The last case must return the default set: folding its accented capital to a plain A would find
// trap and set genre 0.
TEST (PromptParser, OddInput)
{
    // Non-Latin text and symbols pass through untouched and do not hide the keywords.
    expectInfo (juce::String::fromUTF8 ("\xf0\x9f\x94\xa5 trap \xe2\x9a\xa1 \xe6\x97\xa5\xe6\x9c\xac"),
                with ([] (Expected& e) { e.genre = 0; }));

    // A long prompt parses, and a keyword at its far end is still found while it lies within
    // the 4096 characters that are read.
    juce::String huge;
    // 600 repeats of 6 characters make 3600, and the keyword then ends at 3606, inside the limit.
    for (int i = 0; i < 600; ++i)
        huge << "la la ";
    huge << "cumbia";
    expectInfo (huge, with ([] (Expected& e) { e.genre = 8; }));

    // Accented capitals that are not in the folding list stay as they are.
    expectInfo (juce::String::fromUTF8 ("TR\xc3\x82P"), {});
}
