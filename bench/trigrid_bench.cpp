// Triangle grid: build, nearest-triangle and ray queries, against CGAL's AABB
// tree (when libcgal-dev is installed) on the same triangles and the same
// queries in the same run.
//
// Meshes: a closed torus of 1,000,000 triangles (major radius 20 mm, tube
// 6 mm) with a wavy surface and near-equilateral triangles of about 0.1 mm,
// the size of a dense scan; and the synthetic jaw at 100,000 and 1,300,000
// triangles (an open surface, the sizes a laboratory opens). The grid is
// built the two ways callers build it: cell size the average edge length,
// and three times that. Builds are timed on one thread (thread CPU time,
// median of 3) against CGAL's tree with its distance acceleration, and on all
// threads (wall time).
//
// Query sets (one thread):
// - near: 200,000 points within 3 edge lengths of the surface (projections,
//   signed distance maps); the grid searches within 10 edge lengths;
// - 1 mm: 200,000 points within 1 mm of the surface; the grid searches
//   within 2 mm;
// - box: 20,000 points anywhere in the bounding box (up to 20 mm from the
//   surface, many in the torus's hole, equally far from a whole ring of
//   surface), searched without a limit: the worst case of a shell search;
// - 200,000 rays from points within 1 mm of the surface in random directions.
// Each contender runs every set three times; the best time counts (thread
// CPU time, so that other processes' load stays out). Rates are queries per
// second; "ratio" is the grid's rate over CGAL's (above 1: the grid is
// faster); "disagree" counts queries whose distances differ (nearest: by
// more than 1e-4 relative; rays: a hit on one side only or 1e-3 mm apart).
// Ray disagreements are rays starting less than 0.001 cells in front of a
// triangle: the grid's walk starts that far behind the start and reports it.
// Memory: what each structure holds, the change of resident memory, and the
// process's high-water mark. The summary printed last gives, per mesh, the
// smallest ratio of each goal: one-thread build, far-point (box) nearest and
// rays, and near-surface nearest (near and 1 mm sets).

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/SyntheticJaw.h"

#include "CgalSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr int kU = 1291, kV = 387;   // 2 · 1291 · 387 = 999,234 triangles
constexpr float kMajor = 20.0f, kTube = 6.0f;
constexpr int kNearQueries = 200000;
constexpr int kBoxQueries = 20000;
constexpr int kRays = 200000;

// Resident memory now and the high-water mark, in MB.
double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}
double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

CObjTriMesh MakeWavyTorus()
{
    CObjTriMesh mesh;
    mesh.ReserveTrianglesAndPoints(2 * kU * kV, kU * kV);
    const float twoPi = 6.2831853f;
    for (int i = 0; i < kU; ++i) {
        const float u = twoPi * i / kU;
        for (int j = 0; j < kV; ++j) {
            const float v = twoPi * j / kV;
            const float r = kTube + 0.4f * std::sin(7.0f * u) * std::cos(5.0f * v) +
                            0.15f * std::sin(23.0f * u + 3 * v);
            CORVAPt p;
            p.x = (kMajor + r * std::cos(v)) * std::cos(u);
            p.y = (kMajor + r * std::cos(v)) * std::sin(u);
            p.z = r * std::sin(v);
            mesh.m_vPoints.push_back(p);
        }
    }
    for (int i = 0; i < kU; ++i)
        for (int j = 0; j < kV; ++j) {
            const int a = i * kV + j, b = ((i + 1) % kU) * kV + j;
            const int c = ((i + 1) % kU) * kV + (j + 1) % kV, d = i * kV + (j + 1) % kV;
            mesh.m_vTriangles.emplace_back(a, b, c);
            mesh.m_vTriangles.emplace_back(a, c, d);
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Points offset from random surface points along the triangle normal by up
// to +-spread.
std::vector<float> NearSurface(const CObjTriMesh& mesh, float spread, int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, mesh.m_vTriangles.size() - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), offset(-spread, spread);
    std::vector<float> out;
    out.reserve(3 * count);
    for (int q = 0; q < count; ++q) {
        const CORVAMeshTri& t = mesh.m_vTriangles[pick(rng)];
        float a = unit(rng), b = unit(rng);
        if (a + b > 1.0f) {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        const float h = offset(rng);
        const CORVAPt &P = mesh.m_vPoints[t.i0], &Q = mesh.m_vPoints[t.i1], &R = mesh.m_vPoints[t.i2];
        out.push_back(P.x + a * (Q.x - P.x) + b * (R.x - P.x) + h * t.nx);
        out.push_back(P.y + a * (Q.y - P.y) + b * (R.y - P.y) + h * t.ny);
        out.push_back(P.z + a * (Q.z - P.z) + b * (R.z - P.z) + h * t.nz);
    }
    return out;
}

std::vector<float> InBox(const CObjTriMesh& mesh, int count, uint32_t seed)
{
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(b[0], b[1]), y(b[2], b[3]), z(b[4], b[5]);
    std::vector<float> out;
    for (int q = 0; q < count; ++q) {
        out.push_back(x(rng));
        out.push_back(y(rng));
        out.push_back(z(rng));
    }
    return out;
}

std::vector<float> Directions(int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<float> out;
    for (int q = 0; q < count; ++q) {
        float d[3] = {n(rng), n(rng), n(rng)};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        out.insert(out.end(), {d[0] / len, d[1] / len, d[2] / len});
    }
    return out;
}

struct QuerySet {
    const char* name;
    std::vector<float> points;
    float maxDist;
};

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;
#endif

// Thread CPU seconds: the query loops run on one thread, and under load
// this keeps other processes' time out of the rates.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

// Best of kRounds: each round runs every contender once on each set.
constexpr int kRounds = 3;

struct Contender {
    std::string name;
    std::vector<double> bestSeconds;           // per query set, and rays last
    std::vector<std::vector<float>> results;   // distances (-1: none)
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The smallest grid-over-CGAL ratio of each goal for one mesh.
struct Summary {
    std::string mesh;
    double build = 1e30, box = 1e30, rays = 1e30, nearSurface = 1e30;
};

Summary RunCase(const char* meshName, CObjTriMesh& mesh)
{
    Summary summary;
    summary.mesh = meshName;
    const float edge = mesh.GetAverageEdgeLength();
    std::printf("\n== %s: %d triangles, %d vertices, average edge %.4f mm\n", meshName, mesh.GetNumTriangles(),
                mesh.GetNumPoints(), edge);
    std::printf("memory: %.0f MB resident with the mesh, peak %.0f MB\n", ResidentMb(), PeakMb());
    const int nearQueries = std::min(kNearQueries, mesh.GetNumTriangles());
    const int rayCount = std::min(kRays, mesh.GetNumTriangles());

    std::vector<QuerySet> sets;
    sets.push_back({"near (3 edges)", NearSurface(mesh, 3.0f * edge, nearQueries, 1), 10.0f * edge});
    sets.push_back({"1 mm", NearSurface(mesh, 1.0f, nearQueries, 2), 2.0f});
    sets.push_back({"box", InBox(mesh, kBoxQueries, 3), 1e30f});
    const std::vector<float> rayStarts = NearSurface(mesh, 1.0f, rayCount, 4);
    const std::vector<float> rayDirs = Directions(rayCount, 5);

    // One-thread builds: thread CPU time, median of kBuilds.
    constexpr int kBuilds = 3;
    std::vector<double> gridOneThread[2];
    for (int b = 0; b < kBuilds; ++b)
        for (int f = 0; f < 2; ++f) {
            orvena::objects::SetMeshLoopThreadOverride(1);
            const double start = ThreadSeconds();
            CORVAMeshGrid grid(&mesh, (f == 0 ? 1.0f : 3.0f) * edge);
            gridOneThread[f].push_back(ThreadSeconds() - start);
            orvena::objects::SetMeshLoopThreadOverride(0);
        }

    // Grids built as callers build them; both kept for the rounds below.
    std::vector<std::unique_ptr<CORVAMeshGrid>> grids;
    std::vector<Contender> contenders;
    for (float factor : {1.0f, 3.0f}) {
        const double before = ResidentMb();
        auto t0 = Clock::now();
        grids.push_back(std::make_unique<CORVAMeshGrid>(&mesh, factor * edge));
        const double seconds = Seconds(t0);
        const CORVAMeshGrid& grid = *grids.back();
        const double one = Median(gridOneThread[factor == 1.0f ? 0 : 1]);
        std::printf(
            "grid, cell %.0f x edge: %d x %d x %d cells, %d non-empty, %zu entries; build %.3f s one thread "
            "(%.2f M triangles/s), %.3f s all threads; holds %.0f MB (+%.0f MB resident), peak %.0f MB\n",
            factor, grid.GetNumCells(0), grid.GetNumCells(1), grid.GetNumCells(2), grid.GetNumCubes(),
            grid.GetTriangleIndices().size(), one, mesh.GetNumTriangles() / one / 1e6, seconds,
            grid.GetMemoryBytes() / 1048576.0, ResidentMb() - before, PeakMb());
        char name[32];
        std::snprintf(name, sizeof name, "%.0fx", factor);
        contenders.push_back({name, std::vector<double>(sets.size() + 1, 1e30), {}});
    }

#ifdef ORVENA_HAVE_CGAL
    const std::vector<orvena::bench::aabb::Triangle> triangles = orvena::bench::aabb::TriangleSoup(mesh);
    std::vector<double> treeBuilds;
    for (int b = 0; b + 1 < kBuilds; ++b) {
        const double start = ThreadSeconds();
        Tree scratch(triangles.cbegin(), triangles.cend());
        scratch.build();
        scratch.accelerate_distance_queries();
        treeBuilds.push_back(ThreadSeconds() - start);
    }
    const double beforeTree = ResidentMb();
    double start = ThreadSeconds();
    Tree tree(triangles.cbegin(), triangles.cend());
    tree.build();
    const double treeSeconds = ThreadSeconds() - start;
    start = ThreadSeconds();
    tree.accelerate_distance_queries();
    const double accelSeconds = ThreadSeconds() - start;
    treeBuilds.push_back(treeSeconds + accelSeconds);
    const double treeBuild = Median(treeBuilds);
    std::printf(
        "CGAL AABB tree: build %.3f s + distance acceleration %.3f s, median %.3f s (%.2f M triangles/s, "
        "one thread), +%.0f MB resident (tree and search points; its double triangles %.0f MB more), "
        "peak %.0f MB\n",
        treeSeconds, accelSeconds, treeBuild, mesh.GetNumTriangles() / treeBuild / 1e6, ResidentMb() - beforeTree,
        triangles.capacity() * sizeof(orvena::bench::aabb::Triangle) / 1048576.0, PeakMb());
    for (int f = 0; f < 2; ++f) {
        const double ratio = treeBuild / Median(gridOneThread[f]);
        std::printf("build on one thread, cell %dx edge: %.2f x CGAL's speed\n", f == 0 ? 1 : 3, ratio);
        summary.build = std::min(summary.build, ratio);
    }
    contenders.push_back({"CGAL", std::vector<double>(sets.size() + 1, 1e30), {}});
#endif
    for (Contender& c : contenders)
        c.results.resize(sets.size() + 1);
    for (int round = 0; round < kRounds; ++round) {
        for (size_t who = 0; who < contenders.size(); ++who) {
            Contender& c = contenders[who];
            const CORVAMeshGrid* grid = who < grids.size() ? grids[who].get() : nullptr;
            for (size_t k = 0; k <= sets.size(); ++k) {
                const bool rays = k == sets.size();
                const int n = rays ? rayCount : static_cast<int>(sets[k].points.size() / 3);
                std::vector<float>& out = c.results[k];
                out.assign(n, -1.0f);
                const double start = ThreadSeconds();
                if (grid && !rays) {
                    for (int q = 0; q < n; ++q) {
                        float s, t, dist;
                        int code;
                        if (grid->FindNearestTriangle(&sets[k].points[3 * q], sets[k].maxDist, s, t, dist, code, false))
                            out[q] = dist;
                    }
                } else if (grid) {
                    for (int q = 0; q < n; ++q) {
                        int index;
                        float hit[3];
                        const float d = grid->IntersectRay(&rayStarts[3 * q], &rayDirs[3 * q], index, hit, nullptr);
                        out[q] = index >= 0 ? d : -1.0f;
                    }
                }
#ifdef ORVENA_HAVE_CGAL
                else if (!rays) {
                    for (int q = 0; q < n; ++q) {
                        const float* v = &sets[k].points[3 * q];
                        const Kernel::Point_3 p(v[0], v[1], v[2]);
                        const auto closest = tree.closest_point_and_primitive(p);
                        out[q] = static_cast<float>(std::sqrt(CGAL::squared_distance(p, closest.first)));
                    }
                } else {
                    for (int q = 0; q < n; ++q) {
                        const Kernel::Point_3 s(rayStarts[3 * q], rayStarts[3 * q + 1], rayStarts[3 * q + 2]);
                        const Kernel::Ray_3 ray(s, Kernel::Vector_3(rayDirs[3 * q], rayDirs[3 * q + 1],
                                                                    rayDirs[3 * q + 2]));
                        const auto hit = tree.first_intersection(ray);
                        if (hit) {
                            if (const Kernel::Point_3* p = boost::get<Kernel::Point_3>(&hit->first))
                                out[q] = static_cast<float>(std::sqrt(CGAL::squared_distance(s, *p)));
                        }
                    }
                }
#endif
                c.bestSeconds[k] = std::min(c.bestSeconds[k], ThreadSeconds() - start);
            }
        }
    }

    std::printf("\n%-24s %14s %14s %8s %10s\n", "query (cell size)", "grid (q/s)", "CGAL (q/s)", "ratio", "disagree");
    for (size_t g = 0; g < grids.size(); ++g) {
        const Contender& c = contenders[g];
        for (size_t k = 0; k <= sets.size(); ++k) {
            const bool rays = k == sets.size();
            const int n = static_cast<int>(c.results[k].size());
            char label[64];
            std::snprintf(label, sizeof label, "%s %s (%s)", rays ? "ray" : "nearest", rays ? "" : sets[k].name,
                          c.name.c_str());
            const double rate = n / c.bestSeconds[k];
#ifdef ORVENA_HAVE_CGAL
            const Contender& peer = contenders.back();
            const double peerRate = n / peer.bestSeconds[k];
            int disagree = 0;
            for (int q = 0; q < n; ++q) {
                const float a = c.results[k][q], b = peer.results[k][q];
                const float tolerance = rays ? 1e-3f : 1e-4f * (1.0f + b);
                if ((a < 0.0f) != (b < 0.0f) || !(std::fabs(a - b) <= tolerance))
                    ++disagree;
            }
            const double ratio = rate / peerRate;
            if (rays)
                summary.rays = std::min(summary.rays, ratio);
            else if (k == 2)
                summary.box = std::min(summary.box, ratio);
            else
                summary.nearSurface = std::min(summary.nearSurface, ratio);
            std::printf("%-24s %14.0f %14.0f %8.2f %10d\n", label, rate, peerRate, rate / peerRate, disagree);
#else
            std::printf("%-24s %14.0f %14s %8s %10s\n", label, rate, "-", "-", "-");
#endif
        }
    }
    return summary;
}

}   // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("Triangle grid against CGAL's AABB tree, one query thread, best of %d rounds\n", kRounds);
    std::vector<Summary> summaries;
    {
        auto t0 = Clock::now();
        CObjTriMesh torus = MakeWavyTorus();
        std::printf("torus made in %.2f s\n", Seconds(t0));
        summaries.push_back(RunCase("torus 1M", torus));
    }
    for (int triangles : {100000, 1300000}) {
        CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles);
        char name[32];
        std::snprintf(name, sizeof name, "jaw %dk", triangles / 1000);
        summaries.push_back(RunCase(name, jaw));
    }
    std::printf("\npeak memory: %.0f MB\n", PeakMb());
#ifdef ORVENA_HAVE_CGAL
    std::printf("\nsmallest ratios to CGAL (above 1: the grid is faster; goal: build, box and rays at least 1)\n");
    std::printf("%-12s %12s %12s %12s %12s\n", "mesh", "build 1 thr", "far (box)", "rays", "near sets");
    for (const Summary& s : summaries)
        std::printf("%-12s %12.2f %12.2f %12.2f %12.2f\n", s.mesh.c_str(), s.build, s.box, s.rays, s.nearSurface);
#else
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
