// 2.5-D smoothing of raster hulls: the near-vertical walls between raster
// rows lose their staircase outline in xy. Also the hulls of the analysed
// mesh smoothed at their pitch, their samples, and a Laplacian smoothing of
// point clouds held to the point normals.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// A triangle within about 3 degrees of vertical is a wall.
constexpr float kWallNz = 0.05f;
// Multiples of the pitch: xy search radius, z window, largest xy move.
constexpr float kRadiusFactor = 5.0f;
constexpr float kHeightWindowFactor = 15.0f;
constexpr float kMaxMoveFactor = 0.5f;

}   // namespace

// Replaces a wall vertex by the mean of the wall vertices around it in xy that lie at a similar
// height; vertices on no wall are copied unchanged. Output must be another mesh than input,
// because the means are read from input while output is written. Input's vertex tags are
// overwritten.
int CORVAUndercuts::Smooth25D(CObjTriMesh& input, float pitch, CObjTriMesh& output)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Smoothing 25D");
    input.EnsureMeshEdges();
    // Tags left by earlier passes would pass for visit marks and drop vertices from the wall
    // cloud.
    for (CORVAPt& p : input.m_vPoints)
        p.tag = 0;

    // Vertex tags are the visit marks, so a vertex of several walls is
    // entered once.
    CObjPtCloud wall;
    for (const CORVAMeshTri& tri : input.m_vTriangles) {
        // The test reads the stored triangle normals, so these must match the vertex positions on
        // entry. The absolute value takes walls of either facing.
        if (std::fabs(tri.nz) > kWallNz)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            CORVAPt& vertex = input.m_vPoints[static_cast<size_t>(v)];
            if (vertex.tag != 0)
                continue;
            vertex.tag = 1;
            CORVAPt flat = vertex;
            // With z at 0 the grid's radius query measures distance in xy alone. The tag leads
            // back to the vertex in input, where the real height is still found.
            flat.z = 0.0f;
            flat.tag = v;
            wall.AddPoint(flat);
        }
    }
    wall.ComputeBoundingBox();
    // Without a wall the grid stays null; n is then 0, so the loop that dereferences it has no
    // iterations.
    CORVACloudGrid* grid = nullptr;
    if (wall.GetNumPoints() > 0)
        grid = wall.GetCloudGrid(3.0f * wall.GetAveragePointDistance());

    // The copy keeps the vertex order, so one index addresses the same vertex in source and
    // target.
    output = input;

    // A pitch of 0.2 gives a search radius of 1.0, a height window of 3.0 and a largest xy move of
    // 0.1.
    const float radius = kRadiusFactor * pitch, window = kHeightWindowFactor * pitch, maxMove = kMaxMoveFactor * pitch;
    const int n = wall.GetNumPoints();
    // A negative value lets every wall vertex move. Otherwise vertices from this index on stay
    // put: with 100, vertex 99 may move and vertex 100 may not. Those held still count in their
    // neighbours' means.
    const int32_t kept = m_nKeptVertices;
    const std::vector<CORVAPt>& source = input.m_vPoints;
    std::vector<CORVAPt>& target = output.m_vPoints;
    std::atomic<int> status{0};
#pragma omp parallel num_threads(orvena::mesh::ProcessorThreads())
    {
        std::vector<CORVAPt*> found;
        // The wall points come in triangle order, so a run of them shares a
        // dense or a sparse stretch of wall: chunks handed out as threads
        // come free keep the load even. No result depends on the schedule.
#pragma omp for schedule(dynamic, 64)
        for (int i = 0; i < n; ++i) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            // An exception must not leave an OpenMP loop body, so it is turned into a status here
            // and thrown again after the parallel region.
            try {
                const CORVAPt& w = wall.m_vPoints[static_cast<size_t>(i)];
                found.clear();
                grid->GetPointsInRadius(w.x, w.y, 0.0f, found, radius);
                const int32_t v = w.tag;
                if (kept >= 0 && v >= kept)
                    continue;
                const CORVAPt& at = source[static_cast<size_t>(v)];
                double sx = 0.0, sy = 0.0, sz = 0.0;
                int k = 0;
                for (const CORVAPt* q : found) {
                    const CORVAPt& other = source[static_cast<size_t>(q->tag)];
                    // Points close in xy can belong to a part of the wall far above or below;
                    // averaging them in would drag the vertex up or down. With a window of 3.0, a
                    // vertex at z = 10 uses heights from 7 to 13.
                    if (std::fabs(at.z - other.z) > window)
                        continue;
                    sx += other.x;
                    sy += other.y;
                    sz += other.z;
                    ++k;
                }
                if (k == 0)
                    continue;
                const float mean[3] = {static_cast<float>(sx / k), static_cast<float>(sy / k),
                                       static_cast<float>(sz / k)};
                const float dx = mean[0] - at.x, dy = mean[1] - at.y, dz = mean[2] - at.z;
                const float m = std::sqrt(dx * dx + dy * dy);
                // Every vertex is written by its own iteration only; all
                // reads come from the input, so no write needs a lock.
                CORVAPt& moved = target[static_cast<size_t>(v)];
                // Only the xy length is tested, but the whole vector is scaled, so z shrinks along
                // with it. With maxMove 0.1 and dx, dy of 0.3 and 0.4, m is 0.5 and s is 0.2: the
                // vertex moves by 0.06 and 0.08 and takes a fifth of dz. Below the limit dz
                // applies in full.
                if (m > maxMove) {
                    const float s = maxMove / m;
                    moved.x = at.x + dx * s;
                    moved.y = at.y + dy * s;
                    moved.z = at.z + dz * s;
                } else {
                    moved.x = mean[0];
                    moved.y = mean[1];
                    moved.z = mean[2];
                }
            } catch (const CCancelException&) {
                status.store(2);
            } catch (...) {
                status.store(3);
            }
        }
    }
    // Both failures reach the caller as CCancelException; just the log text tells them apart.
    // Output is then left partly smoothed, without the updates below.
    if (const int result = status.load(); result != 0) {
        stopwatch.Cancel();
        if (m_pMonitor)
            m_pMonitor->Log(result == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
        throw CCancelException();
    }
    // Vertices have moved, so a grid or normals from the old positions would no longer fit the
    // surface.
    output.DeleteMeshGrid();
    output.RebuildMeshEdges();
    output.UpdateNormals(false);
    return 0;
}

// One pitch serves both the raster and the smoothing, which ties the smoothing distances to the
// raster step. m_pMesh and m_fRayDirection must be set beforehand, as the removal methods do. A
// failed height field returns its code and leaves output untouched.
int CORVAUndercuts::BuildBorderHullAtPitch(CObjTriMesh& output, CObjPtCloud* border, float pitch)
{
    CObjTriMesh hull;
    const int result = BuildBorderBandHeightField(*m_pMesh, hull, pitch, m_fRayDirection, border);
    if (result != 0)
        return result;
    return Smooth25D(hull, pitch, output);
}

// The pitch follows the mesh's resolution: an average edge of 0.4 and the factor 0.25 set by
// RemoveUndercutsSimple give 0.1.
int CORVAUndercuts::BuildBorderHull(CObjTriMesh& output, CObjPtCloud* border)
{
    return BuildBorderHullAtPitch(output, border, m_pMesh->GetAverageEdgeLength() * m_fPitchFactor);
}

// Takes the same pitch as BuildBorderHull, but rasters through BuildHeightField with its last flag
// set instead of through the border band field.
int CORVAUndercuts::BuildRimmedHull(CObjTriMesh& output, CObjPtCloud* border)
{
    const float pitch = m_pMesh->GetAverageEdgeLength() * m_fPitchFactor;
    CObjTriMesh hull;
    const int result = BuildHeightField(*m_pMesh, hull, pitch, m_fRayDirection, border, true);
    if (result != 0)
        return result;
    return Smooth25D(hull, pitch, output);
}

// The samples are spaced at the raster pitch itself, unlike in SampleBorderHull, where the two are
// set apart.
int CORVAUndercuts::SampleBorderHullAtPitch(CObjPtCloud& output, CObjPtCloud* border, float pitch)
{
    CObjTriMesh hull;
    const int result = BuildBorderHullAtPitch(hull, border, pitch);
    if (result != 0)
        return result;
    ScopedStopwatch sampling(m_pMonitor, "Sampling");
    CORVAMeshFunc meshFunc;
    return meshFunc.SampleMeshToCloudNormalAware(hull, pitch, output, 0.0f);
}

int CORVAUndercuts::SampleBorderHull(CObjPtCloud& output, CObjPtCloud* border)
{
    const float edge = m_pMesh->GetAverageEdgeLength();
    CObjTriMesh hull;
    const int result = BuildBorderHullAtPitch(hull, border, edge * m_fPitchFactor);
    if (result != 0)
        return result;
    ScopedStopwatch sampling(m_pMonitor, "Sampling");
    CORVAMeshFunc meshFunc;
    // The sample spacing depends on the mesh edge and not on m_fPitchFactor. With an edge of 0.4
    // and a factor of 0.25 the raster step is 0.1 and the samples lie 0.2 apart.
    return meshFunc.SampleMeshToCloudNormalAware(hull, 0.5f * edge, output, 0.0f);
}

int CORVAUndercuts::MeshBorderHullSamples(CObjTriMesh& output, CObjPtCloud* border)
{
    CObjPtCloud samples;
    const int result = SampleBorderHull(samples, border);
    if (result != 0)
        return result;
    samples.ComputeBoundingBox();
    // 120 degrees; no relative radius, no radius limit, no post-processing.
    constexpr float kMaxAngle = 2.0943952f;
    CORVAMeshing meshing;
    // The radius is taken from the spacing measured on the samples, so it grows and shrinks with
    // them: 0.2 on average gives 0.8.
    return meshing.MeshCloud(samples, 4.0f * samples.GetAveragePointDistance(), kMaxAngle, -1.0f, 0, output, 0, 1);
}

// Laplacian smoothing with a pull back against shrinkage, after which a point may slide only along
// its input normal. Input supplies the anchor points and normals in every iteration, so output
// must be a different cloud.
int CORVAUndercuts::SmoothCloudNormalConstrained(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations,
                                                 float largestMove)
{
    output = input;
    output.ComputeBoundingBox();
    const int n = output.GetNumPoints();
    if (n == 0)
        return 0;
    CORVACloudGrid* grid = output.GetCloudGrid(3.0f * output.GetAveragePointDistance());

    // Neighbour lists (the point itself included) in one flat vector.
    std::vector<int32_t> begin(static_cast<size_t>(n) + 1, 0);
    // Neighbours are found once, at the starting positions, and stay fixed through all iterations.
    // They are stored as indices, got by pointer difference from base, so the grid has to hand out
    // pointers into output.m_vPoints.
    std::vector<int32_t> neighbours;
    std::vector<CORVAPt*> found;
    const CORVAPt* base = output.m_vPoints.data();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = output.m_vPoints[static_cast<size_t>(i)];
        found.clear();
        grid->GetPointsInRadius(p.x, p.y, p.z, found, radius);
        for (const CORVAPt* q : found)
            neighbours.push_back(static_cast<int32_t>(q - base));
        // Point i owns the entries from begin[i] up to, but not including, begin[i + 1]: lists of
        // 3 and 2 neighbours give 0, 3, 5. The running total has to fit an int32_t.
        begin[static_cast<size_t>(i) + 1] = static_cast<int32_t>(neighbours.size());
    }

    std::vector<float> mean(3 * static_cast<size_t>(n)), back(3 * static_cast<size_t>(n));
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // This pass only reads positions. The points move in a second loop, since that one needs
        // the back vectors of all neighbours complete.
        for (int i = 0; i < n; ++i) {
            double s[3] = {0.0, 0.0, 0.0};
            const int32_t b = begin[static_cast<size_t>(i)], e = begin[static_cast<size_t>(i) + 1];
            for (int32_t k = b; k < e; ++k) {
                const CORVAPt& q = output.m_vPoints[static_cast<size_t>(neighbours[static_cast<size_t>(k)])];
                s[0] += q.x;
                s[1] += q.y;
                s[2] += q.z;
            }
            const CORVAPt& q = output.m_vPoints[static_cast<size_t>(i)];
            // An empty list divides by 1 instead of 0.
            const double count = std::max<int32_t>(e - b, 1);
            // Indexing from x requires x, y and z to be consecutive floats in CORVAPt; the
            // projection below relies on the same for the normal.
            const float* current = &q.x;
            for (int a = 0; a < 3; ++a) {
                mean[3 * static_cast<size_t>(i) + a] = static_cast<float>(s[a] / count);
                back[3 * static_cast<size_t>(i) + a] = mean[3 * static_cast<size_t>(i) + a] - current[a];
            }
        }
        for (int i = 0; i < n; ++i) {
            double s[3] = {0.0, 0.0, 0.0};
            const int32_t b = begin[static_cast<size_t>(i)], e = begin[static_cast<size_t>(i) + 1];
            for (int32_t k = b; k < e; ++k) {
                const size_t j = static_cast<size_t>(neighbours[static_cast<size_t>(k)]);
                for (int a = 0; a < 3; ++a)
                    s[a] += back[3 * j + a];
            }
            const double count = std::max<int32_t>(e - b, 1);
            float d[3];
            // Subtracting the neighbourhood's average back vector returns part of the move. On one
            // axis, a point at 1.0 with mean 0.6 has back -0.4; if the average back is -0.1, it
            // goes to 0.7 and not 0.6.
            for (int a = 0; a < 3; ++a)
                d[a] = mean[3 * static_cast<size_t>(i) + a] - static_cast<float>(s[a] / count);
            const CORVAPt& origin = input.m_vPoints[static_cast<size_t>(i)];
            float t = 0.0f, foot[3];
            m_pMathCore->ProjectPointOnLine(d, &origin.x, &origin.nx, &t, foot);
            CORVAPt& q = output.m_vPoints[static_cast<size_t>(i)];
            // The offset t counts from the input point, so largestMove bounds the total over all
            // iterations, not a single step. With a limit of 0.1 and a unit normal, t = 0.25 puts
            // the point 0.1 along the normal.
            if (t > largestMove || t < -largestMove) {
                const float s2 = t > 0.0f ? largestMove : -largestMove;
                q.x = origin.x + s2 * origin.nx;
                q.y = origin.y + s2 * origin.ny;
                q.z = origin.z + s2 * origin.nz;
            } else {
                q.x = foot[0];
                q.y = foot[1];
                q.z = foot[2];
            }
        }
    }
    output.ComputeBoundingBox();
    // The average distance and the grids date from before the points moved, so neither may survive
    // into the result.
    output.m_fAvgPointDistance = -1.0f;
    output.DeleteSearchGrids();
    return 0;
}
