#pragma once
// The form of the partial reduction's depth dialog on its model, template 603
// "Reduction": the edit field between "Depth:" and "mm", OK and Cancel. Text
// that is no number, and a depth of 0 or below, refuse OK with the kit's
// message. It opens over the view's top right corner.
// RegisterCastReductionForm() makes it the window of its template.
//
// User-interface thread only.

namespace orvena::dialogs {

void RegisterCastReductionForm();

}   // namespace orvena::dialogs
