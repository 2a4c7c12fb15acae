#pragma once
// The parameters of Gaussian (Taubin) smoothing (template 300): the search
// radius in average point distances, the positive and the negative scale,
// the iterations and "Keep Old Data". Every member is 0 after construction;
// the command presets them, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CSmoothGaussDlg {
public:
    static constexpr int IDD = 300;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_SEARCH_RADIUS = 1182;
    static constexpr int IDC_POSITIVE_SCALE = 1183;
    static constexpr int IDC_NEGATIVE_SCALE = 1184;
    static constexpr int IDC_ITERATIONS = 1185;
    static constexpr const char* Title = "Dialog";

    CSmoothGaussDlg();
    virtual ~CSmoothGaussDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fSearchRadius = 0.0f;   // times the average point distance
    float m_fPositiveScale = 0.0f;
    float m_fNegativeScale = 0.0f;
    int32_t m_nIterations = 0;
    int32_t m_nKeepOldData = 0;
};
