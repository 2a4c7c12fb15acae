#pragma once
// "Smooth Cloud" (template 356), the parameters of the cloud smoothing with a
// limit: the search radius in average point distances (0 to 1000), the
// iterations (1 to 1000000), the limit in millimetres and "Keep old data".
// A value out of range is refused and the dialog stays open. Every member is
// 0 after construction; the command presets them, runs DoModal and reads
// them back after OK. The form docks with its right edge on the main
// window's right edge and its top level with the top of the active view.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CQRXSmoothingDlg {
public:
    static constexpr int IDD = 356;
    static constexpr int IDC_SEARCH_RADIUS = 1443;
    static constexpr int IDC_ITERATIONS = 1442;
    static constexpr int IDC_LIMIT = 1357;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr const char* Title = "Smooth Cloud";
    static constexpr double MinSearchRadius = 0.0;
    static constexpr double MaxSearchRadius = 1000.0;
    static constexpr int MinIterations = 1;
    static constexpr int MaxIterations = 1000000;

    CQRXSmoothingDlg();
    virtual ~CQRXSmoothingDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel, or a model
    // answered with a value out of range, leaves them.
    bool DoModal();

    float m_fSearchRadius = 0.0f;   // times the average point distance
    int32_t m_nIterations = 0;
    float m_fLimit = 0.0f;   // mm
    int32_t m_nKeepOldData = 0;
};
