#pragma once
// "Crown Extensions" (template 604): the diameter (mm) and the angle
// (degrees) of the crown extensions that the cast model improvement cuts its
// crowns with. Plain data exchange of both floats, without range checks; the
// form in src/dialogs shows "Diameter:" with "mm" and "Angle:" with "°".
//
//   CCastCrownExtensionsDlg dialog;
//   dialog.m_fAngle = app.m_fCrownExtensionAngle;
//   dialog.m_fDiameter = app.m_fCrownExtensionDiameter;
//   if (dialog.DoModal()) ... copy both back
//
// User-interface thread only.

#include "platform/DialogModel.h"

class CCastCrownExtensionsDlg {
public:
    static constexpr int IDD = 604;
    static constexpr int IDC_DIAMETER = 1632;
    static constexpr int IDC_ANGLE = 1766;
    static constexpr int IDC_ANGLE_LABEL = 1743;
    static constexpr int IDC_ANGLE_UNIT = 1744;
    static constexpr const char* Title = "Crown Extensions";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True on OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fAngle = 0.0f;      // degrees
    float m_fDiameter = 0.0f;   // mm
};
