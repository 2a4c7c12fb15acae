/*
 * Passes the mesh filter's parameters through a dialog model: Preset sets the starting values,
 * DoModal shows them and stores the accepted answers, and GetMinAngleRadians converts the angle on
 * demand.
 */
#include "mesh/dialogs/CFilterMeshDlg.h"

#include <numbers>

#include "platform/Services.h"

CFilterMeshDlg::CFilterMeshDlg() {}

CFilterMeshDlg::~CFilterMeshDlg() {}

void CFilterMeshDlg::Preset(int keepOldData)
{
    m_fMinAngle = 45.0f;
    m_nNormalIterations = 20;
    m_nVertexIterations = 10;
    // Negative switches the tolerance off; 0 would not, since the rule is strictly below 0.
    m_fTolerance = -1.0f;
    m_nKeepOldData = keepOldData;
}

// The preset 45 degrees gives about 0.785; the member itself stays in degrees, so the dialog can
// be shown again without converting back.
float CFilterMeshDlg::GetMinAngleRadians() const { return m_fMinAngle * std::numbers::pi_v<float> / 180.0f; }

orvena::platform::DialogModel CFilterMeshDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_MIN_ANGLE, "Min Angle:", m_fMinAngle);
    model.AddInt(IDC_NORMAL_ITERATIONS, "Iterations Nrv:", m_nNormalIterations);
    model.AddInt(IDC_VERTEX_ITERATIONS, "Iterations Vertex:", m_nVertexIterations);
    model.AddFloat(IDC_TOLERANCE, "Tolerance:", m_fTolerance);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CFilterMeshDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fMinAngle = static_cast<float>(model.GetFloat(IDC_MIN_ANGLE));
    m_nNormalIterations = model.GetInt(IDC_NORMAL_ITERATIONS);
    m_nVertexIterations = model.GetInt(IDC_VERTEX_ITERATIONS);
    m_fTolerance = static_cast<float>(model.GetFloat(IDC_TOLERANCE));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CFilterMeshDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // Returning before ReadModel is what leaves the members untouched on Cancel.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
