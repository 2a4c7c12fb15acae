/*
 * Moves the keep flag and the neighbourhood between the members and a dialog model, and leaves
 * running the dialog to the shared RunModelDialog helper.
 */
#include "pointcloud/CEditIsectDlg.h"

#include "platform/ModelDialog.h"

CEditIsectDlg::CEditIsectDlg() {}

CEditIsectDlg::~CEditIsectDlg() {}

orvena::platform::DialogModel CEditIsectDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    model.AddFloat(IDC_NEIGHBORHOOD, "Neighborhood:", m_fNeighborhood, MinNeighborhood, MaxNeighborhood);
    return model;
}

void CEditIsectDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    // The answer is kept in single precision, so a typed 0.1 becomes the nearest float.
    m_fNeighborhood = static_cast<float>(model.GetFloat(IDC_NEIGHBORHOOD));
}

bool CEditIsectDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
