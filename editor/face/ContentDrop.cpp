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

//==============================================================================
#include "editor/face/Content.h"
#include "editor/face/DesktopSeams.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
bool Content::isInterestedInFileDrag (const juce::StringArray& files)
{
    return firstReferenceBeatPath (files) >= 0;
}

void Content::fileDragEnter (const juce::StringArray&, int, int)
{
    ui.dropHover = true;
    repaint();
}

void Content::fileDragExit (const juce::StringArray&)
{
    ui.dropHover = false;
    repaint();
}

void Content::filesDropped (const juce::StringArray& files, int, int)
{
    ui.dropHover = false;

    // Only the first audio file counts; it is read only when it is (still) a regular file.
    const int index = firstReferenceBeatPath (files);
    if (index >= 0 && isReadableRegularFile (files[index]))
        ui.processor->analyseReferenceFile (juce::File (files[index]));
    refresh();
}

void Content::openReferenceChooser()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Elige un beat de referencia",
                                                       juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                       "*.wav;*.mp3;*.aif;*.aiff;*.flac;*.ogg");
    juce::Component::SafePointer<Content> safe (this);
    desktop().launchChooser (*fileChooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [safe] (juce::File f) { if (safe != nullptr) safe->onReferenceBeatChosen (f); });
}

void Content::onReferenceBeatChosen (const juce::File& file)
{
    // A cancelled chooser gives no file; a folder or anything but a regular file is refused.
    if (file == juce::File() || ! isReadableRegularFile (file.getFullPathName()))
        return;
    ui.processor->analyseReferenceFile (file);
    refresh();
}
} // namespace qlui
