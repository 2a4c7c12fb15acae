/*
 * Moves the points of a cloud onto a triangle mesh, by nearest-triangle search or by ray casting,
 * and turns the accepted feet into tagged points. ProjectPoints checks the triangle corners, sets
 * the target mesh and picks one of the two loops; both begin with PrepareTargetMesh, which sets
 * the grid and adjacency that the searches read. The searches run in parallel into one slot per
 * source point, and a second pass turns the slots into records in source order, with tag -1 where
 * no foot was accepted. ProjectPoints drops those records, while ProjectPolyline calls the loops
 * directly and still uses some of them as curve ends.
 */
#include "mesh/meshing/CORVAProjectCurve.h"

#include <omp.h>

#include <parallel/algorithm>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

// Angle above which a hit triangle faces away from the viewer (90 degrees).
constexpr float FacingLimit = 1.5707964f;
// A point within this of its foot in every coordinate lies on the mesh.
constexpr float OnMeshTolerance = 0.001f;
// Given to accepted feet only; a point without a foot keeps the colour of its source.
constexpr uint32_t ProjectedColour = 0x00D0D0C0u;

// Views a point as an array of three floats, which relies on x, y and z lying next to each other
// in CORVAPt.
const float* Pos(const CORVAPt& p) { return &p.x; }

// 2047 points give one thread; from 2048 on, a positive override wins over the processor count.
int LoopThreads(int count)
{
    if (count < CORVAProjectCurve::SerialBelow)
        return 1;
    const int threads = orvena::objects::GetMeshLoopThreadOverride();
    return threads > 0 ? threads : std::max(1, omp_get_num_procs());
}

// The point indices sorted along a Morton curve over cells of `cell` mm, so
// that points next to each other in the order lie close together; empty
// (source order) for few points.
std::vector<int32_t> SpatialOrder(const CObjPtCloud& cloud, float cell)
{
    const int n = cloud.GetNumPoints();
    std::vector<int32_t> order;
    // Written as !(cell > 0) so that a NaN cell size also falls back to source order.
    if (n < CORVAProjectCurve::SerialBelow || !(cell > 0.0f))
        return order;
    // The lower corner of the cloud. std::min keeps its first argument when the second is NaN, so
    // a NaN coordinate does not spoil it.
    float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF};
    for (const CORVAPt& p : cloud.m_vPoints)
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], (&p.x)[a]);
    // Spreads the low 21 bits of v so that two zero bits follow each of them: 5 (binary 101)
    // becomes 65 (binary 1000001). Three such values, shifted by 0, 1 and 2, interleave without
    // overlap and fill 63 bits. Cell (1, 2, 0) gives 1 | 8 << 1 = 17.
    const auto spread = [](uint64_t v) {
        v &= 0x1FFFFF;
        v = (v | v << 32) & 0x1F00000000FFFFull;
        v = (v | v << 16) & 0x1F0000FF0000FFull;
        v = (v | v << 8) & 0x100F00F00F00F00Full;
        v = (v | v << 4) & 0x10C30C30C30C30C3ull;
        v = (v | v << 2) & 0x1249249249249249ull;
        return v;
    };
    std::vector<std::pair<uint64_t, int32_t>> keyed(static_cast<size_t>(n));
#pragma omp parallel for schedule(static) num_threads(LoopThreads(n))
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        uint64_t key = 0;
        for (int a = 0; a < 3; ++a) {
            // Non-finite or far-off coordinates land in the last cell.
            const float c = ((&p.x)[a] - lo[a]) / cell;
            // The range is tested before the cast because converting a NaN or an out-of-range
            // float to an integer is undefined. A NaN fails both comparisons and so takes the last
            // cell, 2^21 - 1.
            const uint64_t q = c >= 0.0f && c < 2097151.0f ? static_cast<uint64_t>(c) : 2097151u;
            key |= spread(q) << a;
        }
        keyed[static_cast<size_t>(i)] = {key, i};
    }
    // Keys with their index are unique: one sorted order whatever sorts them.
    __gnu_parallel::sort(keyed.begin(), keyed.end());
    // order[k] is the source index of the k-th point along the curve, so a reader must go through
    // it for the point and for the slot it writes.
    order.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = keyed[static_cast<size_t>(i)].second;
    return order;
}

// Distance from p to the line through a and b (the distance to a when they
// coincide).
float DistanceToLine(const float* p, const float* a, const float* b)
{
    // The length of the cross product v × d divided by the length of d. The line has no ends: for
    // a = (0,0,0), b = (2,0,0) and p = (5,3,0) the result is sqrt(36 / 4) = 3, although p lies
    // beyond b.
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float c[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (dd <= 0.0f)
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return std::sqrt((c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / dd);
}

void UnitTriangleNormal(const CObjTriMesh& mesh, int t, const CORVAMathCore& math, float* normal)
{
    mesh.ComputeTriangleNormalAt(t, normal);
    float x = normal[0], y = normal[1], z = normal[2];
    math.Normalize(x, y, z);
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

// Both callers pass 3 × triangle as the tag, and TraceSectionPath divides by 3 to get the triangle
// back: 7 is stored as 21 and read as 7.
CORVAPt Record(const float* position, int32_t tag, const float* normal)
{
    CORVAPt p = CORVAPt::At(position, tag, normal);
    p.colour = ProjectedColour;
    return p;
}

// Every corner of every triangle indexes a point of the mesh.
bool CornersInRange(const CObjTriMesh& mesh)
{
    // SearchFoot and the ray loop index the points by these corners without a test of their own,
    // so this has to hold before either runs. A mesh without triangles passes, which is why
    // ProjectPoints tests the count as well.
    const int n = mesh.GetNumPoints();
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= n || t.i1 >= n || t.i2 >= n)
            return false;
    return true;
}

}   // namespace

CORVAProjectCurve::CORVAProjectCurve() = default;

// The loops are owned; null entries are skipped by unique_ptr itself.
CORVAProjectCurve::~CORVAProjectCurve() = default;

void CORVAProjectCurve::NudgeIntoTriangle(float* point, const float* a, const float* b, const float* c) const
{
    // The smallest distance to the three edge lines, not to the edge segments.
    const float nearest =
        std::min({DistanceToLine(point, a, b), DistanceToLine(point, b, c), DistanceToLine(point, c, a)});
    // A point at exactly EdgeInset from a line is still moved.
    if (nearest > EdgeInset)
        return;
    const float centre[3] = {(a[0] + b[0] + c[0]) / 3.0f, (a[1] + b[1] + c[1]) / 3.0f, (a[2] + b[2] + c[2]) / 3.0f};
    const float d[3] = {centre[0] - point[0], centre[1] - point[1], centre[2] - point[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A centroid closer than one step is taken as it is. This keeps the step from overshooting and
    // the division below from meeting a zero length.
    if (length < EdgeInset) {
        std::copy_n(centre, 3, point);
        return;
    }
    // The step is 0.001 long toward the centroid, not square to the edge. At corner (0,0,0) of the
    // triangle with (3,0,0) and (0,3,0), the centroid is (1,1,0) and the point moves to about
    // (0.000707, 0.000707, 0).
    for (int k = 0; k < 3; ++k)
        point[k] += d[k] / length * EdgeInset;
}

bool CORVAProjectCurve::PrepareTargetMesh()
{
    // Both projection loops and FindFootPoint rely on this test for a missing or empty target.
    if (m_pTargetMesh == nullptr || m_pTargetMesh->GetNumTriangles() == 0)
        return false;
    // The mesh hands back its cached grid when the cell size matches.
    m_pGrid = m_pTargetMesh->GetMeshGrid(3.0f * m_pTargetMesh->GetAverageEdgeLength());
    // The border test reads the adjacency without a null check, so it has to exist before the
    // first search. Building it here, ahead of the parallel loops, leaves the threads with nothing
    // to build.
    m_pTargetMesh->EnsureMeshEdges();
    return m_pGrid != nullptr && m_pTargetMesh->GetMeshEdges() != nullptr;
}

bool CORVAProjectCurve::TouchesBorder(int t, int location) const
{
    // A negative neighbour index marks an edge with no triangle on its other side, which is what
    // makes it a border edge.
    const CORVAMeshEdges* edges = m_pTargetMesh->GetMeshEdges();
    // The edge codes follow one another, so subtracting the first gives the edge slot 0 to 2.
    if (location >= CORVAMathCore::LocEdgeAB && location <= CORVAMathCore::LocEdgeCA)
        return edges->GetNeighbourIndex(t, location - CORVAMathCore::LocEdgeAB) < 0;
    // Any other code means a foot inside the triangle, which cannot touch the border.
    if (location < CORVAMathCore::LocCornerA || location > CORVAMathCore::LocCornerC)
        return false;
    const int32_t vertex =
        m_pTargetMesh->m_vTriangles[static_cast<size_t>(t)].Corner(location - CORVAMathCore::LocCornerA);
    CORVAMeshTri* const* first = nullptr;
    // At a corner all triangles around the vertex are looked at: the triangle of the foot may have
    // neighbours on its own edges while another one at the same vertex has an open edge.
    const int count = edges->GetVertexTriangleList(vertex, first);
    const CORVAMeshTri* base = m_pTargetMesh->m_vTriangles.data();
    for (int i = 0; i < count; ++i) {
        const CORVAMeshTri* tri = first[i];
        // Edge slot k starts at corner k, so corner k touches the edges k and (k + 2) % 3. Corner
        // B has k = 1 and touches slots 1 (BC) and 0 (AB).
        const int k = tri->CornerSlot(vertex);
        if (k < 0)
            continue;
        // The list holds pointers into m_vTriangles, so the distance from its first element is the
        // triangle index.
        const int index = static_cast<int>(tri - base);
        // The two edges of the triangle that meet at the vertex.
        if (edges->GetNeighbourIndex(index, k) < 0 || edges->GetNeighbourIndex(index, (k + 2) % 3) < 0)
            return true;
    }
    return false;
}

CORVAProjectCurve::FootResult CORVAProjectCurve::SearchFoot(const float* point, float radius, int32_t hint) const
{
    // Starts as a miss: no triangle, and the foot at the point itself. When nothing lies within
    // the radius this goes back unchanged.
    FootResult result{{point[0], point[1], point[2]}, -1, false, -1};
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = m_pGrid->FindNearestTriangleNear(point, radius, hint, s, t, distance, location, false);
    if (tri == nullptr)
        return result;
    const int index = m_pTargetMesh->GetTriangleIndex(tri);
    // Set before the border test, so a refused foot still gives the next point a useful hint.
    result.nearest = index;
    const CORVAPt& a = m_pTargetMesh->m_vPoints[static_cast<size_t>(tri->i0)];
    const CORVAPt& b = m_pTargetMesh->m_vPoints[static_cast<size_t>(tri->i1)];
    const CORVAPt& c = m_pTargetMesh->m_vPoints[static_cast<size_t>(tri->i2)];
    // Computes the foot itself and the location code that tells whether it lies inside, on an edge
    // or at a corner.
    m_pMathCore->DistancePointTriangle(point, Pos(a), Pos(b), Pos(c), result.foot, &location);
    // Tested before the nudge, because the code describes the foot where it was found. A refused
    // result keeps that foot, so a marker can still be drawn to it.
    if (TouchesBorder(index, location)) {
        result.rejectedAtBorder = true;
        return result;
    }
    NudgeIntoTriangle(result.foot, Pos(a), Pos(b), Pos(c));
    result.triangle = index;
    return result;
}

const CORVAMeshTri* CORVAProjectCurve::FindFootPoint(const float* point, float radius, float* foot)
{
    if (!PrepareTargetMesh())
        return nullptr;
    // Searches without a hint, since single calls need not be near one another.
    const FootResult found = SearchFoot(point, radius);
    // A refused foot gets a marker too; a point with no triangle in reach gets none.
    if (m_bMarkers && m_pView && (found.triangle >= 0 || found.rejectedAtBorder))
        m_pView->AddMarkerLine(point, found.foot, 1.0f,
                               found.triangle >= 0 ? AcceptedMarkerColour : RejectedMarkerColour);
    // On failure the caller's foot is left untouched.
    if (found.triangle < 0)
        return nullptr;
    // The returned pointer refers to the mesh's own triangle array and holds only as long as that
    // array is not resized.
    std::copy_n(found.foot, 3, foot);
    return &m_pTargetMesh->m_vTriangles[static_cast<size_t>(found.triangle)];
}

int CORVAProjectCurve::ProjectPointsNearest(const CObjPtCloud& source, CObjPtCloud& work, float radius)
{
    if (!PrepareTargetMesh())
        return -1;
    const int n = source.GetNumPoints();
    // Triangle and cell bounds beside the grid's runs: the same feet with far
    // fewer distance computations, worth their memory for many points.
    if (n >= BoundsFrom)
        m_pGrid->PrepareNearestSearch();
    // Indexed by source point, not by search order, so the later passes need no order table.
    std::vector<FootResult> found(static_cast<size_t>(n));
    const std::vector<int32_t> order = SpatialOrder(source, m_pGrid->GetCellSize());
    // An exception must not leave an OpenMP region. A thread that catches one sets this status,
    // and the remaining iterations skip their work because an OpenMP loop cannot be left with
    // break.
    std::atomic<int> status{0};
    // The points are searched in the order of their cells, each told the
    // nearest triangle of the point before it as a hint; every point writes
    // its own slot and the hint never changes what is found, so the records
    // are the same on any number of threads.
#pragma omp parallel num_threads(LoopThreads(n))
    {
        // Declared inside the region, so each thread has its own hint. The static schedule hands
        // out runs of consecutive k, which keeps neighbours along the curve on one thread.
        int32_t hint = -1;
#pragma omp for schedule(static)
        for (int k = 0; k < n; ++k) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                const size_t i = static_cast<size_t>(order.empty() ? k : order[static_cast<size_t>(k)]);
                found[i] = SearchFoot(Pos(source.m_vPoints[i]), radius, hint);
                // A point with nothing in reach sets the hint back to -1.
                hint = found[i].nearest;
            } catch (...) {
                status.store(-1);
            }
        }
    }
    // Nothing has been added to work yet, so a failed search leaves it as it was.
    if (status.load() != 0)
        return -1;

    // Markers are drawn after the search, on the calling thread and in source order, so the
    // threads never touch the view.
    if (m_bMarkers && m_pView)
        for (int i = 0; i < n; ++i) {
            const FootResult& r = found[static_cast<size_t>(i)];
            if (r.triangle >= 0 || r.rejectedAtBorder)
                m_pView->AddMarkerLine(Pos(source.m_vPoints[static_cast<size_t>(i)]), r.foot, 1.0f,
                                       r.triangle >= 0 ? AcceptedMarkerColour : RejectedMarkerColour);
        }

    const size_t base = work.m_vPoints.size();
    // Grown once before the loop, so that the threads can fill their own records without the
    // vector moving.
    work.m_vPoints.resize(base + static_cast<size_t>(n));
    int feet = 0;
#pragma omp parallel for schedule(static) num_threads(LoopThreads(n)) reduction(+ : feet)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = source.m_vPoints[static_cast<size_t>(i)];
        const FootResult& r = found[static_cast<size_t>(i)];
        CORVAPt& record = work.m_vPoints[base + static_cast<size_t>(i)];
        if (r.triangle < 0) {
            // The copy keeps the source position, which RemovePointsWithoutFoot may use as the
            // unprojected end of an open curve.
            record = p;
            record.tag = -1;
            continue;
        }
        ++feet;
        float faceNormal[3];
        UnitTriangleNormal(*m_pTargetMesh, r.triangle, *m_pMathCore, faceNormal);
        float normal[3] = {faceNormal[0], faceNormal[1], faceNormal[2]};
        // For a point on the mesh the offset to its foot is too short to give a reliable
        // direction, so the triangle's normal stays.
        if (std::fabs(p.x - r.foot[0]) > OnMeshTolerance || std::fabs(p.y - r.foot[1]) > OnMeshTolerance ||
            std::fabs(p.z - r.foot[2]) > OnMeshTolerance) {
            float x = p.x - r.foot[0], y = p.y - r.foot[1], z = p.z - r.foot[2];
            m_pMathCore->Normalize(x, y, z);
            // Turns the offset to the outer side of the triangle. With face normal (0,0,1) and
            // foot (0,0,0), a point at (0,0,-2) gives (0,0,-1), the product is -1, and the stored
            // normal becomes (0,0,1).
            if (x * faceNormal[0] + y * faceNormal[1] + z * faceNormal[2] <= 0.0f) {
                x = -x;
                y = -y;
                z = -z;
            }
            normal[0] = x;
            normal[1] = y;
            normal[2] = z;
        }
        record = Record(r.foot, 3 * r.triangle, normal);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("#points = %d, #foot points = %d\n", n, feet);
    // The records are already in work when this fails for want of a second foot; the callers in
    // these sources pass a local cloud and drop it.
    return feet < 2 ? -1 : 0;
}

int CORVAProjectCurve::ProjectPointsAlongDirection(const CObjPtCloud& source, CObjPtCloud& work, const float* direction)
{
    if (direction == nullptr || !PrepareTargetMesh())
        return -1;
    const CORVAMeshGrid* grid = m_pGrid;
    float box[6];
    m_pTargetMesh->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (float& bound : box)
        bound *= 1.1f;
    const float d[3] = {direction[0], direction[1], direction[2]};
    // Points back toward the viewer. It serves as the ray to the box, as the reference for the
    // facing test and as the normal of the records.
    const float u[3] = {-d[0], -d[1], -d[2]};

    const int n = source.GetNumPoints();
    struct Hit {
        float point[3];
        int32_t triangle;
    };
    std::vector<Hit> hits(static_cast<size_t>(n));
    std::atomic<int> status{0};
#pragma omp parallel for schedule(static) num_threads(LoopThreads(n))
    for (int i = 0; i < n; ++i) {
        if (status.load(std::memory_order_relaxed) != 0)
            continue;
        try {
            const float* p = Pos(source.m_vPoints[static_cast<size_t>(i)]);
            Hit& hit = hits[static_cast<size_t>(i)];
            hit.triangle = -1;
            float start[3];
            // Going back to the box before casting forward lets the ray meet surface that lies
            // between the viewer and the point. When the backward ray misses the box, the cast
            // starts at the point itself.
            if (!m_pMathCore->IntersectRayBox(p, u, box[0], box[1], box[2], box[3], box[4], box[5], start, nullptr))
                std::copy_n(p, 3, start);
            int triangle = -1;
            grid->IntersectRay(start, d, triangle, hit.point, nullptr);
            if (triangle < 0)
                continue;
            float normal[3];
            UnitTriangleNormal(*m_pTargetMesh, triangle, *m_pMathCore, normal);
            // Only the first hit counts: if it faces away, the point stays without a foot and the
            // ray is not followed further.
            if (m_pMathCore->AngleBetweenVectors(normal, u) > FacingLimit)
                continue;
            const CORVAMeshTri& tri = m_pTargetMesh->m_vTriangles[static_cast<size_t>(triangle)];
            NudgeIntoTriangle(hit.point, Pos(m_pTargetMesh->m_vPoints[static_cast<size_t>(tri.i0)]),
                              Pos(m_pTargetMesh->m_vPoints[static_cast<size_t>(tri.i1)]),
                              Pos(m_pTargetMesh->m_vPoints[static_cast<size_t>(tri.i2)]));
            // Set last, so a hit that failed a test above still reads as a miss even though its
            // point was written.
            hit.triangle = triangle;
        } catch (...) {
            status.store(-1);
        }
    }
    if (status.load() != 0)
        return -1;

    work.ReservePoints(work.GetNumPoints() + n);
    int feet = 0;
    // The records are appended serially, which keeps them in source order.
    for (int i = 0; i < n; ++i) {
        const Hit& hit = hits[static_cast<size_t>(i)];
        if (hit.triangle < 0) {
            CORVAPt unprojected = source.m_vPoints[static_cast<size_t>(i)];
            unprojected.tag = -1;
            work.m_vPoints.push_back(unprojected);
            continue;
        }
        ++feet;
        work.m_vPoints.push_back(Record(hit.point, 3 * hit.triangle, u));
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("#points = %d, #foot points = %d\n", n, feet);
    return feet < 2 ? -1 : 0;
}

int CORVAProjectCurve::ProjectPoints(const CObjPtCloud& source, CObjTriMesh& mesh, CObjPtCloud& result, float radius,
                                     const float* direction)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Projecting points");
    // This must come before PrepareTargetMesh, because the grid and the adjacency are built from
    // these corners.
    if (mesh.GetNumTriangles() == 0 || !CornersInRange(mesh)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Projecting points: the mesh has no valid triangles\n");
        return -1;
    }
    m_pTargetMesh = &mesh;
    // Drops the grid of an earlier target, so it cannot be mistaken for one of this mesh.
    m_pGrid = nullptr;
    if (!PrepareTargetMesh())
        return -1;
    // The flag stays set after the call, so later FindFootPoint calls on this object draw markers
    // as well.
    m_bMarkers = 1;

    CObjPtCloud work;
    // The pointer alone decides: with a direction given, radius is not used.
    const int found = direction ? ProjectPointsAlongDirection(source, work, direction)
                                : ProjectPointsNearest(source, work, radius);
    // Work is local, so a failure up to here leaves result unchanged.
    if (found != 0)
        return -1;
    result.ReservePoints(result.GetNumPoints() + source.GetNumPoints());
    // Only accepted feet have a tag of 0 or more.
    for (const CORVAPt& p : work.m_vPoints)
        if (p.tag >= 0)
            result.m_vPoints.push_back(p);
    result.ComputeBoundingBox();
    return 0;
}
