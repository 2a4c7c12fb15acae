/*
 * Maps the five filter parameters to model fields by control id and back, while RunModelDialog,
 * given this object, does the run itself.
 */
#include "pointcloud/CLOPFilterParamDlg.h"

#include "platform/ModelDialog.h"

CLOPFilterParamDlg::CLOPFilterParamDlg() {}

CLOPFilterParamDlg::~CLOPFilterParamDlg() {}

orvena::platform::DialogModel CLOPFilterParamDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_ITERATIONS, "Iterations:", m_nIterations);
    // Only this field is given limits, 0 to 0.5; the iterations and both radii are added without
    // any.
    model.AddFloat(IDC_REPULSION, "Repulsion:", m_fRepulsion, MinRepulsion, MaxRepulsion);
    model.AddFloat(IDC_SAMPLE_RADIUS, "Sample Radius:", m_fSampleRadius);
    model.AddFloat(IDC_SEARCH_RADIUS, "Search Radius:", m_fSearchRadius);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CLOPFilterParamDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    // The value is narrowed to the float member, so a decimal such as 0.45 is kept only to float
    // precision.
    m_fRepulsion = static_cast<float>(model.GetFloat(IDC_REPULSION));
    m_fSampleRadius = static_cast<float>(model.GetFloat(IDC_SAMPLE_RADIUS));
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CLOPFilterParamDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
