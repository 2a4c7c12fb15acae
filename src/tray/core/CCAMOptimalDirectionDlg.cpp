/*
 * DoModal builds a model from the current members, lets the platform UI run it, and has ReadModel
 * overwrite the members once the user accepts.
 */
#include "tray/core/CCAMOptimalDirectionDlg.h"

#include "platform/Services.h"

CCAMOptimalDirectionDlg::CCAMOptimalDirectionDlg() {}

CCAMOptimalDirectionDlg::~CCAMOptimalDirectionDlg() {}

orvena::platform::DialogModel CCAMOptimalDirectionDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddFloat(IDC_SAMPLE_RESOLUTION, "Sample Resolution:", m_fSampleResolution);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    model.AddBool(IDC_APPLY_TRANSFORMATION, "Apply Transformation", m_nApplyTransformation != 0);
    return model;
}

void CCAMOptimalDirectionDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // Each value is fetched by the control id MakeModel registered it under, so an id must change
    // in both methods together.
    m_fSampleResolution = static_cast<float>(model.GetFloat(IDC_SAMPLE_RESOLUTION));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_nApplyTransformation = model.GetBool(IDC_APPLY_TRANSFORMATION) ? 1 : 0;
}

bool CCAMOptimalDirectionDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // The dialog works on the local model, so leaving here needs no restoring of members.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
