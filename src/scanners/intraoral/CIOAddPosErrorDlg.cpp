/*
 * Carries the two error limits into a dialog model and back, while the platform's model dialog
 * does the running.
 */
#include "scanners/intraoral/CIOAddPosErrorDlg.h"

#include "platform/ModelDialog.h"

CIOAddPosErrorDlg::CIOAddPosErrorDlg() {}

CIOAddPosErrorDlg::~CIOAddPosErrorDlg() {}

orvena::platform::DialogModel CIOAddPosErrorDlg::MakeModel() const
{
    // The fields start from the current members, so values preset before DoModal are what the
    // model begins with.
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_ROTATION, RotationLabel, m_fRotation);
    model.AddFloat(IDC_SHIFT, ShiftLabel, m_fShift);
    return model;
}

void CIOAddPosErrorDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fRotation = static_cast<float>(model.GetFloat(IDC_ROTATION));
    m_fShift = static_cast<float>(model.GetFloat(IDC_SHIFT));
}

bool CIOAddPosErrorDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
