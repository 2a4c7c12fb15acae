#pragma once
// "Create Model" (template 445): the parameters of a model creation with
// caps: the cone root (axis from the stump's axis line or Z, root length and
// angle), the root enlargement (distance and enlargement), the manufacturing
// (Milling or RP, wall thickness, drain-hole radius) and "Keep Old Data".
// Construction sets the floats to 0 and both radio groups to -1; the command
// presets the defaults, runs DoModal and reads them back after OK. A field
// that is no number keeps the dialog open with the kit's message.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CCreateModelNewDlg {
public:
    static constexpr int IDD = 445;
    static constexpr int IDC_CONE_STUMP = 1033;
    static constexpr int IDC_CONE_Z = 1034;
    static constexpr int IDC_ROOT_LENGTH = 1479;
    static constexpr int IDC_ROOT_ANGLE = 1132;
    static constexpr int IDC_DISTANCE = 1480;
    static constexpr int IDC_ENLARGEMENT = 1133;
    static constexpr int IDC_MILLING = 1035;
    static constexpr int IDC_RP = 1036;
    static constexpr int IDC_THICKNESS = 1481;
    static constexpr int IDC_HOLE_RADIUS = 1565;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr const char* Title = "Create Model";

    // The command's defaults: axis "Stump", root 10 mm at 5°, distance 2,
    // enlargement 0.5, "RP" with 0.5 mm walls and a 2 mm hole, keep old data
    // as given.
    void Preset(int keepOldData);

    // The radio groups appear as choices on their first button's id.
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fRootLength = 0.0f;
    float m_fRootAngle = 0.0f;
    float m_fDistance = 0.0f;
    float m_fEnlargement = 0.0f;
    float m_fThickness = 0.0f;
    float m_fHoleRadius = 0.0f;
    int32_t m_nKeepOldData = 0;
    int32_t m_nConeAxis = -1;
    int32_t m_nManufacturingType = -1;
};
