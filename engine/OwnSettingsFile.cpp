/*
 * Guards the small settings files at both ends: reads go through the bounded regular-file reader,
 * and a check of what sits at the path decides whether it may be written.
 */
#include "engine/OwnSettingsFile.h"
#include "engine/RegularFileRead.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <sys/stat.h>
#endif

namespace ql
{
std::optional<juce::String> readOwnSettingsFile (const juce::File& file, int maxBytes)
{
    juce::MemoryBlock data;
    if (maxBytes <= 0 || ! readRegularFileStart (file, maxBytes, data))
        return std::nullopt;

    // As JUCE reads a whole file as text: a byte-order mark chooses UTF-16, else UTF-8.
    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

bool mayReplaceOwnSettingsFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

   #if JUCE_WINDOWS
    return ! file.exists() || file.existsAsFile();
   #else
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};
    // Only a missing entry counts as free; a refused lookup, for example, does not.
    if (::lstat (path, &info) != 0)
        return errno == ENOENT;
    // Follows links, so a dangling one fails here and is left alone.
    return ::stat (path, &info) == 0 && S_ISREG (info.st_mode);
   #endif
}
}
