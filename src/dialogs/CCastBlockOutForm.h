#pragma once
// The form of the block-out's draft-angle dialog on its model, template 507
// "Block Out": the edit field between "Draft Angle:" and "°", OK and
// Cancel. Text that is no number refuses OK with the kit's message.
// RegisterCastBlockOutForm() makes it the window of its template.
//
// User-interface thread only.

namespace orvena::dialogs {

void RegisterCastBlockOutForm();

}   // namespace orvena::dialogs
