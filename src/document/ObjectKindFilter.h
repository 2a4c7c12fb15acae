#pragma once
// The kind categories of the "Show:" filter of the object selection and
// object information dialogs: item data 0 to 6, their string-table texts and
// the object kinds each holds.

#include <cstdint>
#include <string>
#include <vector>

class CORVAApp;
class CORVAObject;
class CToolWindow;

namespace orvena::document::tools {

constexpr int KindCategoryCount = 7;   // 0 "All Objects" and six categories

// Whether an object of the kind falls in the category (0 takes every kind).
bool KindInCategory(int category, int kind);
// The category's text: strings 270 "All Objects" to 276 "CT-Imagestack".
std::string KindCategoryName(const CORVAApp* app, int category);

// Strings of the filter button: 268 collapsed, 269 expanded.
std::string FilterButtonText(const CORVAApp* app, bool expanded);

// The "Show:" combo of a tool with candidate objects: "All Objects", then
// every category that holds one of the candidates, the first selected.
// Returns the selected category (0).
int FillKindFilterCombo(CToolWindow& window, int comboId, const CORVAApp* app,
                        const std::vector<CORVAObject*>& candidates);
// The category of the combo's current item taken into `category`: true when
// it changed; false, changing nothing, without a window or a current item.
bool TakeKindFilter(const CToolWindow* window, int comboId, int& category);
// The tool's list: every candidate of the category (every candidate for 0),
// the hidden ones only while ignoreHidden is off, by display name with its id
// as item data. The visible listed ones go to `pickable` (replaced), so that
// the view can pick them.
void FillCandidateList(CToolWindow& window, int listId, const std::vector<CORVAObject*>& candidates, int category,
                       bool ignoreHidden, std::vector<CORVAObject*>& pickable);

// The item data (object ids) of the list's selected items, in list order.
std::vector<uint32_t> SelectedItemIds(const CToolWindow& window, int listId);
// A pick of the object with this id in the list: its item's selection
// toggles; without keepOthers every other item is deselected first. False,
// changing nothing, when no item holds the id.
bool TogglePickedItem(CToolWindow& window, int listId, uint32_t id, bool keepOthers);

}   // namespace orvena::document::tools
