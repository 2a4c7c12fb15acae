/*
 * Finds where the edges of two triangle meshes cross the triangles of the other mesh and runs the
 * stages that turn those crossings into curves. SetInputMeshes has to come first, because the
 * stages work on the meshes it stores in the object. ComputeIntersection and
 * FindIntersectionCurves then run the stages in a fixed order: vertices are moved off the other
 * mesh's faces, crossings are collected, corner hits are removed, and curves are built. The stages
 * share m_PointMap and m_vPoints, where the map leads from a key to an index into the vector, and
 * the curves hold such indices. Exceptions in the parallel loops end as a log line and a negative
 * return.
 */
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <string>

#include <omp.h>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/booleans/CORVAIntersection.h"

// The code below depends on the classes standing in this order: inner, the three edges by slot,
// then the corners. It tests ranges of them and adds a slot number to FOOT_PT_EDGE12.
const char* const CORVAIntersection::FootPointClassNames[CORVAIntersection::NumFootPointClasses] = {
    "FOOT_PT_INNER",   "FOOT_PT_EDGE12",  "FOOT_PT_EDGE23",  "FOOT_PT_EDGE31",
    "FOOT_PT_VERTEX1", "FOOT_PT_VERTEX2", "FOOT_PT_VERTEX3",
};

namespace {

// If set, this is called with a loop number and an item index at the start of an iteration. Loops
// 0 and 1 are the vertex passes over A and B, loops 2 and 3 the edge passes. What it throws is
// handled like an exception from the loop's own work.
CORVAIntersection::LoopFault g_loopFault;

// Vertices within this distance of a triangle of the other mesh are moved,
// and by twice it, so that no crossing starts or ends on a face (mm).
constexpr float VertexOnFaceDistance = 1e-4f;
constexpr float VertexPushDistance = 2e-4f;
// The shift of B that removes crossings through triangle corners (mm per
// axis); an odd value, so that the shift does not land on another grid of
// round coordinates.
constexpr float CornerHitShift = 0.001893f;
// Inner points nearer than this to a triangle edge are moved onto it (mm).
constexpr float SnapDistance = 1.893e-5f;

// The first exception text of a parallel loop, kept for the log line after it.
class LoopStatus {
public:
    // Relaxed order is enough, as this only lets threads skip the remaining work. A thread that
    // still reads 0 just does one more iteration.
    bool Failed() const { return m_status.load(std::memory_order_relaxed) != 0; }
    void Fail(const char* text)
    {
        // Only the first caller changes 0 to -1, so a single thread writes m_text. Without the
        // exchange, two failing threads could assign the string at once.
        int expected = 0;
        if (m_status.compare_exchange_strong(expected, -1))
            m_text = text;
    }
    int Status() const { return m_status.load(); }
    // Read this only after the parallel region has ended: the status turns -1 before the text is
    // assigned.
    const std::string& Text() const { return m_text; }

private:
    std::atomic<int> m_status{0};
    std::string m_text;
};

// Needed once vertices have moved, since lengths measured before no longer hold. A real length is
// never negative, so -1 cannot be mistaken for one.
void ResetEdgeLengthCaches(CObjTriMesh& mesh)
{
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
}

}   // namespace

// A plain assignment without a lock, so set it while no run is copying it. An empty LoopFault
// switches it off.
void CORVAIntersection::SetLoopFaultForTests(LoopFault fault) { g_loopFault = std::move(fault); }

CORVAIntersection::LoopFault CORVAIntersection::GetLoopFaultForTests() { return g_loopFault; }

CORVAIntersection::CORVAIntersection() = default;

CORVAIntersection::~CORVAIntersection() = default;

// Stages move vertices of the work meshes and may shift B as a whole, so they never write through
// a or b. Only a pointer to result is kept, so result must live as long as the stages may use it.
// Points and curves of an earlier run are dropped together, because the curves index the points.
void CORVAIntersection::SetInputMeshes(const CObjTriMesh& a, const CObjTriMesh& b, CObjTriMesh& result)
{
    m_WorkMeshA = a;
    m_WorkMeshB = b;
    // The grids are laid out over the cached boxes, which a caller may not
    // have kept current.
    m_WorkMeshA.ComputeBoundingBox();
    m_WorkMeshB.ComputeBoundingBox();
    m_pResult = &result;
    m_PointMap.clear();
    m_vPoints.clear();
    m_vCurvesA.clear();
    m_vCurvesB.clear();
    m_vCutSegments.clear();
    m_vPartsA.clear();
    m_vPartsB.clear();
}

// Returns -1 on failure and 1 if the lowest curve was to be dropped but fewer than two curves
// exist. A return of 0 covers both success and two meshes that do not cross; in the second case
// m_PointMap is empty.
int CORVAIntersection::ComputeIntersection()
{
    if (CorrectVerticesOnTriangles() != 0)
        return -1;
    const int points = ComputeIntersectionPoints();
    if (points <= 0)
        return points;
    // ResolveVertexHits goes first because it may discard and recompute all points, which would
    // invalidate any index stored before it. The first stage to fail stops the chain.
    if (ResolveVertexHits() != 0 || LinkEdgeEdgeIntersections() != 0 || BuildCurves() != 0 ||
        ResolveSingleTriangleCurves() != 0)
        return -1;
    if (m_bClassifyWithoutRays && KeepInnerCurves() != 0)
        return -1;
    if (!m_bDropLowestCurve)
        return 0;
    if (m_vCurvesA.size() < 2)
        return 1;
    return DropLowestCurve() == 0 ? 0 : -1;
}

// Writes one cloud per curve of A, replacing what the clouds held.
void CORVAIntersection::GetIntersectionCurves(std::vector<CObjPtCloud>& clouds)
{
    clouds.resize(m_vCurvesA.size());
    for (size_t k = 0; k < m_vCurvesA.size(); ++k) {
        CObjPtCloud& cloud = clouds[k];
        cloud.Clear();
        const Curve& curve = m_vCurvesA[k];
        // The last index of a curve is left out: five indices give four points, and a single one
        // gives an empty cloud. The test for an empty curve keeps the unsigned size from wrapping
        // round.
        const size_t count = curve.empty() ? 0 : curve.size() - 1;
        cloud.ReservePoints(static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            const IntersectionPoint& ip = m_vPoints[static_cast<size_t>(curve[i])];
            CORVAPt p;
            p.x = ip.x;
            p.y = ip.y;
            p.z = ip.z;
            cloud.AddPoint(p);
        }
        cloud.ComputeBoundingBox();
    }
}

// On a negative status the clouds keep their old contents. Afterwards m_pResult is null, so
// SetInputMeshes must be called again before a stage that writes a result.
int CORVAIntersection::FindIntersectionCurves(const CObjTriMesh& a, const CObjTriMesh& b,
                                              std::vector<CObjPtCloud>& clouds)
{
    CObjTriMesh scratchResult;
    SetInputMeshes(a, b, scratchResult);
    // The lambda gathers the early returns in one place, so that m_pResult is reset whichever of
    // them is taken.
    const int status = [&] {
        CorrectVerticesOnTriangles();
        const int points = ComputeIntersectionPoints();
        // No crossing: no curve, rather than whatever the clouds held.
        if (points == 0)
            clouds.clear();
        if (points <= 0)
            return points;
        if (ResolveVertexHits() != 0 || LinkEdgeEdgeIntersections() != 0 || BuildCurves() != 0 ||
            ResolveSingleTriangleCurves() != 0 || StoreCurves() != 0)
            return -1;
        return 0;
    }();
    // The scratch result ends here; no later stage may write through it.
    m_pResult = nullptr;
    // Status 0 with an empty map means no crossing, and the clouds have been cleared already.
    if (status != 0 || m_PointMap.empty())
        return status;
    GetIntersectionCurves(clouds);
    m_pMonitor->LogFormat("%d intersection curves", static_cast<int>(clouds.size()));
    return 0;
}

// Maps a fraction of the current step into the range from start to end, in tenths. With start 20,
// end 40 and fraction 0.5 it gives (20 * 0.5 + 20) * 10 = 300. A negative start switches reporting
// off.
int CORVAIntersection::ProgressValue(float fraction) const
{
    if (m_nProgressStart < 0)
        return -1;
    const float s = static_cast<float>(m_nProgressStart);
    const float e = static_cast<float>(m_nProgressEnd);
    return static_cast<int>(((e - s) * fraction + s) * 10.0f);
}

void CORVAIntersection::ReportProgress(float fraction)
{
    const int value = ProgressValue(fraction);
    if (value >= 0 && m_pApp)
        m_pApp->SetProgress(value);
}

// The order matters: B is tested against A as the first pass left it. Moved corners tilt their
// triangles, so the normals of both meshes are recomputed at the end.
int CORVAIntersection::CorrectVerticesOnTriangles()
{
    if (CorrectVerticesAgainst(m_WorkMeshA, m_WorkMeshB) < 0)
        return -1;
    if (CorrectVerticesAgainst(m_WorkMeshB, m_WorkMeshA) < 0)
        return -1;
    m_WorkMeshA.ComputeTriangleNormals();
    m_WorkMeshB.ComputeTriangleNormals();
    return 0;
}

// Places each vertex that lies too near a triangle of the fixed mesh at a set distance from its
// foot point, on the side where its neighbours lie. Returns the number of moved vertices, or -1,
// in which case none has been moved.
int CORVAIntersection::CorrectVerticesAgainst(CObjTriMesh& moving, CObjTriMesh& fixed)
{
    const int loop = &moving == &m_WorkMeshA ? 0 : 1;
    const int count = moving.GetNumPoints();
    moving.EnsureMeshEdges();
    fixed.EnsureMeshEdges();
    if (fixed.GetNumTriangles() == 0 || count == 0) {
        m_pMonitor->LogFormat("Corrected %d/%d vertices on triangles", 0, count);
        return 0;
    }
    CORVAMeshGrid* grid = fixed.GetMeshGrid(3.5f * fixed.GetAverageEdgeLength());
    CORVAMeshEdges* edges = moving.GetMeshEdges();
    const LoopFault fault = g_loopFault;

    // Moves are written after the loop, so that every side test sees the
    // positions as they stood before the pass.
    std::vector<uint8_t> moved(static_cast<size_t>(count), 0);
    // Each iteration writes only its own three floats here and its own byte in moved, so no lock
    // is needed. A std::vector<bool> would pack the flags into shared words and break that.
    std::vector<float> target(3 * static_cast<size_t>(count));
    std::atomic<int> corrected{0};
    LoopStatus status;
    {
        // The enclosing braces end the life of quiet before the log lines that follow the loop.
        ScopedLoggingOff quiet(m_pMonitor);
#pragma omp parallel num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(count)))
        {
            std::vector<CORVAPt*> ring;
            std::vector<uint32_t> bits;
#pragma omp for schedule(static)
            for (int v = 0; v < count; ++v) {
                // An OpenMP loop cannot be left with break, so after a failure the remaining
                // iterations run through empty.
                if (status.Failed())
                    continue;
                // An exception must not leave the parallel region, or the program would be
                // terminated.
                try {
                    if (fault)
                        fault(loop, v);
                    const CORVAPt& p = moving.m_vPoints[static_cast<size_t>(v)];
                    const float pos[3] = {p.x, p.y, p.z};
                    float s = 0.0f, t = 0.0f, distance = 0.0f;
                    int location = 0;
                    const CORVAMeshTri* tri = grid->FindNearestTriangle(pos, VertexOnFaceDistance, s, t, distance,
                                                                        location, false);
                    if (!tri)
                        continue;
                    const CORVAPt& c0 = fixed.m_vPoints[static_cast<size_t>(tri->i0)];
                    const CORVAPt& c1 = fixed.m_vPoints[static_cast<size_t>(tri->i1)];
                    const CORVAPt& c2 = fixed.m_vPoints[static_cast<size_t>(tri->i2)];
                    float foot[3];
                    m_MathCore.PointFromBarycentric(&c0.x, &c1.x, &c2.x, s, t, foot);
                    // The normal from the corners: the stored one may be stale
                    // in a caller's mesh.
                    float n[3];
                    fixed.ComputeTriangleNormalAt(fixed.GetTriangleIndex(tri), n);
                    // The level of the triangle's plane along n, as the mean over its three
                    // corners. A point with a smaller product with n lies below the plane.
                    const float centroidLevel =
                        ((c0.x + c1.x + c2.x) * n[0] + (c0.y + c1.y + c2.y) * n[1] + (c0.z + c1.z + c2.z) * n[2]) /
                        3.0f;
                    if (bits.empty())
                        bits.assign((static_cast<size_t>(count) + 31) / 32, 0u);
                    ring.clear();
                    edges->AppendNeighbourVertices(v, ring, bits);
                    int below = 0;
                    for (const CORVAPt* q : ring)
                        if (q->x * n[0] + q->y * n[1] + q->z * n[2] < centroidLevel)
                            ++below;
                    // Ties go to the side of the normal. With 5 neighbours the limit is 2, so 2
                    // below give +1 and 3 give -1; with 6, 3 below still give +1. A vertex without
                    // neighbours gets +1.
                    const float side = below <= static_cast<int>(ring.size()) / 2 ? 1.0f : -1.0f;
                    float* out = &target[3 * static_cast<size_t>(v)];
                    for (int k = 0; k < 3; ++k)
                        out[k] = foot[k] + side * VertexPushDistance * n[k];
                    moved[static_cast<size_t>(v)] = 1;
                    corrected.fetch_add(1);
                } catch (const std::exception& e) {
                    status.Fail(e.what());
                } catch (...) {
                    status.Fail("unknown exception");
                }
            }
        }
    }
    if (status.Status() != 0) {
        m_pMonitor->LogFormat("Vertex correction failed: %s", status.Text().c_str());
        return -1;
    }
    for (int v = 0; v < count; ++v) {
        if (!moved[static_cast<size_t>(v)])
            continue;
        CORVAPt& p = moving.m_vPoints[static_cast<size_t>(v)];
        p.x = target[3 * static_cast<size_t>(v)];
        p.y = target[3 * static_cast<size_t>(v) + 1];
        p.z = target[3 * static_cast<size_t>(v) + 2];
    }
    const int n = corrected.load();
    m_pMonitor->LogFormat("Corrected %d/%d vertices on triangles", n, count);
    // Box, edge lengths and grid depend on positions and are now out of date. The mesh edges stay,
    // since no triangle has changed its corners.
    if (n > 0) {
        moving.ComputeBoundingBox();
        ResetEdgeLengthCaches(moving);
        moving.DeleteMeshGrid();
    }
    return n;
}

// Expects m_PointMap and m_vPoints to be empty, as it adds to both. Returns the number of distinct
// points, or -1.
int CORVAIntersection::ComputeIntersectionPoints()
{
    for (int m = 0; m < 2; ++m) {
        CObjTriMesh& mesh = WorkMesh(m);
        for (CORVAMeshTri& tri : mesh.m_vTriangles)
            tri.tag = 0;
        mesh.EnsureMeshEdges();
        mesh.GetMeshGrid(2.0f * mesh.GetAverageEdgeLength());
    }
    for (int edgeMesh = 0; edgeMesh < 2; ++edgeMesh) {
        int64_t hits[3] = {0, 0, 0};
        if (ComputeIntersectionPass(edgeMesh, hits) < 0)
            return -1;
        m_pMonitor->LogFormat("Mesh intersection: %d intersection points, %d edge, %d vertex",
                              static_cast<int>(hits[0]), static_cast<int>(hits[1]), static_cast<int>(hits[2]));
    }
    // Threads append in the order they happen to reach the critical section;
    // renumbering in key order makes the point indices (which later become
    // vertex tags of the result) independent of the thread count.
    std::vector<IntersectionPoint> ordered;
    ordered.reserve(m_PointMap.size());
    // The index is bound by reference, so the map is rewritten along with the copy. Indices 2, 0,
    // 1 in key order become 0, 1, 2, and the points are reordered to match.
    for (auto& [key, index] : m_PointMap) {
        ordered.push_back(m_vPoints[static_cast<size_t>(index)]);
        index = static_cast<int32_t>(ordered.size() - 1);
    }
    m_vPoints.swap(ordered);
    return static_cast<int>(m_vPoints.size());
}

// Tests the edges of one mesh against the triangles of the other. The hits are written only on
// success; with an empty mesh they keep the caller's zeros. After a failure the map may hold part
// of the points.
int CORVAIntersection::ComputeIntersectionPass(int edgeMesh, int64_t hits[3])
{
    CObjTriMesh& mesh = WorkMesh(edgeMesh);
    CObjTriMesh& other = WorkMesh(1 - edgeMesh);
    const int count = mesh.GetNumTriangles();
    if (count == 0 || other.GetNumTriangles() == 0)
        return 0;
    mesh.EnsureMeshEdges();
    other.EnsureMeshEdges();
    CORVAMeshGrid* grid = other.GetMeshGrid(2.0f * other.GetAverageEdgeLength());
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const LoopFault fault = g_loopFault;
    const int loop = 2 + edgeMesh;

    int64_t total = 0, edgeHits = 0, vertexHits = 0;
    LoopStatus status;
    {
        ScopedLoggingOff quiet(m_pMonitor);
#pragma omp parallel num_threads(orvena::objects::MeshLoopThreads(static_cast<size_t>(count))) \
    reduction(+ : total, edgeHits, vertexHits)
        {
            std::vector<CORVAMeshTri*> crossed;
            std::vector<int32_t> locations;
            std::vector<float> points;
#pragma omp for schedule(static)
            for (int t = 0; t < count; ++t) {
                if (status.Failed())
                    continue;
                try {
                    if (fault)
                        fault(loop, t);
                    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
                    for (int slot = 0; slot < 3; ++slot) {
                        int32_t a = tri.Corner(slot);
                        int32_t b = tri.Corner((slot + 1) % 3);
                        // An inner edge is handled once, from the triangle in
                        // which it runs upward; a border edge always.
                        if (b < a) {
                            // For triangles (4, 9, 2) and (9, 4, 7), the shared edge is taken from
                            // the first, where it runs from 4 to 9, and skipped in the second.
                            if (edges->GetNeighbourIndex(t, slot) >= 0)
                                continue;
                            // A border edge is turned round, so that keys and points name the
                            // lower vertex first.
                            std::swap(a, b);
                        }
                        crossed.clear();
                        locations.clear();
                        points.clear();
                        // The three lists are read in step: crossing k has its triangle in
                        // crossed[k], its class in locations[k] and its coordinates from points[3
                        // * k]. They are cleared for each edge because reading starts at 0.
                        grid->IntersectSegmentParallel(&mesh.m_vPoints[static_cast<size_t>(a)].x,
                                                       &mesh.m_vPoints[static_cast<size_t>(b)].x, crossed, locations,
                                                       points);
                        for (size_t k = 0; k < crossed.size(); ++k) {
                            const int code = locations[k];
                            // Counts every reported crossing, including one whose key the map
                            // already holds, so the logged total can exceed the number of points
                            // kept.
                            ++total;
                            if (code >= FOOT_PT_VERTEX1 && code <= FOOT_PT_VERTEX3)
                                ++vertexHits;
                            else if (code >= FOOT_PT_EDGE12 && code <= FOOT_PT_EDGE31)
                                ++edgeHits;
                            const PointKey key{edgeMesh, a, b, other.GetTriangleIndex(crossed[k])};
                            IntersectionPoint point;
                            point.x = points[3 * k];
                            point.y = points[3 * k + 1];
                            point.z = points[3 * k + 2];
                            point.edgeMesh = static_cast<int8_t>(edgeMesh);
                            point.firstVertex = a;
                            point.secondVertex = b;
                            point.triangle = key.triangle;
                            point.footPointClass = static_cast<int8_t>(code);
                            point.twin = 0;
#pragma omp critical(orvena_intersection_point_map)
                            {
                                // The new index is the vector's size before the append, so both
                                // steps must stay in one critical section. For a known key nothing
                                // is appended.
                                if (m_PointMap.emplace(key, static_cast<int32_t>(m_vPoints.size())).second)
                                    m_vPoints.push_back(point);
                            }
                        }
                    }
                } catch (const std::exception& e) {
                    status.Fail(e.what());
                } catch (...) {
                    status.Fail("unknown exception");
                }
            }
        }
    }
    if (status.Status() != 0) {
        m_pMonitor->LogFormat("Mesh intersection failed: %s", status.Text().c_str());
        return -1;
    }
    hits[0] = total;
    hits[1] = edgeHits;
    hits[2] = vertexHits;
    return static_cast<int>(total);
}

// Accepts the points if none lies on a triangle corner. Otherwise B is shifted and everything is
// recomputed once; corner hits that remain after that are a failure. The shift stays in B, so
// later stages work with the shifted mesh.
int CORVAIntersection::ResolveVertexHits()
{
    for (int pass = 0; pass < 2; ++pass) {
        int cornerHits = 0;
        for (const auto& [key, index] : m_PointMap)
            if (m_vPoints[static_cast<size_t>(index)].footPointClass > FOOT_PT_EDGE31)
                ++cornerHits;
        m_pMonitor->LogFormat("%d vertex-triangle intersections", cornerHits);
        if (cornerHits == 0)
            return 0;
        if (pass == 1)
            return -1;
        for (CORVAPt& p : m_WorkMeshB.m_vPoints) {
            p.x -= CornerHitShift;
            p.y -= CornerHitShift;
            p.z -= CornerHitShift;
        }
        // A shift of the whole mesh changes no edge length and no normal, so only the data tied to
        // position is renewed.
        m_WorkMeshB.ComputeBoundingBox();
        m_WorkMeshB.m_bCenterValid = 0;
        m_WorkMeshB.DeleteMeshGrid();
        // Old keys left in the map would make emplace reject the new points of the same edge and
        // triangle.
        m_PointMap.clear();
        m_vPoints.clear();
        // A shift that loses every crossing is a failure as well.
        if (ComputeIntersectionPoints() <= 0)
            return -1;
    }
    return -1;
}

// Moves inner points that almost touch an edge of their triangle onto it and changes their class
// to match. Keys and indices stay as they are. Returns the number of points moved.
int CORVAIntersection::SnapPointsToTriangleEdges()
{
    int examined = 0, snapped = 0;
    for (const auto& [key, index] : m_PointMap) {
        IntersectionPoint& ip = m_vPoints[static_cast<size_t>(index)];
        if (ip.footPointClass != FOOT_PT_INNER)
            continue;
        ++examined;
        // The triangle index of a point refers to the mesh that does not own the crossing edge.
        const CObjTriMesh& other = WorkMesh(1 - ip.edgeMesh);
        const CORVAMeshTri& tri = other.m_vTriangles[static_cast<size_t>(ip.triangle)];
        const float pos[3] = {ip.x, ip.y, ip.z};
        int best = -1;
        float bestDistance = 0.0f;
        float bestFoot[3] = {0.0f, 0.0f, 0.0f};
        for (int slot = 0; slot < 3; ++slot) {
            const CORVAPt& a = other.m_vPoints[static_cast<size_t>(tri.Corner(slot))];
            const CORVAPt& b = other.m_vPoints[static_cast<size_t>(tri.Corner((slot + 1) % 3))];
            float t = 0.0f, foot[3];
            const float d = m_MathCore.ProjectPointOnLineThroughPoints(pos, &a.x, &b.x, &t, foot);
            // The first slot is always taken; after that only a smaller distance wins, so a tie
            // keeps the lower slot.
            if (best < 0 || d < bestDistance) {
                best = slot;
                bestDistance = d;
                bestFoot[0] = foot[0];
                bestFoot[1] = foot[1];
                bestFoot[2] = foot[2];
            }
        }
        if (best >= 0 && bestDistance <= SnapDistance) {
            ip.x = bestFoot[0];
            ip.y = bestFoot[1];
            ip.z = bestFoot[2];
            // Slot 2 joins the third corner to the first, and FOOT_PT_EDGE12 + 2 is
            // FOOT_PT_EDGE31.
            ip.footPointClass = static_cast<int8_t>(FOOT_PT_EDGE12 + best);
            ++snapped;
        }
    }
    m_pMonitor->LogFormat("Corrected %d / %d near intersection points", snapped, examined);
    return snapped;
}
