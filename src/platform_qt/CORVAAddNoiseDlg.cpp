/*
 * Binds a distance and four check boxes to members, and places the dialog at a view noted during
 * construction.
 */
#include "platform_qt/CORVAAddNoiseDlg.h"

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;

// The view is looked up before the dialog opens, while another window's view can still be the
// active one.
CORVAAddNoiseDlg::CORVAAddNoiseDlg(QWidget* parent) : DialogBase(IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QStringLiteral("Add Noise"));
    AddControls({
        {0, Ctl::Static, "Distance:", 0, 0},
        {dlg::AddNoiseDistance, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {dlg::AddNoiseX, Ctl::Check, "X", 1, 0},
        {dlg::AddNoiseY, Ctl::Check, "Y", 1, 1},
        {dlg::AddNoiseZ, Ctl::Check, "Z", 1, 2},
        {dlg::AddNoiseKeepOldData, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(dlg::AddNoiseKeepOldData, keepOldData);
    BindCheck(dlg::AddNoiseX, axisX);
    BindCheck(dlg::AddNoiseY, axisY);
    BindCheck(dlg::AddNoiseZ, axisZ);
    BindFloat(dlg::AddNoiseDistance, distance);
}

// The QPointer turns null if the view is destroyed meanwhile, and the dialog then skips this move.
bool CORVAAddNoiseDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // 3 pixels left of the main window's right edge, 1 above the view's top.
    if (m_pView)
        MoveToViewTopRight(m_pView, 3, 1);
    return true;
}
