// The wax-up difference: the region of each mesh farther than the minimum
// difference from the other is grown from the highest triangle, each mesh is
// cut along the smoothed border of its region and the two patches are
// stitched into one closed surface.

#include "scanners/outofcore/CWU_WaxUpDiff.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/outofcore/CWU_NearTriangles.h"

namespace {

constexpr int32_t OutsideTag = -1;
constexpr int32_t RegionTag = 0;

// The smoothing of the region border before it is resampled.
constexpr int MeanMode = 1;
constexpr int MedianMode = 2;
constexpr float NoStepLimit = -1.0f;

// Sets the same tag on the whole mesh, so nothing from an earlier growth survives.
void TagAllTriangles(CObjTriMesh& mesh, int32_t tag)
{
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = tag;
}

const float* Corner(const CObjTriMesh& mesh, int32_t index) { return &mesh.m_vPoints[index].x; }

// Key of a vertex position for the seam lookup: the three floats' bits.
struct PositionKey {
    // Equality compares values, so 0.0 and -0.0 are the same position, and a key with a NaN
    // coordinate matches nothing, not even itself. There is no tolerance: a vertex moved by the
    // smallest step is a different key.
    float x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Equal keys must hash alike; std::hash gives 0.0 and -0.0 the same value, which keeps this in
// step with operator==. The factors make the order of the coordinates count: a plain xor would
// hash (1, 2, 3) and (3, 2, 1) alike.
struct PositionHash {
    size_t operator()(const PositionKey& k) const
    {
        const std::hash<float> h;
        return h(k.x) ^ (h(k.y) * 31u) ^ (h(k.z) * 1031u);
    }
};

}   // namespace

// ---- proximity ------------------------------------------------------------------------------

int CWU_WaxUpDiff::IsTriangleNear(const CORVAMeshTri& triangle, const CObjTriMesh& mesh, CObjTriMesh& other,
                                  float distance)
{
    return IsTriangleNearWithNormal(triangle, mesh, other, distance, CWU_NearTriangles::AnyNormal);
}

// Narrows the other mesh to the grid's candidates around the triangle, drops those turned too far
// away, and stops at the first one closer than the distance. A missing grid gives 0, the same
// answer as "not near".
int CWU_WaxUpDiff::IsTriangleNearWithNormal(const CORVAMeshTri& triangle, const CObjTriMesh& mesh, CObjTriMesh& other,
                                            float distance, float cosineLimit)
{
    CORVAMeshGrid* grid = other.GetMeshGrid(GridCellFactor * other.GetAverageEdgeLength());
    if (!grid)
        return 0;
    const float* A = Corner(mesh, triangle.i0);
    const float* B = Corner(mesh, triangle.i1);
    const float* C = Corner(mesh, triangle.i2);
    float c[3], w = 0.0f;
    for (int k = 0; k < 3; ++k)
        c[k] = (A[k] + B[k] + C[k]) / 3.0f;
    // w is the distance from the centroid to the farthest corner, so a sphere of radius w +
    // distance around the centroid reaches everything within the distance of the triangle. For
    // corners (0,0,0), (3,0,0), (0,3,0) the centroid is (1,1,0) and w is about 2.24; a distance of
    // 0.5 then searches 2.74.
    for (const float* P : {A, B, C})
        w = std::max(w, std::sqrt((P[0] - c[0]) * (P[0] - c[0]) + (P[1] - c[1]) * (P[1] - c[1]) +
                                  (P[2] - c[2]) * (P[2] - c[2])));
    std::vector<CORVAMeshTri*> candidates;
    grid->GetTrianglesInRadius(c[0], c[1], c[2], candidates, w + distance);

    // A cosine limit below -1 lets every candidate count (no normal test).
    const bool withNormal = cosineLimit >= -1.0f;
    float n[3] = {0.0f, 0.0f, 0.0f};
    if (withNormal) {
        mesh.ComputeNormalOfPoints(mesh.m_vPoints[triangle.i0], mesh.m_vPoints[triangle.i1],
                                   mesh.m_vPoints[triangle.i2], n);
    }
    for (const CORVAMeshTri* t : candidates) {
        if (withNormal) {
            float m[3];
            other.ComputeNormalOfPoints(other.m_vPoints[t->i0], other.m_vPoints[t->i1], other.m_vPoints[t->i2], m);
            // The limit itself still counts. With a limit of 0.5, normals up to 60 degrees apart
            // pass; opposite normals give -1 and are skipped.
            if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < cosineLimit)
                continue;
        }
        // The comparison is strict: a triangle at exactly the distance is not near.
        if (m_MathCore.ApproxDistanceBetweenTriangles(A, B, C, Corner(other, t->i0), Corner(other, t->i1),
                                                      Corner(other, t->i2)) < distance)
            return 1;
    }
    return 0;
}

// ---- regions --------------------------------------------------------------------------------

int CWU_WaxUpDiff::GrowPartSurface(CObjTriMesh& mesh, CObjTriMesh& other, CObjTriMesh& region, float distance)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges || mesh.m_vTriangles.empty() || other.m_vTriangles.empty())
        return Failed;
    TagAllTriangles(mesh, OutsideTag);
    // The other mesh may carry tags from a growth of its own, as in the second call of
    // ComputeWaxUpDifference, so they are all set to one value here. Its earlier region must have
    // been copied out by then.
    TagAllTriangles(other, RegionTag);
    const CWU_NearTriangles near(other, distance);

    // The seed: the first triangle whose highest corner is the highest of all.
    int seed = -1;
    float top = -INFINITY;
    for (int i = 0; i < mesh.GetNumTriangles(); ++i) {
        const CORVAMeshTri& t = mesh.m_vTriangles[i];
        const float z = std::max({mesh.m_vPoints[t.i0].z, mesh.m_vPoints[t.i1].z, mesh.m_vPoints[t.i2].z});
        // The strict comparison keeps the first triangle among equals. The seed test takes
        // triangle 0 whatever its height, so the seed is a valid index.
        if (seed < 0 || z > top) {
            seed = i;
            top = z;
        }
    }

    // Depth first: a triangle stays outside when it is near the other mesh.
    // One that is already in the region passes its neighbours again only
    // when popped a second time, which the region does not change, so it
    // is tested once.
    std::vector<int> stack{seed};
    std::vector<CORVAMeshTri*> adjacent;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        CORVAMeshTri& t = mesh.m_vTriangles[i];
        // A near triangle keeps OutsideTag and acts as a wall: its neighbours are not pushed from
        // it. If the seed itself is near, the stack runs empty at once, the region stays empty and
        // the call fails.
        if (t.tag == RegionTag || near.IsNear(t, mesh, CWU_NearTriangles::AnyNormal) == 1)
            continue;
        t.tag = RegionTag;
        adjacent.clear();
        edges->GetAdjacentTriangles(i, adjacent);
        // A triangle can wait on the stack several times, once for each neighbour that joined
        // before it; the tag test after popping drops the repeats. Since a triangle joins once and
        // pushes only then, the loop ends.
        for (CORVAMeshTri* n : adjacent)
            if (n && n->tag == OutsideTag)
                stack.push_back(mesh.GetTriangleIndex(n));
    }

    region.Clear();
    mesh.CopyWithoutDeletedTriangles(region);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Growing part surface");
    return region.m_vTriangles.empty() ? Failed : Ok;
}

int CWU_WaxUpDiff::GetLargestBorder(CObjTriMesh& mesh, CObjPtCloud& border)
{
    mesh.RebuildMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, -1);
    // The boundary search hands back raw pointers; they are owned from here on, so the loops are
    // freed on both returns. The chosen loop is therefore copied into border below.
    std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
    const CObjPtCloud* largest = nullptr;
    // Size means the number of points, not length: a loop of 300 short edges beats one of 100 long
    // ones. On a tie the earlier loop stays.
    for (const auto& loop : owned)
        if (!largest || loop->GetNumPoints() > largest->GetNumPoints())
            largest = loop.get();
    if (!largest || largest->GetNumPoints() == 0)
        return Failed;
    // The loop's tags name the border edge leaving each point, triangle · 3
    // + slot; slot e starts at corner e, so the tag is also the corner code.
    border = *largest;
    return Ok;
}

// The region only supplies the curve. The cut is made in the whole mesh, so the patch ends along
// the smoothed curve instead of the jagged triangle edges where the growth stopped.
int CWU_WaxUpDiff::CutAlongRegionBorder(CObjTriMesh& mesh, CObjTriMesh& region, CObjTriMesh& patch)
{
    const float e = mesh.GetAverageEdgeLength();
    // Written as a negation so that a NaN average is refused along with zero; the clip width below
    // is derived from it.
    if (!(e > 0.0f))
        return Failed;
    CObjTriMesh single;
    if (CORVAMeshFunc().ClearSingleVertexConnections(region, single) < 0)
        return Failed;
    CObjPtCloud border;
    if (GetLargestBorder(single, border) != Ok)
        return Failed;

    // The smoothers leave their output alone on too short a polyline.
    CORVASmoother smoother;
    CObjPtCloud median = border, mean;
    smoother.SmoothPolyline(border, MedianMode, 1, 1, median, 1, NoStepLimit);
    // Seeding the output with the input lets a skipped pass hand its input on. The median runs
    // first, so that single spikes are gone before the mean could spread them to their neighbours.
    mean = median;
    smoother.SmoothPolyline(median, MeanMode, 2, 1, mean, 1, NoStepLimit);
    CObjPtCloud curve;
    CORVAPtCloudFunc().ResampleOpenPolylineByCount(mean, curve, BorderSamples, false);
    if (curve.GetNumPoints() < 3)
        return Failed;

    CObjTriMesh inner, outer;
    CObjPtCloud projected;
    // The clip width scales with the mesh: an average edge of 0.2 mm gives 1 mm.
    if (CORVAClipMesh().ClipMeshWithCurve(mesh, curve, true, inner, outer, projected, -1, -1, ClipWidthFactor * e) !=
            0 ||
        inner.m_vTriangles.empty())
        return Failed;
    // The edge length is measured again on the cut piece, where the clip may have added short
    // edges along the curve. Collapsing uses half of it: an average of 0.18 gives a limit of 0.09.
    const float innerEdge = inner.GetAverageEdgeLength();
    if (CORVACollapseEdge().CollapseShortEdges(inner, patch, 0.5f * innerEdge, 1, -1) != 0)
        return Failed;
    return patch.m_vTriangles.empty() ? Failed : Ok;
}

// ---- seam -----------------------------------------------------------------------------------

void CWU_WaxUpDiff::AverageVertices(CObjTriMesh& mesh, const std::vector<int>& vertices, CObjTriMesh& copy)
{
    // New positions go into copy while the rings are read from mesh, so the order of the list has
    // no influence and a vertex listed twice gets the same mean twice. If there are no edges, mesh
    // stays as it was.
    copy = mesh;
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return;
    std::vector<CORVAPt*> ring;
    for (int v : vertices) {
        if (v < 0 || v >= mesh.GetNumPoints())
            continue;
        ring.clear();
        edges->GetNeighbourVertices(v, ring);
        // A vertex without neighbours keeps its position, which also avoids dividing by zero.
        if (ring.empty())
            continue;
        double s[3] = {0.0, 0.0, 0.0};
        for (const CORVAPt* p : ring) {
            s[0] += p->x;
            s[1] += p->y;
            s[2] += p->z;
        }
        // The vertex's own position has no share in the mean: neighbours at z 0, 0, 3 and 1 put it
        // at z 1, wherever it was.
        const double n = static_cast<double>(ring.size());
        CORVAPt& q = copy.m_vPoints[v];
        q.x = static_cast<float>(s[0] / n);
        q.y = static_cast<float>(s[1] / n);
        q.z = static_cast<float>(s[2] / n);
    }
    // Written back in one step after the last vertex; writing inside the loop would let moved
    // vertices feed into later means.
    mesh = copy;
}

// Collects the largest border of each patch, finds those points in the stitched mesh and relaxes
// them once. It has to run before anything else moves vertices of the result, since the lookup
// needs exact positions.
int CWU_WaxUpDiff::SmoothSeam(CObjTriMesh& waxPatch, CObjTriMesh& stumpPatch, CObjTriMesh& result)
{
    CObjPtCloud waxBorder, stumpBorder;
    if (GetLargestBorder(waxPatch, waxBorder) != Ok || GetLargestBorder(stumpPatch, stumpBorder) != Ok)
        return Failed;
    // The stitching may renumber and reorient what it joins, so the seam
    // vertices are found in the result by their positions.
    std::unordered_map<PositionKey, int, PositionHash> at;
    at.reserve(result.m_vPoints.size());
    for (int v = 0; v < result.GetNumPoints(); ++v) {
        const CORVAPt& p = result.m_vPoints[v];
        // emplace keeps the first entry, so of several vertices at one position only the lowest
        // index is found and relaxed.
        at.emplace(PositionKey{p.x, p.y, p.z}, v);
    }
    std::vector<int> seam;
    for (const CObjPtCloud* border : {&waxBorder, &stumpBorder})
        for (const CORVAPt& p : border->m_vPoints) {
            const auto found = at.find(PositionKey{p.x, p.y, p.z});
            // A border point whose position is not in the result is skipped; the call fails only
            // when none is found. A point on both borders enters twice, which AverageVertices
            // tolerates.
            if (found != at.end())
                seam.push_back(found->second);
        }
    if (seam.empty())
        return Failed;
    CObjTriMesh copy;
    AverageVertices(result, seam, copy);
    return Ok;
}

// ---- the difference -------------------------------------------------------------------------

namespace {

// Refines a copy, leaving the caller's mesh as it is. The limit follows each mesh's own density:
// an average edge of 0.25 gives 0.5, so mainly the long triangles are divided.
int RefineCopy(const CObjTriMesh& in, CObjTriMesh& out)
{
    CObjTriMesh source = in;
    const float e = source.GetAverageEdgeLength();
    return CORVARefineMesh().RefineToEdgeLength(source, out, CWU_WaxUpDiff::RefineFactor * e, nullptr);
}

}   // namespace

// Refines both meshes, then grows and cuts a patch on each against the other, stitches the two
// patches and relaxes the seam. Any step that fails ends the call, and the stopwatch is cancelled
// on the way out.
int CWU_WaxUpDiff::ComputeWaxUpDifference(CObjTriMesh& waxUp, CObjTriMesh& stump, CObjTriMesh& result,
                                          float minDifference)
{
    // Refuses zero, negative and NaN differences before any work is done.
    if (!(minDifference > 0.0f))
        return Failed;
    ScopedStopwatch stopwatch(m_pMonitor, "Wax-Up Difference");
    CObjTriMesh W, S;
    if (RefineCopy(waxUp, W) != 0 || RefineCopy(stump, S) != 0) {
        stopwatch.Cancel();
        return Failed;
    }
    CObjTriMesh region, waxPatch, stumpPatch;
    // The cut depends on the region just grown, and the short circuit keeps it from running after
    // a failed growth.
    if (GrowPartSurface(W, S, region, minDifference) != Ok || CutAlongRegionBorder(W, region, waxPatch) != Ok) {
        stopwatch.Cancel();
        return Failed;
    }
    region.Clear();
    // The roles are swapped: now the stump grows against the wax-up. This overwrites the tags of
    // W, which does no harm because the wax patch is already a mesh of its own.
    if (GrowPartSurface(S, W, region, minDifference) != Ok || CutAlongRegionBorder(S, region, stumpPatch) != Ok) {
        stopwatch.Cancel();
        return Failed;
    }
    CORVAStitchMeshes stitcher;
    // The stitching answers 0 with the wax patch alone when it finds no
    // border on the stump patch: that is no difference mesh.
    if (stitcher.Stitch(stumpPatch, waxPatch, result, 0, StitchFactor * minDifference,
                        CORVAStitchMeshes::TypeInlayReinforced) < 0 ||
        result.GetNumTriangles() <= waxPatch.GetNumTriangles() || SmoothSeam(waxPatch, stumpPatch, result) != Ok) {
        stopwatch.Cancel();
        return Failed;
    }
    // Relaxing the seam moved vertices, so the bounding box, edges and normals are brought up to
    // date only now.
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    result.UpdateNormals(false);
    return Ok;
}

// Uses the same refinement and growth as ComputeWaxUpDifference but keeps the raw regions, so
// their borders stay jagged and unjoined. Both regions must be non-empty; one empty region fails
// the whole call.
int CWU_WaxUpDiff::MergeDifferenceRegions(CObjTriMesh& waxUp, CObjTriMesh& stump, CObjTriMesh& result, float distance)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Wax-Up Difference");
    CObjTriMesh W, S, waxRegion, stumpRegion;
    if (RefineCopy(waxUp, W) != 0 || RefineCopy(stump, S) != 0 || GrowPartSurface(W, S, waxRegion, distance) != Ok ||
        GrowPartSurface(S, W, stumpRegion, distance) != Ok) {
        stopwatch.Cancel();
        return Failed;
    }
    return CORVAMeshFunc().MergeMeshes({&waxRegion, &stumpRegion}, result) < 0 ? Failed : Ok;
}
