/*
 * Moves the three subvoxeling parameters into a dialog model and back. A confirmed run overwrites
 * all three members; a cancelled one returns before ReadModel, so the presets survive.
 */
#include "platform/CCTOptionsDlg.h"

#include "platform/Services.h"

orvena::platform::DialogModel CCTOptionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_THRESHOLD, "Global Threshold:", m_fThreshold);
    // Only the neighbourhood is given limits here; the threshold and the calibration factor are
    // added without a range.
    model.AddInt(IDC_NEIGHBORHOOD, "Neighborhood:", m_nNeighborhood, MinNeighborhood, MaxNeighborhood);
    model.AddFloat(IDC_CALIBRATION, "Calibration Factor:", m_fCalibrationFactor);
    return model;
}

void CCTOptionsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fThreshold = static_cast<float>(model.GetFloat(IDC_THRESHOLD));
    m_nNeighborhood = model.GetInt(IDC_NEIGHBORHOOD);
    m_fCalibrationFactor = static_cast<float>(model.GetFloat(IDC_CALIBRATION));
}

bool CCTOptionsDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
