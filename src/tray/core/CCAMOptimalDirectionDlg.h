#pragma once
// "Find Optimal Direction" (template 387), the parameters of the optimal
// insertion-direction command: the sample resolution in millimetres and the
// checks "Keep old data" and "Apply Transformation" (off after
// construction). The caller presets the members, runs DoModal and reads them
// back after OK.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "platform/DialogModel.h"

class CCAMOptimalDirectionDlg {
public:
    static constexpr int IDD = 387;
    static constexpr int IDC_SAMPLE_RESOLUTION = 1406;      // edit, mm
    static constexpr int IDC_KEEP_OLD_DATA = 1015;          // check
    static constexpr int IDC_APPLY_TRANSFORMATION = 1407;   // check
    static constexpr const char* Caption = "Find Optimal Direction";

    CCAMOptimalDirectionDlg();
    virtual ~CCAMOptimalDirectionDlg();

    // The members as the dialog's fields, keyed by control id.
    orvena::platform::DialogModel MakeModel() const;
    // Takes the fields back into the members.
    void ReadModel(const orvena::platform::DialogModel& model);
    // Runs the dialog through the platform UI; true for OK (the members then
    // hold the answers), false leaves them as they were.
    bool DoModal();

    float m_fSampleResolution = 0.0f;   // mm
    int32_t m_nKeepOldData = 0;
    int32_t m_nApplyTransformation = 0;
};
