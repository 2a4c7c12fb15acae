// The per-triangle thickness table (CORVAMeshFunc::ComputeTriangleThickness,
// 16 threads) on the synthetic jaw of 300 k and 1.3 M triangles, against
// CGAL's AABB tree answering the same segments in the same OpenMP loop
// (static schedule, the same status word and the same batched progress
// counter in a critical section). Both search
// structures are built before the timing: the mesh grid is cached on the mesh
// and the table reuses it, the tree is built once and its build is printed
// apart.
//
// CGAL 5.5's first_intersection takes rays only: each segment is given as the
// ray from its start towards its end, and a first hit farther than the
// segment's length counts as none. The grid walk stops at the segment's end,
// the tree's traversal does not (a miss on the jaw's open side costs the tree
// the ray's full way through the mesh).
//
// Also the single-thread rate of the grid's segment walk
// (CORVAMeshGrid::IntersectSegmentFirst) and of the tree on the same segments,
// in thread CPU time.
// Last line: our time over CGAL's on the 300 k jaw (goal at most 1.0).
//
//   mesh_thickness_bench [--rounds R] [--no-large] [--walk-only]

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kThreads = 16;
constexpr float kLimit = 10.0f;   // mm into the material

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;
#endif

// The segment of triangle i exactly as the table forms it.
void SegmentOf(const CObjTriMesh& mesh, int i, float* start, float* end)
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[i];
    float g[3];
    mesh.GetTriangleCenter(i, g);
    const float n[3] = {tri.nx, tri.ny, tri.nz};
    for (int a = 0; a < 3; ++a) {
        start[a] = g[a] - 0.001f * n[a];
        end[a] = g[a] - kLimit * n[a];
    }
}

// Fingerprint of the walk's answers (index, crossing bits, location code) on
// the table's segments and on random segments through the jaw's box: equal
// fingerprints before and after a change of the walk mean equal answers.
uint64_t WalkFingerprint(const CObjTriMesh& mesh, const CORVAMeshGrid& grid)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        for (int b = 0; b < 4; ++b) {
            h ^= (v >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    auto ask = [&](const float* s, const float* e) {
        int index = -2, code = -1;
        float x[3] = {0, 0, 0};
        const int r = grid.IntersectSegmentFirst(s, e, index, x, &code);
        mix(static_cast<uint32_t>(r));
        mix(static_cast<uint32_t>(index));
        if (r == 0) {
            mix(static_cast<uint32_t>(code));
            for (float c : x) {
                uint32_t bits;
                std::memcpy(&bits, &c, 4);
                mix(bits);
            }
        }
    };
    for (int i = 0; i < mesh.GetNumTriangles(); ++i) {
        float s[3], e[3];
        SegmentOf(mesh, i, s, e);
        ask(s, e);
    }
    const float* b = grid.GetBounds();
    uint32_t state = 777u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 200000; ++i) {
        float s[3], e[3], d[3];
        for (int a = 0; a < 3; ++a) {
            s[a] = b[2 * a] + (b[2 * a + 1] - b[2 * a]) * next();
            d[a] = 2.0f * next() - 1.0f;
        }
        const float len = 40.0f * next();
        for (int a = 0; a < 3; ++a)
            e[a] = s[a] + len * d[a];
        ask(s, e);
    }
    return h;
}

// Thread CPU seconds: the single-thread rates count only this thread's time,
// which keeps other processes on a busy machine out of them.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

struct Figures {
    double ours = 1e30, peer = 1e30;
    double oursSerialRate = 0.0, peerSerialRate = 0.0;
    int hits = 0, disagree = 0;
};

// Only the single-thread walk, for a profiler: mesh_thickness_bench --walk-only
void WalkOnly(int rounds)
{
    CObjTriMesh mesh = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const int n = mesh.GetNumTriangles();
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const double c0 = ThreadSeconds();
        int found = 0;
        for (int i = 0; i < n; ++i) {
            float s[3], e[3], x[3];
            SegmentOf(mesh, i, s, e);
            int index;
            found += grid->IntersectSegmentFirst(s, e, index, x, nullptr) == 0;
        }
        best = std::min(best, ThreadSeconds() - c0);
        if (found < 0)
            std::printf("?");
    }
    std::printf("walk only: %.3f M segments/s\n", n / best / 1e6);
}

Figures RunMesh(int triangles, int rounds)
{
    Figures f;
    CObjTriMesh mesh = orvena::bench::MakeJaw(triangles);
    const int n = mesh.GetNumTriangles();
    mesh.ComputeBoundingBox();
    Clock::time_point t0 = Clock::now();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const double gridBuild = Seconds(t0);

    // Our table, 16 threads, the grid cached above.
    CORVAMeshFunc func;
    std::vector<float> table;
    orvena::objects::SetMeshLoopThreadOverride(kThreads);
    for (int r = 0; r < rounds; ++r) {
        t0 = Clock::now();
        if (func.ComputeTriangleThickness(mesh, kLimit, table) != 0)
            std::printf("thickness table failed\n");
        f.ours = std::min(f.ours, Seconds(t0));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    for (float v : table)
        f.hits += v != kLimit + 1.0f;

    std::printf("%d triangles: walk fingerprint %016llx\n", n,
                static_cast<unsigned long long>(WalkFingerprint(mesh, *grid)));

    // The grid's walk alone on one thread.
    {
        double best = 1e30;
        for (int r = 0; r < rounds; ++r) {
            int found = 0;
            const double c0 = ThreadSeconds();
            for (int i = 0; i < n; ++i) {
                float s[3], e[3], x[3];
                SegmentOf(mesh, i, s, e);
                int index;
                found += grid->IntersectSegmentFirst(s, e, index, x, nullptr) == 0;
            }
            best = std::min(best, ThreadSeconds() - c0);
            if (found < 0)
                std::printf("?");
        }
        f.oursSerialRate = n / best;
    }

#ifdef ORVENA_HAVE_CGAL
    const std::vector<orvena::bench::aabb::Triangle> tris = orvena::bench::aabb::TriangleSoup(mesh);
    t0 = Clock::now();
    Tree tree(tris.begin(), tris.end());
    tree.build();
    const double treeBuild = Seconds(t0);

    // One segment through the tree: the squared distance of the first hit
    // within the segment from its start, or limit + 1.
    auto peerQuery = [&](int i) -> float {
        float s[3], e[3];
        SegmentOf(mesh, i, s, e);
        const Kernel::Point_3 ps(s[0], s[1], s[2]), pe(e[0], e[1], e[2]);
        const double L2 = CGAL::squared_distance(ps, pe);
        if (!(L2 > 0.0))
            return kLimit + 1.0f;
        const auto hit = tree.first_intersection(Kernel::Ray_3(ps, pe));
        if (!hit)
            return kLimit + 1.0f;
        const Kernel::Point_3* point = boost::get<Kernel::Point_3>(&hit->first);
        double d2;
        if (point) {
            d2 = CGAL::squared_distance(ps, *point);
        } else {
            // A segment lying in the triangle's plane: its nearer end.
            const Kernel::Segment_3* seg = boost::get<Kernel::Segment_3>(&hit->first);
            d2 = std::min(CGAL::squared_distance(ps, seg->source()), CGAL::squared_distance(ps, seg->target()));
        }
        if (d2 > L2)
            return kLimit + 1.0f;
        return d2 >= 0.001 ? static_cast<float>(d2) : kLimit + 1.0f;
    };

    std::vector<float> peerTable(n);
    for (int r = 0; r < rounds; ++r) {
        std::fill(peerTable.begin(), peerTable.end(), kLimit + 1.0f);
        std::atomic<int> status{0};
        int64_t done = 0;
        t0 = Clock::now();
#pragma omp parallel num_threads(kThreads)
        {
            int pending = 0;
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i) {
                if (status.load() != 0)
                    continue;
                try {
                    peerTable[i] = peerQuery(i);
                    if (++pending == 64 || i == n - 1) {
                        int64_t count;
#pragma omp critical(bench_peer_progress)
                        {
                            done += pending;
                            count = done;
                        }
                        pending = 0;
                        if (omp_get_thread_num() == 0 && count < 0)
                            status.store(2);
                    }
                } catch (...) {
                    status.store(3);
                }
            }
        }
        f.peer = std::min(f.peer, Seconds(t0));
    }
    for (int i = 0; i < n; ++i) {
        const float a = table[i], b = peerTable[i];
        if (std::fabs(a - b) > 1e-3f * std::max(1.0f, std::fabs(b)))
            ++f.disagree;
    }
    {
        double best = 1e30;
        for (int r = 0; r < rounds; ++r) {
            float sink = 0.0f;
            const double c0 = ThreadSeconds();
            for (int i = 0; i < n; ++i)
                sink += peerQuery(i);
            best = std::min(best, ThreadSeconds() - c0);
            if (sink < 0.0f)
                std::printf("?");
        }
        f.peerSerialRate = n / best;
    }
    std::printf("%d triangles: grid build %.3f s (cell %.3f mm), CGAL tree build %.3f s (outside the timing)\n", n,
                gridBuild, grid->GetCellSize(), treeBuild);
#else
    std::printf("%d triangles: grid build %.3f s (outside the timing); CGAL not found\n", n, gridBuild);
#endif
    std::printf("  table on %d threads: ours %.4f s (%.2f M segments/s), CGAL %.4f s (%.2f M segments/s)\n", kThreads,
                f.ours, n / f.ours / 1e6, f.peer, n / f.peer / 1e6);
    std::printf("  one thread: grid walk %.3f M segments/s, CGAL %.3f M segments/s (%.2f x CGAL's rate)\n",
                f.oursSerialRate / 1e6, f.peerSerialRate / 1e6, f.oursSerialRate / f.peerSerialRate);
    std::printf("  segments that hit a wall: %d of %d (%.1f%%); tables differ in %d entries\n", f.hits, n,
                100.0 * f.hits / n, f.disagree);
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = options.rounds;
    const bool large = options.large;
    if (std::find(options.others.begin(), options.others.end(), "--walk-only") != options.others.end()) {
        WalkOnly(rounds);
        return 0;
    }
    GetMonitor()->m_bLogging = false;
    std::printf("Thickness table (limit %.1f mm) against CGAL's AABB tree, best of %d rounds\n", kLimit, rounds);
    const Figures jaw = RunMesh(orvena::bench::kJawTriangles, rounds);
    if (large) {
        const Figures big = RunMesh(orvena::bench::kLargeJawTriangles, rounds);
        std::printf("1.3 M jaw: ours / CGAL = %.2f\n", big.ours / big.peer);
    }
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("300 k jaw, table on %d threads: ours / CGAL = %.2f (goal <= 1.0)\n", kThreads, jaw.ours / jaw.peer);
    return 0;
}
