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

#include "core/CORVABase.h"
#include "mesh/EdgePathFinder.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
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
    // The fallback path finder of the current projection, made and prepared
    // on its mesh the first time a segment needs it.
    std::unique_ptr<orvena::mesh::IEdgePathFinder> m_pPathFinder;
};
