/*
 * Keeps the program's user-visible texts in one compile-time table of numeric ids and English
 * sources, and hands them out translated through Qt. A lookup by id runs through Find, and
 * LoadString passes the row's source and disambiguation to QCoreApplication::translate, which
 * returns the English text when no translation is installed. Command texts hold several parts
 * divided by newlines, which Prompt cuts out after translation. The reverse route, from an English
 * text to its translation, scans the rows by content. The table is constant and nothing is cached,
 * so a translator installed later affects the next call.
 */
#include "resources/Strings.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace orvena::resources {
namespace {

// One row of the table. It holds just an int and pointers to string literals, so the whole table
// can be a compile-time constant: it needs no start-up code, can be checked by static_assert, and
// its pointers stay valid for the whole run.
struct Entry {
    // The lookup key. Ids must rise strictly from row to row, but gaps are fine: 107 is followed
    // by 110, and 547 by 5001. A new text therefore goes in at its numeric place, not at the end
    // of the table.
    int id;
    // This nested pair exists because QT_TRANSLATE_NOOP3 expands to a braced pair of its second
    // and third arguments. A row thus becomes {107, {"Inverts...", "107"}}, and the inner braces
    // fill this struct. The members must stay in the order source, comment, since the pair is
    // assigned by position; both are of the same type, so a swap would compile and break the
    // translations without a message.
    struct {
        // The English text does two jobs: it is the key under which Qt looks for a translation and
        // the text shown when there is none. Changing even one character of it detaches the row
        // from the translations made for the old wording, and also changes what
        // TranslateEnglishText matches.
        const char* source;
        // Handed to translate() along with the source, so that two rows with the same English
        // wording can still be translated differently. It repeats the id as text, for example
        // "5001" in the row with id 5001. The compile-time check reads the numeric id only, so a
        // copied row with a stale text here still builds; keep the two in step by hand.
        const char* comment;
    } text;
};

// Sorted by id (looked up by binary search). The second text of each entry
// is the id as lupdate's disambiguation.
constexpr Entry kTable[] = {
    {107, QT_TRANSLATE_NOOP3("StringTable", "Inverts the display colours\nInvert Colours", "107")},
    {110, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the normals of all objects\nToggle Normals", "110")},
    {128, QT_TRANSLATE_NOOP3("StringTable", "Tessaly\nTessaly\n\n\nTessaly.Document\nTessaly Document", "128")},
    {129, QT_TRANSLATE_NOOP3("StringTable", "LMB to pick, mouse to transform view, DoubleClick LMB to end", "129")},
    {134, QT_TRANSLATE_NOOP3("StringTable", "LMB to pick, DoubleClick LMB to end", "134")},
    {145, QT_TRANSLATE_NOOP3("StringTable", "Toolbar", "145")},
    {169, QT_TRANSLATE_NOOP3("StringTable", "Untitled", "169")},
    {170, QT_TRANSLATE_NOOP3("StringTable", "Select database folder:", "170")},
    {171, QT_TRANSLATE_NOOP3("StringTable",
                             "You did not select a database folder! The application won't run correctly!", "171")},
    {185, QT_TRANSLATE_NOOP3("StringTable", "Import Working Model", "185")},
    {186, QT_TRANSLATE_NOOP3("StringTable", "Import Antagonist", "186")},
    {188, QT_TRANSLATE_NOOP3("StringTable", "Preprocessing scan...", "188")},
    {190, QT_TRANSLATE_NOOP3("StringTable", "Error saving changes!", "190")},
    {191, QT_TRANSLATE_NOOP3("StringTable", "Saving order...", "191")},
    {192, QT_TRANSLATE_NOOP3("StringTable", "Error reading order!", "192")},
    {193, QT_TRANSLATE_NOOP3("StringTable", "Loading order...", "193")},
    {194, QT_TRANSLATE_NOOP3("StringTable", "Do you really want to delete this order?", "194")},
    {195, QT_TRANSLATE_NOOP3("StringTable", "LMB to rotate model, ENTER to finish, ESC to abort", "195")},
    {196, QT_TRANSLATE_NOOP3("StringTable", "Blocking out failed!", "196")},
    {201, QT_TRANSLATE_NOOP3("StringTable", "Ready", "201")},
    {202, QT_TRANSLATE_NOOP3("StringTable", "Freehand, correct, accept or cancel contour definition", "202")},
    {204, QT_TRANSLATE_NOOP3("StringTable", "Processing...", "204")},
    {205, QT_TRANSLATE_NOOP3("StringTable", "Depth:", "205")},
    {208, QT_TRANSLATE_NOOP3("StringTable", "SHIFT/MMB + Wheel: Alter diameter", "208")},
    {218, QT_TRANSLATE_NOOP3("StringTable", "mm", "218")},
    {219, QT_TRANSLATE_NOOP3("StringTable", "%", "219")},
    {220, QT_TRANSLATE_NOOP3("StringTable", "Intensity:", "220")},
    {221, QT_TRANSLATE_NOOP3("StringTable", "Error saving data!", "221")},
    {222, QT_TRANSLATE_NOOP3("StringTable", "Autosave...", "222")},
    {223, QT_TRANSLATE_NOOP3("StringTable", "Error loading data!", "223")},
    {224, QT_TRANSLATE_NOOP3("StringTable", "Do you want to load this file?", "224")},
    {225, QT_TRANSLATE_NOOP3("StringTable", "Autosave file dectected", "225")},
    {226, QT_TRANSLATE_NOOP3("StringTable", "Unable to create database folder", "226")},
    {227, QT_TRANSLATE_NOOP3("StringTable", "Copy database...", "227")},
    {228, QT_TRANSLATE_NOOP3("StringTable", "Error copying database!", "228")},
    {231, QT_TRANSLATE_NOOP3("StringTable", "Job-ID", "231")},
    {232, QT_TRANSLATE_NOOP3("StringTable", "Patient", "232")},
    {233, QT_TRANSLATE_NOOP3("StringTable", "Creation Date", "233")},
    {234, QT_TRANSLATE_NOOP3("StringTable", "Dentist", "234")},
    {235, QT_TRANSLATE_NOOP3("StringTable", "Technician", "235")},
    {236, QT_TRANSLATE_NOOP3("StringTable", "Processing State", "236")},
    {237, QT_TRANSLATE_NOOP3("StringTable", "Comment", "237")},
    {241, QT_TRANSLATE_NOOP3("StringTable", "Retention Area", "241")},
    {252,
     QT_TRANSLATE_NOOP3("StringTable",
                        "Freehand, correct, accept or cancel contour definition, ENTER to toggle antagonist", "252")},
    {254,
     QT_TRANSLATE_NOOP3("StringTable", "Selected language extension not found.\nUsing English as default.", "254")},
    {255, QT_TRANSLATE_NOOP3("StringTable", "Language will be changed after restart of application.", "255")},
    {257, QT_TRANSLATE_NOOP3("StringTable", "MRU-File %s no longer valid!", "257")},
    {258, QT_TRANSLATE_NOOP3("StringTable", "Unable to load %s!", "258")},
    {259, QT_TRANSLATE_NOOP3("StringTable", "Meshes (*.stl; *.ply; *.obj)", "259")},
    {260, QT_TRANSLATE_NOOP3("StringTable", "%s o'clock", "260")},
    {261, QT_TRANSLATE_NOOP3("StringTable", "Export Object", "261")},
    {262, QT_TRANSLATE_NOOP3("StringTable", "STL-Files (*.stl)", "262")},
    {264, QT_TRANSLATE_NOOP3("StringTable", "Undo ", "264")},
    {265, QT_TRANSLATE_NOOP3("StringTable", "\tCtrl+Z", "265")},
    {266, QT_TRANSLATE_NOOP3("StringTable", "Undo", "266")},
    {267, QT_TRANSLATE_NOOP3("StringTable", "Delete Objects", "267")},
    {280, QT_TRANSLATE_NOOP3("StringTable", "Insertion Direction", "280")},
    {288, QT_TRANSLATE_NOOP3("StringTable", "LMB: Perform operation", "288")},
    {293, QT_TRANSLATE_NOOP3("StringTable", "Finalize Basis", "293")},
    {294, QT_TRANSLATE_NOOP3("StringTable", "ENTER: Toggle other elements", "294")},
    {295, QT_TRANSLATE_NOOP3("StringTable", "Upper Base", "295")},
    {296, QT_TRANSLATE_NOOP3("StringTable", "Skeletonize", "296")},
    {297, QT_TRANSLATE_NOOP3("StringTable", "Enhancement", "297")},
    {298, QT_TRANSLATE_NOOP3("StringTable", "Define Contour", "298")},
    {299, QT_TRANSLATE_NOOP3("StringTable", "Occlusal Rest", "299")},
    {307, QT_TRANSLATE_NOOP3("StringTable", "Please enter a value between %.3f and %.3f", "307")},
    {313, QT_TRANSLATE_NOOP3("StringTable", "Dimensions resetted!", "313")},
    {324, QT_TRANSLATE_NOOP3("StringTable", "Margin Line", "324")},
    {327, QT_TRANSLATE_NOOP3("StringTable", "Do you want to save your changes before exiting the wizard?", "327")},
    {336, QT_TRANSLATE_NOOP3("StringTable", "Finish", "336")},
    {337, QT_TRANSLATE_NOOP3("StringTable", "Next", "337")},
    {346, QT_TRANSLATE_NOOP3("StringTable", "Reduction Area", "346")},
    {356, QT_TRANSLATE_NOOP3("StringTable", "ESC to Finish", "356")},
    {364, QT_TRANSLATE_NOOP3("StringTable", "Insert Cut", "364")},
    {365, QT_TRANSLATE_NOOP3("StringTable", "Retention Beads", "365")},
    {378, QT_TRANSLATE_NOOP3("StringTable", "Import Wax-Up", "378")},
    {383, QT_TRANSLATE_NOOP3("StringTable", "English", "383")},
    {384, QT_TRANSLATE_NOOP3("StringTable", "German", "384")},
    {391, QT_TRANSLATE_NOOP3("StringTable", "Boundary", "391")},
    {392, QT_TRANSLATE_NOOP3("StringTable", "Error calculating initial basis!", "392")},
    {393,
     QT_TRANSLATE_NOOP3("StringTable", "Please abort the current operartion before exiting the application!", "393")},
    {394, QT_TRANSLATE_NOOP3("StringTable", "Error merging work model!", "394")},
    {395, QT_TRANSLATE_NOOP3("StringTable", "Error merging basis!", "395")},
    {396, QT_TRANSLATE_NOOP3("StringTable", "LMB to pick vestibular fold, ESC to abort", "396")},
    {397, QT_TRANSLATE_NOOP3("StringTable", "SPACE to flip segment", "397")},
    {398, QT_TRANSLATE_NOOP3("StringTable", "LMB to move, wheel to zoom element", "398")},
    {399, QT_TRANSLATE_NOOP3("StringTable", "LMB to move, RMB to rotate, wheel to zoom element", "399")},
    {400, QT_TRANSLATE_NOOP3("StringTable", "Wheel to move element vertically", "400")},
    {401,
     QT_TRANSLATE_NOOP3("StringTable",
                        "LMB to select, SHIFT/MMB + Wheel to alter diameter, ENTER to accept, ESC to abort", "401")},
    {402, QT_TRANSLATE_NOOP3("StringTable", "Error blocking out manually!", "402")},
    {403, QT_TRANSLATE_NOOP3("StringTable", "Attach Geometry", "403")},
    {404, QT_TRANSLATE_NOOP3("StringTable", "Geometry:", "404")},
    {405, QT_TRANSLATE_NOOP3("StringTable", "Error adding wax geometry!", "405")},
    {406, QT_TRANSLATE_NOOP3("StringTable", "Add Wax Geometry", "406")},
    {408, QT_TRANSLATE_NOOP3("StringTable", "Adjust Wax Layer", "408")},
    {409, QT_TRANSLATE_NOOP3("StringTable", "Area", "409")},
    {413, QT_TRANSLATE_NOOP3("StringTable",
                             "LMB to perform operation, SHIFT/MMB + Wheel to alter diameter, ESC to exit", "413")},
    {415, QT_TRANSLATE_NOOP3("StringTable", "Add Holes", "415")},
    {416, QT_TRANSLATE_NOOP3("StringTable", "Error adding hole!", "416")},
    {418, QT_TRANSLATE_NOOP3("StringTable", "Pin", "418")},
    {419, QT_TRANSLATE_NOOP3("StringTable", "Cylinder", "419")},
    {420, QT_TRANSLATE_NOOP3("StringTable", "Cube", "420")},
    {421, QT_TRANSLATE_NOOP3("StringTable", "Skateboard", "421")},
    {422, QT_TRANSLATE_NOOP3("StringTable", "Constructing 3D text failed!", "422")},
    {423, QT_TRANSLATE_NOOP3("StringTable", "Error engraving basis!", "423")},
    {424, QT_TRANSLATE_NOOP3("StringTable", "Engrave Basis", "424")},
    {425, QT_TRANSLATE_NOOP3("StringTable", "Error finalizing element!", "425")},
    {426, QT_TRANSLATE_NOOP3("StringTable", "LMB to pick 3 points of occlusal plane, ESC to abort", "426")},
    {427, QT_TRANSLATE_NOOP3("StringTable", "Error adding gingiva stop!", "427")},
    {429, QT_TRANSLATE_NOOP3("StringTable", "Do you really want to delete these elements?", "429")},
    {430, QT_TRANSLATE_NOOP3("StringTable", "Import Elements", "430")},
    {431, QT_TRANSLATE_NOOP3("StringTable", "Custom Elements (*.kxl;*.kxg)", "431")},
    {432, QT_TRANSLATE_NOOP3("StringTable", "Adapter A", "432")},
    {433, QT_TRANSLATE_NOOP3("StringTable", "Adapter A Flat", "433")},
    {434, QT_TRANSLATE_NOOP3("StringTable", "Error adding beading!", "434")},
    {435, QT_TRANSLATE_NOOP3("StringTable", "Add Beading", "435")},
    {436, QT_TRANSLATE_NOOP3("StringTable", "Page Up/Down: Alter ratio", "436")},
    {437, QT_TRANSLATE_NOOP3("StringTable", "SPACE: Flip ratio", "437")},
    {439, QT_TRANSLATE_NOOP3("StringTable", "Material already exists. Do you want to overwrite it?", "439")},
    {440, QT_TRANSLATE_NOOP3("StringTable", "LMB to pick", "440")},
    {442, QT_TRANSLATE_NOOP3("StringTable", "Invalid parameters!", "442")},
    {443, QT_TRANSLATE_NOOP3("StringTable", "Order", "443")},
    {444, QT_TRANSLATE_NOOP3("StringTable", "Import", "444")},
    {445, QT_TRANSLATE_NOOP3("StringTable", "Direction", "445")},
    {446, QT_TRANSLATE_NOOP3("StringTable", "Block Out", "446")},
    {447, QT_TRANSLATE_NOOP3("StringTable", "Contour", "447")},
    {448, QT_TRANSLATE_NOOP3("StringTable", "Design", "448")},
    {449, QT_TRANSLATE_NOOP3("StringTable", "Attachment", "449")},
    {450, QT_TRANSLATE_NOOP3("StringTable", "Modify", "450")},
    {451, QT_TRANSLATE_NOOP3("StringTable", "Finalize", "451")},
    {454, QT_TRANSLATE_NOOP3("StringTable", "User-defined", "454")},
    {459, QT_TRANSLATE_NOOP3("StringTable", "Adapter U", "459")},
    {460, QT_TRANSLATE_NOOP3("StringTable", "Quenta Upper Adapter", "460")},
    {461, QT_TRANSLATE_NOOP3("StringTable", "Quenta Lower Adapter", "461")},
    {462, QT_TRANSLATE_NOOP3("StringTable", "Select import folder:", "462")},
    {463, QT_TRANSLATE_NOOP3("StringTable", "Select export folder:", "463")},
    {464, QT_TRANSLATE_NOOP3("StringTable", "LMB to tilt, wheel to move occlusal plane", "464")},
    {465, QT_TRANSLATE_NOOP3("StringTable", "Cone", "465")},
    {466, QT_TRANSLATE_NOOP3("StringTable", "T-Shaped", "466")},
    {467, QT_TRANSLATE_NOOP3("StringTable", "Quenta Upper Adapter Bold", "467")},
    {468, QT_TRANSLATE_NOOP3("StringTable", "Quenta Lower Adapter Bold", "468")},
    {475, QT_TRANSLATE_NOOP3("StringTable", "Open", "475")},
    {476, QT_TRANSLATE_NOOP3("StringTable", "Closed", "476")},
    {477, QT_TRANSLATE_NOOP3("StringTable", "Cylinder Height", "477")},
    {478, QT_TRANSLATE_NOOP3("StringTable", "Cap Height", "478")},
    {479, QT_TRANSLATE_NOOP3("StringTable", "Locate Implant", "479")},
    {480, QT_TRANSLATE_NOOP3("StringTable",
                             "The angles of the implant cylinders cause insertion problems. "
                             "Do you want to expand the insertion?",
                             "480")},
    {481, QT_TRANSLATE_NOOP3("StringTable", "Error adding implant cylinders!", "481")},
    {482, QT_TRANSLATE_NOOP3("StringTable", "Import Library", "482")},
    {483, QT_TRANSLATE_NOOP3("StringTable", "Library (*.bin)", "483")},
    {484, QT_TRANSLATE_NOOP3("StringTable", "Implant library successfully updated!", "484")},
    {485, QT_TRANSLATE_NOOP3("StringTable", "Error updating implant library!", "485")},
    {486, QT_TRANSLATE_NOOP3("StringTable", "Material library successfully updated!", "486")},
    {487, QT_TRANSLATE_NOOP3("StringTable", "Error updating material library!", "487")},
    {488, QT_TRANSLATE_NOOP3("StringTable", "Error analysing command line!", "488")},
    {528, QT_TRANSLATE_NOOP3("StringTable", "Freehand or cancel contour definition", "528")},
    {531, QT_TRANSLATE_NOOP3("StringTable", "Point Distance 3D", "531")},
    {532, QT_TRANSLATE_NOOP3("StringTable", "Point Distance 2D", "532")},
    {533, QT_TRANSLATE_NOOP3("StringTable", "Show Objects", "533")},
    {534, QT_TRANSLATE_NOOP3("StringTable", "Hide Objects", "534")},
    {535, QT_TRANSLATE_NOOP3("StringTable", "Draw Meshes Flat-Shaded", "535")},
    {536, QT_TRANSLATE_NOOP3("StringTable", "Draw Meshes Gouraud-Shaded", "536")},
    {537, QT_TRANSLATE_NOOP3("StringTable", "Draw Meshes As Meshes", "537")},
    {538, QT_TRANSLATE_NOOP3("StringTable", "Draw Meshes As Points", "538")},
    {539, QT_TRANSLATE_NOOP3("StringTable", "Draw Meshes Transparent", "539")},
    {540, QT_TRANSLATE_NOOP3("StringTable", "Object Color", "540")},
    {541, QT_TRANSLATE_NOOP3("StringTable", "Draw Meshes Flat-Shaded + Wireframe", "541")},
    {547, QT_TRANSLATE_NOOP3("StringTable", "Library Tooth", "547")},
    {5001, QT_TRANSLATE_NOOP3("StringTable", "The order could not be deleted!", "5001")},
    {5002, QT_TRANSLATE_NOOP3("StringTable",
                              "The order index is damaged. The orders are listed from their archives; the index is "
                              "rebuilt at the next save.",
                              "5002")},
    {5360, QT_TRANSLATE_NOOP3("StringTable", "The material could not be stored in\n%s", "5360")},
    {5361, QT_TRANSLATE_NOOP3("StringTable", "The material could not be deleted:\n%s", "5361")},
    {5362,
     QT_TRANSLATE_NOOP3(
         "StringTable",
         "Please enter a name without path separators, control characters or the characters < > : \" | ? *!", "5362")},
    {5363, QT_TRANSLATE_NOOP3("StringTable", "These files could not be copied:", "5363")},
    {5364, QT_TRANSLATE_NOOP3("StringTable", "These files could not be deleted:", "5364")},
    {5365, QT_TRANSLATE_NOOP3("StringTable", "The material could not be read:\n%s", "5365")},
    {5366, QT_TRANSLATE_NOOP3("StringTable", "%s: Please enter a number!", "5366")},
    {5367, QT_TRANSLATE_NOOP3("StringTable", "%s: Please enter a value between %.3f and %.3f", "5367")},
    {5368, QT_TRANSLATE_NOOP3("StringTable", "Redo", "5368")},
    {5369, QT_TRANSLATE_NOOP3("StringTable", ", created on %s, %s", "5369")},
    {5370, QT_TRANSLATE_NOOP3("StringTable", "%m/%d/%y", "5370")},
    {5371, QT_TRANSLATE_NOOP3("StringTable",
                              "Changing this value computes the tray again and removes the attached elements and "
                              "gingiva stops.\nDo you want to continue?",
                              "5371")},
    {5372, QT_TRANSLATE_NOOP3("StringTable", "DEL: Delete the stop under the cursor", "5372")},
    // Command prompts: status-bar text, then the tool tip.
    {32786, QT_TRANSLATE_NOOP3("StringTable", "Rotates the view freely with the mouse\nFree Rotation", "32786")},
    {32797, QT_TRANSLATE_NOOP3("StringTable", "Shows all objects from the top\nReset View", "32797")},
    {32805, QT_TRANSLATE_NOOP3("StringTable", "Fits the view to all objects\nCenter View", "32805")},
    {32809, QT_TRANSLATE_NOOP3("StringTable", "Opens a Moldara workspace\nOpen Workspace", "32809")},
    {32810, QT_TRANSLATE_NOOP3("StringTable", "Saves a Moldara workspace\nSave Workspace", "32810")},
    {32821, QT_TRANSLATE_NOOP3("StringTable", "Restores the stored viewpoint\nRestore Viewport", "32821")},
    {32825, QT_TRANSLATE_NOOP3("StringTable", "Shows information on an object\nObject Info", "32825")},
    {32827, QT_TRANSLATE_NOOP3("StringTable", "Deletes objects\nDelete Objects", "32827")},
    {32828, QT_TRANSLATE_NOOP3("StringTable", "Stores the current viewpoint\nStore Viewport", "32828")},
    {32829, QT_TRANSLATE_NOOP3("StringTable", "Changes the program options\nOptions", "32829")},
    {32870, QT_TRANSLATE_NOOP3("StringTable", "Imports an object\nImport", "32870")},
    {32900, QT_TRANSLATE_NOOP3("StringTable", "Deletes all objects from memory\nClear All ", "32900")},
    {32904, QT_TRANSLATE_NOOP3("StringTable", "Opens or closes the output window\nToggle OutputWindow", "32904")},
    {32909, QT_TRANSLATE_NOOP3("StringTable", "Picks the centre of rotation\nSet Rotation Point", "32909")},
    {32910, QT_TRANSLATE_NOOP3("StringTable", "Zooms into a rectangle\nRectangular Zoom", "32910")},
    {32926, QT_TRANSLATE_NOOP3("StringTable", "Measures the distance of two points\nPoint Distance 3D", "32926")},
    {32970, QT_TRANSLATE_NOOP3("StringTable", "Splits mesh into distinct meshes\nSplit", "32970")},
    {32986, QT_TRANSLATE_NOOP3("StringTable", "Inverts all normals\nInvert Normals", "32986")},
    {33042, QT_TRANSLATE_NOOP3("StringTable", "Shows objects\nShow Objects", "33042")},
    {33043, QT_TRANSLATE_NOOP3("StringTable", "Hides objects\nHide Objects", "33043")},
    {33049, QT_TRANSLATE_NOOP3("StringTable", "Colours the objects one by one\nMosaic", "33049")},
    {33050, QT_TRANSLATE_NOOP3("StringTable", "Draws objects as points\nPoints", "33050")},
    {33051, QT_TRANSLATE_NOOP3("StringTable", "Draws objects as wire frames\nWireframe", "33051")},
    {33054, QT_TRANSLATE_NOOP3("StringTable", "Draws objects flat-shaded\nFlat-Shaded", "33054")},
    {33055, QT_TRANSLATE_NOOP3("StringTable", "Draws objects smoothly shaded\nGouraud-Shaded", "33055")},
    {33056, QT_TRANSLATE_NOOP3("StringTable", "Draws objects transparent\nTransparent", "33056")},
    {33067, QT_TRANSLATE_NOOP3("StringTable", "Changes the colour of objects\nObject Color", "33067")},
    {33069, QT_TRANSLATE_NOOP3("StringTable", "Shows hidden and hides shown objects\nToggle Show/Hide", "33069")},
    {33074, QT_TRANSLATE_NOOP3("StringTable", "Merges meshes into a single one\nMerge Meshes", "33074")},
    {33158, QT_TRANSLATE_NOOP3("StringTable", "Copies the view to the clipboard\nSnap Screen", "33158")},
    {33181, QT_TRANSLATE_NOOP3("StringTable", "Adds a Moldara workspace\nAdd Workspace", "33181")},
    {33215, QT_TRANSLATE_NOOP3("StringTable", "Draws objects flat-shaded with wire frame\nFlat + Wireframe", "33215")},
    {33249, QT_TRANSLATE_NOOP3("StringTable", "Clips a mesh\nClip Mesh", "33249")},
    {33296, QT_TRANSLATE_NOOP3("StringTable", "Looks from the top\nTop", "33296")},
    {33297, QT_TRANSLATE_NOOP3("StringTable", "Looks from the bottom\nBottom", "33297")},
    {33298, QT_TRANSLATE_NOOP3("StringTable", "Looks from the left\nLeft", "33298")},
    {33299, QT_TRANSLATE_NOOP3("StringTable", "Looks from the right\nRight", "33299")},
    {33300, QT_TRANSLATE_NOOP3("StringTable", "Looks from the front\nFront", "33300")},
    {33301, QT_TRANSLATE_NOOP3("StringTable", "Looks from the back\nBack", "33301")},
    {33302, QT_TRANSLATE_NOOP3("StringTable", "Looks from an isometric direction\nIsometric", "33302")},
    {33308, QT_TRANSLATE_NOOP3("StringTable", "Rotates about the screen's X axis\nX-Axis", "33308")},
    {33309, QT_TRANSLATE_NOOP3("StringTable", "Rotates about the screen's Y axis\nY-Axis", "33309")},
    {33310, QT_TRANSLATE_NOOP3("StringTable", "Rotates about the screen's Z axis\nZ-Axis", "33310")},
    {33340, QT_TRANSLATE_NOOP3("StringTable", "Meshes polygon\nMesh Polygon", "33340")},
    {33434, QT_TRANSLATE_NOOP3("StringTable", "Fills small holes\nSmall Holes", "33434")},
    {33450, QT_TRANSLATE_NOOP3("StringTable", "Reduces noise and artifacts from point clouds\nReduce Noise", "33450")},
    {33479, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the millimetre grid\nDraw Grid", "33479")},
    {33500, QT_TRANSLATE_NOOP3("StringTable", "Measures a distance in the screen plane\nPoint Distance 2D", "33500")},
    {33615, QT_TRANSLATE_NOOP3("StringTable", "Open an existing order\nOpen Order", "33615")},
    {33621, QT_TRANSLATE_NOOP3("StringTable", "Create a new order\nNew Order", "33621")},
    {33645, QT_TRANSLATE_NOOP3("StringTable", "Exports the final object\nExport Object", "33645")},
    {33662, QT_TRANSLATE_NOOP3("StringTable", "Shows the material thickness\nMaterial Thickness", "33662")},
    {33702, QT_TRANSLATE_NOOP3("StringTable", "Draws meshes without their vertex colours\nIgnore Colors", "33702")},
    {33708, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the wax layer\nToggle Wax Layer", "33708")},
    {33711, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the model\nToggle Model", "33711")},
    {33714, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the basis\nToggle Basis", "33714")},
    {33717, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the occlusal plane\nToggle Occlusal Plane", "33717")},
    {33718,
     QT_TRANSLATE_NOOP3("StringTable", "Customizes the software using individual logo and /or geometries\nCustomizing",
                        "33718")},
    {33719, QT_TRANSLATE_NOOP3("StringTable", "Defines material parameters\nMaterials", "33719")},
    {33738,
     QT_TRANSLATE_NOOP3("StringTable", "Updates the implant and/or material library\nUpdate Libraries", "33738")},
    {33740,
     QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the implant cylinders\nToggle Implant Cylinders", "33740")},
    {57344, QT_TRANSLATE_NOOP3("StringTable", "Lumidra base", "57344")},
    {57606, QT_TRANSLATE_NOOP3("StringTable", "Changes the printer and the page settings\nPrint Setup", "57606")},
    {57607, QT_TRANSLATE_NOOP3("StringTable", "Prints the view\nPrint", "57607")},
    {57609, QT_TRANSLATE_NOOP3("StringTable", "Shows the printed page\nPrint Preview", "57609")},
    {57643, QT_TRANSLATE_NOOP3("StringTable", "Undoes the last operation\nUndo", "57643")},
    {57664, QT_TRANSLATE_NOOP3("StringTable", "Shows the program version\nAbout", "57664")},
    {57665, QT_TRANSLATE_NOOP3("StringTable", "Ends the program\nExit", "57665")},
    {59392, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the tool bar\nToggle ToolBar", "59392")},
    {59393, QT_TRANSLATE_NOOP3("StringTable", "Shows or hides the status bar\nToggle StatusBar", "59393")},
    {61205, QT_TRANSLATE_NOOP3("StringTable", "Step", "61205")},
    {61206, QT_TRANSLATE_NOOP3("StringTable", "Computing the insertion direction failed!", "61206")},
    {61207, QT_TRANSLATE_NOOP3("StringTable", "The work model has flaws:", "61207")},
    {61208, QT_TRANSLATE_NOOP3("StringTable", "The initial tray has flaws:", "61208")},
    {61209, QT_TRANSLATE_NOOP3("StringTable", "The merged tray has flaws:", "61209")},
    {61210, QT_TRANSLATE_NOOP3("StringTable", "The tray to be exported has flaws:", "61210")},
    {61211, QT_TRANSLATE_NOOP3("StringTable", "- open or non-manifold edges: %d, places: %d, near (%.1f, %.1f, %.1f)",
                               "61211")},
    {61212, QT_TRANSLATE_NOOP3("StringTable", "- separate parts: %d, the smallest near (%.1f, %.1f, %.1f)", "61212")},
    {61213, QT_TRANSLATE_NOOP3("StringTable",
                               "- crosses itself: %d triangle pairs, places: %d, near (%.1f, %.1f, %.1f)", "61213")},
    {61214, QT_TRANSLATE_NOOP3("StringTable", "- folded edges: %d, places: %d, near (%.1f, %.1f, %.1f)", "61214")},
    {61215, QT_TRANSLATE_NOOP3("StringTable", "- handles where no channel or hole was cut: %d", "61215")},
    {61216,
     QT_TRANSLATE_NOOP3("StringTable",
                        "- thinner than 0.45 mm: %d vertices, places: %d, the thinnest %.2f mm near (%.1f, %.1f, %.1f)",
                        "61216")},
    {61217, QT_TRANSLATE_NOOP3("StringTable", "Check the result before you go on.", "61217")},
    {61218, QT_TRANSLATE_NOOP3("StringTable", "Export it anyway?", "61218")},
    {61219, QT_TRANSLATE_NOOP3("StringTable", "The flaws could not be checked.", "61219")},
    {61240,
     QT_TRANSLATE_NOOP3(
         "StringTable",
         "Define the occlusal plane first (step 5/9, \"Define Occlusal Plane\"): the bite rim stands on it.", "61240")},
    {61241, QT_TRANSLATE_NOOP3("StringTable", "LMB to pick, RMB to end the open curve", "61241")},
    {61242,
     QT_TRANSLATE_NOOP3("StringTable", "Wheel over a handle to change the width, Ctrl + wheel the height; OK to finish",
                        "61242")},
    {61243, QT_TRANSLATE_NOOP3("StringTable", "The tray was exported to %s", "61243")},
    // Progress texts the geometry code sets in English; the status bar shows them translated.
    {61244, QT_TRANSLATE_NOOP3("StringTable", "Alinging...", "61244")},
    {61245, QT_TRANSLATE_NOOP3("StringTable", "Building clouds...", "61245")},
    {61246, QT_TRANSLATE_NOOP3("StringTable", "Calculate confidence values...", "61246")},
    {61247, QT_TRANSLATE_NOOP3("StringTable", "Calculating curvature...", "61247")},
    {61248, QT_TRANSLATE_NOOP3("StringTable", "Calculating initial costs...", "61248")},
    {61249, QT_TRANSLATE_NOOP3("StringTable", "Calculating mesh...", "61249")},
    {61250, QT_TRANSLATE_NOOP3("StringTable", "Calculating neighbors...", "61250")},
    {61251, QT_TRANSLATE_NOOP3("StringTable", "Calculating normals...", "61251")},
    {61252, QT_TRANSLATE_NOOP3("StringTable", "Calculating optimal direction...", "61252")},
    {61253, QT_TRANSLATE_NOOP3("StringTable", "Calculating undercuts...", "61253")},
    {61254, QT_TRANSLATE_NOOP3("StringTable", "Calculating volume...", "61254")},
    {61255, QT_TRANSLATE_NOOP3("StringTable", "Checking intersections...", "61255")},
    {61256, QT_TRANSLATE_NOOP3("StringTable", "Cleaning cloud...", "61256")},
    {61257, QT_TRANSLATE_NOOP3("StringTable", "Clipping Mesh...", "61257")},
    {61258, QT_TRANSLATE_NOOP3("StringTable", "Contact Points...", "61258")},
    {61259, QT_TRANSLATE_NOOP3("StringTable", "Creating model...", "61259")},
    {61260, QT_TRANSLATE_NOOP3("StringTable", "Filling holes...", "61260")},
    {61261, QT_TRANSLATE_NOOP3("StringTable", "Filling small holes...", "61261")},
    {61262, QT_TRANSLATE_NOOP3("StringTable", "Finalizing...", "61262")},
    {61263, QT_TRANSLATE_NOOP3("StringTable", "Finding Border...", "61263")},
    {61264, QT_TRANSLATE_NOOP3("StringTable", "Fitting...", "61264")},
    {61265, QT_TRANSLATE_NOOP3("StringTable", "Initialization...", "61265")},
    {61266, QT_TRANSLATE_NOOP3("StringTable", "Initializing...", "61266")},
    {61267, QT_TRANSLATE_NOOP3("StringTable", "Intersecting mesh with lines...", "61267")},
    {61268, QT_TRANSLATE_NOOP3("StringTable", "Loading data...", "61268")},
    {61269, QT_TRANSLATE_NOOP3("StringTable", "Loading file...", "61269")},
    {61270, QT_TRANSLATE_NOOP3("StringTable", "Loading scan...", "61270")},
    {61271, QT_TRANSLATE_NOOP3("StringTable", "Mesh boundaries...", "61271")},
    {61272, QT_TRANSLATE_NOOP3("StringTable", "Meshing polylines...", "61272")},
    {61273, QT_TRANSLATE_NOOP3("StringTable", "Meshing...", "61273")},
    {61274, QT_TRANSLATE_NOOP3("StringTable", "Offsetting curve...", "61274")},
    {61275, QT_TRANSLATE_NOOP3("StringTable", "Preparing patches...", "61275")},
    {61276, QT_TRANSLATE_NOOP3("StringTable", "Preparing...", "61276")},
    {61277, QT_TRANSLATE_NOOP3("StringTable", "Preprocessing...", "61277")},
    {61278, QT_TRANSLATE_NOOP3("StringTable", "Reading file...", "61278")},
    {61279, QT_TRANSLATE_NOOP3("StringTable", "Reading...", "61279")},
    {61280, QT_TRANSLATE_NOOP3("StringTable", "Reducing...", "61280")},
    {61281, QT_TRANSLATE_NOOP3("StringTable", "Remeshing...", "61281")},
    {61282, QT_TRANSLATE_NOOP3("StringTable", "Removing concave areas...", "61282")},
    {61283, QT_TRANSLATE_NOOP3("StringTable", "Removing small parts...", "61283")},
    {61284, QT_TRANSLATE_NOOP3("StringTable", "Removing undercuts...", "61284")},
    {61285, QT_TRANSLATE_NOOP3("StringTable", "Repairing Mesh...", "61285")},
    {61286, QT_TRANSLATE_NOOP3("StringTable", "Saving cloud as ply file...", "61286")},
    {61287, QT_TRANSLATE_NOOP3("StringTable", "Saving cloud as pxa file...", "61287")},
    {61288, QT_TRANSLATE_NOOP3("StringTable", "Saving cloud as sbp file...", "61288")},
    {61289, QT_TRANSLATE_NOOP3("StringTable", "Saving mesh as off file...", "61289")},
    {61290, QT_TRANSLATE_NOOP3("StringTable", "Saving point cloud to xyz file...", "61290")},
    {61291, QT_TRANSLATE_NOOP3("StringTable", "Saving scan...", "61291")},
    {61292, QT_TRANSLATE_NOOP3("StringTable", "Segmentation...", "61292")},
    {61293, QT_TRANSLATE_NOOP3("StringTable", "Sharp edges...", "61293")},
    {61294, QT_TRANSLATE_NOOP3("StringTable", "Smoothing...", "61294")},
    {61295, QT_TRANSLATE_NOOP3("StringTable", "Splitting...", "61295")},
    {61296, QT_TRANSLATE_NOOP3("StringTable", "Stitching...", "61296")},
    {61297, QT_TRANSLATE_NOOP3("StringTable", "Storing data...", "61297")},
    {61298, QT_TRANSLATE_NOOP3("StringTable", "Updating normals...", "61298")},
    {61299, QT_TRANSLATE_NOOP3("StringTable", "Updating vertices...", "61299")},
    {61300, QT_TRANSLATE_NOOP3("StringTable", "Updating view...", "61300")},
    {61301, QT_TRANSLATE_NOOP3(
                "StringTable",
                "Repair Mesh left holes open in %s: %d. No patch closes them without giving an edge a third triangle. "
                "Check the result.",
                "61301")},
};

// Checks at compile time the order on which the binary search in Find depends. It compares each
// row with the one before it, which is enough: if every neighbouring pair rises, the whole table
// rises. Being constexpr, it can be evaluated inside the static_assert and costs nothing at run
// time.
constexpr bool SortedById()
{
    // Starts at 1 because each step looks back at row i - 1. The test uses >= and not >, so a
    // repeated id fails just like a wrong order. For the rows 186 and 188 the test 186 >= 188 is
    // false and the loop goes on; with the two swapped, 188 >= 186 is true and the function
    // returns false. Two rows with id 186 would fail as well, which keeps every id unique.
    for (size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].id >= kTable[i].id)
            return false;
    // Reached only when no neighbouring pair failed the test, so the ids are strictly rising and
    // each one names exactly one row.
    return true;
}
// Stops the build when a row is put in the wrong place or an id is used twice. Without it such a
// slip would show up only at run time, as texts that Find misses although they are in the table.
static_assert(SortedById(), "the string table must be sorted by id");

// Returns the row with exactly this id, or nullptr if there is none. The pointer leads into the
// constant table, so it never goes stale and must not be freed. Any int may be passed, including
// negative or very large ones; they simply find nothing. Callers have to test the result before
// they read the text.
const Entry* Find(int id)
{
    // lower_bound gives the first row whose id is not less than the wanted one, which is not
    // necessarily a match. The lambda takes a row on the left and a plain int on the right,
    // because lower_bound calls it with the element first and the value second; this spares
    // building a dummy row for the search. Another algorithm, such as upper_bound, passes them the
    // other way round and would need a different lambda.
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                               [](const Entry& e, int value) { return e.id < value; });
    // The end test has to come first, since the end position must not be dereferenced: an id of
    // 70000 is above the last row and lands there. The comparison of the ids then rejects gaps.
    // For id 108 the search stops at the row 110, 110 differs from 108, and the result is nullptr;
    // for id 110 the same row is returned.
    return it != std::end(kTable) && it->id == id ? &*it : nullptr;
}

// Cuts one newline-separated part out of a command's text, counting from 0. It works on the
// translated text, so a translation has to keep the newlines of the English source: if a
// translator drops the one in "Looks from the top\nTop", part 0 becomes the whole text and part 1
// comes back empty. The part number must not be negative, because only the upper bound is tested
// below; the callers here pass 0 and 1.
QString Prompt(int commandId, int part)
{
    // Loads the text before splitting it, so that status tip and tool tip come from the same
    // translated entry and need only one row per command.
    const QString prompt = LoadString(commandId);
    // An unknown command id arrives here as an empty string, not as an error. A command without a
    // row thus has an empty status tip and an empty tool tip.
    if (prompt.isEmpty())
        return {};
    // split keeps empty parts by default, and the part numbers depend on that. Row 128,
    // "Tessaly\nTessaly\n\n\nTessaly.Document\nTessaly Document", gives six parts, of which parts
    // 2 and 3 are empty and part 4 is "Tessaly.Document". If empty parts were skipped, everything
    // behind them would move forward.
    const QStringList parts = prompt.split(QLatin1Char('\n'));
    // A text may have fewer parts than asked for. Row 201, "Ready", has no newline and splits into
    // one part, so part 0 is "Ready" while part 1 fails the test 1 < 1 and gives an empty string
    // instead of an access past the end of the list.
    return part < parts.size() ? parts[part] : QString();
}

}   // namespace

// Gives the untranslated source, whatever translator is installed. The text is returned as it
// stands in the table, with its newlines and with placeholders such as %s unfilled. The pointer
// refers to a string literal: it is valid for the whole run and the caller must not free it.
const char* EnglishString(int id)
{
    // Uses the same search as LoadString, so both functions agree on which ids exist.
    const Entry* e = Find(id);
    // An unknown id gives nullptr here, whereas LoadString gives an empty string. Callers must
    // test for null before they build a std::string from the result or print it.
    return e ? e->text.source : nullptr;
}

// The central way from an id to a displayable text; LoadStdString, Prompt and AppTitle all go
// through it. It does no formatting: row 258 comes back as "Unable to load %s!" or its
// translation, and the caller fills in the name. A translation of such a row therefore has to keep
// the placeholders, in the same order and of the same kind, as in "%s: Please enter a value
// between %.3f and %.3f".
QString LoadString(int id)
{
    // Looked up on every call, and so is the translation below. A caller that stores the returned
    // string keeps the language of that moment.
    const Entry* e = Find(id);
    // Has to stand before the translation, which reads through the pointer. An unknown id is not
    // reported in any way; the caller just gets an empty string, which is what Prompt tests for.
    if (!e)
        return {};
    // The context "StringTable" must be spelled as in the rows. The macro drops its first argument
    // when it expands, since it is there for lupdate to read, so the context is not stored in the
    // table and has to be given again here. With a different name Qt would look in another context
    // and the text would appear in English. The same holds for the call in TranslateEnglishText.
    return QCoreApplication::translate("StringTable", e->text.source, e->text.comment);
}

// The same text for code that works with std::string. toStdString encodes it as UTF-8, so
// characters outside ASCII in a translation take more than one byte, and size() counts bytes and
// not characters. An unknown id gives an empty string.
std::string LoadStdString(int id) { return LoadString(id).toStdString(); }

// Translates a text for which the caller has only the English wording and no id. The match is
// exact, including case, spaces and trailing dots: "Meshing..." finds row 61273, but "Meshing"
// finds nothing. Code that sends such a text and its row in the table therefore have to be changed
// together. A message whose placeholders are already filled in does not match either, because the
// row still contains the %s. The result is UTF-8.
std::string TranslateEnglishText(const std::string& english)
{
    // No row has an empty source, so an empty text could not match anyway. Returning here saves
    // comparing it with the whole table.
    if (english.empty())
        return english;
    // The rows are sorted by id and not by wording, so a binary search cannot be used and a text
    // without a row is compared with all of them. Because the left side is a std::string, ==
    // compares the characters and not the addresses. If two rows had the same wording, the one
    // with the lower id would win and its disambiguation would be used, whichever of them the
    // sender had in mind.
    for (const Entry& e : kTable)
        if (english == e.text.source)
            return QCoreApplication::translate("StringTable", e.text.source, e.text.comment).toStdString();
    // A text without a row is passed through unchanged, so a new message still appears, in
    // English, until a row is added for it. Nothing tells the caller whether a translation took
    // place.
    return english;
}

// The first part is the longer description: for command 57664 it is "Shows the program version".
// If a row has no newline, its whole text is returned.
QString CommandStatusTip(int commandId) { return Prompt(commandId, 0); }
// The second part is the short name: for command 57664 it is "About". It is empty for an unknown
// id and also for a row with a single part, so a new command needs both parts in its row to get a
// tool tip.
QString CommandToolTip(int commandId) { return Prompt(commandId, 1); }

// Goes through LoadString like any other text, so the title follows the installed translator, and
// it would be empty if the table had no row for this id.
QString AppTitle() { return LoadString(IDS_APP_TITLE); }

}   // namespace orvena::resources
