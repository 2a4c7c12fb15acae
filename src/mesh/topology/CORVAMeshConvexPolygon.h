#pragma once
// Ear-cutting triangulation of a closed polygon into n - 2 triangles. The ear
// whose triangle is best shaped (largest smallest angle) is cut first, so a
// convex polygon comes out without slivers where it can.
//
// The polygon is moved into its own plane frame (centre at the origin, normal
// along z, counter-clockwise), which keeps angles and point indices. Reflex
// ears, and ears that hold a remaining reflex corner, take the same penalty as
// degenerate ones, so a simple concave polygon is cut without overlaps while
// it has a valid ear; a convex polygon never meets that rule.
//
// One instance per thread: the working polygon, links, costs and queue are
// scratch state kept between calls so that their storage is reused.
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "mesh/topology/CORVAPriorityQueue.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshTri;
class CORVAObject;

class CORVAMeshConvexPolygon : public CORVABase {
public:
    CORVAMeshConvexPolygon();
    ~CORVAMeshConvexPolygon() override;
    CORVAMeshConvexPolygon(const CORVAMeshConvexPolygon&) = delete;
    CORVAMeshConvexPolygon& operator=(const CORVAMeshConvexPolygon&) = delete;

    // Appends n - 2 triangles (indices into the polygon's points, normal 0,
    // tag 0) to outTriangles; each runs the way the polygon's points do. 0 on
    // success; -1 below 3 points (nothing appended) or when the queue runs out
    // before the last triangle (the triangles cut so far stay appended).
    int TriangulatePolygon(const CObjPtCloud& polygon, const float* normal, std::vector<CORVAMeshTri>& outTriangles);

    // Mesh of the polygon's points and its triangles; without a normal the
    // least-squares plane's. -1 (outMesh unchanged) when the plane fit or the
    // triangulation fails.
    int MeshPolygon(const CObjPtCloud& polygon, CObjTriMesh& outMesh, const float* normal);

    // Fills the working polygon: the polygon moved so that its centre is the
    // origin and the normal is z, with x negated when it then turned clockwise.
    void TransformToPlaneFrame(const CObjPtCloud& polygon, const float* normal);

    // Links, costs, queue and sums for the working polygon.
    void InitEars();

    // Meshes every selected point cloud as a polygon in its fitted plane; each
    // mesh joins the document beside its cloud with status "Meshed" and
    // display mode 14 (flat with wireframe). A cloud that fails shows "Error
    // meshing cloud" (with its place in the selection, from 0, when more than
    // one object is selected). One undo step "Mesh Polygons".
    void MeshPolygonsCommand(const std::vector<CORVAObject*>& objects);

    const CObjPtCloud& GetWorkingPolygon() const { return m_WorkPolygon; }

    int m_bVerbose;

private:
    float EarCost(int prev, int cur, int next) const;
    bool IsReflex(int prev, int cur, int next) const;

    CObjPtCloud m_WorkPolygon;
    std::vector<int32_t> m_vLinks;   // prev, next per point
    std::vector<float> m_vCosts;
    CORVAPriorityQueue<CORVAPt> m_Queue;
    float m_fCostSum;
    float m_fThreshold;
    float m_fPenalty;
    int m_nReflex = 0;   // reflex corners left; 0 skips the containment test
};
