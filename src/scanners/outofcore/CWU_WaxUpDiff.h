#pragma once
// The difference between a stump scan and its wax-up: command 33341 "Wax-Up
// Difference" builds one closed mesh around the added wax; command 33344
// "Align Wax-Up" registers the wax-up onto the stump by the part of it that
// already lies on the stump; command 33444 "Mesh Difference" removes from one
// mesh every triangle that lies close to another with a similar orientation.
//
// Triangle tags while a region grows: -1 not (yet) in the region, 0 in it.
// Distances are in millimetres.
//
// Created on the stack by a command; user-interface thread only.

#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CORVAMeshTri;
class CObjPtCloud;
class CObjTriMesh;

class CWU_WaxUpDiff : public CORVABase {
public:
    static constexpr int Ok = 0;
    static constexpr int Failed = -1;

    // Points of the smoothed region border that the clip follows.
    static constexpr int BorderSamples = 200;
    // The refinement limit and the grid cell as factors of the average edge.
    static constexpr float RefineFactor = 2.0f;
    static constexpr float GridCellFactor = 3.0f;
    // The clip's search width as a factor of the mesh's average edge.
    static constexpr float ClipWidthFactor = 5.0f;
    // The stitching's reinforcement as a factor of the minimum difference.
    static constexpr float StitchFactor = 0.75f;
    // Below this share of near triangles the wax-up is not aligned.
    static constexpr float MinimumOverlap = 0.2f;

    CWU_WaxUpDiff() = default;
    ~CWU_WaxUpDiff() override = default;

    // ---- commands (first object of each list) ------------------------------------------

    // 33341: the wax-up is the selection, the stump the object picked second.
    void WaxUpDifference(const std::vector<CORVAObject*>& waxUps, const std::vector<CORVAObject*>& stumps);
    // 33344: adds the moved wax-up as "Aligned".
    void AlignWaxUp(const std::vector<CORVAObject*>& waxUps, const std::vector<CORVAObject*>& stumps);
    // 33444: adds what is left of the minuend as "Difference".
    void MeshDifference(const std::vector<CORVAObject*>& minuends, const std::vector<CORVAObject*>& subtrahends);

    // ---- wax-up difference -------------------------------------------------------------

    // The closed mesh around the wax that lies farther than minDifference
    // from the stump. 0 or -1 (result then undefined).
    int ComputeWaxUpDifference(CObjTriMesh& waxUp, CObjTriMesh& stump, CObjTriMesh& result, float minDifference);
    // The part of mesh, grown from its highest triangle, that lies farther
    // than distance from other. Overwrites the triangle tags of both meshes.
    // 0, or -1 when the region is empty.
    int GrowPartSurface(CObjTriMesh& mesh, CObjTriMesh& other, CObjTriMesh& region, float distance);
    // 1 when triangle of mesh lies within distance of other, 0 otherwise;
    // the candidates come from other's triangle grid (cell 3 · its average
    // edge, built when missing) and must carry tag 0. The loops over whole
    // meshes ask CWU_NearTriangles, which answers alike.
    int IsTriangleNear(const CORVAMeshTri& triangle, const CObjTriMesh& mesh, CObjTriMesh& other, float distance);
    // The patch of mesh inside the smoothed largest border of region. 0 or -1.
    int CutAlongRegionBorder(CObjTriMesh& mesh, CObjTriMesh& region, CObjTriMesh& patch);
    // The border loop with the most points; each point's tag is 3 · triangle
    // + corner of the mesh vertex it stands for. 0, or -1 without border.
    int GetLargestBorder(CObjTriMesh& mesh, CObjPtCloud& border);
    // Relaxes the vertices of result on the seam between the two patches. 0 or -1.
    int SmoothSeam(CObjTriMesh& waxPatch, CObjTriMesh& stumpPatch, CObjTriMesh& result);
    // Each listed vertex of mesh moves to the mean of its one-ring, all
    // taken from the positions before the call; copy is the scratch mesh.
    void AverageVertices(CObjTriMesh& mesh, const std::vector<int>& vertices, CObjTriMesh& copy);
    // Both regions grown, not cut, merged into result. 0 or -1.
    int MergeDifferenceRegions(CObjTriMesh& waxUp, CObjTriMesh& stump, CObjTriMesh& result, float distance);

    // ---- alignment and mesh difference -------------------------------------------------

    // A copy of the wax-up moved by the registration of its part within
    // maxDifference of the stump onto the stump. 0 or -1.
    int RegisterWaxUp(CObjTriMesh& waxUp, CObjTriMesh& stump, CObjTriMesh& result, float maxDifference);
    // The refined minuend without the triangles near the subtrahend with a
    // normal within angle (radians), parts below minimumSize removed. 0, or
    // -1 when nothing is left.
    int SubtractMesh(CObjTriMesh& minuend, CObjTriMesh& subtrahend, CObjTriMesh& result, float distance, float angle,
                     int minimumSize);
    // As IsTriangleNear, counting only triangles of other whose unit normal
    // has a dot product of at least cosineLimit with the triangle's.
    int IsTriangleNearWithNormal(const CORVAMeshTri& triangle, const CObjTriMesh& mesh, CObjTriMesh& other,
                                 float distance, float cosineLimit);
};
