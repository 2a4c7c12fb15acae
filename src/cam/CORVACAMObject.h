#pragma once
// One milling job read from a CAM file: the common part of the 3-axis and
// 4-axis path objects (point counts, the stock record, the tool and side
// changes, the move records as read, the diagrams and their flags).
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "cam/CCAMDataDiagram.h"
#include "core/CORVABase.h"

// The stock as the CAM file's "RM" lines describe it.
struct CORVACAMStock {
    enum Type : int32_t { None = 0, Cylinder = 1, Disc = 2 };
    int32_t type = None;   // 1 a cylinder along X, 2 a disc
    float height = 12.0f;
    float length = 27.0f;
    float wide = 50.0f;
    float sharp1 = 6.0f;   // the cutter length
};

class CORVACAMObject : public CORVABase {
public:
    CORVACAMObject();
    ~CORVACAMObject() override;
    CORVACAMObject(const CORVACAMObject&) = delete;
    CORVACAMObject& operator=(const CORVACAMObject&) = delete;

    // Shows or hides the three diagrams (1 or 0 each) and sets the layout.
    void SetDiagramFlags(int zHeight, int removal, int toolLoad);
    // The stock record through "Workpiece Extensions": 0 after OK, -1 after
    // Cancel (nothing changes).
    int EditWorkpiece();

    int32_t m_nTotalPoints = 0;
    int32_t m_nCurrentPoint = 0;   // points simulated so far
    std::string m_strName;         // the file title
    // xmin, xmax, ymin, ymax, zmin, zmax (mm).
    float m_fStockBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Per "SP" line that selects a tool: the points read before it, and its
    // tool number.
    std::vector<int32_t> m_vToolChangePoints;
    std::vector<int32_t> m_vToolNumbers;
    // Per side change: the points read before it.
    std::vector<int32_t> m_vSideChangePoints;
    int32_t m_nStepInterval = 1;
    // Bit 1 Z-Height, 2 Material Removal, 4 Tool Load shown.
    int32_t m_nDiagramLayout = 0;
    int32_t m_nZHeightFlag = 0;
    int32_t m_nRemovalFlag = 0;
    int32_t m_nToolLoadFlag = 0;
    CCAMDataDiagram m_ZHeightDiagram;
    CCAMDataDiagram m_RemovalDiagram;
    CCAMDataDiagram m_ToolLoadDiagram;
    std::string m_strFilePath;   // the full path of the CAM file
    CORVACAMStock m_Stock;
    // Per path point the integers of its move line: 3-axis (kind, x, y, z),
    // 4-axis (kind, x, y, z, a); kind 0 positioning, 1 cutting.
    std::vector<int16_t> m_vMoveRecords;
};
