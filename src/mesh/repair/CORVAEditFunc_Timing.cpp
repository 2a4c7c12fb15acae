// Developer timing runs: the adjacency build and a grid of vertical segments
// cast through a mesh, on one and on several threads; and a check of the
// double-precision arithmetic under the orientation tests.

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

// Builds the adjacency twice on a copy, so the source stays unchanged. The times go to the monitor
// through the stopwatches and are not returned.
int CORVAEditFunc::TimeMeshEdges(const CObjTriMesh& source, CObjTriMesh& target)
{
    target = source;
    omp_set_num_threads(1);
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Mesh edges with 1 thread");
        target.RebuildMeshEdges();
    }
    const int processors = omp_get_num_procs();
    // This setting outlasts the call: later parallel regions started from this thread use the
    // processor count unless they name their own.
    omp_set_num_threads(processors);
    {
        char label[64];
        std::snprintf(label, sizeof label, "Mesh edges with %d threads", processors);
        ScopedStopwatch stopwatch(m_pMonitor, label);
        target.RebuildMeshEdges();
    }
    return 0;
}

// Needs the mesh grid to exist already and does not build it. With threads at 0 a plain loop uses
// the serial intersection; from 1 upwards an OpenMP loop uses the parallel one, so 0 and 1 can be
// compared. On failure it returns -1 and leaves result and seconds untouched.
int CORVAEditFunc::CastRayGrid(CObjTriMesh& mesh, int threads, CObjPtCloud& result, double& seconds, int gridCount)
{
    const auto start = std::chrono::steady_clock::now();
    CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    if (!grid || gridCount < 1)
        return -1;
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const int n = gridCount;
    // Dividing by n + 1 keeps the segments off the border of the box. With n = 4 and a width of
    // 10, dx is 2 and the columns stand at 2, 4, 6 and 8.
    const float dx = (b[1] - b[0]) / static_cast<float>(n + 1), dy = (b[3] - b[2]) / static_cast<float>(n + 1);
    // Crossings per column, joined in column order: the same cloud for any
    // thread count.
    std::vector<std::vector<CORVAPt>> columns(static_cast<size_t>(n));
    bool failed = false;
    // Each call writes only to its own entry of columns and keeps its buffers local, so the
    // threads need no lock.
    const auto castColumn = [&](int i, bool parallel) {
        std::vector<CORVAMeshTri*> triangles;
        std::vector<int32_t> locations;
        std::vector<float> points;
        std::vector<CORVAPt>& column = columns[static_cast<size_t>(i - 1)];
        const float x = b[0] + static_cast<float>(i) * dx;
        for (int j = 1; j <= n; ++j) {
            const float y = b[2] + static_cast<float>(j) * dy;
            // Each segment runs from the bottom to the top of the bounding box.
            const float from[3] = {x, y, b[4]}, to[3] = {x, y, b[5]};
            triangles.clear();
            locations.clear();
            points.clear();
            if (parallel)
                grid->IntersectSegmentParallel(from, to, triangles, locations, points);
            else
                grid->IntersectSegment(from, to, triangles, locations, points);
            // The coordinates come as consecutive triples, one per crossing.
            for (size_t k = 0; k + 3 <= points.size(); k += 3)
                column.push_back(CORVAPt::At(&points[k]));
        }
    };
    {
        ScopedEchoOff quiet(m_pMonitor);
        if (threads == 0) {
            try {
                for (int i = 1; i <= n; ++i)
                    castColumn(i, false);
            } catch (const std::exception&) {
                failed = true;
            }
        } else {
#pragma omp parallel for num_threads(std::max(1, threads)) schedule(static)
            for (int i = 1; i <= n; ++i) {
                // An OpenMP loop cannot be left with break, so after a failure the remaining
                // columns are passed over one by one.
                bool skip = false;
#pragma omp atomic read
                skip = failed;
                if (skip)
                    continue;
                // An exception must not leave the parallel region, or the program would terminate.
                // It is caught within its own iteration and turned into the shared flag.
                try {
                    castColumn(i, true);
                } catch (const std::exception&) {
#pragma omp atomic write
                    failed = true;
                }
            }
        }
    }
    if (failed)
        return -1;
    for (const std::vector<CORVAPt>& column : columns)
        result.m_vPoints.insert(result.m_vPoints.end(), column.begin(), column.end());
    result.ComputeBoundingBox();
    // The time includes joining the columns and computing the box, not just the casting.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 0;
}

// Runs the same casting four times and shows the times in one message. Only the last run decides
// the return value.
int CORVAEditFunc::TimeRayGrid(CObjTriMesh& mesh, CObjPtCloud& result)
{
    mesh.ComputeBoundingBox();
    // Prepared before the first run, so that building the grid is in none of the four times.
    mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const int counts[4] = {0, 1, 6, 12};
    double times[4] = {-1.0, -1.0, -1.0, -1.0};
    int last = 0;
    for (int k = 0; k < 4; ++k) {
        // Without this the crossings of the four runs would pile up. Afterwards the cloud holds
        // those of the last run that succeeded only if that was the final one.
        result.Clear();
        double seconds = 0.0;
        last = CastRayGrid(mesh, counts[k], result, seconds);
        // A failed run appears as -1.00 in the message.
        times[k] = last == 0 ? seconds : -1.0;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "Seriell: %.2f secs\n1 thread: %.2f secs\n6 threads: %.2f secs\n12 threads: %.2f secs", times[0],
                  times[1], times[2], times[3]);
    orvena::platform::Ui().Message(text);
    return last;
}

namespace {

struct Vec3d {
    double x, y, z;
};

// Coordinates enter the check as doubles, so the subtractions and products that follow are done in
// double precision.
Vec3d Position(const CObjTriMesh& mesh, int32_t index)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(index)];
    return {p.x, p.y, p.z};
}

Vec3d Minus(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3d Cross(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Every component of b exactly the negation of a's (a NaN never is).
bool IsNegation(const Vec3d& a, const Vec3d& b) { return a.x == -b.x && a.y == -b.y && a.z == -b.z; }

// The orientation of d against the plane through the segment a-b and c:
// det(b - a, c - a, d - a).
double Orientation(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& d)
{
    const Vec3d n = Cross(Minus(b, a), Minus(c, a));
    const Vec3d w = Minus(d, a);
    return n.x * w.x + n.y * w.y + n.z * w.z;
}

// Zero gives 0, and so does a value that is not a number, because both comparisons are false.
int Sign(double value) { return (value > 0.0) - (value < 0.0); }

}   // namespace

// Counts first the edges whose cross product or difference does not change sign exactly when the
// ends are exchanged, then the pairs of edges whose orientation depends on which one comes first.
// Both counts are only written to the monitor.
int CORVAEditFunc::CheckOrientationSymmetry(const CObjTriMesh& mesh)
{
    const std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const auto edge = [&mesh](const CORVAMeshTri& t, int k, Vec3d& from, Vec3d& to) {
        from = Position(mesh, t.Corner(k));
        // The remainder closes the triangle: for k = 2 the edge runs from corner 2 back to corner
        // 0.
        to = Position(mesh, t.Corner((k + 1) % 3));
    };
    long long edges = 0;
    for (const CORVAMeshTri& t : triangles)
        for (int k = 0; k < 3; ++k) {
            Vec3d a, b;
            edge(t, k, a, b);
            // Exact equality is intended. Rounding alone keeps the symmetry, but a fused
            // multiply-add rounds only one of the two products and can break it.
            if (!IsNegation(Cross(a, b), Cross(b, a)) || !IsNegation(Minus(a, b), Minus(b, a)))
                ++edges;
        }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d of %d edges not antisymmetric!\n", static_cast<int>(edges),
                              static_cast<int>(3 * triangles.size()));

    // The work grows with the square of this number. At 10000 triangles there are 30000 edges and
    // 900,000,000 pairs, which still fits the int used for the output.
    const size_t count = std::min<size_t>(triangles.size(), 10000);
    long long differing = 0, products = 0;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            Vec3d a, b;
            edge(triangles[i], k, a, b);
            // Also pairs an edge with itself and with its neighbours. Where points coincide the
            // exact determinant is 0, so a rounding error on one side alone counts as a
            // difference.
            for (size_t j = 0; j < count; ++j)
                for (int l = 0; l < 3; ++l) {
                    Vec3d c, d;
                    edge(triangles[j], l, c, d);
                    // Both orders of the segments give the same determinant
                    // in exact arithmetic.
                    if (Sign(Orientation(a, b, c, d)) != Sign(Orientation(c, d, a, b)))
                        ++differing;
                    ++products;
                }
        }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d of %d products not symmetric!\n", static_cast<int>(differing),
                              static_cast<int>(products));
    return -1;
}
