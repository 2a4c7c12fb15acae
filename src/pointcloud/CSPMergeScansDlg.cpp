/*
 * Lets the user choose whether overlapping scans are merged, and with what radius and length. Both
 * fields follow the enable box through OnRemoveOverlaps, while the cylinder flag, set beforehand,
 * can lock the whole group at OnInitDialog. ReadModel copies the answers into the members and OnOK
 * then turns the radius into the on/off signal.
 */
#include "pointcloud/CSPMergeScansDlg.h"

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

CSPMergeScansDlg::CSPMergeScansDlg() {}

CSPMergeScansDlg::~CSPMergeScansDlg() {}

void CSPMergeScansDlg::OnInitDialog()
{
    if (m_bCylinderAllowed) {
        OnRemoveOverlaps();
        return;
    }
    // Clearing the member as well as disabling the box makes IsChecked report false; a preset of 1
    // is lost.
    m_nRemoveOverlaps = 0;
    Enable(dlg::SPMergeScansRemoveOverlaps, false);
    Enable(dlg::SPMergeScansMergeRadius, false);
    Enable(dlg::SPMergeScansCylinderLength, false);
}

void CSPMergeScansDlg::OnRemoveOverlaps()
{
    const bool on = m_nRemoveOverlaps != 0;
    Enable(dlg::SPMergeScansMergeRadius, on);
    Enable(dlg::SPMergeScansCylinderLength, on);
}

void CSPMergeScansDlg::OnCheck(int id, bool checked)
{
    if (id == dlg::SPMergeScansKeepOldData) {
        m_nKeepOldData = checked ? 1 : 0;
    } else if (id == dlg::SPMergeScansRemoveOverlaps) {
        m_nRemoveOverlaps = checked ? 1 : 0;
        OnRemoveOverlaps();
    }
}

bool CSPMergeScansDlg::IsChecked(int id) const
{
    if (id == dlg::SPMergeScansKeepOldData)
        return m_nKeepOldData != 0;
    if (id == dlg::SPMergeScansRemoveOverlaps)
        return m_nRemoveOverlaps != 0;
    return false;
}

DialogModel CSPMergeScansDlg::MakeFields() const
{
    DialogModel model(IDD, "Merge Scans");
    model.AddBool(dlg::SPMergeScansRemoveOverlaps, "Enable Funktion:", false);
    model.AddFloat(dlg::SPMergeScansMergeRadius, "Merge Radius: ", m_fMergeRadius);
    model.AddFloat(dlg::SPMergeScansCylinderLength, "Cylinder Lenght:", m_fCylinderLength);
    model.AddBool(dlg::SPMergeScansKeepOldData, "Keep Old Data", false);
    return model;
}

void CSPMergeScansDlg::ReadModel(const DialogModel& model)
{
    m_nRemoveOverlaps = model.GetBool(dlg::SPMergeScansRemoveOverlaps) ? 1 : 0;
    m_fMergeRadius = static_cast<float>(model.GetFloat(dlg::SPMergeScansMergeRadius));
    m_fCylinderLength = static_cast<float>(model.GetFloat(dlg::SPMergeScansCylinderLength));
    m_nKeepOldData = model.GetBool(dlg::SPMergeScansKeepOldData) ? 1 : 0;
}

void CSPMergeScansDlg::OnOK()
{
    // Has to run after ReadModel, which would otherwise overwrite the -1 with the field's radius.
    // A radius of 0.07 with the box clear becomes -1, while the cylinder length keeps its value.
    if (!m_nRemoveOverlaps || !m_bCylinderAllowed)
        m_fMergeRadius = -1.0f;
}
