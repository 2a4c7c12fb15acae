/*
 * Asks for a search radius as a multiple of the average point distance, and places the window by
 * the view that was active at construction. The factory presets the factor, runs the dialog and
 * stores the factor after OK.
 */
#include "dialogs/CFitDetectCylinderForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;

// The view is captured here rather than on opening, so a change of the active view in between does
// not affect the placement.
CFitDetectCylinderForm::CFitDetectCylinderForm(QWidget* parent) : DialogBase(IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QStringLiteral("Automated Cylinder Detection"));
    AddControls({
        {0, Ctl::Static, "Search Radius:", 0, 0},
        {dlg::FitDetectCylinderSearchRadius, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* average pointdistance", 0, 2},
    });
    AddOkCancel();
    BindFloat(dlg::FitDetectCylinderSearchRadius, searchRadiusFactor);
}

bool CFitDetectCylinderForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The pointer is null if no view was active, and QPointer also clears it if the view is
    // destroyed before the dialog opens; the move is then skipped.
    if (m_pView)
        MoveToViewTopRight(m_pView);
    return true;
}

void RegisterFitDetectCylinderForm()
{
    orvena::ui::RegisterDialog(dlg::FitDetectCylinderTemplate, [](platform::DialogModel& m, QWidget* parent) {
        CFitDetectCylinderForm d(parent);
        d.searchRadiusFactor = static_cast<float>(m.GetFloat(dlg::FitDetectCylinderSearchRadius));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(dlg::FitDetectCylinderSearchRadius, d.searchRadiusFactor);
        return true;
    });
}

}   // namespace orvena::dialogs
