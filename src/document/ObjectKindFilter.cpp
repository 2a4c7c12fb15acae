/*
 * Maps numeric object kinds to filter categories and runs the combo and list controls that filter
 * candidates by them. One table supplies string ids, fallback texts and kinds; a category's index
 * in it is also the combo's item data, so a selection reads back straight as a category.
 * FillKindFilterCombo yields the starting category, TakeKindFilter detects a later change, and
 * FillCandidateList filters by the result. List items carry object ids, through which selections
 * and picks find their way back to objects.
 */
#include "document/ObjectKindFilter.h"

#include <algorithm>
#include <initializer_list>

#include "core/CORVAApp.h"
#include "objects/CORVAObject.h"
#include "objects/document/CToolWindow.h"

namespace orvena::document::tools {

namespace {

struct Category {
    int stringId;
    const char* text;
    std::initializer_list<int> kinds;
};

// A kind may sit in several rows: kind 5 is both a primitive and a curve, kind 7 both a primitive
// and a surface. Row 0 has no kinds because KindInCategory answers for it before looking here.
const Category kCategories[KindCategoryCount] = {
    {270, "All Objects", {}},          {271, "Pointclouds", {1, 17}},
    {272, "Triangle Meshes", {2, 15}}, {273, "Geometric Primitives", {3, 4, 5, 7, 8, 9, 11, 12}},
    {274, "Curves", {5, 6, 8, 9}},     {275, "Surfaces", {3, 4, 7, 10, 11, 12, 13}},
    {276, "CT-Imagestack", {14}},
};

}   // namespace

bool KindInCategory(int category, int kind)
{
    if (category == 0)
        return true;
    if (category < 0 || category >= KindCategoryCount)
        return false;
    const auto& kinds = kCategories[category].kinds;
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string KindCategoryName(const CORVAApp* app, int category)
{
    if (category < 0 || category >= KindCategoryCount)
        return {};
    const Category& c = kCategories[category];
    return app ? app->GetString(c.stringId, c.text) : std::string(c.text);
}

std::string FilterButtonText(const CORVAApp* app, bool expanded)
{
    const int id = expanded ? 269 : 268;
    const char* text = expanded ? "<< Filter" : "Filter >>";
    return app ? app->GetString(id, text) : std::string(text);
}

int FillKindFilterCombo(CToolWindow& window, int comboId, const CORVAApp* app,
                        const std::vector<CORVAObject*>& candidates)
{
    window.ResetContent(comboId);
    for (int category = 0; category < KindCategoryCount; ++category) {
        // Categories without a candidate are left out, so item positions and categories can
        // differ: with kind 2 alone, the second item holds category 2. The item data keeps the
        // true number.
        const bool listed = category == 0 || std::any_of(candidates.begin(), candidates.end(), [&](CORVAObject* o) {
                                return o && KindInCategory(category, o->GetKind());
                            });
        if (listed)
            window.AddItem(comboId, KindCategoryName(app, category), category);
    }
    window.SetCurrentItem(comboId, 0);
    return window.GetItemData(comboId, 0);
}

bool TakeKindFilter(const CToolWindow* window, int comboId, int& category)
{
    if (!window)
        return false;
    const int current = window->GetCurrentItem(comboId);
    if (current < 0)
        return false;
    const int value = window->GetItemData(comboId, current);
    if (value == category)
        return false;
    category = value;
    return true;
}

void FillCandidateList(CToolWindow& window, int listId, const std::vector<CORVAObject*>& candidates, int category,
                       bool ignoreHidden, std::vector<CORVAObject*>& pickable)
{
    window.ResetContent(listId);
    pickable.clear();
    for (CORVAObject* candidate : candidates) {
        if (!candidate)
            continue;
        // With ignoreHidden off, a hidden object gets a list line yet stays out of pickable, so
        // indices into the two need not match.
        const bool visible = candidate->GetVisible() != 0;
        if ((!visible && ignoreHidden) || !KindInCategory(category, candidate->GetKind()))
            continue;
        window.AddItem(listId, candidate->GetDisplayName(), static_cast<int>(candidate->GetId()));
        if (visible)
            pickable.push_back(candidate);
    }
}

std::vector<uint32_t> SelectedItemIds(const CToolWindow& window, int listId)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < window.GetItemCount(listId); ++i)
        if (window.IsItemSelected(listId, i))
            ids.push_back(static_cast<uint32_t>(window.GetItemData(listId, i)));
    return ids;
}

bool TogglePickedItem(CToolWindow& window, int listId, uint32_t id, bool keepOthers)
{
    int line = -1;
    for (int i = 0; i < window.GetItemCount(listId) && line < 0; ++i)
        if (static_cast<uint32_t>(window.GetItemData(listId, i)) == id)
            line = i;
    if (line < 0)
        return false;
    // Read before the others are cleared, since that loop deselects this line too; read
    // afterwards, a selected item would be selected again instead of toggled off.
    const bool selected = window.IsItemSelected(listId, line);
    if (!keepOthers)
        for (int i = 0; i < window.GetItemCount(listId); ++i)
            window.SetItemSelected(listId, i, false);
    window.SetItemSelected(listId, line, !selected);
    return true;
}

}   // namespace orvena::document::tools
