#pragma once
// "Smooth Cloud" (template 356), the parameters of the cloud smoothing with a
// limit: the search radius in average point distances (0 to 1000), the
// iterations (1 to 1000000), the limit in millimetres (no range) and "Keep
// old data". A value out of range is refused and the dialog stays open; a
// caller presetting 0 iterations (smoothing level 0) therefore makes the user
// enter a count before OK succeeds. Every member is 0 after construction; the
// command presets them, runs DoModal and reads them back after OK; Cancel
// leaves them. The form keeps its size and moves so that its right edge lies
// 3 pixels left of the main window's right edge and its top 1 pixel above the
// active view's top.
//
// The cloud smoothing of the point-cloud commands and of the range-scan and
// out-of-core modules, and the mesh and shape smoothing of other libraries,
// open it; it lives here so that all of them reach it from below.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CQRXSmoothingDlg {
public:
    static constexpr int IDD = 356;
    static constexpr int IDC_SEARCH_RADIUS = 1359;
    static constexpr int IDC_ITERATIONS = 1362;
    static constexpr int IDC_LIMIT = 1357;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr const char* Title = "Smooth Cloud";
    static constexpr const char* SearchRadiusUnit = "* avg. ptdistance";
    static constexpr const char* LimitUnit = "mm";
    static constexpr double MinSearchRadius = 0.0;
    static constexpr double MaxSearchRadius = 1000.0;
    static constexpr int MinIterations = 1;
    static constexpr int MaxIterations = 1000000;
    // Where the form sits: pixels left of the main window's right edge, and
    // above the active view's top.
    static constexpr int RightInset = 3;
    static constexpr int AboveViewTop = 1;

    CQRXSmoothingDlg();
    virtual ~CQRXSmoothingDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel, or a model
    // answered with a value out of range, leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nIterations = 0;
    float m_fSearchRadius = 0.0f;   // times the average point distance
    float m_fLimit = 0.0f;          // mm
};
