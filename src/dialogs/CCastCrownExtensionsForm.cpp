/*
 * Edits the diameter and angle of a dialog model in a modal form. The registered callback copies
 * both values from the model into the form's public floats, runs the form and copies them back
 * after OK. The constructor binds those same floats to the two edit fields, so the form itself
 * never touches the model.
 */
#include "dialogs/CCastCrownExtensionsForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "restorations/cast/CCastCrownExtensionsDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

CCastCrownExtensionsForm::CCastCrownExtensionsForm(QWidget* parent) : DialogBase(CCastCrownExtensionsDlg::IDD, parent)
{
    using D = CCastCrownExtensionsDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "Diameter:", 0, 0},
        {D::IDC_DIAMETER, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {D::IDC_ANGLE_LABEL, Ctl::Static, "Angle:", 1, 0},
        {D::IDC_ANGLE, Ctl::Edit, "", 1, 1},
        {D::IDC_ANGLE_UNIT, Ctl::Static, "°", 1, 2},
    });
    AddOkCancel();
    BindFloat(D::IDC_DIAMETER, diameter, "%.3f");
    BindFloat(D::IDC_ANGLE, angle, "%.3f");
}

void RegisterCastCrownExtensionsForm()
{
    orvena::ui::RegisterDialog(CCastCrownExtensionsDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CCastCrownExtensionsDlg;
        CCastCrownExtensionsForm d(parent);
        d.diameter = static_cast<float>(m.GetFloat(D::IDC_DIAMETER));
        d.angle = static_cast<float>(m.GetFloat(D::IDC_ANGLE));
        // Any result but IDOK leaves both model values as they were, and the false tells the
        // caller so.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(D::IDC_DIAMETER, d.diameter);
        m.SetFloat(D::IDC_ANGLE, d.angle);
        return true;
    });
}

}   // namespace orvena::dialogs
