/*
 * Edits an angle and an X and Z value through a temporary model, with no limits passed for the
 * fields.
 */
#include "pointcloud/CEditRotateBlqDlg.h"

#include "platform/Services.h"

CEditRotateBlqDlg::CEditRotateBlqDlg() {}

CEditRotateBlqDlg::~CEditRotateBlqDlg() {}

orvena::platform::DialogModel CEditRotateBlqDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_DELTA_ANGLE, "Delta angle:", m_fDeltaAngle);
    model.AddFloat(IDC_X, "X:", m_fX);
    model.AddFloat(IDC_Z, "Z:", m_fZ);
    return model;
}

void CEditRotateBlqDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fDeltaAngle = static_cast<float>(model.GetFloat(IDC_DELTA_ANGLE));
    m_fX = static_cast<float>(model.GetFloat(IDC_X));
    m_fZ = static_cast<float>(model.GetFloat(IDC_Z));
}

bool CEditRotateBlqDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // The members are still the presets here, since edits go to the local model; returning early
    // simply drops that model.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
