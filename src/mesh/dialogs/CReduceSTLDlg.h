#pragma once
// "Reduce Mesh" (template 174), the parameters of the mesh reduction to a
// tolerance: the tolerance in millimetres, the triangle quality (0 to 1; a
// value outside is refused and the dialog stays open), "Fixed Boundary:" and
// the longest side a new triangle may have (below 0: any). A bitmap beside
// the tolerance carries the tip "Maximum distance to be reduced", shown as
// soon as the pointer is over it. Every member is 0 after construction; the
// command presets them, runs DoModal and reads them back after OK. The form
// docks with its right edge on the main window's right edge and its top on
// the top of the view that was active when it was built.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CReduceSTLDlg {
public:
    static constexpr int IDD = 174;
    static constexpr int IDC_TOLERANCE = 1017;
    static constexpr int IDC_QUALITY = 1184;
    static constexpr int IDC_FIXED_BOUNDARY = 1005;
    static constexpr int IDC_MAX_SIDE_LENGTH = 1185;
    static constexpr int IDC_TOLERANCE_BITMAP = 1127;
    static constexpr int IDB_TOLERANCE = 206;
    static constexpr const char* Title = "Reduce Mesh";
    static constexpr const char* ToleranceTip = "Maximum distance to be reduced";
    // The tip's timing and the space around its text.
    static constexpr int TipAutoPopMs = 100000;
    static constexpr int TipInitialMs = 0;
    static constexpr int TipMargin = 10;
    static constexpr double MinQuality = 0.0;
    static constexpr double MaxQuality = 1.0;

    CReduceSTLDlg();
    virtual ~CReduceSTLDlg();

    // The presets of the reduction to a tolerance: a tenth of the mesh's
    // average edge length, quality 0.2, the boundary fixed, no side limit.
    void PresetReduceMesh(float averageEdgeLength);
    // The presets of the older reduction: the same tolerance, quality 0, the
    // boundary free, no side limit.
    void PresetOlderReduction(float averageEdgeLength);
    // The quality as the reduction takes it: a quarter of the entered one.
    float GetReductionQuality() const { return 0.25f * m_fQuality; }

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel, or a model
    // answered with the quality out of range, leaves them.
    bool DoModal();

    float m_fTolerance = 0.0f;   // mm
    float m_fQuality = 0.0f;     // 0 .. 1
    int32_t m_nFixedBoundary = 0;
    float m_fMaxSideLength = 0.0f;   // mm; below 0 no limit
};
