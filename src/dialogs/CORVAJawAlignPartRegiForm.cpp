#include "dialogs/CORVAJawAlignPartRegiForm.h"

#include <QPoint>
#include <QRect>

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/intraoral/CORVAJawAlignDialogs.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CORVAJawAlignPartRegiDlg;

CORVAJawAlignPartRegiForm::CORVAJawAlignPartRegiForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "Pre-Registration:", 0, 0},
        {D::IDC_PRE_REGISTRATION, Ctl::Check, "", 0, 1},
        {0, Ctl::Static, "Best-Fit-Registration:", 1, 0},
        {D::IDC_BEST_FIT_REGISTRATION, Ctl::Check, "", 1, 1},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 2},
    });
    AddOkCancel();
    BindCheck(D::IDC_PRE_REGISTRATION, preRegistration);
    BindCheck(D::IDC_BEST_FIT_REGISTRATION, bestFitRegistration);
    BindCheck(D::IDC_KEEP_OLD_DATA, keepOldData);
}

bool CORVAJawAlignPartRegiForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    MoveToViewTopRight();
    return true;
}

void RegisterJawAlignPartRegiForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CORVAJawAlignPartRegiForm d(parent);
        d.preRegistration = m.GetBool(D::IDC_PRE_REGISTRATION) ? 1 : 0;
        d.bestFitRegistration = m.GetBool(D::IDC_BEST_FIT_REGISTRATION) ? 1 : 0;
        d.keepOldData = m.GetBool(D::IDC_KEEP_OLD_DATA) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(D::IDC_PRE_REGISTRATION, d.preRegistration == 1);
        m.SetBool(D::IDC_BEST_FIT_REGISTRATION, d.bestFitRegistration == 1);
        m.SetBool(D::IDC_KEEP_OLD_DATA, d.keepOldData == 1);
        return true;
    });
}

}   // namespace orvena::dialogs
