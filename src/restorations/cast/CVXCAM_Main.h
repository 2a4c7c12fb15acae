#pragma once
// Detection of narrow sharp features on a triangle mesh and of the insertion
// directions they imply.
//
// A thin rim or ridge shows up as a strip of long, thin triangles between two
// roughly parallel sharp edge lines. The detector pairs each sharp half-edge
// with the edge across its thin triangle into a double edge, chains double
// edges into double curves and closes small gaps in them with fans of
// degenerate double edges (CVXCAM_Main.cpp). The curves are grouped into rings;
// mesh parts with one large open border give rings as well; from each ring
// the enclosed surface is grown (an inner surface) and its optimal insertion
// direction computed (CVXCAM_Main_Rings.cpp, CVXCAM_Main_Command.cpp).
//
//   CVXCAM_Main detector;
//   std::vector<CObjTriMesh*> surfaces;
//   std::vector<CObjPtCloud*> borders;
//   std::vector<float> directions;   // three floats per inner surface
//   float centre[3];
//   if (detector.FindInsertionDirections(mesh, surfaces, borders, 0, directions, centre) == 0) ...
//   // the caller owns what the lists hold
//
// Half-edge marks (CHalfEdge's heapIndex, which the detection uses as its
// int field): 0 not yet classified, 1 border, 2 smooth or released, 3 sharp,
// 4 paired into a double edge. The detection overwrites the mesh's vertex and
// triangle tags. One detection at a time per object; user-interface thread.
//
// FindRings classifies the edges on the mesh's own adjacency and builds the
// half-edge structure of the region round the sharp edges only (the
// triangles round the vertices that the pairing, the curves and the rings
// visit; CVXCAM_Main_Region.cpp): afterwards HalfEdges() holds that region,
// every one of its half-edges with the mark the whole mesh's structure gives.

#include <cstdint>
#include <span>
#include <vector>

#include "core/CORVABase.h"
#include "core/DefaultInitAllocator.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAMeshEdges;
class CORVAObject;

class CVXCAM_Main : public CORVABase {
public:
    // Two half-edges facing each other across a strip of thin triangles.
    class CDoubleEdge : public CORVABase {
    public:
        CDoubleEdge() = default;
        CDoubleEdge(CHalfEdgeVertex* aStart, CHalfEdgeVertex* aEnd, CHalfEdgeVertex* bStart, CHalfEdgeVertex* bEnd)
            : sideAStart(aStart), sideAEnd(aEnd), sideBStart(bStart), sideBEnd(bEnd)
        {
        }
        CDoubleEdge(const CDoubleEdge&) = default;
        CDoubleEdge& operator=(const CDoubleEdge&) = default;
        ~CDoubleEdge() override = default;

        // Swaps side A and side B (start with start, end with end).
        void Flip();
        bool IsDegenerateA() const { return sideAStart == sideAEnd; }
        bool IsDegenerateB() const { return sideBStart == sideBEnd; }
        // This edge directly continues p (vertex identity).
        bool ContinuesDirectly(const CDoubleEdge& p) const;
        // This edge flipped directly continues p.
        bool ContinuesReversed(const CDoubleEdge& p) const;

        // The sharp half-edge that was paired, from start to end, and its
        // partner, which runs the opposite way along the strip.
        CHalfEdgeVertex* sideAStart = nullptr;
        CHalfEdgeVertex* sideAEnd = nullptr;
        CHalfEdgeVertex* sideBStart = nullptr;
        CHalfEdgeVertex* sideBEnd = nullptr;
        // 0 when created, 1 once the edge belongs to a curve.
        int32_t used = 0;
    };

    // An ordered chain of double edges, by index into the owner's vector;
    // it must not outlive its CVXCAM_Main.
    class CDoubleCurve : public CORVABase {
    public:
        explicit CDoubleCurve(std::vector<CDoubleEdge>& edges) : m_pEdges(&edges) {}
        CDoubleCurve(const CDoubleCurve&) = default;
        CDoubleCurve& operator=(const CDoubleCurve&) = default;
        ~CDoubleCurve() override = default;

        // Side A's and side B's vertices as polylines (tag = half-edge mark
        // of the vertex record's state, colour 0xD0D0C0).
        void GetSidePolylines(CObjPtCloud& sideA, CObjPtCloud& sideB) const;
        // Per double edge: A start, A end, B end, B start, each unless it is
        // the vertex added just before on its side. Returns the number added.
        int GetVertices(std::vector<CHalfEdgeVertex*>& out) const;
        // The first double edge directly continues the last.
        bool IsClosed() const;
        // Flips every double edge and reverses the order.
        void Reverse();
        const CDoubleEdge& Edge(size_t k) const { return (*m_pEdges)[static_cast<size_t>(indices[k])]; }

        std::vector<int32_t> indices;

    private:
        std::vector<CDoubleEdge>* m_pEdges;
    };

    // Sharp from this dihedral angle (radians, 30 degrees) on.
    static constexpr float SharpAngle = 0.5235988f;
    // Gap continuations are refused from this angle between sides on (40 degrees).
    static constexpr float GapAngleLimit = 0.6981317f;
    // A curve is kept from this many double edges degenerate on neither side.
    static constexpr int MinCurveEdges = 50;
    // A group of curves gives a ring from this many vertices; so does a border loop.
    static constexpr int MinRingVertices = 100;
    // A part around a ring with this many vertices is large.
    static constexpr int LargePartVertices = 30;
    // The steepest an inner surface's ring plane may lie to XY (degrees, 30).
    static constexpr float MinPlaneAngleDegrees = 30.0f;
    // An inner surface may cover at most this share of its mesh's area.
    static constexpr float MaxAreaShare = 0.6f;
    // Direction lines run this far to either side of the surface's centre.
    static constexpr float DirectionLineHalfLength = 10.0f;
    // Elements from which one more thread pays for waking (the grain of
    // orvena::objects::MeshLoopThreads), from the stage timings of
    // bench/cast_rings_bench: the pairing's and the curves' plane fits (two
    // four-point fits an element, a microsecond or more) and the walks kept
    // round the double edges' ends (per double edge).
    static constexpr size_t PlaneFitGrain = 256;
    static constexpr size_t WalkGrain = 1024;
    // Threads for a loop of `count` elements of that grain: count / grain,
    // at least 1, at most what MeshLoopThreads(count) allows (the thread
    // override where one is set). Processors that other programs keep busy
    // are not left out: the detection's large loops (plane fits, the
    // region's scans of a large mesh) lose more on one thread than they
    // wait for a late thread.
    static int LoopThreads(size_t count, size_t grain);

    enum EdgeMark : int32_t {
        MarkUnclassified = 0,
        MarkBorder = 1,
        MarkSmooth = 2,
        MarkSharp = 3,
        MarkPaired = 4,
    };

    CVXCAM_Main();
    ~CVXCAM_Main() override;
    CVXCAM_Main(const CVXCAM_Main&) = delete;
    CVXCAM_Main& operator=(const CVXCAM_Main&) = delete;

    // ---- double edges and double curves (CVXCAM_Main.cpp) -------------------

    // Marks every half-edge; lists each sharp edge's two half-edges (h, then
    // its opposite). Returns the number listed.
    int ClassifyEdges(std::vector<CHalfEdge*>& sharp);
    // The double edge of h and the better of its two candidates, or null.
    // A tolerance of 0 or less skips the angle test.
    CDoubleEdge* PairDoubleEdge(CHalfEdge* h, float toleranceRad);
    // Empties the double edges and pairs every listed half-edge still sharp.
    void PairSharpEdges(const std::vector<CHalfEdge*>& list);
    // Chains the unused double edges into curves; short curves are released.
    // Returns the number of curves kept.
    int BuildDoubleCurves(std::vector<CDoubleCurve>& curves);
    // Extends the curve at its end; whether it closed.
    bool ExtendCurve(CDoubleCurve& curve);
    // Pairs the strips' far sides and extends the curves that are not closed.
    void CompleteCurves(std::vector<CDoubleCurve>& curves);
    int FindAdjacentDoubleEdges(const CDoubleEdge& p, std::vector<int32_t>& out);
    // Index of the first candidate continuing p directly or reversed, or -1.
    int FindDirectContinuation(const CDoubleEdge& p, const std::vector<int32_t>& candidates, bool& reversed);
    // Index of the last unused candidate that passes a gap case, or -1.
    int FindGapContinuation(const CDoubleEdge& p, const std::vector<int32_t>& candidates, bool& reversed,
                            bool& sideAConnects, bool& sideBConnects);
    static bool CheckGapAngles(const float* planePoint, const float* planeNormal, const CHalfEdgeVertex* p0,
                               const CHalfEdgeVertex* p1, const CHalfEdgeVertex* p2, const CHalfEdgeVertex* p3,
                               const CHalfEdgeVertex* q0, const CHalfEdgeVertex* q1, const CHalfEdgeVertex* q2,
                               const CHalfEdgeVertex* q3);
    // No double edge continues n (flipped when asked) directly or reversed.
    bool IsChainStart(const CDoubleEdge& n, bool flip);
    // Walks around the pivot from `from` to `to`, adding degenerate double
    // edges to the curve; 0, or -1 with nothing added.
    int FillFanGap(CHalfEdgeVertex* pivot, CHalfEdgeVertex* from, CHalfEdgeVertex* to, int reverse, CDoubleCurve& curve,
                   std::vector<CHalfEdge*>& scratch);
    // Angle (radians) between P1->P2 and Q1->Q2 projected onto the plane.
    static float AngleInPlane(const float* planePoint, const float* planeNormal, const float* p1, const float* p2,
                              const float* q1, const float* q2);
    // The larger of |h.start - x.end|^2 and |h.end - x.start|^2.
    float EdgeGap(const CHalfEdge* h, const CHalfEdge* x) const;
    static void FitPlaneToFourPoints(const CHalfEdgeVertex* v0, const CHalfEdgeVertex* v1, const CHalfEdgeVertex* v2,
                                     const CHalfEdgeVertex* v3, float* planePoint, float* planeNormal);

    // ---- rings and inner surfaces (CVXCAM_Main_Rings.cpp) --------------------

    // The command over the selected objects (meshes; others are skipped).
    void DetectInsertionDirections(const std::vector<CORVAObject*>& selection);
    // 0 or -1; the lists receive objects the caller owns.
    int FindInsertionDirections(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& surfaces,
                                std::vector<CObjPtCloud*>& borders, int combine, std::vector<float>& directions,
                                float* centre);
    // Rings from the double curves; the caller owns the clouds. Returns 0.
    int FindRings(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& rings);
    void BuildRings(std::vector<CDoubleCurve>& curves, CObjTriMesh& mesh, const std::vector<CHalfEdge*>& sharp,
                    std::vector<CObjPtCloud*>& rings);
    // -1 when the ring does not separate the surface around it, else 0.
    int IsPenetrating(CObjTriMesh& mesh, const CObjPtCloud& ring);
    int CountPartVertices(CObjTriMesh& mesh, std::vector<int32_t>& stack, std::vector<int32_t>& visited);
    // cornerMarks: one int per triangle corner edge (3 x triangle + slot).
    void AddSharpPoints(CObjTriMesh& mesh, CObjPtCloud& ring, std::vector<int32_t>& cornerMarks);
    void CollectSharpEdges(CObjTriMesh& mesh, std::vector<int32_t>& cornerMarks, std::vector<int32_t>& stack,
                           std::vector<int32_t>& out);
    void FindBorderRings(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& rings);
    int GrowInnerSurface(CObjTriMesh& mesh, const CObjPtCloud& ring, CObjTriMesh& surface);
    void GrowSurfaceRegion(CObjTriMesh& mesh, CObjTriMesh& region, std::vector<int32_t>& stack);

    // ---- access ------------------------------------------------------------------

    CORVAHalfEdgeStructure& HalfEdges() { return m_HalfEdges; }
    std::vector<CDoubleEdge>& DoubleEdges() { return m_vDoubleEdges; }
    std::vector<int32_t>& DoubleEdgeIndex() { return m_vDoubleEdgeIndex; }
    static int32_t& Mark(CHalfEdge* h) { return h->heapIndex; }
    static int32_t Mark(const CHalfEdge* h) { return h->heapIndex; }
    // The points FindRings' first region holds whole: 0 the corners of the
    // sharp edges' triangles, 1 (the default) also those of the triangles
    // beside them, 2 also the one-rings of all those. For tests: the results
    // are the same; a smaller region is grown where the detection walks off it.
    void SetRegionReach(int reach) { m_nRegionReach = reach; }
    // How many regions FindRings tries, each grown round the vertices the
    // one before walked off, before its region is the whole mesh (6 by
    // default; 0: the whole mesh at once). For tests and benchmarks: the
    // results are the same.
    void SetRegionRounds(int rounds) { m_nRegionRounds = rounds; }

private:
    // The plane FitPlaneToFourPoints gives four vertices, in that order.
    struct FourPointPlane {
        const CHalfEdgeVertex* vertices[4] = {nullptr, nullptr, nullptr, nullptr};
        float point[3] = {0.0f, 0.0f, 0.0f};
        float normal[3] = {0.0f, 0.0f, 1.0f};

        void Fit(const CHalfEdgeVertex* v0, const CHalfEdgeVertex* v1, const CHalfEdgeVertex* v2,
                 const CHalfEdgeVertex* v3);
        bool Of(const CDoubleEdge& e) const
        {
            return vertices[0] == e.sideAStart && vertices[1] == e.sideAEnd && vertices[2] == e.sideBStart &&
                   vertices[3] == e.sideBEnd && e.sideAStart;
        }
    };
    // What PairDoubleEdge finds of h's two candidates from the geometry
    // alone (the marks are read when the pair is made).
    struct PairingGeometry {
        CHalfEdge* candidates[2] = {nullptr, nullptr};
        bool withinAngle[2] = {false, false};
        bool firstNearer = false;
        // The planes of h and each candidate, where the angle was measured.
        FourPointPlane planes[2];
    };
    // Whether two triangle normals make at least the angle whose cosine is
    // `limit`: dot <= limit * sqrt(la * lb); a triangle without a normal
    // stands at a right angle to everything.
    static bool IsSharpPair(const float* a, const float* b, double limit)
    {
        const double la = double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2];
        const double lb = double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2];
        const double dot = double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
        if (la <= 0.0 || lb <= 0.0)
            return true;
        // For a positive limit the squares decide without the root wherever
        // they differ by more than a few roundings (each 1.1e-16 relative);
        // only pairs within 1e-9 of the limit take the root.
        if (limit > 0.0) {
            if (dot <= 0.0)
                return true;
            const double lhs = dot * dot, rhs = limit * limit * (la * lb);
            if (lhs < rhs * (1.0 - 1e-9))
                return true;
            if (lhs > rhs * (1.0 + 1e-9))
                return false;
        }
        return dot <= limit * std::sqrt(la * lb);
    }
    // The cosine a pair of normals must not exceed to be sharp.
    static double SharpCosine();
    PairingGeometry MeasurePairing(CHalfEdge* h, float toleranceRad) const;
    CDoubleEdge* MakePair(CHalfEdge* h, const PairingGeometry& geometry);
    CHalfEdge* HalfEdgeBetween(const CHalfEdgeVertex* from, const CHalfEdgeVertex* to);
    void ReleaseCurve(const CDoubleCurve& curve);
    // FindRings' stages on the structure of a region of the mesh, grown
    // where they walk off it, after m_nRegionRounds regions (and at once
    // where links are not mutual or a corner is not valid) to the whole
    // mesh (CVXCAM_Main_Region.cpp).
    void FindRingsInRegion(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& rings);
    // The regions' rounds, on the mesh's sharp list (ListSharpMeshEdges);
    // false, with nothing found and the mesh as it was, where the last
    // region still did not hold every vertex the stages visited.
    bool FindRingsInRegions(CObjTriMesh& mesh, const std::vector<int32_t>& sharpEdges,
                            std::vector<CObjPtCloud*>& rings);
    // ClassifyEdges' list for a structure of the whole mesh, as half-edge
    // indices, on the mesh's adjacency; false where a link would not be
    // mutual or a triangle repeats a corner (the order of the marks then
    // needs the structure).
    static bool ListSharpMeshEdges(const CObjTriMesh& mesh, std::vector<int32_t>& sharp);
    // The structure of the triangles round the held points (held[p] != 0;
    // whole-mesh marks, m_vWhole set) and the sharp list on it.
    void BuildRegion(const CObjTriMesh& mesh, const std::vector<uint8_t>& held, const std::vector<int32_t>& sharpEdges,
                     std::vector<CHalfEdge*>& sharp);
    // The stages of FindRings after the classification; false when they
    // visited a vertex whose walk or links the region does not hold whole.
    bool DetectFromSharpEdges(CObjTriMesh& mesh, const std::vector<CHalfEdge*>& sharp,
                              std::vector<CObjPtCloud*>& rings);
    // Whether the structure holds every triangle round v (always, for a
    // structure of the whole mesh); Reached records v when not.
    bool Whole(const CHalfEdgeVertex* v) const
    {
        return m_vWhole.empty() || m_vWhole[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))];
    }
    bool Reached(const CHalfEdgeVertex* v)
    {
        if (Whole(v))
            return true;
        m_vMissed.push_back(m_HalfEdges.GetVertexIndex(v));
        return false;
    }
    // HalfEdgeBetween at a vertex the region does not hold whole: the
    // half-edge from the mesh's adjacency where the whole structure's walk
    // round `from` would meet every triangle there (one fan of at most
    // WalkLimit) and the region holds it; else null, with `from` noted.
    CHalfEdge* RegionHalfEdge(const CHalfEdgeVertex* from, const CHalfEdgeVertex* to);
    // The half-edges GetVertexHalfEdges appends for v (none where its walk
    // fails): kept for a region's vertices held whole, else walked into
    // m_vAround (valid until the next walk).
    std::span<CHalfEdge* const> Around(const CHalfEdgeVertex* v);
    // Keeps the walks round the double edges' ends held whole.
    void KeepWalks();
    // Whether v's walk is kept (empty where the walk fails, as
    // GetVertexHalfEdges leaves it).
    bool IsKept(const CHalfEdgeVertex* v) const
    {
        return m_vWalkKept[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))] != 0;
    }
    // The growth limit of ExtendCurve: CurveGrowthPerHalfEdge per half-edge
    // of the whole mesh.
    size_t CurveLimit() const;

    CORVAHalfEdgeStructure m_HalfEdges;
    std::vector<CDoubleEdge> m_vDoubleEdges;
    std::vector<int32_t> m_vDoubleEdgeIndex;
    // Scratch of the vertex walks, of ExtendCurve and of IsChainStart (none
    // of them runs inside itself).
    std::vector<CHalfEdge*> m_vAround;
    std::vector<int32_t> m_vCandidates;
    std::vector<int32_t> m_vChainAdjacent;
    std::vector<CHalfEdge*> m_vFanScratch;
    // Per double edge, the plane of its four vertices as made and flipped
    // (the gap continuation's plane of the curve's last edge); an entry
    // serves only the vertices it names, so a stale one is never used.
    std::vector<FourPointPlane> m_vEdgePlanes;
    // The double edge whose gap continuation ExtendCurve looks for, or -1.
    int32_t m_nGapFrom = -1;
    // Per vertex record of a region's structure: 1 where the region holds
    // every triangle round the vertex; empty for a structure of the whole mesh.
    std::vector<uint8_t> m_vWhole;
    // Vertex records visited that the region does not hold whole.
    std::vector<int32_t> m_vMissed;
    // Half-edges of the whole mesh while a region's structure serves, else 0.
    size_t m_nMeshHalfEdges = 0;
    int m_nRegionReach = 1;
    // Each round holds at least one more vertex whole, and a detection that
    // keeps walking off its region is cheaper on the whole structure than on
    // many regions.
    int m_nRegionRounds = 6;
    // While a region's structure serves: per vertex record the start of its
    // kept walk in m_vWalks, and whether it is kept; empty otherwise.
    std::vector<int64_t> m_vWalkStart;
    std::vector<uint8_t> m_vWalkKept;
    std::vector<CHalfEdge*> m_vWalks;
    // While a region's structure serves: its mesh, and per mesh triangle
    // whether the region holds it and its slot there.
    const CObjTriMesh* m_pRegionSource = nullptr;
    std::vector<uint8_t> m_vInRegion;
    std::vector<int32_t, orvena::core::DefaultInitAllocator<int32_t>> m_vRegionOf;
};
