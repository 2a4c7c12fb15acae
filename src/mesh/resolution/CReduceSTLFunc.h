#pragma once
// Vertex-removal reducer on linked point and triangle records. A mesh is
// copied into a triangle cloud, its points are cut into Slabs slabs along the
// longest box axis, and every slab removes, in parallel with the others, the
// points whose neighbourhood stays within the tolerance; the points on the
// seams between slabs follow in a region of their own. The slabs decide
// which points go, so their number is fixed: the result is the same for any
// thread count, which only decides how many slabs run at once. Every removed
// point is remembered by the triangle nearest to it (its tracked points), so
// that the tolerance holds for all points removed so far. The hole a removed
// point leaves is filled with the triangulation of its ring whose worst
// triangle is best, checked against the tolerance, the existing edges and the
// edge limit.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/CORVABase.h"
#include "pointcloud/CTemplateTriangCloudFunc.h"

class CORVAObject;
class CObjTriMesh;

class CReduceSTLFunc : public CORVABase {
public:
    class CReduceTriangle;

    class CReducePoint {
    public:
        CReducePoint() {}
        CReducePoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
        virtual ~CReducePoint() {}

        float x = 0.0f, y = 0.0f, z = 0.0f;
        // 1 created, 0 live, -1 removed.
        int state = 1;
        std::vector<CReduceTriangle*> ring;
        // 1 while the point was refused and nothing its test reads (its
        // triangles and its neighbours' triangles) has changed since: a
        // pass skips it, as trying it again would refuse it again.
        int unchanged = 0;
    };

    class CReduceTriangle {
    public:
        CReduceTriangle() {}
        CReduceTriangle(CReducePoint* a, CReducePoint* b, CReducePoint* c) : p0(a), p1(b), p2(c) {}
        virtual ~CReduceTriangle() {}

        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        // 5 settled, 6 rebuilt and not oriented, 0 reached by a walk, -1 deleted.
        int state = 5;
        CReducePoint* p0 = nullptr;
        CReducePoint* p1 = nullptr;
        CReducePoint* p2 = nullptr;
        std::vector<CReducePoint*> tracked;
    };

    using Cloud = CTriangCloud<CReduceTriangle, CReducePoint>;

    static constexpr int Success = 0;
    static constexpr int Failed = -1;
    static constexpr int Cancelled = -2;
    // Slabs of every pass, whatever the thread count: what a 16-core machine
    // gave when there was one slab per thread, so that the meshes reduced
    // then stay as they were.
    static constexpr int Slabs = 16;

    // Classes of ClassifyVertex.
    static constexpr int ClassNone = -1;
    static constexpr int ClassSimple = 0;
    static constexpr int ClassFeatureEdge = 1;
    static constexpr int ClassCorner = 2;
    static constexpr int ClassComplex = 3;
    static constexpr int ClassBoundary = 4;

    CReduceSTLFunc();
    ~CReduceSTLFunc() override;

    // Reduces a copy of `input` into `output` (which may be `input`): points
    // are removed while every removed point stays within toleranceMm of the
    // surface and no new side is longer than maxEdgeLengthMm (0 or less: no
    // limit). An edge whose triangles' unit normals have a dot product below
    // featureCosine is a feature edge. fixedBoundary 1 keeps the boundary
    // points. iterations 0 or less run no pass (the output is then the input
    // converted and cleaned). The result is cleaned of multi-edges and single
    // vertex connections and consistently oriented, with new normals and
    // default colours (point tags 0). 0; -2 when the user pressed Escape; -1
    // on any other failure (also for a triangle corner outside the input's
    // points). On failure the output is left as it was.
    int ReduceMesh(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm, float featureCosine,
                   float minimalQuality, int fixedBoundary, int iterations, float maxEdgeLengthMm);
    // As ReduceMesh in two stages on the same cloud: one pass over the slabs
    // without the seams with half the tolerance and half the feature cosine
    // (progress 0 .. 800), then iterations - 1 passes with the seams and the
    // other halves (800 .. 1000). Results, logs and clean-up as ReduceMesh.
    int ReduceMeshTwoPass(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm, float featureCosine,
                          float minimalQuality, int fixedBoundary, int iterations, float maxEdgeLengthMm);
    static constexpr float TwoPassSplitProgress = 800.0f;
    // "Reduce Mesh" on the selection: asks for the tolerance (preset 0.1 x
    // the first selected mesh's average edge length), the quality, the
    // fixed boundary and the longest side, then in one undo step replaces
    // every selected mesh by its ReduceMesh result (50 passes, feature cosine
    // 0, a quarter of the entered quality). A failed mesh stays and shows
    // "Reducing <name> failed!"; one left by Escape stays silently; other
    // kinds of object are passed over. Cancel changes nothing.
    void OnReduceMesh(const std::vector<CORVAObject*>& objects);
    static constexpr int CommandIterations = 50;

    // The same reduction without the clean-up (normals and tags zero); every
    // exception, the cancel included, passes to the caller, with the output
    // not yet written. Returns true.
    bool ReduceTriangles(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm, float featureCosine,
                         float minimalQuality, int fixedBoundary, int iterations, float maxEdgeLengthMm);
    // The passes on a cloud: slabs, then (with seams) the seam points, until a
    // pass removes fewer than 0.00001 x triangles points or `iterations`
    // passes ran; then the deleted records are purged.
    void ReduceCloud(Cloud* cloud, float toleranceMm, float featureCosine, float minimalQuality, int fixedBoundary,
                     int iterations, float maxEdgeLengthMm, bool seams);

    // Least-squares plane of the points: centroid and the unit direction of
    // least spread. -1 below 3 points (nothing written).
    static int FitRingPlane(const std::vector<CReducePoint*>& points, float* centroid, float* normal);
    // Squared distance from p to the infinite line through a and b (to a
    // when a = b).
    static float SquaredDistanceToLine(const CReducePoint* p, const CReducePoint* a, const CReducePoint* b);

    // Fills the ring `polygon` of `point` (c >= 3 corners in ring order) as
    // seen along the unit `planeNormal`; `tracked` is the point followed by
    // the points its ring triangles stand for. On true 3(c - 2) corners,
    // three per triangle, were appended to `output`; on false nothing changed.
    // Safe to call from several threads at once on disjoint rings.
    bool RetriangulateRing(const CReducePoint* point, const std::vector<CReducePoint*>& polygon,
                           std::vector<CReducePoint*>& output, const float* planePoint, const float* planeNormal,
                           float currentQuality, const std::vector<CReducePoint*>& tracked) const;

    // Inradius over longest side: 1 / (2 sqrt 3) for an equilateral triangle,
    // 0 when the longest side is 0.
    static float TriangleQuality(const CReducePoint* a, const CReducePoint* b, const CReducePoint* c);
    // The greedy ear clipping of RetriangulateRing's search for rings of six
    // or more corners, seen along the unit planeNormal: the valid ear of best
    // quality (the first of equal ones) is clipped until five corners remain
    // in `polygon`; the clipped triangles (previous, ear, next) are appended
    // to `output` in clipping order. The smallest quality clipped (1 when
    // `polygon` has five corners or fewer), or -1 when no ear was valid, with
    // `polygon` and `output` as far as they came.
    float ClipEarsOfPolygon(std::vector<CReducePoint*>& polygon, const float* planeNormal,
                            std::vector<CReducePoint*>& output) const;
    static float SquaredDistanceToTriangle(const CReducePoint* p, const CReducePoint* a, const CReducePoint* b,
                                           const CReducePoint* c);

    float m_fMinimalQuality = 0.0f;
    float m_fTolerance = 0.0f;
    Cloud* m_pCloud = nullptr;
    CTemplateTriangCloudFunc<CReduceTriangle, CReducePoint, Cloud> m_CloudFunc;
    // 0 or less: no limit.
    float m_fSqMaxEdgeLength = 0.0f;
    // 1: boundary points stay.
    int m_nFixedBoundary = 1;
    // Threads that reduce slabs at once (0 or less: 1), one per processor by
    // default; the result does not depend on it. A caller that itself runs
    // inside a parallel loop sets 1.
    int m_nThreads;
    // Share of the progress bar, per mille; ReduceMesh uses 0 .. 1000.
    float m_fProgressStart = 0.0f;
    float m_fProgressEnd = 1000.0f;
    bool m_bShowProgress = true;
    bool m_bLogging = true;
    // A pass skips the points whose refusal cannot have changed since they
    // were last tried; the result is the same either way (off only to check
    // exactly that).
    bool m_bSkipUnchanged = true;
    // Rings with more corners keep their triangle errors in a hash map instead
    // of a c x c x c table (which would be 500 MB for 500 corners); the
    // results are the same either way.
    int m_nDenseCacheCorners = 64;

    struct WorkLists;
    // Gives the calling thread working lists for the point removals and ring
    // fills it makes in the scope's life, so that a try allocates nothing
    // once they have grown; they go with the scope. The reduction's region
    // holds one per thread; a caller of the single steps below may hold one
    // around many calls (each step otherwise holds its own). A scope inside
    // another of the same thread uses the outer one's lists.
    class WorkScope {
    public:
        WorkScope();
        ~WorkScope();
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;

    private:
        std::unique_ptr<WorkLists> m_pOwn;
    };

    // ---- single steps, public for their tests ------------------------------------------

    // The class of p (ClassNone .. ClassBoundary) with its ring list: the
    // neighbours in the cyclic order of its triangles (for a boundary point
    // from one boundary neighbour to the other; empty when the point cannot
    // be removed) and, for two feature edges, their far ends.
    int ClassifyVertex(CReducePoint* p, float featureCosine, std::vector<CReducePoint*>& ring, CReducePoint*& f1,
                       CReducePoint*& f2);
    // Tries to remove p; true when it was removed (state -1).
    bool ReduceVertex(CReducePoint* p, float toleranceMm, float featureCosine);
    // The removal of a boundary point p with its ring list from
    // ClassifyVertex (one boundary neighbour to the other): refused with a
    // fixed boundary, when p is not closer than the tolerance to the line
    // through the two boundary neighbours (squared compare) or when p's
    // tracked points are not closer than it to the ring's plane; otherwise
    // the ring is filled as RemoveBoundaryVertex does. True when p was
    // removed.
    bool RemoveBoundaryPoint(CReducePoint* p, const std::vector<CReducePoint*>& ring, float toleranceMm);
    // The removal of an interior point p with its closed ring list: refused
    // when p or one of its tracked points is not closer than the tolerance
    // to the ring's plane; otherwise the ring is filled as
    // RemoveSimpleVertex does. True when p was removed.
    bool RemoveSimplePoint(CReducePoint* p, const std::vector<CReducePoint*>& ring, float toleranceMm);
    // Gives t the orientation of a settled neighbour across one of its edges;
    // false when no edge has one.
    bool OrientFromNeighbour(CReduceTriangle* t) const;
    // Tries OrientFromNeighbour on every record of `pending` in list order,
    // again and again while records settle, at most as many passes as the
    // list had records; a settled record gets state 5 and leaves the list,
    // the others stay in it in their order, their corners untouched.
    void RetryOrientation(std::vector<CReduceTriangle*>& pending) const;
    // Gives the record t the corners a, b, c and enters it in their rings;
    // oriented from a settled neighbour it gets state 5, otherwise state 6
    // and a place at the end of `pending` (for RetryOrientation). A removal
    // does the same for all its new records at once: each is entered in the
    // rings before the first is oriented.
    void RebuildRecord(CReduceTriangle* t, CReducePoint* a, CReducePoint* b, CReducePoint* c,
                       std::vector<CReduceTriangle*>& pending) const;
    // Moves the points of parts[first .. last - 1] that have a triangle with
    // a corner outside the point's own part into the last list of `parts`
    // (in their order, after what it holds), keeping the others in place,
    // and logs "Moved <moved> of <points in the range> points". What the
    // slab split does when it sends a point to the seam part. A range
    // outside the lists or reaching the last list moves nothing.
    void MoveSeamPoints(std::vector<std::vector<CReducePoint*>>& parts, int first, int last);
    // Joins every `groupSize` consecutive lists of `parts` (the last group
    // may be shorter): each group's lists are appended in order to its first
    // list, and the emptied lists leave `parts`. A group size below 2 joins
    // nothing.
    static void MergePartLists(std::vector<std::vector<CReducePoint*>>& parts, int groupSize);
    // Index into `records` of the triangle nearest to p (the first of equal
    // distances).
    static int NearestNewTriangle(const CReducePoint* p, const std::vector<CReduceTriangle*>& records);
    // True when the record's three corners are three different points.
    static bool HasDistinctCorners(const CReduceTriangle* t)
    {
        return t->p0 != t->p1 && t->p1 != t->p2 && t->p2 != t->p0;
    }
    // `triangles` holds three corners per triangle. True when no side of
    // them is longer than the edge limit (squared compare; always true
    // without a limit).
    bool EdgesWithinMaximum(const std::vector<CReducePoint*>& triangles) const;
    // True when every point of `tracked` lies within the tolerance of its
    // nearest triangle of `triangles` (three corners each; squared compare
    // in double). With no triangles a tracked point has nothing to be near:
    // false.
    bool NewTrianglesWithinTolerance(const std::vector<CReducePoint*>& tracked,
                                     const std::vector<CReducePoint*>& triangles) const;

private:
    struct RingScratch;

    // The lists of the calling thread's innermost WorkScope.
    static WorkLists& ThreadLists();

    // ReduceMesh's frame around `passes` on the converted cloud: timing and
    // logs, the conversion back, the clean-up, the cancel and failure codes.
    int ReduceMeshWith(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm, float minimalQuality,
                       const std::function<void(Cloud*)>& passes);

    // Fills m_vParts with `parts` slabs along the axis (0 x, 1 y, 2 z) and
    // the seam part last.
    void SplitIntoParts(int axis, int parts);
    // m_vAxisOrder: the cloud's point indices by their coordinate on the
    // axis, ties by index.
    void SortAlongAxis(int axis);
    // Reduces m_vParts[first .. last - 1], one part per loop iteration;
    // returns the number of points removed. Rethrows a cancel or a failure of
    // any iteration after the region.
    int ReduceParts(int first, int last, float featureCosine);
    bool TryRemoveVertex(CReducePoint* p, float toleranceMm, float featureCosine);
    bool CompleteOpenRing(CReducePoint* p, CReduceTriangle* t0, CReducePoint* a0, CReducePoint* b0, float featureCosine,
                          std::vector<CReducePoint*>& ring, int steps);
    bool TestEdgeVertex(const std::vector<CReducePoint*>& ring, CReducePoint* p, CReducePoint* f1, CReducePoint* f2,
                        float toleranceMm);
    bool RemoveInRingPlane(CReducePoint* p, const std::vector<CReducePoint*>& ring, float toleranceMm, bool boundary);
    bool RemoveSimpleVertex(CReducePoint* p, const std::vector<CReducePoint*>& ring, const float* planePoint,
                            const float* planeNormal);
    bool RemoveBoundaryVertex(CReducePoint* p, const std::vector<CReducePoint*>& ring, const float* planePoint,
                              const float* planeNormal);
    bool RemoveEdgeVertex(CReducePoint* p, const std::vector<CReducePoint*>& ring, int lo, int hi,
                          const float* planePoint1, const float* planeNormal1, const float* planePoint2,
                          const float* planeNormal2);
    // Puts the new corners into the first records of p's ring, orients them,
    // hands the tracked points on and deletes the records left over.
    void CommitRemoval(CReducePoint* p, const std::vector<CReducePoint*>& corners,
                       const std::vector<CReducePoint*>& tracked);
    // u's triangles changed: u and its neighbours must be tried again.
    static void MarkChanged(CReducePoint* u);

    void WeighRingEdges(RingScratch& s) const;
    float TriangulatePolygon(RingScratch& s, CReducePoint* const* P, int n, CReducePoint** out) const;
    float TriangleError(RingScratch& s, const CReducePoint* a, const CReducePoint* b, const CReducePoint* c) const;
    float InteriorError(const RingScratch& s, const CReducePoint* a, const CReducePoint* b,
                        const CReducePoint* c) const;
    bool IsValidDiagonal(const RingScratch& s, CReducePoint* const* P, int n, int i, int j) const;
    bool CheckNewEdges(const RingScratch& s, const std::vector<CReducePoint*>& triangles) const;

    std::vector<std::vector<CReducePoint*>> m_vParts;
    // Indices of the cloud's points sorted along the split axis.
    std::vector<int> m_vAxisOrder;
    // Points removed in this reduction (OpenMP atomic updates).
    int m_nRemoved = 0;
    int m_nEstimated = 0;
};
