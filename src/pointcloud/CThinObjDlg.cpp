/*
 * Carries the two thinning parameters through a DialogModel: MakeModel copies them out, ReadModel
 * copies them back, and DoModal hands the object to RunModelDialog.
 */
#include "pointcloud/CThinObjDlg.h"

#include "platform/ModelDialog.h"

CThinObjDlg::CThinObjDlg() {}

CThinObjDlg::~CThinObjDlg() {}

orvena::platform::DialogModel CThinObjDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_THIN_FACTOR, "Thinfactor:", m_nThinFactor, MinFactor, MaxFactor);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CThinObjDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nThinFactor = model.GetInt(IDC_THIN_FACTOR);
    // Stores exactly 1 or 0, so a preset of 5 comes back as 1.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CThinObjDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
