/*
 * Finds the library's audio files that suit a track role. scanLibrary matches the role's
 * categories against the direct subfolders of libraryFolder and gathers the audio files below each
 * match. Nothing is cached here, so each scan reads the disk again.
 */
#include "processor/SampleLibrary.h"

#include <algorithm>

namespace ql
{
juce::File libraryFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // scanLibrary recognises the empty File by its empty path and returns no items.
    if (documents.getFullPathName().isEmpty())
        return {};
    return documents.getChildFile ("KESTRAVON").getChildFile ("TOLMA").getChildFile ("Libreria");
}

juce::StringArray libraryCategories (int trackRole)
{
    // Role 2 has no case, so like an unknown role it gets an empty list and scans to nothing.
    switch (trackRole)
    {
        case 0:  return { "Plucks", "Instruments", "Leads" };
        case 1:  return { "808", "Bass" };
        case 3:  return { "Keys", "Chords", "Bells" };
        case 4:  return { "Vox" };
        case 5:  return { "Pads" };
        default: return {};
    }
}

bool isLibraryAudioFile (const juce::File& file)
{
    const auto ext = file.getFileExtension();
    for (auto* known : { ".wav", ".aif", ".aiff", ".flac", ".ogg" })
        if (ext.equalsIgnoreCase (known))
            return true;
    return false;
}

namespace
{
// Case-insensitive order with a case-sensitive tie-break, so the result never depends on
// the order the file system lists entries in.
bool pathBefore (const juce::File& a, const juce::File& b)
{
    const auto& pa = a.getFullPathName();
    const auto& pb = b.getFullPathName();
    const int folded = pa.compareIgnoreCase (pb);
    // "a.wav" and "A.wav" compare equal when folded, so the second comparison decides and puts
    // "A.wav" first.
    return folded != 0 ? folded < 0 : pa.compare (pb) < 0;
}
}

std::vector<LibraryItem> scanLibrary (int trackRole)
{
    std::vector<LibraryItem> items;

    const auto root = libraryFolder();
    if (root.getFullPathName().isEmpty() || ! root.isDirectory())
        return items;

    // Lists direct subfolders only; category folders nested deeper are not found.
    auto folders = root.findChildFiles (juce::File::findDirectories, false, "*",
                                        juce::File::FollowSymlinks::noCycles);
    std::sort (folders.begin(), folders.end(), pathBefore);

    for (const auto& category : libraryCategories (trackRole))
    {
        juce::File folder;
        // The loop runs on after a match, so of "Bass" and "bass" on a case-sensitive disk the
        // later one in sorted order, "bass", is used.
        for (const auto& f : folders)
            if (f.getFileName().equalsIgnoreCase (category))
                folder = f;

        if (folder == juce::File())
            continue;

        // Unlike the category search, this one descends into subfolders; noCycles keeps a symlink
        // loop from trapping it.
        auto files = folder.findChildFiles (juce::File::findFiles, true, "*",
                                            juce::File::FollowSymlinks::noCycles);
        files.removeIf ([] (const juce::File& f) { return ! isLibraryAudioFile (f); });
        std::sort (files.begin(), files.end(), pathBefore);

        for (const auto& f : files)
            items.push_back ({ f.getFullPathName(), f.getFileNameWithoutExtension(), category });
    }
    return items;
}
}
