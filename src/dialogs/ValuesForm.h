#pragma once
// Registration of a form whose controls' members are its model class
// `values` (a Qt-free dialog model with IDD, ReadModel and MakeModel): the
// model read in, the form run, and on OK the model made anew from the
// members.
//
// User-interface thread only.

#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

template <class Form>
void RegisterValuesForm()
{
    using Values = decltype(Form::values);
    orvena::ui::RegisterDialog(Values::IDD, [](platform::DialogModel& m, QWidget* parent) {
        Form d(parent);
        d.values.ReadModel(m);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m = d.values.MakeModel();
        return true;
    });
}

}   // namespace orvena::dialogs
