/*
 * Keeps the theme index and the inversion flag in members and in one small text, such as "3,1", in
 * the user data folder. Reading and writing both limit the index to 0..5.
 */
#include "processor/QueldProcessor.h"
#include "engine/TextValues.h"

void QueldProcessor::readThemeFile()
{
    const auto file = ql::userDataFolder().getChildFile ("tema.txt");
    if (! file.existsAsFile())
        return;

    const auto text = file.loadFileAsString().trim();
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    // An empty text still yields no tokens; the first token's integer prefix is the theme.
    const int index = tokens.isEmpty() ? 0 : ql::parseIntPrefix (tokens[0]);
    themeIndex.store (juce::jlimit (0, 5, index));
    // Tokens keep their inner spaces, so "3, 1" and a lone "3" both load theme 3 without
    // inversion.
    invertChassis.store (tokens.size() >= 2 && tokens[1] == "1");
}

void QueldProcessor::setTheme (int index, bool invert)
{
    const int stored = juce::jlimit (0, 5, index);
    themeIndex.store (stored);
    invertChassis.store (invert);

    (void) ql::userDataFolder().getChildFile ("tema.txt")
               .replaceWithText (juce::String (stored) + "," + (invert ? "1" : "0"), false, false, nullptr);

    changeCounter.fetch_add (1);
}
