#pragma once
// "Collapse Mesh Edges" (template 404), the parameters of the edge
// collapse: the longest edge to collapse in average edge lengths, "Only
// boundaries" and "Keep old data". Every member is 0 after construction;
// the command presets them, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CCollapseEdgesDlg {
public:
    static constexpr int IDD = 404;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_ONLY_BOUNDARIES = 1453;
    static constexpr int IDC_MAX_EDGE_LENGTH = 1452;
    static constexpr const char* Title = "Collapse Mesh Edges";

    CCollapseEdgesDlg();
    virtual ~CCollapseEdgesDlg();

    // The presets of the edge collapse: half an average edge, every edge,
    // "Keep old data" clear.
    void Preset();
    // Whether only border edges collapse: the member must be exactly 1.
    bool OnlyBoundaries() const { return m_nOnlyBoundaries == 1; }
    // The longest edge to collapse in millimetres, for a mesh of that
    // average edge length.
    float GetMaxEdgeLength(float averageEdgeLength) const { return m_fMaxEdgeLength * averageEdgeLength; }

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nOnlyBoundaries = 0;
    float m_fMaxEdgeLength = 0.0f;   // times the average edge length
};
