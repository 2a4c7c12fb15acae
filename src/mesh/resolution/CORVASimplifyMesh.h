#pragma once
// Simplification of a triangle mesh to an error tolerance by quadric edge
// collapses (Garland and Heckbert, 1997): edges collapse in order of
// increasing quadric error until no edge is left whose error stays within
// the squared tolerance, instead of down to a triangle count as
// CORVAMeshReducer does.
//
// The topology lives in a map of directed edges (CEdges): every directed edge
// (first, second) knows the triangle in which it runs from first to second
// (or, on a border, -(t + 1) with t the triangle on the other side) and its
// cost. The map is ordered by first and then second vertex; the initial costs,
// the order of equal costs in the heap and the write-back all follow that
// order, so the result does not depend on how the map is stored. It is kept
// as one sorted list of outgoing edges per vertex, which enumerates in the
// same order as a map keyed by (first, second).
//
// Candidates wait in a min-heap of (first, second, triangle, cost) entries
// that are never removed except by popping: an entry whose edge has gone or
// whose cost has changed since it was pushed is skipped. Equal costs pop in
// map order of their edges.
//
// The working mesh's point tags hold the vertex states (0 interior, 4
// border); its triangle tags are visit marks (1 unvisited). Quadrics are ten
// float32 per vertex (xx, xy, xz, yy, yz, zz, xw, yw, zw, ww), each plane
// weighted by a third of its triangle's area, without a centre shift.
// Positions and the tolerance in millimetres; costs in square millimetres.
//
// A stack object for one command, reusable for several meshes one after the
// other. It runs on the calling thread and does not look at the Escape key.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjTriMesh.h"

class CORVAObject;

class CORVASimplifyMesh : public CORVABase {
public:
    static constexpr int32_t StateInterior = 0;
    static constexpr int32_t StateBorder = 4;
    // Costs are never below this floor (square millimetres).
    static constexpr float DefaultCostFloor = 1e-6f;
    // The optimal position falls back below this reciprocal condition number.
    static constexpr float MinReciprocalCondition = 1e-6f;
    // Progress every this many collapses (every collapse on small meshes).
    static constexpr int ProgressInterval = 737;
    static constexpr int SmallMeshEdges = 1000;
    // Preset of the command's tolerance (millimetres).
    static constexpr float DefaultTolerance = 0.001f;

    struct EdgeKey {
        int32_t first = -1;
        int32_t second = -1;
    };
    // A triangle about to change in a collapse: m its corner that is one of
    // the edge's vertices, u and w the corners that follow it in the
    // triangle's order.
    struct CornerTriple {
        int32_t m = -1, u = -1, w = -1;
    };

    class CEdges : public CORVABase {
    public:
        // One directed edge, stored in the list of its first vertex.
        struct Edge {
            int32_t second = -1;
            int32_t triangle = -1;   // >= 0: runs first -> second in it; -(t+1): border, t beyond it
            float cost = -1.0f;
        };
        // 16 bytes, as pushed; stale once the map holds another cost.
        struct HeapEntry {
            int32_t first = -1;
            int32_t second = -1;
            int32_t triangle = -1;
            float cost = -1.0f;
        };

        CEdges();
        explicit CEdges(CObjTriMesh* mesh);
        ~CEdges() override;

        void SetMesh(CObjTriMesh* mesh) { m_pMesh = mesh; }
        // Empties the map, then inserts the three directed edges of every
        // triangle in order (each triangle's tag becomes 1). -1 when a
        // directed edge runs in two triangles (an edge of three or more
        // triangles, or two triangles of opposite orientation), the map then
        // holding the edges inserted so far.
        int InsertMeshEdges(CObjTriMesh& mesh);
        // (a, b) runs in the triangle: a new edge, or the border side of an
        // existing one; its reverse is added as a border side when missing.
        // -1 when (a, b) already runs in a triangle.
        int InsertEdge(int a, int b, int triangle);
        // Both vertices of every border side get the tag 4.
        void MarkBorderVertices();
        // The edges leaving v, then those arriving at v, in map order.
        void GetVertexEdges(int v, std::vector<EdgeKey>& out) const;
        // The triangles at v, each once.
        void GetVertexTriangles(int v, std::vector<int32_t>& out) const;
        // The distinct neighbours of v in map order (v itself left out).
        void GetVertexRing(int v, std::vector<int32_t>& out) const;
        // Every triangle at a or b except the two at the edge (a, b), once
        // each, with its corner that is a or b first.
        void GetCollapseTriangles(int a, int b, std::vector<CornerTriple>& out);
        // Stores the cost in (a, b) and (b, a) and, when it is not negative,
        // pushes the edge under its lower-to-higher orientation; nothing when
        // (a, b) is missing or already holds that cost.
        void UpdateCost(int a, int b, float cost);
        // Merges b into a in the map. -1, the map unchanged, when the edge is
        // not an inner edge of two distinct triangles, when a neighbour of b
        // other than a and the two opposite corners is a neighbour of a too
        // (the collapse would fold the surface), or when a and b are the two
        // last vertices of a closed tetrahedron.
        int CollapseEdge(int a, int b);
        // Empties result and writes the triangles of the map into it: vertices
        // and triangles in map order of their first edge, orientation kept.
        // Every point and triangle tag of the working mesh becomes -1 first;
        // written points carry their new index as tag.
        void WriteToMesh(CObjTriMesh& result);

        // Enumerates the map from its start (restart) or from the last
        // position; false after the last edge.
        bool NextEdge(EdgeKey& key, bool restart = false);
        // Stores the cost in (a, b) alone and pushes the edge when a < b.
        void SetCost(int a, int b, float cost);
        // Pops until an entry matches its edge's cost; -1 when the heap runs empty.
        int PopCheapestEdge(HeapEntry& entry);
        // Empties the heap and the map.
        void Clear();

        // Read access.
        const Edge* Find(int a, int b) const;
        size_t GetNumEntries() const { return m_nEntries; }
        size_t GetHeapSize() const { return m_vHeap.size(); }
        // Pops the top entry whether or not it is stale; false when empty.
        bool PopEntry(HeapEntry& entry);
        void PushEntry(const HeapEntry& entry);

    private:
        Edge* FindMutable(int a, int b);
        // Inserts into the sorted list of a; the edge must be missing.
        Edge& Insert(int a, const Edge& edge);
        void Erase(int a, int b);
        // The vertex x with (v, x) in the triangle, or -1.
        int NextCornerIn(int v, int triangle) const;
        void EnsureVertex(int v);

        CObjTriMesh* m_pMesh = nullptr;
        std::vector<std::vector<Edge>> m_vOut;
        size_t m_nEntries = 0;
        // Enumeration position: vertex and place in its list.
        size_t m_nEnumVertex = 0;
        size_t m_nEnumPlace = 0;
        std::vector<HeapEntry> m_vHeap;
        // Scratch lists.
        std::vector<EdgeKey> m_vEdgeRefs;
        std::vector<int32_t> m_vSavedTags;
    };

    CORVASimplifyMesh();
    ~CORVASimplifyMesh() override;
    CORVASimplifyMesh(const CORVASimplifyMesh&) = delete;
    CORVASimplifyMesh& operator=(const CORVASimplifyMesh&) = delete;

    // "Simplify Mesh": the tolerance dialog, then every selected triangle
    // mesh simplified into a new mesh ("Simplified"); other objects are
    // passed over.
    void OnSimplifyMesh(const std::vector<CORVAObject*>& objects);

    // Simplifies source into result (which may be source) until no edge
    // collapses within the tolerance (millimetres). 0, or -1 with result
    // unchanged for a directed edge used twice ("Mesh error: triple edge,
    // aborted!" in the log), a triangle corner outside the points, or an
    // allocation failure.
    int Simplify(const CObjTriMesh& source, float tolerance, CObjTriMesh& result);

    // The steps of Simplify, on the working mesh.
    void BuildQuadrics();
    void ComputeInitialCosts();
    // max(v^T Q v, cost floor) of Q_a + Q_b at the border vertex or the
    // midpoint; -1 when both are border vertices.
    float ComputeEdgeCost(int a, int b) const;
    // The first candidate position that turns no neighbouring triangle over
    // nor leaves one without area
    // (the border vertex alone, else the optimal position, the midpoint, a,
    // b) and its cost; -1 when none passes or both are border vertices.
    float FindCollapsePosition(int a, int b, float* position);
    // For every triangle that keeps a or b through the collapse: the plane
    // through its far edge, facing into the triangle (six floats: a point
    // and a unit normal).
    void CollectFoldOverPlanes(int a, int b, std::vector<float>& planes);
    void Clear();

    // Helpers for callers that run the steps themselves.
    // Solves packed * x = rhs (lower triangle of a symmetric 3x3 matrix,
    // column by column); x replaces rhs. 0, or -1 when the matrix is not
    // positive definite, too badly conditioned or the solver fails.
    static int SolveOptimalPosition(float* packed, float* rhs, float minRcond);
    // max(v^T Q v, cost floor) of a quadric at a point.
    float EvaluateQuadric(const float* q, const float* p) const;

    // Read access for tests.
    const CEdges& GetEdges() const { return m_Edges; }
    const CObjTriMesh& GetWorkingMesh() const { return m_WorkMesh; }
    const std::vector<float>& GetQuadrics() const { return m_vQuadrics; }
    float GetSquaredTolerance() const { return m_fSquaredTolerance; }
    float GetCostFloor() const { return m_fCostFloor; }

private:
    CORVAApp* App() const;
    void CollapseLoop();
    void SumQuadrics(int a, int b, float* q) const;
    void Position(int v, float* p) const;

    CEdges m_Edges;
    CObjTriMesh m_WorkMesh;
    std::vector<float> m_vQuadrics;
    float m_fSquaredTolerance = -1.0f;
    float m_fCostFloor = -1.0f;
    std::vector<float> m_vFoldOverPlanes;
    std::vector<CornerTriple> m_vCornerTriples;
    std::vector<int32_t> m_vRing;
};
