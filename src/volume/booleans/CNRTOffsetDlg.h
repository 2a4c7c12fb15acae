#pragma once
// "NRT Offset" (template 471), the modal parameter dialog of "Offset Mesh",
// without widgets: the caller presets the members, DoModal hands a
// DialogModel keyed by the control ids below to the platform UI and, after
// OK, reads the answers back; on Cancel the members stay as they were.
// Numbers are taken as typed (no range). User-interface thread only.

#include <cstdint>

class CNRTOffsetDlg {
public:
    static constexpr int IDD = 471;
    static constexpr int IDC_OFFSET_PERCENTAGE = 1601;
    static constexpr int IDC_TRANSITION = 1602;
    static constexpr int IDC_WALL_THICKNESS = 1133;
    static constexpr int IDC_SMOOTHING = 1603;
    static constexpr int IDC_KEEP = 1087;
    static constexpr const char* Caption = "NRT Offset";

    CNRTOffsetDlg();
    virtual ~CNRTOffsetDlg();

    bool DoModal();

    float m_fOffsetPercentage = 0.0f;   // %
    float m_fTransition = 0.0f;         // mm
    float m_fWallThickness = 0.0f;      // mm
    int32_t m_nSmoothing = 0;           // check "Smoothing:"
    int32_t m_nKeep = 0;                // check "Keep Old Data"
};
