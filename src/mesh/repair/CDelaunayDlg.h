#pragma once
// Parameters of "Delaunay": the flip criterion ("Method:", 0 "MaxMin Angle
// (Delaunay)" or 1 "MinMax Angle"; the area criterion is not offered) and
// "Keep old data". Both members are 0 after construction; the caller presets
// them, runs DoModal and reads them back after OK.

#include <cstdint>
#include <string>

#include "platform/DelaunayDialog.h"

class CDelaunayDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::DelaunayTemplate;
    static constexpr int IDC_MAXMIN_ANGLE = orvena::platform::dlg::DelaunayMaxMinAngle;
    static constexpr int IDC_MINMAX_ANGLE = orvena::platform::dlg::DelaunayMinMaxAngle;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::DelaunayKeepOldData;
    static constexpr const char* Caption = "Delaunay";

    CDelaunayDlg();
    virtual ~CDelaunayDlg();

    // Runs the dialog through the platform UI; true for OK (members then
    // hold the answers), false leaves them as they were.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nMethod = 0;
};
