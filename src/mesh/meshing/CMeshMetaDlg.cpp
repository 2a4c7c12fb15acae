/*
 * Converts the meshing parameters to a dialog model and back, and leaves the running of the dialog
 * to the shared RunModelDialog, which is handed this object.
 */
#include "mesh/meshing/CMeshMetaDlg.h"

#include "platform/ModelDialog.h"

CMeshMetaDlg::CMeshMetaDlg() {}

CMeshMetaDlg::~CMeshMetaDlg() {}

orvena::platform::DialogModel CMeshMetaDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_SAMPLE_RADIUS, "Sample Radius:", m_fSampleRadius);
    model.AddInt(IDC_SMOOTHING, "Smoothing:", m_nSmoothing, MinSmoothing, MaxSmoothing);
    model.AddFloat(IDC_TOLERANCE, "Tolerance:", m_fTolerance);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    model.AddFloat(IDC_MAX_HOLE_SIZE, "Max. Holesize:", m_fMaxHoleSize);
    model.AddInt(IDC_SPLIT_LIMIT, "Split Limit:", m_nSplitLimit);
    return model;
}

void CMeshMetaDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // No number is clamped here: a negative sample radius, tolerance or split limit has a meaning
    // of its own, so its sign must survive the round trip.
    m_fSampleRadius = static_cast<float>(model.GetFloat(IDC_SAMPLE_RADIUS));
    m_nSmoothing = model.GetInt(IDC_SMOOTHING);
    m_fTolerance = static_cast<float>(model.GetFloat(IDC_TOLERANCE));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_fMaxHoleSize = static_cast<float>(model.GetFloat(IDC_MAX_HOLE_SIZE));
    m_nSplitLimit = model.GetInt(IDC_SPLIT_LIMIT);
}

bool CMeshMetaDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
