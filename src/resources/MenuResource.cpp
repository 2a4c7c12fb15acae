/*
 * Holds the menus, shortcuts and main tool bar as constant tables and hands them out as spans,
 * leaving it to the caller to build the widgets. Entries are tied to commands by the ids alone, so
 * a menu item, a key and a button with the same id mean the same command. The tables hold English
 * text; translation happens in a separate step, when a caller passes an entry's text to MenuText.
 * The spans point into static arrays, so they stay valid for the whole run and nothing has to be
 * freed.
 */
#include "resources/MenuResource.h"

#include <QCoreApplication>

#include "resources/CommandIds.h"

namespace orvena::resources {
namespace {

using namespace orvena::cmd;
using K = MenuEntry::Kind;

// A tree written as a flat list: Popup goes one level down, EndPopup one level up. Display holds
// Rotation and Predefined Views this way, so a reader needs a stack, and a missing EndPopup would
// pull the following menus into the open one. QT_TRANSLATE_NOOP only marks a text for the
// translation tools and leaves the plain literal in the table. The part after the tab is display
// text and binds no key; the binding is in kAccelerators, so change both together.
constexpr MenuEntry kMainMenu[] = {
    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "&File")},
    {K::Item, ID_ORDER_NEW, QT_TRANSLATE_NOOP("Menu", "New Order")},
    {K::Item, ID_ORDER_OPEN, QT_TRANSLATE_NOOP("Menu", "Open Order")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_FILE_PRINT_PREVIEW, QT_TRANSLATE_NOOP("Menu", "Print Preview")},
    {K::Item, ID_FILE_PRINT, QT_TRANSLATE_NOOP("Menu", "Print...\tCtrl+P")},
    {K::Item, ID_FILE_PRINT_SETUP, QT_TRANSLATE_NOOP("Menu", "Print Setup...")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_FILE_MRU_FILE1, QT_TRANSLATE_NOOP("Menu", "Recent File")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_APP_EXIT, QT_TRANSLATE_NOOP("Menu", "Exit")},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "&Edit")},
    {K::Item, ID_EDIT_UNDO, QT_TRANSLATE_NOOP("Menu", "Undo\tCtrl+Z")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_DELETE_OBJECTS, QT_TRANSLATE_NOOP("Menu", "Delete Objects")},
    {K::Item, ID_CLEAR_ALL_OBJECTS, QT_TRANSLATE_NOOP("Menu", "Clear All Objects\tSHIFT+DEL")},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "&Objects")},
    {K::Item, ID_OBJECT_INFO, QT_TRANSLATE_NOOP("Menu", "Object Info\tCTRL+I")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_OBJECT_COLOR, QT_TRANSLATE_NOOP("Menu", "Object Color")},
    {K::Item, ID_MOSAIC, QT_TRANSLATE_NOOP("Menu", "Mosaic")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_DISPLAY_POINTS, QT_TRANSLATE_NOOP("Menu", "Points")},
    {K::Item, ID_DISPLAY_WIREFRAME, QT_TRANSLATE_NOOP("Menu", "Wireframe")},
    {K::Item, ID_DISPLAY_FLAT, QT_TRANSLATE_NOOP("Menu", "Flat-Shaded")},
    {K::Item, ID_DISPLAY_GOURAUD, QT_TRANSLATE_NOOP("Menu", "Gouraud-Shaded")},
    {K::Item, ID_DISPLAY_TRANSPARENT, QT_TRANSLATE_NOOP("Menu", "Transparent")},
    {K::Item, ID_DISPLAY_FLAT_WIRE, QT_TRANSLATE_NOOP("Menu", "Flat + Wireframe")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_SHOW_OBJECTS, QT_TRANSLATE_NOOP("Menu", "Show Objects")},
    {K::Item, ID_HIDE_OBJECTS, QT_TRANSLATE_NOOP("Menu", "Hide Objects")},
    {K::Item, ID_TOGGLE_SHOW_HIDE, QT_TRANSLATE_NOOP("Menu", "Toggle Show/Hide\tS")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_TOGGLE_MODEL, QT_TRANSLATE_NOOP("Menu", "Toggle Model\tM")},
    {K::Item, ID_TOGGLE_BASIS, QT_TRANSLATE_NOOP("Menu", "Toggle Basis\tT")},
    {K::Item, ID_TOGGLE_WAX_LAYER, QT_TRANSLATE_NOOP("Menu", "Toggle Wax Layer\tW")},
    {K::Item, ID_TOGGLE_OCCLUSAL_PLANE, QT_TRANSLATE_NOOP("Menu", "Toggle Occlusal Plane\tP")},
    {K::Item, ID_TOGGLE_IMPLANT_CYLINDERS, QT_TRANSLATE_NOOP("Menu", "Toggle Implant Cylinders\tC")},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "&Analysis")},
    {K::Item, ID_POINT_DISTANCE_3D, QT_TRANSLATE_NOOP("Menu", "Point Distance 3D")},
    {K::Item, ID_POINT_DISTANCE_2D, QT_TRANSLATE_NOOP("Menu", "Point Distance 2D")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_MATERIAL_THICKNESS, QT_TRANSLATE_NOOP("Menu", "Material Thickness")},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "&Display")},
    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "Rotation")},
    {K::Item, ID_ROTATE_X, QT_TRANSLATE_NOOP("Menu", "X-Axis")},
    {K::Item, ID_ROTATE_Y, QT_TRANSLATE_NOOP("Menu", "Y-Axis")},
    {K::Item, ID_ROTATE_Z, QT_TRANSLATE_NOOP("Menu", "Z-Axis")},
    {K::Item, ID_ROTATE_FREE, QT_TRANSLATE_NOOP("Menu", "Free")},
    {K::EndPopup, 0, nullptr},
    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "Predefined Views")},
    {K::Item, ID_VIEW_TOP, QT_TRANSLATE_NOOP("Menu", "Top\tCtrl+F2")},
    {K::Item, ID_VIEW_BOTTOM, QT_TRANSLATE_NOOP("Menu", "Bottom\tCtrl+F3")},
    {K::Item, ID_VIEW_LEFT, QT_TRANSLATE_NOOP("Menu", "Left\tCtrl+F4")},
    {K::Item, ID_VIEW_RIGHT, QT_TRANSLATE_NOOP("Menu", "Right\tCtrl+F5")},
    {K::Item, ID_VIEW_FRONT, QT_TRANSLATE_NOOP("Menu", "Front\tCtrl+F6")},
    {K::Item, ID_VIEW_BACK, QT_TRANSLATE_NOOP("Menu", "Back\tCtrl+F7")},
    {K::Item, ID_VIEW_ISOMETRIC, QT_TRANSLATE_NOOP("Menu", "Isometric\tCtrl+F8")},
    {K::EndPopup, 0, nullptr},
    {K::Separator, 0, nullptr},
    {K::Item, ID_RESET_VIEW, QT_TRANSLATE_NOOP("Menu", "&Reset View")},
    {K::Item, ID_CENTER_VIEW, QT_TRANSLATE_NOOP("Menu", "&Center View\tF6")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_IGNORE_COLORS, QT_TRANSLATE_NOOP("Menu", "Ignore Colors")},
    {K::Item, ID_DRAW_GRID, QT_TRANSLATE_NOOP("Menu", "Draw Grid\tCtrl+G")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_SET_ROTATION_POINT, QT_TRANSLATE_NOOP("Menu", "&Set Rotation Point")},
    {K::Item, ID_RECT_ZOOM, QT_TRANSLATE_NOOP("Menu", "Rectangular &Zoom")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_STORE_VIEWPORT, QT_TRANSLATE_NOOP("Menu", "S&tore Viewport")},
    {K::Item, ID_RESTORE_VIEWPORT, QT_TRANSLATE_NOOP("Menu", "R&estore Viewport")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_SNAP_SCREEN, QT_TRANSLATE_NOOP("Menu", "Snap Screen\tCtrl+C")},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "&View")},
    {K::Item, ID_VIEW_TOOLBAR, QT_TRANSLATE_NOOP("Menu", "Tool Bar")},
    {K::Item, ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("Menu", "Status Bar")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_CUSTOMIZING, QT_TRANSLATE_NOOP("Menu", "Customizing...")},
    {K::Item, ID_OPTIONS, QT_TRANSLATE_NOOP("Menu", "Options...")},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "&Help")},
    {K::Item, ID_UPDATE_LIBRARIES, QT_TRANSLATE_NOOP("Menu", "Update Libraries")},
    {K::Separator, 0, nullptr},
    {K::Item, ID_APP_ABOUT, QT_TRANSLATE_NOOP("Menu", "&About...")},
    {K::EndPopup, 0, nullptr},
};

// No Popup or EndPopup surrounds these entries, because they go into a popup that already exists.
// The closing separator sets them off from what follows. Insert them at advancing positions:
// putting each one at the same position would reverse the block.
constexpr MenuEntry kWorkspaceItems[] = {
    {K::Item, ID_FILE_OPEN_WORKSPACE, QT_TRANSLATE_NOOP("Menu", "Open Workspace")},
    {K::Item, ID_FILE_SAVE_WORKSPACE, QT_TRANSLATE_NOOP("Menu", "Save Workspace")},
    {K::Item, ID_FILE_ADD_WORKSPACE, QT_TRANSLATE_NOOP("Menu", "Add Workspace")},
    {K::Separator, 0, nullptr},
};

// These ids have no names in CommandIds.h, so a handler has to match the plain numbers. The list
// has no enclosing Popup entry either; the caller supplies the menu itself.
constexpr MenuEntry kObjectInfoMenu[] = {
    {K::Item, 33182, QT_TRANSLATE_NOOP("Menu", "Color")},
    {K::Item, 33183, QT_TRANSLATE_NOOP("Menu", "Pixelsize")},
    {K::Item, 33184, QT_TRANSLATE_NOOP("Menu", "Rename")},
};

// Binds keys to commands, whether or not the menu shows them: the arrow keys, Alt+2, Shift+R and
// Shift+S appear in no menu text. A command may have several keys, as Undo has Ctrl+Z and
// Alt+Backspace, but each key must occur once, or the shortcut becomes ambiguous. Modifiers count,
// so S toggles visibility while Shift+S stores the viewport. Ctrl+P sends ID_PRINT_SCREEN,
// although the menu shows it beside the item with ID_FILE_PRINT.
constexpr Accelerator kAccelerators[] = {
    {"F6", ID_CENTER_VIEW},
    {"Up", ID_NAV_UP},
    {"Down", ID_NAV_DOWN},
    {"Left", ID_NAV_LEFT},
    {"Right", ID_NAV_RIGHT},
    {"Ctrl+G", ID_DRAW_GRID},
    {"Ctrl+P", ID_PRINT_SCREEN},
    {"Shift+Del", ID_CLEAR_ALL_OBJECTS},
    {"Ctrl+C", ID_SNAP_SCREEN},
    {"Alt+Backspace", ID_EDIT_UNDO},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Ctrl+I", ID_OBJECT_INFO},
    {"S", ID_TOGGLE_SHOW_HIDE},
    {"M", ID_TOGGLE_MODEL},
    {"P", ID_TOGGLE_OCCLUSAL_PLANE},
    {"T", ID_TOGGLE_BASIS},
    {"W", ID_TOGGLE_WAX_LAYER},
    {"C", ID_TOGGLE_IMPLANT_CYLINDERS},
    {"Ctrl+Shift+E", ID_EXTEND_FILE_MENU},
    {"Ctrl+F2", ID_VIEW_TOP},
    {"Ctrl+F3", ID_VIEW_BOTTOM},
    {"Ctrl+F4", ID_VIEW_LEFT},
    {"Ctrl+F5", ID_VIEW_RIGHT},
    {"Ctrl+F6", ID_VIEW_FRONT},
    {"Ctrl+F7", ID_VIEW_BACK},
    {"Ctrl+F8", ID_VIEW_ISOMETRIC},
    {"Alt+2", ID_TOGGLE_OUTPUT_WINDOW},
    {"Shift+R", ID_RESTORE_VIEWPORT},
    {"Shift+S", ID_STORE_VIEWPORT},
};

// Read it as one sequence; the two columns carry no meaning. The four zeros split sixteen commands
// into five groups: for instance, New, Open and Undo come before the first separator and Clear All
// stands alone before the second. A command added here also needs a drawing in Icons.cpp, or
// CommandIcon returns a null icon for it.
constexpr int kMainToolBar[] = {
    ID_ORDER_NEW,         ID_ORDER_OPEN,
    ID_EDIT_UNDO,         0,
    ID_CLEAR_ALL_OBJECTS, 0,
    ID_CENTER_VIEW,       ID_RESET_VIEW,
    ID_RECT_ZOOM,         0,
    ID_VIEW_TOP,          ID_VIEW_BOTTOM,
    ID_VIEW_LEFT,         ID_VIEW_RIGHT,
    ID_VIEW_FRONT,        ID_VIEW_BACK,
    ID_VIEW_ISOMETRIC,    0,
    ID_TOGGLE_BASIS,      ID_TOGGLE_MODEL,
};

}   // namespace

std::span<const MenuEntry> MainMenu() { return kMainMenu; }
std::span<const MenuEntry> WorkspaceMenuItems() { return kWorkspaceItems; }
std::span<const MenuEntry> ObjectInfoMenu() { return kObjectInfoMenu; }
// Looks up the whole literal, including the tab and shortcut, so changing either part of a table
// text loses its translation until the catalogue follows. Without a match, Qt returns the English
// text. The lookup happens at each call, so menus already built keep their old texts after a
// language change until they are filled again.
QString MenuText(const char* englishText) { return QCoreApplication::translate("Menu", englishText); }
std::span<const Accelerator> Accelerators() { return kAccelerators; }
std::span<const int> MainToolBar() { return kMainToolBar; }

}   // namespace orvena::resources
