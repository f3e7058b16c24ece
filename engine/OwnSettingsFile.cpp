#include "engine/OwnSettingsFile.h"

#include <vector>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace ql
{
std::optional<juce::String> readOwnSettingsFile (const juce::File& file, int maxBytes)
{
    if (file == juce::File() || maxBytes <= 0)
        return std::nullopt;

    std::vector<char> bytes ((size_t) maxBytes);
    size_t got = 0;

   #if JUCE_WINDOWS
    if (! file.existsAsFile())
        return std::nullopt;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    const auto n = in.read (bytes.data(), maxBytes);
    got = n > 0 ? (size_t) n : 0;
   #else
    // Opened without blocking, so a pipe cannot hold the open up; checked on the open file, so
    // nothing can be swapped in between the check and the read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return std::nullopt;
    }

    while (got < bytes.size())
    {
        const auto n = ::read (fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t) n;
    }
    ::close (fd);
   #endif

    // As JUCE reads a whole file as text: a byte-order mark chooses UTF-16, else UTF-8.
    return juce::String::createStringFromData (bytes.data(), (int) got);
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
    if (::lstat (path, &info) != 0)
        return errno == ENOENT;
    return ::stat (path, &info) == 0 && S_ISREG (info.st_mode);
   #endif
}
}
