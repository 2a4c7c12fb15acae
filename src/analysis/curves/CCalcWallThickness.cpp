/*
 * Measures the wall thickness of a triangle mesh in two ways and examines the cell grid that rays
 * walk through. Calculate and CalculateByRays first convert the cloud to an indexed mesh; one
 * hands the work to CORVAMeshFunc, the other shoots a segment per triangle in a parallel loop, and
 * both store a table and its extremes. TestGridShooting works on the cloud itself and sets up what
 * the walks share: cloud, grid, tolerance and the map from triangle to position. It drops the grid
 * and the map at its end, so the index searches find nothing afterwards.
 */
#include "analysis/curves/CCalcWallThickness.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangArray.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "objects/grids/CObjTriangCloudGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The output must not be the same array as an input, because its components are written while the
// inputs are still being read.
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Corners(const CSTLDuplexTriangle* t, float A[3], float B[3], float C[3])
{
    const CSTLDuplexPoint* p[3] = {t->pA, t->pB, t->pC};
    float* out[3] = {A, B, C};
    for (int c = 0; c < 3; ++c) {
        out[c][0] = p[c]->x;
        out[c][1] = p[c]->y;
        out[c][2] = p[c]->z;
    }
}

// Kept squared because CalculateByRays uses it directly as its marker, while CalculateOnMesh takes
// the root. A box with sides 3, 4 and 12 gives 169, a diagonal of 13.
float SquaredDiagonal(const CORVAObject& object)
{
    float box[6];
    object.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float dx = box[1] - box[0], dy = box[3] - box[2], dz = box[5] - box[4];
    return dx * dx + dy * dy + dz * dz;
}

// A null object also gives null, since dynamic_cast passes null through, so callers need one check
// for no object, a wrong type and an empty cloud.
CObjTriangCloud* TrianglesOf(CORVAObject* object)
{
    auto* cloud = dynamic_cast<CObjTriangCloud*>(object);
    return cloud && cloud->GetNumTriangles() > 0 ? cloud : nullptr;
}

}   // namespace

CCalcWallThickness::CCalcWallThickness() = default;

CCalcWallThickness::~CCalcWallThickness() = default;

void CCalcWallThickness::FreeTable() { m_vValues.clear(); }

// Markers of triangles without a wall take part, so the maximum can be a marker instead of a
// measured value. An empty table leaves both former values standing.
void CCalcWallThickness::SetExtremes()
{
    if (m_vValues.empty())
        return;
    const auto [lo, hi] = std::minmax_element(m_vValues.begin(), m_vValues.end());
    m_fMinValue = *lo;
    m_fMaxValue = *hi;
}

void CCalcWallThickness::EndProgress()
{
    if (m_pApp)
        m_pApp->SetProgress(0);
}

int CCalcWallThickness::Calculate(CORVAObject* object, float /*threshold*/)
{
    CObjTriangCloud* cloud = TrianglesOf(object);
    if (!cloud)
        return Failed;
    orvena::platform::WaitCursor wait;
    CObjTriMesh mesh;
    CORVAEditFunc().ConvertTriangCloudToTriMesh(*cloud, mesh);
    if (mesh.GetNumTriangles() == 0)
        return Failed;
    return CalculateOnMesh(mesh);
}

int CCalcWallThickness::CalculateOnMesh(CObjTriMesh& mesh)
{
    if (mesh.GetNumTriangles() == 0)
        return Failed;
    const float limit = std::sqrt(SquaredDiagonal(mesh));
    std::vector<float> table;
    const int result = CORVAMeshFunc().ComputeTriangleThickness(mesh, limit, table);
    // The table is taken over and the progress bar reset before the result is examined, so both
    // also happen after a cancelled or failed run.
    m_vValues = std::move(table);
    EndProgress();
    if (result != 0)
        return result == CORVAMeshFunc::ThicknessCancelled ? Cancelled : Failed;
    SetExtremes();
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    return 0;
}

int CCalcWallThickness::CalculateByRays(CORVAObject* object, float squaredMaximum)
{
    CObjTriangCloud* cloud = TrianglesOf(object);
    if (!cloud)
        return Failed;
    orvena::platform::WaitCursor wait;
    CObjTriMesh mesh;
    CORVAEditFunc().ConvertTriangCloudToTriMesh(*cloud, mesh);
    const int n = mesh.GetNumTriangles();
    if (n == 0 || !orvena::mesh::HasValidCorners(mesh))
        return Failed;
    const float marker = SquaredDiagonal(mesh);
    // Every entry starts as the marker and is replaced only by an accepted hit, so a miss needs no
    // handling in the loop.
    std::vector<float> table(static_cast<size_t>(n), marker);
    mesh.ComputeBoundingBox();
    const float meanEdge = mesh.GetAverageEdgeLength();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(meanEdge);
    m_fEpsilon = 0.001f * meanEdge;
    if (m_pApp)
        m_pApp->SetStatusText("Calculating wall-thickness....", 0);

    // A maximum of 0 or less becomes reach 0, which keeps the root of a negative number, a NaN,
    // out of the segment ends.
    const float reach = squaredMaximum > 0.0f ? std::sqrt(squaredMaximum) : 0.0f;
    const float epsilon = m_fEpsilon;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Filling distance table");
        ScopedEchoOff echoOff(m_pMonitor);
        CORVAApp* app = m_pApp;
        const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
        float* out = table.data();
        int64_t done = 0;
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < n; ++i) {
            const CORVAMeshTri& tri = triangles[i];
            float c[3];
            mesh.GetTriangleCenter(i, c);
            const float nrm[3] = {tri.nx, tri.ny, tri.nz};
            // Starting slightly inside keeps the segment off the triangle's own plane. The reach
            // counts from the centroid but the distance from this start: with a unit normal, a
            // wall 2 below the centroid gives 1.99 squared, 3.9601.
            const float start[3] = {c[0] - 0.01f * nrm[0], c[1] - 0.01f * nrm[1], c[2] - 0.01f * nrm[2]};
            const float end[3] = {c[0] - reach * nrm[0], c[1] - reach * nrm[1], c[2] - reach * nrm[2]};
            int hit = -1;
            float crossing[3];
            if (grid->IntersectSegmentFirst(start, end, hit, crossing, nullptr) == 0) {
                const float d[3] = {crossing[0] - start[0], crossing[1] - start[1], crossing[2] - start[2]};
                const float d2 = Dot(d, d);
                // The squared distance is compared with epsilon itself. For a mean edge of 0.2
                // epsilon is 0.0002, so a hit nearer than about 0.014 leaves the marker in place.
                if (d2 >= epsilon)
                    out[i] = d2;
            }
            int64_t count;
#pragma omp critical(orvena_wall_thickness_done)
            // The counter is shared by the team, so it is raised and copied under the lock; the
            // progress below then uses the private copy.
            count = ++done;
            if (app && omp_get_thread_num() == 0)
                app->SetProgress(static_cast<int>(count * 1000 / n));
        }
    }
    m_vValues = std::move(table);
    SetExtremes();
    EndProgress();
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    return 0;
}

// ---- grid diagnostics ------------------------------------------------------------------------

int CCalcWallThickness::TestEdgeSide(const float* x, const float* e, const float* P, const float* Q) const
{
    const float xp[3] = {x[0] - P[0], x[1] - P[1], x[2] - P[2]};
    const float xq[3] = {x[0] - Q[0], x[1] - Q[1], x[2] - Q[2]};
    const float h1 = Dot(xp, e), h2 = Dot(xq, e);
    // Accepting values near 0 keeps a crossing on a shared edge from falling between two
    // triangles. As e is as long as the edge for a unit normal, an edge of length 2 halves the
    // tolerance in terms of distance.
    if (std::fabs(h1) < m_fEpsilon || std::fabs(h2) < m_fEpsilon)
        return 1;
    // With h1 = 0.3 and h2 = -0.7 the point lies inside the strip; with 0.3 and 0.1 it lies beyond
    // one border.
    return (h1 > 0.0f) != (h2 > 0.0f) ? 1 : -1;
}

// Cuts the line with the triangle's plane, then checks the crossing against three strips, one per
// edge. Reversing the stored normal changes neither t nor the strip results, and the winding of
// the corners does not matter either.
int CCalcWallThickness::RayHitsTriangle(const CSTLDuplexTriangle* triangle, const float* p, const float* d,
                                        float* crossing) const
{
    const float n[3] = {triangle->nx, triangle->ny, triangle->nz};
    const float nd = Dot(n, d);
    if (std::fabs(nd) < m_fEpsilon)
        return -1;
    float A[3], B[3], C[3];
    Corners(triangle, A, B, C);
    // Solves n·(p + t d) = n·A; the check above keeps the divisor away from 0. For p at the
    // origin, d = (0, 0, 1) and a wall at z = -2 with normal (0, 0, -1), t is 2 / -1 = -2.
    const float t = (Dot(n, A) - Dot(n, p)) / nd;
    // The search runs against d, so hits have a negative t; values up to epsilon pass as rounding
    // at the start point.
    if (t >= m_fEpsilon)
        return -1;
    float x[3];
    for (int k = 0; k < 3; ++k)
        x[k] = p[k] + t * d[k];
    // The edges AB, AC and CB with their opposite corners C, B and A. Lying in all three strips
    // means that every barycentric coordinate is between 0 and 1, which is exactly the triangle.
    const float* edgeFrom[3] = {A, A, C};
    const float* edgeTo[3] = {B, C, B};
    const float* opposite[3] = {C, B, A};
    for (int k = 0; k < 3; ++k) {
        const float edge[3] = {edgeFrom[k][0] - edgeTo[k][0], edgeFrom[k][1] - edgeTo[k][1],
                               edgeFrom[k][2] - edgeTo[k][2]};
        float e[3];
        Cross(edge, n, e);
        if (TestEdgeSide(x, e, edgeFrom[k], opposite[k]) == -1)
            return -1;
    }
    // Written only after all tests have passed, so a miss leaves the caller's crossing untouched.
    for (int k = 0; k < 3; ++k)
        crossing[k] = x[k];
    return 1;
}

// The cell's list order decides: the search stops at the first triangle that passes and does not
// compare distances within the cell.
CSTLDuplexTriangle* CCalcWallThickness::FindHitInCell(const CSTLDuplexTriangArray& cell,
                                                      const CSTLDuplexTriangle* exclude, const float* p, const float* d,
                                                      float* crossing) const
{
    for (CSTLDuplexTriangle* t : cell.triangles)
        if (t != exclude && RayHitsTriangle(t, p, d, crossing) == 1)
            return t;
    return nullptr;
}

int CCalcWallThickness::FindHitIndexInCell(const CSTLDuplexTriangArray& cell, const CSTLDuplexTriangle* exclude,
                                           const float* p, const float* d, float* crossing) const
{
    const CSTLDuplexTriangle* hit = FindHitInCell(cell, exclude, p, d, crossing);
    if (!hit)
        return -1;
    // The map is filled only while TestGridShooting runs; outside it a triangle that was hit still
    // comes back as -1.
    const auto found = m_Positions.find(hit);
    return found == m_Positions.end() ? -1 : found->second;
}

CSTLDuplexTriangle* CCalcWallThickness::FindHitInCellDirect(const CSTLDuplexTriangArray& cell,
                                                            const CSTLDuplexTriangle* exclude, const float* p,
                                                            const float* d, float epsilon, float* crossing)
{
    for (CSTLDuplexTriangle* triangle : cell.triangles) {
        if (triangle == exclude)
            continue;
        const float n[3] = {triangle->nx, triangle->ny, triangle->nz};
        const float nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        if (std::fabs(nd) < epsilon)
            continue;
        float A[3], B[3], C[3];
        Corners(triangle, A, B, C);
        // Subtracting p from A before the products, unlike RayHitsTriangle, loses fewer digits for
        // coordinates far from the origin, so the two tests can differ in the last bits.
        const float t = (n[0] * (A[0] - p[0]) + n[1] * (A[1] - p[1]) + n[2] * (A[2] - p[2])) / nd;
        if (t >= epsilon)
            continue;
        const float x[3] = {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]};
        // Each edge: x between the edge's line and the parallel through the opposite corner.
        const float* from[3] = {A, A, C};
        const float* to[3] = {B, C, B};
        const float* opposite[3] = {C, B, A};
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            const float g[3] = {from[k][0] - to[k][0], from[k][1] - to[k][1], from[k][2] - to[k][2]};
            const float e[3] = {g[1] * n[2] - g[2] * n[1], g[2] * n[0] - g[0] * n[2], g[0] * n[1] - g[1] * n[0]};
            const float h1 = (x[0] - from[k][0]) * e[0] + (x[1] - from[k][1]) * e[1] + (x[2] - from[k][2]) * e[2];
            const float h2 = (x[0] - opposite[k][0]) * e[0] + (x[1] - opposite[k][1]) * e[1] +
                             (x[2] - opposite[k][2]) * e[2];
            inside = std::fabs(h1) < epsilon || std::fabs(h2) < epsilon || (h1 > 0.0f) != (h2 > 0.0f);
        }
        if (!inside)
            continue;
        for (int k = 0; k < 3; ++k)
            crossing[k] = x[k];
        return triangle;
    }
    return nullptr;
}

void CCalcWallThickness::GetSmoothedNormal(CSTLDuplexTriangle* triangle, float* normal)
{
    // Set first, so that each early return below leaves a usable normal.
    normal[0] = triangle->nx;
    normal[1] = triangle->ny;
    normal[2] = triangle->nz;
    if (!m_pGrid)
        return;
    float A[3], B[3], C[3];
    Corners(triangle, A, B, C);
    float extent = 0.0f;
    for (int k = 0; k < 3; ++k)
        extent += std::max({A[k], B[k], C[k]}) - std::min({A[k], B[k], C[k]});
    // Half the mean of the three box sides: a box of 3 x 2 x 1 has extent 6 and gives a radius of
    // 1.
    const float r = 0.5f * extent / 3.0f;
    CObjTriangCloud nearby(0, false);
    m_pGrid->CollectNearbyTrianglesToCloud(triangle, nearby, r);
    const std::vector<CSTLDuplexTriangle*>& list = *nearby.m_pTriangles;
    // Adds up over all calls; no method of the class sets it back to 0.
    m_nCollected += static_cast<int>(list.size());
    if (list.empty())
        return;
    std::vector<float> s(list.size());
    float first[3];
    list[0]->GetCenter(first[0], first[1], first[2]);
    float S = 0.0f;
    for (size_t i = 0; i < list.size(); ++i) {
        float c[3];
        list[i]->GetCenter(c[0], c[1], c[2]);
        const float d[3] = {c[0] - first[0], c[1] - first[1], c[2] - first[2]};
        s[i] = Dot(d, d);
        S = std::max(S, s[i]);
    }
    // A single triangle has distance 0 from itself and would get weight 0; with S = 1 its normal
    // counts fully.
    if (list.size() == 1)
        S = 1.0f;
    double sum[3] = {0.0, 0.0, 0.0}, weights = 0.0;
    for (size_t i = 0; i < list.size(); ++i) {
        // Distances are taken from the first triangle collected, so it weighs most and the
        // farthest nothing: squared distances 0, 1 and 4 give the weights 4, 3 and 0.
        const double w = S - s[i];
        sum[0] += w * list[i]->nx;
        sum[1] += w * list[i]->ny;
        sum[2] += w * list[i]->nz;
        weights += w;
    }
    // The list is a reference into this cloud, so the sums must be complete before it is emptied.
    nearby.RemoveAllTriangles();
    // Reached with 0 when several centres coincide; the negated comparison also catches a NaN.
    if (!(weights > 0.0))
        return;
    for (int k = 0; k < 3; ++k)
        normal[k] = static_cast<float>(sum[k] / weights);
}

// The cloud pointer is borrowed and set by TestGridShooting, so the cloud must still exist at the
// call, and the index must be valid.
void CCalcWallThickness::GetTriangleCentre(int index, float* centre, float* normal)
{
    CSTLDuplexTriangle* triangle = m_pTriangCloud->GetTriangle(index);
    triangle->GetCenter(centre[0], centre[1], centre[2]);
    GetSmoothedNormal(triangle, normal);
}

int CCalcWallThickness::WalkRayToHit(const float* p, const float* d, float limit2, const CSTLDuplexTriangle* exclude,
                                     float* crossing, float& distance2)
{
    distance2 = 0.0f;
    // The grid itself remembers the walk, as NextRayCell is not given the ray; another walk on the
    // same grid must not start before this one ends. A hit in the first cell leaves distance2 at
    // 0.
    for (int cell = m_pGrid->StartRayWalk(p, d, limit2); cell >= 0; cell = m_pGrid->NextRayCell(distance2))
        if (const CSTLDuplexTriangArray* triangles = m_pGrid->GetCell(cell)) {
            const int hit = FindHitIndexInCell(*triangles, exclude, p, d, crossing);
            if (hit >= 0)
                return hit;
        }
    return -1;
}

int CCalcWallThickness::LogRayWalk(const float* p, const float* d, float limit2, const CSTLDuplexTriangle* exclude,
                                   float* crossing)
{
    if (m_pMonitor)
        m_pMonitor->Log("\n*** TRIANGLE INFORMATION ***\n");
    float distance2 = 0.0f;
    int box = 0;
    // The box number counts steps of the walk, including the empty cells that are skipped in the
    // log, so the logged numbers can have gaps.
    for (int cell = m_pGrid->StartRayWalk(p, d, limit2); cell >= 0; cell = m_pGrid->NextRayCell(distance2), ++box) {
        const CSTLDuplexTriangArray* triangles = m_pGrid->GetCell(cell);
        if (!triangles || triangles->GetCount() == 0)
            continue;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Box %d contains %d Triangles\n", box, triangles->GetCount());
        const int hit = FindHitIndexInCell(*triangles, exclude, p, d, crossing);
        if (hit >= 0)
            return hit;
    }
    if (m_pMonitor)
        m_pMonitor->Log("*** END TRIANGLE INFORMATION ***\n");
    return -1;
}

// Cloud, map, grid and tolerance must be in place before the first ray, because the helpers read
// them from the members. Minimum and maximum are not updated from the new table.
int CCalcWallThickness::TestGridShooting(CObjTriangCloud* cloud, float limit)
{
    if (!cloud || cloud->GetNumTriangles() == 0)
        return Failed;
    orvena::platform::WaitCursor wait;
    m_pTriangCloud = cloud;
    const int n = cloud->GetNumTriangles();
    m_vValues.assign(static_cast<size_t>(n), limit + 1.0f);
    m_Positions.clear();
    // Should a triangle occur twice, emplace keeps its first position.
    for (int i = 0; i < n; ++i)
        m_Positions.emplace(cloud->GetTriangle(i), i);
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Build Grid");
        m_pGrid = cloud->GetTriangleGrid();
    }
    int empty = 0, used = 0, total = 0, largest = 0;
    float meanPerCell = 0.0f, meanPerUsedCell = 0.0f;
    m_pGrid->GetStatistics(empty, used, total, meanPerCell, meanPerUsedCell, largest);
    if (m_pMonitor) {
        m_pMonitor->Log("\n*** START GRIDPARAMS ***\n");
        m_pMonitor->LogFormat("Number of empty Boxes: %d\n", empty);
        m_pMonitor->LogFormat("Number of full Boxes: %d\n", used);
        m_pMonitor->LogFormat("Number of Triangles in Object: %d\n", n);
        m_pMonitor->LogFormat("Number of Triangles in Boxes: %d\n", total);
        m_pMonitor->LogFormat("Max Number of Triangles in one Box: %d\n", largest);
        m_pMonitor->LogFormat("Avg. Number of Triangles in Boxes (all boxes): %f\n", meanPerCell);
        m_pMonitor->LogFormat("Avg. Number of Triangles in Boxes (just full boxes): %f\n", meanPerUsedCell);
        m_pMonitor->Log("*** END GRIDPARAMS ***\n");
    }
    m_fEpsilon = m_pGrid->m_fTolerance;
    // A negative limit must not become a positive one by squaring: -3 gives 0, not 9.
    const float limit2 = limit > 0.0f ? limit * limit : 0.0f;

    float centre[3], normal[3], crossing[3];
    GetTriangleCentre(0, centre, normal);
    m_vValues[0] = -1.0f;
    const int firstHit = LogRayWalk(centre, normal, limit2, cloud->GetTriangle(0), crossing);
    // Triangle 0 is excluded from its own ray, so this cannot overwrite the -1 set above.
    if (firstHit >= 0)
        m_vValues[static_cast<size_t>(firstHit)] = 0.0f;

    if (m_pMonitor)
        m_pMonitor->Log("\n*** START SHOOTING ***\n");
    {
        ScopedStopwatch stopwatch(m_pMonitor, "");
        float distance2 = 0.0f;
        for (int i = 0; i < n; ++i) {
            GetTriangleCentre(i, centre, normal);
            // The returned positions are dropped on purpose of timing alone; the table keeps what
            // the first ray left in it.
            WalkRayToHit(centre, normal, limit2, cloud->GetTriangle(i), crossing, distance2);
        }
        char label[128];
        // The length is that of the last ray only, since each walk resets distance2: 6.25 prints
        // as 2.500.
        std::snprintf(label, sizeof label, "%d Beams through %d grid-boxes, length %8.3f", n, 0,
                      static_cast<double>(std::sqrt(distance2)));
        stopwatch.SetLabel(label);
    }
    if (m_pMonitor)
        m_pMonitor->Log("*** END SHOOTING ***\n");
    cloud->DeleteTriangleGrid();
    // The grid belongs to the cloud, which has just deleted it; with a null pointer
    // GetSmoothedNormal falls back to the triangle's own normal.
    m_pGrid = nullptr;
    m_Positions.clear();
    return 0;
}
