/*
 * Carries three sampling parameters into a dialog model and back: DoModal builds the model from
 * the members, runs it, and copies the fields into the members only after acceptance, so a
 * cancelled run leaves the presets as they were.
 */
#include "pointcloud/CEditSpaceSamplingDlg.h"

#include "platform/Services.h"

CEditSpaceSamplingDlg::CEditSpaceSamplingDlg() {}

CEditSpaceSamplingDlg::~CEditSpaceSamplingDlg() {}

orvena::platform::DialogModel CEditSpaceSamplingDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    model.AddBool(IDC_SMOOTHING, "Smoothing:", m_nSmoothing != 0);
    model.AddFloat(IDC_SAMPLE_RADIUS, "Sample Radius:", m_fSampleRadius);
    return model;
}

void CEditSpaceSamplingDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // A non-zero preset shows as checked and comes back as exactly 1.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_nSmoothing = model.GetBool(IDC_SMOOTHING) ? 1 : 0;
    m_fSampleRadius = static_cast<float>(model.GetFloat(IDC_SAMPLE_RADIUS));
}

bool CEditSpaceSamplingDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
