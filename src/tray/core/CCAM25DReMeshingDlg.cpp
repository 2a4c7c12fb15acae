/*
 * Presets travel from the members into a local dialog model, the platform UI runs it, and the
 * answers return to the members only on acceptance.
 */
#include "tray/core/CCAM25DReMeshingDlg.h"

#include "platform/Services.h"

CCAM25DReMeshingDlg::CCAM25DReMeshingDlg() {}

CCAM25DReMeshingDlg::~CCAM25DReMeshingDlg() {}

orvena::platform::DialogModel CCAM25DReMeshingDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddFloat(IDC_GRID_RESOLUTION, "Grid Resolution:", m_fGridResolution);
    // Any nonzero preset shows as checked, and ReadModel stores a check as exactly 1, so 5 comes
    // back as 1.
    model.AddBool(IDC_COMPLETE_REGION, "Complete Region", m_nCompleteRegion != 0);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CCAM25DReMeshingDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fGridResolution = static_cast<float>(model.GetFloat(IDC_GRID_RESOLUTION));
    m_nCompleteRegion = model.GetBool(IDC_COMPLETE_REGION) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CCAM25DReMeshingDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    // Reached only after acceptance, so a cancelled run discards its edits with the local model.
    ReadModel(model);
    return true;
}
