/*
 * Turns a juce::PopupMenu into a flat list of rows so that tests can look at it without showing
 * it. rowsOf walks the menu and its submenus into a vector, and the other helpers search that
 * vector. The pointers the find helpers return point into it, so the rows must outlive them.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qltest
{
// A pop-up menu flattened into rows, submenus included, for comparing with what should be shown.
struct MenuRow
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    bool header = false;
    bool separator = false;
    bool submenu = false;
    int depth = 0;
};

inline void flattenMenu (const juce::PopupMenu& menu, std::vector<MenuRow>& rows, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuRow r;
        r.id = item.itemID;
        r.text = item.text;
        r.enabled = item.isEnabled;
        r.ticked = item.isTicked;
        r.header = item.isSectionHeader;
        r.separator = item.isSeparator;
        r.submenu = item.subMenu != nullptr;
        r.depth = depth;
        rows.push_back (r);
        // The submenu's own row is already in the list, so it comes before its children, which are
        // one level deeper.
        if (item.subMenu != nullptr)
            flattenMenu (*item.subMenu, rows, depth + 1);
    }
}

inline std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;
    flattenMenu (menu, rows);
    return rows;
}

// Headers, separators and submenu titles are passed over, so an id they carry cannot be mistaken
// for an item's. Returns nullptr when nothing matches.
inline const MenuRow* findItem (const std::vector<MenuRow>& rows, int id)
{
    for (const auto& r : rows)
        if (r.id == id && ! r.header && ! r.separator && ! r.submenu)
            return &r;
    return nullptr;
}

// Unlike findItem this also matches headers and submenu titles, and the first match in menu order
// wins.
inline const MenuRow* findText (const std::vector<MenuRow>& rows, const juce::String& text)
{
    for (const auto& r : rows)
        if (r.text == text)
            return &r;
    return nullptr;
}

inline std::vector<int> tickedIds (const std::vector<MenuRow>& rows)
{
    std::vector<int> ids;
    for (const auto& r : rows)
        if (r.ticked)
            ids.push_back (r.id);
    return ids;
}

inline juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace qltest
