#include "engine/AtomicFileWrite.h"

#include <atomic>

#if ! JUCE_WINDOWS
 #include <cstdio>
 #include <sys/stat.h>
#endif

namespace ql
{
namespace
{
std::atomic<juce::int64> shortWriteLimit { -1 };

const char* const kPartialExtension = ".part";

juce::File partialFileFor (const juce::File& target)
{
    const auto folder = target.getParentDirectory().getFullPathName();
    const auto base = target.getFileNameWithoutExtension();
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto hex = juce::String::toHexString ((juce::int64) (juce::uint32) juce::Random::getSystemRandom().nextInt())
                             .paddedLeft ('0', 8);
        // Built from the folder's path: the name may start with "~", which getChildFile reads
        // as the home folder.
        const juce::File f (folder + juce::File::getSeparatorString() + base + "_" + hex + kPartialExtension);
        if (! f.exists())
            return f;
    }
    return {};
}

bool writeAll (const juce::File& file, const char* data, size_t numBytes)
{
    const auto limit = shortWriteLimit.load();
    const size_t reaching = limit >= 0 ? juce::jmin (numBytes, (size_t) limit) : numBytes;

    juce::FileOutputStream out (file, 1 << 16);
    if (out.failedToOpen() || ! out.setPosition (0) || out.truncate().failed())
        return false;

    bool ok = true;
    for (size_t done = 0; ok && done < reaching;)
    {
        // In pieces well below INT_MAX, which is all one write call takes.
        const auto n = juce::jmin (reaching - done, (size_t) (16 << 20));
        ok = out.write (data + done, n);
        done += n;
    }
    out.flush(); // flushes JUCE's buffer and asks the system to put the file on the disk
    return ok && out.getStatus().wasOk();
}

bool renameOver (const juce::File& from, const juce::File& to)
{
   #if JUCE_WINDOWS
    return from.replaceFileIn (to);
   #else
    // rename itself: JUCE falls back to copying when it fails, which on a full disk could put
    // a short copy in the target's place.
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
   #endif
}
} // namespace

void setShortWriteLimitForTests (juce::int64 maxBytes)
{
    shortWriteLimit.store (maxBytes);
}

bool isPartialWriteName (const juce::String& fileName)
{
    if (! fileName.endsWithIgnoreCase (kPartialExtension))
        return false;
    const auto stem = fileName.dropLastCharacters ((int) std::strlen (kPartialExtension));
    if (stem.length() < 9 || stem[stem.length() - 9] != '_')
        return false;
    return stem.getLastCharacters (8).containsOnly ("0123456789abcdef");
}

int removeStalePartialWrites (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return 0;

    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& f = entry.getFile();
        if (! isPartialWriteName (f.getFileName()) || f.isSymbolicLink())
            continue;
       #if ! JUCE_WINDOWS
        struct stat st {};
        if (::lstat (f.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISREG (st.st_mode))
            continue;
       #endif
        if (f.getLastModificationTime() < cutoff && f.deleteFile())
            ++removed;
    }
    return removed;
}

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || (data == nullptr && numBytes > 0))
        return false;

    const auto temp = partialFileFor (target);
    if (temp == juce::File())
        return false;

    const bool written = writeAll (temp, static_cast<const char*> (data), numBytes)
                      && temp.getSize() == (juce::int64) numBytes;

    // The target may have turned into a folder while the bytes were written.
    if (written && ! target.isDirectory() && renameOver (temp, target))
        return true;

    (void) temp.deleteFile();
    return false;
}

bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return replaceFileAtomically (target, bytes.getData(), bytes.getSize());
}
} // namespace ql
