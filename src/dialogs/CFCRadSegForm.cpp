/*
 * Carries one check box state from the model into radialSegmentation before the dialog runs and
 * back after OK; on Cancel the factory returns false with the model unwritten.
 */
#include "dialogs/CFCRadSegForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;

CFCRadSegForm::CFCRadSegForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Fit Cylinder"));
    AddControl({dlg::FCRadSegRadialSegmentation, Ctl::Check, "Radial segmentation", 0, 0});
    AddOkCancel();
    BindCheck(dlg::FCRadSegRadialSegmentation, radialSegmentation);
}

void RegisterFCRadSegForm()
{
    orvena::ui::RegisterDialog(dlg::FCRadSegTemplate, [](platform::DialogModel& m, QWidget* parent) {
        CFCRadSegForm d(parent);
        // The bound member is an int, so true becomes 1 here and a non-zero value becomes true on
        // the way back.
        d.radialSegmentation = m.GetBool(dlg::FCRadSegRadialSegmentation) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(dlg::FCRadSegRadialSegmentation, d.radialSegmentation != 0);
        return true;
    });
}

}   // namespace orvena::dialogs
