#pragma once
// One-ring smoothing of crown shape meshes: every free vertex moves toward the
// centroid of its one-ring neighbours, iteration by iteration, with the mesh
// border fixed, no triangle folding over and, with a reference surface (the
// offset coping), no vertex passing behind it. Lengths in millimetres.
//
// The step from a vertex's starting position o toward the centroid c is
// o + limit x (c - o) once |c - o| exceeds the limit: the difference is
// scaled by the limit value, not cut to its length.
//
// Created on the stack for one operation; user-interface thread only (it
// reports progress and shows the wait cursor).

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/grids/CORVAMeshGrid.h"

class CORVAMeshTri;
class CORVAObject;
class CObjTriMesh;

class CTovak_SmoothShape : public CORVABase {
public:
    // Results of ClassifyAgainstReference.
    static constexpr int NoReferenceNear = 0;
    static constexpr int OnReference = 2;
    static constexpr int BehindReference = 3;
    static constexpr int InFrontOfReference = 1;
    // A vertex within this distance of the reference counts as lying on it.
    static constexpr double OnReferenceDistance = 0.01;
    // A move whose triangle turns by more than this against its neighbour
    // across the vertex's edge is a fold (radians).
    static constexpr float FoldAngle = 2.0f;
    // Below this angle (radians) a shrinking corner angle refuses the move.
    static constexpr float MinCornerAngle = 0.1f;
    // SmoothAndProject lays vertices within this distance onto the target.
    static constexpr float ProjectDistance = 0.1f;

    CTovak_SmoothShape();
    ~CTovak_SmoothShape() override;
    CTovak_SmoothShape(const CTovak_SmoothShape&) = delete;
    CTovak_SmoothShape& operator=(const CTovak_SmoothShape&) = delete;

    // The "Smooth" command: exactly one mesh in `first` and, when `second` is
    // given, exactly one reference in it; any other count does nothing. Asks
    // for iterations and limit, adds the result "Smoothed" with the mesh as
    // source.
    void SmoothShapes(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>* second);

    // `output` becomes a copy of `mesh` with the smoothed positions; `mesh`
    // keeps its positions (its adjacency is built). The reference (may be
    // null) gets its mesh grid built; one without triangles fixes every
    // vertex. Iterations below 1 copy the mesh. 0; -1 when the mesh or the
    // reference has a triangle corner outside its points.
    int SmoothOneRing(CObjTriMesh& mesh, CObjTriMesh* reference, float limit, int iterations, CObjTriMesh& output);

    // Smooths `mesh` in place (with the reference when it has vertices), then
    // moves every vertex that lies within ProjectDistance of `target` onto its
    // foot point there. 0, or -1 when the smoothing fails or the target has
    // a triangle corner outside its points (the mesh then stays).
    int SmoothAndProject(CObjTriMesh& mesh, CObjTriMesh& target, CObjTriMesh* reference, float limit, int iterations);

    // Move checks for vertex `vertex` going to `position`: other vertices are
    // read from `next` below `vertex` (moved this iteration) and from
    // `current` otherwise; three floats per vertex. 0 allowed, -1 refused.
    int IsMoveAllowed(CObjTriMesh& mesh, int vertex, const float* position, const std::vector<float>& current,
                      const std::vector<float>& next);
    int IsFlipFree(CObjTriMesh& mesh, int vertex, const float* position, const std::vector<float>& current,
                   const std::vector<float>& next);
    int IsMoveAllowedAngles(CObjTriMesh& mesh, int vertex, const float* position, const std::vector<float>& current,
                            const std::vector<float>& next);

    // For every vertex the indices of all vertices within `radius` (itself
    // included), one run per vertex in `indices`, its bounds in `starts` and
    // `ends`. 0, or -1 when the search failed.
    int CollectRadiusNeighbours(CObjTriMesh& mesh, float radius, std::vector<int32_t>& indices,
                                std::vector<int32_t>& starts, std::vector<int32_t>& ends);

    // The nearest reference triangle to `point` within `searchDistance`
    // (whose grid must exist) and the foot point on it: NoReferenceNear,
    // OnReference, BehindReference or InFrontOfReference.
    int ClassifyAgainstReference(const float* point, float* foot, float searchDistance, CObjTriMesh& reference);

    // Diagonal of the box enclosing both objects' bounding boxes.
    static float GetUnionBoxDiagonal(CORVAObject& a, CORVAObject& b);

private:
    // Position of vertex v as the move checks see it (see IsMoveAllowed).
    static const float* SeenPosition(int v, int moving, const std::vector<float>& current,
                                     const std::vector<float>& next);
    void ReportProgress(int64_t visits, int64_t total);
    // The move checks on the triangles around the vertex (`triangles`, filled
    // by MoveAllowedWith); they read and write nothing else, so that several
    // threads may run them at once, each with its own list.
    int FlipFreeAmong(const CObjTriMesh& mesh, int vertex, const float* position, const std::vector<float>& current,
                      const std::vector<float>& next, const std::vector<CORVAMeshTri*>& triangles) const;
    int AnglesAllowedAmong(int vertex, const float* position, const std::vector<float>& current,
                           const std::vector<float>& next, const std::vector<CORVAMeshTri*>& triangles) const;
    int MoveAllowedWith(const CObjTriMesh& mesh, int vertex, const float* position, const std::vector<float>& current,
                        const std::vector<float>& next, std::vector<CORVAMeshTri*>& triangles) const;
    // ClassifyAgainstReference on the reference's existing grid; reads only,
    // so that several threads may call it at once. hint: a reference
    // triangle near the point or -1, replaced by the triangle found; the
    // result does not depend on it. The foot is written only when the
    // point lies behind the reference (else it may be left as it was).
    // tied: the calling thread's list for the search's equally near
    // triangles (its contents are not read).
    int ClassifyInGrid(const float* point, float* foot, float searchDistance, const CObjTriMesh& reference,
                       int32_t* hint, std::vector<CORVAMeshGrid::NearestFoot>& tied) const;
    // The candidate of free vertex i from the current positions; false when
    // the vertex keeps its position (no reference triangle near). hint and
    // tied: as ClassifyInGrid's.
    bool ComputeCandidate(const CObjTriMesh& mesh, int i, const std::vector<int32_t>& ringStarts,
                          const std::vector<int32_t>& rings, const std::vector<float>& current, double limit,
                          const CObjTriMesh* reference, float searchDistance, float* candidate, int32_t* hint,
                          std::vector<CORVAMeshGrid::NearestFoot>& tied) const;
    // The reference's part of the candidate: false when no reference
    // triangle is near; a candidate behind the reference goes onto its foot.
    bool KeepInFront(float* candidate, const CObjTriMesh& reference, float searchDistance, int32_t* hint,
                     std::vector<CORVAMeshGrid::NearestFoot>& tied) const;

    // Triangles around the vertex being checked; emptied before every use.
    std::vector<CORVAMeshTri*> m_vTriangles;
};
