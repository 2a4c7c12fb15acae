#pragma once
// Template 546 of the telescopic crown wizard: every control of its seven
// pages with its kind, English text and fixed place in dialog units, and
// which controls each page shows. The wizard shows a page by showing these
// controls and hiding every other one (Back and Next are never hidden);
// nothing moves at run time. The Qt panel builds its widgets from the same
// table, so the headless wizard and the panel agree on every id.
//
//   for (const TelCrownTemplateControl& c : telcrown_template::Controls()) ...
//   const std::vector<int>& shown = telcrown_template::PageControls(step, anatomic, partial);

#include <vector>

enum class TelCrownControlKind {
    Label,
    Edit,
    Button,
    IconButton,   // owner-drawn button with two icons (Back, Next, Skip, Undo, Redo, Define Area)
    CheckBox,
    RadioButton,
    GroupBox,
    DropList,   // combo box of the drop-down-list style; its items come from the template
    Slider,     // trackbar, positions 0 to 30
    Tab,        // tab control: its items are its pages' titles
};

struct TelCrownTemplateControl {
    int id = 0;
    TelCrownControlKind kind = TelCrownControlKind::Label;
    const char* text = "";
    // Dialog units; a drop-down list's height is that of its closed box.
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

namespace telcrown_template {

constexpr int Width = 140;
constexpr int Height = 190;
constexpr const char* FontName = "MS Shell Dlg";
constexpr int FontPoints = 8;
constexpr int SliderMin = 0;
constexpr int SliderMax = 30;

// Every control of template 546 in template order (group boxes before their
// rows, so that a row lies above its group box).
const std::vector<TelCrownTemplateControl>& Controls();
// The control with this id; null for an id the template does not hold.
const TelCrownTemplateControl* Find(int id);
// The items a drop-down list of the template holds (empty for other ids).
std::vector<const char*> ComboItems(int id);

// The controls a page shows besides Back and Next: step 0 to 6; step 2 by
// its tab (anatomic or offset crown), step 5 by its tab (partial or full
// reduction). Empty for a step outside 0 to 6.
const std::vector<int>& PageControls(int step, bool anatomicOuter, bool partialReduction);
// The sixteen controls of the lingual band page that Skip disables.
const std::vector<int>& BandControls();

}   // namespace telcrown_template
