/*
 * Feeds the noise-reduction parameters through a dialog model and converts the entered angle for
 * the smoother. Preset comes first, then DoModal fills a model from the members, runs it and
 * copies the answers back if it was accepted. The members keep the units the user sees, so the
 * angle stays in degrees until GetNormalDifferenceCosine is called.
 */
#include "mesh/dialogs/CEditReduceNoiseDlg.h"

#include <cmath>

#include "platform/Services.h"

CEditReduceNoiseDlg::CEditReduceNoiseDlg() {}

CEditReduceNoiseDlg::~CEditReduceNoiseDlg() {}

// Overwrites every parameter, so a caller that wants a different starting value must set it after
// this call.
void CEditReduceNoiseDlg::Preset(int keepOldData)
{
    m_fArtifactSampleRadius = 0.2f;
    m_fMaxDistance = 0.08f;
    m_nKeepNormals = 0;
    m_nKeepConfidence = 0;
    m_fCylinderRadius = 0.05f;
    m_fCylinderLength = 0.15f;
    m_fSmoothSampleRadius = 1.0f;
    m_fSearchRadius = 3.0f;
    m_nIterations = 10;
    m_fLimit = 0.05f;
    m_fNormalDifference = 60.0f;
    m_nKeepOldData = keepOldData;
}

// The result falls as the angle grows: 0 degrees gives 1, the preset 60 gives about 0.5 and 90
// about 0, so a test against it runs opposite to one on degrees.
float CEditReduceNoiseDlg::GetNormalDifferenceCosine() const
{
    // The product in single precision, the division and the cosine in double.
    const float product = m_fNormalDifference * 3.1415927f;
    return static_cast<float>(std::cos(static_cast<double>(product) / 180.0));
}

orvena::platform::DialogModel CEditReduceNoiseDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_CYLINDER_LENGTH, "Cylinder Length:", m_fCylinderLength);
    model.AddFloat(IDC_CYLINDER_RADIUS, "Cylinder Radius:", m_fCylinderRadius);
    model.AddFloat(IDC_MAX_DISTANCE, "Max. Distance:", m_fMaxDistance);
    // Shares its caption with the smoothing radius below; the control id alone tells the two
    // apart, here and in ReadModel.
    model.AddFloat(IDC_ARTIFACT_SAMPLE_RADIUS, "Sample Radius:", m_fArtifactSampleRadius);
    model.AddFloat(IDC_NORMAL_DIFFERENCE, "Nrv. Difference:", m_fNormalDifference);
    model.AddFloat(IDC_LIMIT, "Limit:", m_fLimit);
    model.AddFloat(IDC_SEARCH_RADIUS, "Search Radius:", m_fSearchRadius);
    model.AddFloat(IDC_SMOOTH_SAMPLE_RADIUS, "Sample Radius:", m_fSmoothSampleRadius);
    model.AddInt(IDC_ITERATIONS, "Iterations:", m_nIterations);
    model.AddBool(IDC_KEEP_CONFIDENCE, "Keep Confidence:", m_nKeepConfidence != 0);
    model.AddBool(IDC_KEEP_NORMALS, "Keep Normals:", m_nKeepNormals != 0);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CEditReduceNoiseDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fCylinderLength = static_cast<float>(model.GetFloat(IDC_CYLINDER_LENGTH));
    m_fCylinderRadius = static_cast<float>(model.GetFloat(IDC_CYLINDER_RADIUS));
    m_fMaxDistance = static_cast<float>(model.GetFloat(IDC_MAX_DISTANCE));
    m_fArtifactSampleRadius = static_cast<float>(model.GetFloat(IDC_ARTIFACT_SAMPLE_RADIUS));
    m_fNormalDifference = static_cast<float>(model.GetFloat(IDC_NORMAL_DIFFERENCE));
    m_fLimit = static_cast<float>(model.GetFloat(IDC_LIMIT));
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_fSmoothSampleRadius = static_cast<float>(model.GetFloat(IDC_SMOOTH_SAMPLE_RADIUS));
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    // The flags come back as 1 or 0, so another nonzero value given to Preset is not preserved
    // through an accepted dialog.
    m_nKeepConfidence = model.GetBool(IDC_KEEP_CONFIDENCE) ? 1 : 0;
    m_nKeepNormals = model.GetBool(IDC_KEEP_NORMALS) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CEditReduceNoiseDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
