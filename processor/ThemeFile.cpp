#include "processor/QueldProcessor.h"
#include "engine/OwnSettingsFile.h"
#include "engine/TextValues.h"

void QueldProcessor::readThemeFile()
{
    // Anything but a readable regular file counts as no file: the defaults stay.
    const auto stored = ql::readOwnSettingsFile (ql::userDataFolder().getChildFile ("tema.txt"));
    if (! stored.has_value())
        return;

    const auto text = stored->trim();
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    // An empty text still yields no tokens; the first token's integer prefix is the theme.
    const int index = tokens.isEmpty() ? 0 : ql::parseIntPrefix (tokens[0]);
    themeIndex.store (juce::jlimit (0, 5, index));
    invertChassis.store (tokens.size() >= 2 && tokens[1] == "1");
}

void QueldProcessor::setTheme (int index, bool invert)
{
    const int stored = juce::jlimit (0, 5, index);
    themeIndex.store (stored);
    invertChassis.store (invert);

    // A folder or a pipe of that name is the user's: the theme then lasts for this run only.
    const auto file = ql::userDataFolder().getChildFile ("tema.txt");
    if (ql::mayReplaceOwnSettingsFile (file))
        (void) file.replaceWithText (juce::String (stored) + "," + (invert ? "1" : "0"), false, false, nullptr);

    changeCounter.fetch_add (1);
}
