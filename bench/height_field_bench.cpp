// The full 2.5-D height field with its triangulation
// (CORVAUndercuts::BuildHeightField, rim pass on, pitch 0.5 x the mean edge)
// on the synthetic jaw of 300 k and 1.3 M triangles, on 1 and 16 processors,
// against CGAL's AABB tree casting the same ray grid with first_intersection
// in the same kind of OpenMP loop (static schedule, per-thread point lists
// joined in thread order, the same facing test) plus a plain triangulation of
// two triangles per cell of four filled corners. Both sides build their
// search structure inside the timing (our triangle grid is dropped before
// every round).
// Last line: our time over CGAL's on the 300 k jaw, 16 processors (goal at
// most 1.2).
//
//   height_field_bench [--rounds R] [--no-large]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAUndercuts.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;

// The same grid of rays from z = zmax downward, hits on triangles facing up
// kept, then two triangles for each cell whose four corners were hit.
// Returns the number of triangles.
int PeerHeightField(CObjTriMesh& mesh, float pitch, int threads)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    mesh.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const int C = static_cast<int>(std::max(std::ceil((xmax - xmin) / pitch), 1.0f)) + 2;
    const int R = static_cast<int>(std::max(std::ceil((ymax - ymin) / pitch), 1.0f)) + 2;
    const std::vector<orvena::bench::aabb::Triangle> tris = orvena::bench::aabb::TriangleSoup(mesh);
    Tree tree(tris.begin(), tris.end());
    tree.build();
    tree.accelerate_distance_queries();

    const int64_t cells = static_cast<int64_t>(C) * R;
    std::vector<int32_t> index(static_cast<size_t>(cells), -1);
    std::vector<std::vector<CORVAPt>> lists(static_cast<size_t>(threads));
    std::vector<std::vector<int64_t>> owners(static_cast<size_t>(threads));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < cells; ++k) {
        const int c = static_cast<int>(k % C), r = static_cast<int>(k / C);
        const Kernel::Point_3 o(xmin + static_cast<float>(c - 1) * pitch, ymin + static_cast<float>(r - 1) * pitch,
                                zmax + 0.001);
        const auto hit = tree.first_intersection(Kernel::Ray_3(o, Kernel::Vector_3(0.0, 0.0, -1.0)));
        if (!hit)
            continue;
        const Kernel::Point_3* point = boost::get<Kernel::Point_3>(&hit->first);
        if (!point)
            continue;
        const size_t t = static_cast<size_t>(hit->second - tris.begin());
        if (!(mesh.m_vTriangles[t].nz > 0.0f))
            continue;
        const float at[3] = {static_cast<float>(point->x()), static_cast<float>(point->y()),
                             static_cast<float>(point->z())};
        const int thread = omp_get_thread_num();
        lists[static_cast<size_t>(thread)].push_back(CORVAPt::At(at, r * 65536 + c));
        owners[static_cast<size_t>(thread)].push_back(k);
    }
    CObjTriMesh out;
    for (size_t t = 0; t < lists.size(); ++t) {
        for (size_t i = 0; i < lists[t].size(); ++i) {
            index[static_cast<size_t>(owners[t][i])] = out.GetNumPoints();
            out.m_vPoints.push_back(lists[t][i]);
        }
    }
    for (int r = 0; r + 1 < R; ++r) {
        for (int c = 0; c + 1 < C; ++c) {
            const int32_t a = index[static_cast<size_t>(r) * C + c], b = index[static_cast<size_t>(r) * C + c + 1];
            const int32_t d = index[static_cast<size_t>(r + 1) * C + c],
                          e = index[static_cast<size_t>(r + 1) * C + c + 1];
            if (a < 0 || b < 0 || d < 0 || e < 0)
                continue;
            out.m_vTriangles.emplace_back(a, b, e);
            out.m_vTriangles.emplace_back(a, e, d);
        }
    }
    out.UpdateNormals();
    return out.GetNumTriangles();
}
#endif

struct Figures {
    double ours = 0.0;
    double peer = 0.0;
};

Figures Run(int triangles, int processors, int rounds)
{
    orvena::bench::PinProcess(processors);
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    const float pitch = 0.5f * jaw.GetAverageEdgeLength();
    const float down[3] = {0.0f, 0.0f, -1.0f};
    CObjPtCloud border;
    Figures f;
    f.ours = f.peer = 1e30;
    int ourTriangles = 0, peerTriangles = 0;
    for (int round = 0; round < rounds; ++round) {
        jaw.DeleteMeshGrid();
        CORVAUndercuts analyser;
        CObjTriMesh out;
        const Clock::time_point t0 = Clock::now();
        analyser.BuildHeightField(jaw, out, pitch, down, &border, true);
        f.ours = std::min(f.ours, Seconds(t0));
        ourTriangles = out.GetNumTriangles();
#ifdef ORVENA_HAVE_CGAL
        const Clock::time_point t1 = Clock::now();
        peerTriangles = PeerHeightField(jaw, pitch, omp_get_num_procs());
        f.peer = std::min(f.peer, Seconds(t1));
#endif
    }
    float xmin, xmax, ymin, ymax, zmin, zmax;
    jaw.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const double rays = (std::ceil((xmax - xmin) / pitch) + 2.0) * (std::ceil((ymax - ymin) / pitch) + 2.0);
    std::printf("%d triangles, %d processor(s), pitch %.3f mm, %.0f rays:\n", jaw.GetNumTriangles(),
                omp_get_num_procs(), pitch, rays);
    std::printf("  ours %.4f s (%.2f M rays/s, %d triangles)", f.ours, rays / f.ours / 1e6, ourTriangles);
#ifdef ORVENA_HAVE_CGAL
    std::printf(", CGAL %.4f s (%.2f M rays/s, %d triangles), ours / CGAL = %.2f\n", f.peer, rays / f.peer / 1e6,
                peerTriangles, f.ours / f.peer);
#else
    std::printf(", CGAL not found\n");
#endif
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = options.rounds;
    const bool large = options.large;
    GetMonitor()->m_bLogging = false;
    std::printf("Full height field with triangulation against CGAL's first_intersection, best of %d rounds\n", rounds);
    Run(orvena::bench::kJawTriangles, 1, rounds);
    if (large) {
        Run(orvena::bench::kLargeJawTriangles, 1, rounds);
        Run(orvena::bench::kLargeJawTriangles, 16, rounds);
    }
    const Figures jaw = Run(orvena::bench::kJawTriangles, 16, rounds);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("300 k jaw, 16 processors: ours / CGAL = %.2f (goal <= 1.2)\n", jaw.ours / jaw.peer);
    return 0;
}
