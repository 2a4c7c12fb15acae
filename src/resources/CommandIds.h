/*
 * Gives commands fixed integer names, so that the menu, accelerator and tool bar tables and the
 * icon drawings mean the same command by the same number. Being compile-time constants, the ids
 * can fill constexpr tables and serve as case labels. Each number must stay unique, or two
 * commands become one. Zero must stay unused, because the tables take it for "no command". A
 * number missing here is not necessarily free: 33066, 33072 and 33217 belong to the registration
 * tools.
 */
#pragma once
// Command ids of the menus, tool bars and accelerators. The numbers are the
// program's own: settings, tests and the German catalogue refer to them.

namespace orvena::cmd {

// ---- File -------------------------------------------------------------------
constexpr int ID_ORDER_NEW = 33621;
constexpr int ID_ORDER_OPEN = 33615;
// The three workspace commands are not in the main menu table; they have their own table, whose
// items enter the File popup through ID_EXTEND_FILE_MENU.
constexpr int ID_FILE_OPEN_WORKSPACE = 32809;
constexpr int ID_FILE_SAVE_WORKSPACE = 32810;
// The numbers right after this one, 33182 to 33184, are taken by the object information context
// menu, which writes them as plain numbers.
constexpr int ID_FILE_ADD_WORKSPACE = 33181;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_SETUP = 57606;
// First and last of ten consecutive numbers, 57616 to 57625, so an entry's index is its id minus
// 57616. The menu table holds an entry for the first one only.
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_FILE_MRU_FILE10 = 57625;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_PRINT_SCREEN = 33292;   // accelerator Ctrl+P; prints as 57607 does

// ---- Edit -------------------------------------------------------------------
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_DELETE_OBJECTS = 32827;
constexpr int ID_CLEAR_ALL_OBJECTS = 32900;

// ---- Objects ------------------------------------------------------------------
constexpr int ID_OBJECT_INFO = 32825;
constexpr int ID_OBJECT_COLOR = 33067;
constexpr int ID_MOSAIC = 33049;
// The display modes are no closed range: 33052 and 33053 are missing, and ID_DISPLAY_FLAT_WIRE
// lies far off at 33215.
constexpr int ID_DISPLAY_POINTS = 33050;
constexpr int ID_DISPLAY_WIREFRAME = 33051;
constexpr int ID_DISPLAY_FLAT = 33054;
constexpr int ID_DISPLAY_GOURAUD = 33055;
constexpr int ID_DISPLAY_TRANSPARENT = 33056;
constexpr int ID_DISPLAY_FLAT_WIRE = 33215;
constexpr int ID_SHOW_OBJECTS = 33042;
constexpr int ID_HIDE_OBJECTS = 33043;
constexpr int ID_TOGGLE_SHOW_HIDE = 33069;
// Compare the toggles one by one. A range test from 33708 to 33740 would also catch ID_CUSTOMIZING
// (33718) and ID_UPDATE_LIBRARIES (33738).
constexpr int ID_TOGGLE_MODEL = 33711;
constexpr int ID_TOGGLE_BASIS = 33714;
constexpr int ID_TOGGLE_WAX_LAYER = 33708;
constexpr int ID_TOGGLE_OCCLUSAL_PLANE = 33717;
constexpr int ID_TOGGLE_IMPLANT_CYLINDERS = 33740;

// ---- Analysis ---------------------------------------------------------------
constexpr int ID_POINT_DISTANCE_3D = 32926;
constexpr int ID_POINT_DISTANCE_2D = 33500;
constexpr int ID_MATERIAL_THICKNESS = 33662;
// Bound by the document, without menu item, tool-bar button or accelerator.
constexpr int ID_MOSAIC_OBJECTS = 33488;
constexpr int ID_OBJECTS_POINTS = 33490;
constexpr int ID_OBJECTS_WIREFRAME = 33491;
constexpr int ID_OBJECTS_FLAT = 33492;
constexpr int ID_OBJECTS_SMOOTH = 33493;
constexpr int ID_OBJECTS_TRANSPARENT = 33494;
constexpr int ID_OBJECTS_SHADED_WIREFRAME = 33495;
constexpr int ID_CONTROL_POINTS = 33660;

// ---- Display ------------------------------------------------------------------
constexpr int ID_ROTATE_X = 33308;
constexpr int ID_ROTATE_Y = 33309;
constexpr int ID_ROTATE_Z = 33310;
constexpr int ID_ROTATE_FREE = 32786;
// The seven views run from 33296 to 33302 in the order of their shortcuts, Ctrl+F2 to Ctrl+F8.
constexpr int ID_VIEW_TOP = 33296;
constexpr int ID_VIEW_BOTTOM = 33297;
constexpr int ID_VIEW_LEFT = 33298;
constexpr int ID_VIEW_RIGHT = 33299;
constexpr int ID_VIEW_FRONT = 33300;
constexpr int ID_VIEW_BACK = 33301;
constexpr int ID_VIEW_ISOMETRIC = 33302;
constexpr int ID_RESET_VIEW = 32797;
constexpr int ID_CENTER_VIEW = 32805;
constexpr int ID_IGNORE_COLORS = 33702;
constexpr int ID_DRAW_GRID = 33479;
constexpr int ID_SET_ROTATION_POINT = 32909;
constexpr int ID_RECT_ZOOM = 32910;
constexpr int ID_STORE_VIEWPORT = 32828;
constexpr int ID_RESTORE_VIEWPORT = 32821;
constexpr int ID_SNAP_SCREEN = 33158;
// The four arrow keys send these; the menu table has no entry for them.
constexpr int ID_NAV_UP = 32793;
constexpr int ID_NAV_DOWN = 32794;
constexpr int ID_NAV_LEFT = 32795;
constexpr int ID_NAV_RIGHT = 32796;
// Bound by the views, without menu item, tool-bar button or accelerator.
constexpr int ID_NAV_NOTHING = 32792;
constexpr int ID_NAV_ZOOM = 32791;
constexpr int ID_NAV_MOVE = 32788;
constexpr int ID_VIEW_XY_PROJECTION = 32799;
constexpr int ID_VIEW_XZ_PROJECTION = 32801;
constexpr int ID_VIEW_YZ_PROJECTION = 32802;
constexpr int ID_DRAW_ORIGIN = 33348;
constexpr int ID_FILE_PRINT_DIRECT = 57608;

// ---- View -------------------------------------------------------------------
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
constexpr int ID_CUSTOMIZING = 33718;
constexpr int ID_OPTIONS = 32829;

// ---- Help -------------------------------------------------------------------
constexpr int ID_UPDATE_LIBRARIES = 33738;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_HELP_FINDER = 57667;
constexpr int ID_HELP_INDEX = 57666;
constexpr int ID_HELP_SEARCH = 33478;

// ---- frame commands without menu item -----------------------------------------
constexpr int ID_SPLIT = 33021;
constexpr int ID_ARRANGE_SPLITS = 33022;
constexpr int ID_LABEL = 32846;
constexpr int ID_HIDDEN_LINE = 32978;
constexpr int ID_IGNORE_TEXTURES = 33203;
// Reached by its accelerator, Ctrl+Shift+E.
constexpr int ID_EXTEND_FILE_MENU = 33646;

// ---- application commands without menu item -------------------------------------
constexpr int ID_TOGGLE_OUTPUT_WINDOW = 32904;
constexpr int ID_FLUSH_LOG = 32966;
constexpr int ID_TOGGLE_INVERSE = 107;
constexpr int ID_TOGGLE_NORMALS = 110;
constexpr int ID_RIVIRO_OPTIONS = 33115;
constexpr int ID_QRX_OPTIONS = 33170;
constexpr int ID_WU_OPTIONS = 33214;
constexpr int ID_INTRAORAL_OPTIONS = 33281;
constexpr int ID_TOVAK_OPTIONS = 33356;
constexpr int ID_REGISTER_FILE_TYPES = 33499;

}   // namespace orvena::cmd
