#pragma once
// Menu 128, accelerator table 128 and the tool bars 448 and 129 as tables.
// Menu texts go through the translator in the context "Menu"; a text after a
// tab is the shortcut the menu shows.

#include <QString>

#include <span>

namespace orvena::resources {

struct MenuEntry {
    enum Kind { Popup, EndPopup, Item, Separator };
    Kind kind;
    int id;   // command id of an item; 0 otherwise
    const char* text;
};

// The main menu in order: each Popup opens a popup menu (nested popups are
// allowed) that the matching EndPopup closes.
std::span<const MenuEntry> MainMenu();
// The items that command 33646 puts into the File popup, in their final order
// (a 0 id is a separator).
std::span<const MenuEntry> WorkspaceMenuItems();
// Menu 364, the context menu of the object information list ("Color",
// "Pixelsize", "Rename").
std::span<const MenuEntry> ObjectInfoMenu();
// The translated text of a menu entry.
QString MenuText(const char* englishText);

struct Accelerator {
    const char* keys;   // QKeySequence portable text, e.g. "Ctrl+Shift+E"
    int id;
};
std::span<const Accelerator> Accelerators();

// Tool bar 448: command ids in order, 0 for a separator.
std::span<const int> MainToolBar();

}   // namespace orvena::resources
