/*
 * Runs the sharpening parameters through a dialog model: Preset gives the starting values, DoModal
 * edits them, and GetMinAngleRadians derives the angle in radians from the result.
 */
#include "mesh/dialogs/CSharpenMeshDlg.h"

#include <numbers>

#include "platform/Services.h"

CSharpenMeshDlg::CSharpenMeshDlg() {}

CSharpenMeshDlg::~CSharpenMeshDlg() {}

// Replaces all the parameters, including any answers kept from an earlier run.
void CSharpenMeshDlg::Preset(int keepOldData)
{
    m_fSearchRadius = 3.0f;
    m_fMinAngle = 30.0f;
    m_nMinSize = 100;
    m_nIterations = 50;
    m_fFilletSize = -1.0f;
    m_nKeepOldData = keepOldData;
}

// The preset 30 degrees gives about 0.524; the stored value stays in degrees for the dialog.
float CSharpenMeshDlg::GetMinAngleRadians() const { return m_fMinAngle * std::numbers::pi_v<float> / 180.0f; }

orvena::platform::DialogModel CSharpenMeshDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_MIN_ANGLE, "Min Angle:", m_fMinAngle);
    model.AddInt(IDC_ITERATIONS, "Iterations:", m_nIterations);
    model.AddFloat(IDC_SEARCH_RADIUS, "Search Radius:", m_fSearchRadius);
    model.AddInt(IDC_MIN_SIZE, "Min Size:", m_nMinSize);
    model.AddFloat(IDC_FILLET_SIZE, "Fillet Size:", m_fFilletSize);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CSharpenMeshDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // Each id and type must match the field added in MakeModel; a new parameter needs a line in
    // both.
    m_fMinAngle = static_cast<float>(model.GetFloat(IDC_MIN_ANGLE));
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_nMinSize = model.GetInt(IDC_MIN_SIZE);
    m_fFilletSize = static_cast<float>(model.GetFloat(IDC_FILLET_SIZE));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CSharpenMeshDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // On false the edited model is dropped and the members keep what they held before the call.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
