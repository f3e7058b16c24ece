#pragma once

// What the slice-editor, mixer, tool-bar, mood-pad and note-cell tests share: a processor with
// a known session, the editor context on it, synthesised mouse events, captured desktop doors
// and PNG artefacts.
#include "tests/TestSupport.h"
#include "tests/ClipBuilders.h"

#include "editor/face/DesktopSeams.h"
#include "editor/face/UiContext.h"
#include "editor/look/Look.h"

#include <functional>
#include <memory>
#include <vector>

namespace qltest
{
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                 juce::ModifierKeys mods = {}, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPos, now, clicks, pos != downPos);
}

// A press, the drag steps and the release, as JUCE delivers them.
template <typename Target>
void drag (Target& c, juce::Point<float> from, std::vector<juce::Point<float>> through, juce::ModifierKeys mods = {})
{
    c.mouseDown (mouseAt (c, from, from, mods));
    auto last = from;
    for (auto p : through)
    {
        c.mouseDrag (mouseAt (c, p, from, mods));
        last = p;
    }
    c.mouseUp (mouseAt (c, last, from, mods));
}

// The build tree's artefacts folder (next to CMakeCache.txt above the test program).
inline juce::File artefactsFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    for (int i = 0; i < 6 && dir != dir.getParentDirectory(); ++i, dir = dir.getParentDirectory())
        if (dir.getChildFile ("CMakeCache.txt").existsAsFile())
            break;
    auto folder = dir.getChildFile ("artefacts");
    folder.createDirectory();
    return folder;
}

inline bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = artefactsFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Paints the component onto the face's dark backdrop at twice its size.
inline juce::Image paintComponent (juce::Component& c, juce::Colour backdrop)
{
    juce::Image image (juce::Image::ARGB, c.getWidth() * 2, c.getHeight() * 2, true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    c.paintEntireComponent (g, false);
    return image;
}

// How many pixels differ between two images of the same size.
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

// The processor with a known session of used ideas and the editor context on it; the desktop's
// menus, reveals and drags are captured instead of shown.
struct PanelFixture : PlainSessionProcessor
{
    void SetUp() override
    {
        PlainSessionProcessor::SetUp();
        p->undoStack.clear();
        p->redoStack.clear();

        ui.processor = p.get();
        qlui::applyThemePreset (ui.theme, 0, false);
        ui.onChange = [this] { ++changes; };

        auto& d = qlui::desktop();
        d.showMenu = [this] (juce::PopupMenu menu, juce::Component*, std::function<void (int)> onResult)
        {
            shownMenus.push_back (std::move (menu));
            menuAreas.push_back ({});
            menuResult = std::move (onResult);
        };
        d.showMenuWith = [this] (juce::PopupMenu menu, juce::PopupMenu::Options o, std::function<void (int)> onResult)
        {
            shownMenus.push_back (std::move (menu));
            menuAreas.push_back (o.getTargetScreenArea());
            menuResult = std::move (onResult);
        };
        d.reveal = [this] (const juce::File& f) { revealed.add (f); };
        d.dragOut = [this] (const juce::File& f, juce::Component*)
        {
            draggedFiles.add (f.getFullPathName());
            ++dragsStarted;
            return true;
        };
    }

    void TearDown() override
    {
        qlui::resetDesktopSeams();
    }

    ql::Clip& idea (int track, int index) { return p->session.tracks[(size_t) track].clips[(size_t) index]; }

    void select (int track, int index)
    {
        p->session.sel = track;
        p->session.tracks[(size_t) track].act = index;
    }

    // The items of the last captured menu, as (id, text, ticked); headers and separators have id 0.
    struct Item { int id; juce::String text; bool ticked; bool header; };
    std::vector<Item> lastMenuItems() const
    {
        std::vector<Item> items;
        if (shownMenus.empty())
            return items;
        for (juce::PopupMenu::MenuItemIterator it (shownMenus.back()); it.next();)
        {
            const auto& i = it.getItem();
            items.push_back ({ i.itemID, i.text, i.isTicked, i.isSectionHeader });
        }
        return items;
    }

    qlui::UiContext ui;
    int changes = 0;
    std::vector<juce::PopupMenu> shownMenus;
    std::vector<juce::Rectangle<int>> menuAreas; // each menu's target area on the screen (empty: none given)
    std::function<void (int)> menuResult;
    juce::Array<juce::File> revealed;
    juce::StringArray draggedFiles;
    int dragsStarted = 0;
};
} // namespace qltest
