// Undercut removal: the model's triangles that face away from d or lie in
// its own shadow are cut away, and the gap to the undercut-free 2.5-D hull is
// re-meshed from hull samples.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshingUC.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// Shared status of the analyser's parallel loops: 2 after a cancel, 3 after
// any other exception; the remaining iterations then do nothing.
constexpr int32_t LoopCancelled = 2;
constexpr int32_t LoopFailed = 3;

constexpr float RightAngle = 1.5707964f;
// Vertices this near an exclusion segment are never undercuts.
constexpr float ExclusionDistance = 7.0f;
constexpr float ExclusionHalfLength = 50.0f;
// Rays start this far above the vertex so that its own triangles are not hit.
constexpr float RayOffset = 0.05f;
// Border vertices this near a hull tangent plane are snapped onto it.
constexpr float SnapDistance = 0.04f;
constexpr float NearestHullSample = 10.0f;
constexpr float RemeshMaxAngle = 2.0943952f;
// Kept parts of fewer triangles are removed.
constexpr int MinKeptPart = 5;

void RecordLoopFailure(std::atomic<int32_t>& status, int32_t code)
{
    int32_t expected = 0;
    status.compare_exchange_strong(expected, code);
}

void ThrowOnLoopFailure(CORVAMonitor* monitor, int32_t status)
{
    if (status == 0)
        return;
    if (monitor != nullptr)
        monitor->LogString(status == LoopCancelled ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
    throw CCancelException();
}

// The kept surface's rims resampled at a quarter of the sample spacing and
// flattened onto z = 0, each point carrying its height in the first normal
// component.
void FlattenKeptRims(CObjTriMesh& kept, float spacing, CObjPtCloud& rims)
{
    kept.EnsureMeshEdges();
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(kept, loops, -1);
    CORVAPtCloudFunc cloudFunc;
    for (CObjPtCloud* loop : loops) {
        CObjPtCloud resampled;
        cloudFunc.ResampleClosedPolylineBySpacing(*loop, resampled, spacing / 4.0f, -1);
        for (const CORVAPt& p : resampled.m_vPoints) {
            CORVAPt q = p;
            q.z = 0.0f;
            q.nx = p.z;
            q.ny = 0.0f;
            q.nz = 0.0f;
            rims.AddPoint(q);
        }
        delete loop;
    }
    rims.ComputeBoundingBox();
}

// Every hull sample that `misplaced` picks (given the kept surface's grid)
// moves in xy to the point of the kept surface's flattened rims within
// `spacing` (in xy) that lies least above it, when there is one. Each sample
// is its own iteration, so any thread count moves the same samples.
template <class Picks>
void MoveSamplesUnderRims(CORVAMonitor* monitor, CObjTriMesh& kept, CObjPtCloud& rims, CObjPtCloud& hullSamples,
                          float spacing, const Picks& misplaced)
{
    if (rims.GetNumPoints() == 0 || hullSamples.GetNumPoints() == 0)
        return;
    const CORVACloudGrid* rimGrid = rims.GetCloudGrid(3.0f * rims.GetAveragePointDistance());
    kept.ComputeBoundingBox();
    const CORVAMeshGrid* keptGrid = kept.GetMeshGrid(kept.GetAverageEdgeLength());
    if (rimGrid == nullptr || keptGrid == nullptr)
        return;
    std::vector<CORVAPt>& samples = hullSamples.m_vPoints;
    const int64_t count = static_cast<int64_t>(samples.size());
    std::atomic<int32_t> status{0};
    // Most samples need the rim query alone: chunks of them keep the
    // hand-out of iterations cheap next to the work.
#pragma omp parallel num_threads(std::min(omp_get_num_procs(), omp_get_max_threads()))
    {
        std::vector<CORVAPt*> near;
#pragma omp for schedule(dynamic, 64)
        for (int64_t i = 0; i < count; ++i) {
            if (status.load() != 0)
                continue;
            try {
                CORVAPt& P = samples[i];
                // Most samples have no rim near them; the rim query is far
                // cheaper than the rays, so it goes first.
                near.clear();
                rimGrid->GetPointsInRadius(P.x, P.y, 0.0f, near, spacing);
                const CORVAPt* best = nullptr;
                float bestRise = 0.0f;
                for (const CORVAPt* r : near) {
                    const float rise = r->nx - P.z;
                    if (rise >= 0.0f && (best == nullptr || rise < bestRise)) {
                        best = r;
                        bestRise = rise;
                    }
                }
                if (best != nullptr && misplaced(*keptGrid, P)) {
                    P.x = best->x;
                    P.y = best->y;
                }
            } catch (const CCancelException&) {
                RecordLoopFailure(status, LoopCancelled);
            } catch (...) {
                RecordLoopFailure(status, LoopFailed);
            }
        }
    }
    ThrowOnLoopFailure(monitor, status.load());
}

// CorrectHull's samples: under the kept surface seen along +z.
bool UnderKeptSurface(const CORVAMeshGrid& kept, const CORVAPt& P)
{
    const float from[3] = {P.x, P.y, P.z};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    return kept.IntersectRayAny(from, up);
}

// CorrectHullAboveKeptSurface's samples: nothing of the kept surface above,
// but some of it more than `spacing` below.
struct StandsOffKeptSurface {
    float spacing;
    bool operator()(const CORVAMeshGrid& kept, const CORVAPt& P) const
    {
        const float below[3] = {P.x, P.y, P.z - spacing};
        const float down[3] = {0.0f, 0.0f, -1.0f};
        return !UnderKeptSurface(kept, P) && kept.IntersectRayAny(below, down);
    }
};

// Segment ends p - 50 n and p + 50 n of every point of "SegInfoCld", six
// floats a segment, in the cloud's point order.
std::vector<float> ExclusionSegments(CORVADoc* doc)
{
    std::vector<float> ends;
    if (doc == nullptr)
        return ends;
    auto* cloud = dynamic_cast<CObjPtCloud*>(doc->GetObjects().FindByName("SegInfoCld"));
    if (cloud == nullptr)
        return ends;
    ends.reserve(6 * cloud->m_vPoints.size());
    for (const CORVAPt& p : cloud->m_vPoints) {
        ends.insert(ends.end(), {p.x - ExclusionHalfLength * p.nx, p.y - ExclusionHalfLength * p.ny,
                                 p.z - ExclusionHalfLength * p.nz, p.x + ExclusionHalfLength * p.nx,
                                 p.y + ExclusionHalfLength * p.ny, p.z + ExclusionHalfLength * p.nz});
    }
    return ends;
}

// `turned` = `object` turned about its centre so that d becomes +z, with the
// transform used.
void TurnCopyToZ(CObjTriMesh& object, const float* d, CObjTriMesh& turned, float* R, float* t)
{
    float centre[3];
    object.GetCenter(centre);
    const float z[3] = {0.0f, 0.0f, 1.0f};
    CORVAMathCore math;
    math.ComputeAlignmentTransform(centre, centre, d, z, R, t, false);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(object, turned, R, t);
}

// A removal of a copy of `object` turned (and named like it) so that d is
// +z, its result turned back.
template <class Removal>
int RemoveAlongDirection(CORVAMonitor* monitor, CObjTriMesh& object, const float* d, CObjTriMesh& result,
                         Removal&& removal)
{
    if (monitor != nullptr)
        monitor->LogFormat("***Remove Undercuts using direction: %f / %f / %f\n", static_cast<double>(d[0]),
                           static_cast<double>(d[1]), static_cast<double>(d[2]));
    float R[9];
    float t[3];
    CObjTriMesh turned;
    TurnCopyToZ(object, d, turned, R, t);
    turned.SetName(object.GetName());
    const float z[3] = {0.0f, 0.0f, 1.0f};
    const int rc = removal(turned, z);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformInverse(result, result, R, t);
    return rc;
}

// Kept triangles that touch a shadowed vertex go too.
void DropShadowedKeptTriangles(CObjTriMesh& mesh)
{
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (tri.tag != 0)
            continue;
        if (mesh.m_vPoints[tri.i0].tag == -2 || mesh.m_vPoints[tri.i1].tag == -2 || mesh.m_vPoints[tri.i2].tag == -2)
            tri.tag = -1;
    }
}

// The classification every removal starts with, within the progress range
// start .. end: triangle and vertex marks (then `marked`, the caller's
// stopwatch, and the share logged), the border points, and the kept
// triangles at shadowed vertices and in small parts dropped.
void MarkForRemoval(CORVAUndercuts& analyser, CObjTriMesh& mesh, const float* d, int start, int end,
                    CObjPtCloud& borderPoints, const std::function<void()>& marked)
{
    analyser.m_nProgressStart = start;
    analyser.m_nProgressEnd = end;
    const float share = analyser.MarkUndercutTriangles(mesh, d);
    marked();
    if (analyser.m_pMonitor != nullptr)
        analyser.m_pMonitor->LogFormat("%f percent undercuts\n", static_cast<double>(100.0f * share));
    analyser.CollectBorderPoints(mesh, borderPoints);
    DropShadowedKeptTriangles(mesh);
    analyser.RemoveSmallKeptParts(mesh, MinKeptPart);
}

}   // namespace

int CORVAUndercuts::RemoveUndercuts(CObjTriMesh& mesh, const float* d, float spacing, CObjTriMesh& result,
                                    float& largestDistance)
{
    largestDistance = 0.0f;
    // No hull can be sampled at a spacing that is not a positive length.
    if (!(spacing > 0.0f) || !std::isfinite(spacing))
        return -1;
    try {
        CORVAMonitor* monitor = m_pMonitor;
        const int watch = monitor != nullptr ? monitor->StartTimer() : 0;
        auto stop = [monitor, watch](const char* label) {
            if (monitor != nullptr)
                monitor->StopTimer(watch, label);
        };
        m_pMesh = &mesh;
        for (int i = 0; i < 3; ++i) {
            m_fDirection[i] = d[i];
            m_fRayDirection[i] = -d[i];
        }
        const float edge = mesh.GetAverageEdgeLength();
        mesh.ComputeBoundingBox();
        mesh.GetMeshGrid(edge);
        stop("Preparation");

        CObjPtCloud longestBorder;
        GetLongestBorder(mesh, longestBorder);

        CObjPtCloud borderPoints;
        MarkForRemoval(*this, mesh, d, 0, 5, borderPoints, [&] { stop("Undercuts"); });

        m_nProgressStart = 5;
        m_nProgressEnd = 42;
        CObjTriMesh heightField;
        CObjTriMesh hull;
        BuildBorderBandHeightField(mesh, heightField, spacing, m_fRayDirection, &longestBorder);
        Smooth25D(heightField, spacing, hull);
        CObjPtCloud hullSamples;
        CORVAMeshFunc meshFunc;
        meshFunc.SampleMeshToCloudNormalAware(hull, spacing, hullSamples, 0.0f);
        stop("Sampling");
        stop("Hull");

        largestDistance = SnapBorderTrianglesToHull(mesh, hullSamples, longestBorder);
        if (monitor != nullptr)
            monitor->LogFormat("Max. Distance at PL: %f\n", static_cast<double>(largestDistance));

        CObjTriMesh kept;
        mesh.CopyWithoutDeletedTriangles(kept);
        kept.ComputeBoundingBox();
        // CorrectHull, then CorrectHullAboveKeptSurface, on one set of rims.
        CObjPtCloud rims;
        FlattenKeptRims(kept, spacing, rims);
        MoveSamplesUnderRims(monitor, kept, rims, hullSamples, spacing, UnderKeptSurface);
        MoveSamplesUnderRims(monitor, kept, rims, hullSamples, spacing, StandsOffKeptSurface{spacing});
        stop("Correct Hull");

        // The correction moved samples: the grid the snapping left with the
        // cloud no longer files them where they are.
        hullSamples.DeleteSearchGrids();
        hullSamples.ComputeBoundingBox();
        const float radius = 3.0f * hullSamples.GetAveragePointDistance();
        CORVAMeshingUC remesher;
        remesher.m_nProgressStart = 50;
        remesher.m_nProgressEnd = 100;
        if (remesher.RemeshFromSamples(kept, hullSamples, borderPoints, radius, RemeshMaxAngle, result) != 0)
            return -1;

        meshFunc.RemoveMultiEdges(result, result);
        meshFunc.RemoveOutlierParts(result, result, -1);
        CObjTriMesh filled;
        CORVAFillHole filler;
        if (filler.FillHoles(result, filled, 1, 10.0f, 0) == 0)
            result.SwapGeometry(filled);
        result.UpdateNormals(false);
        result.RebuildMeshEdges();
        stop("Remove Undercuts");
        return 0;
    } catch (const std::exception&) {
    } catch (...) {
    }
    return -1;
}

float CORVAUndercuts::MarkUndercutTriangles(CObjTriMesh& mesh, const float* d)
{
    const std::vector<float> segments = ExclusionSegments(m_pDoc);
    const int threads = std::min(omp_get_num_procs(), omp_get_max_threads());
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("Undercut percentage: %d threads\n", threads);

    std::vector<CORVAPt>& points = mesh.m_vPoints;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        const float n[3] = {tri.nx, tri.ny, tri.nz};
        if (m_pMathCore->AngleBetweenVectors(n, d) > RightAngle) {
            tri.tag = -1;
            points[tri.i0].tag = points[tri.i1].tag = points[tri.i2].tag = -1;
        } else {
            tri.tag = 0;
        }
    }
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.tag == 0)
            points[tri.i0].tag = points[tri.i1].tag = points[tri.i2].tag = 0;

    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const int64_t count = static_cast<int64_t>(points.size());
    const size_t nSegments = segments.size() / 6;
    const bool progress = m_bProgress == 1;
    const float start = static_cast<float>(m_nProgressStart);
    const float range = static_cast<float>(m_nProgressEnd - m_nProgressStart);
    CORVAApp* app = m_pApp;
    std::atomic<int32_t> status{0};
    int64_t normalCount = 0;
    int64_t shadowCount = 0;
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : normalCount, shadowCount)
    for (int64_t i = 0; i < count; ++i) {
        if (status.load() != 0)
            continue;
        try {
            if (progress && omp_get_thread_num() == 0) {
                const int percent = static_cast<int>(start + range * (static_cast<float>(i) / count));
                ThrowIfCancelled(app, 10 * percent);
            }
            CORVAPt& p = points[i];
            const float P[3] = {p.x, p.y, p.z};
            bool excluded = false;
            for (size_t s = 0; s < nSegments && !excluded; ++s)
                excluded = m_pMathCore->IsPointNearSegment(P, &segments[6 * s], &segments[6 * s + 3],
                                                           ExclusionDistance);
            if (excluded) {
                p.tag = 1;
            } else if (p.tag == -1) {
                ++normalCount;
            } else {
                const float from[3] = {P[0] + RayOffset * d[0], P[1] + RayOffset * d[1], P[2] + RayOffset * d[2]};
                // Only whether the ray hits counts, not where.
                if (grid != nullptr && grid->IntersectRayAny(from, d)) {
                    p.tag = -2;
                    ++shadowCount;
                }
            }
        } catch (const CCancelException&) {
            RecordLoopFailure(status, LoopCancelled);
        } catch (...) {
            RecordLoopFailure(status, LoopFailed);
        }
    }
    // A triangle is kept when its first corner is excluded, whatever its other
    // corners and its facing say.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        if (points[tri.i0].tag == 1)
            tri.tag = 0;
    ThrowOnLoopFailure(m_pMonitor, status.load());
    if (progress && app != nullptr)
        app->SetProgress(10 * m_nProgressEnd);
    // The share is taken of the triangles, not of the vertices it counts.
    const int triangles = mesh.GetNumTriangles();
    return triangles > 0 ? static_cast<float>(normalCount + shadowCount) / static_cast<float>(triangles) : 0.0f;
}

void CORVAUndercuts::CollectBorderPoints(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    std::vector<int32_t> saved;
    saved.reserve(mesh.m_vPoints.size());
    for (CORVAPt& p : mesh.m_vPoints) {
        saved.push_back(p.tag);
        p.tag = -1;
    }
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const int triangles = mesh.GetNumTriangles();
    for (int t = 0; t < triangles && edges != nullptr; ++t) {
        for (int k = 0; k < 3; ++k) {
            if (edges->GetNeighbourIndex(t, k) >= 0)
                continue;
            const int32_t v = mesh.m_vTriangles[t].Corner(k);
            CORVAPt& p = mesh.m_vPoints[v];
            if (p.tag >= 0)
                continue;
            p.tag = v;
            cloud.AddPoint(p);
        }
    }
    cloud.ComputeBoundingBox();
    for (size_t i = 0; i < saved.size(); ++i)
        mesh.m_vPoints[i].tag = saved[i];
}

void CORVAUndercuts::RemoveSmallKeptParts(CObjTriMesh& mesh, int minimum)
{
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.tag != -1)
            tri.tag = -2;
    mesh.EnsureMeshEdges();
    std::vector<CORVAMeshTri*> stack;
    int label = 0;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (tri.tag != -2)
            continue;
        stack.assign(1, &tri);
        FloodFillPart(mesh, label, stack);
        ++label;
    }
    std::vector<int32_t> sizes(static_cast<size_t>(label), 0);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.tag >= 0)
            ++sizes[tri.tag];
    int deleted = 0;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (tri.tag >= 0 && sizes[tri.tag] < minimum) {
            tri.tag = -1;
            ++deleted;
        }
    }
    if (m_pMonitor != nullptr)
        m_pMonitor->LogFormat("Deleted %d tris\n", deleted);
}

void CORVAUndercuts::FloodFillPart(CObjTriMesh& mesh, int label, std::vector<CORVAMeshTri*>& stack)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    for (CORVAMeshTri* seed : stack)
        seed->tag = label;
    while (!stack.empty()) {
        CORVAMeshTri* tri = stack.back();
        stack.pop_back();
        if (edges == nullptr)
            continue;
        const int t = mesh.GetTriangleIndex(tri);
        for (int k = 0; k < 3; ++k) {
            CORVAMeshTri* next = edges->GetNeighbour(t, k);
            if (next != nullptr && next->tag == -2) {
                next->tag = label;
                stack.push_back(next);
            }
        }
    }
}

float CORVAUndercuts::SnapBorderTrianglesToHull(CObjTriMesh& mesh, CObjPtCloud& hullSamples, CObjPtCloud& border)
{
    if (border.GetNumPoints() < 10 || hullSamples.GetNumPoints() == 0)
        return 0.0f;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    hullSamples.ComputeBoundingBox();
    const CORVACloudGrid* grid = hullSamples.GetCloudGrid(3.0f * hullSamples.GetAveragePointDistance());
    if (edges == nullptr || grid == nullptr)
        return 0.0f;

    float largest = 0.0f;
    std::set<int32_t> snapped;
    std::vector<CORVAMeshTri*> around;
    const int32_t edgeCount = 3 * mesh.GetNumTriangles();
    for (const CORVAPt& L : border.m_vPoints) {
        if (L.tag < 0 || L.tag >= edgeCount)
            continue;
        const int32_t v = mesh.m_vTriangles[L.tag / 3].Corner(L.tag % 3);
        around.clear();
        edges->GetVertexTriangles(v, around);
        const CORVAPt* H = grid->FindNearestPoint(L.x, L.y, L.z, NearestHullSample);
        if (H == nullptr)
            continue;
        bool touchesRemoved = false;
        for (const CORVAMeshTri* tri : around)
            touchesRemoved = touchesRemoved || tri->tag != 0;
        if (!touchesRemoved)
            continue;
        const float at[3] = {L.x, L.y, L.z};
        const float hp[3] = {H->x, H->y, H->z};
        const float hn[3] = {H->nx, H->ny, H->nz};
        largest = std::max(largest, std::fabs(m_pMathCore->SignedDistancePointPlane(at, hp, hn)));

        for (CORVAMeshTri* tri : around) {
            if (tri->tag != -1)
                continue;
            int onHull = 0;
            for (int k = 0; k < 3; ++k) {
                const int32_t w = tri->Corner(k);
                if (snapped.count(w) != 0) {
                    ++onHull;
                    continue;
                }
                CORVAPt& q = mesh.m_vPoints[w];
                const CORVAPt* Q = grid->FindNearestPoint(q.x, q.y, q.z, NearestHullSample);
                if (Q == nullptr)
                    continue;
                const float qp[3] = {q.x, q.y, q.z};
                const float sp[3] = {Q->x, Q->y, Q->z};
                const float sn[3] = {Q->nx, Q->ny, Q->nz};
                float foot[3];
                if (std::fabs(m_pMathCore->ProjectPointOnPlane(qp, sp, sn, foot)) > SnapDistance)
                    continue;
                q.x = foot[0];
                q.y = foot[1];
                q.z = foot[2];
                snapped.insert(w);
                ++onHull;
            }
            if (onHull == 3)
                tri->tag = 1;
        }
    }
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.tag == 1)
            tri.tag = 0;
    return largest;
}

void CORVAUndercuts::CorrectHull(CObjTriMesh& kept, CObjPtCloud& hullSamples, float spacing)
{
    CObjPtCloud rims;
    FlattenKeptRims(kept, spacing, rims);
    MoveSamplesUnderRims(m_pMonitor, kept, rims, hullSamples, spacing, UnderKeptSurface);
}

// A sample with no kept surface above it but kept surface more than a sample
// spacing below stands off that surface: on a steep wall the height field's
// slope lies up to a pixel off the wall, and the patch meshed through such a
// sample hangs over the kept triangles under it, which a tray seated along
// +z then catches on. Moved under the rim above it, as CorrectHull moves the
// samples under the kept surface, the patch runs down from that rim no
// farther out than the wall below. Samples within a spacing of the surface
// below lie on it and stay.
void CORVAUndercuts::CorrectHullAboveKeptSurface(CObjTriMesh& kept, CObjPtCloud& hullSamples, float spacing)
{
    CObjPtCloud rims;
    FlattenKeptRims(kept, spacing, rims);
    MoveSamplesUnderRims(m_pMonitor, kept, rims, hullSamples, spacing, StandsOffKeptSurface{spacing});
}

int CORVAUndercuts::RemoveUndercutsSimple(CObjTriMesh& mesh, const float* d, CObjTriMesh& result,
                                          float& largestDistance)
{
    largestDistance = 0.0f;
    try {
        ScopedStopwatch total(m_pMonitor, "Remove Undercuts");
        m_pMesh = &mesh;
        for (int i = 0; i < 3; ++i) {
            m_fDirection[i] = d[i];
            m_fRayDirection[i] = -d[i];
        }
        const float edge = mesh.GetAverageEdgeLength();
        const float radius = 2.0f * edge;
        mesh.ComputeBoundingBox();
        mesh.GetMeshGrid(edge);
        CObjPtCloud longestBorder;
        if (GetLongestBorder(mesh, longestBorder) != 0) {
            total.Cancel();
            return -1;
        }

        CObjPtCloud borderPoints;
        MarkForRemoval(*this, mesh, d, 65, 70, borderPoints, [] {});

        m_fPitchFactor = 0.25f;
        m_nProgressStart = 0;
        m_nProgressEnd = 65;
        CObjPtCloud hullSamples;
        {
            ScopedStopwatch hull(m_pMonitor, "Hull");
            SampleBorderHull(hullSamples, &longestBorder);
        }
        largestDistance = SnapBorderTrianglesToHull(mesh, hullSamples, longestBorder);
        if (m_pMonitor != nullptr)
            m_pMonitor->LogFormat("Max. Distance at PL: %f\n", static_cast<double>(largestDistance));

        CObjTriMesh kept;
        mesh.CopyWithoutDeletedTriangles(kept);
        kept.ComputeBoundingBox();
        CORVAMeshingUC remesher;
        remesher.m_nProgressStart = 70;
        remesher.m_nProgressEnd = 100;
        if (remesher.RemeshFromSamples(kept, hullSamples, borderPoints, radius, RemeshMaxAngle, result) != 0)
            return -1;

        CORVAMeshFunc meshFunc;
        meshFunc.RemoveOutlierParts(result, result, -1);
        if (m_pDoc != nullptr) {
            auto* shown = new CObjPtCloud(hullSamples);
            m_pDoc->AddObject(&mesh, shown, 1);
            shown->SetStatus("Hull");
            shown->SetVisible(0);
        }
        result.RebuildMeshEdges();
        result.UpdateNormals(false);
        result.ComputeBoundingBox();
        return 0;
    } catch (const std::exception&) {
    } catch (...) {
    }
    return -1;
}

int CORVAUndercuts::RemoveUndercutsSimpleForDirection(CObjTriMesh& object, const float* d, CObjTriMesh& result,
                                                      float& largestDistance)
{
    return RemoveAlongDirection(m_pMonitor, object, d, result, [&](CObjTriMesh& turned, const float* z) {
        return RemoveUndercutsSimple(turned, z, result, largestDistance);
    });
}

int CORVAUndercuts::RemoveUndercutsForDirection(CObjTriMesh& object, const float* d, float spacing, CObjTriMesh& result,
                                                float& largestDistance)
{
    return RemoveAlongDirection(m_pMonitor, object, d, result, [&](CObjTriMesh& turned, const float* z) {
        return RemoveUndercuts(turned, z, spacing, result, largestDistance);
    });
}
