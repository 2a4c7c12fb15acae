#pragma once
// Laying curves onto triangle meshes and cutting meshes along them.
//
// A projection turns a polyline near a mesh into a chain of edge points:
// points exactly on mesh edges, each tagged with the edge identifier
// 3 · triangle + slot (slot k runs from corner k to corner (k + 1) mod 3; the
// same edge seen from the neighbouring triangle has another identifier), and
// ordered so that every two consecutive points lie in one common triangle.
// The clip splits every triangle the chain crosses and divides the mesh by
// growing a region from the left of the cut: for a closed curve running
// counter-clockwise seen from the side the triangle normals face, the inner
// mesh is the enclosed patch.
//
// A stack object of one operation (one object may run several projections
// one after the other). User-interface thread only.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshEdges;
class CORVAMeshTri;
class CORVAObject;
class CORVAPt;

class CORVAClipMesh : public CORVABase {
public:
    CORVAClipMesh();
    ~CORVAClipMesh() override;

    // ---- projection (CORVAClipMesh_Projection.cpp) -----

    // Appends the chain of edge points of curve (at least 2 points) on mesh to
    // out. searchRadius >= 0: foot points by nearest point within that
    // distance; < 0: by rays along the curve points' normals. closed joins the
    // last foot point back to the first. Every triangle tag of the mesh is
    // overwritten. 0 on success, -1 on failure.
    int ProjectPolylineOntoMesh(const CObjPtCloud& curve, bool closed, CObjTriMesh& mesh, CObjPtCloud& out,
                                float searchRadius);

    // While false, a projection puts the nearest border point of the mesh in
    // front of the first foot point and behind the last one (open curves cut
    // from border to border). True for a new object.
    void SetSkipBorderExtension(bool skip) { m_bSkipBorderExtension = skip; }
    bool GetSkipBorderExtension() const { return m_bSkipBorderExtension; }

    // The steps of a projection, in the order it runs them. They need the
    // mesh's grid (cells of 3 average edge lengths) and adjacency, which the
    // projection builds first.
    //
    // Foot points (tag 3 · triangle, colour 0xD0D0C0): the nearest point
    // within searchRadius, moved 0.001 toward its triangle's centroid (the
    // centroid when closer), with the triangle's normal; curve points
    // without a triangle in reach are skipped. Then ClearFootPoints.
    // -1 when fewer than 2 remain.
    int FindFootPointsInRadius(const CObjPtCloud& curve, CObjTriMesh& mesh, CObjPtCloud& footPoints,
                               float searchRadius);
    // Foot points where the ray along each point's normal, started where the
    // opposite ray leaves the bounding box (its six bounds scaled by 1.1),
    // first meets the mesh, kept only on a triangle facing against the ray;
    // the hit itself with the ray direction as normal. Points with a zero
    // normal are skipped. Then ClearFootPoints; -1 when fewer than 2 remain.
    int FindFootPointsAlongDirection(const CObjPtCloud& curve, CObjTriMesh& mesh, CObjPtCloud& footPoints);
    // Copies raw into footPoints in order without the points whose triangle
    // is negative or already holds an earlier kept point.
    void ClearFootPoints(const CObjPtCloud& raw, CObjPtCloud& footPoints);
    // Puts the border point nearest to the curve's first point in front of
    // footPoints and the one nearest to its last point behind them (tag: the
    // border edge's identifier; kept within 10 % to 90 % of the edge). -1
    // when an end has no triangle within searchRadius or its triangle has no
    // border edge, or three.
    int ExtendToMeshBorder(const CObjPtCloud& curve, CObjTriMesh& mesh, float searchRadius, CObjPtCloud& footPoints);
    // Appends to path the edge points from foot point A to foot point B (not
    // A and B themselves): the shortest successful walk along three cutting
    // planes through A about the line AB, else the edge path finder's path
    // (a gap when it finds none or none is installed). -1 only when the
    // averaged normal of A and B or the plane normal has zero length.
    int FindPathBetweenFootPoints(const CORVAPt& A, const CORVAPt& B, CObjTriMesh& mesh, CObjPtCloud& path);
    // The section of the plane (through A, unit normal planeNormal) from A's
    // triangle into B's, walked forward, then backward: the edge points into
    // out and the walked length, or -1 (out empty) when both walks reach the
    // border, come back to the start, take 1000 steps or grow longer than
    // 5 · |B - A|.
    float WalkPlaneSection(CObjTriMesh& mesh, const CORVAPt& A, const CORVAPt& B, const float* planeNormal,
                           CObjPtCloud& out);
    // One step of a walk: the edge of triangle T (other than entrySlot) that
    // the plane crosses, with the crossing point, its slot and the same
    // edge's slot in the next triangle; in the start triangle (entrySlot -1)
    // the crossing farthest along A→B (forward) or B→A. The next triangle,
    // or -1 at the border or without a crossing.
    int StepAcrossTriangle(const CObjTriMesh& mesh, int T, const float* A, const float* B, const float* planeNormal,
                           float epsilon, int entrySlot, bool forward, float* crossing, int& exitSlot,
                           int& neighbourSlot) const;
    // Counts the chain's visits in the triangle tags (every tag of the mesh
    // is overwritten), cuts out the detours of triangles visited three
    // times or more and appends the rest to out; -1 when fewer than 3 points
    // remain.
    int RemoveTripleIntersections(CObjPtCloud& chain, CObjTriMesh& mesh, CObjPtCloud& out);
    // Marks (tag -1) the chain points between the first and the last visit
    // of triangle T along the shorter way round, keeping the entry and exit
    // points when they lie on different edges of T.
    void RemoveTripleIntersectionsOfTriangle(CObjPtCloud& chain, const CObjTriMesh& mesh, int T);
    // Checks that consecutive chain points share a triangle and that the
    // shared triangles follow each other across edges; holes counts the
    // pairs with a point on a border edge. 0 or -1; changes nothing.
    int CheckPolyline(const CObjPtCloud& chain, const CObjTriMesh& mesh, int& holes) const;

    // ---- clipping (CORVAClipMesh_Clip.cpp) -----

    // Cuts mesh along curve into inner (left of the curve) and outer (all
    // other triangles); projected receives the chain. The mesh keeps its
    // geometry; its triangle tags are all 0 afterwards. Progress between
    // progressFrom and progressTo per cent when both are greater than 0.
    // 0 on success, -1 on failure.
    int ClipMeshWithCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, bool closed, CObjTriMesh& inner,
                          CObjTriMesh& outer, CObjPtCloud& projected, int progressFrom, int progressTo,
                          float searchRadius);
    // While true, a clip makes the inner part alone, with its bounding box
    // but no crease normals, and leaves outer as it was: for a caller that
    // discards the outer part and rebuilds the inner one's tables (a
    // collapse). False for a new object.
    void SetInnerOnly(bool innerOnly) { m_bInnerOnly = innerOnly; }
    bool GetInnerOnly() const { return m_bInnerOnly; }

    // The curve object (point cloud, line or circle; see ConvertCurveObject)
    // clipped with the closed flag of its conversion and progress over the
    // whole bar, which is reset to 0 afterwards. -1 at once for another kind.
    int ClipMeshWithCurveObject(CObjTriMesh& mesh, const CORVAObject& curveObject, float searchRadius,
                                CObjTriMesh& inner, CObjTriMesh& outer, CObjPtCloud& projected);

    // The steps of a clip after the projection, callable on their own (a
    // chain made by other means, tests).
    //
    // Splits a copy of mesh along the chain (edge points tagged with edge
    // identifiers of mesh, in order; closed joins the last to the first) into
    // cutMesh, whose triangles carry the side labels (1 left of the cut, 2
    // right, 0 untouched); the split triangles themselves are left out. Mesh
    // triangle tags end 0, the chain is not changed. A segment whose two
    // points share no triangle, lie on one edge, or meet a triangle split
    // before is skipped; the neighbours across the ends of the split segments
    // close the cut there. 0, or -1 (cutMesh untouched) for a mesh with a
    // corner outside its points.
    int CutMeshAlongCurve(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CObjTriMesh& cutMesh);
    // Grows the region of the labels 1 of cutMesh up to the labels 2: the
    // grown triangles go to inner (in the order of the growth), all others to
    // outer (in index order; not while SetInnerOnly holds), each with only
    // the vertices it uses; both are replaced. cutMesh's triangle labels are
    // scratch. -1, with inner and outer
    // as they were, when the growth reaches more than half of the untouched
    // triangles next to the right side (the cut does not divide the mesh).
    int SplitByRegionGrowing(CObjTriMesh& cutMesh, CObjTriMesh& inner, CObjTriMesh& outer);

    // ---- curve objects (CORVAClipMesh_CurveObjects.cpp) -----

    // The polyline of a curve object with its closed flag: a point cloud
    // (kind 1) gives a copy of its points, closed by IsClosedPolyline; a line
    // (kind 5) its two end points, open; a circle (kind 8) 1000 samples,
    // closed. Every point's normal is the viewing direction of the active
    // view (from the eye into the scene; straight down -z without a view).
    // False, with polyline emptied, for any other kind.
    bool ConvertCurveObject(const CORVAObject& curveObject, CObjPtCloud& polyline, bool& closed) const;
    // ProjectPolylineOntoMesh on the polyline of ConvertCurveObject; -1 for a
    // kind that has none.
    int ProjectCurveObjectOntoMesh(const CORVAObject& curveObject, CObjTriMesh& mesh, float searchRadius,
                                   CObjPtCloud& out);
    // ProjectCurveObjectOntoMesh with the polyline always closed (a point
    // cloud whose ends lie apart is joined back to its start), foot points by
    // the nearest point within maxDistance. 0, or -1 for a kind without a
    // polyline, a negative distance or a failed projection.
    int ProjectCircleOntoMesh(const CORVAObject& curveObject, CObjTriMesh& mesh, float maxDistance, CObjPtCloud& out);
    // True when the first and the last point lie at most 3 L / (n - 1) apart,
    // L the length of the open polyline through the n points. Up to four
    // points always pass (the bound is then at least L); fewer than two never.
    static bool IsClosedPolyline(const CObjPtCloud& cloud);

    // ---- handles and section paths (CORVAClipMesh_Handles.cpp) -----

    // Cuts handles (tunnels) of mesh open. loop: a closed loop of mesh
    // vertices (point tags = vertex indices, consecutive ones joined by an
    // edge). A working copy of the mesh is opened along the loop; each pass
    // searches, from every k-th loop vertex (k = count / 30, at least 1), the
    // shortest vertex path to its copy, opens a copy of the working mesh
    // along the shortest found and searches again from that path's vertices
    // (k = count / 20); a path found there is laid onto the working mesh and
    // onto mesh (nearest vertices within 0.01) and both are opened along it.
    // At most 20 passes; the passes end when a search finds nothing or a
    // path cannot be laid. Logs "Removed %d handles from mesh\n" and returns
    // the number of passes that opened mesh; -1 (mesh unchanged) when the
    // loop is not a loop of mesh edges, the mesh has a corner outside its
    // points, or no vertex path finder is installed.
    int RemoveHandles(CObjTriMesh& mesh, const CObjPtCloud& loop);
    // Opens mesh along a path of vertices joined by edges: the triangles left
    // of the path at each vertex (the fan from the edge to the next vertex
    // round to the edge from the previous one, or to the border at an end)
    // get a new copy of that vertex. pairs receives (vertex, copy) per path
    // vertex. closed joins the last vertex to the first. -1, mesh unchanged,
    // when a step is no edge or a fan does not close.
    static int OpenAlongPath(CObjTriMesh& mesh, const std::vector<int32_t>& path, bool closed,
                             std::vector<std::pair<int32_t, int32_t>>& pairs);
    // The section of mesh with the plane through A (unit normal planeNormal)
    // as one closed curve; from its point nearest A to its point nearest B
    // (first index on ties) the points along the shorter arc are appended to
    // out (only A's point when both are one; on equal arcs toward decreasing
    // indices when A's point has the smaller index). -1 for an empty section.
    int FindSectionPathBetweenPoints(CObjTriMesh& mesh, const float* A, const float* B, const float* planeNormal,
                                     CObjPtCloud& out);

    // ---- commands (CORVAClipMesh_Commands.cpp) -----

    // "Project Curve Onto Mesh" (33206): asks the search radius (preset 5
    // average edge lengths of the mesh) and "Keep old data", then replaces
    // (or, keeping, joins) every curve object by its projection onto the
    // mesh: a polyline cloud with sphere markers, status "Projected". A curve
    // that does not project shows "Projection failed!" and adds nothing.
    void OnProjectCurveOntoMesh(const std::vector<CORVAObject*>& curves, CORVAObject* mesh);
    // "Clip Mesh With Curve" (33205): the same question, then for the i-th
    // curve the meshes "In" (green, mosaic index 2i) and "Out" (red, 2i + 1)
    // of the mesh as it was, each clip on its own; a curve that does not
    // clip shows "Clipping failed!". Without "Keep old data" the mesh leaves
    // the document into the undo step once a clip succeeded.
    void OnClipMeshWithCurve(CORVAObject* mesh, const std::vector<CORVAObject*>& curves);

    // ---- shared (CORVAClipMesh.cpp) -----

    // The triangle holding both edge points tagA and tagB (edge identifiers),
    // rewriting a tag to that triangle's identifier of the same edge when it
    // was seen from the neighbour; -1 when none. Needs the mesh's adjacency.
    static int FindCommonTriangle(const CObjTriMesh& mesh, int32_t& tagA, int32_t& tagB);

private:
    // The scratch path that receives each plane walk.
    CObjPtCloud m_ScratchPath;
    bool m_bPathFinderPrepared = false;
    // Only while false does a projection extend an open curve to the border.
    bool m_bSkipBorderExtension = true;
    // Whether a clip makes the inner part alone (SetInnerOnly).
    bool m_bInnerOnly = false;
    // The fallback path finder of the current projection, made and prepared
    // on its mesh the first time a segment needs it.
    std::unique_ptr<orvena::mesh::IEdgePathFinder> m_pPathFinder;

    // ---- clipping -----
    // Side labels of triangle tags while a cut is made.
    static constexpr int32_t LabelSplit = -1;
    static constexpr int32_t LabelLeft = 1;
    static constexpr int32_t LabelRight = 2;
    static constexpr int32_t LabelGrown = 3;

    // The triangles and vertices a cut adds (CORVAClipMesh_Clip.cpp).
    struct CutPieces;
    // Adds the three triangles that replace tri (corner indices of the input
    // mesh) along the segment from chain point a on edge slot slotA to b on
    // slotB.
    static void SplitTriangleBySegment(const CORVAMeshTri& tri, const CObjPtCloud& chain, int a, int slotA, int b,
                                       int slotB, CutPieces& pieces);
    // Adds the two halves of tri from chain point p on edge slot `slot` to
    // the opposite corner, labelled as the cut segment beside it.
    static void SplitTriangleAtEdgePoint(const CORVAMeshTri& tri, const CObjPtCloud& chain, int p, int slot,
                                         bool isStart, CutPieces& pieces);
    // The pieces of a cut: the triangles the chain splits are tagged -1 in
    // mesh (the caller clears the tags). -1 for a mesh with a corner outside
    // its points.
    int PrepareCut(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CutPieces& pieces);
    // The cut mesh of PrepareCut's pieces into cutMesh (not mesh itself).
    static void MaterialiseCut(CObjTriMesh& mesh, const CutPieces& pieces, CObjTriMesh& cutMesh);
    // The cut mesh read in place of a copy (CORVAClipMesh_Clip.cpp).
    struct InPlaceCut;
    // True when no edge of the mesh has more than two triangles and no
    // triangle names a vertex twice.
    static bool EdgesAreManifold(const CObjTriMesh& mesh, const CORVAMeshEdges& edges);
    // CutMeshAlongCurve then SplitByRegionGrowing with the same result; on a
    // manifold mesh without copying the mesh or building the cut mesh's
    // adjacency. Every triangle tag of mesh ends 0.
    int CutAndSplit(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CObjTriMesh& inner, CObjTriMesh& outer);
};
