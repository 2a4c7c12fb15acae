#pragma once
// The four modal value dialogs of the primitive constructions, as models on
// the dialog kit: each holds its floats, DoModal puts them into the fields of
// its template (found by control id) and reads them back on OK. A field that
// is not a number keeps the dialog open with "Please enter only numeric
// values!" (the kit's check); Cancel leaves the values as they were.
//
//   CConstructBoxDlg dlg;          // every value 0
//   dlg.m_fLengthA = 1.0f;          // ... the caller's defaults
//   if (dlg.DoModal() == CConstructBoxDlg::IDOK) { /* read the members */ }
//
// User-interface thread only.

#include "platform/DialogModel.h"

namespace orvena::modelling {
constexpr int ConstructOk = 1;
constexpr int ConstructCancel = 2;
}   // namespace orvena::modelling

class CConstructBoxDlg {
public:
    static constexpr int IDD = 280;
    static constexpr int IDOK = orvena::modelling::ConstructOk;
    static constexpr int IDC_CENTER_X = 1224, IDC_CENTER_Y = 1225, IDC_CENTER_Z = 1226;
    static constexpr int IDC_ANGLE_X = 1154, IDC_ANGLE_Y = 1155, IDC_ANGLE_Z = 1156;
    static constexpr int IDC_LENGTH_A = 1157, IDC_LENGTH_B = 1158, IDC_LENGTH_C = 1159;

    // IDOK or IDCANCEL.
    int DoModal();
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);

    float m_fCenterX = 0.0f, m_fCenterY = 0.0f, m_fCenterZ = 0.0f;
    // Degrees.
    float m_fAngleX = 0.0f, m_fAngleY = 0.0f, m_fAngleZ = 0.0f;
    float m_fLengthA = 0.0f, m_fLengthB = 0.0f, m_fLengthC = 0.0f;
};

class CConstructConeDlg {
public:
    static constexpr int IDD = 228;
    static constexpr int IDOK = orvena::modelling::ConstructOk;
    static constexpr int IDC_BASE_X = 1151, IDC_BASE_Y = 1152, IDC_BASE_Z = 1153, IDC_BASE_RADIUS = 1154;
    static constexpr int IDC_TOP_X = 1155, IDC_TOP_Y = 1156, IDC_TOP_Z = 1157, IDC_TOP_RADIUS = 1158;

    int DoModal();
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);

    float m_fBaseRadius = 0.0f;
    float m_fBaseX = 0.0f, m_fBaseY = 0.0f, m_fBaseZ = 0.0f;
    float m_fTopRadius = 0.0f;
    float m_fTopX = 0.0f, m_fTopY = 0.0f, m_fTopZ = 0.0f;
};

class CConstructQuadricDlg {
public:
    static constexpr int IDD = 283;
    static constexpr int IDOK = orvena::modelling::ConstructOk;
    static constexpr int IDC_CENTER_X = 1224, IDC_CENTER_Y = 1225, IDC_CENTER_Z = 1226;
    static constexpr int IDC_NORMAL_X = 1154, IDC_NORMAL_Y = 1155, IDC_NORMAL_Z = 1156;
    static constexpr int IDC_LENGTH_X = 1235, IDC_LENGTH_Y = 1236;
    static constexpr int IDC_A = 1157, IDC_B = 1158, IDC_C = 1159, IDC_D = 1162, IDC_E = 1163;
    static constexpr const char* EquationCaption = "Quadric equation in local coordinates:";
    static constexpr const char* EquationText = "Z = A X2 + B XY + C Y2 + D X + E Y ";

    int DoModal();
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);

    float m_fA = 0.0f, m_fB = 0.0f, m_fC = 0.0f;
    float m_fCenterX = 0.0f, m_fCenterY = 0.0f, m_fCenterZ = 0.0f;
    float m_fD = 0.0f, m_fE = 0.0f;
    float m_fLengthX = 0.0f, m_fLengthY = 0.0f;
    float m_fNormalX = 0.0f, m_fNormalY = 0.0f, m_fNormalZ = 0.0f;
};

class CConstructSphereDlg {
public:
    static constexpr int IDD = 408;
    static constexpr int IDOK = orvena::modelling::ConstructOk;
    static constexpr int IDC_CENTER_X = 1224, IDC_CENTER_Y = 1225, IDC_CENTER_Z = 1226;
    static constexpr int IDC_RADIUS = 1330;

    int DoModal();
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);

    float m_fCenterX = 0.0f, m_fCenterY = 0.0f, m_fCenterZ = 0.0f;
    float m_fRadius = 0.0f;
};
