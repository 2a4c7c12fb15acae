#pragma once
// "BLQ Rotate" (template 335), the parameters of the rotation of a series of
// clouds about a vertical axis: the angle step in degrees and the axis
// position X and Z. Every member is 0 after construction; the command
// presets them, runs DoModal and reads them back after OK. Fields are
// exchanged as numbers; their ranges are not checked.
//
// User-interface thread only.

#include "platform/DialogModel.h"

class CEditRotateBlqDlg {
public:
    static constexpr int IDD = 335;
    static constexpr int IDC_DELTA_ANGLE = 1263;
    static constexpr int IDC_X = 1224;
    static constexpr int IDC_Z = 1226;
    static constexpr const char* Title = "BLQ Rotate";

    CEditRotateBlqDlg();
    virtual ~CEditRotateBlqDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fDeltaAngle = 0.0f;   // degrees
    float m_fX = 0.0f;
    float m_fZ = 0.0f;
};
