/*
 * A modal Qt form edits the two limits of the positioning error, a rotation and a shift. The
 * constructor takes the texts from CIOAddPosErrorDlg and binds both edits to float members. The
 * handler installed by RegisterIOAddPosErrorForm() carries the values from the model to the form
 * and, after OK, back again.
 */
#include "dialogs/CIOAddPosErrorForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/intraoral/CIOAddPosErrorDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CIOAddPosErrorDlg;

CIOAddPosErrorForm::CIOAddPosErrorForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, D::Heading, 0, 0, 1, 3},
        {0, Ctl::Static, D::RotationLabel, 1, 0},
        {D::IDC_ROTATION, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "\xC2\xB0", 1, 2},
        {0, Ctl::Static, D::ShiftLabel, 2, 0},
        {D::IDC_SHIFT, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "mm", 2, 2},
    });
    AddOkCancel("OK", D::CancelText);
    BindFloat(D::IDC_ROTATION, rotation);
    BindFloat(D::IDC_SHIFT, shift);
}

void RegisterIOAddPosErrorForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CIOAddPosErrorForm form(parent);
        // The model hands out double and the form holds float, so a value that is confirmed
        // unchanged still comes back rounded to float precision.
        form.rotation = static_cast<float>(m.GetFloat(D::IDC_ROTATION));
        form.shift = static_cast<float>(m.GetFloat(D::IDC_SHIFT));
        if (form.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(D::IDC_ROTATION, form.rotation);
        m.SetFloat(D::IDC_SHIFT, form.shift);
        return true;
    });
}

}   // namespace orvena::dialogs
