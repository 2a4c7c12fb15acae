/*
 * Carries the two meshing factors and the keep flag into a dialog model and back, with DoModal
 * running the form through RunModelDialog.
 */
#include "scanners/range/CQRXMeshingDlg.h"

#include "platform/ModelDialog.h"

CQRXMeshingDlg::CQRXMeshingDlg() {}

CQRXMeshingDlg::~CQRXMeshingDlg() {}

orvena::platform::DialogModel CQRXMeshingDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_PROJECTION_RADIUS, "Projection Radius:", m_fProjectionRadius, MinFactor, MaxFactor);
    model.AddFloat(IDC_CUBE_SIZE, "Cubesize:", m_fCubeSize, MinFactor, MaxFactor);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CQRXMeshingDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fProjectionRadius = static_cast<float>(model.GetFloat(IDC_PROJECTION_RADIUS));
    m_fCubeSize = static_cast<float>(model.GetFloat(IDC_CUBE_SIZE));
    // A nonzero preset shows as checked but reads back as exactly 1, so a preset of 5 becomes 1
    // after OK.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CQRXMeshingDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
