#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ql
{
// One audio file of the sample library.
struct LibraryItem
{
    juce::String path;
    juce::String name;      // file name without extension
    juce::String category;  // as the category is listed, not as its folder is spelled
};

// Documents / KESTRAVON / TOLMA / Libreria; never created here (another product installs it).
juce::File libraryFolder();

// The library categories a track role draws from, in menu order.
juce::StringArray libraryCategories (int trackRole);

// True for the library's audio extensions, in any letter case.
bool isLibraryAudioFile (const juce::File& file);

// Every audio file of the role's categories, category by category, each sorted by path.
std::vector<LibraryItem> scanLibrary (int trackRole);
}
