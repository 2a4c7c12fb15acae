#pragma once
// Joins two open triangle meshes into one along their borders: the second
// mesh stays as it is, the first enters with its orientation inverted, and a
// band of triangles closes the gap between the two borders. A surface and its
// copy offset along the normals (both facing the same way) so become one
// closed, consistently oriented shell.
//
// Three connection types: 1 "Straight" (a band from border to border), 2
// "Crown Reinforced" (through the first border pushed outwards by the
// reinforcement) and 3 "Inlay Reinforced" (through a curve halfway between
// the borders, pushed out by the reinforcement).
//
// Border curves are closed polylines of copies of mesh vertices whose tags
// arrive as the boundary tracer writes them (edge code 3·t + k of the open
// edge leaving the vertex) and are rewritten to the vertex's index in the
// merged mesh: the second mesh's vertices keep 0 … nB - 1, the first mesh's
// vertex i becomes nB + i, and points the band creates follow. Inside a band a
// tag >= 0 names a vertex the merged mesh already has, -1 a new point.
//
// A stack object for one or a few operations; it owns no document object.
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAStitchMeshes : public CORVABase {
public:
    static constexpr int TypeStraight = 1;
    static constexpr int TypeCrownReinforced = 2;
    static constexpr int TypeInlayReinforced = 3;

    CORVAStitchMeshes();
    ~CORVAStitchMeshes() override;

    // out = second joined with the inverted first and the band; flip 1
    // inverts the whole result. out may be second itself; first keeps its
    // geometry. A type other than 1 to 3 or a first mesh without border
    // returns 0 with out a copy of second and both index vectors empty
    // (callers that need the band check the vectors). 0 or -1.
    int Stitch(CObjTriMesh& first, CObjTriMesh& second, CObjTriMesh& out, int flip, float reinforcement, int type);
    // Both longest borders, then ConnectBorderCurves (faired); the second
    // mesh receives the result. 0 or -1.
    int StitchBorders(CObjTriMesh& first, CObjTriMesh& second);
    // Joins first into second along the two border curves (tags as the
    // boundary tracer writes them; the curves' tags and normals change) and
    // fills FirstBorderIndices and SecondBorderIndices. With `fair` the
    // points the band added are faired. 0; -1 with second unchanged when a
    // tag does not name a vertex or the band cannot be meshed.
    int ConnectBorderCurves(CObjTriMesh& first, CObjTriMesh& second, CObjPtCloud& firstBorder,
                            CObjPtCloud& secondBorder, bool fair);
    // Joins the two boundary curves of largest x-y box area of first with
    // those of second, largest with largest. 0 or -1.
    int StitchByClipping(CObjTriMesh& first, CObjTriMesh& second, CObjTriMesh& out);
    // Command "Stitch" on the selection (exactly two triangle meshes).
    void OnStitchMeshes(const std::vector<CORVAObject*>& selection);

    // Mid curve, offset by the stored reinforcement and connection through
    // it, without the border preparation of Stitch. 0 or -1.
    int StitchViaOffsetMidCurve(CObjTriMesh& first, CObjTriMesh& out);
    // Normals of the closed curve set to its in-plane direction
    // (y(i+1) - y(i-1), x(i-1) - x(i+1), 0), normalised.
    void SetInPlaneBorderNormals(CObjPtCloud& curve);

    // Refine and smooth each band after meshing it (callers may switch it off).
    bool RefineBand = true;
    // Smooth the refined band by the bi-Laplacian solve instead of smoothing
    // it on its own surface.
    bool SolveFairing = false;
    // After ConnectBorderCurves (and Stitch type 1, StitchBorders): the
    // merged-mesh index of every point of the first and the second border
    // curve, in curve order.
    std::vector<int32_t> FirstBorderIndices;
    std::vector<int32_t> SecondBorderIndices;

    // The bi-Laplacian fairing of the band's new points (tag < 0) with
    // inverse-distance weights; seam vertices take their rings from the meshes
    // recorded by the last connection. Logs "Pardiso aborted!\n" and leaves
    // the band as it is when the solve fails.
    void FairBandBySolve(CObjTriMesh& band);
    // w_j = 1 / |p - q_j| for each neighbour (coincident points count as 1e-6
    // apart), appended to weights; sum = their total.
    static void ComputeRingWeights(const float* p, const std::vector<const float*>& neighbours,
                                   std::vector<float>& weights, float& sum);

protected:
    // The loop of most points (first on a tie) of the mesh's boundary loops
    // into border, adjacency built; -1 without border.
    int GetLongestBorder(CObjTriMesh& mesh, CObjPtCloud& border);
    // Band between the closed curves P and Q, inverted, refined and smoothed
    // as RefineBand and SolveFairing say; normals and adjacency rebuilt.
    int MeshBand(CObjPtCloud& borderP, CObjPtCloud& borderQ, CObjTriMesh& band);
    int MergeStitchBand(CObjTriMesh& first, CObjTriMesh& out, CObjTriMesh& band);
    int MergeStitchBands(CObjTriMesh& first, CObjTriMesh& out, CObjTriMesh& band1, CObjTriMesh& band2);
    int ConnectThroughCurve(CObjTriMesh& first, CObjTriMesh& out, CObjPtCloud& curve);
    int ConnectViaOffsetBorder(CObjTriMesh& first, CObjTriMesh& out, CObjPtCloud& border);
    void AimBorderNormalsAtMesh(CObjPtCloud& border, CObjTriMesh& mesh);
    int BuildMidCurve(CObjTriMesh& first, CObjTriMesh& out, CObjPtCloud& curve);
    int OffsetCurve(CObjPtCloud& curve, float distance, CObjPtCloud& result);
    int ConnectLargestLoopPairs(CObjTriMesh& first, CObjTriMesh& out);
    int ConnectLoopPairs(CObjTriMesh& first, CObjTriMesh& out, std::vector<CObjPtCloud*>& firstLoops,
                         std::vector<CObjPtCloud*>& outLoops);
    // Rewrites the boundary tags (edge codes) to vertex index + offset; false
    // when a tag does not name a corner of the mesh.
    bool RetagBorder(const CObjTriMesh& mesh, CObjPtCloud& border, int32_t offset) const;

    float m_fEdgeLength = 0.0f;      // mm, average edge length of the current first mesh
    float m_fReinforcement = 0.0f;   // mm
    int m_nFlip = 0;
    CObjTriMesh* m_pSecondMesh = nullptr;   // not owned; the meshes of the current connection
    CObjTriMesh* m_pFirstMesh = nullptr;
};
