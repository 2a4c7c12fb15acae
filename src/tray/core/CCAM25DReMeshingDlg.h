#pragma once
// "Remesh 2.5D" (template 388), the parameters of the 2.5-D remeshing
// command: the grid resolution in millimetres and the checks "Complete
// Region" and "Keep old data". Every member is zero after construction; the
// caller presets them, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "platform/DialogModel.h"

class CCAM25DReMeshingDlg {
public:
    static constexpr int IDD = 388;
    static constexpr int IDC_GRID_RESOLUTION = 1408;   // edit, mm
    static constexpr int IDC_COMPLETE_REGION = 1409;   // check
    static constexpr int IDC_KEEP_OLD_DATA = 1015;     // check
    static constexpr const char* Caption = "Remesh 2.5D";

    CCAM25DReMeshingDlg();
    virtual ~CCAM25DReMeshingDlg();

    // The members as the dialog's fields, keyed by control id.
    orvena::platform::DialogModel MakeModel() const;
    // Takes the fields back into the members.
    void ReadModel(const orvena::platform::DialogModel& model);
    // Runs the dialog through the platform UI; true for OK (the members then
    // hold the answers), false leaves them as they were.
    bool DoModal();

    float m_fGridResolution = 0.0f;   // mm
    int32_t m_nCompleteRegion = 0;
    int32_t m_nKeepOldData = 0;
};
