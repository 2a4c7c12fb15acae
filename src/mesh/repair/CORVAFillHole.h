#pragma once
// Automatic hole filling: finds the boundary loops of a triangle mesh, drops
// islands and degenerate loops, measures the holes, keeps those up to a size
// limit (sorted smallest first) and closes each with a patch: a best-weight
// triangulation of the border loop, refined to the mesh's edge length and
// faired so that it continues the surrounding surface (a discrete thin plate,
// bi-Laplacian of the free vertices zero, or one inverse-distance sweep for
// flat holes). Patches are computed in parallel, one hole per task, and
// appended to the mesh afterwards in list order, so the filled mesh does not
// depend on the thread count.
//
// Border points and patch border vertices carry the edge code 3 · triangle +
// slot of the mesh border edge that leaves them; vertices that refinement adds
// carry tag -1. After merging, a patch's vertex tags hold mesh vertex indices.
//
// A hole counts as filled only when its patch leaves no border edge on it:
// patch triangles with two corners on one mesh vertex (a loop that passes a
// bow-tie vertex twice) are dropped, and a patch whose remaining triangles
// do not close the loop is refused, so the hole stays open and is counted
// unfilled.
//
// A stack object of one operation: it owns its hole list, never the mesh.
// User-interface thread only (its loops run OpenMP inside).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/topology/MeshAdjacency.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAFillHole : public CORVABase {
public:
    // Results of the fills.
    static constexpr int Done = 0;
    static constexpr int Failed = -1;
    static constexpr int Cancelled = -2;
    // Kinds of measure of FindSortedHoles / FillHolesOfKind.
    static constexpr int KindArea = 0;
    static constexpr int KindBorderLength = 1;
    static constexpr int KindPointCount = 2;
    // Holes of this many border points or more stay open in the automatic fills.
    static constexpr int AutomaticPointLimit = 2000;
    // Borders from which one hole's triangulation outweighs many small holes.
    static constexpr int OwnThreadsPoints = 1000;

    struct HoleRecord {
        // Enclosed area (mm²), border length (mm) or number of border points.
        float size = 0.0f;
        // The border loop, points in loop order, tags edge codes.
        std::unique_ptr<CObjPtCloud> boundary;
        // The closing patch; null until computed.
        std::unique_ptr<CObjTriMesh> patch;
        // Triangle tag of the merged patch: the hole index, -2 for the last hole.
        int32_t patchTag = 0;
        // Set when the patch, once its degenerate triangles were dropped,
        // did not close the loop: the hole stays open.
        bool leavesBorder = false;
        // Set when m_bRefuseOverusedEdges refused the patch: the hole stays open.
        bool overusesEdge = false;
    };

    CORVAFillHole();
    ~CORVAFillHole() override;
    CORVAFillHole(const CORVAFillHole&) = delete;
    CORVAFillHole& operator=(const CORVAFillHole&) = delete;

    // Command "Fill Holes Automated" on the selection.
    void OnFillHolesAutomated(const std::vector<CORVAObject*>& selection);

    // Hole searches; each returns the number of holes in the list. measureArea
    // 1: enclosed area, else border length. A negative maximum keeps every hole.
    int FindHoles(CObjTriMesh& mesh, float maxSize, uint8_t measureArea);
    int FindSortedHoles(CObjTriMesh& mesh, float maxSize, int kind);
    // The loops of which fewer than a quarter of the points lie on vertices
    // with a negative tag, in loop order (size 0).
    int FindUnmarkedHoles(CObjTriMesh& mesh);

    // Computes the patch of hole i (merging it with the flag). 0, or -1 for an
    // index outside the list, no boundary, no search done, a border of
    // maxPoints points or more (maxPoints > 0), or a failed patch.
    int FillOneHole(int i, int maxPoints, uint8_t merge);
    // The one-call fills: destination = copy of source, holes filled. 0, -1
    // or -2 (Escape; destination the unfilled copy).
    int FillHoles(const CObjTriMesh& source, CObjTriMesh& destination, uint8_t measureArea, float maxSize,
                  uint8_t progress);
    int FillHolesOfKind(const CObjTriMesh& source, CObjTriMesh& destination, int kind, float maxSize, uint8_t progress);
    // Fills in place the holes FindUnmarkedHoles finds. 0, -1 or -2.
    int FillUnmarkedHoles(CObjTriMesh& mesh);
    // All holes without a patch in parallel; computed = number of patches
    // that closed their hole. 0, -1 (a task failed) or -2 (Escape): no patch
    // merged then.
    int ComputePatches(int& computed, uint8_t merge);
    void MergeAllPatches();
    void ClearHoles();

    int GetNumHoles() const { return static_cast<int>(m_vHoles.size()); }
    float GetHoleSize(int i) const;
    CObjPtCloud* GetHoleBoundary(int i) const;
    CObjTriMesh* GetHolePatch(int i) const;

    // ---- steps, public for the tests -------------------------------------------
    int ComputePatch(int i, CObjTriMesh& patch);
    // Its two steps: the triangulation of the border, checked to close the
    // hole, then the refinement, fairing and final checks.
    int TriangulatePatch(int i, CObjTriMesh& patch);
    int FinishPatch(int i, CObjTriMesh& patch);
    // Removes triangles with two corners on one mesh vertex; the number removed.
    int RemoveDegeneratePatchTriangles(CObjTriMesh& patch);
    // True when the patch's triangles, with the mesh's border edges of the
    // hole, leave no edge open (every edge used as often in each direction).
    bool ClosesHole(const CObjPtCloud& boundary, const CObjTriMesh& patch) const;
    // True when a patch edge between two mesh vertices would have more than
    // two triangles once merged (mesh triangles on it plus patch uses): a
    // diagonal the mesh already holds, closed a third time.
    bool OverusesMeshEdge(const CObjTriMesh& patch) const;
    bool IsFlatHole(const CObjTriMesh& patch);
    // 0, or -1 when the sparse solve failed (patch unchanged).
    int FairPatch(CObjTriMesh& patch);
    void FairPatchLocal(CObjTriMesh& patch);
    void MergePatch(int i);
    // All vertex tags 0, the vertices of every border edge -1.
    void MarkBorderVertices(CObjTriMesh& mesh);

    // Refuse a patch that would give a mesh edge a third triangle; its hole
    // stays open and counts unfilled. Needs the mesh's edge tables current.
    uint8_t m_bRefuseOverusedEdges = 0;
    // ComputePatches fills holes of at least this many border points first,
    // one at a time, each with every processor inside, and the others one
    // per task.
    int32_t m_nOwnThreadsPoints = OwnThreadsPoints;
    uint8_t m_bLocalFairing = 0;
    int32_t m_nTriangulationLimit = 400;
    float m_fRefineFactor = 1.5f;
    std::vector<HoleRecord> m_vHoles;
    CObjTriMesh* m_pMesh = nullptr;
    uint8_t m_bProgress = 0;

private:
    int MeshVertexOfCode(int32_t code) const;
    // Stores the computed patch of hole i with its tag.
    void KeepPatch(int i, std::unique_ptr<CObjTriMesh> patch);
    // The mesh whose normals the last merging FillOneHole left current; the
    // hole searches forget it.
    orvena::mesh::CurrentNormalsRecord m_NormalsRecord;
    void SetBorderNormals(CObjPtCloud& boundary) const;
    // Steps 1-3 of the searches: loops into `loops`, islands dropped.
    void CollectLoops(CObjTriMesh& mesh, std::vector<std::unique_ptr<CObjPtCloud>>& loops, bool logAlways);
    // Takes the loops of at most maxSize (all for a negative one) as hole
    // records, in loop order, and logs how many were too large.
    void KeepHolesUpTo(std::vector<std::unique_ptr<CObjPtCloud>>& loops, const std::vector<float>& sizes,
                       float maxSize);
    void FinishRecords(bool withStatus);
};
