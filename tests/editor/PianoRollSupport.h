#pragma once
// What the track grid and note editor tests share: a processor with a known session, the editor
// context on it, synthesised mouse events, the desktop doors captured, and PNG artefacts.

#include "tests/TestSupport.h"
#include "tests/ClipBuilders.h"

#include "editor/face/DesktopSeams.h"
#include "editor/face/UiContext.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qltest
{
// A processor with an empty session and no history, and the editor context on it.
struct EditorFixture
{
    EditorFixture()
    {
        p.session = ql::Session();
        p.undoStack.clear();
        p.redoStack.clear();
        p.clipboardFull = false;
        ui.processor = &p;
        qlui::applyThemePreset (ui.theme, 0, false);
        ui.onChange = [this] { ++changes; };
    }

    ql::Clip& clipAt (int track, int idea) { return p.session.tracks[(size_t) track].clips[(size_t) idea]; }

    void select (int track, int idea)
    {
        p.session.sel = track;
        p.session.tracks[(size_t) track].act = idea;
        p.changeCounter.fetch_add (1);
    }

    QueldProcessor p;
    qlui::UiContext ui {};
    int changes = 0;
};

// Mouse events as JUCE delivers them, from the main mouse source.
struct MouseScript
{
    explicit MouseScript (juce::Component& c) : comp (c) {}

    juce::MouseEvent event (juce::Point<float> pos, juce::ModifierKeys eventMods, int clicks, bool dragged) const
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, pos, eventMods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &comp, &comp, now, downAt, now, clicks, dragged);
    }

    static juce::ModifierKeys buttons (bool right, juce::ModifierKeys extra = {})
    {
        return extra.withFlags (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    }

    void down (juce::Point<float> pos, bool right = false, juce::ModifierKeys extra = {}, int clicks = 1)
    {
        downAt = pos;
        mods = buttons (right, extra);
        comp.mouseDown (event (pos, mods, clicks, false));
    }
    void drag (juce::Point<float> pos) { comp.mouseDrag (event (pos, mods, 1, true)); last = pos; moved = true; }
    void up (juce::Point<float> pos)
    {
        comp.mouseUp (event (pos, mods.withoutMouseButtons(), 1, moved));
        moved = false;
    }
    void up() { up (moved ? last : downAt); }

    void click (juce::Point<float> pos, bool right = false, juce::ModifierKeys extra = {})
    {
        down (pos, right, extra);
        up (pos);
    }
    // JUCE's order: down, up, down, double-click, up.
    void doubleClick (juce::Point<float> pos)
    {
        down (pos);
        up (pos);
        down (pos, false, {}, 2);
        comp.mouseDoubleClick (event (pos, mods, 2, false));
        up (pos);
    }
    void dragPath (juce::Point<float> from, juce::Point<float> to, bool right = false, juce::ModifierKeys extra = {})
    {
        down (from, right, extra);
        drag ({ (from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f });
        drag (to);
        up (to);
    }

    juce::Component& comp;
    juce::Point<float> downAt, last;
    juce::ModifierKeys mods;
    bool moved = false;
};

// The desktop doors replaced: menus are kept to be answered later, reveals and drags recorded.
struct CapturedDesktop
{
    struct Menu
    {
        juce::PopupMenu menu;
        std::function<void (int)> onResult;
        juce::Rectangle<int> area; // the target area on the screen, when the menu was given one
    };

    CapturedDesktop()
    {
        auto& d = qlui::desktop();
        d.showMenu = [this] (juce::PopupMenu m, juce::Component*, std::function<void (int)> cb)
        { menus.push_back ({ std::move (m), std::move (cb), {} }); };
        d.showMenuWith = [this] (juce::PopupMenu m, juce::PopupMenu::Options o, std::function<void (int)> cb)
        { menus.push_back ({ std::move (m), std::move (cb), o.getTargetScreenArea() }); };
        d.reveal = [this] (const juce::File& f) { reveals.push_back (f); };
        d.dragOut = [this] (const juce::File& f, juce::Component*) { drags.push_back (f); return true; };
    }
    ~CapturedDesktop() { qlui::resetDesktopSeams(); }

    std::vector<Menu> menus;
    std::vector<juce::File> reveals, drags;
};

// One entry of a menu, found by its id anywhere inside it (sub-menus included).
struct MenuEntry
{
    bool found = false, enabled = false, ticked = false;
    juce::String text;
};

inline MenuEntry findMenuItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == id && item.subMenu == nullptr && ! item.isSectionHeader)
            return { true, item.isEnabled, item.isTicked, item.text };
    }
    return {};
}

inline juce::File artefactFolder()
{
    // The build tree holding the test program (the folder with CMakeCache.txt).
    const auto f = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    for (auto dir = f; dir.getParentDirectory() != dir; dir = dir.getParentDirectory())
        if (dir.getChildFile ("CMakeCache.txt").existsAsFile())
            return dir.getChildFile ("artefacts");
    return f.getChildFile ("artefacts");
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    auto folder = artefactFolder();
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// Two pictures of one size compared by colour: the largest difference of a channel, and how many
// pixels differ by more than `beyond` levels.
struct ColourDifference
{
    int worst = 0, differing = 0;
};

inline ColourDifference colourDifference (const juce::Image& first, const juce::Image& second, int beyond)
{
    ColourDifference d;
    for (int y = 0; y < second.getHeight(); ++y)
        for (int x = 0; x < second.getWidth(); ++x)
        {
            const auto a = first.getPixelAt (x, y), b = second.getPixelAt (x, y);
            const int most = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                         std::abs (a.getBlue() - b.getBlue()) });
            d.worst = std::max (d.worst, most);
            d.differing += most > beyond ? 1 : 0;
        }
    return d;
}

// A component painted headless at a pixel scale, as a window at that scale would.
inline juce::Image paintAt (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (c.getWidth() * scale), juce::roundToInt (c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace qltest
