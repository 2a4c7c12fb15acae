#pragma once
// The forms of the four modal construction dialogs on their models:
// 280 "Construct Box", 228 "Construct Cone", 283 "Construct Quadric" and
// 408 "Construct Sphere", each an edit field per value inside its group box
// ("Center", "Angles", "Lengths", "Base", "Top", "Normal", "Parameters",
// "Radius"). A field that is not a number refuses OK with the kit's message.
// RegisterConstructForms() makes them the windows of their templates.
//
// User-interface thread only.

namespace orvena::dialogs {

void RegisterConstructForms();

}   // namespace orvena::dialogs
