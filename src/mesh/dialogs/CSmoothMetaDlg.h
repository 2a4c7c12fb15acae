#pragma once
// "Smoothing" (template 439), the parameters of the general smoothing of
// clouds and meshes: the search radius in average point distances, the
// iterations, the limit in millimetres, "Median" or "Average", "Along
// Normals", "Non-Shrinking", and for meshes "Topology Check" and the
// neighbours ("Edge" or "Radius", group "Neighbors"), with "Keep old data".
// Without a selected mesh the mesh options are disabled and keep what the
// command preset. Every member is 0 after construction; the command presets
// them, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "platform/DialogModel.h"

class CORVAObject;

class CSmoothMetaDlg {
public:
    static constexpr int IDD = 439;
    static constexpr int IDC_MEDIAN = 1575;
    static constexpr int IDC_AVERAGE = 1574;
    static constexpr int IDC_ALONG_NORMALS = 1577;
    static constexpr int IDC_NON_SHRINKING = 1576;
    static constexpr int IDC_EDGE = 1580;
    static constexpr int IDC_RADIUS = 1579;
    static constexpr int IDC_TOPOLOGY_CHECK = 1578;
    static constexpr int IDC_NEIGHBORS = 1581;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_SEARCH_RADIUS = 1567;
    static constexpr int IDC_ITERATIONS = 1568;
    static constexpr int IDC_LIMIT = 1570;
    static constexpr const char* Title = "Smoothing";
    // The choices of the two radio groups, as the model's fields hold them:
    // the mean is keyed by "Average", the neighbours by "Radius".
    enum Mean { Average = 0, Median = 1 };
    enum Neighbours { RadiusNeighbours = 0, EdgeNeighbours = 1 };

    CSmoothMetaDlg();
    virtual ~CSmoothMetaDlg();

    // The presets of the general smoothing: "meshes selected" when any of
    // the selected objects is a mesh; "Keep old data" as given (the
    // keep-old-data setting).
    void Preset(const std::vector<CORVAObject*>& selection, int keepOldData);

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    int32_t m_nNonShrinking = 0;
    int32_t m_nTopologyCheck = 0;
    int32_t m_nAlongNormals = 0;
    float m_fSearchRadius = 0.0f;   // times the average point distance
    int32_t m_nIterations = 0;
    float m_fLimit = 0.0f;   // mm
    uint8_t m_bMeshesSelected = 0;
    uint8_t m_bMedian = 0;
    uint8_t m_bEdgeNeighbours = 0;
};
