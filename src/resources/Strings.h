#pragma once
// The string table: message texts, captions and the prompts of the commands
// (status-bar text and tool tip, separated by '\n'), by their numeric ids.
// Texts go through the installed translator (context "StringTable", the id
// as disambiguation, so that equal English texts may take different
// translations); printf placeholders stay as they are.

#include <QString>

#include <string>

namespace orvena::resources {

// Ids of the string table used by the application shell.
enum StringId : int {
    IDS_TEMPLATE = 128,   // document template: "Tessaly\n..."
    IDS_TOOLBAR = 145,
    IDS_UNTITLED = 169,
    IDS_SELECT_DATABASE = 170,
    IDS_NO_DATABASE = 171,
    IDS_READY = 201,
    IDS_ERROR_LOADING_DATA = 223,
    IDS_LOAD_AUTOSAVE = 224,
    IDS_AUTOSAVE_DETECTED = 225,
    IDS_CANNOT_CREATE_DATABASE = 226,
    IDS_COPY_DATABASE = 227,
    IDS_ERROR_COPY_DATABASE = 228,
    IDS_LANGUAGE_NOT_FOUND = 254,
    IDS_LANGUAGE_CHANGED = 255,
    IDS_MRU_INVALID = 257,
    IDS_UNABLE_TO_LOAD = 258,
    IDS_UNDO_PREFIX = 264,     // "Undo " before the step's label in the Edit menu
    IDS_UNDO_SHORTCUT = 265,   // "\tCtrl+Z" after it
    IDS_UNDO_LABEL = 266,      // the label of an undone step
    IDS_DIMENSIONS_RESET = 313,
    IDS_ENGLISH = 383,
    IDS_GERMAN = 384,
    IDS_INVALID_PARAMETERS = 442,
    IDS_SELECT_IMPORT_FOLDER = 462,
    IDS_SELECT_EXPORT_FOLDER = 463,
    IDS_COMMAND_LINE_ERROR = 488,
    IDS_APP_TITLE = 57344,
};

// The English text of an entry; null for an id the table does not hold.
const char* EnglishString(int id);
// The text in the program's language; empty for an unknown id.
QString LoadString(int id);
std::string LoadStdString(int id);

// A text the Qt-free code sets in English ("Ready"): its translation when the
// table holds it, else the text itself.
std::string TranslateEnglishText(const std::string& english);

// A command's prompt split at its '\n': the status-bar text and the tool tip
// (empty when the command has no prompt).
QString CommandStatusTip(int commandId);
QString CommandToolTip(int commandId);

// The program title ("Lumidra base", string 57344).
QString AppTitle();

}   // namespace orvena::resources
