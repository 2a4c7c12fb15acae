#pragma once
// "Cut" (template 136), how a cut treats the objects: the cut mode (radio
// group "&Inside", "&Outside", "&Split": 0 removes what lies inside, 1 what
// lies outside, 2 splits into both parts; -1 after construction, no button
// set) and "Keep old data". The command presets the members, runs DoModal
// and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CCutObjDlg {
public:
    static constexpr int IDD = 136;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_INSIDE = 1017;
    static constexpr int IDC_OUTSIDE = 1018;
    static constexpr int IDC_SPLIT = 1019;
    static constexpr const char* Title = "Cut";
    static constexpr int ModeInside = 0;
    static constexpr int ModeOutside = 1;
    static constexpr int ModeSplit = 2;

    CCutObjDlg();
    virtual ~CCutObjDlg();

    // The mode is the choice of control IDC_INSIDE (index 0 to 2, -1 none).
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nCutMode = -1;
};
