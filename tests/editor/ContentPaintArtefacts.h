/*
 * Gives the tests one folder for the pictures they paint and writes an image there as a PNG,
 * reporting whether the file opened and the encoding succeeded.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qltest
{
// <build dir>/artefacts, beside the tests' own folder, created on demand.
inline juce::File paintArtefactsFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getParentDirectory().getParentDirectory().getChildFile ("artefacts");
    dir.createDirectory();
    return dir;
}

inline bool writePngArtefact (const juce::Image& image, const juce::String& name)
{
    auto file = paintArtefactsFolder().getChildFile (name);
    // A FileOutputStream on an existing file appends to it, so the picture of an earlier run has
    // to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace qltest
