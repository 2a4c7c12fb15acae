/*
 * Asks for one draft angle in degrees. The form class has internal linkage, so other code reaches
 * it only through the dialog registered for the template. The factory copies the model's angle in
 * and, after OK, out again.
 */
#include "dialogs/CCastBlockOutForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "restorations/cast/CCastBlockOut.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;
using Dlg = CCastBlockOutDlg;

class CCastBlockOutForm : public orvena::ui::DialogBase {
public:
    explicit CCastBlockOutForm(QWidget* parent) : DialogBase(Dlg::IDD, parent)
    {
        setWindowTitle(QString::fromUtf8(Dlg::Title));
        AddControls({
            {0, Ctl::Static, "Draft Angle:", 0, 0},
            {Dlg::IDC_DRAFT_ANGLE, Ctl::Edit, "", 0, 1},
            {0, Ctl::Static, "\u00b0", 0, 2},
        });
        AddOkCancel();
        BindFloat(Dlg::IDC_DRAFT_ANGLE, draftAngle);
    }

    // Public because the factory reads and writes it directly; the 0 is replaced by the model's
    // value before the form is shown.
    float draftAngle = 0.0f;
};

}   // namespace

void RegisterCastBlockOutForm()
{
    orvena::ui::RegisterDialog(Dlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CCastBlockOutForm form(parent);
        form.draftAngle = static_cast<float>(m.GetFloat(Dlg::IDC_DRAFT_ANGLE));
        if (form.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Dlg::IDC_DRAFT_ANGLE, form.draftAngle);
        return true;
    });
}

}   // namespace orvena::dialogs
