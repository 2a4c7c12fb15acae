#pragma once
// "Remove Outliers" (template 337), the parameters of outlier removal:
// "Keep old data", the minimum part size in points or triangles and the
// grow radius in average point distances. Every member is 0 after
// construction; the command presets them, runs DoModal and reads them back
// after OK. Fields are exchanged as numbers; their ranges are not checked.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CEditRemoveOutliersDlg {
public:
    static constexpr int IDD = 337;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_GROW_RADIUS = 1330;
    static constexpr int IDC_MIN_SIZE = 1331;
    static constexpr const char* Title = "Remove Outliers";

    CEditRemoveOutliersDlg();
    virtual ~CEditRemoveOutliersDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nMinSize = 0;       // points of a cloud part, triangles of a mesh part
    float m_fGrowRadius = 0.0f;   // times the average point distance
};
