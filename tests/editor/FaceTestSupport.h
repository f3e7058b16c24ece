/*
 * Builds mouse and wheel events and paints components into images, so tests can call handlers
 * directly and check single pixels without a window. Pictures worth keeping go through writePng,
 * which puts them in the folder artefactsFolder creates.
 */
#pragma once

// Helpers for the editor's tests: synthesised mouse events and painting into images.
#include "tests/TestSupport.h"

namespace qltest
{
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPos, now, clicks, dragged);
}

inline juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

inline juce::Image paintWhole (juce::Component& c, float scale = 1.0f)
{
    // The image is sized for the scaled result and the transform shrinks or enlarges the painting
    // to match: 1600 x 1000 at 0.5 fills 800 x 500.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

// <build dir>/artefacts, for pictures a person should look at.
inline juce::File artefactsFolder()
{
    // The first parent is the folder the test program is in, the second the one above it, so the
    // program must sit one level below the build folder.
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getParentDirectory().getParentDirectory().getChildFile ("artefacts");
    dir.createDirectory();
    return dir;
}

inline bool writePng (const juce::Image& image, const juce::String& name)
{
    auto file = artefactsFolder().getChildFile (name);
    // juce::FileOutputStream appends to an existing file, so an old picture is deleted first to
    // keep the new PNG from landing behind it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace qltest
