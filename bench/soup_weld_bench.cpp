// Re-indexing a triangle soup (CORVAEditFunc::RebuildMeshFromTriangleSoup):
// a 2,000,000-triangle soup, every triangle with three corners of its own
// (6,000,000 vertices), welded by exact position into a shared-vertex mesh.
// The surface is a wavy 50 x 50 mm height field with a 0.05 mm grid, about the
// density of a scanned dental model, so the weld gives 1001 x 1001 vertices.
//
// Peers, on the same corner positions: CGAL's
// merge_duplicate_points_in_polygon_soup (points and index triples) and
// meshoptimizer's meshopt_generateVertexRemap (vertex remap of the flat
// corner array). Each contender runs in a child process of its own, so its
// peak memory is its own (input included); the time covers the call alone,
// not the building of its input; every figure is the best of three runs. Ours is
// shown in full (the weld plus the adjacency, normals and box the call also
// builds) and for its welding stage alone ("Building mesh"). The ratios come
// last (ours over the peer's time; below 1 = ours is faster); the goal is
// at most 0.5 x CGAL.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

using orvena::bench::Clock;

constexpr int Quads = 1000;   // per side: 2 x 1000^2 triangles
constexpr float Spacing = 0.05f;
constexpr int Runs = 3;

float Height(int i, int j) { return 2.0f * std::sin(0.2f * i * Spacing) * std::cos(0.14f * j * Spacing); }

// Corners of all triangles, 9 floats each.
std::vector<float> SoupCorners()
{
    std::vector<float> corners;
    corners.reserve(18ull * Quads * Quads);
    auto put = [&corners](int i, int j) { corners.insert(corners.end(), {i * Spacing, j * Spacing, Height(i, j)}); };
    for (int i = 0; i < Quads; ++i)
        for (int j = 0; j < Quads; ++j) {
            put(i, j), put(i + 1, j), put(i + 1, j + 1);
            put(i, j), put(i + 1, j + 1), put(i, j + 1);
        }
    return corners;
}

struct Figures {
    double ms = 0.0;         // best whole call
    double stageMs = -1.0;   // best welding stage (ours only)
    double peakMb = 0.0;
    long long vertices = 0;
};

// Runs `run` in a child process: it builds its input, times only the
// contender's call into `ms` (and may set a stage time), and returns the
// welded vertex count; the child sends back its figures through a pipe.
Figures InChild(const std::function<long long(double& ms, double& stageMs)>& run)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures f;
        f.ms = 1e30;
        f.stageMs = 1e30;
        for (int r = 0; r < Runs; ++r) {
            double stage = -1.0, ms = 0.0;
            f.vertices = run(ms, stage);
            f.ms = std::min(f.ms, ms);
            f.stageMs = stage < 0.0 ? -1.0 : std::min(f.stageMs, stage);
        }
        f.peakMb = orvena::bench::PeakMb();
        const ssize_t written = write(fds[1], &f, sizeof f);
        _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    Figures f;
    const ssize_t got = read(fds[0], &f, sizeof f);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof f))
        f = Figures{};
    return f;
}

}   // namespace

int main()
{
    const std::vector<float> corners = SoupCorners();
    const size_t cornerCount = corners.size() / 3;
    std::printf("soup: %zu triangles, %zu corners, %d threads\n", cornerCount / 3, cornerCount, omp_get_max_threads());

    const Figures ours = InChild([&](double& ms, double& stageMs) -> long long {
        CObjTriMesh soup;
        soup.m_vPoints.resize(cornerCount);
        for (size_t k = 0; k < cornerCount; ++k) {
            soup.m_vPoints[k].x = corners[3 * k];
            soup.m_vPoints[k].y = corners[3 * k + 1];
            soup.m_vPoints[k].z = corners[3 * k + 2];
        }
        soup.m_vTriangles.reserve(cornerCount / 3);
        for (size_t t = 0; t < cornerCount / 3; ++t)
            soup.m_vTriangles.emplace_back(static_cast<int32_t>(3 * t), static_cast<int32_t>(3 * t + 1),
                                           static_cast<int32_t>(3 * t + 2));
        CObjTriMesh welded;
        CORVAEditFunc func;
        func.m_pMonitor = GetMonitor();
        const orvena::bench::LoggedCall call =
            orvena::bench::TimeLogged([&] { return func.RebuildMeshFromTriangleSoup(soup, welded); });
        ms = 1000.0 * call.seconds;
        stageMs = 1000.0 * orvena::bench::LogSeconds(call.log, "Building mesh");
        std::printf("  stages: building %.0f ms, edges %.0f ms, normals %.0f ms, box %.0f ms, total %.0f ms\n", stageMs,
                    1000.0 * orvena::bench::LogSeconds(call.log, "Edges"),
                    1000.0 * orvena::bench::LogSeconds(call.log, "Normals"),
                    1000.0 * orvena::bench::LogSeconds(call.log, "bbox"),
                    1000.0 * orvena::bench::LogSeconds(call.log, "Pirl total"));
        std::fflush(stdout);
        return welded.GetNumPoints();
    });
    std::printf("ours   RebuildMeshFromTriangleSoup: %9.1f ms (welding stage %.1f ms), peak %7.1f MB, %lld vertices\n",
                ours.ms, ours.stageMs, ours.peakMb, ours.vertices);

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    const Figures cgal = InChild([&](double& ms, double&) -> long long {
        std::vector<Kernel::Point_3> points;
        points.reserve(cornerCount);
        for (size_t k = 0; k < cornerCount; ++k)
            points.emplace_back(corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]);
        std::vector<std::array<std::size_t, 3>> polygons(cornerCount / 3);
        for (size_t t = 0; t < polygons.size(); ++t)
            polygons[t] = {3 * t, 3 * t + 1, 3 * t + 2};
        const Clock::time_point start = Clock::now();
        CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(points, polygons);
        ms = 1000.0 * orvena::bench::Seconds(start);
        return static_cast<long long>(points.size());
    });
    std::printf("CGAL   merge_duplicate_points:      %9.1f ms, peak %7.1f MB, %lld vertices\n", cgal.ms, cgal.peakMb,
                cgal.vertices);
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
    const Figures meshopt = InChild([&](double& ms, double&) -> long long {
        const Clock::time_point start = Clock::now();
        std::vector<unsigned int> remap(cornerCount);
        const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, cornerCount, corners.data(),
                                                          cornerCount, 12);
        std::vector<float> vertices(3 * unique);
        meshopt_remapVertexBuffer(vertices.data(), corners.data(), cornerCount, 12, remap.data());
        ms = 1000.0 * orvena::bench::Seconds(start);
        return static_cast<long long>(unique);
    });
    std::printf("meshopt generateVertexRemap:        %9.1f ms, peak %7.1f MB, %lld vertices\n", meshopt.ms,
                meshopt.peakMb, meshopt.vertices);
#endif

#ifdef ORVENA_HAVE_CGAL
    std::printf("ratio ours / CGAL: %.2f whole call, %.2f welding stage (goal <= 0.5)\n", ours.ms / cgal.ms,
                ours.stageMs / cgal.ms);
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
    std::printf("ratio ours / meshoptimizer: %.2f whole call, %.2f welding stage\n", ours.ms / meshopt.ms,
                ours.stageMs / meshopt.ms);
#endif
    return 0;
}
