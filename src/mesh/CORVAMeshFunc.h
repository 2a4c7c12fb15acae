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
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"

class CORVAMeshTri;
class CORVAPoint;
class CObjPtCloud;
class CObjPointCloud;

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
    // so a triangle that merely touches the plane from the negative side is left out. They
    // leave the grid's triangle tags 0. As IntersectWithPlane; tags refer to the full mesh.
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
    // Numbers the fans of vertex v (triangles: v's triangles in ascending
    // order) 0, 1, 2, ... in fanTable (one entry per triangle of the mesh)
    // and appends a moved copy of v to newVertices for each fan after the
    // first. The number of fans; -1 when the adjacency or the table does not
    // fit the mesh.
    int SplitVertexFans(CObjTriMesh& mesh, int v, const std::vector<CORVAMeshTri*>& triangles,
                        std::vector<int32_t>& fanTable, std::vector<CORVAPt>& newVertices);
    // Commands on the selected objects; results enter the document in place
    // of their sources (status "Cleaned", or "Filtered" for small parts).
    void ClearSingleVertexConnectionsCommand(const std::vector<CORVAObject*>& objects);
    void RemoveCollapsedTrianglesCommand(const std::vector<CORVAObject*>& objects);
    // Asks for the minimum size ("Remove Small Parts", default 1000) and the
    // keep-old-data choice first; Cancel changes nothing.
    void RemoveSmallPartsCommand(const std::vector<CORVAObject*>& objects);

    // ---- degenerate and folded triangles (CORVAMeshFunc_Degenerate.cpp) -----------------
    // Collapses needles (an edge shorter than ratio times another edge of its
    // triangle, when the link test allows; skipped for ratio <= 0) and flips
    // the first edge of caps (an angle at the third corner of at least
    // maxAngle radians; skipped for maxAngle <= 0) in a half-edge structure.
    // When something changed, out is emptied and rewritten from the structure
    // with box, adjacency and normals; otherwise out becomes an exact copy of
    // the input. 0; -1 when a pass reports a negative count. out must not be
    // the input.
    int RemoveNeedlesAndCaps(CObjTriMesh& mesh, float ratio, float maxAngle, CObjTriMesh& out);
    // Repeated half-edge fold-over repair of interior triangles, then
    // RemoveFoldedBorderTriangles; out gets box, adjacency and normals.
    // When the repair flipped nothing the border pass reads the input, whose
    // triangle tags end at 0 and -1. 0; -1 when the repair reports a
    // negative count. out must not be the input.
    int CorrectFoldOvers(CObjTriMesh& mesh, float maxAngle, CObjTriMesh& out);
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
