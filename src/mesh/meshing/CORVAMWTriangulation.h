#pragma once
// Best-weight triangulation of closed border loops.
//
// CORVAMWTriangulation fills a closed loop of n points with n - 2 triangles
// whose corners are the loop's points, chosen by dynamic programming so that
// the sum of a per-triangle weight is smallest. The weight is chosen by a mode
// word: 1 adds the dihedral angles against the normals of the border points at
// border edges, 2 the angles against the neighbouring triangles inside the
// filling, 4 weighs by area with a penalty for folds above 120 degrees. A
// second programme weighs by the largest angle and refuses triangles facing
// against a direction. On top of both sits the "Mesh Polylines" command, which
// closes the band between two closed polylines.
//
// The tables hold one float weight and one int32 apex for every pair
// first < last of the loop (8 bytes per pair). The pairs of one gap
// last - first are independent of each other (each reads only smaller gaps)
// and run in parallel; the tables equal the serial ones bit for bit.
//
// The object is created on the stack, holds only scratch data of its last
// call and owns no document object. One object per thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAMWTriangulation : public CORVABase {
public:
    CORVAMWTriangulation();
    ~CORVAMWTriangulation() override;
    CORVAMWTriangulation(const CORVAMWTriangulation&) = delete;
    CORVAMWTriangulation& operator=(const CORVAMWTriangulation&) = delete;

    // Mode flags of TriangulateBorder.
    enum : int32_t {
        BorderNormalAngles = 1,
        FillingNormalAngles = 2,
        AreaWithFoldPenalty = 4,
    };

    // Fills `border` (closed, first point not repeated) into `mesh`: the n
    // border points are appended as vertices (whole copies, tags included),
    // then n - 2 triangles, each stored as (last, apex, first) of its
    // sub-polygon, with tag 0 and its unit normal. Triangle corners count
    // from the vertices the mesh already had (0 for the empty mesh callers
    // pass). With a constraint mesh (edge tables built or buildable; border
    // point tags are its edge identifiers, negative for none) diagonals along
    // an existing mesh edge cost 2 n penalty each, and the result is -1, with
    // the triangles in the mesh, when no filling avoided them. 0; -1 with the
    // mesh unchanged below 3 points, for a mode outside 1..7 or when the
    // tables cannot be allocated (each logged). Escape in a progress report
    // throws CCancelException.
    int TriangulateBorder(const CObjPtCloud& border, CObjTriMesh& mesh, int32_t mode, CObjTriMesh* constraintMesh);

    // Fills `border` weighing each triangle by its largest angle, with a
    // penalty of 1000 for triangles whose normal points against `direction`
    // (a unit vector) or whose largest angle is within about 0.001 degrees of
    // a straight angle. Every triangle is stored as (first, apex, last) so
    // that it faces along the direction. No log, no constraint. 0, or -1
    // (mesh unchanged) below 3 points or when the tables cannot be allocated.
    int TriangulateBorderAlongDirection(const CObjPtCloud& border, const float* direction, CObjTriMesh& mesh);

    // The band between two closed polylines running in the same sense: both
    // loops are cut at the pair of points nearest to each other (together
    // with the pair half-way round), the two borders so made are filled and
    // joined. `mesh` (empty) receives all points of A, then of B, and the
    // triangles of both fillings. 0, or -1 when a polyline has fewer than 3
    // points or a filling fails.
    int MeshPolylinePair(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB, CObjTriMesh& mesh);
    // The same through one border that walks A from its point nearest to B,
    // the rung over, B backwards and the rung back. 0 or -1.
    int MeshPolylinePairAsOneBorder(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB, CObjTriMesh& mesh);

    // "Mesh Polylines": asks "Keep old data" (set), then meshes the band
    // between the two polylines into a new mesh named after both, with A as
    // source, status "Meshed", display mode 14; without "Keep old data" both
    // polylines go into the undo step "Mesh polylines". A failure shows
    // "Meshing failed!" and adds nothing.
    void OnMeshPolylines(CORVAObject* polylineA, CORVAObject* polylineB);
    // The command of 33579: it does nothing (the dispatcher redraws).
    void OnTriangulationCommand() {}

    // Candidate apexes are taken every n / SampleLimit + 1 points, so borders
    // below SampleLimit points are solved exactly.
    int32_t SampleLimit = 400;
    // 1: report progress through AddProgress (shown only with a total).
    uint8_t ReportProgress = 0;
    int32_t ProgressTotal = 0;
    int32_t ProgressCount = 0;
    // Tables needing more bytes than this are refused like a failed allocation.
    size_t MaxTableBytes = SIZE_MAX;

    // ---- steps, public for the callers' own programmes and the tests -------
    // Weight of the triangle of border points i < k < j under `mode`; K holds
    // the apexes of the smaller sub-polygons (read with flag 2).
    float ComputeTriangleWeight(int32_t mode, const CObjPtCloud& border, float penalty, const int32_t* K, int i, int k,
                                int j) const;
    float ComputeDirectionWeight(const CObjPtCloud& border, const float* direction, float penalty, int i, int k,
                                 int j) const;
    // Adds steps to ProgressCount; thread 0 shows count / total in per mille.
    void AddProgress(int32_t steps);
    // The nearest-point split of a band into two closed borders; point tags
    // are indices into A (0 .. nA - 1) and nA + indices into B.
    void SplitBandIntoBorders(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB, CObjPtCloud& borderA,
                              CObjPtCloud& borderB);
    void JoinPolylinesAtNearestPoints(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB, CObjPtCloud& border);
    void JoinBorderMeshes(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB, const CObjTriMesh& meshA,
                          const CObjTriMesh& meshB, CObjTriMesh& mesh);

    // Index of the pair (first, last), first < last, in the tables of a
    // border of n points.
    static size_t PairIndex(int n, int first, int last)
    {
        const size_t f = static_cast<size_t>(first);
        return f * (2 * static_cast<size_t>(n) - f - 1) / 2 + static_cast<size_t>(last - first - 1);
    }
    // The same pairs column by column: (first, last) after every pair that
    // ends before last.
    static size_t ColumnIndex(int first, int last)
    {
        const size_t l = static_cast<size_t>(last);
        return l * (l - 1) / 2 + static_cast<size_t>(first);
    }
    // The tables of the last call (pairs in PairIndex order).
    const std::vector<float>& GetWeights() const { return m_W; }
    const std::vector<int32_t>& GetApexes() const { return m_K; }

    // Not owned; set by every TriangulateBorder call.
    CObjTriMesh* ConstraintMesh = nullptr;
    // One bit per pair (PairIndex order): the pair is an edge of ConstraintMesh.
    std::vector<bool> ExistingEdges;

private:
    // weight(i, k, j, left, right, best) is the cost weight + left + right
    // of the candidate, or anything not below best when it cannot win.
    template <class Weight>
    int Solve(const CObjPtCloud& border, Weight&& weight);
    // The cost of ComputeTriangleWeight's triangle on the two halves;
    // infinity as soon as it cannot come below best.
    float ComputeCost(int32_t mode, const CObjPtCloud& border, float penalty, const int32_t* K, int i, int k, int j,
                      float left, float right, float best) const;
    bool AllocateTables(int n);
    void MarkExistingEdges(const CObjPtCloud& border);
    void BuildTriangles(const CObjPtCloud& border, CObjTriMesh& mesh, int first, int last) const;
    bool IsExistingEdge(int a, int b) const;

    int m_nPoints = 0;
    std::vector<float> m_W;
    // m_W in ColumnIndex order, for the reads along a column.
    std::vector<float> m_WColumns;
    std::vector<int32_t> m_K;
};
