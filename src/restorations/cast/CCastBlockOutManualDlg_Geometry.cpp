// The manual block-out tool's geometry: the brush cut with its lifted hole
// patches, and the final model that never lies below the starting one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/meshing/CORVAMeshingUC.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"
#include "restorations/cast/CCastBlockOutSupport.h"

namespace {

// A patch vertex nearer than this to a border vertex counts as lying on the border: LiftPatch sets
// s to 1 there, and its blended height becomes zero.
constexpr float kOnBorder = 0.001f;
// A vertex nearer than this to the peak vertex gets s = 0 and so the full peak height. The border
// test comes first, so a vertex that meets both conditions counts as border.
constexpr float kAtPeak = 0.001f;
constexpr float kFillRefineFactor = 1.0f;
constexpr float kRemeshMaxAngleDeg = 120.0f;
// Multiplies the average distance between the samples, not that of the mesh: samples 0.2 apart
// give a radius of 0.5.
constexpr float kRemeshRadiusFactor = 2.5f;
constexpr float kFinalHoleArea = 10.0f;
// Vertex queries of the tag take-over from which a second thread pays.
constexpr size_t kTakeOverGrain = 4096;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance of p from the mesh's surface, at most `range` (the mesh's box must
// be current).
float DistanceToMesh(CObjTriMesh& mesh, const CORVAPt& p, float range)
{
    // d starts at range, and a missing grid or a search without a hit also yields range. A caller
    // must therefore compare the result with a threshold below range if a miss is to count as far
    // away.
    mesh.EnsureMeshEdges();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const float q[3] = {p.x, p.y, p.z};
    float s = 0.0f, t = 0.0f, d = range;
    int location = 0;
    return grid && grid->FindNearestTriangle(q, range, s, t, d, location, false) ? std::fabs(d) : range;
}

// The cloud of the mesh's vertices with its search grid of 3 x the average
// point distance; null grid for a mesh without vertices.
const CORVACloudGrid* VertexCloudGrid(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, cloud);
    const float spacing = cloud.GetAveragePointDistance();
    // Written as !(spacing > 0) so that a NaN is refused along with zero. With the null grid,
    // TakeOverNearest finds nothing and CollectUnmatchedVertices lists every vertex.
    if (cloud.m_vPoints.empty() || !(spacing > 0.0f))
        return nullptr;
    // The grid comes from the caller's cloud, so the callers keep that cloud alive for as long as
    // they query the grid.
    return cloud.GetCloudGrid(3.0f * spacing);
}

// The tag and colour word of the nearest cloud point within distance, else
// the tag -1 and the colour kept.
void TakeOverNearest(const CORVACloudGrid* grid, CORVAPt& p, float distance)
{
    if (const CORVAPt* near = grid ? grid->FindNearestPoint(p.x, p.y, p.z, distance) : nullptr) {
        p.tag = near->tag;
        p.colour = near->colour;
    } else {
        p.tag = -1;
    }
}

// As the mesh's average edge length squares an edge.
float SquaredLength(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

void PrepareGrid(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
}

}   // namespace

// One brush application: cut out the region, fill and lift the holes it leaves, then give the new
// vertices the reference model's tags and colours. The vertex tags are scratch space during the
// cut, but the triangle tags CutBrushRegion leaves behind are its result, and FillAndLiftHoles
// reads them next.
void CCastBlockOutManualDlg::ApplyBrush()
{
    // The tag of the picked point is used as a triangle index, the seed of the region. One outside
    // the current triangle range ends the call before anything is changed.
    if (!m_pWorkingCopy || m_BrushPoint.tag < 0 || m_BrushPoint.tag >= m_pWorkingCopy->GetNumTriangles())
        return;
    CObjTriMesh& w = *m_pWorkingCopy;
    // The cut marks the vertices in their tags; the tags the last take-over
    // gave them come back before the vertices move.
    const int64_t points = static_cast<int64_t>(w.m_vPoints.size());
    const int threads = orvena::objects::MeshLoopThreads(w.m_vPoints.size());
    std::vector<int32_t> tags(w.m_vPoints.size());
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int64_t i = 0; i < points; ++i)
        tags[static_cast<size_t>(i)] = w.m_vPoints[static_cast<size_t>(i)].tag;
    CObjTriMesh cut;
    // This only retags the working copy and copies the region out. No vertex is added or removed,
    // so the saved tags still match by index in the loop below.
    CutBrushRegion(cut);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int64_t i = 0; i < points; ++i)
        w.m_vPoints[static_cast<size_t>(i)].tag = tags[static_cast<size_t>(i)];
    // Receives the vertex count after the purge and before the merge. Vertices from this index on
    // belong to the patches and are all asked for a tag in the take-over.
    size_t kept = 0;
    FillAndLiftHoles(cut, &kept);
    TakeOverFromBlocked(w, kept);
    // The merge of the patches left the box, the adjacency and the normals
    // (the same bits as UpdateNormals) current, and the grid when it could
    // be carried across.
    if (!(m_fEdgeLengthSum >= 0.0f))
        w.ComputeAverageEdgeLength();
    if (!m_bLocalUpdates)
        w.DeleteMeshGrid();
    PickingGrid();
    w.EnsureMeshEdges();
}

// Expects triangle tags of 1 inside the brushed region and -1 elsewhere. It purges the region,
// fills the holes with patches, lifts those against the removed surface in cut, and merges them.
// With local updates, the adjacency, normals, edge sums and grid are carried along where possible;
// otherwise they are made anew.
void CCastBlockOutManualDlg::FillAndLiftHoles(CObjTriMesh& cut, size_t* kept)
{
    CObjTriMesh& w = *m_pWorkingCopy;
    // The normals round the cut and the patches are renewed alone when all
    // others are those UpdateNormals gives.
    const bool normalsCurrent = m_bLocalUpdates && m_nNormalsTriangles == w.m_vTriangles.size() &&
                                m_nNormalsPoints == w.m_vPoints.size() && m_nNormalsTriangles > 0;
    // Cleared only after normalsCurrent has read them. While the mesh changes, the counts must not
    // vouch for its normals; they are set again at the end.
    m_nNormalsTriangles = m_nNormalsPoints = 0;
    // The region leaves the working copy.
    for (CORVAMeshTri& t : w.m_vTriangles)
        t.tag = t.tag == 1 ? -1 : 1;
    std::vector<int32_t> renew;
    PurgeMaps& maps = m_PurgeMaps;
    // The old triangle count decides further down whether the stored edge sums belong to the mesh
    // as it was before the purge.
    const size_t before = w.m_vTriangles.size();
    // When PurgeKeepingAdjacency returns false it has still purged the mesh, only without the
    // maps. The branches on local below therefore choose how to update and never purge again.
    bool local = false;
    if (m_bLocalUpdates)
        local = PurgeKeepingAdjacency(w, renew, &maps);
    else
        w.PurgeDeletedTriangles();
    // The settled marks follow the vertices; without the numbering they are
    // made anew.
    std::vector<uint8_t> settled;
    if (local) {
        // oldVertex maps a new place to the old index: if vertex 9 moved into place 4,
        // oldVertex[4] is 9 and settled[4] takes the mark of 9. An index past the old marks gets
        // 0, which only means that the vertex is asked again.
        settled.resize(maps.oldVertex.size(), 0);
        for (size_t v = 0; v < settled.size(); ++v) {
            const size_t old = static_cast<size_t>(maps.oldVertex[v]);
            settled[v] = old < m_vSettled.size() ? m_vSettled[old] : 0;
        }
    }
    m_vSettled.swap(settled);
    // The average edge length the hole filler reads, without a second pass
    // after the merge: the patches' lengths continue the same sum. Before
    // the first place the purge changed, the sums are those of the last
    // application (a renamed corner stands where it stood).
    if (local) {
        // If the first removed triangle is 100, the sums up to triangle 99 still hold, so the
        // summing resumes at 100 from m_vEdgeLengthSums[99]. If sums are missing or triangle 0
        // itself changed, it starts at 0 with a sum of 0.
        const bool known = m_vEdgeLengthSums.size() == before && maps.firstChanged > 0;
        const size_t from = known ? std::min(maps.firstChanged, w.m_vTriangles.size()) : 0;
        SetAverageEdgeLength(w, from, from > 0 ? m_vEdgeLengthSums[from - 1] : 0.0f);
    } else {
        // A negative sum means unknown. ApplyBrush sees it after the merge and lets the mesh
        // compute its average in full.
        m_fEdgeLengthSum = -1.0f;
        m_vEdgeLengthSums.clear();
    }
    // Must be read between the purge and the merge: earlier it would count vertices that leave,
    // later it would include those of the patches.
    if (kept)
        *kept = w.m_vPoints.size();
    if (!local) {
        w.DeleteMeshEdges();
        w.DeleteMeshGrid();
        w.EnsureMeshEdges();
    }
    w.ComputeBoundingBox();

    CORVAFillHole2 filler;
    filler.RefineFactor = kFillRefineFactor;
    const int holes = filler.FindHoles(w);
    // Every patch is filled and lifted before the first one is merged, so the patches enter the
    // working copy in their final shape. A hole that cannot be filled is passed over without
    // stopping the others.
    for (int i = 0; i < holes; ++i) {
        if (filler.FillOneHole(i, 0, 0) != 0)
            continue;
        if (CObjTriMesh* patch = filler.GetHolePatch(i))
            LiftPatch(*patch, cut);
    }
    if (!local) {
        filler.MergeAllPatches();
    } else {
        // MergeAllPatches' merge, with the tables extended in place.
        const int first = w.GetNumTriangles();
        for (int i = 0; i < holes; ++i)
            if (CObjTriMesh* patch = filler.GetHolePatch(i))
                filler.MergePatch(*patch);
        // The tables must take in the appended triangles before any normal is renewed, because a
        // vertex normal is summed over the triangles in the vertex's adjacency row.
        w.GetMeshEdges()->AppendTriangles();
        if (normalsCurrent) {
            orvena::mesh::UpdateAppendedNormals(w, first);
            // The vertices the purge left stale and no patch touched.
            for (int32_t v : renew) {
                // The indices in renew are those after the purge. They still hold here because the
                // patches' vertices come after the kept ones.
                float n[3];
                w.ComputeVertexNormalAt(v, n);
                CORVAPt& p = w.m_vPoints[static_cast<size_t>(v)];
                p.nx = n[0];
                p.ny = n[1];
                p.nz = n[2];
            }
        } else {
            w.UpdateNormalsFromAdjacency();
        }
        w.ComputeBoundingBox();
        // A grid the filling may have made meanwhile belongs to the mesh
        // before the merge.
        if (maps.grid && maps.grid->UpdateAfterEdit(maps.newTriangle, static_cast<size_t>(first)))
            w.m_pMeshGrid = std::move(maps.grid);
        else
            w.DeleteMeshGrid();
        // A grid that refused the edit is dropped here, so that it cannot be taken for a current
        // one at the next application. After a successful hand-over the pointer is already empty.
        maps.grid.reset();
        // Continues the sum that was set after the purge, adding only the patches' triangles. If
        // that sum is unknown, the call falls back to the full computation.
        SetAverageEdgeLength(w, static_cast<size_t>(first), m_fEdgeLengthSum);
    }
    // The next application takes the normals as current only if both counts still equal the mesh's
    // sizes.
    m_nNormalsTriangles = w.m_vTriangles.size();
    m_nNormalsPoints = w.m_vPoints.size();
}

// Turns the brush frame so that the picked point is the origin and its normal the z axis; the
// brush is then a circle in x and y. Leaves tag 1 on the region's triangles and -1 on the others,
// and copies the region into patch.
void CCastBlockOutManualDlg::CutBrushRegion(CObjTriMesh& patch)
{
    CObjTriMesh& w = *m_pWorkingCopy;
    const float centre[3] = {m_BrushPoint.x, m_BrushPoint.y, m_BrushPoint.z};
    const float normal[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_pMathCore->ComputeAlignmentTransform(centre, origin, normal, up, R, t, false);
    const float r2 = m_fRadius * m_fRadius;
    const CORVAMathCore* math = m_pMathCore;
    const int64_t points = static_cast<int64_t>(w.m_vPoints.size());
    const int64_t triangles = static_cast<int64_t>(w.m_vTriangles.size());
    // Every element on its own: the same tags on any number of threads.
    const int pointThreads = orvena::objects::MeshLoopThreads(w.m_vPoints.size());
#pragma omp parallel for schedule(static) num_threads(pointThreads) if (pointThreads > 1)
    for (int64_t i = 0; i < points; ++i) {
        CORVAPt& p = w.m_vPoints[static_cast<size_t>(i)];
        const float in[3] = {p.x, p.y, p.z};
        float local[3];
        math->TransformPoint(in, local, R, t);
        // Only x and y count, so the brush is an endless cylinder and may also catch the far side
        // of the model; GrowRegion leaves out what is not connected. With a radius of 2, the point
        // (1, 1.5) gives 3.25 < 4 and is in, while (1.5, 1.5) gives 4.5 and is out. A point
        // exactly at the radius is out.
        p.tag = local[0] * local[0] + local[1] * local[1] < r2 ? 1 : -1;
    }
    const int triangleThreads = orvena::objects::MeshLoopThreads(w.m_vTriangles.size());
#pragma omp parallel for schedule(static) num_threads(triangleThreads) if (triangleThreads > 1)
    for (int64_t i = 0; i < triangles; ++i) {
        CORVAMeshTri& tri = w.m_vTriangles[static_cast<size_t>(i)];
        // All three corners must be inside. Triangles that straddle the circle stay whole in the
        // working copy, so the rim follows existing edges.
        const bool inside = w.m_vPoints[static_cast<size_t>(tri.i0)].tag == 1 &&
                            w.m_vPoints[static_cast<size_t>(tri.i1)].tag == 1 &&
                            w.m_vPoints[static_cast<size_t>(tri.i2)].tag == 1;
        tri.tag = inside ? 1 : -1;
    }
    w.EnsureMeshEdges();
    std::vector<int> marks(w.m_vTriangles.size(), -1);
    // The seed is marked without a look at its own tag, so the picked triangle is cut even when
    // the brush is smaller than it. The marks are kept apart from the tags because the growth
    // still reads the tags while it writes marks.
    GrowRegion(w, {m_BrushPoint.tag}, marks);
#pragma omp parallel for schedule(static) num_threads(triangleThreads) if (triangleThreads > 1)
    for (int64_t i = 0; i < triangles; ++i)
        w.m_vTriangles[static_cast<size_t>(i)].tag = marks[static_cast<size_t>(i)];
    w.CopyWithoutDeletedTriangles(patch);
}

// Flood fill across shared edges with an explicit stack, so large regions cannot exhaust the call
// stack. Marks already set to 1 on entry are not entered again from a neighbour; the resize only
// adds -1 entries.
void CCastBlockOutManualDlg::GrowRegion(CObjTriMesh& mesh, std::vector<int> seeds, std::vector<int>& marks)
{
    marks.resize(mesh.m_vTriangles.size(), -1);
    while (!seeds.empty()) {
        const int index = seeds.back();
        seeds.pop_back();
        if (index < 0 || static_cast<size_t>(index) >= marks.size())
            continue;
        // Marked when popped, not when pushed, so a triangle reached from two sides can sit on the
        // stack twice. The second visit sets the same mark, and the fill ends because only
        // unmarked triangles are pushed.
        marks[static_cast<size_t>(index)] = 1;
        const CORVAMeshTri* tri = &mesh.m_vTriangles[static_cast<size_t>(index)];
        for (int k = 0; k < 3; ++k) {
            int slot = 0;
            const CORVAMeshTri* next = mesh.GetEdgeNeighbour(tri, k, slot);
            if (!next)
                continue;
            const int n = mesh.GetTriangleIndex(next);
            if (next->tag == 1 && marks[static_cast<size_t>(n)] == -1)
                seeds.push_back(n);
        }
    }
}

// Raises a filled patch to cover the surface that was cut away. Rays along the patch's mean normal
// measure how far the cut surface lies above each vertex; the greatest distance becomes the peak
// of a smooth bump that falls to zero at the border. The patch stays as filled if it has no usable
// mean normal or the peak is too low.
void CCastBlockOutManualDlg::LiftPatch(CObjTriMesh& hole, CObjTriMesh& cut)
{
    if (hole.m_vPoints.empty() || hole.m_vTriangles.empty())
        return;
    // The vertex normals are needed twice: to choose which vertices send a ray, and as the
    // direction in which each vertex is lifted.
    hole.UpdateNormals(false);
    double m[3] = {0.0, 0.0, 0.0};
    for (const CORVAMeshTri& tri : hole.m_vTriangles) {
        const CORVAPt& a = hole.m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& b = hole.m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& c = hole.m_vPoints[static_cast<size_t>(tri.i2)];
        // Twice the area times the unit normal.
        const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        m[0] += u[1] * v[2] - u[2] * v[1];
        m[1] += u[2] * v[0] - u[0] * v[2];
        m[2] += u[0] * v[1] - u[1] * v[0];
    }
    const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    // A sum of zero, as from triangles without area or from a surface whose areas cancel out,
    // gives no direction to measure in.
    if (!(length > 0.0))
        return;
    const float mean[3] = {static_cast<float>(m[0] / length), static_cast<float>(m[1] / length),
                           static_cast<float>(m[2] / length)};

    PrepareGrid(cut);
    const CORVAMeshGrid* grid = cut.m_vTriangles.empty() ? nullptr : cut.GetMeshGrid(cut.GetAverageEdgeLength());
    std::vector<float> d(hole.m_vPoints.size(), 0.0f);
    float peak = -1.0f;
    size_t peakVertex = 0;
    for (size_t i = 0; grid && i < hole.m_vPoints.size(); ++i) {
        const CORVAPt& p = hole.m_vPoints[i];
        // A vertex facing away from the mean direction sends no ray. Its distance stays 0, but it
        // can still be raised by the blend below.
        if (p.nx * mean[0] + p.ny * mean[1] + p.nz * mean[2] < 0.0f)
            continue;
        const float start[3] = {p.x, p.y, p.z};
        int triangle = -1;
        float hit[3];
        const float distance = grid->IntersectRay(start, mean, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        d[i] = distance;
        // peak starts at -1, so even a hit at distance 0 sets peakVertex, and a patch without hits
        // keeps -1.
        if (distance > peak) {
            peak = distance;
            peakVertex = i;
        }
    }
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintf("PeekDist: %f\n", static_cast<double>(peak)));
    if (peak < MinPeakDistance)
        return;   // the faired patch fills a hollow

    // Here a tag other than -1 marks a border vertex of the patch. Without such vertices b stays
    // at the largest float, s is practically 0, and every vertex gets the full peak height.
    std::vector<size_t> border;
    for (size_t i = 0; i < hole.m_vPoints.size(); ++i)
        if (hole.m_vPoints[i].tag != -1)
            border.push_back(i);
    // A copy, because the loop moves the peak vertex too and the later distances must refer to
    // where it stood.
    const CORVAPt top = hole.m_vPoints[peakVertex];
    for (size_t l = 0; l < hole.m_vPoints.size(); ++l) {
        CORVAPt& p = hole.m_vPoints[l];
        float b = std::numeric_limits<float>::max();
        for (size_t k : border)
            b = std::min(b, Distance(p, hole.m_vPoints[k]));
        const float t = Distance(p, top);
        // s runs from 0 at the peak to 1 at the border, by the two distances: t = 1 and b = 3 give
        // 0.25. The sum b + t cannot be zero, since b is at least kOnBorder here.
        const float s = b < kOnBorder ? 1.0f : (t < kAtPeak ? 0.0f : t / (b + t));
        // A cubic that is 1 at s = 0 and 0 at s = 1 with zero slope at both, so the bump has no
        // crease at top or rim. With a peak of 2, s = 0.5 gives 1 and s = 0.25 gives 1.6875.
        const float h = (2.0f * s * s * s - 3.0f * s * s + 1.0f) * peak;
        // The measured distance wins where the blend would stay lower: for a blend of 1 and a
        // measured 1.4, the lift is 1.4.
        const float lift = std::max(d[l], h);
        p.x += lift * p.nx;
        p.y += lift * p.ny;
        p.z += lift * p.nz;
    }
}

// Patch vertices, from first on, are asked whatever their tag; kept vertices only while their tag
// is -1. A kept vertex that already has a tag retains it and its colour.
void CCastBlockOutManualDlg::TakeOverFromBlocked(CObjTriMesh& mesh, size_t first)
{
    CObjTriMesh& reference = m_pBlockedModel ? *m_pBlockedModel : m_Backup;
    // The cloud is made once and then reused, so whoever changes the reference model must clear
    // m_bBlockedCloudBuilt, or the tags would still come from the former one.
    if (!m_bBlockedCloudBuilt) {
        m_BlockedCloud.Clear();
        VertexCloudGrid(reference, m_BlockedCloud);
        m_bBlockedCloudBuilt = true;
    }
    const float spacing = m_BlockedCloud.GetAveragePointDistance();
    const CORVACloudGrid* grid =
        m_BlockedCloud.m_vPoints.empty() || !(spacing > 0.0f) ? nullptr : m_BlockedCloud.GetCloudGrid(3.0f * spacing);
    // The blocked model's own untagged vertices, many thousands on a large
    // model, would be asked again at every application: with local updates
    // those whose tag is already the answer where they stand are passed
    // over. Each answer stands alone, so the queries run on all processors.
    const bool marks = m_bLocalUpdates && &mesh == m_pWorkingCopy;
    if (marks)
        m_vSettled.resize(mesh.m_vPoints.size(), 0);
    std::vector<int32_t> asked;
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        if (i >= first || (mesh.m_vPoints[i].tag == -1 && !(marks && m_vSettled[i])))
            asked.push_back(static_cast<int32_t>(i));
    const int64_t count = static_cast<int64_t>(asked.size());
    const int threads = orvena::objects::MeshLoopThreads(asked.size(), kTakeOverGrain);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int64_t k = 0; k < count; ++k) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(asked[static_cast<size_t>(k)])];
        TakeOverNearest(grid, p, TagDistance);
        // The vertex does not move between applications, so an answer of -1 would only repeat. The
        // indices in asked are distinct, so no two threads write the same mark.
        if (marks)
            m_vSettled[static_cast<size_t>(asked[static_cast<size_t>(k)])] = p.tag == -1 ? 1 : 0;
    }
}

// Sets up what the local updates rely on: whether the stored normals are bit for bit those a
// recomputation gives, and which untagged vertices need no query. The blocked cloud must be filled
// before: with an empty one, each vertex tagged -1 would count as settled and later be passed
// over.
void CCastBlockOutManualDlg::PrepareLocalUpdates()
{
    CObjTriMesh& w = *m_pWorkingCopy;
    w.EnsureMeshEdges();
    const int64_t triangles = static_cast<int64_t>(w.m_vTriangles.size());
    const int64_t points = static_cast<int64_t>(w.m_vPoints.size());
    const int threads = orvena::objects::MeshLoopThreads(w.m_vTriangles.size());
    int64_t differ = 0;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1) reduction(+ : differ)
    for (int64_t t = 0; t < triangles; ++t) {
        const CORVAMeshTri& tri = w.m_vTriangles[static_cast<size_t>(t)];
        float n[3];
        w.ComputeTriangleNormalAt(static_cast<int>(t), n);
        // The bits are compared, not the values: 0.0 and -0.0 are equal as floats but count as
        // different here. Each triangle adds at most 1.
        differ += std::bit_cast<uint32_t>(n[0]) != std::bit_cast<uint32_t>(tri.nx) ||
                  std::bit_cast<uint32_t>(n[1]) != std::bit_cast<uint32_t>(tri.ny) ||
                  std::bit_cast<uint32_t>(n[2]) != std::bit_cast<uint32_t>(tri.nz);
    }
    // The vertex sums read the stored triangle normals: they count only
    // when those are right.
    if (differ == 0) {
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1) reduction(+ : differ)
        for (int64_t v = 0; v < points; ++v) {
            const CORVAPt& p = w.m_vPoints[static_cast<size_t>(v)];
            float n[3];
            w.ComputeVertexNormalAt(static_cast<int>(v), n);
            differ += std::bit_cast<uint32_t>(n[0]) != std::bit_cast<uint32_t>(p.nx) ||
                      std::bit_cast<uint32_t>(n[1]) != std::bit_cast<uint32_t>(p.ny) ||
                      std::bit_cast<uint32_t>(n[2]) != std::bit_cast<uint32_t>(p.nz);
        }
    }
    // A single difference sets both counts to 0; the next application then renews all normals and
    // records the counts itself.
    m_nNormalsTriangles = differ == 0 ? w.m_vTriangles.size() : 0;
    m_nNormalsPoints = differ == 0 ? w.m_vPoints.size() : 0;

    const float spacing = m_BlockedCloud.GetAveragePointDistance();
    const CORVACloudGrid* grid =
        m_BlockedCloud.m_vPoints.empty() || !(spacing > 0.0f) ? nullptr : m_BlockedCloud.GetCloudGrid(3.0f * spacing);
    m_vSettled.assign(w.m_vPoints.size(), 0);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int64_t v = 0; v < points; ++v) {
        const CORVAPt& p = w.m_vPoints[static_cast<size_t>(v)];
        if (p.tag != -1)
            continue;
        // The query writes into a copy, so this trial leaves the working copy's tags and colours
        // alone.
        CORVAPt answer = p;
        TakeOverNearest(grid, answer, TagDistance);
        // The colour must match as well: a near cloud point that is itself tagged -1 may bring
        // another colour, and that vertex still has to be asked once.
        m_vSettled[static_cast<size_t>(v)] = answer.tag == -1 && answer.colour == p.colour ? 1 : 0;
    }
}

// Sets the mesh's average edge length by continuing a running sum: sum must be the total over the
// triangles before from, whose entries in m_vEdgeLengthSums must still hold. Entry i is the total
// up to and including triangle i. From equal to the triangle count is allowed and only renews the
// average.
void CCastBlockOutManualDlg::SetAverageEdgeLength(CObjTriMesh& mesh, size_t from, float sum)
{
    const size_t n = mesh.m_vTriangles.size();
    if (n == 0 || from > n || !(sum >= 0.0f) || (from > 0 && m_vEdgeLengthSums.size() < from)) {
        m_fEdgeLengthSum = -1.0f;
        m_vEdgeLengthSums.clear();
        mesh.ComputeAverageEdgeLength();
        return;
    }
    m_vEdgeLengthSums.resize(n);
    // ComputeAverageEdgeLength's lengths and its one sum in triangle order,
    // a block of triangles at a time in a buffer kept for the next call.
    constexpr size_t kBlock = 65536;
    m_vLengthScratch.resize(3 * std::min(kBlock, n - from));
    const int threads = orvena::objects::MeshLoopThreads(std::min(kBlock, n - from));
    // 150000 triangles go in blocks of 65536, 65536 and 18928, so the buffer never exceeds three
    // lengths for each of 65536 triangles.
    for (size_t begin = from; begin < n; begin += kBlock) {
        const int64_t count = static_cast<int64_t>(std::min(kBlock, n - begin));
        float* lengths = m_vLengthScratch.data();
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (int64_t k = 0; k < count; ++k) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[begin + static_cast<size_t>(k)];
            const CORVAPt& p0 = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
            const CORVAPt& p1 = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
            const CORVAPt& p2 = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
            float* out = lengths + 3 * k;
            out[0] = std::sqrt(SquaredLength(p0, p1));
            out[1] = std::sqrt(SquaredLength(p1, p2));
            out[2] = std::sqrt(SquaredLength(p2, p0));
        }
        // Kept on one thread and in triangle order, because float addition depends on the order:
        // split sums could differ in the last bits and would not match a sum resumed from a stored
        // entry.
        for (int64_t k = 0; k < count; ++k) {
            sum += lengths[3 * k];
            sum += lengths[3 * k + 1];
            sum += lengths[3 * k + 2];
            m_vEdgeLengthSums[begin + static_cast<size_t>(k)] = sum;
        }
    }
    m_fEdgeLengthSum = sum;
    // Each triangle counts its three edges, so a shared edge enters twice. Two triangles with
    // sides 3, 4 and 5 give 24 / 6 = 4.
    mesh.m_fAverageEdgeLength = sum / (3.0f * static_cast<float>(n));
}

void CCastBlockOutManualDlg::TakeOverTagsAndColours(CObjTriMesh& reference, CObjTriMesh& mesh, float distance)
{
    CObjPtCloud cloud;
    const CORVACloudGrid* grid = VertexCloudGrid(reference, cloud);
    for (CORVAPt& p : mesh.m_vPoints)
        TakeOverNearest(grid, p, distance);
}

// Lists the vertices of x that have no vertex of y within distance. Vertices are compared with
// vertices, so a point lying on y's surface but far from its corners is listed too.
void CCastBlockOutManualDlg::CollectUnmatchedVertices(CObjTriMesh& x, CObjTriMesh& y, float distance,
                                                      std::vector<int>& list)
{
    list.clear();
    CObjPtCloud cloud;
    const CORVACloudGrid* grid = VertexCloudGrid(y, cloud);
    for (size_t i = 0; i < x.m_vPoints.size(); ++i) {
        const CORVAPt& p = x.m_vPoints[i];
        if (!grid || !grid->FindNearestPoint(p.x, p.y, p.z, distance))
            list.push_back(static_cast<int>(i));
    }
}

// Sorts the listed vertices of owner by whether closed encloses them. The callers refresh the box
// of closed first, because the end points of the test segments are placed just beyond it. Without
// a grid everything counts as outside.
void CCastBlockOutManualDlg::SplitInsideOutside(const CObjTriMesh& owner, const std::vector<int>& list,
                                                CObjTriMesh& closed, std::vector<int>& outside,
                                                std::vector<int>& inside)
{
    outside.clear();
    inside.clear();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    closed.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // Toward the far corners below the box, the next where a segment meets an
    // edge or a corner.
    const float far[4][3] = {{xmin - 1.0f, ymin - 1.0f, zmin - 1.0f},
                             {xmax + 1.3f, ymin - 1.1f, zmin - 1.7f},
                             {xmin - 1.2f, ymax + 1.4f, zmin - 1.1f},
                             {xmax + 1.1f, ymax + 1.6f, zmin - 1.3f}};
    CORVAMeshGrid* grid = closed.GetMeshGrid(closed.GetAverageEdgeLength());
    blockout::SegmentScratch scratch;
    for (int index : list) {
        const CORVAPt& p = owner.m_vPoints[static_cast<size_t>(index)];
        const float start[3] = {p.x, p.y, p.z};
        const bool in = grid && blockout::InsideByCrossings(*grid, start, far, 4, scratch);
        (in ? inside : outside).push_back(index);
    }
}

// Copies mesh without any triangle that has a listed corner. The tags of mesh itself are
// overwritten and stay that way; BuildFinalModel reads the triangle tags afterwards.
void CCastBlockOutManualDlg::CopyWithoutVertices(CObjTriMesh& mesh, const std::vector<int>& list, CObjTriMesh& out)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    for (int index : list)
        mesh.m_vPoints[static_cast<size_t>(index)].tag = 1;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        const bool dropped = mesh.m_vPoints[static_cast<size_t>(tri.i0)].tag == 1 ||
                             mesh.m_vPoints[static_cast<size_t>(tri.i1)].tag == 1 ||
                             mesh.m_vPoints[static_cast<size_t>(tri.i2)].tag == 1;
        tri.tag = dropped ? -1 : 0;
    }
    mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
}

// Replaces mesh by a surface re-meshed through the samples, with outlier parts removed and holes
// filled. Returns 0, or -1 on failure; after a late failure mesh has already been cleared, so the
// caller must discard it.
int CCastBlockOutManualDlg::RemeshWithVertices(CObjTriMesh& mesh, const std::vector<CORVAPt>& samples)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : samples)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    if (!(spacing > 0.0f))
        return -1;
    const float radius = kRemeshRadiusFactor * spacing;
    CObjTriMesh remeshed;
    CObjPtCloud border;
    mesh.UpdateNormals(false);
    // Any exception from the mesher becomes the return value -1, and mesh has not yet been cleared
    // at that point.
    try {
        CORVAMeshingUC mesher;
        mesher.m_nProgressStart = 0;
        mesher.m_nProgressEnd = 100;
        mesher.RemeshFromSamples(mesh, cloud, border, radius, kRemeshMaxAngleDeg * 3.14159265f / 180.0f, remeshed);
    } catch (...) {
        return -1;
    }
    if (remeshed.m_vTriangles.empty())
        return -1;
    mesh.Clear();
    if (CORVAMeshFunc().RemoveOutlierParts(remeshed, mesh, -1) != 0)
        return -1;
    CORVAFillHole filler;
    filler.m_nTriangulationLimit = 400;
    filler.m_fRefineFactor = 1.5f;
    filler.FillHoles(mesh, mesh, 1, kFinalHoleArea, 0);
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    return 0;
}

// Combines the starting and the edited model into their outer surface: the starting mesh without
// the vertices the edit covers, re-meshed through the new vertices that lie outside it. A return
// of -1 means no combined model was made, and out is then untouched.
int CCastBlockOutManualDlg::BuildFinalModel(CObjTriMesh& backup, CObjTriMesh& edited, CObjTriMesh& out)
{
    PrepareGrid(backup);
    PrepareGrid(edited);
    std::vector<int> added, removed;
    CollectUnmatchedVertices(edited, backup, MatchDistance, added);
    CollectUnmatchedVertices(backup, edited, MatchDistance, removed);
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintf("NewVertices: %d\nOrgVertices: %d\n", static_cast<int>(added.size()),
                                  static_cast<int>(removed.size())));
    if (added.empty())
        return -1;
    std::vector<int> addedOut, addedIn, removedOut, removedIn;
    SplitInsideOutside(edited, added, backup, addedOut, addedIn);
    SplitInsideOutside(backup, removed, edited, removedOut, removedIn);
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintf("OuterNewVertices: %d\nOuterOrgVertices: %d\n", static_cast<int>(addedOut.size()),
                                  static_cast<int>(removedOut.size())));
    // The edited surface lies nowhere below the starting one: it stays.
    if (removedOut.empty())
        return -1;
    CObjTriMesh rebuilt;
    CopyWithoutVertices(backup, removedIn, rebuilt);
    std::vector<CORVAPt> samples;
    samples.reserve(addedOut.size());
    for (int index : addedOut)
        samples.push_back(edited.m_vPoints[static_cast<size_t>(index)]);
    // A starting vertex above the edit whose triangles all had a covered
    // corner left with them; the new surface must pass through it, or the
    // result would lie below the starting model there.
    std::vector<char> kept(backup.m_vPoints.size(), 0);
    // Reads the tags CopyWithoutVertices has just left on backup, so no other tagging of backup
    // may come between the two.
    for (const CORVAMeshTri& t : backup.m_vTriangles)
        if (t.tag != -1)
            kept[static_cast<size_t>(t.i0)] = kept[static_cast<size_t>(t.i1)] = kept[static_cast<size_t>(t.i2)] = 1;
    for (int index : removedOut)
        if (!kept[static_cast<size_t>(index)])
            samples.push_back(backup.m_vPoints[static_cast<size_t>(index)]);
    if (RemeshWithVertices(rebuilt, samples) != 0)
        return -1;
    // Near the rim of the edit the re-meshed surface can cut under a covered
    // starting vertex that lay just below the edited one: such vertices join
    // the samples, and the gap is re-meshed once more.
    std::vector<int> under, over;
    rebuilt.ComputeBoundingBox();
    // The outside list goes to under: these are covered starting vertices that the new surface
    // fails to enclose.
    SplitInsideOutside(backup, removedIn, rebuilt, under, over);
    const size_t before = samples.size();
    // Vertices within MatchDistance of the surface are left out, as they practically lie on it.
    // Only those further off are worth another pass.
    for (int index : under)
        if (DistanceToMesh(rebuilt, backup.m_vPoints[static_cast<size_t>(index)], 1.0f) > MatchDistance)
            samples.push_back(backup.m_vPoints[static_cast<size_t>(index)]);
    if (samples.size() > before) {
        // Starts again from backup, because the first re-meshing replaced the contents of rebuilt.
        // The samples now hold the first set plus the added vertices.
        CopyWithoutVertices(backup, removedIn, rebuilt);
        if (RemeshWithVertices(rebuilt, samples) != 0)
            return -1;
    }
    CObjTriMesh& reference = m_pBlockedModel ? *m_pBlockedModel : backup;
    TakeOverTagsAndColours(reference, rebuilt, TagDistance);
    rebuilt.m_bVertexColors = reference.m_bVertexColors;
    // Assigned last, after every step that can fail.
    out = rebuilt;
    return 0;
}
