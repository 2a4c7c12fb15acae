/*
 * Moves the four matching parameters between the members and a dialog model. MakeModel writes them
 * out with their limits, DoModal hands the object to RunModelDialog, and ReadModel copies the
 * answers back.
 */
#include "scanners/range/CQRXMatchingDlg.h"

#include "platform/ModelDialog.h"

CQRXMatchingDlg::CQRXMatchingDlg() {}

CQRXMatchingDlg::~CQRXMatchingDlg() {}

orvena::platform::DialogModel CQRXMatchingDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_SEARCH_RADIUS, "Initial searchradius:", m_fSearchRadius, MinSearchRadius, MaxSearchRadius);
    model.AddInt(IDC_SAMPLE_SIZE, "Size Of Sample:", m_nSampleSize, MinSampleSize, MaxSampleSize);
    model.AddInt(IDC_OVERLAP, "Overlap Minimum:", m_nOverlap, MinOverlap, MaxOverlap);
    model.AddInt(IDC_PRECISION, "Precision:", m_nPrecision, MinPrecision, MaxPrecision);
    return model;
}

// No range is checked here, so the limits given in MakeModel must already have been enforced on
// the model.
void CQRXMatchingDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_nSampleSize = model.GetInt(IDC_SAMPLE_SIZE);
    m_nOverlap = model.GetInt(IDC_OVERLAP);
    m_nPrecision = model.GetInt(IDC_PRECISION);
}

bool CQRXMatchingDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
