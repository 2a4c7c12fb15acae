#pragma once
// "Detect Line" (template 409), the parameters of line detection: maximum
// deviation, grow radius and initial search radius in average point
// distances, the minimum number of points and "Keep old data". Every member
// is 0 after construction; the command presets them, runs DoModal and reads
// them back after OK. Fields are exchanged as numbers (text that is not a
// number is refused by the dialog kit); their ranges are not checked.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CFitDetectLineDlg {
public:
    static constexpr int IDD = 409;
    static constexpr int IDC_GROW_RADIUS = 1458;
    static constexpr int IDC_MAX_DEVIATION = 1459;
    static constexpr int IDC_MIN_POINTS = 1460;
    static constexpr int IDC_INITIAL_RADIUS = 1461;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr const char* Title = "Detect Line";

    CFitDetectLineDlg();
    virtual ~CFitDetectLineDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fMaxDeviation = 0.0f;   // times the average point distance
    int32_t m_nMinPoints = 0;
    float m_fGrowRadius = 0.0f;      // times the average point distance
    float m_fInitialRadius = 0.0f;   // times the average point distance
    int32_t m_nKeepOldData = 0;
};
