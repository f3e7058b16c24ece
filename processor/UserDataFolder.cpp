/*
 * Picks the base directory, falling back to home when documents has no path, and creates the
 * nested folder on each call.
 */
#include "processor/QueldProcessor.h"

namespace ql
{
juce::File userDataFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (base.getFullPathName().isEmpty())
        base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    auto folder = base.getChildFile ("KESTRAVON").getChildFile ("QUELD");
    (void) folder.createDirectory();
    return folder;
}
}
