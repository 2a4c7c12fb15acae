#pragma once
// The modal run that the dialog models share: a model made from the dialog's
// values, run by the user interface, held to its ranges and read back.
//
// User-interface thread only.

#include "platform/DialogModel.h"
#include "platform/Services.h"

namespace orvena::platform {

// False on Cancel, and when an answer leaves a value outside its range: the
// form keeps itself open on such a value, and a model answered without it
// (scripted) is held to the same ranges. On true the dialog holds the answer.
template <class Dialog>
bool RunModelDialog(Dialog& dialog)
{
    DialogModel model = dialog.MakeModel();
    if (!Ui().RunDialog(model) || model.FirstOutOfRange())
        return false;
    dialog.ReadModel(model);
    return true;
}

// An options dialog over a settings record: the record copied in, and back
// only on OK; Cancel leaves it as it was.
template <class Dialog, class Settings>
bool RunSettingsDialog(Settings& settings)
{
    Dialog dialog;
    dialog.CopyFrom(settings);
    if (!dialog.DoModal())
        return false;
    dialog.CopyTo(settings);
    return true;
}

}   // namespace orvena::platform
