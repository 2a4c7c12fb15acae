/*
 * Supplies two sets of presets for the reduction to a tolerance and maps the members to a dialog
 * model and back.
 */
#include "mesh/dialogs/CReduceSTLDlg.h"

#include "platform/ModelDialog.h"

CReduceSTLDlg::CReduceSTLDlg() {}

CReduceSTLDlg::~CReduceSTLDlg() {}

void CReduceSTLDlg::PresetReduceMesh(float averageEdgeLength)
{
    m_fTolerance = 0.1f * averageEdgeLength;
    // On the dialog's 0 to 1 scale; GetReductionQuality passes on a quarter, here 0.05.
    m_fQuality = 0.2f;
    m_nFixedBoundary = 1;
    m_fMaxSideLength = -1.0f;
}

void CReduceSTLDlg::PresetOlderReduction(float averageEdgeLength)
{
    m_fTolerance = 0.1f * averageEdgeLength;
    m_fQuality = 0.0f;
    m_nFixedBoundary = 0;
    m_fMaxSideLength = -1.0f;
}

orvena::platform::DialogModel CReduceSTLDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_TOLERANCE, "Tolerance:", m_fTolerance);
    // The field carries its bounds, so the range check belongs to the dialog and ReadModel does
    // none itself.
    model.AddFloat(IDC_QUALITY, "Triangle Quality:", m_fQuality, MinQuality, MaxQuality);
    model.AddBool(IDC_FIXED_BOUNDARY, "Fixed Boundary:", m_nFixedBoundary != 0);
    model.AddFloat(IDC_MAX_SIDE_LENGTH, "Max. Sidelength:", m_fMaxSideLength);
    return model;
}

void CReduceSTLDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fTolerance = static_cast<float>(model.GetFloat(IDC_TOLERANCE));
    m_fQuality = static_cast<float>(model.GetFloat(IDC_QUALITY));
    m_nFixedBoundary = model.GetBool(IDC_FIXED_BOUNDARY) ? 1 : 0;
    m_fMaxSideLength = static_cast<float>(model.GetFloat(IDC_MAX_SIDE_LENGTH));
}

// RunModelDialog receives the dialog object itself rather than a finished model.
bool CReduceSTLDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
