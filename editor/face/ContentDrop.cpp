#include "editor/face/ContentInput.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace qlui
{
bool hasReferenceBeatExtension (const juce::String& path)
{
    // By text alone: a dragged path is not trusted to be absolute, and juce::File asserts on
    // relative ones.
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto name = path.substring (slash + 1);
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;

    const auto ext = name.substring (dot + 1);
    for (auto* e : { "wav", "mp3", "aif", "aiff", "flac", "ogg" })
        if (ext.equalsIgnoreCase (e))
            return true;
    return false;
}

int firstReferenceBeatPath (const juce::StringArray& paths)
{
    for (int i = 0; i < paths.size(); ++i)
        if (hasReferenceBeatExtension (paths[i]))
            return i;
    return -1;
}

bool isReadableRegularFile (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

#if JUCE_WINDOWS
    struct _stat64 info;
    if (_wstat64 (path.toWideCharPointer(), &info) != 0)
        return false;
    return (info.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat info; // stat follows links: a dead link fails here, a link to a file passes
    if (::stat (path.toRawUTF8(), &info) != 0)
        return false;
    return S_ISREG (info.st_mode);
#endif
}
} // namespace qlui
