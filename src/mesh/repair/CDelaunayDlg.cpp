/*
 * Passes the preset members into a dialog model and copies the answers back only after OK, so a
 * cancelled dialog keeps the caller's values.
 */
#include "mesh/repair/CDelaunayDlg.h"

#include <algorithm>

#include "platform/DialogModel.h"
#include "platform/Services.h"

CDelaunayDlg::CDelaunayDlg() {}

CDelaunayDlg::~CDelaunayDlg() {}

bool CDelaunayDlg::DoModal()
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddChoice(IDC_MAXMIN_ANGLE, "Method:", {"MaxMin Angle (Delaunay)", "MinMax Angle"}, m_nMethod);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    // With no button checked the form answers -1: the default method then.
    m_nMethod = std::clamp(model.GetChoice(IDC_MAXMIN_ANGLE), 0, 1);
    // Stored as 0 or 1, whatever non-zero preset came in.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    return true;
}
