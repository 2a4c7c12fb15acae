/*
 * Closes holes in a triangle mesh by finding its border loops, computing a separate patch for each
 * and appending the patches to the mesh. A search sets m_pMesh and fills m_vHoles; triangulation,
 * refinement and fairing then work from both, several holes at a time, and the merge follows on
 * one thread. Until the merge, a patch vertex's tag tells its origin: 0 or more is a code for a
 * triangle corner on the border, a negative value an inner vertex. Codes point into the mesh's
 * triangle list, so a changed list needs a new search.
 */
#include "mesh/repair/CORVAFillHole.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <unordered_map>

#include "core/CCancelException.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/ScaledCholesky.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Turns degrees into radians, the unit of the angles compared below: 10 degrees become about
// 0.1745.
constexpr float kDegree = 3.1415927f / 180.0f;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Weight of a neighbour: distance 0.5 gives 2. Coinciding points get 0 instead of infinity and so
// drop out of a weighted mean.
float InverseDistance(const CORVAPt& a, const CORVAPt& b)
{
    const float d = Distance(a, b);
    return d > 0.0f ? 1.0f / d : 0.0f;
}

// Distinct one-ring vertices of v read from the adjacency only (no tag marks),
// so that several tasks may ask at once.
void OneRing(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, int v, std::vector<int32_t>& out)
{
    out.clear();
    CORVAMeshTri* const* first = nullptr;
    // The edge tables must belong to the mesh whose vertex is asked for; the list is borrowed from
    // them and not copied.
    const int count = edges.GetVertexTriangleList(v, first);
    for (int k = 0; k < count; ++k) {
        const CORVAMeshTri& t = *first[k];
        // Two triangles on one edge both name its far vertex, so the search in out keeps each
        // neighbour once.
        for (int32_t c : {t.i0, t.i1, t.i2})
            if (c != v && std::find(out.begin(), out.end(), c) == out.end())
                out.push_back(c);
    }
    (void)mesh;
}

}   // namespace

CORVAFillHole::CORVAFillHole() = default;
CORVAFillHole::~CORVAFillHole() = default;

// Gives -1 for an index outside the list, so a caller need not check the range first.
float CORVAFillHole::GetHoleSize(int i) const
{
    return i >= 0 && i < GetNumHoles() ? m_vHoles[static_cast<size_t>(i)].size : -1.0f;
}

// The record keeps ownership: the pointer is good until the holes are cleared or searched again.
CObjPtCloud* CORVAFillHole::GetHoleBoundary(int i) const
{
    return i >= 0 && i < GetNumHoles() ? m_vHoles[static_cast<size_t>(i)].boundary.get() : nullptr;
}

// Null also for a valid hole that has no patch yet or whose filling failed.
CObjTriMesh* CORVAFillHole::GetHolePatch(int i) const
{
    return i >= 0 && i < GetNumHoles() ? m_vHoles[static_cast<size_t>(i)].patch.get() : nullptr;
}

// Frees the boundaries and patches with their records, which ends the pointers handed out by the
// getters.
void CORVAFillHole::ClearHoles() { m_vHoles.clear(); }

// A code is 3 * triangle + corner: 17 means triangle 5, corner 2, hence its i2. Gives -1 without a
// mesh, for a negative code and for a triangle past the end of the list. Several codes can name
// one vertex, as each triangle around it has its own.
int CORVAFillHole::MeshVertexOfCode(int32_t code) const
{
    if (!m_pMesh || code < 0 || static_cast<size_t>(code / 3) >= m_pMesh->m_vTriangles.size())
        return -1;
    const CORVAMeshTri& t = m_pMesh->m_vTriangles[static_cast<size_t>(code / 3)];
    const int corner = code % 3;
    return corner == 0 ? t.i0 : corner == 1 ? t.i1 : t.i2;
}

// Gives each border point the normal of the mesh triangle its code names. Points without a valid
// code keep what they have. m_pMesh must be set.
void CORVAFillHole::SetBorderNormals(CObjPtCloud& boundary) const
{
    for (CORVAPt& p : boundary.m_vPoints) {
        if (p.tag < 0 || static_cast<size_t>(p.tag / 3) >= m_pMesh->m_vTriangles.size())
            continue;
        const CORVAMeshTri& t = m_pMesh->m_vTriangles[static_cast<size_t>(p.tag / 3)];
        p.nx = t.nx;
        p.ny = t.ny;
        p.nz = t.nz;
    }
}

// ---- hole search -------------------------------------------------------------------------

void CORVAFillHole::CollectLoops(CObjTriMesh& mesh, std::vector<std::unique_ptr<CObjPtCloud>>& loops, bool logAlways)
{
    m_pMesh = &mesh;
    // The record describes normals left by earlier merges. Forgetting it makes the next merge
    // renew all normals instead of just those round the patch.
    m_NormalsRecord.Forget();
    mesh.EnsureMeshEdges();
    ClearHoles();
    std::vector<CObjPtCloud*> raw;
    CORVAMeshBoundaries boundaries;
    boundaries.GetPartBoundaries(mesh, raw);
    const int before = static_cast<int>(raw.size());
    CORVAMeshFunc func;
    std::vector<int32_t> scratch;
    int dropped = 0;
    for (CObjPtCloud* loop : raw) {
        // The boundary search returns plain pointers that are taken into ownership one by one, so
        // a loop that is dropped is freed at once.
        std::unique_ptr<CObjPtCloud> owned(loop);
        const int n = owned->GetNumPoints();
        // The check is limited to loops of three or four points; a count of 2 or more shared
        // triangles drops the loop.
        if ((n == 3 || n == 4) && func.CountSharedHoleTriangles(mesh, *owned, scratch) >= 2) {
            ++dropped;
            continue;
        }
        loops.push_back(std::move(owned));
    }
    if (m_pMonitor && (logAlways || dropped > 0))
        m_pMonitor->LogFormat("Deleted %d/%d islands and degenerated holes\n", dropped, before);
}

// Moves the accepted loops into hole records. sizes must run parallel to loops, and a negative
// maxSize means no limit. A hole of exactly the limit is kept: sizes 3, 50 and 51 with limit 50
// give two holes.
void CORVAFillHole::KeepHolesUpTo(std::vector<std::unique_ptr<CObjPtCloud>>& loops, const std::vector<float>& sizes,
                                  float maxSize)
{
    int exceeding = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (maxSize >= 0.0f && sizes[i] > maxSize) {
            ++exceeding;
            continue;
        }
        HoleRecord record;
        record.size = sizes[i];
        // Leaves a null pointer behind in loops, so the caller must not read the loops after this.
        record.boundary = std::move(loops[i]);
        m_vHoles.push_back(std::move(record));
    }
    // Moving the pointers out does not shorten the vector, so its size is still the number of
    // loops before the limit.
    if (m_pMonitor && !loops.empty())
        m_pMonitor->LogFormat("Holes: %d, exceeding max size: %d, to be filled: %d\n", static_cast<int>(loops.size()),
                              exceeding, GetNumHoles());
}

// Numbers the boundaries by their place in the list, so it has to run after any sorting.
void CORVAFillHole::FinishRecords(bool withStatus)
{
    for (size_t i = 0; i < m_vHoles.size(); ++i) {
        CObjPtCloud& boundary = *m_vHoles[i].boundary;
        if (withStatus)
            boundary.SetStatus("Boundary " + std::to_string(i));
        boundary.SetObjectTag(i);
        SetBorderNormals(boundary);
    }
}

// Finds the holes up to maxSize and lists them from smallest to largest. The size is the enclosed
// area when measureArea is 1 and the closed border length otherwise. Returns how many were kept.
int CORVAFillHole::FindHoles(CObjTriMesh& mesh, float maxSize, uint8_t measureArea)
{
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    CollectLoops(mesh, loops, false);
    CORVAPtCloudFunc measure;
    std::vector<float> sizes(loops.size());
    {
        ScopedStopwatch watch(m_pMonitor, "CalcArea");
        for (size_t i = 0; i < loops.size(); ++i)
            sizes[i] = measureArea == 1 ? measure.EstimateEnclosedArea(*loops[i])
                                        : measure.GetPolylineLength(*loops[i], true);
    }
    // The limit is applied before the sort, while sizes[i] still belongs to loops[i].
    KeepHolesUpTo(loops, sizes, maxSize);
    // Stable: holes of equal size keep their loop order, so one mesh always
    // gives one list.
    std::stable_sort(m_vHoles.begin(), m_vHoles.end(),
                     [](const HoleRecord& a, const HoleRecord& b) { return a.size < b.size; });
    FinishRecords(true);
    return GetNumHoles();
}

// Does the same search with three size kinds, with the loops measured on several threads and each
// stage timed.
int CORVAFillHole::FindSortedHoles(CObjTriMesh& mesh, float maxSize, int kind)
{
    ScopedStopwatch whole(m_pMonitor, "Finding sorted holes");
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    {
        ScopedStopwatch watch(m_pMonitor, "Edges");
        // Done here so that building the edges is timed apart from the loop search, which asks for
        // them again.
        m_pMesh = &mesh;
        m_NormalsRecord.Forget();
        mesh.EnsureMeshEdges();
    }
    {
        ScopedStopwatch watch(m_pMonitor, "Degenerated holes");
        CollectLoops(mesh, loops, true);
    }
    std::vector<float> sizes(loops.size());
    {
        ScopedStopwatch watch(m_pMonitor, "Holes sizes");
        const int count = static_cast<int>(loops.size());
        // Each task seeds its own generator per loop, so the areas do not
        // depend on the thread count.
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(loops.size(), 1))
        for (int i = 0; i < count; ++i) {
            // A measuring object per loop keeps the tasks from sharing state, and each result goes
            // to the loop's own slot.
            CORVAPtCloudFunc measure;
            const CObjPtCloud& loop = *loops[static_cast<size_t>(i)];
            // Any kind other than area or border length counts the border points, so a limit of 50
            // then means 50 points.
            sizes[static_cast<size_t>(i)] = kind == KindArea           ? measure.EstimateEnclosedArea(loop)
                                            : kind == KindBorderLength ? measure.GetPolylineLength(loop, true)
                                                                       : static_cast<float>(loop.GetNumPoints());
        }
    }
    KeepHolesUpTo(loops, sizes, maxSize);
    {
        ScopedStopwatch watch(m_pMonitor, "Sorting");
        std::stable_sort(m_vHoles.begin(), m_vHoles.end(),
                         [](const HoleRecord& a, const HoleRecord& b) { return a.size < b.size; });
    }
    {
        ScopedStopwatch watch(m_pMonitor, "Border normals");
        FinishRecords(true);
    }
    return GetNumHoles();
}

// Lists the holes whose border is mostly unmarked, a mark being a negative tag on the mesh vertex.
// There is no size limit and no sorting: the holes stay in loop order.
int CORVAFillHole::FindUnmarkedHoles(CObjTriMesh& mesh)
{
    m_pMesh = &mesh;
    m_NormalsRecord.Forget();
    mesh.EnsureMeshEdges();
    ClearHoles();
    std::vector<CObjPtCloud*> raw;
    CORVAMeshBoundaries boundaries;
    boundaries.GetPartBoundaries(mesh, raw);
    for (CObjPtCloud* loop : raw) {
        std::unique_ptr<CObjPtCloud> owned(loop);
        int marked = 0;
        for (const CORVAPt& p : owned->m_vPoints) {
            // The loop point's own tag is a corner code; the mark is on the mesh vertex that the
            // code leads to.
            const int v = MeshVertexOfCode(p.tag);
            if (v >= 0 && mesh.m_vPoints[static_cast<size_t>(v)].tag < 0)
                ++marked;
        }
        // A loop with a quarter or more of its points marked is left open: of 8 points, 2 marked
        // ones skip it and 1 does not. An empty loop is skipped too, as 0 >= 0.
        if (static_cast<float>(marked) >= 0.25f * static_cast<float>(owned->GetNumPoints()))
            continue;
        HoleRecord record;
        record.boundary = std::move(owned);
        m_vHoles.push_back(std::move(record));
    }
    FinishRecords(false);
    return GetNumHoles();
}

// ---- one patch ---------------------------------------------------------------------------

int CORVAFillHole::RemoveDegeneratePatchTriangles(CObjTriMesh& patch)
{
    // Corners are compared by mesh vertex, since two patch points with different codes can be the
    // same vertex. Inner ones count from -2 downwards (corner 0 is -2, corner 5 is -7), which
    // keeps them apart from each other and from the -1 of an unusable code.
    auto vertexOf = [&](int32_t corner) {
        const int32_t tag = patch.m_vPoints[static_cast<size_t>(corner)].tag;
        // Inner vertices stand for themselves, numbered past the mesh.
        return tag >= 0 ? MeshVertexOfCode(tag) : -2 - corner;
    };
    int removed = 0;
    for (size_t t = 0; t < patch.m_vTriangles.size();) {
        const CORVAMeshTri& tri = patch.m_vTriangles[t];
        const int a = vertexOf(tri.i0), b = vertexOf(tri.i1), c = vertexOf(tri.i2);
        if (a == b || b == c || a == c) {
            // The last triangle takes the free place, and t does not advance, so the moved one is
            // tested next. The order of the triangles changes.
            patch.m_vTriangles[t] = patch.m_vTriangles.back();
            patch.m_vTriangles.pop_back();
            ++removed;
        } else {
            ++t;
        }
    }
    if (removed > 0) {
        // The edge tables still name the removed triangles, so they go.
        patch.DeleteMeshEdges();
        patch.ComputeBoundingBox();
        if (m_pMonitor)
            m_pMonitor->LogFormat("Removed %d / %d degenerated triangles\n", removed, patch.GetNumTriangles());
    }
    return removed;
}

// Checks that border loop and patch cancel out. The patch has to run along each border edge
// against the loop's direction, and its inner edges have to be used once each way. A gap or a
// flipped triangle leaves a count other than 0.
bool CORVAFillHole::ClosesHole(const CObjPtCloud& boundary, const CObjTriMesh& patch) const
{
    // Directed edge uses per undirected edge, in mesh vertex numbers (patch
    // vertices without edge code numbered past the mesh): closed when each
    // edge is used as often in one direction as in the other.
    const int64_t base = static_cast<int64_t>(m_pMesh->m_vPoints.size());
    std::unordered_map<int64_t, int> balance;
    auto id = [&](int32_t corner) -> int64_t {
        const int32_t tag = patch.m_vPoints[static_cast<size_t>(corner)].tag;
        return tag >= 0 ? MeshVertexOfCode(tag) : base + corner;
    };
    auto use = [&](int64_t a, int64_t b) {
        if (a == b)
            return;
        // Both directions of an edge share one key, with the smaller number first. With 100 mesh
        // vertices and 10 patch points, 3 to 7 and 7 to 3 both give 3 * 111 + 7 = 340, one adding
        // 1 and the other taking 1 away.
        const int64_t key = std::min(a, b) * (base + patch.GetNumPoints() + 1) + std::max(a, b);
        balance[key] += a < b ? 1 : -1;
    };
    const int n = boundary.GetNumPoints();
    // The modulo joins the last point to the first; with no points the loop body never runs.
    for (int i = 0; i < n; ++i)
        use(MeshVertexOfCode(boundary.m_vPoints[static_cast<size_t>(i)].tag),
            MeshVertexOfCode(boundary.m_vPoints[static_cast<size_t>((i + 1) % n)].tag));
    for (const CORVAMeshTri& t : patch.m_vTriangles) {
        const int64_t a = id(t.i0), b = id(t.i1), c = id(t.i2);
        use(a, b);
        use(b, c);
        use(c, a);
    }
    return std::all_of(balance.begin(), balance.end(), [](const auto& entry) { return entry.second == 0; });
}

// Tells whether the patch would give a mesh edge more than two triangles, which would make the
// merged mesh non-manifold there.
bool CORVAFillHole::OverusesMeshEdge(const CObjTriMesh& patch) const
{
    // Without edge tables the question cannot be answered, and true makes the caller refuse the
    // patch.
    const CORVAMeshEdges* edges = m_pMesh->GetMeshEdges();
    if (!edges)
        return true;
    // Patch uses per undirected edge between two mesh vertices; vertices the
    // refinement added are new and cannot close a mesh edge.
    const int64_t base = static_cast<int64_t>(m_pMesh->m_vPoints.size());
    std::unordered_map<int64_t, int> uses;
    auto vertexOf = [&](int32_t corner) {
        const int32_t tag = patch.m_vPoints[static_cast<size_t>(corner)].tag;
        return tag >= 0 ? MeshVertexOfCode(tag) : -1;
    };
    for (const CORVAMeshTri& t : patch.m_vTriangles) {
        const int c[3] = {vertexOf(t.i0), vertexOf(t.i1), vertexOf(t.i2)};
        for (int s = 0; s < 3; ++s) {
            const int a = c[s], b = c[(s + 1) % 3];
            // Edges with an inner vertex are left out. The key is smaller * base + larger: with
            // base 100 the edge 3, 7 becomes 307.
            if (a >= 0 && b >= 0 && a != b)
                ++uses[std::min(a, b) * base + std::max(a, b)];
        }
    }
    for (const auto& [key, count] : uses) {
        int32_t codes[2];
        // Division and remainder give the two vertices back, because each is below base: 307 gives
        // 3 and 7.
        const int a = static_cast<int>(key / base), b = static_cast<int>(key % base);
        // A border edge has one mesh triangle and gets one from the patch, 2 in all, which is
        // allowed. A patch edge between two border vertices that already carry a mesh edge with
        // two triangles makes 3.
        if (count + edges->GetEdgeTriangles(a, b, codes) > 2)
            return true;
    }
    return false;
}

// Decides which fairing a patch gets by comparing the mesh triangles along its border with their
// average normal. A triangle named by several border points counts once for each. No usable
// triangle means not flat.
bool CORVAFillHole::IsFlatHole(const CObjTriMesh& patch)
{
    std::vector<const CORVAMeshTri*> collected;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : patch.m_vPoints) {
        if (p.tag < 0 || static_cast<size_t>(p.tag / 3) >= m_pMesh->m_vTriangles.size())
            continue;
        const CORVAMeshTri& t = m_pMesh->m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const CORVAPt& a = m_pMesh->m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = m_pMesh->m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = m_pMesh->m_vPoints[static_cast<size_t>(t.i2)];
        const float P0[3] = {a.x, a.y, a.z}, P1[3] = {b.x, b.y, b.z}, P2[3] = {c.x, c.y, c.z};
        // Triangles with an angle under 10 degrees are left out, since a small shift of a vertex
        // swings the normal of such a sliver a long way.
        if (m_MathCore.ComputeMinTriangleAngle(P0, P1, P2) < 10.0f * kDegree)
            continue;
        collected.push_back(&t);
        sum[0] += t.nx;
        sum[1] += t.ny;
        sum[2] += t.nz;
    }
    if (collected.empty())
        return false;
    // Normals that cancel out have no common direction, so the border cannot be called flat.
    if (m_MathCore.Normalize(sum[0], sum[1], sum[2]) != 0)
        return false;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Average normal of border triangles: %.5f / %.5f / %.5f\n", static_cast<double>(sum[0]),
                              static_cast<double>(sum[1]), static_cast<double>(sum[2]));
    int even = 0;
    for (const CORVAMeshTri* t : collected) {
        const float n[3] = {t->nx, t->ny, t->nz};
        // sum has unit length by now and serves as the average normal; a triangle within 10
        // degrees of it counts as even.
        if (m_MathCore.AngleBetweenVectors(n, sum) < 10.0f * kDegree)
            ++even;
    }
    const float fraction = static_cast<float>(even) / static_cast<float>(collected.size());
    if (m_pMonitor)
        m_pMonitor->LogFormat("Percentage of even triangles: %.4f\n", static_cast<double>(fraction));
    // Strictly more than nine in ten must agree: 19 of 20 are enough, 18 of 20 are not.
    return fraction > 0.9f;
}

// Moves each inner vertex once to the inverse-distance mean of its neighbours. It solves no system
// and looks no further than the patch, so the bend of the surrounding surface does not enter.
void CORVAFillHole::FairPatchLocal(CObjTriMesh& patch)
{
    // All positions are read from this copy and written to the patch, so the outcome does not
    // depend on the order of the vertices.
    const CObjTriMesh copy(patch);
    patch.RebuildMeshEdges();
    const CORVAMeshEdges& edges = *patch.GetMeshEdges();
    std::vector<int32_t> ring;
    for (size_t v = 0; v < patch.m_vPoints.size(); ++v) {
        // Vertices with a corner code lie on the mesh border and must not move, or the patch would
        // no longer fit the mesh.
        if (patch.m_vPoints[v].tag >= 0)
            continue;
        OneRing(copy, edges, static_cast<int>(v), ring);
        float w = 0.0f, acc[3] = {0.0f, 0.0f, 0.0f};
        const CORVAPt& p = copy.m_vPoints[v];
        for (int32_t n : ring) {
            const CORVAPt& q = copy.m_vPoints[static_cast<size_t>(n)];
            // Nearer neighbours pull harder: with neighbours at x = 1 and x = 2 and the vertex at
            // 0 the weights are 1 and 0.5, and the new x is (1 + 1) / 1.5 = 1.33.
            const float wn = InverseDistance(p, q);
            w += wn;
            acc[0] += wn * q.x;
            acc[1] += wn * q.y;
            acc[2] += wn * q.z;
        }
        // With no neighbours, or all of them on the vertex itself, there is no mean and the vertex
        // stays.
        if (w <= 0.0f)
            continue;
        patch.m_vPoints[v].x = acc[0] / w;
        patch.m_vPoints[v].y = acc[1] / w;
        patch.m_vPoints[v].z = acc[2] / w;
    }
}

namespace {

// Unknowns of the fairing system from which its rows are built on several
// threads (a row takes about 2 µs).
constexpr size_t kFairingRowGrain = 2000;
// Unknowns from which the fairing system is solved by Cholesky factors
// (the long borders', where the one-thread factorisation bounds the loop
// over the holes: half the operations of the general LU).
constexpr int kCholeskyUnknowns = 20000;

}   // namespace

// Places the inner vertices by one sparse linear system. For each, position - 2 * (mean of its
// ring) + (mean of the ring members' own ring means) is set to 0, with inverse distances as
// weights. Fixed points two rings out thus shape the patch, so it continues the bend of the
// surrounding mesh. Returns 0, or -1 when no solver succeeds, in which case the positions stay as
// they were.
int CORVAFillHole::FairPatch(CObjTriMesh& patch)
{
    std::vector<int32_t> savedTags(patch.m_vPoints.size());
    std::vector<int32_t> unknown(patch.m_vPoints.size(), -1);
    int m = 0;
    for (size_t v = 0; v < patch.m_vPoints.size(); ++v) {
        savedTags[v] = patch.m_vPoints[v].tag;
        // Unknowns get consecutive numbers in vertex order, which is also the order of the matrix
        // rows. Fixed points keep -1.
        if (savedTags[v] == -1)
            unknown[v] = m++;
    }
    if (m == 0)
        return 0;
    float c[3];
    // Coordinates are taken relative to the patch centre, so the later narrowing to float loses
    // less for a mesh far from the origin. A row's weights sum to 1 - 2 + 1 = 0, so the shift does
    // not alter the solution.
    patch.GetCenter(c);
    patch.RebuildMeshEdges();
    const CORVAMeshEdges& edges = *patch.GetMeshEdges();
    // The mesh's edge tables must exist at this point; they are read and not built here, because
    // other holes may be using them.
    const CORVAMeshEdges& meshEdges = *m_pMesh->GetMeshEdges();
    const std::vector<CORVAPt>& pts = patch.m_vPoints;
    const std::vector<CORVAPt>& meshPts = m_pMesh->m_vPoints;

    // x, y and z never couple: one m × m matrix with three right sides (one
    // block of m per coordinate) is the interleaved 3m system solved at once.
    std::vector<double> b(3 * static_cast<size_t>(m), 0.0);
    // Takes the terms of known points to the right side, so callers pass the weight with its sign
    // turned. Row k belongs to a single run, and no two threads write the same entry.
    auto rhs = [&](int k, const CORVAPt& p, double w) {
        b[static_cast<size_t>(k)] += w * (p.x - c[0]);
        b[static_cast<size_t>(m + k)] += w * (p.y - c[1]);
        b[static_cast<size_t>(2 * m + k)] += w * (p.z - c[2]);
    };
    // Each point a row reaches (an unknown, or a fixed point beside one)
    // has its weighted ring listed once, where the rows made it again for
    // every row that reached it: its members with their inverse distances
    // and the weights' sum. An unknown's ring is its ring in the patch; a
    // fixed point's ring is the surrounding surface's ring in the mesh
    // (listed first) and its unknown patch neighbours. The lists are made in
    // runs of points, then the rows in runs of vertices, each run with a
    // scratch row and entries of its own (a row writes only its own right
    // sides), and the runs are joined in vertex order: the same system on
    // any number of threads.
    const size_t nPts = pts.size();
    struct RingEntry {
        int32_t point;
        float weight;
    };
    struct RingRuns {
        std::vector<RingEntry> entries;
    };
    // Per point: its run, where its list starts in the run's entries, where
    // the mesh members end and where the list ends; and the weights' sum.
    struct RingSpan {
        // Stays -1 for a point without a list, which no row may look up.
        int32_t run = -1;
        uint32_t begin = 0, meshEnd = 0, end = 0;
        double sum = 0.0;
    };
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(m), kFairingRowGrain);
    std::vector<RingRuns> ringRuns(static_cast<size_t>(threads));
    std::vector<RingSpan> spans(nPts);
    std::atomic<bool> outOfMemory{false};
    auto listRun = [&](int part) {
        RingRuns& out = ringRuns[static_cast<size_t>(part)];
        // Splits the points without gap or overlap: 10 points on 4 runs give 0-2, 2-5, 5-7 and
        // 7-10, each end exclusive. buildRun uses the same split, which keeps the joined rows in
        // vertex order.
        const size_t first = nPts * static_cast<size_t>(part) / static_cast<size_t>(threads);
        const size_t last = nPts * static_cast<size_t>(part + 1) / static_cast<size_t>(threads);
        // An exception must not leave an OpenMP region, so lack of memory is noted in a flag and
        // thrown again after the region.
        try {
            std::vector<int32_t> ring, meshRing;
            for (size_t t = first; t < last; ++t) {
                OneRing(patch, edges, static_cast<int>(t), ring);
                // A fixed point no unknown touches reaches no row (the rings
                // are mutual: both points are corners of one triangle).
                if (unknown[t] < 0 && std::none_of(ring.begin(), ring.end(),
                                                   [&](int32_t l) { return unknown[static_cast<size_t>(l)] >= 0; }))
                    continue;
                RingSpan& span = spans[t];
                span.run = part;
                // Positions are stored instead of pointers, because the entries move in memory as
                // the vector grows.
                span.begin = static_cast<uint32_t>(out.entries.size());
                const CORVAPt& pt = pts[t];
                double sum = 0.0;
                if (unknown[t] < 0) {
                    const int mv = MeshVertexOfCode(savedTags[t]);
                    if (mv >= 0) {
                        OneRing(*m_pMesh, meshEdges, mv, meshRing);
                        for (int32_t q : meshRing) {
                            const float w = InverseDistance(pt, meshPts[static_cast<size_t>(q)]);
                            sum += w;
                            out.entries.push_back({q, w});
                        }
                    }
                    span.meshEnd = static_cast<uint32_t>(out.entries.size());
                    // Border edges are already among the mesh ring's members. Taking the patch's
                    // fixed neighbours as well would count them twice in the sum.
                    for (int32_t l : ring) {
                        if (unknown[static_cast<size_t>(l)] < 0)
                            continue;
                        const float w = InverseDistance(pt, pts[static_cast<size_t>(l)]);
                        sum += w;
                        out.entries.push_back({l, w});
                    }
                } else {
                    // An unknown has no neighbours in the mesh, so its mesh part is empty and the
                    // list starts with patch points.
                    span.meshEnd = span.begin;
                    for (int32_t l : ring) {
                        const float w = InverseDistance(pt, pts[static_cast<size_t>(l)]);
                        sum += w;
                        out.entries.push_back({l, w});
                    }
                }
                span.end = static_cast<uint32_t>(out.entries.size());
                span.sum = sum;
            }
        } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
        }
    };
    struct Rows {
        std::vector<int> length, columnIndex;
        std::vector<double> value;
        std::vector<double> rowSum;
        std::vector<uint8_t> touched;
    };
    std::vector<Rows> runs(static_cast<size_t>(threads));
    // The scratch rows are allocated before any thread starts, so a failure here throws in the
    // ordinary way.
    for (Rows& run : runs) {
        run.rowSum.assign(static_cast<size_t>(m), 0.0);
        run.touched.assign(static_cast<size_t>(m), 0);
    }
    auto buildRun = [&](int part) {
        Rows& out = runs[static_cast<size_t>(part)];
        const size_t first = nPts * static_cast<size_t>(part) / static_cast<size_t>(threads);
        const size_t last = nPts * static_cast<size_t>(part + 1) / static_cast<size_t>(threads);
        try {
            std::vector<double>& rowSum = out.rowSum;
            std::vector<uint8_t>& touched = out.touched;
            std::vector<int> columns;
            // Collects several contributions to one column. The touched marks and the column list
            // let a row clear just what it used instead of all m columns.
            auto add = [&](int col, double w) {
                if (!touched[static_cast<size_t>(col)]) {
                    touched[static_cast<size_t>(col)] = 1;
                    rowSum[static_cast<size_t>(col)] = 0.0;
                    columns.push_back(col);
                }
                rowSum[static_cast<size_t>(col)] += w;
            };
            for (size_t v = first; v < last; ++v) {
                const int k = unknown[v];
                if (k < 0)
                    continue;
                columns.clear();
                // The vertex's own weight in its equation; returns through the second ring are
                // added to it below.
                add(k, 1.0);
                const RingSpan& own = spans[v];
                const RingEntry* const ownEntries = ringRuns[static_cast<size_t>(own.run)].entries.data();
                const double msum = own.sum;
                if (msum <= 0.0) {
                    // All neighbours on the vertex: it stays where it is.
                    rhs(k, pts[v], 1.0);
                } else {
                    // For a neighbour with wt = 2 and msum = 4 the first-ring term is -2 * 2 / 4 =
                    // -1. If its own ring sums to 5, a member of weight 1 then adds 2 * 1 / (4 *
                    // 5) = 0.1.
                    for (uint32_t e = own.begin; e < own.end; ++e) {
                        const int32_t t = ownEntries[e].point;
                        const CORVAPt& pt = pts[static_cast<size_t>(t)];
                        const double wt = ownEntries[e].weight;
                        if (unknown[static_cast<size_t>(t)] >= 0)
                            add(unknown[static_cast<size_t>(t)], -2.0 * wt / msum);
                        else
                            rhs(k, pt, 2.0 * wt / msum);
                        // Second ring: t's listed ring (for a fixed t the
                        // surrounding surface's, then its unknown neighbours).
                        const RingSpan& span = spans[static_cast<size_t>(t)];
                        // The neighbour's list exists because it touches this unknown: either it
                        // is an unknown itself or it passed the test in listRun.
                        const RingEntry* const entries = ringRuns[static_cast<size_t>(span.run)].entries.data();
                        // Marks the surrounding ring fixed; neighbouring holes
                        // may write the same value to the same vertex at once.
                        for (uint32_t q = span.begin; q < span.meshEnd; ++q)
                            std::atomic_ref<int32_t>(m_pMesh->m_vPoints[static_cast<size_t>(entries[q].point)].tag)
                                .store(-1, std::memory_order_relaxed);
                        const double usum = span.sum;
                        if (usum <= 0.0)
                            continue;
                        const double S = msum * usum;
                        for (uint32_t q = span.begin; q < span.meshEnd; ++q)
                            rhs(k, meshPts[static_cast<size_t>(entries[q].point)], -wt * entries[q].weight / S);
                        // The vertex itself is among these members, as rings are mutual, and so
                        // adds to its own diagonal entry.
                        for (uint32_t q = span.meshEnd; q < span.end; ++q) {
                            const int32_t l = entries[q].point;
                            const double ul = entries[q].weight;
                            if (unknown[static_cast<size_t>(l)] >= 0)
                                add(unknown[static_cast<size_t>(l)], wt * ul / S);
                            else
                                rhs(k, pts[static_cast<size_t>(l)], -wt * ul / S);
                        }
                    }
                }
                // The sparse solver expects the columns of a row in ascending order.
                std::sort(columns.begin(), columns.end());
                for (int col : columns) {
                    out.columnIndex.push_back(col);
                    out.value.push_back(rowSum[static_cast<size_t>(col)]);
                    // Cleared for the next row, which uses the same scratch.
                    touched[static_cast<size_t>(col)] = 0;
                }
                out.length.push_back(static_cast<int>(columns.size()));
            }
        } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
        }
    };
    // Inside the loop over holes the runs are tasks of its team, taken by
    // the threads whose holes are done; elsewhere they run on threads of
    // their own. The lists are all made before the first row reads them.
    if (threads > 1 && omp_in_parallel()) {
#pragma omp taskloop grainsize(1)
        for (int part = 0; part < threads; ++part)
            listRun(part);
        // The taskloop above waits for all its tasks, so both the flag and the lists are final
        // here.
        if (!outOfMemory.load()) {
#pragma omp taskloop grainsize(1)
            for (int part = 0; part < threads; ++part)
                buildRun(part);
        }
    } else {
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
#pragma omp for schedule(static, 1)
            for (int part = 0; part < threads; ++part)
                listRun(part);
            // The barrier at the end of the first loop means all threads of the team see the same
            // flag and agree on entering the second loop.
            if (!outOfMemory.load()) {
#pragma omp for schedule(static, 1)
                for (int part = 0; part < threads; ++part)
                    buildRun(part);
            }
        }
    }
    // Thrown on the calling thread; during ComputePatches this leaves the one hole open and lets
    // the others go on.
    if (outOfMemory.load())
        throw std::bad_alloc();
    // Joins the runs into compressed rows: lengths 3 and 5 give the starts 0, 3 and 8. rowStart
    // has one entry more than there are rows.
    std::vector<int> rowStart(static_cast<size_t>(m) + 1, 0), columnIndex;
    std::vector<double> value;
    {
        size_t entries = 0;
        for (const Rows& run : runs)
            entries += run.columnIndex.size();
        columnIndex.reserve(entries);
        value.reserve(entries);
        size_t row = 0;
        for (Rows& run : runs) {
            for (int length : run.length) {
                rowStart[row + 1] = rowStart[row] + length;
                ++row;
            }
            columnIndex.insert(columnIndex.end(), run.columnIndex.begin(), run.columnIndex.end());
            value.insert(value.end(), run.value.begin(), run.value.end());
            // Each run's memory is released as soon as it is copied, so the two forms of the
            // matrix do not both stay in full.
            run = Rows();
        }
    }
    CMathFloatVector bf(3 * m), x(3 * m);
    for (size_t i = 0; i < b.size(); ++i)
        bf.data[i] = static_cast<float>(b[i]);
    // The rows multiplied by their weight sums (those of the unknowns' own
    // rings) form a symmetric positive definite matrix: large systems take
    // its Cholesky factors, refined against the rows themselves; small ones,
    // and any system where that fails, the general sparse solve.
    bool solved = false;
    if (m >= kCholeskyUnknowns) {
        // A row whose vertex had no usable neighbours is a plain identity row and keeps the scale
        // 1.
        std::vector<double> rowScale(static_cast<size_t>(m), 1.0);
        for (size_t v = 0; v < nPts; ++v)
            if (unknown[v] >= 0 && spans[v].sum > 0.0)
                rowScale[static_cast<size_t>(unknown[v])] = spans[v].sum;
        solved = orvena::core::SolveScaledCholesky(m, rowStart.data(), columnIndex.data(), value.data(),
                                                   rowScale.data(), bf.data, 3, x.data);
    }
    // The general solver runs when the system is small or when the Cholesky way reported failure.
    if (!solved &&
        x.SolveSparseRows(m, rowStart.data(), columnIndex.data(), value.data(), nullptr, &bf, 3, true) != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Pardiso aborted!\n");
        return -1;
    }
    for (size_t v = 0; v < pts.size(); ++v) {
        const int k = unknown[v];
        if (k < 0)
            continue;
        // The solution has the three coordinates in blocks: with m = 100, unknown 4 is found at 4,
        // 104 and 204. The centre subtracted earlier is added back.
        CORVAPt& p = patch.m_vPoints[v];
        p.x = c[0] + x.data[k];
        p.y = c[1] + x.data[m + k];
        p.z = c[2] + x.data[2 * m + k];
    }
    for (size_t v = 0; v < pts.size(); ++v)
        patch.m_vPoints[v].tag = savedTags[v];
    return 0;
}

// Runs both stages for one hole. ComputePatches calls the stages apart for long borders, so that
// the first can use all processors.
int CORVAFillHole::ComputePatch(int i, CObjTriMesh& patch)
{
    if (TriangulatePatch(i, patch) != Done)
        return Failed;
    return FinishPatch(i, patch);
}

// Builds the bare patch over the border and accepts it only if it closes the hole. The inner shape
// is left to FinishPatch.
int CORVAFillHole::TriangulatePatch(int i, CObjTriMesh& patch)
{
    CObjPtCloud& boundary = *m_vHoles[static_cast<size_t>(i)].boundary;
    // The triangulation gets a boundary with normals of the adjoining mesh triangles; they are set
    // again in case the mesh normals changed since the search.
    SetBorderNormals(boundary);
    CORVAMWTriangulation triangulation;
    triangulation.SampleLimit = m_nTriangulationLimit;
    triangulation.ReportProgress = m_bProgress;
    if (triangulation.TriangulateBorder(boundary, patch, 7, nullptr) < 0)
        return Failed;
    // Collapsed triangles are taken out before the test, so that it judges the triangles that
    // would really be merged.
    RemoveDegeneratePatchTriangles(patch);
    if (patch.GetNumTriangles() == 0 || !ClosesHole(boundary, patch)) {
        // The reason is kept in the record because the monitor is silent during the parallel part;
        // ComputePatches reports it afterwards.
        m_vHoles[static_cast<size_t>(i)].leavesBorder = true;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Hole %d stays open: its patch leaves border edges\n", i);
        return Failed;
    }
    return Done;
}

// Refines and fairs a triangulated patch, makes the last check and brings its box, edges and
// normals up to date. A refine factor of 0 or less leaves the patch as it was triangulated.
int CORVAFillHole::FinishPatch(int i, CObjTriMesh& patch)
{
    if (m_fRefineFactor > 0.0f) {
        // ComputePatches caches it before its tasks start; a single fill may
        // find none yet.
        if (m_pMesh->m_fAverageEdgeLength < 0.0f)
            m_pMesh->ComputeAverageEdgeLength();
        CORVARefineMesh refine;
        refine.m_pMonitor = m_pMonitor;
        // The patch is given edges like those of the mesh: factor 1.5 and an average of 0.4 limit
        // them to 0.6.
        const float limit = m_fRefineFactor * m_pMesh->m_fAverageEdgeLength;
        if (refine.RefineToEdgeLength(patch, patch, limit, m_pMesh) < 0)
            return Failed;
        patch.UpdateNormals();
        const bool flat = IsFlatHole(patch);
        // A patch in flat surroundings has no bend to continue, so the simple averaging is enough;
        // m_bLocalFairing forces it for all patches.
        if (flat || m_bLocalFairing)
            FairPatchLocal(patch);
        else
            FairPatch(patch);
    }
    // Tested on the refined patch, since a long edge between two border vertices may have been
    // split and then no longer falls on a mesh edge.
    if (m_bRefuseOverusedEdges && OverusesMeshEdge(patch)) {
        m_vHoles[static_cast<size_t>(i)].overusesEdge = true;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Hole %d stays open: its patch closes a mesh edge a third time\n", i);
        return Failed;
    }
    patch.ComputeBoundingBox();
    // Fairing has moved the vertices, so tables and normals are made for the final shape.
    patch.RebuildMeshEdges();
    patch.UpdateNormals(false);
    return Done;
}

// Computes the patch of one hole and, if merge is set, adds it to the mesh at once. With merge off
// the mesh's triangles and points stay as they are, which the parallel loop depends on.
int CORVAFillHole::FillOneHole(int i, int maxPoints, uint8_t merge)
{
    if (i < 0 || i >= GetNumHoles() || !m_vHoles[static_cast<size_t>(i)].boundary || !m_pMesh)
        return Failed;
    HoleRecord& record = m_vHoles[static_cast<size_t>(i)];
    // The limit itself is refused too: with maxPoints 100 a border of 99 points is filled and one
    // of 100 is not. 0 or less means no limit.
    if (maxPoints > 0 && record.boundary->GetNumPoints() >= maxPoints)
        return Failed;
    auto patch = std::make_unique<CObjTriMesh>();
    if (ComputePatch(i, *patch) != Done)
        return Failed;
    KeepPatch(i, std::move(patch));
    if (merge) {
        // Tables made for the mesh before the merge are extended by the
        // patch's triangles; normals that the last merge left current are
        // renewed only round the patch, the first merge renews them all.
        const bool extend = orvena::mesh::HasCurrentAdjacency(*m_pMesh);
        // Triangles are appended, so the old count is the index of the first new one, and the
        // renewal can start there.
        const int firstNew = m_pMesh->GetNumTriangles();
        MergePatch(i);
        m_pMesh->ComputeBoundingBox();
        orvena::mesh::RenewAfterAppending(*m_pMesh, firstNew, extend, m_NormalsRecord);
        // The record stays, so the numbers of the other holes remain valid; just its border is
        // emptied.
        record.boundary->Clear();
    }
    return Done;
}

void CORVAFillHole::KeepPatch(int i, std::unique_ptr<CObjTriMesh> patch)
{
    HoleRecord& record = m_vHoles[static_cast<size_t>(i)];
    patch->SetDisplayMode(m_pMesh->GetDisplayMode());
    // The last hole of the list gets -2 and each other one its index: five holes get 0, 1, 2, 3
    // and -2. The merged triangles carry this value as their tag.
    record.patchTag = i == GetNumHoles() - 1 ? -2 : i;
    patch->SetObjectTag(record.patchTag);
    record.patch = std::move(patch);
}

// Appends one patch to the mesh without touching edges, normals or box, which the callers renew
// once for all patches.
void CORVAFillHole::MergePatch(int i)
{
    HoleRecord& record = m_vHoles[static_cast<size_t>(i)];
    if (!record.patch)
        return;
    CObjTriMesh& patch = *record.patch;
    // From here on the tags are mesh vertex numbers and no longer corner codes. A patch must
    // therefore be merged once only, as a second pass would read the numbers as codes.
    for (CORVAPt& p : patch.m_vPoints)
        if (p.tag >= 0)
            p.tag = MeshVertexOfCode(p.tag);
    CObjTriMesh& mesh = *m_pMesh;
    mesh.ReserveTrianglesAndPoints(mesh.GetNumTriangles() + patch.GetNumTriangles(),
                                   mesh.GetNumPoints() + patch.GetNumPoints());
    for (const CORVAMeshTri& t : patch.m_vTriangles) {
        int32_t corners[3] = {t.i0, t.i1, t.i2};
        for (int32_t& corner : corners) {
            CORVAPt& p = patch.m_vPoints[static_cast<size_t>(corner)];
            // An inner vertex enters the mesh when the first triangle uses it. Its tag then holds
            // the new number, so later triangles share it. In a mesh of 1000 points the first one
            // becomes 1000.
            if (p.tag < 0) {
                CORVAPt added = p;
                added.tag = 0;
                p.tag = mesh.GetNumPoints();
                mesh.m_vPoints.push_back(added);
            }
            corner = p.tag;
        }
        // Starts as a copy, so the triangle keeps its other data, such as the normal, while its
        // corners are renumbered.
        CORVAMeshTri merged = t;
        merged.i0 = corners[0];
        merged.i1 = corners[1];
        merged.i2 = corners[2];
        merged.tag = record.patchTag;
        mesh.m_vTriangles.push_back(merged);
    }
}

// ---- parallel patches and the fills --------------------------------------------------------

int CORVAFillHole::ComputePatches(int& computed, uint8_t merge)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    computed = 0;
    if (!m_pMesh)
        return Failed;
    // Average length and edges are made before the tasks start; making them on demand would have
    // several threads write to the mesh at once.
    if (m_pMesh->m_fAverageEdgeLength < 0.0f)
        m_pMesh->ComputeAverageEdgeLength();
    m_pMesh->EnsureMeshEdges();
    const int holes = GetNumHoles();
    // 0 means going on, 2 cancelled and 3 an unexpected exception. Later steps look at it before
    // they begin.
    std::atomic<int> status{0};
    std::atomic<int> finished{0};
    // One byte per hole lets threads write their own entries; a vector of bool packs neighbours
    // into shared bits.
    std::vector<uint8_t> outOfMemory(static_cast<size_t>(holes), 0);
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // One step of a hole's patch; a failing step sets the shared status, and
    // a hole that runs out of memory alone stays open. The progress counts a
    // hole when its last step ends.
    auto guarded = [&](int i, bool last, auto&& step) {
        try {
            if (step() && last) {
#pragma omp critical
                ++computed;
            }
            if (last) {
                // Failed holes count as well, so the progress moves on for them too: 25 of 50
                // holes give 500 of 1000.
                const int done = ++finished;
                if (m_bProgress)
                    ThrowIfCancelled(app, done * 1000 / std::max(holes, 1));
            }
        } catch (const CCancelException&) {
            status.store(2);
        } catch (const std::bad_alloc&) {
            // Drops whatever patch the hole had, so the merge skips it. The shared status stays 0
            // and the other holes continue.
            m_vHoles[static_cast<size_t>(i)].patch.reset();
            outOfMemory[static_cast<size_t>(i)] = 1;
        } catch (...) {
            status.store(3);
        }
    };
    {
        ScopedLoggingOff quiet(m_pMonitor);
        // Long borders are triangulated first, one after another outside the
        // loop over holes, so that their triangulation (cubic in the border)
        // runs on every processor instead of on one while the others wait for
        // it. Their refinement and fairing, mostly one thread's work, then
        // start the loop, and the other holes run beside them, one hole per
        // task, largest first (the list is sorted ascending), so that the
        // longest tasks do not start last. The patches are merged in list
        // order afterwards whatever order they were computed in.
        std::vector<std::unique_ptr<CObjTriMesh>> triangulated(static_cast<size_t>(holes));
        std::vector<int> longFirst, others;
        for (int i = holes - 1; i >= 0; --i) {
            const HoleRecord& record = m_vHoles[static_cast<size_t>(i)];
            if (record.patch)
                continue;
            // Borders at or over AutomaticPointLimit go to the others, where FillOneHole refuses
            // them without computing anything.
            const bool own = record.boundary && record.boundary->GetNumPoints() >= m_nOwnThreadsPoints &&
                             record.boundary->GetNumPoints() < AutomaticPointLimit;
            (own ? longFirst : others).push_back(i);
        }
        for (int i : longFirst) {
            if (status.load() != 0)
                break;
            // Not the last step of the hole, so neither computed nor the progress counts it yet.
            guarded(i, false, [&] {
                auto patch = std::make_unique<CObjTriMesh>();
                const bool made = TriangulatePatch(i, *patch) == Done;
                // Success parks the patch for the loop below. A failure ends the hole here, so it
                // is added to the finished ones by hand.
                if (made)
                    triangulated[static_cast<size_t>(i)] = std::move(patch);
                else
                    ++finished;
                return made;
            });
        }
        std::vector<int> tasks;
        for (int i : longFirst)
            if (triangulated[static_cast<size_t>(i)])
                tasks.push_back(i);
        // The long borders' second stage comes first in the list, and dynamic scheduling hands
        // tasks out in this order.
        tasks.insert(tasks.end(), others.begin(), others.end());
        const int count = static_cast<int>(tasks.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(orvena::objects::MeshLoopThreads(count, 1))
        for (int j = 0; j < count; ++j) {
            const int i = tasks[static_cast<size_t>(j)];
            // An OpenMP loop cannot be left early, so after a cancel or an error the remaining
            // rounds pass without work.
            if (status.load() != 0)
                continue;
            std::unique_ptr<CObjTriMesh>& patch = triangulated[static_cast<size_t>(i)];
            // A parked patch just needs its second stage. Other holes go through both, with
            // merging off because the other threads are reading the mesh.
            if (patch)
                guarded(i, true, [&] {
                    if (FinishPatch(i, *patch) != Done)
                        return false;
                    KeepPatch(i, std::move(patch));
                    return true;
                });
            else
                guarded(i, true, [&] { return FillOneHole(i, AutomaticPointLimit, 0) == Done; });
        }
    }
    // The parallel part ran without logging: the holes left open are named now.
    for (int i = 0; i < holes && m_pMonitor; ++i) {
        // Lack of memory is named first; the two other reasons come from the flags that the stages
        // left in the record.
        if (outOfMemory[static_cast<size_t>(i)])
            m_pMonitor->LogFormat("Hole %d: out of memory, left open\n", i);
        else if (m_vHoles[static_cast<size_t>(i)].leavesBorder)
            m_pMonitor->LogFormat("Hole %d stays open: its patch leaves border edges\n", i);
        else if (m_vHoles[static_cast<size_t>(i)].overusesEdge)
            m_pMonitor->LogFormat("Hole %d stays open: its patch closes a mesh edge a third time\n", i);
    }
    if (status.load() == 2) {
        if (m_pMonitor)
            m_pMonitor->Log("Aborted!\n");
        return Cancelled;
    }
    if (status.load() == 3) {
        if (m_pMonitor)
            m_pMonitor->Log("Unknown exception!\n");
        return Failed;
    }
    if (m_pMonitor && timer >= 0)
        m_pMonitor->StopTimer(timer, "Filling holes: calculated " + std::to_string(computed) + "/" +
                                         std::to_string(holes) + " patches");
    // With merging off the patches stay in the records, where MergeAllPatches can pick them up.
    if (computed == 0 || !merge)
        return Done;

    const int mergeTimer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    m_pMesh->DeleteMeshEdges();
    int newPoints = 0, newTriangles = 0;
    // The count has to come before the merge, which overwrites the negative tags of the inner
    // vertices. Border points are already in the mesh and add nothing.
    for (const HoleRecord& record : m_vHoles) {
        if (!record.patch)
            continue;
        newTriangles += record.patch->GetNumTriangles();
        for (const CORVAPt& p : record.patch->m_vPoints)
            newPoints += p.tag < 0 ? 1 : 0;
    }
    // One reservation for all patches keeps the vectors from growing again for each of them.
    m_pMesh->ReserveTrianglesAndPoints(m_pMesh->GetNumTriangles() + newTriangles, m_pMesh->GetNumPoints() + newPoints);
    for (int i = 0; i < holes; ++i)
        MergePatch(i);
    if (m_pMonitor && mergeTimer >= 0)
        m_pMonitor->StopTimer(mergeTimer, "Filling holes, added " + std::to_string(newPoints) + " pts, " +
                                              std::to_string(newTriangles) + " tris");
    m_pMesh->ComputeBoundingBox();
    // The cached centre does not include the new points, and neither do the edge tables and the
    // grid dropped below.
    m_pMesh->m_bCenterValid = false;
    m_pMesh->DeleteMeshEdges();
    m_pMesh->DeleteMeshGrid();
    return Done;
}

// Merges the patches that an earlier ComputePatches without merging left in the records. They must
// not have been merged before.
void CORVAFillHole::MergeAllPatches()
{
    if (!m_pMesh)
        return;
    m_pMesh->DeleteMeshEdges();
    for (int i = 0; i < GetNumHoles(); ++i)
        MergePatch(i);
    // The edge tables come first, as the normals are computed from the adjacency.
    m_pMesh->RebuildMeshEdges();
    m_pMesh->UpdateNormalsFromAdjacency();
    m_pMesh->ComputeBoundingBox();
}

// Copies the source unless both are the same mesh, fills the holes up to maxSize and cleans up
// vertices that join parts at a single point. A cancelled or failed run returns its code without
// renewing the normals.
int CORVAFillHole::FillHoles(const CObjTriMesh& source, CObjTriMesh& destination, uint8_t measureArea, float maxSize,
                             uint8_t progress)
{
    if (m_pMonitor) {
        if (maxSize < 0.0f)
            m_pMonitor->Log("Fill holes unlimited\n");
        else if (measureArea == 1)
            m_pMonitor->LogFormat("Fill holes up to %f mm²\n", static_cast<double>(maxSize));
        else
            m_pMonitor->LogFormat("Fill holes up to %f mm borderlength\n", static_cast<double>(maxSize));
    }
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    ClearHoles();
    if (&destination != &source)
        destination = source;
    // The search runs on the destination, as the codes have to refer to the mesh that will be
    // extended.
    FindHoles(destination, maxSize, measureArea);
    int computed = 0;
    m_bProgress = progress;
    const int result = ComputePatches(computed, 1);
    m_bProgress = 0;
    if (result != Done)
        return result;
    if (computed > 0) {
        CORVAMeshFunc func;
        func.m_pMonitor = m_pMonitor;
        const int before = destination.GetNumTriangles();
        func.ClearSingleVertexConnections(destination, destination);
        // The triangle count tells whether the clean-up took any away. The fill is repeated once
        // and not until nothing changes, so the function ends in any case.
        if (destination.GetNumTriangles() != before) {
            // The clean-up removed triangles and opened holes again.
            ClearHoles();
            // Removed triangles shift the indices, so the old corner codes are void and the holes
            // are searched afresh.
            FindHoles(destination, maxSize, measureArea);
            m_bProgress = progress;
            const int again = ComputePatches(computed, 1);
            m_bProgress = 0;
            if (again != Done)
                return again;
            if (computed > 0)
                func.ClearSingleVertexConnections(destination, destination);
        }
        ScopedStopwatch watch(m_pMonitor, "Normals");
        // The clean-up builds the tables of the merged triangles and drops
        // them only when it splits vertices.
        if (!orvena::mesh::HasCurrentAdjacency(destination))
            destination.RebuildMeshEdges();
        destination.UpdateNormalsFromAdjacency();
        if (m_pMonitor && timer >= 0)
            m_pMonitor->StopTimer(timer, "Fill holes");
    }
    return Done;
}

// Fills by area, border length or point count in a single round, without the clean-up that
// FillHoles adds.
int CORVAFillHole::FillHolesOfKind(const CObjTriMesh& source, CObjTriMesh& destination, int kind, float maxSize,
                                   uint8_t progress)
{
    // An unknown kind is refused only together with a limit; without one the kind does nothing but
    // set the order of the holes.
    if (maxSize >= 0.0f && kind != KindArea && kind != KindBorderLength && kind != KindPointCount)
        return Failed;
    if (m_pMonitor) {
        if (maxSize < 0.0f)
            m_pMonitor->Log("Fill holes unlimited\n");
        else if (kind == KindArea)
            m_pMonitor->LogFormat("Fill holes up to %f mm²\n", static_cast<double>(maxSize));
        else if (kind == KindBorderLength)
            m_pMonitor->LogFormat("Fill holes up to %f mm borderlength\n", static_cast<double>(maxSize));
        else
            m_pMonitor->LogFormat("Fill holes up to %d pts\n", static_cast<int>(std::lround(maxSize)));
    }
    ScopedStopwatch whole(m_pMonitor, "Fill holes");
    ClearHoles();
    if (&destination != &source)
        destination = source;
    FindSortedHoles(destination, maxSize, kind);
    int computed = 0;
    m_bProgress = progress;
    const int result = ComputePatches(computed, 1);
    m_bProgress = 0;
    if (result != Done) {
        whole.Cancel();
        return result;
    }
    ScopedStopwatch watch(m_pMonitor, "Normals");
    // Runs even if no patch was made, so the destination's normals are fresh on each successful
    // return.
    destination.UpdateNormals();
    return Done;
}

// Sets the tag of each vertex on an open edge to -1 and of all others to 0, the marks that
// FindUnmarkedHoles reads. Earlier tags are lost.
void CORVAFillHole::MarkBorderVertices(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        const int32_t corners[3] = {tri.i0, tri.i1, tri.i2};
        for (int s = 0; s < 3; ++s)
            if (edges.GetNeighbourIndex(static_cast<int>(t), s) < 0) {
                mesh.m_vPoints[static_cast<size_t>(corners[s])].tag = -1;
                mesh.m_vPoints[static_cast<size_t>(corners[(s + 1) % 3])].tag = -1;
            }
    }
}

int CORVAFillHole::FillUnmarkedHoles(CObjTriMesh& mesh)
{
    // No triangle grid is left with the mesh: one built here would describe
    // positions that the callers' smoothing moves at once (and then drops).
    auto finish = [&](int result) {
        // The tables the clean-up leaves describe these triangles unless it
        // split vertices, which drops them.
        if (!orvena::mesh::HasCurrentAdjacency(mesh))
            mesh.RebuildMeshEdges();
        // Measured only if unknown, so an average set before the filling stays in force.
        if (mesh.m_fAverageEdgeLength < 0.0f)
            mesh.ComputeAverageEdgeLength();
        mesh.ComputeBoundingBox();
        mesh.DeleteMeshGrid();
        return result;
    };
    CORVAMeshFunc func;
    func.m_pMonitor = m_pMonitor;
    ClearHoles();
    // Tables for these very triangles serve the clean-up, and the search too
    // when the clean-up changes nothing: it changes the counts whenever it
    // changes the mesh.
    const int triangles = mesh.GetNumTriangles(), points = mesh.GetNumPoints();
    // Built new even if tables exist, because the clean-up relies on tables that match the current
    // triangles.
    mesh.RebuildMeshEdges();
    func.ClearSingleVertexConnections(mesh, mesh);
    if (!mesh.GetMeshEdges() || mesh.GetNumTriangles() != triangles || mesh.GetNumPoints() != points)
        mesh.RebuildMeshEdges();
    // The caller's negative vertex tags name the borders to be left open.
    FindUnmarkedHoles(mesh);
    int computed = 0;
    const int result = ComputePatches(computed, 1);
    if (result != Done || computed == 0)
        return finish(result);
    // Borders still open after the fill are marked before the clean-up. The second search
    // therefore picks up holes that the clean-up tears and passes over those left open on purpose.
    MarkBorderVertices(mesh);
    const int before = mesh.GetNumTriangles();
    func.ClearSingleVertexConnections(mesh, mesh);
    // Fewer triangles mean possible new holes: the records and their codes are out of date, and
    // one more round is made.
    if (mesh.GetNumTriangles() != before) {
        ClearHoles();
        mesh.RebuildMeshEdges();
        FindUnmarkedHoles(mesh);
        return finish(ComputePatches(computed, 1));
    }
    return finish(Done);
}

// ---- command -------------------------------------------------------------------------------

void CORVAFillHole::OnFillHolesAutomated(const std::vector<CORVAObject*>& selection)
{
    // The limit is an area, preset to 50 mm².
    orvena::platform::SingleParamRequest request{"Fill Holes Automated", "Maximum Holesize:", "mm²", 50.0f, 0};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float maxSize = request.value;
    // Shared by all calls of the lambda, so a cancel in one mesh makes the following ones return
    // without work.
    bool cancelled = false;
    const orvena::document::ObjectCommand command{.undoLabel = "Fill Holes",
                                                  .statusText = "Filling holes...",
                                                  .resultStatus = "Holes filled",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .copiesDisplayMode = true};
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, selection,
                                                    [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
                                                        // Escape stops at the current mesh; the meshes before keep their
                                                        // results in the undo step.
                                                        if (cancelled)
                                                            return nullptr;
                                                        // The filling goes into a new mesh, so the selected
                                                        // one is not changed by a cancelled or failed run.
                                                        auto result = std::make_unique<CObjTriMesh>();
                                                        const int code = FillHolesOfKind(mesh, *result, KindArea,
                                                                                         maxSize, 1);
                                                        if (code == Cancelled)
                                                            cancelled = true;
                                                        // A null result reports that this mesh has none,
                                                        // whether it was cancelled or failed; the loop over
                                                        // the selection goes on to the next.
                                                        if (code != Done)
                                                            return nullptr;
                                                        return result;
                                                    });
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // The bar may have stopped partway after a cancel, so it is set back whatever the outcome.
    app->SetProgress(0);
}
