/*
 * Carries the quadric filter's two factors and the keep-data choice into a DialogModel and back.
 * DoModal builds a fresh model from the members, has the user interface run it and calls ReadModel
 * only if that reports true, so a cancelled dialog changes no member.
 */
#include "scanners/range/CQRXQuadFilterDlg.h"

#include "platform/Services.h"

CQRXQuadFilterDlg::CQRXQuadFilterDlg() {}

CQRXQuadFilterDlg::~CQRXQuadFilterDlg() {}

orvena::platform::DialogModel CQRXQuadFilterDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_SEARCH_RADIUS, "Searchradius:", m_fSearchRadius);
    model.AddFloat(IDC_MAX_DISTANCE, "Max.distance:", m_fMaxDistance);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep Old Data", m_nKeepOldData != 0);
    return model;
}

void CQRXQuadFilterDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_fMaxDistance = static_cast<float>(model.GetFloat(IDC_MAX_DISTANCE));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CQRXQuadFilterDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
