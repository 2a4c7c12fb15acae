/*
 * Carries three parameters between plain members and a temporary dialog model. DoModal shows the
 * members' current values and copies the answers back only when the dialog run succeeds, so Preset
 * or the caller has to fill the members first.
 */
#include "modelling/CCreateModelDlg.h"

#include "platform/Services.h"

CCreateModelDlg::CCreateModelDlg() {}

CCreateModelDlg::~CCreateModelDlg() {}

void CCreateModelDlg::Preset(int keepOldData)
{
    m_fRootLength = 10.0f;
    m_fRootAngle = 5.0f;
    m_nKeepOldData = keepOldData;
}

orvena::platform::DialogModel CCreateModelDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_ROOT_LENGTH, "Root Length :", m_fRootLength);
    model.AddFloat(IDC_ROOT_ANGLE, "Root Angle", m_fRootAngle);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep Old Data", m_nKeepOldData != 0);
    return model;
}

// Looks each value up under the id and kind that MakeModel gave it, so the two must change
// together.
void CCreateModelDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fRootLength = static_cast<float>(model.GetFloat(IDC_ROOT_LENGTH));
    m_fRootAngle = static_cast<float>(model.GetFloat(IDC_ROOT_ANGLE));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CCreateModelDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
