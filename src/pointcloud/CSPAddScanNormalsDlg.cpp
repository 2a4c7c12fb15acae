/*
 * Supplies the fields and check-box logic of one parameter dialog, while DoModal of the base class
 * drives the sequence. The scan count has to be set before DoModal, since OnInitDialog derives the
 * merge choice from it first.
 */
#include "pointcloud/CSPAddScanNormalsDlg.h"

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

CSPAddScanNormalsDlg::CSPAddScanNormalsDlg() {}

CSPAddScanNormalsDlg::~CSPAddScanNormalsDlg() {}

void CSPAddScanNormalsDlg::OnInitDialog()
{
    // One scan has nothing to merge with.
    const bool several = m_nNumberOfScans > 1;
    // Overwrites any earlier value: with 3 scans the box opens checked, with 1 or 0 it opens
    // cleared and disabled.
    m_nMergeScans = several ? 1 : 0;
    Enable(dlg::SPAddScanNormalsMergeScans, several);
}

void CSPAddScanNormalsDlg::OnCheck(int id, bool checked)
{
    if (id == dlg::SPAddScanNormalsMergeScans)
        m_nMergeScans = checked ? 1 : 0;
    else if (id == dlg::SPAddScanNormalsKeepOldData)
        m_nKeepOldData = checked ? 1 : 0;
}

bool CSPAddScanNormalsDlg::IsChecked(int id) const
{
    if (id == dlg::SPAddScanNormalsMergeScans)
        return m_nMergeScans != 0;
    if (id == dlg::SPAddScanNormalsKeepOldData)
        return m_nKeepOldData != 0;
    return false;
}

DialogModel CSPAddScanNormalsDlg::MakeFields() const
{
    DialogModel model(IDD, "Add Scan Normals");
    model.AddFloat(dlg::SPAddScanNormalsSampleRadius, "Sample Radius:", m_fSampleRadius);
    // The false given to both boxes never shows: MakeModel runs WriteState next, which fills the
    // flags from IsChecked.
    model.AddBool(dlg::SPAddScanNormalsMergeScans, "Merge Scans:", false);
    model.AddBool(dlg::SPAddScanNormalsKeepOldData, "Keep old data", false);
    return model;
}

void CSPAddScanNormalsDlg::ReadModel(const DialogModel& model)
{
    m_fSampleRadius = static_cast<float>(model.GetFloat(dlg::SPAddScanNormalsSampleRadius));
    m_nMergeScans = model.GetBool(dlg::SPAddScanNormalsMergeScans) ? 1 : 0;
    m_nKeepOldData = model.GetBool(dlg::SPAddScanNormalsKeepOldData) ? 1 : 0;
}
