// Stand-ins for the wizard's panel operations while their own source files
// are not in the tree, so that the wizard links and its navigation, order
// data and step work can be used and tested on their own. Each group stands
// in only while its file is missing; once the file is there the group drops
// out (touch this file when an incremental build still links the stand-ins).
#include "tray/CKerbixWizardDlg.h"

#if !__has_include("tray/CKerbixWizardDlg_Layout.cpp")
// Without the step layout the panel stays as it is; step 1 still imports the
// job's scan, and the views follow the step.
void CKerbixWizardDlg::ShowStep()
{
    if (m_nStep == 1)
        ImportJobScan();
    if (m_nStep > 0)
        ShowStageObjects();
    m_pHighlighted = nullptr;
}
#endif

#if !__has_include("tray/CKerbixWizardDlg_ViewHelpers.cpp")
void CKerbixWizardDlg::FillIndicationCombo() {}
void CKerbixWizardDlg::SetImplantPanelDefaults(int materialCode) { m_nPanelMaterialCode = materialCode; }
void CKerbixWizardDlg::SaveControlRectangles() {}
// Indication selection x 100, plus the material selection unless the
// indication is the user-defined (last) entry.
int CKerbixWizardDlg::GetMaterialCode()
{
    const CToolWindow* window = GetWindow();
    if (!window)
        return 0;
    const int indication = window->GetCurrentItem(IdIndication);
    const int count = window->GetItemCount(IdIndication);
    if (indication < 0)
        return 0;
    if (indication == count - 1)
        return indication * 100;
    const int material = window->GetCurrentItem(IdMaterial);
    return indication * 100 + (material < 0 ? 0 : material);
}
#endif

#if !__has_include("tray/CKerbixWizardDlg_Panels.cpp")
void CKerbixWizardDlg::OnSelChangeIndication() {}
void CKerbixWizardDlg::OnSelChangeMaterial() {}
void CKerbixWizardDlg::RoutePanelCommand(int, int) {}
void CKerbixWizardDlg::ShowModellingToolState() {}
void CKerbixWizardDlg::ShowRetentionAreaPanel(CCastRetentionAreaDlg&) {}
void CKerbixWizardDlg::ShowHoleAreaPanel(CCastRetentionAreaDlg&) {}
#endif
