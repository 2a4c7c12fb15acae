/*
 * Translates the smoothing parameters between the members and a dialog model, with the control ids
 * as the link: a value is read back under the id it was added with. Running the dialog is left to
 * the shared runner, which gets this object itself.
 */
#include "platform/CQRXSmoothingDlg.h"

#include "platform/ModelDialog.h"

CQRXSmoothingDlg::CQRXSmoothingDlg() {}

CQRXSmoothingDlg::~CQRXSmoothingDlg() {}

orvena::platform::DialogModel CQRXSmoothingDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_SEARCH_RADIUS, "Search Radius:", m_fSearchRadius, MinSearchRadius, MaxSearchRadius);
    model.AddInt(IDC_ITERATIONS, "# Iterations:", m_nIterations, MinIterations, MaxIterations);
    model.AddFloat(IDC_LIMIT, "Limit:", m_fLimit);
    // Any nonzero flag shows as checked, but ReadModel stores exactly 1 or 0.
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CQRXSmoothingDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_fLimit = static_cast<float>(model.GetFloat(IDC_LIMIT));
}

bool CQRXSmoothingDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
