#pragma once
// Automatic mesh repair: analyses a triangle mesh for eight kinds of defect
// and repairs what can be repaired. Multiple edges and single-vertex
// connections are cleaned, small components removed, small holes filled,
// and in up to five iterations spikes and self-intersections are removed by
// deleting the affected triangles with two rings of margin, filling the holes
// so made (CORVAFillHole::FillUnmarkedHoles) and smoothing the vertices
// around the new ones.
//
// Checks, by number: 1 degenerate triangles, 2 redundant triangles, 3
// non-manifold edges, 4 spikes (angle in degrees), 5 self-intersections, 6
// small components (area in mm²), 7 small holes (border length in mm, only
// counted), 8 normal deviation (neighbour normals over 150 degrees).
//
// Vertex and triangle tags of the mesh are scratch storage of the checks and
// the repair. A stack object; it never owns the mesh.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjTriMesh;

class CORVARepairMesh : public CORVABase {
public:
    static constexpr int NumChecks = 8;

    CORVARepairMesh();
    ~CORVARepairMesh() override;
    CORVARepairMesh(const CORVARepairMesh&) = delete;
    CORVARepairMesh& operator=(const CORVARepairMesh&) = delete;

    // Runs every check whose flag is 1 and replaces the flag by its count;
    // display gets the triangles of checks 1-6 and 8 in that order.
    void AnalyseMesh(CObjTriMesh& mesh, int flags[NumChecks], float smallComponentArea, float smallHoleLength,
                     float spikeAngleDegrees, std::vector<int32_t>& display);
    // One check (1-8) on the mesh of the last analysis; its count (0 for another number).
    int RunCheck(int check, std::vector<int32_t>& display, float smallComponentArea, float smallHoleLength,
                 float spikeAngleDegrees);
    void ClearCheck(int check, std::vector<int32_t>& display);
    // Tags: 1 for the listed triangles grown by `rings` edge neighbours, else
    // 0; with unmarkBorder the triangles touching a border vertex get 0.
    void GrowTriangleSelection(CObjTriMesh& mesh, const std::vector<int32_t>& triangles, int rings,
                               uint8_t unmarkBorder);
    // Repairs the mesh of the last analysis in place (checks 4, 5, 6, 7 on or off).
    void RepairMesh(const int flags[NumChecks], float smallComponentArea, float smallHoleLength,
                    float spikeAngleDegrees);
    // Both 0; input and output may be the same mesh. deleted (optional)
    // receives the number of triangles the removal deleted, openHoles
    // (optional) the number of holes the fill after it left open (no patch
    // kept every edge at two triangles).
    int RemoveSpikes(CObjTriMesh& input, CObjTriMesh& output, float angleRadians, int minPartSize);
    int RemoveSelfIntersections(CObjTriMesh& input, CObjTriMesh& output, int minPartSize, int* deleted = nullptr,
                                int* openHoles = nullptr);
    // RemoveSelfIntersections for callers that take the output only when
    // triangles were removed: a mesh that does not cross itself is not copied
    // (output stays as it was). Returns the number of triangles deleted.
    int RemoveSelfIntersectionsIfAny(CObjTriMesh& input, CObjTriMesh& output, int minPartSize,
                                     int* openHoles = nullptr);

    // ---- steps, public for the tests ------------------------------------------
    int CheckDegenerateTriangles(std::vector<int32_t>& list);
    int CheckRedundantTriangles(std::vector<int32_t>& list);
    bool IsRedundantPair(int j, int k) const;
    int CheckNonManifoldEdges(std::vector<int32_t>& list);
    int CheckSpikes(std::vector<int32_t>& list, float angleRadians);
    int CheckSelfIntersections(std::vector<int32_t>& list);
    int CheckSmallComponents(std::vector<int32_t>& list, float area);
    int CheckSmallHoles(float length);
    int CheckNormalDeviation(std::vector<int32_t>& list);
    // Deletes the listed triangles with two rings of margin from input into
    // output (may be the same) and fills the holes the deletion made; the
    // number deleted, firstNew the first vertex the filling added. A hole
    // with no patch that keeps every edge at two triangles stays open;
    // openHoles (optional) receives the number of holes left open.
    int DeleteTrianglesAndFill(CObjTriMesh& input, CObjTriMesh& output, const std::vector<int32_t>& triangles,
                               int& firstNew, int* openHoles = nullptr);
    void SmoothRepairedRegion(CObjTriMesh& mesh, int firstNew, int minPartSize);
    // Removes the parts below the area; true when any was removed.
    bool RemoveSmallComponents(float area);
    // One spike and self-intersection pass; true when nothing was found.
    bool RepairIteration(bool spikes, bool selfIntersections, float angleRadians);

    CObjTriMesh* m_pMesh = nullptr;
    // Lists of checks 1, 2, 3, 4, 5, 6 and 8.
    std::vector<int32_t> m_vLists[NumChecks];

private:
    // The removal; a mesh that does not cross itself is copied into a
    // different output when copyUnchanged is set.
    int RemoveCrossings(CObjTriMesh& input, CObjTriMesh& output, int minPartSize, bool copyUnchanged, int* deleted,
                        int* openHoles);
    // The grid the self-intersection check left on m_pMesh and the geometry it
    // was built for (CheckSelfIntersections keeps it while both still hold).
    const void* m_pCheckedGrid = nullptr;
    uint64_t m_nCheckedGeometry = 0;

    int RunOne(int check, float smallComponentArea, float smallHoleLength, float spikeAngleRadians);
    void BuildDisplayList(std::vector<int32_t>& display) const;
};
