// Developer timing runs: the adjacency build and a grid of vertical segments
// cast through a mesh, on one and on several threads.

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

int CORVAEditFunc::TimeMeshEdges(const CObjTriMesh& source, CObjTriMesh& target)
{
    target = source;
    omp_set_num_threads(1);
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Mesh edges with 1 thread");
        target.RebuildMeshEdges();
    }
    const int processors = omp_get_num_procs();
    omp_set_num_threads(processors);
    {
        char label[64];
        std::snprintf(label, sizeof label, "Mesh edges with %d threads", processors);
        ScopedStopwatch stopwatch(m_pMonitor, label);
        target.RebuildMeshEdges();
    }
    return 0;
}

int CORVAEditFunc::CastRayGrid(CObjTriMesh& mesh, int threads, CObjPtCloud& result, double& seconds, int gridCount)
{
    const auto start = std::chrono::steady_clock::now();
    CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    if (!grid || gridCount < 1)
        return -1;
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const int n = gridCount;
    const float dx = (b[1] - b[0]) / static_cast<float>(n + 1), dy = (b[3] - b[2]) / static_cast<float>(n + 1);
    // Crossings per column, joined in column order: the same cloud for any
    // thread count.
    std::vector<std::vector<CORVAPt>> columns(static_cast<size_t>(n));
    bool failed = false;
    const auto castColumn = [&](int i, bool parallel) {
        std::vector<CORVAMeshTri*> triangles;
        std::vector<int32_t> locations;
        std::vector<float> points;
        std::vector<CORVAPt>& column = columns[static_cast<size_t>(i - 1)];
        const float x = b[0] + static_cast<float>(i) * dx;
        for (int j = 1; j <= n; ++j) {
            const float y = b[2] + static_cast<float>(j) * dy;
            const float from[3] = {x, y, b[4]}, to[3] = {x, y, b[5]};
            triangles.clear();
            locations.clear();
            points.clear();
            if (parallel)
                grid->IntersectSegmentParallel(from, to, triangles, locations, points);
            else
                grid->IntersectSegment(from, to, triangles, locations, points);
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
                bool skip = false;
#pragma omp atomic read
                skip = failed;
                if (skip)
                    continue;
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
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 0;
}

int CORVAEditFunc::TimeRayGrid(CObjTriMesh& mesh, CObjPtCloud& result)
{
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const int counts[4] = {0, 1, 6, 12};
    double times[4] = {-1.0, -1.0, -1.0, -1.0};
    int last = 0;
    for (int k = 0; k < 4; ++k) {
        result.Clear();
        double seconds = 0.0;
        last = CastRayGrid(mesh, counts[k], result, seconds);
        times[k] = last == 0 ? seconds : -1.0;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "Seriell: %.2f secs\n1 thread: %.2f secs\n6 threads: %.2f secs\n12 threads: %.2f secs", times[0],
                  times[1], times[2], times[3]);
    orvena::platform::Ui().Message(text);
    return last;
}
