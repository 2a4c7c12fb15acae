/*
 * Carries the meshing parameters between the members and a dialog model keyed by control id:
 * MakeModel copies them out, ReadModel copies them back, and DoModal hands the whole object to the
 * shared dialog runner.
 */
#include "mesh/meshing/CTriangulationMSTDlg.h"

#include "platform/ModelDialog.h"

CTriangulationMSTDlg::CTriangulationMSTDlg() {}

CTriangulationMSTDlg::~CTriangulationMSTDlg() {}

orvena::platform::DialogModel CTriangulationMSTDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_RIEMANN_RADIUS, "Riemann Radius:", m_fRiemannRadius);
    model.AddFloat(IDC_PLANE_RADIUS, "Plane Radius:", m_fPlaneRadius);
    model.AddFloat(IDC_CUBE_SIZE, "Cubesize:", m_fCubeSize);
    model.AddFloat(IDC_PROJECTION_RADIUS, "Projection Radius:", m_fProjectionRadius);
    // The only field given limits here; the four lengths are passed without a range.
    model.AddFloat(IDC_SMOOTHING_FACTOR, "Smoothing Factor:", m_fSmoothingFactor, MinSmoothing, MaxSmoothing);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CTriangulationMSTDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fRiemannRadius = static_cast<float>(model.GetFloat(IDC_RIEMANN_RADIUS));
    m_fPlaneRadius = static_cast<float>(model.GetFloat(IDC_PLANE_RADIUS));
    m_fCubeSize = static_cast<float>(model.GetFloat(IDC_CUBE_SIZE));
    m_fProjectionRadius = static_cast<float>(model.GetFloat(IDC_PROJECTION_RADIUS));
    m_fSmoothingFactor = static_cast<float>(model.GetFloat(IDC_SMOOTHING_FACTOR));
    // The flag comes back as exactly 1 or 0, so a preset of 5 shows as ticked and returns as 1.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CTriangulationMSTDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
