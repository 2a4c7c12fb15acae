#pragma once
// "Space Sampling" (template 350), the parameters of space sampling: "Keep
// old data", the smoothing check (samples at the mean of their
// neighbourhood) and the sample radius in average point distances. Every
// member is 0 after construction; the command presets them, runs DoModal
// and reads them back after OK. Fields are exchanged as numbers; their
// ranges are not checked.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CEditSpaceSamplingDlg {
public:
    static constexpr int IDD = 350;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_SMOOTHING = 1005;
    static constexpr int IDC_SAMPLE_RADIUS = 1330;
    static constexpr const char* Title = "Space Sampling";

    CEditSpaceSamplingDlg();
    virtual ~CEditSpaceSamplingDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nSmoothing = 0;
    float m_fSampleRadius = 0.0f;   // times the average point distance
};
