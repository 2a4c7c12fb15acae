#pragma once
// "Add Positioning Error" (template 483): the largest rotation in degrees
// (edit 1624, "Rotation:") and the largest shift in mm (edit 1625, "Shift:")
// under the heading "Max Error:", with OK and "Abbrechen". Both values are 0
// after construction; the command presets them, runs DoModal and reads them
// back after OK; Cancel leaves them.
//
// User-interface thread only.

#include "platform/DialogModel.h"

class CIOAddPosErrorDlg {
public:
    static constexpr int IDD = 483;
    static constexpr int IDC_ROTATION = 1624;
    static constexpr int IDC_SHIFT = 1625;
    static constexpr const char* Title = "Add Positioning Error";
    static constexpr const char* Heading = "Max Error:";
    static constexpr const char* RotationLabel = "Rotation:";
    static constexpr const char* ShiftLabel = "Shift:";
    static constexpr const char* CancelText = "Abbrechen";

    CIOAddPosErrorDlg();
    virtual ~CIOAddPosErrorDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers).
    bool DoModal();

    float m_fRotation = 0.0f;   // degrees
    float m_fShift = 0.0f;      // mm
};
