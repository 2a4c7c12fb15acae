#pragma once
// "Reduce Mesh" (template 430), the parameters of the quadric mesh
// reduction: the number of triangles to keep beside the label "of <count>",
// the vertex placement ("Edge Midpoint" or "Optimized QEM"), "Reduce Border
// Edges", "Triangle-Size-Weighted QEM" and "Keep old data". Every member is
// 0 after construction (the placement -1); the command presets them, runs
// DoModal and reads them back after OK. The dialog always opens on "Edge
// Midpoint". The form docks 3 pixels inside the main window's right edge,
// 1 pixel above the top of the view that was active when it was built.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "platform/DialogModel.h"

class CReduceMeshDlg {
public:
    static constexpr int IDD = 430;
    static constexpr int IDC_WEIGHTED = 1595;
    static constexpr int IDC_BORDER_EDGES = 1596;
    static constexpr int IDC_OPTIMIZED_QEM = 1534;
    static constexpr int IDC_EDGE_MIDPOINT = 1531;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_COUNT_LABEL = 1528;
    static constexpr int IDC_TRIANGLES = 1529;
    static constexpr const char* Title = "Reduce Mesh";
    enum Placement { EdgeMidpoint = 0, OptimizedQEM = 1 };

    CReduceMeshDlg();
    virtual ~CReduceMeshDlg();

    // The presets of the quadric reduction of a mesh of `triangleCount`
    // triangles: the label "of <count>", a quarter of the count to keep
    // (integer division), "Keep old data" clear.
    void Preset(int triangleCount);

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    std::string m_strCountLabel;
    int32_t m_nTriangles = 0;
    int32_t m_nPlacement = -1;   // Placement; -1 none
    int32_t m_nBorderEdges = 0;
    int32_t m_nWeighted = 0;
};
