#pragma once
// The two modal dialogs of the jaw-alignment tools as Qt-free models: "Filter
// Scans" (template 426) of the command "Filter" and "Align Part" (template
// 427) of "Align Parts". The caller sets the members, DoModal shows the
// dialog (true for OK, the members then hold the answers). They validate
// nothing beyond the number parsing of the form.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CORVAJawAlignFilterDlg {
public:
    static constexpr int IDD = 426;
    static constexpr int IDC_SMOOTHING_MASK = 1525;
    static constexpr int IDC_MESHING_FACTOR = 1133;
    static constexpr int IDC_MIN_SIZE_SPLIT = 1134;
    static constexpr int IDC_SKIP = 1526;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr const char* Title = "Filter Scans";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nSmoothingMask = 0;
    float m_fMeshingFactor = 0.0f;
    int32_t m_nMinSizeSplit = 0;
    int32_t m_nSkip = 0;
    int32_t m_nKeepOldData = 0;   // check state, 1 checked
};

class CORVAJawAlignPartRegiDlg {
public:
    static constexpr int IDD = 427;
    static constexpr int IDC_PRE_REGISTRATION = 1005;
    static constexpr int IDC_BEST_FIT_REGISTRATION = 1006;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr const char* Title = "Align Part";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nPreRegistration = 0;
    int32_t m_nBestFitRegistration = 0;
    int32_t m_nKeepOldData = 0;
};
