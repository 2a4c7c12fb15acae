#pragma once
// Intersection of two triangle meshes A and B (at least one closed) and the
// pieces a Boolean operation is built from: the points where the edges of
// each mesh cross the triangles of the other, the closed intersection curves
// through them, both meshes cut along the curves, each cut mesh split into
// parts classified inside or outside the other mesh, and a result assembled
// from the parts that a Boolean mode selects.
//
// A caller runs, in this order: the flags and progress range,
// CheckClosedInputs (optional), SetInputMeshes, ComputeIntersection,
// SplitAndClassify, ClassifyNonIntersecting when there is no curve,
// AssembleResult (or its own part selection and ReshiftNearCurves), and
// CheckResult. The stages live in one source file each:
//   CORVAIntersection_Points.cpp       vertex correction, intersection points
//   CORVAIntersection_Curves.cpp       edge-edge links, curve tracing, storing
//   CORVAIntersection_Cut.cpp          curve vertices, cut segments, polygons
//   CORVAIntersection_Split.cpp        parts and their classification
//   CORVAIntersection_Assembly.cpp     result assembly and result check
//   CORVAIntersection_Retriangulate.cpp  new triangles of the cut triangles
//
// Operations return 0 on success and -1 on failure and only log. Exceptions
// inside the parallel loops (the grid's "Error in mesh grid!!" among them)
// become the loop's status -1 and the stage's -1; nothing escapes a loop.
//
// Conventions: an edge identifier is triangle index x 3 + slot, slot s from
// corner s to corner (s + 1) mod 3. Triangle and vertex tags of the work
// meshes are scratch fields of the stages (each sets them before use).
// User-interface thread only; the stages run their own OpenMP loops.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVAView;

class CORVAIntersection : public CORVABase {
public:
    // Where a crossing lies on the crossed triangle: the location codes of
    // the exact segment-triangle test (a zero tetrahedron volume puts the
    // point on an edge or a corner).
    enum FootPointClass : int8_t {
        FOOT_PT_INNER = 0,
        FOOT_PT_EDGE12 = 1,
        FOOT_PT_EDGE23 = 2,
        FOOT_PT_EDGE31 = 3,
        FOOT_PT_VERTEX1 = 4,
        FOOT_PT_VERTEX2 = 5,
        FOOT_PT_VERTEX3 = 6,
    };
    static constexpr int NumFootPointClasses = 7;
    // "FOOT_PT_INNER" ... "FOOT_PT_VERTEX3", indexed by class.
    static const char* const FootPointClassNames[NumFootPointClasses];

    // One crossing of one mesh edge with one triangle of the other mesh,
    // compared lexicographically in field order; the point map walks the
    // points in this order, so curve order follows it.
    struct PointKey {
        int32_t edgeMesh;   // 0: edge of A, 1: edge of B
        int32_t lowVertex;
        int32_t highVertex;
        int32_t triangle;   // crossed triangle of the other mesh
        bool operator<(const PointKey& o) const
        {
            return std::tie(edgeMesh, lowVertex, highVertex, triangle) <
                   std::tie(o.edgeMesh, o.lowVertex, o.highVertex, o.triangle);
        }
        bool operator==(const PointKey& o) const
        {
            return edgeMesh == o.edgeMesh && lowVertex == o.lowVertex && highVertex == o.highVertex &&
                   triangle == o.triangle;
        }
    };

    struct IntersectionPoint {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int8_t edgeMesh = 0;   // 0: on an edge of A, 1: on an edge of B
        // The edge's vertices in the edge mesh, lower index first (a twin made
        // by the edge-edge links keeps the corner order of its triangle).
        int32_t firstVertex = 0;
        int32_t secondVertex = 0;
        int32_t triangle = 0;   // crossed triangle of the other mesh
        int8_t footPointClass = FOOT_PT_INNER;
        int8_t visited = 0;
        // Vertex standing for the point in the cut work meshes; 0 until then.
        int32_t vertexInA = 0;
        int32_t vertexInB = 0;
        int32_t twin = -1;   // twin of an edge-edge crossing, -1 when none
    };

    // A curve holds indices into the point list, in the order of travel
    // (indices, not pointers: the list grows while curves are built).
    using Curve = std::vector<int32_t>;

    // One passage of a curve through one triangle of one mesh; both edge
    // identifiers name the cut triangle.
    struct CutSegment {
        int32_t mesh = 0;         // 0: work mesh A, 1: work mesh B
        int32_t entryEdge = 0;    // edge identifier where the curve enters
        int32_t exitEdge = 0;     // where it leaves (the entry edge when it leaves through it)
        int32_t curve = 0;        // in the curve list of that mesh
        int32_t firstPoint = 0;   // index in the curve of the point on the entry edge
        int32_t lastPoint = 0;    // index in the curve of the point on the exit edge
    };

    // A record of the chain table of BuildTrianglePolygons: indices into its
    // scratch point list and the edge slots the chain starts and ends on.
    struct PolygonChain {
        int32_t start = 0;
        int32_t entrySlot = 0;
        int32_t end = 0;
        int32_t exitSlot = 0;
        int32_t used = 0;
    };

    // Scratch of one thread of the re-triangulation loop (polygon clouds,
    // scratch mesh, triangulator), made once per thread and reused.
    struct RetriangulationScratch;

    // Boolean modes of AssembleResult.
    static constexpr int ModeUnion = 1;
    static constexpr int ModeIntersection = 2;
    static constexpr int ModeAMinusB = 3;
    static constexpr int ModeBMinusA = 4;

    CORVAIntersection();
    ~CORVAIntersection() override;
    CORVAIntersection(const CORVAIntersection&) = delete;
    CORVAIntersection& operator=(const CORVAIntersection&) = delete;

    // ---- public operations, in calling order (CORVAIntersection_Points.cpp) --

    // Records which of the caller's meshes is closed; -1 when neither is.
    int CheckClosedInputs(CObjTriMesh& a, CObjTriMesh& b);
    // Copies A and B into the work meshes, keeps the result reference and
    // empties every table (flags, diagonals and progress range stay).
    void SetInputMeshes(const CObjTriMesh& a, const CObjTriMesh& b, CObjTriMesh& result);
    // Intersection points and closed curves: 0 (with or without curves), -1
    // on failure, 1 in drop-lowest-curve mode with fewer than two curves.
    int ComputeIntersection();
    // Stores the curves, cuts both work meshes, splits them into parts and
    // with classify 1 classifies the parts. shift: translation applied to B
    // before the intersection, or null.
    int SplitAndClassify(int classify, const float* shift = nullptr);
    // Sets the contained or disjoint flag when there is no curve; 0.
    int ClassifyNonIntersecting();
    // Result mesh from the parts selected by mode (ModeUnion ... ModeBMinusA).
    void AssembleResult(int mode);
    // 0 when the result is sound near the curves, -1 otherwise.
    int CheckResult();

    // The curves of A as clouds without their closing repeat (after storing).
    void GetIntersectionCurves(std::vector<CObjPtCloud>& clouds);
    // The curves of A and B without cutting them; 0 or -1 (or the point
    // stage's 0 when there is no crossing).
    int FindIntersectionCurves(const CObjTriMesh& a, const CObjTriMesh& b, std::vector<CObjPtCloud>& clouds);

    // Per-mille progress for the stage fraction f of the progress range; -1
    // when progress is off (start below 0).
    int ProgressValue(float fraction) const;
    // Reports ProgressValue(fraction) when progress is on.
    void ReportProgress(float fraction);

    // ---- intersection points (CORVAIntersection_Points.cpp) -------------------

    // Pushes vertices lying within 1e-4 of a triangle of the other mesh 2e-4
    // off it; 0 or -1.
    int CorrectVerticesOnTriangles();
    // One pass of the vertex correction: vertices of moving against the
    // triangles of fixed; the number of corrected vertices, or -1.
    int CorrectVerticesAgainst(CObjTriMesh& moving, CObjTriMesh& fixed);
    // Every crossing of an edge of one mesh with a triangle of the other:
    // the number of points, or -1.
    int ComputeIntersectionPoints();
    // One pass: the edges of mesh edgeMesh (0 A, 1 B) against the other mesh;
    // the number of crossings, or -1. hits: crossings, edge hits, corner hits.
    int ComputeIntersectionPass(int edgeMesh, int64_t hits[3]);
    // Removes crossings at triangle corners by shifting B once; 0 or -1.
    int ResolveVertexHits();
    // Moves inner points within 1.893e-5 of a triangle edge onto that edge;
    // the number of points moved.
    int SnapPointsToTriangleEdges();

    // ---- intersection curves (CORVAIntersection_Curves.cpp) ------------------

    int LinkEdgeEdgeIntersections();
    int BuildCurves();
    int ResolveSingleTriangleCurves();
    // The second half of ResolveSingleTriangleCurves: inserts the interior
    // points of clouds[m] (tag: triangle) into work mesh m, recomputes the
    // crossings of the new edges and of the edges that crossed a split
    // triangle, and traces the curves again; BuildCurves' result.
    int RecomputeSubdividedCrossings(std::vector<CObjPtCloud>& clouds);
    int StoreCurves();
    // Whether all points of the curve lie on edges of one mesh; then mesh is
    // the other mesh and triangle the crossed triangle of the first point.
    bool IsSingleTriangleCurve(const Curve& curve, int& mesh, int& triangle) const;
    // Identifier of a triangle edge between p and q of the mesh (0 A, 1 B),
    // with p and q swapped so that p to q follows the triangle's corner
    // order; -1 when there is none.
    int GetOrientedEdgeId(int mesh, int32_t& p, int32_t& q);
    // One interior point per listed curve of a triangle holding whole curves,
    // appended to cloud with the triangle index as tag.
    void ComputeSubdivisionPoints(const std::vector<int>& curves, int mesh, int triangle, CObjPtCloud& cloud);
    // A point inside the curve drawn in the triangle (c0, c1, c2); 0 or -1.
    int ComputeSubdivisionPoint(const float* c0, const float* c1, const float* c2, const Curve& curve, float* point);
    // 0 when the curve points around point fall into different sectors.
    int CheckSubdivisionPoint(const Curve& curve, const float* c0, const float* c1, const float* c2,
                              const float* point);
    // Marker points and lines of the closed polyline in the palette colour.
    void DrawClosedPolyline(CORVAView* view, const std::vector<CORVAPt>& points, int colour);

    // ---- cutting (CORVAIntersection_Cut.cpp) ---------------------------------

    void InsertCurveVertices();
    int CollectCutSegments();
    // 0 no common triangle, 1 both edges now name one triangle, 2 the same
    // mesh edge.
    int FindCommonTriangleEdges(int mesh, int32_t& entryEdge, int32_t& exitEdge);
    int RetriangulateCutTriangles();
    // Polygons into which the cut segments (one mesh, one triangle) divide
    // the triangle; polygons needs one more element than segments.
    int BuildTrianglePolygons(const std::vector<CutSegment>& segments, std::vector<PolygonChain>& chains,
                              std::vector<CORVAPt>& points, std::vector<CObjPtCloud>& polygons, int verbose);

    // ---- splitting and classification (CORVAIntersection_Split.cpp) ---------

    int SplitIntoParts();
    // onCurve: per vertex of the mesh, 1 when a cut edge ends there.
    void FloodFillPart(CObjTriMesh& mesh, const std::set<std::pair<int32_t, int32_t>>& cutEdges,
                       const std::vector<char>& onCurve, int part, std::vector<int32_t>& stack);
    int ExtractPart(CObjTriMesh& workMesh, std::vector<int32_t>& vertexMap, CObjTriMesh& part);
    int ClassifyPartsByRays(CObjTriMesh& reference, std::vector<CObjTriMesh>& parts);
    void MarkRightmostPartOutside(std::vector<CObjTriMesh>& parts);
    int ClassifyPartsByOrientation(std::vector<CObjTriMesh>& referenceParts, std::vector<CObjTriMesh>& parts);
    void GetPartTestPoint(const CObjTriMesh& part, float* point);
    void ToggleOutsideFlags();
    // Vertex standing for point list entry `point` in work mesh 0 (A) or 1 (B).
    int32_t VertexIn(int mesh, int32_t point) const;
    // A part's outside flag, held in its object tag: 1 outside the other
    // mesh, 0 inside, -1 while the orientation test runs. Splitting presets
    // it to the mesh index (0 A, 1 B). Assignment of meshes does not copy it.
    static int32_t GetOutsideFlag(const CObjTriMesh& part) { return part.GetObjectTag(); }
    static void SetOutsideFlag(CObjTriMesh& part, int32_t flag) { part.SetObjectTag(flag); }

    // ---- assembly and check (CORVAIntersection_Assembly.cpp) ----------------

    void AssembleWithoutCurves(int mode);
    // flips[n]: part n is added with reversed orientation.
    void ReshiftNearCurves(const std::vector<CObjTriMesh*>& parts, const std::vector<bool>& flips);
    int ReduceIntersectionArea();
    // The first part of A with the largest zmax, null when there is none or
    // it lies outside.
    CObjTriMesh* FindTopPartA();
    int CopyTopPartA(CObjTriMesh& mesh);
    int AddTopPartToResult();

    // ---- re-triangulation and curve filters (CORVAIntersection_Retriangulate.cpp)

    // Loop body for the cut segments [first, next) of one triangle; new
    // triangles go to the list of the triangle's mesh, failures set status.
    void RetriangulateCutTriangle(int first, int next, std::vector<CORVAMeshTri>& newTrianglesA,
                                  std::vector<CORVAMeshTri>& newTrianglesB, RetriangulationScratch& scratch,
                                  int& status);
    void FindLoopInteriorPoints(const std::vector<int>& curves, int mesh, int triangle, CObjPtCloud& out);
    int DropLowestCurve();
    int KeepInnerCurves();

    // Tests only: called at the top of every iteration of the parallel loops
    // (loop number, iteration index); whatever it throws fails the loop as a
    // fault in that iteration would. Loops 0 and 1: the vertex correction of
    // A and of B; 2 and 3: the crossings of the edges of A and of B. An empty
    // function removes it; each loop reads it once when it starts.
    using LoopFault = std::function<void(int loop, int index)>;
    static void SetLoopFaultForTests(LoopFault fault);
    static LoopFault GetLoopFaultForTests();

    // Work mesh of index 0 (A) or 1 (B).
    CObjTriMesh& WorkMesh(int mesh) { return mesh == 0 ? m_WorkMeshA : m_WorkMeshB; }

    // ---- data, in this order -------------------------------------------------

    CObjTriMesh m_WorkMeshA;
    CObjTriMesh m_WorkMeshB;
    std::map<PointKey, int32_t> m_PointMap;
    std::vector<IntersectionPoint> m_vPoints;
    std::vector<Curve> m_vCurvesA;
    std::vector<Curve> m_vCurvesB;
    std::vector<CutSegment> m_vCutSegments;
    std::vector<CObjTriMesh> m_vPartsA;
    std::vector<CObjTriMesh> m_vPartsB;
    CObjTriMesh* m_pResult = nullptr;
    uint8_t m_bContained = 0;
    uint8_t m_bDisjoint = 0;
    float m_fDiagonalA = 2.0f;
    float m_fDiagonalB = 2.0f;
    uint8_t m_bAClosed = 1;
    uint8_t m_bBClosed = 1;
    uint8_t m_bReduceArea = 0;
    uint8_t m_bClassifyWithoutRays = 0;
    uint8_t m_bDropLowestCurve = 0;
    int32_t m_nProgressStart = -1;
    int32_t m_nProgressEnd = 100;
};
