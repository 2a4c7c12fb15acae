// Undercut classification of a mesh for one direction, the depths of its
// undercut vertices below the hull, their classes, and the mesh without its
// undercut triangles.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// Half the length of an exclusion segment along its point's normal, and how
// close a vertex must come to its line.
constexpr float SegmentHalfLength = 50.0f;
constexpr float SegmentReach = 7.0f;
// The float nearest pi/2: a normal exactly perpendicular to d is tested by
// the ray, not counted as facing away.
constexpr float RightAngle = 1.5707964f;
// Moves the ray origin off the surface along d, so that the triangles around the vertex itself do
// not count as a hit.
constexpr float RayLift = 0.05f;
// Serves both as the search limit for the hull and, in ComputeHullDistances, as the depth given to
// a marked vertex with no hull triangle in reach.
constexpr float HullSearch = 10.0f;
constexpr int MinBorderPoints = 10;

// Ends of the segments p - 50 n .. p + 50 n of "SegInfoCld", in its order.
void CollectExclusionSegments(CORVADoc* doc, std::vector<float>& starts, std::vector<float>& ends)
{
    // Without a document both lists stay empty, and then no vertex is excluded.
    if (!doc)
        return;
    // An object of this name but of another kind makes the cast null and is treated like a missing
    // one.
    auto* cloud = dynamic_cast<CObjPtCloud*>(doc->GetObjects().FindByName("SegInfoCld"));
    if (!cloud)
        return;
    for (const CORVAPt& p : cloud->m_vPoints) {
        // The ends are stored as flat triples, so segment s begins at index 3 * s in both lists. A
        // point at the origin with normal (0, 0, 1) gives (0, 0, -50) and (0, 0, 50).
        starts.insert(starts.end(),
                      {p.x - SegmentHalfLength * p.nx, p.y - SegmentHalfLength * p.ny, p.z - SegmentHalfLength * p.nz});
        ends.insert(ends.end(),
                    {p.x + SegmentHalfLength * p.nx, p.y + SegmentHalfLength * p.ny, p.z + SegmentHalfLength * p.nz});
    }
}

// Projects p onto the line a-b and accepts it only when the foot lies between the ends, so the
// region is a cylinder with flat ends. For a = (0, 0, -50), b = (0, 0, 50) and p = (3, 4, 0), u is
// 0.5 and the offset (3, 4, 0); 25 <= 49 makes it near.
bool NearSegment(const CORVAPt& p, const float* a, const float* b)
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float ap[3] = {p.x - a[0], p.y - a[1], p.z - a[2]};
    const float len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    // A point with a zero normal gives two equal ends; it excludes nothing, and the division below
    // would have no meaning.
    if (len2 <= 0.0f)
        return false;
    const float u = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2;
    if (u < 0.0f || u > 1.0f)
        return false;
    const float off[3] = {ap[0] - u * ab[0], ap[1] - u * ab[1], ap[2] - u * ab[2]};
    return off[0] * off[0] + off[1] * off[1] + off[2] * off[2] <= SegmentReach * SegmentReach;
}

// An exception must not leave an OpenMP loop, so the loops store 2 for a cancel and 3 for anything
// else, and this turns the status into a throw afterwards. Both become CCancelException; only the
// log text tells them apart.
void RethrowLoopFailure(CORVAMonitor* monitor, int status)
{
    if (status == 0)
        return;
    if (monitor)
        monitor->Log(status == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
    throw CCancelException();
}

// The rigid motion about the mesh's centre that turns d into +z, applied to
// a copy.
void TurnedCopy(CORVAMathCore* math, CObjTriMesh& mesh, const float* d, CObjTriMesh& copy)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9];
    math->ComputeRotationBetweenVectors(d, up, R);
    float c[3];
    mesh.GetCenter(c);
    // t = c - R c keeps the centre in place. With c = (1, 0, 0) and an R that takes +x to +z, R c
    // is (0, 0, 1) and t is (1, 0, -1), whose sum is c again.
    const float t[3] = {c[0] - (R[0] * c[0] + R[1] * c[1] + R[2] * c[2]),
                        c[1] - (R[3] * c[0] + R[4] * c[1] + R[5] * c[2]),
                        c[2] - (R[6] * c[0] + R[7] * c[1] + R[8] * c[2])};
    CORVAMeshFunc func;
    func.TransformCopyParallel(mesh, copy, R, t);
}

}   // namespace

// The mesh is only borrowed through m_pMesh, so a caller that passes a local mesh has to reset the
// pointer before that mesh ends. The cloud is filled in vertex order, which lets the later steps
// use one index for vertex, tag and depth.
float CORVAUndercuts::StartAnalysis(CObjTriMesh& mesh, const float* d)
{
    m_WorkCloud.Clear();
    m_pMesh = &mesh;
    for (int k = 0; k < 3; ++k) {
        m_fDirection[k] = d[k];
        m_fRayDirection[k] = -d[k];
    }
    const float edge = mesh.GetAverageEdgeLength();
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(edge);
    mesh.CopyVerticesToCloud(m_WorkCloud);
    return edge;
}

int CORVAUndercuts::GetLongestBorder(CObjTriMesh& mesh, CObjPtCloud& border)
{
    // Emptied first so that no points of an earlier loop remain; ShowUndercuts ignores the status
    // and goes on with whatever the cloud holds.
    border.Clear();
    CORVAMeshBoundaries boundaries;
    return boundaries.GetLongestBoundary(mesh, border);
}

// Tests each point in a fixed order: exclusion segment, normal, then ray. An excluded point is
// therefore free even when it faces away or is shadowed, and the costly ray is cast only for
// points that pass the first two tests. The returned share counts these direct marks, before any
// growing.
float CORVAUndercuts::MarkUndercutPoints(CObjTriMesh& mesh, CObjPtCloud& cloud, const float* d)
{
    std::vector<float> segStarts, segEnds;
    CollectExclusionSegments(m_pDoc, segStarts, segEnds);
    const int segments = static_cast<int>(segStarts.size() / 3);

    const int n = cloud.GetNumPoints();
    CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    // A missing grid is built here, before the threads start, because they all share it. An
    // existing grid is used as it is, whatever its cell size.
    if (!grid && n > 0) {
        mesh.ComputeBoundingBox();
        grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    }
    const float dir[3] = {d[0], d[1], d[2]};
    const int start = m_nProgressStart, end = m_nProgressEnd;
    const bool progress = m_bProgress == 1;
    CORVAMathCore* math = m_pMathCore;
    CORVAApp* app = m_pApp;
    std::vector<CORVAPt>& pts = cloud.m_vPoints;
    std::atomic<int> status{0};
    int normalCount = 0, shadowCount = 0;
    const int threads = orvena::mesh::ProcessorThreads();
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : normalCount, shadowCount)
    for (int i = 0; i < n; ++i) {
        // An OpenMP loop cannot be left with break, so after a failure the remaining iterations
        // just run out without work.
        if (status.load(std::memory_order_acquire) != 0)
            continue;
        try {
            // Only thread 0 reports, and the static schedule gives it the first block of points.
            // With 4 threads, 1000 points and the range 80 to 100 it reaches i = 249, which is
            // percent 84 and a reported 840; the call after the loop moves the bar to the end of
            // the range.
            if (progress && omp_get_thread_num() == 0) {
                const float fraction = static_cast<float>(i) / static_cast<float>(n);
                const int percent =
                    static_cast<int>(static_cast<float>(start) + static_cast<float>(end - start) * fraction);
                ThrowIfCancelled(app, 10 * percent);
            }
            CORVAPt& p = pts[static_cast<size_t>(i)];
            bool excluded = false;
            for (int s = 0; s < segments && !excluded; ++s)
                excluded = NearSegment(p, &segStarts[3 * static_cast<size_t>(s)], &segEnds[3 * static_cast<size_t>(s)]);
            if (excluded) {
                p.tag = 0;
                continue;
            }
            // The comparison is strict: with d = (0, 0, 1) a normal of (1, 0, 0) goes on to the
            // ray test, and only a normal turned further away gets -1.
            if (math->AngleBetweenVectors(&p.nx, dir) > RightAngle) {
                p.tag = -1;
                ++normalCount;
                continue;
            }
            const float origin[3] = {p.x + RayLift * dir[0], p.y + RayLift * dir[1], p.z + RayLift * dir[2]};
            // Any hit along d is enough, since a single surface above the point already blocks the
            // withdrawal; which triangle was hit does not matter.
            if (grid->IntersectRayAny(origin, dir)) {
                p.tag = -2;
                ++shadowCount;
            } else {
                p.tag = 0;
            }
        } catch (const CCancelException&) {
            status.store(2, std::memory_order_release);
        } catch (...) {
            status.store(3, std::memory_order_release);
        }
    }
    if (progress && app)
        app->SetProgress(10 * end);
    // When this throws, the points handled before the failure already have their new tags and the
    // others keep their old ones.
    RethrowLoopFailure(m_pMonitor, status.load());
    // A mesh without vertices has no undercuts (not 0 / 0).
    return n > 0 ? static_cast<float>(normalCount + shadowCount) / static_cast<float>(n) : 0.0f;
}

// Collects the triangles first and writes the marks afterwards, so the marks grow by exactly one
// ring. With triangles (0, 1, 2) and (1, 2, 3) and only vertex 0 marked, vertices 1 and 2 become
// marked but 3 does not; writing during the first pass would carry the mark on to 3.
void CORVAUndercuts::GrowUndercutMarks(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    std::vector<CORVAPt>& pts = cloud.m_vPoints;
    const int count = static_cast<int>(pts.size());
    // The index test keeps a triangle corner outside the cloud from being read; such a corner
    // counts as unmarked.
    auto marked = [&](int32_t v) { return v >= 0 && v < count && pts[static_cast<size_t>(v)].tag != 0; };
    std::vector<const CORVAMeshTri*> grown;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        if (marked(tri.i0) || marked(tri.i1) || marked(tri.i2))
            grown.push_back(&tri);
    for (const CORVAMeshTri* tri : grown)
        for (int k = 0; k < 3; ++k) {
            // Corners tagged -1 are overwritten too, so the difference between facing away and
            // shadowed is lost here. Code that needs it must read the tags before growing.
            const int32_t v = tri->Corner(k);
            if (v >= 0 && v < count)
                pts[static_cast<size_t>(v)].tag = -2;
        }
}

// Works in two stages: a parallel search for the raw depth of each marked point, then one
// smoothing pass over the points with a depth below zero. Unmarked points keep the 0 they start
// with.
void CORVAUndercuts::ComputeHullDistances(CObjPtCloud& cloud, CObjTriMesh& hull, std::vector<float>& depths)
{
    const int n = cloud.GetNumPoints();
    depths.assign(static_cast<size_t>(n), 0.0f);

    const float hullEdge = hull.GetAverageEdgeLength();
    hull.ComputeBoundingBox();
    CORVAMeshGrid* grid = hull.GetMeshGrid(3.0f * hullEdge);
    // The edge tables and the nearest search are prepared before the parallel loop, where the
    // threads share the grid and only query it.
    hull.EnsureMeshEdges();
    grid->PrepareNearestSearch();

    const std::vector<CORVAPt>& pts = cloud.m_vPoints;
    std::atomic<int> status{0};
    const int threads = orvena::mesh::ProcessorThreads();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < n; ++i) {
        if (status.load(std::memory_order_acquire) != 0)
            continue;
        try {
            const CORVAPt& p = pts[static_cast<size_t>(i)];
            // After GrowUndercutMarks the marked points include neighbours that were free
            // themselves, so these get a depth as well.
            if (p.tag == 0)
                continue;
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            // The search also takes the point's normal, unlike the one in ShowUndercutsMeshedHull,
            // which uses the position alone.
            const CORVAMeshTri* tri = grid->FindNearestTriangleFacing(&p.x, &p.nx, HullSearch, s, t, distance, location,
                                                                      true);
            // The sign of the distance is dropped: 0.3 and -0.3 both become a depth of -0.3. With
            // no triangle found the value is -10.
            const float value = tri ? -std::fabs(distance) : -HullSearch;
            if (value < 0.0f)
                depths[static_cast<size_t>(i)] = value;
        } catch (const CCancelException&) {
            status.store(2, std::memory_order_release);
        } catch (...) {
            status.store(3, std::memory_order_release);
        }
    }
    RethrowLoopFailure(m_pMonitor, status.load());

    // Holds only the points with a depth, so that free vertices do not pull the mean toward zero.
    // Depths -1 and -3 within reach of each other both become -2; a free neighbour would have made
    // it about -1.33. The depth travels in nx and the vertex index in the tag.
    CObjPtCloud undercut;
    for (int i = 0; i < n; ++i) {
        if (depths[static_cast<size_t>(i)] >= 0.0f)
            continue;
        const CORVAPt& p = pts[static_cast<size_t>(i)];
        CORVAPt q;
        q.x = p.x;
        q.y = p.y;
        q.z = p.z;
        q.nx = depths[static_cast<size_t>(i)];
        q.tag = i;
        undercut.m_vPoints.push_back(q);
    }
    if (undercut.m_vPoints.empty())
        return;
    // The radius follows the analysed mesh and not the hull, so m_pMesh must still point to a live
    // mesh here. The hull's edge length is used only when the pointer is null.
    const float radius = 2.0f * (m_pMesh ? m_pMesh->GetAverageEdgeLength() : hullEdge);
    undercut.ComputeBoundingBox();
    undercut.GetCloudGrid(1.1f * radius);
    SmoothCloudValuesMean(undercut, radius);
    // The tag leads each smoothed value back to its vertex, because positions in the reduced cloud
    // differ from vertex indices.
    for (const CORVAPt& q : undercut.m_vPoints)
        depths[static_cast<size_t>(q.tag)] = q.nx;
}

// Treats nx as a plain value and not as part of a normal. All means are computed into
// m_vSmoothedValues before any point changes, so the result does not depend on the order of the
// points or the number of threads.
void CORVAUndercuts::SmoothCloudValuesMean(CObjPtCloud& cloud, float radius)
{
    const int n = cloud.GetNumPoints();
    CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    // A cached grid is taken without checking its cell size; only a missing one is built here.
    if (!grid && n > 0)
        grid = cloud.GetCloudGrid(1.1f * radius);
    m_vSmoothedValues.assign(static_cast<size_t>(n), 0.0f);
    std::vector<CORVAPt>& pts = cloud.m_vPoints;
    const int threads = orvena::mesh::ProcessorThreads();
#pragma omp parallel num_threads(threads)
    {
        // Each thread has its own neighbour list, reused from point to point; the shared result
        // vector needs no lock because each iteration writes only its own slot.
        std::vector<CORVAPt*> near;
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = pts[static_cast<size_t>(i)];
            near.clear();
            grid->GetPointsInRadius(p.x, p.y, p.z, near, radius);
            float sum = 0.0f;
            for (const CORVAPt* q : near)
                sum += q->nx;
            // With no neighbour found the point keeps its value, which also avoids a division by
            // zero.
            m_vSmoothedValues[static_cast<size_t>(i)] = near.empty() ? p.nx : sum / static_cast<float>(near.size());
        }
    }
    // The normals are gone after this, so a caller that still needs them has to pass a copy of the
    // cloud.
    for (int i = 0; i < n; ++i) {
        pts[static_cast<size_t>(i)].nx = m_vSmoothedValues[static_cast<size_t>(i)];
        pts[static_cast<size_t>(i)].ny = 0.0f;
        pts[static_cast<size_t>(i)].nz = 0.0f;
    }
}

// Refreshes the box and requests the grid before the mean pass, for callers that have not prepared
// the cloud. An empty cloud gets no grid and passes through unchanged.
void CORVAUndercuts::SmoothCloudValues(CObjPtCloud& cloud, float radius)
{
    cloud.ComputeBoundingBox();
    if (cloud.GetNumPoints() > 0)
        cloud.GetCloudGrid(1.1f * radius);
    SmoothCloudValuesMean(cloud, radius);
}

// Runs on one thread, since all points share the member scratch vectors. As in the mean pass, the
// results are written back only after the last point has been read.
void CORVAUndercuts::SmoothCloudValuesMedian(CObjPtCloud& cloud, float radius)
{
    const int n = cloud.GetNumPoints();
    cloud.ComputeBoundingBox();
    if (n == 0)
        return;
    CORVACloudGrid* grid = cloud.GetCloudGrid(1.1f * radius);
    m_vSmoothedValues.assign(static_cast<size_t>(n), 0.0f);
    std::vector<CORVAPt>& pts = cloud.m_vPoints;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = pts[static_cast<size_t>(i)];
        m_vNeighbours.clear();
        grid->GetPointsInRadius(p.x, p.y, p.z, m_vNeighbours, radius);
        m_vNeighbourValues.clear();
        for (const CORVAPt* q : m_vNeighbours)
            m_vNeighbourValues.push_back(q->nx);
        std::sort(m_vNeighbourValues.begin(), m_vNeighbourValues.end());
        // For an even count this takes the upper of the two middle values: -4, -3, -2, -1 gives
        // index 2 and so -2, not their mean.
        m_vSmoothedValues[static_cast<size_t>(i)] =
            m_vNeighbourValues.empty() ? p.nx : m_vNeighbourValues[m_vNeighbourValues.size() / 2];
    }
    for (int i = 0; i < n; ++i) {
        pts[static_cast<size_t>(i)].nx = m_vSmoothedValues[static_cast<size_t>(i)];
        pts[static_cast<size_t>(i)].ny = 0.0f;
        pts[static_cast<size_t>(i)].nz = 0.0f;
    }
}

// Finds the vertex of each border point by decoding its edge id, so the triangles must keep their
// order between GetLongestBorder and this call. Tag 17 means triangle 5, corner 2.
float CORVAUndercuts::MaxDistanceAtLongestBorder(CObjTriMesh& mesh, const std::vector<float>& values,
                                                 CObjPtCloud& border)
{
    if (border.GetNumPoints() < MinBorderPoints)
        return 0.0f;
    float largest = 0.0f;
    const int64_t triangles = mesh.GetNumTriangles();
    for (const CORVAPt& p : border.m_vPoints) {
        const int64_t t = p.tag / 3;
        // The sign needs its own test: -1 / 3 is 0 in integer division and would pass as triangle
        // 0.
        if (p.tag < 0 || t >= triangles)
            continue;
        const int32_t v = mesh.m_vTriangles[static_cast<size_t>(t)].Corner(p.tag % 3);
        if (v >= 0 && static_cast<size_t>(v) < values.size())
            largest = std::max(largest, std::fabs(values[static_cast<size_t>(v)]));
    }
    return largest;
}

// Builds the hull first, then marks and grows the undercut vertices, then measures them against
// the hull. Since the hull comes first, a failure returns before the tags or the caller's depths
// are written.
int CORVAUndercuts::ShowUndercuts(CObjTriMesh& mesh, const float* d, std::vector<float>& depths,
                                  float& largestBorderDepth)
{
    ScopedStopwatch total(m_pMonitor, "Show Undercuts");
    ScopedStopwatch preparation(m_pMonitor, "Preparation");
    const float edge = StartAnalysis(mesh, d);
    preparation.Stop();

    CObjPtCloud border;
    GetLongestBorder(mesh, border);

    ScopedStopwatch hullTime(m_pMonitor, "Hull mesh");
    // Set anew here because the factor is a member that other operations share. A mean edge of 0.4
    // gives a pitch of 0.2.
    m_fPitchFactor = 0.5f;
    // The hull stage is given the first 80 percent of the progress range and the classification
    // the rest.
    m_nProgressStart = 0;
    m_nProgressEnd = 80;
    const float pitch = m_fPitchFactor * edge;
    CObjTriMesh field, hull;
    const int built = BuildHeightField(mesh, field, pitch, m_fRayDirection, &border, true);
    // A failed or empty height field skips the smoothing and leaves the hull empty, so the single
    // check below catches both cases.
    if (built == 0 && field.GetNumTriangles() > 0)
        Smooth25D(field, pitch, hull);
    hullTime.Stop();
    // Without a hull every undercut would read as 10 deep; report the
    // failure instead and leave the caller's depths as they were.
    if (hull.GetNumTriangles() == 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Show Undercuts: no hull mesh\n");
        return -1;
    }

    ScopedStopwatch undercutTime(m_pMonitor, "Undercuts");
    m_nProgressStart = 80;
    m_nProgressEnd = 100;
    // The share is taken before the marks grow, so the logged percentage leaves out the added
    // neighbours: 50 marked of 1000 vertices logs 5 percent even when growing marks more.
    const float share = MarkUndercutPoints(mesh, m_WorkCloud, m_fDirection);
    GrowUndercutMarks(mesh, m_WorkCloud);
    undercutTime.Stop();
    if (m_pMonitor)
        m_pMonitor->LogFormat("%f percent undercuts\n", 100.0 * static_cast<double>(share));

    // Needs the grown tags in the work cloud, and m_pMesh as StartAnalysis set it for the
    // smoothing radius.
    ComputeHullDistances(m_WorkCloud, hull, depths);

    largestBorderDepth = MaxDistanceAtLongestBorder(mesh, depths, border);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Max. Distance at PL: %f\n", static_cast<double>(largestBorderDepth));
    return 0;
}

// Turns a copy, classifies its vertices and translates the tags into classes. The percentage
// itself goes only to the log; the return value is a status.
int CORVAUndercuts::ComputeUndercutPercentage(CObjTriMesh& mesh, const float* d, std::vector<float>& classes)
{
    ScopedStopwatch preparation(m_pMonitor, "Preparation");
    CObjTriMesh turned;
    TurnedCopy(m_pMathCore, mesh, d, turned);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    StartAnalysis(turned, up);
    preparation.Stop();

    ScopedStopwatch undercutTime(m_pMonitor, "Undercuts");
    const float share = MarkUndercutPoints(turned, m_WorkCloud, up);
    undercutTime.Stop();
    if (m_pMonitor)
        m_pMonitor->LogFormat("%f percent undercuts\n", 100.0 * static_cast<double>(share));

    const int n = m_WorkCloud.GetNumPoints();
    classes.assign(static_cast<size_t>(n), 0.0f);
    int normals = 0, rays = 0;
    for (int i = 0; i < n; ++i) {
        // The marks have not been grown, so -1 and -2 still tell the two causes apart.
        const int32_t tag = m_WorkCloud.m_vPoints[static_cast<size_t>(i)].tag;
        if (tag == -1) {
            classes[static_cast<size_t>(i)] = 1.0f;
            ++normals;
        } else if (tag == -2) {
            classes[static_cast<size_t>(i)] = 2.0f;
            ++rays;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Normals: %d, Rays: %d, Total: %d\n", normals, rays, n);
    // The turned copy ends here; keep no pointer to it.
    m_pMesh = nullptr;
    return 0;
}

// Applies the classes of the turned copy to the triangles of the unturned mesh, which relies on
// both having the same vertex order. The triangle tags of the input are overwritten.
int CORVAUndercuts::ComputeUndercuts(CObjTriMesh& mesh, const float* d, CObjTriMesh& result)
{
    std::vector<float> classes;
    ComputeUndercutPercentage(mesh, d, classes);
    const auto undercut = [&](int32_t v) {
        return v >= 0 && static_cast<size_t>(v) < classes.size() && classes[static_cast<size_t>(v)] > 0.0f;
    };
    // One undercut corner is enough: classes 0, 0 and 2 give the triangle tag -1, and the copy
    // below leaves it out.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = (undercut(tri.i0) || undercut(tri.i1) || undercut(tri.i2)) ? -1 : 0;
    mesh.CopyWithoutDeletedTriangles(result);
    result.ComputeBoundingBox();
    return 0;
}

// The depths need no turning back: the motion is rigid, so distances stay the same, and each value
// belongs to a vertex index. A failure of ShowUndercuts is passed on with the caller's depths
// unchanged.
int CORVAUndercuts::ShowUndercutsForDirection(CObjTriMesh& object, const float* d, std::vector<float>& depths,
                                              float& largestBorderDepth)
{
    if (m_pMonitor)
        m_pMonitor->LogFormat("***Show Undercuts using direction: %f / %f / %f\n", static_cast<double>(d[0]),
                              static_cast<double>(d[1]), static_cast<double>(d[2]));
    CObjTriMesh turned;
    TurnedCopy(m_pMathCore, object, d, turned);
    turned.SetName(object.GetName());
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const int result = ShowUndercuts(turned, up, depths, largestBorderDepth);
    // The turned copy is local and ends with this method, so the pointer is cleared on success and
    // on failure alike.
    m_pMesh = nullptr;
    return result;
}

int CORVAUndercuts::StartHullAnalysis(CObjTriMesh& mesh, const float* d, CObjPtCloud& border)
{
    ScopedStopwatch preparation(m_pMonitor, "Preparation");
    StartAnalysis(mesh, d);
    // Stopped here so that the border search is not part of the measured preparation time.
    preparation.Stop();
    return GetLongestBorder(mesh, border);
}

int CORVAUndercuts::ShowUndercutsMeshedHull(CObjTriMesh& mesh, const float* d, std::vector<float>& depths,
                                            CObjPtCloud* footPoints)
{
    ScopedStopwatch total(m_pMonitor, "Show Undercuts");
    CObjPtCloud border;
    // Returns before the caller's depths are touched.
    if (StartHullAnalysis(mesh, d, border) != 0)
        return -1;

    ScopedStopwatch hullTime(m_pMonitor, "Hull mesh");
    CObjPtCloud samples;
    SampleBorderHull(samples, &border);
    auto hull = std::make_unique<CObjTriMesh>();
    CORVAMeshing meshing;
    // The meshing radius is tied to the mean spacing of the samples: 0.1 apart gives 0.4. An empty
    // sample cloud skips the mesher and counts as a failure.
    const int meshed = samples.GetNumPoints() > 0 ? meshing.MeshCloud(samples, 4.0f * samples.GetAveragePointDistance(),
                                                                      2.0943952f, 0.0f, 1, *hull, 0, 1)
                                                  : -1;
    hullTime.Stop();
    // Without a hull no vertex would get a depth, which reads as free.
    if (meshed != 0 || hull->GetNumTriangles() == 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Show Undercuts: no hull mesh\n");
        return -1;
    }

    MarkUndercutPoints(mesh, m_WorkCloud, m_fDirection);
    const int n = m_WorkCloud.GetNumPoints();
    depths.assign(static_cast<size_t>(n), 0.0f);
    hull->ComputeBoundingBox();
    CORVAMeshGrid* grid = hull->GetMeshGrid(3.0f * hull->GetAverageEdgeLength());
    hull->EnsureMeshEdges();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = m_WorkCloud.m_vPoints[static_cast<size_t>(i)];
        if (p.tag == 0)
            continue;
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(&p.x, HullSearch, s, t, distance, location, true);
        // The sign matters here: only a negative distance is a depth. A point on or in front of
        // the hull, or with no triangle within reach, keeps 0 and gets no foot point.
        if (!tri || !(distance < 0.0f))
            continue;
        depths[static_cast<size_t>(i)] = distance;
        if (!footPoints)
            continue;
        const CORVAPt& a = hull->m_vPoints[static_cast<size_t>(tri->i0)];
        const CORVAPt& b = hull->m_vPoints[static_cast<size_t>(tri->i1)];
        const CORVAPt& c = hull->m_vPoints[static_cast<size_t>(tri->i2)];
        // s and t are the weights of the edges from a to b and from a to c. With a = (0, 0, 0), b
        // = (2, 0, 0), c = (0, 2, 0), s = 0.25 and t = 0.5 the foot is (0.5, 1, 0).
        const float foot[3] = {a.x + s * (b.x - a.x) + t * (c.x - a.x), a.y + s * (b.y - a.y) + t * (c.y - a.y),
                               a.z + s * (b.z - a.z) + t * (c.z - a.z)};
        footPoints->AddPoint(CORVAPt::At(foot, i));
        if (m_pView)
            m_pView->AddMarkerLine(&p.x, foot, 2.0f, 1);
    }
    if (m_pDoc) {
        // After release() the unique_ptr no longer deletes the hull when the method returns.
        // Without a document it keeps the hull and frees it.
        CObjTriMesh* added = hull.release();
        m_pDoc->AddObject(&mesh, added, 1);
        // Adding shows the object and gives it the source's status.
        added->SetStatus("Hull");
        added->SetDisplayMode(mesh.GetDisplayMode());
        added->SetVisible(0);
    }
    return 0;
}

// Measures against the hull samples directly, so no meshing step can fail here. Once a border is
// found the method returns 0, and with no samples every depth is 0.
int CORVAUndercuts::ShowUndercutsSampledHull(CObjTriMesh& mesh, const float* d, std::vector<float>& depths)
{
    CObjPtCloud border;
    if (StartHullAnalysis(mesh, d, border) != 0)
        return -1;

    ScopedStopwatch hullTime(m_pMonitor, "Hull");
    auto samples = std::make_unique<CObjPtCloud>();
    SampleBorderHull(*samples, &border);
    hullTime.Stop();

    MarkUndercutPoints(mesh, m_WorkCloud, m_fDirection);
    const int n = m_WorkCloud.GetNumPoints();
    depths.assign(static_cast<size_t>(n), 0.0f);
    if (samples->GetNumPoints() > 0) {
        samples->ComputeBoundingBox();
        CORVACloudGrid* grid = samples->GetCloudGrid(3.0f * samples->GetAveragePointDistance());
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = m_WorkCloud.m_vPoints[static_cast<size_t>(i)];
            if (p.tag == 0)
                continue;
            const CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, HullSearch);
            if (!q)
                continue;
            // Only the offset along the sample's normal counts, not the sideways distance. For q =
            // (0, 0, 5) with normal (0, 0, 1), p = (1, 0, 3) gives -2 and is stored, while p = (1,
            // 0, 6) gives 1 and stays 0.
            const float signedDistance = (p.x - q->x) * q->nx + (p.y - q->y) * q->ny + (p.z - q->z) * q->nz;
            if (signedDistance < 0.0f)
                depths[static_cast<size_t>(i)] = signedDistance;
        }
    }
    if (m_pDoc) {
        // The status and visibility are set after adding, in the same order as for the meshed
        // hull.
        CObjPtCloud* added = samples.release();
        m_pDoc->AddObject(nullptr, added, 0);
        added->SetStatus("Hull");
        added->SetVisible(0);
    }
    return 0;
}
