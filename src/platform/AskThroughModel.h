#pragma once
// A dialog request asked through its model: `MakeModel(request)` is shown
// by the user interface and, after OK, `ReadModel(model, request)` writes
// the answers back. False after Cancel, the request untouched.

#include "platform/DialogModel.h"
#include "platform/Services.h"

namespace orvena::platform {

template <typename Request>
bool AskThroughModel(Request& r)
{
    DialogModel m = MakeModel(r);
    if (!Ui().RunDialog(m))
        return false;
    ReadModel(m, r);
    return true;
}

}   // namespace orvena::platform
