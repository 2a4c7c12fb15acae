#pragma once
// The form of "Fit Object" (template 384), the Qt side of CFitObjectDlg: the
// "Type" radio buttons, the constraint rows with their edit fields and N, S,
// F buttons, the probe radius, OK and Cancel. The form shows the model's
// values, checked and enabled states; a click on a radio button goes to the
// model field's handler and the form then shows the model's new state. A
// row's labels follow its N button. After OK the values and the checked
// buttons go back into the model. RegisterFitObjectForm() makes it the
// window of the template's models.
//
// User-interface thread only.

#include "platform/DialogModel.h"
#include "platform/FitObjectDialogs.h"
#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CFitObjectForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitObjectTemplate;

    CFitObjectForm(platform::DialogModel& model, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Shows the model's checked and enabled states.
    void Sync();
    // Values and checked buttons into the model (after OK).
    void Store();

private:
    void Clicked(int id);

    platform::DialogModel& m_model;
    // Edit values, bound by control id in the model's order.
    double m_values[14] = {};
    int m_typeIndex = 0;
    int m_rowChoice[5] = {};
};

// Installs the form as the dialog factory of template 384.
void RegisterFitObjectForm();

}   // namespace orvena::dialogs
