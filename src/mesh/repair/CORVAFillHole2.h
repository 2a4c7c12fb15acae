#pragma once
// Hole filling by best-weight triangulation: each hole of a mesh gets its own
// patch mesh, which closes the border with the triangulation of least
// largest dihedral angle (then least area), is refined to the mesh's edge
// length and faired, and is then merged into the mesh.
//
// Border clouds come from CORVAMeshFunc::GetMeshBoundaries: each point is a
// copy of its mesh vertex whose tag holds the edge code 3·t + k of the open
// edge that leaves it, so the vertex of a border point is corner (tag mod 3)
// of triangle (tag div 3). A fresh patch holds copies of the border points in
// border order with these tags; inside a patch a tag of 0 or more marks a
// fixed border vertex and a negative tag a free inner vertex.
//
// A stack object of one operation, single-threaded. The filler owns its hole
// list with the boundaries and patches in it; the mesh belongs to the caller.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "pointcloud/CORVAPtCloudFunc.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CORVAFillHole2 : public CORVABase {
public:
    // One hole of the sorted list. Area in mm², -1 until measured.
    struct HoleElement {
        HoleElement() = default;
        HoleElement(const HoleElement&) = delete;
        HoleElement& operator=(const HoleElement&) = delete;
        HoleElement(HoleElement&&) = default;
        HoleElement& operator=(HoleElement&&) = default;
        virtual ~HoleElement() = default;

        float area = -1.0f;
        std::unique_ptr<CObjPtCloud> boundary;
        std::unique_ptr<CObjTriMesh> patch;
    };

    // Triangles whose largest interior angle exceeds 179.5 degrees, and
    // candidates whose largest dihedral angle exceeds 179.9 degrees, pay this
    // much extra area, so the search takes them only when nothing else fits.
    static constexpr float DegeneratePenalty = 100.0f;
    static constexpr float MaxInteriorAngle = 3.1328661f;
    static constexpr float MaxDihedralAngle = 3.1398473f;
    // Border triangles with a smaller angle stay out of the planarity test,
    // and the test counts triangles within this angle of the mean normal.
    static constexpr float PlanarAngle = 0.17453294f;
    static constexpr float PlanarFraction = 0.9f;
    // Point limit of ComputePatches: longer borders are attempted, not filled.
    static constexpr int PatchPointLimit = 500;

    CORVAFillHole2();
    ~CORVAFillHole2() override;
    CORVAFillHole2(const CORVAFillHole2&) = delete;
    CORVAFillHole2& operator=(const CORVAFillHole2&) = delete;

    // Stores the mesh, finds its holes (no lone triangles or triangle pairs)
    // and replaces the hole list, sorted by increasing area. Boundary i gets
    // the status "Boundary %d" and object tag i. The number of holes.
    int FindHoles(CObjTriMesh& mesh);
    // Null, or -1 for the area, when i is out of range; null also for a hole
    // without patch.
    CObjPtCloud* GetBoundary(int i) const;
    float GetHoleArea(int i) const;
    CObjTriMesh* GetHolePatch(int i) const;
    int GetNumHoles() const { return static_cast<int>(m_vHoles.size()); }

    // Fills hole i when its border has fewer than maxPoints points (maxPoints
    // 0 or less: no limit); with merge 1 the patch is merged at once and the
    // boundary emptied. 0 on success; -1, mesh unchanged and no patch, for an
    // index out of range, a border too long, tables that cannot be allocated,
    // a failed refinement, or a patch that leaves an open edge on the hole (a
    // border that passes one vertex twice can lose the triangles that close
    // it).
    int FillOneHole(int i, int maxPoints, int merge);
    // FillOneHole on the last (largest) hole with no point limit.
    int FillLastHole(int merge);
    // Merges every patch in list order (the patches stay in the elements),
    // then rebuilds the mesh's adjacency, normals and bounding box.
    void MergeAllPatches();
    // target = source with every hole of area below maxArea (mm²) filled, in
    // up to two passes around the single-vertex clean-up. source may be
    // target. Always 0; the counts go to the log.
    int FillHoles(CObjTriMesh& source, CObjTriMesh& target, float maxArea);
    void ClearHoles();
    // The patch loop of FillHoles over the holes without patch whose area is
    // below maxArea; filledIndices receives the filled holes' indices.
    void ComputePatches(float maxArea, int& attempted, int& filled, std::vector<int>& filledIndices, int merge);
    // Best-weight triangulation of the current border into the current patch
    // (empty before). 0; -1 when the tables cannot be allocated, with the
    // patch holding only the border points.
    int TriangulateBestWeight();
    // Appends the patch to the mesh: border points map to their mesh
    // vertices, inner points are appended once; triangles take the patch's
    // object tag. Adjacency, normals and box of the mesh are left to the caller.
    void MergePatch(CObjTriMesh& patch);
    // True when the patch covers every border edge of its hole and has no
    // open edge of its own, counting border points by their mesh vertices.
    bool PatchClosesHole(const CObjTriMesh& patch) const;

    // ---- refinement and fairing of the current patch ----------------------------------
    // Refines to factor times the mesh's average edge length, with the mesh
    // as reference. -1 when the refiner fails.
    int RefinePatchStep(float factor);
    // The refinement and the fairing that suits the surroundings; -1 when
    // the refinement fails.
    int RefineAndFairPatch(float factor);
    // True when more than 90 % of the border triangles (those not sharper
    // than 10 degrees) lie within 10 degrees of their mean normal.
    bool IsPlanarHole();
    // One inverse-distance averaging pass over the inner points. 0.
    int LocalFairing();
    // Bi-Laplacian fairing of the inner points with inverse-distance weights
    // and the mesh around the hole as fixed ring; a failed solve logs and
    // leaves the points. Sets the tag of mesh vertices next to the border to
    // -1. 0.
    int GlobalFairing();
    // Appends 1/d per neighbour at distance d (0 for d = 0); their sum.
    float InverseDistanceWeights(const CORVAPt& point, const std::vector<CORVAPt*>& neighbours,
                                 std::vector<float>& weights) const;

    // Patch without hole element: triangulation, refinement and fairing of
    // the current border into the current patch. 0; -1 as FillOneHole.
    int ComputePatch();
    void SetCurrentBorder(CObjPtCloud* border) { m_pCurrentBorder = border; }
    void SetCurrentPatch(CObjTriMesh* patch) { m_pCurrentPatch = patch; }
    CObjTriMesh* GetCurrentPatch() const { return m_pCurrentPatch; }
    CObjTriMesh* GetMesh() const { return m_pMesh; }

    // ---- routines for callers that mark vertices themselves -------------------------------
    // The holes of the mesh in loop order, without area, sort or status,
    // leaving out every loop of which at least half the points stand on
    // vertices with a negative tag. The number of holes kept.
    int FindUntaggedHoles(CObjTriMesh& mesh);
    // Vertex tags: 0, and -1 for both ends of every open edge.
    void MarkBorderVertices(CObjTriMesh& mesh);
    // ComputePatches without an area limit, merging; then the mesh's centre,
    // adjacency and grid (cell size the average edge length) are renewed.
    void ComputeAllPatches(int& attempted, int& filled);
    // Fills in place every hole whose loop lies mostly on vertices with a
    // tag of 0 or more, around the single-vertex clean-up; a second pass
    // takes the holes that the clean-up opened.
    void FillAllHoles(CObjTriMesh& mesh);
    // FillHoles with the closed border length (mm) in place of the area.
    int FillHolesByBorderLength(CObjTriMesh& source, CObjTriMesh& target, float maxLength);
    // Umbrella fairing of the inner points as one dense system. 0; -1 when
    // the system is too large to hold.
    int GlobalFairingDense();
    // Every patch triangle split at its centroid into three.
    void SplitPatchAtCentroids();
    // Unit normal (p2 - p1) x (p3 - p1); the result of Normalize (-1 for a
    // zero normal, which is then 0).
    int ComputeNormal(const float* p1, const float* p2, const float* p3, float* normal) const;
    // Laplacian smoothing of the mesh vertices below vertexLimit used by the
    // triangles from firstTriangle on, grown by `rings` one-rings.
    void SmoothRegion(int vertexLimit, int firstTriangle, int rings, int iterations);

    // ---- the manual tool's steps (CFillHolesManualDlg) ---------------------------------
    // The manual border is one boundary cloud of the mesh (not owned); its n
    // points are indexed 0 .. n - 1 in border order, cyclically. A bridge
    // joins two border points A (picked second) and B (picked first) by the
    // triangles (B, A, A') and (A, B, B'), X' the successor of X, each in
    // the mesh's orientation.
    void SetMesh(CObjPtCloud* border, CObjTriMesh* mesh);
    // Step 1 without bridges: best-weight triangulation of the border into a
    // new current patch. 0; -1 when the cloud or the mesh is missing, the
    // cloud is no boundary of the mesh (a point whose tag is not the code of
    // an open mesh edge) or the tables cannot be allocated (the patch then
    // stays as it was).
    int TriangulateBorder(CObjPtCloud* border, CObjTriMesh* mesh);
    // 0 when A and B (points of the manual border) may be bridged beside the
    // bridges recorded so far, -1 when not or when a point is not on it.
    int CheckBridge(const CORVAPt* a, const CORVAPt* b) const;
    // Records the bridge's six corners and its endpoints (A's index, then
    // B's). -1, nothing recorded, when a point is not on the manual border.
    int AddBridge(CORVAPt* a, CORVAPt* b);
    std::vector<CORVAPt*> GetBridgePointList() const { return m_vBridgePoints; }
    // The endpoint indices, two per bridge in pair order until
    // FillBridgedHole sorts them.
    const std::vector<int32_t>& GetBridgeEndpoints() const { return m_vBridgeEnds; }
    // The other index of the first pair that holds x; 0 when none does.
    int32_t BridgePartner(int32_t x) const;
    // Step 1 with bridges: the border split along the bridges into parts,
    // each triangulated, merged with the bridge triangles into a new current
    // patch. 0; -1, patch unchanged, when the border or the mesh is missing,
    // the border is no boundary of the mesh or the bridges give no part.
    int FillBridgedHole();
    // Step 2: the current patch refined to factor times the mesh's average
    // edge length. -1 without a patch or when the refiner fails.
    int RefinePatch(float factor);
    // Step 3: global fairing of the current patch. 0; -1 without a patch.
    int FairPatch();
    // Appends a copy of the current patch to target, which must be a copy of
    // the filler's mesh: border points become the mesh vertices their edge
    // codes name, inner points are appended once, triangles with two corners
    // on one vertex are left out; then the target's adjacency, normals and
    // box are renewed. The filler's mesh and the patch stay as they were.
    // -1, target untouched, without a patch or when an edge code is not one
    // of the target's triangle edges.
    int MergePatchInto(CObjTriMesh& target);
    CObjTriMesh* GetPatch() const { return m_pManualPatch.get(); }
    void DeletePatch();
    // Save and open dialogs for "*.pat" in the data folder, then the file
    // operations below; -1 when a dialog is cancelled.
    int SavePatch(int stage);
    int LoadPatch(int& stage);
    // Patch file: stage (int32), then the patch as CObjTriMesh::Save writes
    // it. Written into a temporary file beside the target and renamed over
    // it; -1 without a patch or when writing fails (the target as before).
    int SavePatchFile(const std::filesystem::path& path, int stage);
    // Reads a patch file made for the filler's mesh into a new current
    // patch. Every count is bounded by the bytes that follow, every value
    // must be finite, every index in range, every inner tag -1 and every
    // border tag a border edge of a triangle of the mesh; stage 2 or 3. -1,
    // patch and stage unchanged, for anything else.
    int LoadPatchFile(const std::filesystem::path& path, int& stage);
    // The two triangles of every bridge, corners mapped through their edge
    // codes to the last patch point on the same mesh vertex; a triangle with
    // a corner not in the patch or two corners on one vertex is left out.
    void AddBridgeTriangles(CObjTriMesh& patch, const std::vector<CORVAPt*>& bridgePoints);

    // Command without id: asks for the largest hole area ("Fill Holes
    // Automated", default 10 mm²) and fills the holes of every selected mesh
    // into a new mesh ("Holes filled") in one undo step "Fill Holes".
    void OnFillHolesAutomated(const std::vector<CORVAObject*>& objects);

    // Settings callers set after construction.
    uint8_t UseLocalFairing = 0;
    // Set by a caller whose mesh holds the triangle and vertex normals that
    // UpdateNormals(false) gives: a merging FillOneHole then renews only the
    // normals of the patch's triangles and their corners, with the same
    // bits as renewing all. Without it the first merge renews every normal,
    // and later merges into the same mesh, changed by nothing but the
    // filler in between, renew only their own.
    uint8_t MeshNormalsCurrent = 0;
    int32_t SplitStepDivisor = 400;
    float RefineFactor = 1.5f;

private:
    // Triangular storage of the work tables: cell (i, k) for i < k.
    size_t Cell(int i, int k) const
    {
        const size_t n = static_cast<size_t>(m_nTableSize), si = static_cast<size_t>(i);
        return si * n - si * (si + 1) / 2 + static_cast<size_t>(k - i - 1);
    }
    // The same cells column by column: cell (i, k) of column k for i < k.
    static size_t ColumnCell(int i, int k)
    {
        const size_t sk = static_cast<size_t>(k);
        return sk * (sk - 1) / 2 + static_cast<size_t>(i);
    }
    bool SizeTables(int n);
    void EmptyTables();
    void TriangleWeight(int i, int m, int k, float& angle, float& area, float* normal) const;
    float TriangleArea(int i, int m, int k, float dihedral) const;
    const float* WorstNeighbour(int i, int m, int k, const float* normal, float& least) const;
    void DecideCell(int i, int k, int step);
    const float* NeighbourNormal(int a, int b) const;
    void MeshFaceNormal(int point, float* normal) const;
    void EmitTriangles();
    void RenewMeshAfterMerge();
    void RemovePinchedTriangles();
    int32_t MeshVertexOfTag(int32_t tag) const;
    // Index of a point of the manual border, -1 when it is not one of them.
    int32_t ManualIndexOf(const CORVAPt* point) const;
    // Whether the mesh runs from `to` to `from` around from's vertex.
    bool MeshRunsBackwards(const CORVAPt& from, const CORVAPt& to) const;
    void FinishManualPatch();
    // Threads for the parts of a bridged hole triangulated at once; 1: one
    // part after the other.
    int PartThreads(const std::vector<std::unique_ptr<CObjPtCloud>>& parts) const;
    // Each part on a filler of its own, `threads` shared among them; false
    // when a part fails. The parts' log lines in part order, up to the first
    // that fails.
    bool TriangulatePartsAtOnce(const std::vector<std::unique_ptr<CObjPtCloud>>& parts,
                                std::vector<std::unique_ptr<CObjTriMesh>>& patches, int threads);
    // Every point of the border stands for an open edge of the mesh.
    bool BorderFitsMesh(const CObjPtCloud& border) const;

    std::vector<HoleElement> m_vHoles;
    CObjTriMesh* m_pMesh = nullptr;
    CObjPtCloud* m_pCurrentBorder = nullptr;
    CObjTriMesh* m_pCurrentPatch = nullptr;
    // The manual tool's border (not owned), bridge lists and current patch.
    CObjPtCloud* m_pManualBorder = nullptr;
    std::vector<CORVAPt*> m_vBridgePoints;
    std::vector<int32_t> m_vBridgeEnds;
    std::unique_ptr<CObjTriMesh> m_pManualPatch;
    // Best largest dihedral angle, best area and best split per cell, and
    // the unit normal of the cell's triangle (of the mesh face for a border
    // edge), three floats per cell.
    std::vector<float> m_vAngles;
    std::vector<float> m_vAreas;
    std::vector<int32_t> m_vSplits;
    std::vector<float> m_vNormals;
    // The best angles once more, column by column, so that a split's right
    // parts are read one after another as its left parts are.
    std::vector<float> m_vColumnAngles;
    // The cosines of the best angles, by row and by column as the angles.
    std::vector<float> m_vCosines;
    std::vector<float> m_vColumnCosines;
    // The mesh face normal of the closing border edge (n - 1, 0).
    float m_fClosingNormal[3] = {0.0f, 0.0f, 0.0f};
    // Every border face normal has unit length (or none): the triangulation
    // may then pass over candidates by the cosine of their angle.
    bool m_bUnitNormals = false;
    int m_nTableSize = 0;
    // The mesh whose normals the last merge left current.
    orvena::mesh::CurrentNormalsRecord m_NormalsRecord;
    // Set by a merging FillOneHole for the fairing: run beside its sparse
    // solve, which reads neither the mesh nor the patch (the patch's
    // triangles appended to the mesh and its tables). Returns at once when
    // called a second time.
    std::function<void()> m_besideSolve;
    CORVAMeshFunc m_MeshFunc;
    CORVAPtCloudFunc m_CloudFunc;
};
