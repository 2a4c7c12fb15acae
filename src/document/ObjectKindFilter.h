#pragma once
// The kind categories of the "Show:" filter of the object selection and
// object information dialogs: item data 0 to 6, their string-table texts and
// the object kinds each holds.

#include <string>

class CORVAApp;

namespace orvena::document::tools {

constexpr int KindCategoryCount = 7;   // 0 "All Objects" and six categories

// Whether an object of the kind falls in the category (0 takes every kind).
bool KindInCategory(int category, int kind);
// The category's text: strings 270 "All Objects" to 276 "CT-Imagestack".
std::string KindCategoryName(const CORVAApp* app, int category);

// Strings of the filter button: 268 collapsed, 269 expanded.
std::string FilterButtonText(const CORVAApp* app, bool expanded);

}   // namespace orvena::document::tools
