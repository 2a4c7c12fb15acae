/*
 * Offers one choice among the matching modes and carries it between the dialog model and
 * values.mode. The model is read before the form runs and replaced only after OK.
 */
#include "dialogs/CRivIRORotMatchingForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CRivIRORotMatchingDlg;

CRivIRORotMatchingForm::CRivIRORotMatchingForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    std::vector<int> ids;
    // Ids must run on without gaps and follow the order of ModeLabels: k = 2 gives the third
    // label, row 2 and id 1035.
    for (int k = 0; k < D::ModeCount; ++k) {
        AddControl({D::IDC_MODE_FIRST + k, Ctl::Radio, D::ModeLabels[k], k, 0});
        ids.push_back(D::IDC_MODE_FIRST + k);
    }
    AddOkCancel();
    BindRadio(ids, values.mode);
}

void RegisterRotMatchingForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& model, QWidget* parent) {
        CRivIRORotMatchingForm form(parent);
        form.values.ReadModel(model);
        if (form.DoModal() != orvena::ui::IDOK)
            return false;
        model = form.values.MakeModel();
        return true;
    });
}

}   // namespace orvena::dialogs
