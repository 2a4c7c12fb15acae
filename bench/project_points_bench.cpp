// "Project Points Onto Mesh": CORVAProjectCurve::ProjectPoints of 1,000,000
// points onto the 1.3 M-triangle synthetic jaw (nearest foot within 5 mm),
// against CGAL's AABB tree closest_point in the same OpenMP loop (when
// libcgal-dev is installed).
//
// The points lie within 1 mm of the jaw's surface, at random surface points
// in random order (no locality between neighbours in the list). Our side is
// timed cold (the mesh's grid and adjacency built by the call, as the first
// projection onto a freshly loaded mesh) and warm (both cached), on one
// thread and on all; CGAL's side is its tree build with the distance
// acceleration (one thread) plus the query loop on all threads. The feet are
// checked against CGAL's closest points: ours may lie up to 0.001 mm inside
// a triangle (moved off its edges) and refuse points whose foot is on the
// jaw's open border; "disagree" counts accepted feet farther than 0.002 mm
// from CGAL's distance. Times are wall seconds, the best of three; memory is
// the process's high-water mark. The ratio that matters (ours over CGAL's,
// cold, all threads; goal at most 0.5) is printed last.

#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "mesh/meshing/CORVAProjectCurve.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/SyntheticJaw.h"

#include "CgalSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr int kTriangles = 1300000;
constexpr int kPoints = 1000000;
constexpr float kSpreadMm = 1.0f;
constexpr float kRadiusMm = 5.0f;
constexpr int kRounds = 3;

double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Random surface points moved along their triangle's normal by up to
// +-spread.
CObjPtCloud NearSurface(const CObjTriMesh& mesh, int count, float spread, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, mesh.m_vTriangles.size() - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), offset(-spread, spread);
    CObjPtCloud cloud;
    cloud.ReservePoints(count);
    for (int q = 0; q < count; ++q) {
        const CORVAMeshTri& t = mesh.m_vTriangles[pick(rng)];
        float a = unit(rng), b = unit(rng);
        if (a + b > 1.0f) {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        const CORVAPt& P = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& Q = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& R = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const float h = offset(rng);
        CORVAPt p;
        p.x = P.x + a * (Q.x - P.x) + b * (R.x - P.x) + h * t.nx;
        p.y = P.y + a * (Q.y - P.y) + b * (R.y - P.y) + h * t.ny;
        p.z = P.z + a * (Q.z - P.z) + b * (R.z - P.z) + h * t.nz;
        cloud.m_vPoints.push_back(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

struct Run {
    double seconds = 1e30;
    CObjPtCloud result;
};

// ProjectPoints on `threads` threads; cold runs project onto a fresh copy of
// the mesh (grid and adjacency built inside), warm runs onto `warm`.
Run Project(const CObjTriMesh& mesh, CObjTriMesh& warm, const CObjPtCloud& cloud, int threads, bool cold)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Run best;
    for (int r = 0; r < kRounds; ++r) {
        CObjTriMesh fresh;
        if (cold)
            fresh = mesh;
        CObjTriMesh& target = cold ? fresh : warm;
        CObjPtCloud result;
        CORVAProjectCurve projector;
        const auto t0 = Clock::now();
        if (projector.ProjectPoints(cloud, target, result, kRadiusMm, nullptr) != 0)
            std::printf("ProjectPoints failed\n");
        const double s = Seconds(t0);
        if (s < best.seconds) {
            best.seconds = s;
            best.result = std::move(result);
        }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return best;
}

}   // namespace

int main()
{
    const int threads = std::max(1, omp_get_num_procs());
    CObjTriMesh mesh = orvena::test::MakeSyntheticJaw(kTriangles);
    mesh.ComputeBoundingBox();
    const CObjPtCloud cloud = NearSurface(mesh, kPoints, kSpreadMm, 7u);
    std::printf("jaw: %d triangles, %d vertices, average edge %.3f mm; %d points within %.1f mm, radius %.1f mm\n",
                mesh.GetNumTriangles(), mesh.GetNumPoints(), mesh.GetAverageEdgeLength(), cloud.GetNumPoints(),
                kSpreadMm, kRadiusMm);

    CObjTriMesh warm = mesh;
    const Run coldAll = Project(mesh, warm, cloud, threads, true);
    const Run warmAll = Project(mesh, warm, cloud, threads, false);
    const Run warmOne = Project(mesh, warm, cloud, 1, false);
    std::printf(
        "ours, %d threads: cold %.3f s (grid and adjacency built), warm %.3f s; one thread warm %.3f s; "
        "%d of %d points projected; peak %.0f MB\n",
        threads, coldAll.seconds, warmAll.seconds, warmOne.seconds, coldAll.result.GetNumPoints(), cloud.GetNumPoints(),
        PeakMb());

#ifdef ORVENA_HAVE_CGAL
    using orvena::bench::aabb::Kernel;
    using orvena::bench::aabb::Tree;
    const std::vector<orvena::bench::aabb::Triangle> triangles = orvena::bench::aabb::TriangleSoup(mesh);
    const int n = cloud.GetNumPoints();
    std::vector<float> distances(static_cast<size_t>(n));
    double build = 1e30, loop = 1e30, total = 1e30;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = Clock::now();
        Tree tree(triangles.cbegin(), triangles.cend());
        tree.build();
        tree.accelerate_distance_queries();
        const double b = Seconds(t0);
        t0 = Clock::now();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int q = 0; q < n; ++q) {
            const CORVAPt& v = cloud.m_vPoints[static_cast<size_t>(q)];
            const Kernel::Point_3 p(v.x, v.y, v.z);
            const Kernel::Point_3 c = tree.closest_point(p);
            distances[static_cast<size_t>(q)] = static_cast<float>(std::sqrt(CGAL::squared_distance(p, c)));
        }
        const double l = Seconds(t0);
        build = std::min(build, b);
        loop = std::min(loop, l);
        total = std::min(total, b + l);
    }
    // Our result holds only the accepted feet, in source order: walk both.
    int disagree = 0, k = 0;
    {
        CObjTriMesh check = mesh;
        CORVAProjectCurve projector;
        CObjPtCloud work;
        projector.SetTargetMesh(&check);
        projector.ProjectPointsNearest(cloud, work, kRadiusMm);
        for (int q = 0; q < n; ++q) {
            const CORVAPt& w = work.m_vPoints[static_cast<size_t>(q)];
            if (w.tag < 0)
                continue;
            const CORVAPt& v = cloud.m_vPoints[static_cast<size_t>(q)];
            const float dx = w.x - v.x, dy = w.y - v.y, dz = w.z - v.z;
            if (std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - distances[static_cast<size_t>(q)]) > 0.002f)
                ++disagree;
            ++k;
        }
    }
    std::printf(
        "CGAL AABB tree: build and acceleration %.3f s (one thread), closest_point loop %.3f s (%d threads), "
        "total %.3f s; peak %.0f MB\n",
        build, loop, threads, total, PeakMb());
    std::printf("feet checked against CGAL: %d, disagree %d\n", k, disagree);
    std::printf("warm queries only, ours / CGAL's loop: %.2f\n", warmAll.seconds / loop);
    std::printf("ours / CGAL, cold, %d threads (goal <= 0.5): %.2f\n", threads, coldAll.seconds / total);
#else
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
