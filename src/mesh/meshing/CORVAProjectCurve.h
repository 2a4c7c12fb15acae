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
    // Below this many points the searches run on the calling thread alone.
    static constexpr int SerialBelow = 2048;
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
    };
    // FindFootPoint without markers (safe on many threads at once).
    FootResult SearchFoot(const float* point, float radius) const;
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
    const CORVAMeshGrid* m_pGrid = nullptr;
};
