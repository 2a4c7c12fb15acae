/*
 * Takes the mesh-difference parameters from presets through a dialog model and back into the
 * members, which change only when the dialog is accepted.
 */
#include "mesh/dialogs/CMeshSubtractionDlg.h"

#include <numbers>

#include "platform/Services.h"

CMeshSubtractionDlg::CMeshSubtractionDlg() {}

CMeshSubtractionDlg::~CMeshSubtractionDlg() {}

void CMeshSubtractionDlg::Preset(int keepOldDataSetting)
{
    m_fMaxDifference = 0.05f;
    // In degrees, as the dialog shows it; GetMaxNormalDifferenceRadians turns 45 into about 0.785.
    m_fMaxNormalDifference = 45.0f;
    m_nMinSize = 1000;
    m_nKeepOldData = keepOldDataSetting;
}

float CMeshSubtractionDlg::GetMaxNormalDifferenceRadians() const
{
    // Computed from the current member on each call, so ask after DoModal to get the accepted
    // angle.
    return m_fMaxNormalDifference * std::numbers::pi_v<float> / 180.0f;
}

orvena::platform::DialogModel CMeshSubtractionDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_MAX_DIFFERENCE, "Max. Difference:", m_fMaxDifference);
    model.AddFloat(IDC_MAX_NORMAL_DIFFERENCE, "Max. NrvDiff:", m_fMaxNormalDifference);
    model.AddInt(IDC_MIN_SIZE, "Minimum Size:", m_nMinSize);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CMeshSubtractionDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fMaxDifference = static_cast<float>(model.GetFloat(IDC_MAX_DIFFERENCE));
    m_fMaxNormalDifference = static_cast<float>(model.GetFloat(IDC_MAX_NORMAL_DIFFERENCE));
    m_nMinSize = model.GetInt(IDC_MIN_SIZE);
    // Reduces the flag to 1 or 0, whatever nonzero value the setting passed to Preset had.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CMeshSubtractionDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
