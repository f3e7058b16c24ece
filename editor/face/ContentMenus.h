#pragma once

#include "engine/Session.h"
#include "processor/SoundSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qlui
{
// The face's pop-up menus, built from the state at the moment they open. Pure: they read
// only their arguments, so a test can look at the items, ids, ticks and enabled states.
namespace faceMenus
{
// Ids of the items that are not plain numbers of the menu's own list.
enum : int
{
    saveSessionItem = 900,
    revealSessionsItem = 901,
    aboutItem = 6,            // settings and help menus: the product's About box
    helpAboutItem = 4,
    libraryNoneItem = 9000,
    revealLibraryItem = 9001
};

juce::PopupMenu sessions (const ql::Session&, const juce::StringArray& sessionFiles);
juce::PopupMenu settings (bool invertChassis, bool midiOutOn);
juce::PopupMenu help();
juce::PopupMenu promptIdeas();
juce::PopupMenu key (const ql::Session&);
juce::PopupMenu bars (const ql::Session&);
juce::PopupMenu tempo (const ql::Session&, bool hostTempoValid);
juce::PopupMenu seed (const ql::Session&);
juce::PopupMenu instruments (const std::vector<ql::SoundSource>& list, const ql::TrackSound& current,
                             int track, bool libraryFolderExists);

// The example prompts of the prompt-ideas menu, ids 1..10 in this order.
const juce::StringArray& promptIdeaTexts();

// A session file as the sessions menu lists it: its name without folder and extension.
juce::String sessionFileDisplayName (const juce::String& fullPath);

// The text of the About box that stands in for the maker's web pages.
juce::String aboutText();
} // namespace faceMenus
} // namespace qlui
