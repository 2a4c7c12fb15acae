#pragma once
// Finding and filling the holes of a mesh that CQRXMeshing made from a
// range-scan cloud (lengths in millimetres, areas in mm²).
//
// A hole is a boundary loop of the scan mesh. The loops are sorted by the
// area they enclose, smallest first; the largest one, last in the list, is the
// bottom border (the open base of the scanned model): the size rule never
// fills it, and when it is filled on request its patch gets a floor. After
// sorting, the loop at list position j has hole number j: its scan code, and
// its status text "Boundary %d". Loops of exactly equal area keep the order in
// which the mesh's boundary walk found them.
//
// A patch is grown in a small local marching-cube grid whose nodes coincide
// with the scan grid's (the grid CQRXMeshing::Mesh hands out, its edge slots
// remapped to the scan mesh). The nodes next to the rim take their values
// from the scan grid and stay fixed; every other node of the active region is
// rebuilt by repeated averaging (a membrane over the hole), and the region
// grows one node layer per iteration until the marching-cube surface of the
// region, cut along the hole's rim and flooded from the rim inwards, closes
// without reaching an open edge. Because the patch lies in the scan's own grid
// spacing, its rim vertices sit on the same grid edges as the scan mesh's rim
// vertices and are welded to them through the scan grid's edge slots
// (MergePatches); every patch triangle carries its hole number as tag.
//
// The bottom border's local grid reaches only 0.5 to 1.5 cells below its
// lowest rim point, and its patch may end open on the grid's lower faces; its
// boundary cloud then becomes the new open rim.
//
// Iterations of ComputePatch: the bottom border stops at its first success
// (at most 25 iterations); any other hole grows for at most 60 iterations and
// then, after its first success, runs exactly 15 more without growth (so a
// success in iteration 60 still gets them); the last extraction decides.
//
// Ownership: the hole list owns its boundaries and patches (deleted by
// ClearHoles and the destructor); FindHoles hands its boundaries to the
// document. Created on the stack for one command, or owned by a hole-filling
// tool for its lifetime; user-interface thread. FillHolesUpToSize patches
// several holes at once on as many threads; its result does not depend on
// their number.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "volume/grids/CMCGrid.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CQRXFillHoles : public CORVABase {
public:
    static constexpr int Failure = -1;
    // Iteration limits of ComputePatch.
    static constexpr int BottomIterationLimit = 25;
    static constexpr int HoleIterationLimit = 60;
    // Iterations without growth after an ordinary hole's first success.
    static constexpr int ExtraIterations = 15;
    // Cells the local grid reaches beyond the hole's box.
    static constexpr int LocalGridMargin = 4;
    // Smoothed values are pushed at least this fraction of the cell size away
    // from zero; also the tolerance (in cells) of the bottom border's open
    // edges on the local grid's faces.
    static constexpr float MinimumValueFactor = 0.005f;
    // Reserve of the active list and of the flood's stack.
    static constexpr int ActiveListReserve = 100;
    static constexpr int FloodStackReserve = 100;
    // Node weights of the local grid: no value yet, computed, fixed.
    static constexpr float NoValueWeight = -1.0f;
    static constexpr float SmoothedWeight = 0.0f;
    static constexpr float FixedWeight = 1.0f;

    // One hole of the current mesh.
    struct HoleElement {
        virtual ~HoleElement() = default;   // deletes nothing: the list owns
        // Enclosed area (mm²); -1 until computed.
        float area = -1.0f;
        // The rim loop: points along the rim, each tagged with the scan mesh's
        // border edge id (triangle x 3 + edge slot) that starts there.
        CObjPtCloud* boundary = nullptr;
        // The patch; null while the hole is open.
        CObjTriMesh* patch = nullptr;
        bool operator<(const HoleElement& other) const { return area < other.area; }
    };

    CQRXFillHoles();
    ~CQRXFillHoles() override;
    CQRXFillHoles(const CQRXFillHoles&) = delete;
    CQRXFillHoles& operator=(const CQRXFillHoles&) = delete;

    // ---- holes ------------------------------------------------------------------------

    // Fills the hole list with the mesh's boundary loops sorted by ascending
    // area and numbers them; the number of holes. A non-empty list is kept
    // as it is and its size returned: a new mesh needs a new or cleared list.
    int FindBoundaries(CObjTriMesh& mesh);
    // Command "Find Holes": every selected mesh's loops are added to the
    // document as red polylines (source: the mesh, which stays), numbered
    // from 0 for each mesh. 0.
    int FindHoles(const std::vector<CORVAObject*>& selection);
    // Patches every open hole but the bottom border whose area lies strictly
    // below `areaLimit`. holesToFill counts the tries, holesFilled the
    // patches; `filledPositions` receives the list positions patched, in
    // order. With `merge` the new patches are welded onto `scanMesh` (its
    // bounding box renewed, its mesh edges dropped: EnsureMeshEdges before
    // reading them). The patches are computed on several threads.
    void FillHolesUpToSize(CObjTriMesh& scanMesh, CMCGrid& scanGrid, float areaLimit, int& holesToFill,
                           int& holesFilled, std::vector<int32_t>& filledPositions, bool merge);
    // Patches the hole at `position` (the last position with a floor). 0; -1
    // for a position outside the list, a patched hole, or a failed patch.
    int FillHole(CObjTriMesh& scanMesh, CMCGrid& scanGrid, int position, bool merge);
    // FillHole for the bottom border (the last position).
    int FillBottomBorder(CObjTriMesh& scanMesh, CMCGrid& scanGrid, bool merge);
    // `result` becomes a copy of `scanMesh` with the patches appended in list
    // order, their rim vertices welded to the scan mesh's (and to each other)
    // through the scan grid's edge slots, which receive the new vertices.
    // Patch triangles carry their patch's scan code (hole number) as tag. 0.
    int MergePatches(CObjTriMesh& scanMesh, CMCGrid& scanGrid, const std::vector<CObjTriMesh*>& patches,
                     CObjTriMesh& result);

    // Null, or -1 for the area, for a position outside the list.
    CObjTriMesh* GetPatch(int position) const;
    CObjPtCloud* GetBoundary(int position) const;
    float GetHoleArea(int position) const;
    int GetHoleCount() const { return static_cast<int>(m_vHoles.size()); }
    // Deletes every boundary and patch and empties the list.
    void ClearHoles();

    // ---- the patch of one hole ---------------------------------------------------------

    // Computes the patch of `boundary` into the empty `patch`. 0 with the
    // patch (numbered as the boundary; its boundary cloud replaced by the new
    // rim: empty for a hole, the open rim for the bottom border); -1 with
    // "PATCH %d: NOT FILLED!" logged, the boundary unchanged.
    int ComputePatch(CObjTriMesh& scanMesh, CMCGrid& scanGrid, CObjPtCloud& boundary, CObjTriMesh& patch, bool bottom);
    // Resets the local grid to the hole's box plus the margin (snapped to the
    // scan grid's nodes) and copies the scan nodes inside it.
    void BuildLocalGrid(const CObjPtCloud& boundary, const CMCGrid& scanGrid);
    // Fixes the corners of the rim triangles' cubes, zeroes every other
    // value and activates the nodes of the rim vertices' grid edges.
    void InitLocalField(const CObjTriMesh& scanMesh, const CObjPtCloud& boundary);
    // Adds every node within index distance r of an active node. 0; -1 when
    // every node of the local grid is active already.
    int DilateActiveCells(int r);
    // One averaging pass over the active nodes (fixed ones keep their values).
    void SmoothActiveCells(int r);
    // Marching cubes over the active nodes whose eight corners have values.
    void TriangulateActiveCells(CObjTriMesh& patch);
    // Appends one cube's triangles to `patch`, sharing vertices through the
    // local grid's edge slots.
    void AddCubeTriangles(CObjTriMesh& patch, int32_t i, int32_t j, int32_t k, const std::vector<CORVAPt>& cubePoints,
                          const std::vector<CORVAMeshTri>& cubeTriangles);
    // Cuts the surface along the rim and keeps the part flooded from the rim
    // inwards. For the bottom border `rim` receives the patch loop farthest
    // from the old rim. 0; -1 when the seed is not found or the flood leaks.
    int ExtractPatch(CObjTriMesh& scanMesh, CObjTriMesh& patch, const CObjPtCloud& boundary, CObjPtCloud& rim);
    // Floods `patch` from the triangles on `seeds` (tagged 1) without crossing
    // the half-edges marked 1 in `cutEdges`, into `newMesh`. 0; -1 when the
    // flood reaches an open edge (a leak; for the bottom border open edges on
    // the local grid's faces are allowed) or gives no triangle.
    int FloodPatch(CObjTriMesh& patch, CObjTriMesh& newMesh, std::vector<int32_t>& seeds,
                   const std::vector<int32_t>& cutEdges);

    // Corner values of the local cube at (i, j, k); a corner is valid when its
    // node exists with a weight above -0.5. The number of valid corners.
    int GetCornerValues(int32_t i, int32_t j, int32_t k, bool valid[8], float values[8]);
    // Adds `point` (tag = cube edge 0-11) through the local grid's shared edge
    // vertices; its index in `mesh`.
    int32_t AddSharedVertex(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k, const CORVAPt& point);
    // The vertex index stored on the local grid edge nearest `point`: 0 when
    // none is stored, -1 when the node is missing.
    int32_t GetEdgeVertexAt(const CORVAPoint& point);

    // The iteration schedule of ComputePatch: `step(grow, decides)` runs one
    // iteration (growth when `grow`) and returns its extraction result (0
    // success); a step with `decides` false is an extra iteration before the
    // last, whose result is not read (it need only smooth). `firstSuccess`
    // receives the iteration count of the first success (0 without one),
    // `iterations` the number of steps run. The last step's result, or -1
    // without any success.
    static int RunPatchIterations(bool bottom, const std::function<int(bool grow, bool decides)>& step,
                                  int& firstSuccess, int& iterations);

    // The local grid and active list of the last patch (for inspection).
    const CMCGrid& GetLocalGrid() const { return m_LocalGrid; }
    const std::vector<int32_t>& GetActiveList() const { return m_vActiveList; }
    // Iteration counts of the last ComputePatch: first success (0 none) and
    // steps run.
    int GetLastFirstSuccess() const { return m_nLastFirstSuccess; }
    int GetLastIterations() const { return m_nLastIterations; }

private:
    // The cube edge number (0, 3, 8) of a node's own edge on an axis.
    static int32_t OwnEdgeOfAxis(int32_t axis);
    // Node look-ups of the local grid through a dense table of its box (the
    // hash of the grid for boxes above the limit).
    void ResetDenseTable();
    CMCGridCell* LocalCell(int32_t i, int32_t j, int32_t k);
    // The node's cell-list position; -1 for none.
    int32_t LocalIndex(int32_t i, int32_t j, int32_t k);
    CMCGridCell* LocalCellOrAdd(int32_t i, int32_t j, int32_t k);
    size_t DenseSlot(int32_t i, int32_t j, int32_t k) const;
    // CMCGrid::ShareEdgeVertex on the local grid, through the dense table.
    int32_t ShareLocalEdgeVertex(int32_t i, int32_t j, int32_t k, int32_t edge, int32_t newIndex);
    // The vertex slot of the local grid edge nearest `point`; null when its
    // node is missing.
    int32_t* EdgeSlotAt(const CORVAPoint& point);
    // Patch vertex on the local grid edge nearest `p`: -1 when the node is
    // missing or the edge holds no vertex (never read as vertex 0).
    int32_t PatchVertexOnEdge(const CORVAPoint& p);
    void ReplaceScanMesh(CObjTriMesh& scanMesh, CMCGrid& scanGrid, const std::vector<CObjTriMesh*>& patches);
    // Appends the patches to `mesh` as MergePatches does to its copy.
    void AppendWeldedPatches(CObjTriMesh& mesh, CMCGrid& scanGrid, const std::vector<CObjTriMesh*>& patches);
    void ShowStatus(const char* text) const;
    // To the monitor, or to the sink of a worker of FillHolesUpToSize.
    void Log(const char* text) const;

    CMCGrid m_LocalGrid;
    std::vector<int32_t> m_vActiveList;
    std::vector<int32_t> m_vIndexBuffer;
    std::vector<float> m_vNewValues;
    bool m_bBottom = false;
    std::vector<HoleElement> m_vHoles;

    int m_nLastFirstSuccess = 0;
    int m_nLastIterations = 0;
    // Start of the active list's last layer: only it can grow the region.
    size_t m_nFrontier = 0;
    int m_nFrontierRadius = -1;
    // Set in the workers that patch several holes at once: their log lines
    // go here (the caller writes them in hole order) and they show no wait
    // cursor.
    std::string* m_pLogSink = nullptr;
    // Cell-list position of each node of the local grid's box (-1 none),
    // x fastest; used while the box holds at most DenseTableLimit nodes.
    static constexpr int64_t DenseTableLimit = int64_t{1} << 22;
    std::vector<int32_t> m_vDenseCells;
    // Value and validity (weight >= -0.5) of each node of the box, as the
    // smoothing reads them (0 and invalid where no node is).
    std::vector<float> m_vDenseValue;
    std::vector<uint8_t> m_vDenseValid;
    // 1 where the node is in the active list.
    std::vector<uint8_t> m_vDenseActive;
    // The smoothing's window sums along x, and along x and y, per node of
    // the box, with the numbers of values summed.
    std::vector<float> m_vSumX, m_vSumXY;
    std::vector<int16_t> m_vCountX, m_vCountXY;
    // The counts above still hold (no node got its first value since).
    bool m_bCountsValid = false;
    int m_nCountsRadius = -1;
    int32_t m_nDenseCounts[3] = {};
    bool m_bDense = false;
};
