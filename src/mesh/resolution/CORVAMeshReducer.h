#pragma once
// Reduction of a triangle mesh to a triangle count by edge collapses in order
// of increasing quadric error (Garland and Heckbert, "Surface simplification
// using quadric error metrics", 1997): every vertex carries the sum of the
// squared-distance quadrics of its triangles' planes; collapsing an edge adds
// the two quadrics and puts the surviving vertex where the sum is small (the
// edge midpoint, or the quadric's minimum).
//
// The mesh is reduced in a half-edge copy (CORVAHalfEdgeStructure) whose
// candidate half-edges wait in a CORVAPriorityQueue keyed by collapse cost.
// Only the initial pass queues half-edges; a half-edge refused by the link or
// fold-over test is dropped for the rest of the run, so a run may end above
// its target when the queue runs dry. Two refusals keep the result sound
// beyond those tests: no collapse leaves a triangle without area, and none
// removes a closed tetrahedron (a whole part of the mesh), so a closed part
// ends at four triangles at the least. Border vertices stay where they are
// unless border collapses are asked for; a collapse with one border vertex
// keeps that vertex in place.
//
// Quadrics, positions and costs are computed relative to the mesh's centre
// (the shift) so that the squared coordinates stay small. Positions in
// millimetres.
//
// A stack object for one command, reusable for several meshes one after the
// other. It runs on the calling thread; only the initial cost pass spreads
// over OpenMP threads, each cost computed alone, so that the result does not
// depend on the thread count. It owns only scratch data.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "mesh/topology/CORVAPriorityQueue.h"

class CObjTriMesh;
class CORVAMonitor;
class CORVAObject;

// Symmetric 4x4 error quadric Q = [A b; b^T c] of the homogeneous point
// (x, y, z, 1), stored as q11 (xx), q12 (xy), q13 (xz), q22 (yy), q23 (yz),
// q33 (zz), q14 (x), q24 (y), q34 (z), q44 (1).
class CQuadric {
public:
    double m[10] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

    CQuadric& operator+=(const CQuadric& other)
    {
        for (int k = 0; k < 10; ++k)
            m[k] += other.m[k];
        return *this;
    }
    friend CQuadric operator+(CQuadric a, const CQuadric& b)
    {
        a += b;
        return a;
    }
    // v^T Q v for v = (dx, dy, dz, 1).
    double Evaluate(double dx, double dy, double dz) const
    {
        return m[0] * dx * dx + 2.0 * m[1] * dx * dy + 2.0 * m[2] * dx * dz + m[3] * dy * dy + 2.0 * m[4] * dy * dz +
               m[5] * dz * dz + 2.0 * m[6] * dx + 2.0 * m[7] * dy + 2.0 * m[8] * dz + m[9];
    }
    // The label and ":" as one log line, then each value as "  %.10f", in
    // storage order; through the program's monitor or the one given.
    void Log(const std::string& label) const;
    void Log(const std::string& label, CORVAMonitor* monitor) const;
};

class CORVAMeshReducer : public CORVABase {
public:
    // Placement modes: where the survivor of a collapse without border vertex goes.
    static constexpr int32_t PlaceEdgeMidpoint = 0;
    static constexpr int32_t PlaceOptimalPosition = 1;
    // OptimalPosition takes the midpoint below this reciprocal condition number.
    static constexpr float MinReciprocalCondition = 1e-6f;
    // Progress, Escape and status texts every this many steps.
    static constexpr int ProgressInterval = 1999;
    // Half-edges from which one more thread pays in the initial cost pass
    // (one optimal position costs about a microsecond).
    static constexpr size_t CostGrain = 2048;

    CORVAMeshReducer();
    ~CORVAMeshReducer() override;
    CORVAMeshReducer(const CORVAMeshReducer&) = delete;
    CORVAMeshReducer& operator=(const CORVAMeshReducer&) = delete;

    // "Reduce Mesh" (CORVAMeshReducer_Command.cpp): the dialog preset from the
    // first selected mesh (a quarter of its triangles), then every selected
    // mesh reduced to that one count into a new mesh ("Reduced"). Objects
    // that are not triangle meshes are passed over; without a mesh nothing
    // is asked.
    void OnReduceMesh(const std::vector<CORVAObject*>& objects);

    // Reduces source to at most `target` triangles into result, which should
    // come empty (source is only read; result may be source). Non-zero borderFlag lets border
    // edges collapse; non-zero weightingFlag weights every plane quadric by
    // its triangle's area. Triangles at edges of more than two triangles are
    // left out first. 0 on success, also when the run ends above the target;
    // -1 when cancelled by Escape, for a triangle corner outside the points
    // and on any other exception: result then as it was (empty after an
    // allocation failure in the write-back).
    int Reduce(const CObjTriMesh& source, CObjTriMesh& result, int32_t target, int32_t borderFlag,
               int32_t weightingFlag);

    // The steps of Reduce, for callers that hold the mesh themselves.
    // Builds the half-edge copy, the shift, the quadrics and the queue.
    void Initialize(CObjTriMesh& mesh, int32_t borderFlag, int32_t weightingFlag);
    // Collapses until at most `target` live triangles remain or the queue is
    // empty (logging "no more edges to collapse...").
    void CollapseEdges(int32_t target, int32_t borderFlag);
    // Empties mesh and writes the live triangles into it, with adjacency,
    // normals and bounding box.
    void WriteResult(CObjTriMesh& mesh);

    // |v^T (Q_i + Q_j) v| at the position relative to the shift; with
    // logFlag the quadrics, the position and the signed value go to the log.
    double ComputeCost(const float* position, int i, int j, bool logFlag);
    // Plane quadric of the mesh's triangle from its stored unit normal and
    // its first corner; times the triangle's area with weightingFlag.
    CQuadric ComputePlaneQuadric(const CObjTriMesh& mesh, int triangle, const float* firstCorner,
                                 int32_t weightingFlag) const;
    void EdgeMidpoint(int i, int j, float* position) const;
    // The minimum of Q_i + Q_j (single precision, packed Cholesky); the
    // midpoint where the 3x3 block is not positive definite or too badly
    // conditioned (a flat neighbourhood).
    void OptimalPosition(int i, int j, float* position) const;
    // Mode 0 midpoint, 1 optimal position; other modes leave position as it is.
    void PlaceVertex(int mode, int i, int j, float* position) const;
    // Solves packed * x = rhs (packed: lower triangle of a symmetric 3x3
    // matrix, column by column; overwritten by its factor). x replaces rhs.
    // 0, or -1 when the matrix is not positive definite, its reciprocal
    // condition number is below minRcond, or the solver fails.
    static int SolvePosition(float* packed, float* rhs, float minRcond);
    // Mean of the end-vertex positions of the live half-edges; false for none.
    bool AverageRingPosition(const std::vector<CHalfEdge*>& ring, float* position) const;
    // Area-weighted mean of the centroids of the triangles of the live listed
    // half-edges and of the edge's two triangles; false when all are degenerate.
    bool WeightedRingCentroid(const std::vector<CHalfEdge*>& ring, const CHalfEdge* edge, float* position) const;
    // For a border half-edge: whether its end vertex is a corner of more than
    // one triangle.
    bool IsEndVertexShared(const CHalfEdge* h) const;
    void GetVertexPosition(int vertex, float* position) const;

    // Set by the command before each run.
    int32_t m_nPlacementMode = PlaceEdgeMidpoint;

    // Read access for tests and diagnostics.
    const CORVAHalfEdgeStructure& GetHalfEdgeStructure() const { return m_HalfEdges; }
    const CORVAPriorityQueue<CHalfEdge>& GetQueue() const { return m_Queue; }
    const std::vector<CQuadric>& GetQuadrics() const { return m_vQuadrics; }
    const float* GetShift() const { return m_fShift; }

private:
    CORVAApp* App() const;
    // The position of a collapse of (i, j) with k border vertices among them
    // (no swap): the border vertex, the midpoint, or the placement mode.
    void CandidatePosition(int i, int j, int k, float* position) const;
    void ReportProgress(int permille);
    // The initial cost of h, or -1 when h is no candidate (the reverse
    // half-edge of an edge, or a border half-edge that may not collapse).
    // Reads only, so that threads may share it while logFlag is clear.
    double InitialCost(const CHalfEdge* h, int32_t borderFlag, bool logFlag);
    // After the fold-over test: whether a triangle that survives the collapse
    // of A and B would have no area (its new normal is zero). Such a collapse
    // is refused like a fold-over.
    bool LeavesDegenerateTriangle(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B) const;

    std::vector<CQuadric> m_vQuadrics;
    CORVAHalfEdgeStructure m_HalfEdges;
    CORVAPriorityQueue<CHalfEdge> m_Queue;
    float m_fShift[3] = {0.0f, 0.0f, 0.0f};
    // Set by Reduce while Initialize reads its own copy of the source: the
    // copy's adjacency and geometry go as soon as they have been read, which
    // lowers the peak memory by about a third.
    bool m_bScratchMesh = false;

    // Scratch of the collapse loop, kept to avoid allocations per collapse.
    std::vector<CHalfEdge*> m_vRing;
    std::vector<CHalfEdge*> m_vNormalList;
    std::vector<float> m_vNewNormals;
    std::vector<CHalfEdge*> m_vRemoveBucket;
    std::vector<CHalfEdge*> m_vRekeyBucket;
    std::vector<double> m_vCostBucket;
};
