#pragma once
// Moving points onto the surface of a triangle mesh.
//
// Each point goes either to its nearest foot on the mesh within a search
// radius or, along a direction into the scene, to the first triangle that
// faces the viewer. Feet on the open border of the mesh (on a border edge, or
// at a corner that touches one) are refused, so that projected points never
// sit on the rim of a hole; accepted feet are moved 0.001 mm off the edge
// lines of their triangle. A projected point keeps its source order and
// carries the tag 3 × the index of the triangle that holds it.
//
// Created on the caller's stack for one command or projection; the border
// loops it collects live as long as the object. User-interface thread; the
// per-point searches run in parallel inside.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshGrid;
class CORVAMeshTri;
class CORVAObject;

class CORVAProjectCurve : public CORVABase {
public:
    // Feet nearer than this (mm) to an edge line of their triangle are moved
    // this far toward its centroid.
    static constexpr float EdgeInset = 0.001f;
    // Below this many points the searches run on the calling thread alone,
    // in source order.
    static constexpr int SerialBelow = 2048;
    // From this many points on, the nearest-foot search first stores the
    // triangle and cell bounds beside the mesh grid's cells (they stay with
    // the grid: 56 bytes per entry of a cell's triangle list).
    static constexpr int BoundsFrom = 20000;
    // Marker palette colours: an accepted foot, a foot refused at the border.
    static constexpr int AcceptedMarkerColour = 2;
    static constexpr int RejectedMarkerColour = 0;

    CORVAProjectCurve();
    ~CORVAProjectCurve() override;
    CORVAProjectCurve(const CORVAProjectCurve&) = delete;
    CORVAProjectCurve& operator=(const CORVAProjectCurve&) = delete;

    // "Project Points Onto Mesh" (33601) on the objects selected first and
    // the mesh picked next: asks the search radius (5 mm; below 0 projects
    // along the view) and "Keep old data", then adds one projected cloud per
    // point cloud with the source as its model (status "Projected"); a cloud
    // with fewer than two feet shows "Projection failed!" and adds nothing.
    // Other kinds are passed over. Cancel changes nothing.
    void OnProjectPointsOntoMesh(const std::vector<CORVAObject*>& objects, CORVAObject* mesh);

    // Appends the projected points of source (tag >= 0, in source order) to
    // the empty result and computes its bounding box. direction (unit, into
    // the scene) selects the projection along it, null the nearest foot
    // within radius (mm). Builds the mesh's grid (cells of 3 average edge
    // lengths) and adjacency when missing, and sets the marker flag. 0, or -1
    // with the result empty when fewer than two feet were found.
    int ProjectPoints(const CObjPtCloud& source, CObjTriMesh& mesh, CObjPtCloud& result, float radius,
                      const float* direction);

    // One record per source point appended to work, in source order: the
    // foot, its normal and tag 3 × triangle; the source point with tag -1
    // where no foot was accepted. -1 when fewer than two feet were found,
    // else 0. They need the target mesh with its grid and adjacency (as
    // ProjectPoints prepares them).
    //
    // Nearest: the normal is the triangle's when the point lies on the mesh
    // (within 0.001 in every coordinate), else the unit vector from foot to
    // point, turned to the side of the triangle's normal.
    int ProjectPointsNearest(const CObjPtCloud& source, CObjPtCloud& work, float radius);
    // Along direction (unit, into the scene): the first hit of the ray from
    // where the backward ray leaves the mesh's box (bounds scaled by 1.1) on
    // a triangle facing the viewer; the normal is -direction.
    int ProjectPointsAlongDirection(const CObjPtCloud& source, CObjPtCloud& work, const float* direction);

    // The triangle of the target mesh that holds the accepted foot of point
    // within radius, with the foot (nudged) in foot; null when there is no
    // triangle within reach or the foot lies on the mesh border. While the
    // marker flag is set the view gets a marker line from point to the foot.
    const CORVAMeshTri* FindFootPoint(const float* point, float radius, float* foot);

    // Moves point 0.001 toward the centroid of the triangle (a, b, c) (onto it
    // when nearer) when it lies within 0.001 of the line through any edge.
    void NudgeIntoTriangle(float* point, const float* a, const float* b, const float* c) const;

    // ---- curves (CORVAProjectCurve_Polyline.cpp); no command sends them ----

    // The same frame as OnProjectPointsOntoMesh with the caption "Project
    // Curve Onto Mesh": every curve object becomes a polyline on the mesh,
    // status "Projected", shown as a polyline.
    void OnProjectCurveOntoMesh(const std::vector<CORVAObject*>& curves, CORVAObject* mesh);
    // A point cloud as a polyline (closed by its closed draw flag), a line
    // (its two ends, open) or a circle (1000 samples, closed) projected onto
    // mesh after PrepareMesh; -1 for any other kind.
    int ProjectCurve(const CORVAObject& curve, CObjTriMesh& mesh, float radius, CObjPtCloud& result,
                     const float* direction);
    // ProjectCurve of a cloud, whatever its kind.
    int ProjectPolylineObject(const CObjPtCloud& polyline, CObjTriMesh& mesh, float radius, CObjPtCloud& result,
                              const float* direction);
    // The mesh becomes the target: grid, adjacency and its border loops
    // (logged as "Ini projection"). -1 for a mesh without valid triangles.
    int PrepareMesh(CObjTriMesh& mesh);
    // The border loops of the target mesh (mesh-boundary finder) and, per
    // edge, the loop it lies on.
    void CollectBorderLoops();
    // The polyline onto the prepared target mesh: its points are projected
    // (nearest foot within radius, or along direction when radius < 0), the
    // points without a foot dropped (an open curve keeps the point before its
    // first and after its last foot, unprojected), and every pair of
    // projected neighbours joined by the mesh section in the plane through
    // both (ComputeSectionNormal), across holes along their border loops.
    // A pair with an unprojected end is not traced: that end is appended as
    // it is. 0, or -1 with the result empty.
    int ProjectPolyline(const CObjPtCloud& polyline, bool closed, CObjPtCloud& result, float radius,
                        const float* direction);
    // The kept points of a projected work cloud (see ProjectPolyline); -1
    // when fewer than two remain.
    int RemovePointsWithoutFoot(const CObjPtCloud& work, bool closed, CObjPtCloud& kept) const;
    // The unit normal of the section plane through points a and b of kept
    // (b follows a): their normals and 0.3 × those of the projected points
    // beside them, crossed with the direction a → b. False for a zero vector.
    bool ComputeSectionNormal(const CObjPtCloud& kept, int a, int b, bool closed, float* normal) const;
    // Appends the section points from foot a to foot b (not a and b
    // themselves) in the plane (a, normal), going from one section to the
    // next across holes. -1 when no path is found.
    int TraceSectionPath(const CORVAPt& a, const CORVAPt& b, const float* normal, CObjPtCloud& out);
    // The triangle that section points i and i + 1 cross, -1 when none.
    int GetSegmentTriangle(const CObjPtCloud& section, int i) const;
    // The length along border loop `loop` between the points of the edges
    // edgeA and edgeB, the shorter way round; -1 when one is not on it.
    float DistanceAlongLoop(int loop, int32_t edgeA, int32_t edgeB) const;

    CObjTriMesh* GetTargetMesh() const { return m_pTargetMesh; }
    void SetTargetMesh(CObjTriMesh* mesh) { m_pTargetMesh = mesh; }
    bool GetMarkers() const { return m_bMarkers != 0; }
    void SetMarkers(bool on) { m_bMarkers = on ? 1 : 0; }
    // The border loops of the target mesh (owned; null entries allowed).
    std::vector<std::unique_ptr<CObjPtCloud>>& BorderLoops() { return m_vBorderLoops; }
    // Per triangle edge (3 × triangle + slot): its border loop, -1 inside.
    const std::vector<int32_t>& GetEdgeLoops() const { return m_vEdgeLoops; }

private:
    // Where a search for one point ended.
    struct FootResult {
        float foot[3];
        int32_t triangle;   // -1: no foot accepted
        bool rejectedAtBorder;
        int32_t nearest;   // the nearest triangle found, accepted or not; -1: none
    };
    // FindFootPoint without markers (safe on many threads at once). hint: a
    // triangle near the point (the nearest of a point close by), -1 for
    // none; it speeds the search up without changing what it finds.
    FootResult SearchFoot(const float* point, float radius, int32_t hint = -1) const;
    // The target mesh's grid (cells of 3 average edge lengths) and adjacency,
    // built when missing; false for no mesh or no triangle. Corners outside
    // the points are refused by ProjectPoints before.
    bool PrepareTargetMesh();
    // Whether a foot at `location` (triangle location code) of triangle t
    // touches the open border of the mesh.
    bool TouchesBorder(int t, int location) const;

    CObjTriMesh* m_pTargetMesh = nullptr;
    std::vector<std::unique_ptr<CObjPtCloud>> m_vBorderLoops;
    std::vector<int32_t> m_vEdgeLoops;
    uint8_t m_bMarkers = 0;
    // The grid of the target mesh the searches read (owned by the mesh; set
    // by PrepareTargetMesh at the start of every search).
    CORVAMeshGrid* m_pGrid = nullptr;
};
