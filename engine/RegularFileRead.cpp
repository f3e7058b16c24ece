/*
 * Reads the start of a regular file into a block, up to a byte limit. A file shorter than the
 * limit still succeeds with what it holds.
 */
#include "engine/RegularFileRead.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace ql
{
bool readRegularFileStart (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    if (file == juce::File() || maxBytes < 0)
        return false;

   #if JUCE_WINDOWS
    if (! file.existsAsFile())
        return false;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes);
    return true;
   #else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat st {};
    bool ok = ::fstat (fd, &st) == 0 && S_ISREG (st.st_mode);
    while (ok && (juce::int64) data.getSize() < maxBytes)
    {
        char chunk[1 << 16];
        // Never asks beyond the limit: for 100000 bytes the requests are 65536 and then 34464, if
        // each read is filled.
        const auto wanted = (size_t) juce::jmin ((juce::int64) sizeof (chunk), maxBytes - (juce::int64) data.getSize());
        const auto n = ::read (fd, chunk, wanted);
        // A signal interrupted the read before any bytes arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            data.append (chunk, (size_t) n);
    }
    ::close (fd);
    // A failure part-way drops the bytes already gathered, so false always comes with an empty
    // block here.
    if (! ok)
        data.reset();
    return ok;
   #endif
}
}
