#pragma once
// The mesh utility class: a stack object that an operation creates, uses for
// one or a few calls on a CObjTriMesh and destroys again. Members are grouped
// by topic, one source file per topic (CORVAMeshFunc_<Topic>.cpp).
//
// Conventions of every member:
// - Edge slot k of a triangle runs from corner k to corner (k + 1) mod 3; the
//   neighbour across it is entry 3·t + k of the mesh's neighbour table
//   (CORVAMeshEdges), null on an open edge; the edge code of that edge is
//   3·t + k. Polylines derived from a mesh carry edge codes in their point tags.
// - Triangle and point tags serve as marks; each member says which values it
//   expects and leaves.
// - Inputs by reference; outputs go into objects the caller created empty (the
//   output may be the input where a member says so) or are appended to the
//   caller's vectors; the caller owns everything it receives.
// - 0 success, -1 failure, or a count where a member says so. Meshes with a
//   corner index outside the point vector get the failure path.
//
// One thread at a time per object: members use the scratch members below and
// the mesh's tags. Members that run parallel loops keep per-thread data local.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"

class CORVAMeshTri;
class CORVAPoint;
class CObjPtCloud;
class CObjPointCloud;
class CObjPlane;

// The refusals of CORVAMeshFunc::RemoveNeedlesAndCaps.
struct CORVANeedleCapRefusals {
    // One degree: with minAngle set to it a collapse that would turn a
    // triangle over, leave one without area or one with an angle below a
    // degree (and below the one it had) is refused, and the edge's other end
    // tried.
    static constexpr float SliverAngle = 0.017453292f;
    const std::vector<char>* heldPoints = nullptr;
    bool keepOrientation = false;
    bool keepShape = false;
    float minAngle = 0.0f;
};

class CORVAMeshFunc : public CORVABase {
public:
    // Initial capacity of the scratch lists.
    static constexpr int ScratchReserve = 100;
    // Triangle tag of the triangles a plane section crosses and has not yet visited.
    static constexpr int32_t SectionCrossedTag = 8;
    // Colour of points that the part copies create (CORVAPt's default grey).
    static constexpr uint32_t NewPointColour = CORVAPt::DefaultColour;
    // Rounds of the orientation-aware walk around a boundary vertex.
    static constexpr int BoundaryWalkRounds = 51;

    CORVAMeshFunc();
    ~CORVAMeshFunc() override;
    CORVAMeshFunc(const CORVAMeshFunc&) = delete;
    CORVAMeshFunc& operator=(const CORVAMeshFunc&) = delete;

    // ---- plane-section steps (CORVAMeshFunc_Topology.cpp) ------------------------
    // values: one signed value per vertex (its signed distance to the plane);
    // a vertex is on the positive side when its value is >= 0, an edge is
    // crossed when its ends lie on different sides.

    // The neighbour across the first crossed slot (0, 1, 2) of tri whose
    // neighbour still has tag 8; that neighbour's tag becomes 0 and the
    // crossing point and slot are written. Null at a border, at a visited
    // triangle, and for a triangle or value vector that does not fit the mesh.
    CORVAMeshTri* StepSectionToNeighbour(CObjTriMesh& mesh, CORVAMeshTri* tri, const std::vector<float>& values,
                                         float* outPoint, int& outSlot);
    // For a triangle with two crossed edges: the crossing that lies farther
    // from referencePoint (the second of the pair on a tie) and its slot; 0.
    // -1, outputs untouched, when the triangle is not crossed or not valid.
    int GetSectionEndPoint(CObjTriMesh& mesh, const CORVAMeshTri* tri, const std::vector<float>& values,
                           const float* referencePoint, float* outPoint, int& outSlot);
    // outPoint = p + (q - p)·|a| / (|a| + |b|) (p itself when both values are
    // 0); returns outPoint's z.
    float InterpolateZeroCrossing(const float* p, const float* q, float a, float b, float* outPoint) const;
    // Reverses a section polyline (first two point tags = edge codes) when its
    // first segment runs against planeNormal × the normal of the triangle
    // between its first two points. Polylines of fewer than two points, or
    // whose first two points share no triangle, stay as they are.
    void OrientSectionPolyline(CObjTriMesh& mesh, CObjPtCloud& cloud, const float* planeNormal);

    // ---- plane sections (CORVAMeshFunc_Sections.cpp) ---------------------------------
    // Plane (planePoint, planeNormal); the normal need not be of unit length. Point tags are
    // edge codes, or triangle indices (code / 3) where a member says so. Section points have a
    // zero normal and the default colour.

    // Appends one new polyline per section piece (the caller owns them). A vertex with
    // signed distance >= 0 is on the positive side, so a vertex on the plane crosses its
    // triangles. A closed piece ends with a copy of its first position. Triangle tags are
    // restored; a mesh with a corner outside its points gives nothing.
    void IntersectWithPlane(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                            std::vector<CObjPtCloud*>& outClouds, bool keepEdgeCodes);
    // All pieces joined into outCloud (tags are triangle indices); outCloud unchanged when
    // the plane cuts nothing.
    void GetPlaneSectionCurve(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                              CObjPtCloud& outCloud);
    // The grid variants cut only the triangles the mesh grid (cell 3 x average edge length,
    // bounding box current) reports as cut; that query counts only distances > 0 as positive,
    // so a triangle that merely touches the plane from the negative side is left out. The
    // mesh's triangle tags are not touched. As IntersectWithPlane; tags refer to the full mesh.
    void IntersectWithPlaneByGrid(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                  std::vector<CObjPtCloud*>& outClouds, bool keepEdgeCodes);
    // With radius > 0 only triangles with a corner within radius of planePoint (corner tags
    // left 2 or 1). Either all pieces joined with end marks (tags 1 at each piece's ends, -1
    // elsewhere) or, with longestOnly, the first piece of most points with triangle indices.
    void GetPlaneSectionCurveNearPoint(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                       CObjPtCloud& outCloud, float radius, bool longestOnly);
    // All pieces joined into outCloud; its tags carry no meaning for the caller.
    void GetPlaneSectionCurveByGrid(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                    CObjPtCloud& outCloud);
    // Shows how the closed curve (points with normals) runs over the surface:
    // for each pair of consecutive points the near-point section through the
    // first, in the plane of the pair's direction and mean normal, and the
    // section points on the shorter way between the two feet as green markers
    // (size 5) in the active view. untouched is not used. 0; -1 at the first
    // pair whose direction, mean normal or plane normal has zero length
    // (markers shown so far stay). A pair whose plane cuts nothing shows nothing.
    int TraceCurveBySections(CObjTriMesh& mesh, CObjTriMesh& untouched, const CObjPtCloud& curve);

    // ---- polyline helpers (CORVAMeshFunc_Topology.cpp) ----------------------------

    // Joins heap-allocated polylines end to end, nearest ends first, until one
    // cloud is left; the method deletes the clouds it consumes. With a
    // positive limit, a pair whose gap (squared, mm²) exceeds it is not joined:
    // the polyline with fewer points is dropped instead. Empty clouds are
    // dropped first (one is kept when all are empty); an empty vector stays empty.
    void JoinPolylines(std::vector<CObjPtCloud*>& clouds, float squaredGapLimit);
    // Point tags 1 at the first and last point, -1 at every other point.
    void MarkPolylineEnds(std::vector<CObjPtCloud*>& clouds);
    // Keeps the listed triangles that have a corner within radius of point
    // (order not kept). Corner tags are left 2 (within) or 1 (outside).
    // Triangles that are not the mesh's or name a missing vertex are dropped.
    void KeepTrianglesNearPoint(CObjTriMesh& mesh, std::vector<CORVAMeshTri*>& triangles, const float* point,
                                float radius);

    // ---- connected parts (CORVAMeshFunc_Topology.cpp) ------------------------------
    // seeds: a stack (last in, first out) the caller filled; empty on return.

    // Sets the tag of every triangle edge-connected to the seeds through
    // triangles tagged -1 (the caller's "not labelled") to label. 0; -1 for
    // label -1 (which could never end) or an invalid mesh.
    int LabelEdgeConnectedPart(CObjTriMesh& mesh, int label, std::vector<CORVAMeshTri*>& seeds);
    // Copy the triangles reachable from the seeds through triangles tagged 1
    // (edge neighbours, or triangles around a shared vertex) into outMesh and
    // tag them 0. New vertices: source position and tag, zero normal, default
    // colour, numbered in order of first use; triangles: zero normal, tag 0.
    // No normals, adjacency or bounding box. 0; -1 for an invalid mesh or when
    // outMesh is the mesh itself.
    int CopyEdgeConnectedPart(CObjTriMesh& mesh, CObjTriMesh& outMesh, std::vector<CORVAMeshTri*>& seeds);
    int CopyVertexConnectedPart(CObjTriMesh& mesh, CObjTriMesh& outMesh, std::vector<CORVAMeshTri*>& seeds);
    // mesh's triangles index sourceMesh's points: gives mesh its own points,
    // numbered in order of first use (source position, zero normal, default
    // colour, tag = the tag of the triangle that used it first). 0; -1, mesh
    // unchanged, when an index lies outside the source's points.
    int CompactPointsFromSource(const CObjTriMesh& sourceMesh, CObjTriMesh& mesh);

    // ---- boundary tracking (CORVAMeshFunc_Boundaries.cpp) ---------------------------

    // Follows the open edges from the first open slot of startTriangle until it
    // returns there, appending the start vertex of each edge (tag = edge code)
    // and tagging every visited triangle 2. 0 with the loop in outCloud
    // (emptied first); -1 with outCloud empty when the start triangle has no
    // open edge, the walk breaks off, the loop has fewer than 3 points or more
    // than maxSteps steps (maxSteps <= 0: as many as the mesh has edges).
    int TrackBoundary(CObjTriMesh& mesh, CORVAMeshTri* startTriangle, int maxSteps, CObjPtCloud& outCloud);
    // From the open edge (triangle, slot) to the next open edge that leaves its
    // end vertex, walking around that vertex and following orientation flips.
    // Returns the new triangle (also written with the slot), or null with the
    // arguments unchanged.
    CORVAMeshTri* NextBoundaryEdge(CObjTriMesh& mesh, CORVAMeshTri*& inOutTriangle, int& inOutSlot);
    // Simpler variant: the next slot of the triangle, an open slot at the end
    // vertex in the neighbour across it, else in the first other triangle
    // around the vertex (collected into the scratch triangle list).
    CORVAMeshTri* NextBoundaryEdgeAtVertex(CObjTriMesh& mesh, CORVAMeshTri*& inOutTriangle, int& inOutSlot);
    // True when both triangles run their shared edge in the same direction;
    // false when in opposite directions, when they share fewer than two
    // vertices or when either is missing.
    bool IsOrientationFlipped(const CObjTriMesh& mesh, const CORVAMeshTri* triangleA,
                              const CORVAMeshTri* triangleB) const;
    // Debug aid: marks the vertex (and, where the view can, the triangle's
    // edges) in the active view and asks "triangle: %d, edge: %d, vertex: %d"
    // + two blanks + text with Yes/No. 0 for Yes, -1 for No.
    int ShowTrackingStep(CObjTriMesh& mesh, const CORVAMeshTri* triangle, int vertex, int slot,
                         const std::string& text);

    // ---- predicates and small tools (CORVAMeshFunc_Topology.cpp) -------------------

    // Whether triangleA duplicates triangleB: the same three distinct indices,
    // or three pairwise different corner positions that each equal one of
    // triangleB's corners exactly.
    bool IsRedundantTrianglePair(const CObjTriMesh& mesh, const CORVAMeshTri* triangleA,
                                 const CORVAMeshTri* triangleB) const;
    bool IsSamePosition(const CORVAPt& pointA, const CORVAPt& pointB) const;
    // Each point within maxDistance (mm) of the mesh goes, as a new point at
    // its position, to the cloud whose index in partClouds is the tag of the
    // nearest triangle (through the mesh's cached grid, which must exist).
    // Reports progress per mille and resets it to 0. Returns the number of
    // points assigned; -1 without a grid.
    int AssignPointsToPartClouds(CObjTriMesh& mesh, const std::vector<CORVAPoint*>& points, float maxDistance,
                                 std::vector<CObjPointCloud*>& partClouds);
    // Rebuilds the mesh's triangle grid at cellSize (mm) and logs its
    // statistics. 0; -1 for an invalid mesh.
    int RebuildMeshGridAndLog(CObjTriMesh& mesh, float cellSize);

    // ---- rigid transforms (CORVAMeshFunc_Transforms.cpp) ----------------------------
    // R: nine floats row by row (orthonormal); t: three floats.
    // Point i and triangle j of the target are point i and triangle j of the
    // source. The target may be the source (in place): then the centre is
    // marked invalid, the crease normals are turned and the grid is dropped;
    // the adjacency stays. The target's bounding box is recomputed.

    // target = source with p -> R·p + t, n -> R·n; two parallel loops on all
    // processors (each element is independent, so any thread count gives the
    // same result).
    void TransformCopyParallel(CObjTriMesh& source, CObjTriMesh& target, const float* R, const float* t);
    // target = source with p -> Rᵀ·(p - t), n -> Rᵀ·n; serial. Into another
    // mesh the target is emptied first and receives the source's average edge
    // length (computed on the source when not yet known).
    void TransformInverse(CObjTriMesh& source, CObjTriMesh& target, const float* R, const float* t);

    // ---- measures (CORVAMeshFunc_Measures.cpp) ----------------------------------------
    // The mesh information text uses the same functions (objects/MeshObjectUtils.h).
    // A mesh with a corner outside its points gives 0 from each.

    // The enclosed volume (mm³): |sum of the signed tetrahedra| / 6, taken
    // about the vertex centroid (for a closed, consistently oriented mesh the
    // same value about any point); 0 for a mesh without vertices.
    float ComputeVolume(const CObjTriMesh& mesh) const;
    // The sum of the triangle areas (mm²).
    float ComputeSurfaceArea(const CObjTriMesh& mesh) const;
    // Vertices (every vertex in the list, used or not) minus distinct
    // undirected edges plus triangles. Counting each edge once by its corner
    // pair, not per triangle side, keeps the count true on meshes whose
    // orientation is not consistent.
    int ComputeEulerCharacteristic(const CObjTriMesh& mesh) const;

    // Plane of a closed loop (a polyline whose last point joins its first):
    // the least-squares plane, its normal turned so that the loop runs
    // clockwise seen from the side the normal points to (a loop running
    // counter-clockwise seen from +z gets a normal towards -z). The sense
    // comes from the sum of the normals of the triangles (p(i+1), p(i),
    // p(i + n/2)). 0 with centre and normal written; -1 when no plane fits
    // (fewer than three points) or the loop gives no sense (zero sum).
    int FitPlaneToLoop(const CObjTriMesh& mesh, CObjPtCloud& loop, float* centre, float* normal);
    // With a negative radius one point per triangle at the triangle's stored
    // normal (a cloud on the unit sphere). Otherwise one point per triangle at
    // its centroid carrying the normal of the plane fitted to the vertices of
    // the region within radius (mm) of the centroid, turned to the triangle's
    // side; triangles whose fit fails add nothing. Every region is collected
    // on its own: the marks of one never cut short the next. Leaves all
    // triangle and vertex tags 1 (radius >= 0). An invalid mesh adds nothing.
    void GetNormalCloud(CObjTriMesh& mesh, CObjPtCloud& cloud, float radius);

    // Results of ComputeTriangleThickness.
    static constexpr int ThicknessCancelled = -2;
    static constexpr int ThicknessFailed = -1;
    // Per triangle the squared distance (mm²) from just inside its centroid
    // (0.001 mm against the normal) to the first wall that the segment of
    // length `limit` into the material meets; limit + 1 (not squared) where
    // it meets none or one nearer than sqrt(0.001). table gets one entry per
    // triangle. Builds the mesh grid (cell: the average edge length) and the
    // bounding box. A parallel loop (static schedule, the run time's thread
    // count): thread 0 reports progress per mille and Escape cancels.
    // 0; ThicknessCancelled after Escape; ThicknessFailed when another
    // exception ended the loop or a corner lies outside the points (entries
    // not reached keep limit + 1). The monitor's echo to the output window is
    // off during the loop and restored on every exit.
    int ComputeTriangleThickness(CObjTriMesh& mesh, float limit, std::vector<float>& table);

    // ---- mesh parts and cleaning (CORVAMeshFunc_Parts.cpp) ---------------------------
    // A collapsed triangle names one vertex twice (equal positions do not
    // count). A fan of a vertex is a maximal run of its triangles in which
    // each and the next share an edge at the vertex, run through it in
    // opposite directions and list each other as neighbours across it; a
    // vertex with more than one fan is a single vertex connection. A part is
    // a set of triangles connected through the neighbour table, parts
    // numbered in the order of their first triangle; its size is the number
    // of vertices counted for it, each vertex once, for the part of the
    // first triangle that uses it. out may be mesh (in place). Vertex tags
    // are restored after use; triangle tags are marks (see each member).

    // out = mesh without collapsed triangles and with every single vertex
    // connection split: each fan after the first gets its own copy of the
    // vertex, moved 0.001893 mm towards the centroid of the fan's first
    // triangle (halfway when that is nearer). 0; -1 for a mesh with a corner
    // outside its points. A mesh without triangles leaves out untouched.
    int ClearSingleVertexConnections(CObjTriMesh& mesh, CObjTriMesh& out);
    // out = mesh without its collapsed triangles and the vertices only they
    // used; triangles tagged -1 before keep that tag. The number removed;
    // -1 for a mesh with a corner outside its points. Without triangles 0,
    // out untouched. The input's tags are restored.
    int RemoveCollapsedTriangles(CObjTriMesh& mesh, CObjTriMesh& out);
    // Tags every triangle with its part number and sets counts to one entry
    // per part holding its size. An invalid mesh gets no parts.
    void LabelParts(CObjTriMesh& mesh, std::vector<int32_t>& counts);
    // out = mesh without the parts of fewer than `minimum` vertices; a
    // negative minimum keeps only the largest part (all parts of that size).
    // Kept triangles end with tag 0. 0; -1 for an invalid mesh.
    int RemoveSmallParts(CObjTriMesh& mesh, CObjTriMesh& out, float minimum);
    // out = mesh with its self-intersections removed (CORVARepairMesh) and
    // its walls thinner than `depth` removed (RemoveThinWallTriangles, holes
    // up to holeArea mm² filled, parts below partSize vertices dropped); the
    // vertices the repair added, and every vertex within 1 mm of one, are
    // then smoothed on the surface (10 passes). When neither removal deletes
    // a triangle, out is an exact copy of mesh. out may be mesh (in place);
    // otherwise mesh is left as it was. 0; -1, out untouched, for a mesh with
    // a corner outside its points. openHoles (optional) receives the number
    // of holes left open: where the fill after the crossings' removal found
    // no patch that keeps every edge at two triangles, the border loops out
    // has beyond those of mesh; else 0.
    int RepairMesh(CObjTriMesh& mesh, CObjTriMesh& out, float depth, float holeArea, int partSize,
                   int* openHoles = nullptr);
    // Commands on the selected objects; results enter the document in place
    // of their sources (status "Cleaned", or "Filtered" for small parts).
    void ClearSingleVertexConnectionsCommand(const std::vector<CORVAObject*>& objects);
    void RemoveCollapsedTrianglesCommand(const std::vector<CORVAObject*>& objects);
    // Asks for the minimum size ("Remove Small Parts", default 1000) and the
    // keep-old-data choice first; Cancel changes nothing.
    void RemoveSmallPartsCommand(const std::vector<CORVAObject*>& objects);
    // "Repair Mesh": RepairMesh(0.75 mm, 7 mm², 1000 vertices) of every
    // selected triangle mesh; each result takes its source's display mode and
    // replaces it (status "Repaired"). A mesh whose holes the repair could
    // not all close soundly is named to the user in a message.
    void RepairMeshCommand(const std::vector<CORVAObject*>& objects);

    // ---- thin walls and the grid test (CORVAMeshFunc_ThinWalls.cpp) ----------------------
    // The probe of a vertex p with normal n for a length L is the segment from
    // p - 0.01·n to p - L·n (n taken at unit length): into the body behind an
    // outward normal. Where the mesh is thinner than L, or passes through
    // itself, the probe meets it again.

    // Marks every vertex whose probe crosses the mesh (through the mesh's
    // grid of half the average edge length) and removes every triangle with a
    // marked corner into out (out may be mesh: in place); logs "Deleted %d
    // tris\n". The probes run in a parallel loop (the mesh loops' thread
    // rule); the result does not depend on the thread count. Then fills
    // out's holes up to maxHoleArea (mm²) in place (CORVAFillHole2::FillHoles)
    // and drops out's parts of fewer than minPartSize vertices. Vertices whose normal is zero or not finite have
    // no probe and are never marked: a mesh without vertex normals keeps its
    // triangles. Returns the number of triangles the probes removed (before
    // the filling and the part removal change the count again); -1, out
    // untouched, for a mesh with a corner outside its points. The source's
    // triangle tags end 0, or -1 on the removed triangles.
    int RemoveThinWallTriangles(CObjTriMesh& mesh, CObjTriMesh& out, float probeLength, float maxHoleArea,
                                int minPartSize);

    // Smallest "Test Grid" resolution: finer grids put so many cells under
    // each triangle that the build could exhaust the memory.
    static constexpr float MinTestGridResolution = 0.1f;
    // "Test Grid": asks for the resolution in multiples of the average edge
    // length (default 3), then rebuilds the triangle grid of every selected
    // mesh at that cell size and logs its statistics. No undo step, no
    // result object. Cancel ends the command; a resolution below
    // MinTestGridResolution (or not a number) gets the range message and
    // builds nothing.
    void TestGridCommand(const std::vector<CORVAObject*>& objects);

    // ---- vertex fans, multi-edges and orientation (CORVAMeshFunc_Orientation.cpp) ------
    // Two triangles sharing an edge are consistently oriented when they run it
    // in opposite directions; inverting a triangle swaps its corners 1 and 2.
    // A multi-edge is an edge of more than two triangles. Triangle tags are
    // marks as each member states; the members that walk adjacency build it
    // when missing.

    // The neighbour of tri across edge slot k (a = corner k, b = corner k + 1)
    // when it runs that edge from b to a and lists tri across it; else null.
    CORVAMeshTri* GetFanNeighbour(CObjTriMesh& mesh, const CORVAMeshTri* tri, int slot);
    // Numbers the fans of vertex v (triangles: v's triangles, in the order
    // given) 0, 1, 2, ... in fanTable (one entry per triangle of the mesh):
    // from each unnumbered triangle it walks over fan neighbours around v,
    // first across the edge leaving v, then across the edge arriving at v.
    // For each fan after the first it appends a copy of v moved 0.001893 mm
    // towards the centroid of the fan's first triangle (halfway when that is
    // nearer) to newVertices. The number of fans; -1 when v, a listed
    // triangle or the table does not fit the mesh.
    int SeparateVertexFans(CObjTriMesh& mesh, int v, const std::vector<CORVAMeshTri*>& triangles,
                           std::vector<int32_t>& fanTable, std::vector<CORVAPt>& newVertices);
    // True when v's live triangles (tag not -1) have at least two more
    // distinct other corners than there are of them: more than one fan. Uses
    // the scratch lists; the corners' tags are restored. False for a vertex
    // without triangles or outside the mesh.
    bool HasSingleVertexConnection(CObjTriMesh& mesh, int v);
    // Keeps the largest fan of v (the lowest numbered among equals; walks
    // cross the plain neighbour table and stop at an open edge, a triangle
    // tagged -1 or back at the start). Expects v's triangles tagged below -1
    // ("not visited", callers use -2) or -1 (deleted); kept triangles end -2,
    // the others -1. The number newly set to -1; 0 for a single fan, and with
    // testFirst when HasSingleVertexConnection is false. A broken fan (a walk
    // that leaves v or is longer than v's triangle list) deletes all of v's
    // triangles and gives 0.
    int KeepLargestVertexFan(CObjTriMesh& mesh, int v, bool testFirst);
    // As KeepLargestVertexFan without the test: 0 when smaller fans were
    // removed, -1 for a single fan or a broken one; a broken fan is logged
    // with its triangles and corners.
    int KeepLargestVertexFanLogged(CObjTriMesh& mesh, int v);
    // Whether q runs slot k of t (from corner k to corner k + 1) in the
    // opposite direction; also true when q lacks the slot's end corner.
    bool IsOrientationConsistent(const CORVAMeshTri& q, const CORVAMeshTri& t, int slot) const;
    // Empties the stack (last in, first out), giving every triangle tagged 0
    // reached over the neighbour table the class of the triangle it was
    // reached from when it runs the shared edge consistently, the other class
    // (1 or -1) otherwise; only consistent joins count, into plus (class 1)
    // or minus (class -1). Triangles with other tags are not entered. Callers
    // push a seed tagged 1 with plus = 1, minus = 0.
    void PropagateOrientation(CObjTriMesh& mesh, std::vector<CORVAMeshTri*>& stack, int& plus, int& minus);
    // Inverts the class -1 triangles when minus < plus, else (ties included)
    // the class 1 triangles; then every triangle with a non-zero tag gets 2.
    // Stored normals are not recomputed.
    void FlipMinorityOrientation(CObjTriMesh& mesh, int plus, int minus);
    // pairs: triangle indices read two at a time (a last odd entry is
    // ignored), each pair a neighbour pair found inconsistent. Counts the
    // triangles that appear more often than their number of neighbours - 2,
    // each once. Entries of counted or checked triangles become -1.
    int CountInconsistentTriangles(CObjTriMesh& mesh, std::vector<int32_t>& pairs);

    // codes (emptied first): the edge code of every triangle side on a
    // multi-edge; counts (appended to): the number of triangles of each
    // multi-edge, in the order of its lower vertex and then of first meeting
    // the upper one. Logs each multi-edge and its sides. counts' size
    // (nothing appended for a mesh with a corner outside its points).
    int FindMultiEdges(CObjTriMesh& mesh, std::vector<int32_t>& codes, std::vector<int32_t>& counts);
    // out = mesh without every triangle on a multi-edge (and the vertices
    // only they used); out may be mesh. The number of collected edge codes;
    // 0, out a plain copy, when there is none.
    int RemoveMultiEdges(CObjTriMesh& mesh, CObjTriMesh& out);
    // True at the first edge shared by more than two triangles.
    bool HasMultiEdges(CObjTriMesh& mesh);
    // out = mesh (or mesh itself) with the orientation made consistent in
    // every part: each part is flooded from its first triangle and the
    // smaller class is inverted (class 1 on a tie). Triangles on multi-edges
    // stay out of the flood; they are inverted with the first part's class 1
    // triangles when those are. Triangle tags end 2; adjacency, normals and
    // bounding box are rebuilt. Does nothing to a mesh with a corner outside
    // its points (out a plain copy).
    void AlignNormals(CObjTriMesh& mesh, CObjTriMesh& out);
    // Casts 500 rays from outside the bounding box towards its centre (the
    // same directions on every call) and inverts every triangle when fewer
    // than half of the first hits face outwards. 1 when the orientation was
    // kept (also for an empty mesh or no hits), 0 when it was inverted. The
    // mesh's grid is dropped afterwards.
    int OrientNormalsOutward(CObjTriMesh& mesh);
    // Commands on the selected meshes; each asks "Keep old data" first
    // (preset from the program setting) and Cancel changes nothing.
    void RemoveMultiEdgesCommand(const std::vector<CORVAObject*>& objects);
    void AlignNormalsCommand(const std::vector<CORVAObject*>& objects);

    // Rays of OrientNormalsOutward.
    static constexpr int OrientationRays = 500;

    // ---- mesh check reports (CORVAMeshFunc_Check.cpp) ---------------------------------
    // Each report looks for one kind of defect and writes one section of the
    // mesh check log: its header, its lines per defect, "None\n" when it found
    // nothing, then "\n". It appends the defect locations to the caller's
    // markers (points are whole copies of mesh vertices: position, normal,
    // colour, tag), fills `summary` with a one-line count and returns it.
    // Counts are read from the markers' total size, so callers pass them
    // empty. The reports only read the mesh: the adjacency is built when
    // missing, tags are left as they were. A mesh with a corner outside its
    // points gets its header, the line "Vertex index outside the %d points of
    // the mesh\n", no markers and a count of 0. Per-defect containers are hash
    // sets, so a scan full of defects costs about as much as a clean one.

    // Two points (start, end vertex) per edge without a neighbour triangle;
    // "Open edges: %d".
    const std::string& ReportOpenEdges(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh);
    // Two points (lower, higher vertex index) per edge of more than two
    // triangles, each edge once; "Multi-neighbor edges: %d".
    const std::string& ReportMultiEdges(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh);
    // One point per vertex whose triangles touch only at that vertex: they
    // fall into more than one fan, a fan being the triangles joined through
    // shared corners besides the vertex (closed fans count as well as open
    // ones); "SVC points: %d".
    const std::string& ReportSingleVertexConnections(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh);
    // Two points per edge (not a multi-edge) that its two triangles run in
    // the same direction, each edge once; the count is CountInconsistentTriangles
    // of the triangle pairs: "Triangles with inconsistent normals: %d".
    const std::string& ReportInconsistentNormals(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh);
    // One triangle per duplicate pair (IsRedundantTrianglePair of two
    // triangles around a common vertex): the second one when it has a
    // neighbour across all three edges, else the first; "Redundant triangles: %d".
    const std::string& ReportRedundantTriangles(std::string& summary, std::vector<CORVAMeshTri*>& markers,
                                                CObjTriMesh& mesh);
    // Two points per triangle with two coinciding corners (equal index or
    // exactly equal position): the first and third corner when the first two
    // coincide, else the first two; "Degenerated triangles: %d".
    const std::string& ReportDegeneratedTriangles(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh);
    // Two points per edge whose triangles' stored normals have a negative dot
    // product, each edge once; "Edges at Deviated Normals: %d".
    const std::string& ReportDeviatedNormals(std::string& summary, CObjPtCloud& markers, CObjTriMesh& mesh);
    // ---- connected parts, merging and orientation (CORVAMeshFunc_ConnectedParts.cpp) ------
    // Parts are edge-connected (through the neighbour table) unless a member
    // says through vertices. Part meshes are new objects appended to the
    // caller's vector; the caller owns them. A mesh with a corner outside its
    // points gets -1 with nothing appended and its tags untouched. On large
    // meshes GetConnectedParts and RemoveOutlierParts run parallel loops
    // (MeshParts.h); their results do not depend on the thread count.

    // One new mesh per part, in order of the part's lowest triangle index.
    // Part triangles keep normal and corners in source order and carry their
    // source triangle's index as tag; part points are whole copies of the
    // source points used, numbered in order of first use, tag = own index.
    // Parts get their bounding box, no adjacency. The source ends with
    // triangle tags 0 and point tags -1, and with its adjacency. 0 or -1.
    int GetConnectedParts(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& parts);
    // One new mesh per part, grown through shared edges or, with
    // throughVertices set, through shared vertices; parts in order of their
    // lowest triangle index, triangles in growth order with tag 0, points as
    // the part copies make them (source position and tag, default colour).
    // Each part gets triangle and vertex normals and its bounding box, no
    // adjacency. The source's triangle tags end 0. 0 or -1.
    int SplitIntoParts(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& parts, uint8_t throughVertices);
    // part's triangles index source's points and each carries the index of
    // the source triangle it copies as tag: gives part its own points (whole
    // copies of the source points, numbered in order of first use, tag = own
    // index) and its bounding box. The source points used end with tag -1
    // and the named source triangles with tag 0; other source tags stay.
    // 0; -1, nothing changed, when a corner or tag does not fit the source or
    // part is source. (CompactPointsFromSource numbers the same way but makes
    // fresh points tagged with their triangle's tag, without marks on the source.)
    int CompactPartPoints(CObjTriMesh& source, CObjTriMesh& part);
    // out = the parts of mesh with at least `minimum` triangles; a negative
    // minimum keeps the largest parts (every part of the largest size). out
    // may be mesh (in place: removed triangles are replaced by the last ones).
    // Kept triangles carry their part label as tag; in a copy the source's
    // triangle tags end as labels, -1 on the removed ones. The mesh's
    // adjacency is dropped when triangles go, and stays current when none
    // does. Logs the minimum, the part count and the number of triangles
    // deleted. 0 or -1 (out untouched).
    int RemoveOutlierParts(CObjTriMesh& mesh, CObjTriMesh& out, int32_t minimum);
    // Corners 1 and 2 of every triangle swapped, adjacency and normals rebuilt
    // (objects/MeshObjectUtils.h). 0; -1, mesh unchanged, for a mesh with a
    // corner outside its points.
    int InvertOrientation(CObjTriMesh& mesh);
    // out = all points (whole copies) and triangles of the list in list order,
    // corners shifted by the points of the meshes before; each triangle keeps
    // its normal and takes its mesh's list position as tag (null entries count
    // as empty meshes). Bounding box computed; no adjacency, normals as
    // copied. out may be in the list. 0; -1, out untouched, when a mesh has a
    // corner outside its points or the sums exceed the index range.
    int MergeMeshes(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& out);
    // Commands on the selected objects. Split, Merge and Stitch ask "Keep old
    // data" first (preset from the setting "KOD"); Cancel changes nothing.
    // Split: one new mesh per part of every mesh of two or more parts.
    void SplitMeshesCommand(const std::vector<CORVAObject*>& objects);
    // Inverts the selected meshes in place: no undo step, no new object.
    void InvertOrientationCommand(const std::vector<CORVAObject*>& objects);
    // One mesh of all selected meshes (MergeMeshes), or their stitched union
    // (CORVAMeshing::MergeMeshList), with the first as source.
    void MergeMeshesCommand(const std::vector<CORVAObject*>& objects);
    void StitchMeshesCommand(const std::vector<CORVAObject*>& objects);

    // ---- degenerate and folded triangles (CORVAMeshFunc_Degenerate.cpp) -----------------
    // Collapses needles (an edge shorter than ratio times another edge of its
    // triangle, when the link test allows; skipped for ratio <= 0) and flips
    // the first edge of caps (an angle at the third corner of at least
    // maxAngle radians; skipped for maxAngle <= 0) in a half-edge structure.
    // When something changed, out is emptied and rewritten from the structure
    // with box, adjacency and normals; otherwise out becomes an exact copy of
    // the input. A mesh in which no triangle has a needle edge, a cap angle at
    // its third corner or a repeated corner is copied without building the
    // structure (the passes would find nothing). 0; -1 when a pass reports a
    // negative count. out must not be the input. The refusals are the
    // half-edge passes' (CORVAHalfEdgeStructure::PassRefusals), with the
    // held points by point index (heldPoints[point] != 0; null or empty:
    // none; when it has not one entry per point every point is held).
    using NeedleCapRefusals = CORVANeedleCapRefusals;
    int RemoveNeedlesAndCaps(CObjTriMesh& mesh, float ratio, float maxAngle, CObjTriMesh& out,
                             const NeedleCapRefusals& refusals = {});
    // Repeated half-edge fold-over repair of interior triangles, then
    // RemoveFoldedBorderTriangles; out gets box, adjacency and normals.
    // When the repair flipped nothing the border pass reads the input, whose
    // triangle tags end at 0 and -1. out may be the input (in place); then a
    // pass that changes nothing keeps the input's current adjacency tables
    // instead of building them again. 0; -1 when the repair reports a
    // negative count, the input as it was. normalsCurrent: the input holds
    // the normals UpdateNormals() gives it, so an in-place pass that changes
    // nothing leaves them as they are rather than computing the same again.
    int CorrectFoldOvers(CObjTriMesh& mesh, float maxAngle, CObjTriMesh& out, bool normalsCurrent = false);
    // Deletes every triangle with an open edge whose normal makes at least
    // maxAngle radians with one of its existing neighbours' normals (stored
    // normals), with the vertices only they used; interior and isolated
    // triangles always stay. out may be mesh (in place). Leaves the mesh's
    // tags at 0 and -1 and gives it adjacency tables. Always 0.
    int RemoveFoldedBorderTriangles(CObjTriMesh& mesh, float maxAngle, CObjTriMesh& out);
    // out = mesh; with weld 1, points of equal tag become one point (the
    // first of the tag, in point order) and triangles are renumbered. Then
    // triangles naming a vertex twice are removed with the vertices only they
    // used; the kept triangles end with tag 0. Always 0. out must not be mesh.
    int WeldPointsByTag(CObjTriMesh& mesh, uint8_t weld, CObjTriMesh& out);

    // Removes the triangles whose edges are all shorter than `length` (mm):
    // out = mesh, every triangle tagged 1, CollapseSmallTriangles with the
    // squared length (logged as "Triangles having short edges: %d\n"), then
    // the collapsed triangles and the neighbours the collapses left naming a
    // vertex twice are removed with the vertices only they used. The kept
    // triangles keep the tags the collapse left (1 or 2). out may be mesh. A
    // mesh with a corner outside its points is copied unchanged.
    void RemoveShortEdgeTriangles(CObjTriMesh& mesh, CObjTriMesh& out, float length);
    // Commands on the selected meshes; each result takes its source's display
    // mode and enters the document with status "Cleaned" ("Warped" for
    // skinny triangles), the source kept or replaced as the dialog says.
    // Asks "Remove Degenerate Tris" (ratio 0.1, angle 150 degrees).
    void RemoveDegenerateTrianglesCommand(const std::vector<CORVAObject*>& objects);
    // Asks "Correct Fold-Overs" (90 degrees).
    void CorrectFoldOversCommand(const std::vector<CORVAObject*>& objects);
    // Asks "Remove Skinny Triangles" (edge length 0.7 times each mesh's
    // average edge length; the altitude is asked for but not used). A
    // length <= 0 is refused with a message.
    void RemoveSkinnyTrianglesCommand(const std::vector<CORVAObject*>& objects);

    // ---- triangle collapse and point insertion (CORVAMeshFunc_Collapse.cpp) ----------
    // Work directly on the vectors and the vertex-triangle lists of the mesh's
    // adjacency (built when missing); the lists are not updated by the edits.
    // Collapsed triangles get tag -1 and stay in the vectors for the caller to
    // remove; their neighbours keep the now repeated vertex index. Lengths are
    // compared squared: an edge is short when its squared length is below the
    // squared limit (mm²).

    // In index order, every triangle tagged 1: collapsed to its incentre when
    // all three edges are short (counted), tagged 2 when none is. A vertex
    // merged away by one collapse is followed in later ones, so a run of
    // neighbouring collapses closes up instead of tearing the surface. The
    // number collapsed; 0 for a mesh with a corner outside its points.
    int CollapseSmallTriangles(CObjTriMesh& mesh, float squaredLimit);
    // Moves the first corner to the incircle centre (the centroid where an
    // edge or a height is below 1e-4 mm), names it instead of the other two in
    // their listed triangles and tags the triangle -1.
    void CollapseTriangleToIncentre(CObjTriMesh& mesh, CORVAMeshTri& triangle);
    // Edge slot k (0, 1, 2): its start vertex moves to the midpoint and
    // replaces the end vertex in that vertex's listed triangles; the triangle
    // gets tag -1. Nothing happens for another slot.
    void CollapseEdgeToMidpoint(CObjTriMesh& mesh, CORVAMeshTri& triangle, int slot);
    // 0, 1 or 2 for the short edge found first (0-1, then 1-2, then 2-0), 3
    // when all three are short, -1 when none is.
    int ClassifyShortEdges(const float* p0, const float* p1, const float* p2, float squaredLimit) const;
    // out = mesh with each point inserted into the triangle nearest to it
    // (within 5 average edge lengths) by splitting that triangle into three
    // about the point moved strictly inside it (barycentric weights clamped
    // to [0.1, 0.9], the second and third scaled down together to a sum of
    // 0.9). A later point over an already split triangle splits the part
    // it lies in. New vertices and triangles take the triangle's normal,
    // tag 0. 0; -1, out untouched, when a point has no triangle near it or
    // the mesh a corner outside its points. out may be mesh.
    int InsertPointsBySplitting(CObjTriMesh& mesh, CObjTriMesh& out, const std::vector<CORVAPt>& points);

    // ---- simple solids (CORVAMeshFunc_Solids.cpp) -----------------------------------
    // The output is emptied first. Each returns 0, or -1 with the output empty
    // for a radius that is not a positive finite number, a non-finite centre or
    // end point, or more than MaxSphereSubdivisions steps.

    // Most subdivision steps a sphere accepts (20 · 4^10 triangles).
    static constexpr int MaxSphereSubdivisions = 10;

    // Closed sphere about centre: an icosahedron subdivided `subdivisions`
    // times (none for a count <= 0), 10 · 4^k + 2 points and 20 · 4^k
    // triangles, every point at radius from the centre, oriented outwards.
    // Adjacency, normals and bounding box built.
    int CreateIcosphere(const float* centre, float radius, int32_t subdivisions, CObjTriMesh& mesh);
    // The upper half (z >= centre z) of a sphere of max(subdivisions, 2) steps
    // turned so that a vertex sits at the pole and a ring of vertices on the
    // equator: open along that ring. Radial normals, bounding box; no adjacency.
    int CreateHemisphere(const float* centre, float radius, int32_t subdivisions, CObjTriMesh& mesh);
    // Closed capsule: a cylinder of radius from first to second with a
    // hemispherical cap (4 steps) about each end point; the cylinder is cut
    // into bands about as high as the rims' edges are long. Coincident end
    // points give a closed sphere of the radius (4 steps) about them.
    // Normals built; no adjacency.
    int CreateRoundedRod(const float* first, const float* second, float radius, CObjTriMesh& mesh);

    // ---- sampling (CORVAMeshFunc_Sampling.cpp) ---------------------------------------
    // Random draws come from the program's own generator (CORVARandom), seeded
    // with the vertex count on every call, so the same mesh gives the same
    // samples on every machine.

    // Appends area-weighted random surface points to cloud until it holds
    // count points: position and normal interpolated over the triangle
    // (normal normalised, zero where the vertex normals cancel), default
    // colour, tag of the triangle. The first triangle visited takes at least
    // one point while the cloud is empty; the last takes the rest. Then sets
    // the normals flag and the bounding box. A count at or below the cloud's
    // size, a mesh without triangles or with a corner outside its points
    // adds nothing.
    void SampleSurfaceRandom(const CObjTriMesh& mesh, CObjPtCloud& cloud, int count);

    // Samples about `resolution` apart: about three random points per
    // (resolution / 1.1)² of surface (at most MaxRandomSamples), thinned by
    // space sampling at resolution / 1.1 with the mean normal of the points
    // each sample absorbs. Marks the cloud as having normals. 0; -1, cloud
    // untouched, for a resolution that is not a positive finite number.
    int SampleMeshToCloud(const CObjTriMesh& mesh, float resolution, CObjPtCloud& cloud);
    // 2.5 random points per resolution² of surface, thinned by the
    // normal-aware space sampling at resolution (neighbours whose normal has
    // at least normalLimit dot product with the seed's; the sampler sets the
    // normals flag). 0; -1, cloud untouched, for a resolution that is not a
    // positive finite number.
    int SampleMeshToCloudNormalAware(const CObjTriMesh& mesh, float resolution, CObjPtCloud& cloud, float normalLimit);
    // Appends copies (position, normal, colour; tag = vertex index) of a
    // maximal set of vertices no two of which share an edge, picked from
    // vertex 0 on and spread depth first over the surface. Builds the
    // adjacency when missing; the mesh's point tags are restored. Computes the
    // cloud's bounding box. A mesh with a corner outside its points adds nothing.
    void SampleMeshUmbrella(CObjTriMesh& mesh, CObjPtCloud& cloud);

    // Upper limit of the random points that SampleMeshToCloud draws.
    static constexpr int MaxRandomSamples = 2000000;

    // Commands on the selected meshes: one new cloud per mesh, added with the
    // mesh as source and the mesh kept or replaced as "Keep old data" says
    // (its check preset from the "KOD" setting); Cancel changes nothing.
    // "Make Dense Pointcloud": SampleSurfaceRandom with the number asked
    // (default 1000; below 1 no points), status "Densed".
    void MakeDensePointcloudCommand(const std::vector<CORVAObject*>& objects);
    // "Sample Mesh": SampleMeshToCloud at the resolution asked (preset with the
    // cloud-export resolution "CldExpRes" of section "QRX", default 0.24 mm),
    // status "Sampled". A resolution that is not a positive number is refused
    // with a message and changes nothing.
    void SampleMeshCommand(const std::vector<CORVAObject*>& objects);
    // "Sample Mesh Umbrella": SampleMeshUmbrella after the keep-old-data
    // question, status "Sampled".
    void SampleMeshUmbrellaCommand(const std::vector<CORVAObject*>& objects);
    // Refusal of SampleMeshCommand.
    static constexpr const char* BadResolutionMessage = "Please enter a resolution greater than 0 mm!";
    // ---- clipping and point insertion (CORVAMeshFunc_Clipping.cpp) --------------------
    // Plane (planePoint, planeNormal), the normal of unit length; the positive
    // side is the one the normal points to, signed distance (p - q)·n.

    // out = the part of mesh on the positive side (distance >= 0): triangles
    // wholly there stay, those wholly at or below the plane go, crossed ones
    // are replaced by one or two triangles of the same orientation. Each cut
    // edge gets one cut point (zero normal, default colour, tag 0) shared by
    // the triangles on both sides, so a closed mesh stays closed along the
    // cut apart from the new rim. Triangles tagged -1 (deletion marks) are
    // not copied. Kept triangles and points keep their order and tags, new
    // triangles (tag 0) and cut points follow; box, adjacency and normals
    // rebuilt. Builds the mesh's adjacency. out may be mesh. 0; -1, out
    // untouched, for a mesh with a corner outside its points.
    int ClipWithPlane(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal, CObjTriMesh& out);
    // out = mesh without every triangle that has a corner at or below the
    // plane and the points only they used; the points' tags in out are their
    // indices in mesh. Box, adjacency and normals rebuilt. out may be mesh. 0;
    // -1, out untouched, for a mesh with a corner outside its points.
    int RemoveTrianglesBelowPlane(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                  CObjTriMesh& out);
    // Inserts each cloud point, whose tag names the triangle of the mesh that
    // holds it, as a new vertex: the triangle it lies in (descending through
    // earlier splits of that triangle) becomes three. Afterwards every
    // triangle from a split carries the index of the initial triangle as tag
    // and the first piece of each split triangle takes its place; the others
    // follow the initial triangles. Points whose tag names no initial
    // triangle are passed over. Drops adjacency, grid, cached edge lengths and
    // the centre; normals are not recomputed.
    void InsertPointsIntoMesh(CObjTriMesh& mesh, const CObjPtCloud& cloud);
    // Projects the cloud along direction onto the mesh (rays from 100
    // direction lengths behind each point, through the mesh grid at the
    // average edge length; the bounding box must be current) and inserts the
    // hits into a copy of mesh in out. 0; -1, out untouched, when nothing hits.
    int InsertProjectedPointsIntoMesh(CObjTriMesh& mesh, const float* direction, const CObjPtCloud& cloud,
                                      CObjTriMesh& out);
    // ((first - origin) × (second - origin))·direction > 0.
    bool IsOrientedAlong(const float* first, const float* origin, const float* second, const float* direction) const;
    // Crossings of the edges of meshA with the triangles of meshB (through B's
    // grid at B's average edge length; B's triangle tags end 0); triangles of B
    // that share a vertex index with the edge are not tested, as for a mesh and
    // a copy of it. With a cloud the crossings are appended and their number
    // returned; without one, 1 at the first crossing, else 0. Boxes (as cached)
    // apart: 0 with neither mesh touched. -1 for a mesh with a corner outside
    // its points.
    int IntersectMeshes(CObjTriMesh& meshA, CObjTriMesh& meshB, CObjPtCloud* cloud);
    // TraceCurveBySections on the mesh; on success out becomes the (empty)
    // mesh the tracing leaves untouched. 0; -1, out untouched, on failure.
    int TraceCurveOnMeshBySections(CObjTriMesh& mesh, CObjTriMesh& out, const CObjPtCloud& curve);
    // Walls from the longest boundary loop down (or up) to height z: for each
    // open edge a -> b two new points (a.x, a.y, z), (b.x, b.y, z) and two
    // triangles oriented with the edge's triangle. Box computed; adjacency and
    // grid dropped; normals not recomputed. 0; -1 without a boundary.
    int ExtrudeBorderToZ(CObjTriMesh& mesh, float z);
    // Command "Clip Mesh": asks for the plane (point (0, 0, 0), normal
    // (0, 0, 1)); on OK with a non-zero normal every selected mesh is replaced
    // by its clipped copy (status "Clipped") in one undo step "Clip Mesh".
    // Cancel or a zero normal change nothing.
    void ClipMeshCommand(const std::vector<CORVAObject*>& objects);
    // ---- segmentation of clouds by mesh patches (CORVAMeshFunc_Segmentation.cpp) ---------
    // "Segmentation Using Patches": asks for the search radius (1.5 average
    // point distances) and "Keep old data", then gives every indexed cloud
    // (CObjPointCloud) of `clouds` one new cloud per patch mesh of `patches`
    // that holds the points whose nearest patch triangle lies within the
    // radius (status "Splitted", named and drawn like its patch); points
    // farther from every patch go nowhere. Without "Keep old data" the clouds
    // leave the document into the undo step "Segmentation". Progress in per
    // mille per cloud; Escape does not stop it. Objects of other kinds are
    // passed over (a patch that is not a mesh collects nothing).
    void SegmentationUsingPatchesCommand(const std::vector<CORVAObject*>& patches,
                                         const std::vector<CORVAObject*>& clouds);
    // ---- boundary loops, small holes and self-intersections ---------------------------
    // (CORVAMeshFunc_Holes.cpp, CORVAMeshFunc_SelfIntersections.cpp)
    // A hole loop is a cloud of CORVAMeshBoundaries::GetBoundaryClouds: points in
    // the direction of the open edges, each tagged with the edge code of the open
    // edge that leaves its vertex. New triangles have tag 0 and the unit normal
    // of their corners, and run each rim edge against the direction in which the
    // triangle beside the hole runs it, so the orientation stays consistent.

    // Appends one loop per boundary loop (CORVAMeshBoundaries::GetBoundaryClouds);
    // maxPoints > 0 leaves out longer loops. The number appended; -1 for an
    // invalid mesh.
    int GetMeshBoundaries(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& outClouds, int maxPoints);
    // The loop of most points (the first on a tie) into outCloud; 0, or -1 with
    // outCloud untouched when the mesh has no boundary.
    int GetLongestMeshBoundary(CObjTriMesh& mesh, CObjPtCloud& outCloud);
    // triangles gets, per loop edge i (point i to point i + 1), the first
    // triangle that holds the edge (-1 for none). Returns the number of pairs
    // of loop edges that lie in the same triangle: 3 for the rim of a lone
    // triangle, 0 for a hole between three different triangles.
    int CountSharedHoleTriangles(CObjTriMesh& mesh, const CObjPtCloud& loop, std::vector<int32_t>& triangles);
    // Appends the triangle that closes a loop of three points. 0; -1, nothing
    // appended, when the loop has not three points or a tag is not an edge
    // code of the mesh.
    int CloseThreeSidedHole(CObjTriMesh& mesh, const CObjPtCloud& loop, std::vector<CORVAMeshTri>& newTriangles);
    // Appends the two triangles that close a loop of four points across the
    // diagonal ChooseFourSidedHoleDiagonal picks. 0; -1 as above.
    int CloseFourSidedHole(CObjTriMesh& mesh, const CObjPtCloud& loop, std::vector<CORVAMeshTri>& newTriangles);
    // 0 for the diagonal from loop point 0 to 2, 1 for the one from 1 to 3:
    // never a diagonal that is already an edge of two triangles, else the
    // shorter, and (1, 3) on equal lengths. -1 for a loop that does not fit.
    int ChooseFourSidedHoleDiagonal(CObjTriMesh& mesh, const CObjPtCloud& loop);
    // For edge slot k of triangle t: false when the edge is open or the
    // triangle across it has the higher index; else true with the table entry
    // (3 per triangle) of the same edge in that neighbour, so that a numbering
    // of edges takes each shared edge's number from its lower triangle.
    bool GetSharedEdgeValue(CObjTriMesh& mesh, int t, int k, const std::vector<int32_t>& edgeTable, int32_t& outValue);
    // The crossing of the segment with the plane, or the segment start when
    // they do not meet.
    void SegmentPlanePoint(const float* start, const float* end, const float* planePoint, const float* planeNormal,
                           float* outPoint) const;
    // Older form of "Get Mesh Boundaries": the loops of every selected mesh
    // as closed polylines in colour 255 (CORVAMeshBoundaries::GetMeshBoundariesCommand).
    void GetMeshBoundariesCommand(const std::vector<CORVAObject*>& objects);

    // Closes in place every hole of three edges that lie in fewer than three
    // triangles together and every hole of four edges that lie in at least
    // three, so the rim of a lone triangle or of a two-triangle quad stays
    // open. A mesh of exactly three triangles is left as it is. Drops the
    // mesh's adjacency and grid when it added triangles.
    void FillSmallHoles(CObjTriMesh& mesh);
    // Command "Fill Small Holes": asks keep-old-data first (Cancel changes
    // nothing); every selected mesh is replaced by a filled copy ("Filled").
    void FillSmallHolesCommand(const std::vector<CORVAObject*>& objects);

    // Every place where an edge of the mesh passes through one of its
    // triangles that uses neither end of the edge; each edge shared by two
    // triangles is tested once (from the triangle in which it runs from the
    // lower to the higher vertex index), open edges always. Uses the mesh's
    // grid at the average edge length (its bounding box must be current) and
    // its adjacency, on all processors.
    // Without a cloud: 1 as soon as one crossing is found, else 0. With one:
    // appends one point per crossing (normal 0, default colour, tag = edge
    // code of the crossing edge) in triangle order, whatever the thread
    // count, logs one line per crossing as one block, and returns the
    // cloud's point count. -1, cloud untouched, when the search failed (an
    // invalid mesh, or an error inside the parallel loop).
    int FindSelfIntersections(CObjTriMesh& mesh, CObjPtCloud* outCloud);

    // ---- offset curves on meshes (CORVAMeshFunc_CurveOffset.cpp) ---------------------
    // A curve is a CObjPtCloud whose points are in curve order; the offset
    // members treat it as closed. A point of a curve on a mesh carries in its
    // tag the edge code (3·t + k) of the mesh edge it lies on. Offsets in mm.
    // Offset value of a point p: v = s·d(p) - offset, d the distance to the
    // curve, s = -1 on the left side of the curve (side 1), else +1; a value
    // nearer zero than the margin (1 % of |offset| here, 1 % of the shortest
    // mesh edge for the distance field) is moved out to it, 0 counting as
    // positive, so that the zero line never passes through a vertex. Left and
    // right: of the curve's direction, seen from the side the triangle
    // normals point to.

    // Side-table entries of the offset trace (one per mesh vertex).
    static constexpr int32_t CurveSideNone = 0;   // not next to the curve
    static constexpr int32_t CurveSideLeft = 1;
    static constexpr int32_t CurveSideRight = 2;
    static constexpr int32_t CurveSideValueKnown = 3;   // value table entry computed

    // The offset value of the point; sideFlag CurveSideLeft negates the distance.
    float GetOffsetValue(const float* point, int sideFlag, float offset, const CObjPtCloud& curve);
    // Values the triangle's corners whose side entry is not 3 (the entry then
    // becomes 3), takes the first edge slot other than inOutSlot (-1: none
    // skipped) whose ends lie on different sides of zero, halves it while its
    // piece is longer than 2 mm (midpoints valued with s = +1), and writes the
    // linear zero crossing of the last piece; inOutSlot becomes that slot. 0;
    // -1 (outputs untouched) when no other edge is crossed, or when the
    // triangle or the tables do not fit the mesh.
    int FindOffsetCrossingInTriangle(const CObjPtCloud& curve, float offset, CObjTriMesh& mesh, int triangle,
                                     std::vector<float>& values, std::vector<int32_t>& sides, int& inOutSlot,
                                     float* outPoint);
    // CurveSideRight or CurveSideLeft for the side of the curve the point lies
    // on, judged with the normal of the mesh triangle nearest to the point's
    // foot on the curve; -1 when no triangle lies within 5·|offset| of that foot
    // or the curve has fewer than two points. Uses the mesh's grid (built at
    // three average edge lengths when missing; the bounding box must be current).
    int GetSideOfCurve(const float* point, float offset, CObjTriMesh& mesh, const CObjPtCloud& curve);
    // Appends to out the hits of the curve points from a towards b (wrapping;
    // b itself only with includeEnd 1), each cast both ways along the normal
    // blended from normal(a) to normal(b); hits farther than 2 mm away and
    // misses are dropped. Hits: normal 0, default colour, tag 0. Uses the
    // mesh's grid as GetSideOfCurve does. Indices outside the curve add nothing.
    void ProjectCurveRunAlongNormals(CObjTriMesh& mesh, const CObjPtCloud& curve, int a, int b, uint8_t includeEnd,
                                     CObjPtCloud& out);
    // The offset of the curve traced triangle by triangle on its right side.
    // onMesh 1: the curve lies on the mesh and its tags are edge codes, each
    // checked against the mesh (one outside it fails the call); otherwise it
    // is laid onto the mesh first (ProjectCurveOntoMesh, 5·offset at most). The
    // trace's points carry the codes of the edges they lie on, run in the
    // input's direction and are appended to out. Seeds and side checks draw
    // from CORVARandom seeded with the curve's point count. Builds the mesh's
    // grid (3 average edge lengths) and adjacency; the triangle tags end as
    // visit marks (0, 1). A trace counts only when it closes at its seed: one
    // that reaches the border or runs into an earlier trace is dropped. 0 with
    // the curve appended; -1, out untouched, for fewer than three points, a
    // tag outside the mesh, a failed projection, no seed, a failed step, or
    // when no trace closed on the right side.
    int OffsetPolylineOnMesh(const CObjPtCloud& curve, uint8_t onMesh, CObjTriMesh& mesh, float offset,
                             CObjPtCloud& out);
    // The zero lines of the distance field (distance to the curve minus the
    // offset) over the mesh's vertices, computed in parallel (the same for any
    // thread count); vertices farther than 1.1·(offset + their longest edge)
    // from the curve stay unvalued (0) and their triangles give no line.
    // first gets the longest line, second the longest of the others (emptied
    // when there is only one); points tagged with edge codes, the region
    // farther than the offset on their left; a closed line ends with its first
    // point's crossing again; a line that ends at the border is whole. values
    // (optional) gets one value per vertex once the field is computed. onMesh
    // as above, without the tag check (the tags are not read). Builds the
    // adjacency. 0; -1, first and second untouched, for fewer than three
    // points, a failed projection or no crossed triangle.
    int OffsetCurveOnMeshByDistance(const CObjPtCloud& curve, uint8_t onMesh, CObjTriMesh& mesh, float offset,
                                    CObjPtCloud& first, CObjPtCloud& second, std::vector<float>* values);

    // Lays a curve onto a mesh (CORVAClipMesh::ProjectPolylineOntoMesh with
    // foot points within maxDistance): out gets the chain of points on mesh
    // edges, each tagged with the edge code of the edge it lies on. Every
    // triangle tag of the mesh is overwritten. 0 on success, else -1.
    int ProjectCurveOntoMesh(const CObjPtCloud& curve, uint8_t closed, CObjTriMesh& mesh, CObjPtCloud& out,
                             float maxDistance);

    // "Offset Polyline On Mesh": asks for the offset (1.0 mm, keep-old-data
    // on), then offsets every curve of the list on the mesh (curves already
    // on it) into a new curve "Offset" with the curve as source. A curve that
    // fails adds nothing. Nothing happens without a mesh; Cancel changes nothing.
    void OffsetPolylineOnMeshCommand(const std::vector<CORVAObject*>& curves, CORVAObject* mesh);

    // ---- intersecting and fitting curves on meshes (CORVAMeshFunc_CurveFit.cpp) -----

    // Crossings of the polyline's segments (closed: also the last point back
    // to the first) with the mesh, through its grid at the average edge
    // length. With out: every crossing appended (position only) and their
    // number returned; without: 1 at the first crossing, else 0. 0 below 3
    // points (closed) or 2 (open). The mesh's triangle tags are restored.
    int IntersectMeshWithLines(CObjTriMesh& mesh, const CObjPtCloud& polyline, uint8_t closed, CObjPtCloud* out);
    // A smooth curve through the curve's points laid onto the mesh: the points
    // are interpolated with their chord tangents about `tolerance` mm apart,
    // and the runs between the dense points nearest to the curve points that
    // lie within 1 mm of the mesh are cast onto it along the blended mesh
    // normals (ProjectCurveRunAlongNormals). 0; -1 when nothing reached the
    // mesh (out then empty of new points).
    int FitSplinecurveOnMesh(const CObjPtCloud& curve, CObjTriMesh& mesh, float tolerance, uint8_t closed,
                             CObjPtCloud& out);
    // "Intersect Mesh with Lines": after the keep-old-data question every
    // line of the list that crosses the mesh gives a cloud of its crossings
    // ("Intersection", shown as points) with the line as source.
    void IntersectMeshWithLinesCommand(const std::vector<CORVAObject*>& lines, CORVAObject* mesh);
    // "Fit Splinecurve": after the keep-old-data question (preset on) the
    // closed curve through the points fitted onto the mesh ("Fitted Curve",
    // yellow closed tube) with the points as source; a failure shows
    // FitSplinecurveFailedMessage and adds nothing.
    void FitSplinecurveCommand(CORVAObject* curve, CORVAObject* mesh);
    static constexpr const char* FitSplinecurveFailedMessage = "Error fitting splinecurve!";

    // ---- contact plane (CORVAMeshFunc_Contact.cpp) ------------------------------------
    // A plane is a point and a unit normal; heights are signed distances
    // (p - point)·normal. Contact points are copies of vertex positions
    // (normal 0, default colour, tag 0).

    // Fits a plane to 1000 random surface samples (put into samples) and turns
    // its normal to the side that most ray probes from outside confirm (probes
    // from 2 box diagonals along the normal, through the grid at the average
    // edge length; misses count for neither side). Logs "failed = %d, pos =
    // %d, neg = %d, tot = %d\n". outCentre (optional) gets the fit's centre.
    // 0; -1 when the fit fails.
    int FitOrientedSamplePlane(CObjTriMesh& mesh, CObjPtCloud& samples, float* outNormal, float* outCentre = nullptr);
    // The vertex (other than the two excluded, -1 = none) that the plane
    // through pivot with the given normal meets first while it turns about
    // the unit axis, the angle (radians) in outAngle; the first of equal
    // angles. A vertex in the plane counts as below it: on the side the
    // plane dips towards it touches at angle 0, on the other only after the
    // half turn. Vertices on the axis never decide (they touch at any angle).
    // -1 (angle untouched) when no vertex is left.
    int FindFirstTippingContact(const CObjTriMesh& mesh, int excludedA, int excludedB, const float* pivot,
                                const float* normal, const float* axis, float& outAngle);
    // Lowers the plane (planePoint, startNormal) onto the vertices: the
    // highest vertex first, then two tipping steps towards planePoint. Appends
    // the three contacts to out, writes the final normal and returns the
    // shortest side of the contact triangle. Reads only the mesh, so several
    // calls may run at once on separate outputs. With fewer than three
    // vertices nothing is appended and the result is -1.
    float TipPlaneOntoMesh(const CObjTriMesh& mesh, const float* planePoint, const float* startNormal, CObjPtCloud& out,
                           float* outNormal);
    // Moves the ends of every contact edge shorter than minLength apart to
    // the vertices nearest the points minLength apart about its midpoint
    // (logs "Corrected edge %d,%d\n"), then sets inOutNormal to the contact
    // triangle's unit normal on the side of the old one. A cloud of any
    // other size than 3 leaves everything unchanged.
    void WidenContactTriangle(CObjTriMesh& mesh, CObjPtCloud& contacts, float minLength, float* inOutNormal);
    // Three-point contact of the mesh with a supporting plane: the best of
    // 101 start directions about the sample plane's normal (longest shortest
    // contact edge, the lowest direction on a tie), the contacts widened to
    // threshold when no direction exceeds it. plane (optional) gets centre
    // (the first contact), normal, angle and side lengths of the vertices'
    // minimum-area rectangle. 0; -1 (out and normal untouched) when the
    // sample plane cannot be fitted or the parallel search failed.
    int ComputeContactPoints(CObjTriMesh& mesh, float threshold, CObjPtCloud& out, float* inOutNormal,
                             CObjPlane* plane);
    // "Contact Points": a cloud "Contact Points" and a plane "Contact Plane"
    // per selected mesh (sources kept), in one undo step.
    void ContactPointsCommand(const std::vector<CORVAObject*>& objects);
    // Directions the contact search tries and its minimum contact edge (mm).
    static constexpr int ContactDirections = 101;
    static constexpr float ContactThreshold = 0.5f;

    // ---- cone meshing, sharp edges and box splitting (CORVAMeshFunc_Periphery.cpp) -----

    // Appends to out the mantle of the truncated cone from start (radius
    // startRadius) to end (endRadius): circles about spacing apart along the
    // axis and around (at least 7 points; a radius up to 0.001 mm is one
    // point on the axis), bands between them and a seam per band; with close
    // the two ends are filled. Logs "%d circles: %d surface tris, %d base
    // tris\n". 0; -1 for a spacing that is not a positive finite number or
    // a failed band.
    int MeshPolylines(const float* start, float startRadius, const float* end, float endRadius, float spacing,
                      uint8_t close, CObjTriMesh& out);
    // Traces the edges whose triangles' normals differ by at least angle
    // radians into curves (new clouds appended to curves, point tags vertex
    // indices, closed curves with draw flag 2). Vertex tags end 0 on traced
    // vertices. 0; -1 for a mesh with a corner outside its points.
    int FindSharpEdges(CObjTriMesh& mesh, float angle, std::vector<CObjPtCloud*>& curves);
    // One curve from startVertex along marked edges (marks: one byte per
    // edge code) over vertices tagged 1.
    void TraceSharpEdge(CObjTriMesh& mesh, int startVertex, const std::vector<uint8_t>& marks, CObjPtCloud& curve);
    // "Sharp Edges": asks the angle (degrees, default 90); every curve of
    // every selected mesh becomes a new polyline "Edge %d".
    void SharpEdgesCommand(const std::vector<CORVAObject*>& objects);
    // "Split Box": the first mesh of the document without its inner walls and
    // floor (border edges of 3 mm and more fanned into 1.5 mm pieces) and,
    // replacing the mesh, the walls and floor.
    void SplitBoxCommand();

    // ---- concave-area removal (CORVAMeshFunc_Concave.cpp) -----------------------------
    // Regions: selected triangles (pointers into the mesh's vector; repeats
    // allowed). Around nested calls that log much the monitor's logging is off.
    static constexpr int MinRegionTriangles = 100;

    // rest = the mesh without the regions; regions gets one new mesh (the
    // caller's) per edge-connected region of at least MinRegionTriangles
    // triangles, after the triangles at the mesh's border left the selection
    // and every outside part but the largest joined it. The number of regions;
    // -1 (progress 0 when there is no outside part) when none is left.
    int SplitRegionParts(CObjTriMesh& mesh, const std::vector<CORVAMeshTri*>& selection, CObjTriMesh& rest,
                         std::vector<CObjTriMesh*>& regions);
    // out = patch offset by `offset` mm at cell size resolution (the volume
    // library's offset, installed through mesh/topology/RegionOffset.h), every hole
    // but the largest filled. border is not read. 0; -1 when the offset fails
    // or leaves no border.
    int OffsetRegionPatch(CObjTriMesh& patch, const CObjPtCloud* border, float resolution, float offset,
                          CObjTriMesh& out);
    // Cuts the cover back 4 mm from border (a border loop of mesh), inverts
    // it, stitches its longest border to border and fairs the seam. 0 or -1
    // (mesh and cover in their intermediate state).
    int StitchPatchIntoMesh(CObjTriMesh& mesh, CObjPtCloud& border, CObjTriMesh& cover);
    // The first cloud with a point within radius of the mesh's longest
    // boundary loop, or null.
    CObjPtCloud* FindCloudNearMeshBoundary(const std::vector<CObjPtCloud*>& clouds, float radius, CObjTriMesh& mesh);
    // values[i] = smoothstep of vertex i's distance to the cloud within
    // radius, scaled by values[0]; then 5 one-ring averaging passes. An empty
    // vector stays empty; one of another size than the vertex count is left
    // as it is.
    void ComputeSmoothPatchWeights(CObjTriMesh& mesh, CObjPtCloud& cloud, float radius, std::vector<float>& values);
    // result = mesh with every selected region replaced by its closing (+3,
    // +3 at three average edge lengths, -6 at one) stitched into the hole.
    // Progress 50, 100, steps per offset, 1000, then 0. 0 or -1.
    int RemoveConcaveAreas(CObjTriMesh& mesh, const std::vector<CORVAMeshTri*>& selection, CObjTriMesh& result);
    // The selection is the mesh triangles nearest (within 0.1 mm) to the
    // centroids of selectionMesh's triangles.
    int RemoveConcaveAreasBySelectionMesh(CObjTriMesh& mesh, CObjTriMesh& selectionMesh, CObjTriMesh& result);
    // "Remove Concave Areas" on the mesh with the selection from the second mesh.
    void RemoveConcaveAreasCommand(CORVAObject* mesh, CORVAObject* selectionMesh);
    static constexpr const char* RemoveConcaveAreasFailedMessage = "Error removing concave areas!";

protected:
    // Fills the scratch mesh with the grid's cut triangles (tags = source indices) and its
    // adjacency; false, scratch mesh empty, when there are none.
    bool CutSubMeshByGrid(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal, float radius);

    // Work lists that members empty before use: triangles (near a plane,
    // around a vertex), a mesh (sub-mesh near a plane) and integers (saved tags).
    std::vector<CORVAMeshTri*> m_vScratchTriangles;
    CObjTriMesh m_ScratchMesh;
    std::vector<int32_t> m_vScratchInts;
};
