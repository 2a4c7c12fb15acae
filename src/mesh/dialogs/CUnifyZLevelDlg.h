#pragma once
// "Unify Z-Level" (template 425), the parameters of unifying the z level of
// stumps: the distance from the preparation line in millimetres, "Just
// Clipping" and "Keep old data". Every member is 0 after construction; the
// command presets them, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CUnifyZLevelDlg {
public:
    static constexpr int IDD = 425;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_JUST_CLIPPING = 1521;
    static constexpr int IDC_DISTANCE = 1520;
    static constexpr const char* Title = "Unify Z-Level";

    CUnifyZLevelDlg();
    virtual ~CUnifyZLevelDlg();

    // The presets: 10 mm, "Just Clipping" clear; "Keep old data" as given
    // (the keep-old-data setting).
    void Preset(int keepOldData);

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nJustClipping = 0;
    float m_fDistance = 0.0f;   // mm from the preparation line
};
