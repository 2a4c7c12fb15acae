/*
 * Passes one search radius factor through a dialog model and back, writing the member only after
 * OK.
 */
#include "fitting/CFitDetectCylinderDlg.h"

#include "platform/Services.h"

CFitDetectCylinderDlg::CFitDetectCylinderDlg() {}

CFitDetectCylinderDlg::~CFitDetectCylinderDlg() {}

orvena::platform::DialogModel CFitDetectCylinderDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddFloat(IDC_SEARCH_RADIUS, SearchRadiusLabel, m_fSearchRadiusFactor);
    return model;
}

void CFitDetectCylinderDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // The model's number is narrowed to the member's float; no range is checked here.
    m_fSearchRadiusFactor = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
}

bool CFitDetectCylinderDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // Cancel returns before ReadModel, which leaves the preset factor untouched.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
