/*
 * Carries a diameter and an angle between two float members and a dialog model, matched by control
 * id: RunModelDialog is given the object, MakeModel supplies the current values and ReadModel
 * narrows the answers back to float.
 */
#include "restorations/cast/CCastCrownExtensionsDlg.h"

#include "platform/ModelDialog.h"

orvena::platform::DialogModel CCastCrownExtensionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_DIAMETER, "Diameter:", m_fDiameter);
    model.AddFloat(IDC_ANGLE, "Angle:", m_fAngle);
    return model;
}

void CCastCrownExtensionsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fDiameter = static_cast<float>(model.GetFloat(IDC_DIAMETER));
    m_fAngle = static_cast<float>(model.GetFloat(IDC_ANGLE));
}

bool CCastCrownExtensionsDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
