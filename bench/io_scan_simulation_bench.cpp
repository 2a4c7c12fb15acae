// The intraoral scan simulation (CIOScanSimulation, default field: 501 x 133
// parallel rays of a 10 x 20 mm field) over the front teeth of the synthetic
// jaw of 300 k and 1.3 M triangles, on 1 and 16 processors, SetMeshes
// included (the copy of the jaw, its grid, edge tables and normals), against
// Embree 3 casting the same rays with rtcIntersect1 after its scene build,
// and CGAL's AABB tree first_intersection on the same rays in the same OpenMP
// loop after its tree build. The peers lay out the rays and compact the
// hits with the simulation's own LayOutRays and CompactHits and grade every
// hit with the hit triangle's face normal (they report no edge or corner
// hits); noise is off on every side so the clouds compare: hits found by
// one side only, and common hits more than 1 um apart.
//
// The sides alternate (ours, Embree, CGAL, ours, ...) for R rounds; each
// ratio is the median of the rounds' ratios. Last lines: our whole time over
// Embree's (SetMeshes against the scene build, plus the rays) on the 1.3 M
// jaw, 16 processors (goal at most 1), the rays-only ratio and the CGAL
// ratio beside it, then the load average.
//
//   io_scan_simulation_bench [--rounds R] [--no-large]

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "RayPeers.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/intraoral/CIOScanSimulation.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

constexpr float kPi = 3.1415927f;
constexpr float kRight[3] = {1.0f, 0.0f, 0.0f};
constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};

// The peers' scan: the simulation's rays, first hits from `first`, graded
// with the triangle's face normal as the simulation grades, compacted with
// its line marks. Returns the hits counted in the loop.
template <class FirstHit>
int PeerScan(const CObjTriMesh& mesh, const CIOScanSimulation& sim, const float* P, int threads,
             std::vector<CORVAPt>& cloud, FirstHit first)
{
    int perLine = 0;
    if (sim.LayOutRays(P, kRight, kUp, cloud, perLine) != 0)
        return -1;
    const float ray[3] = {-cloud[0].nx, -cloud[0].ny, -cloud[0].nz};
    const float minAngle = sim.m_fHitAngle * CIOScanSimulation::DegreeToRadian;
    const int rays = static_cast<int>(cloud.size());
    CORVAPt* const out = cloud.data();
    std::atomic<int> hits{0};
#pragma omp parallel num_threads(threads)
    {
        // Counted per thread and added once, as the simulation counts.
        int mine = 0;
#pragma omp for schedule(static)
        for (int i = 0; i < rays; ++i) {
            CORVAPt& r = out[i];
            const float start[3] = {r.x, r.y, r.z};
            float hit[3];
            int triangle = -1;
            if (!first(start, ray, hit, triangle))
                continue;
            const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
            const float n[3] = {t.nx, t.ny, t.nz};
            const float a = CORVAMathCore().AngleBetweenVectors(ray, n);
            if (!(a >= minAngle))
                continue;
            r.x = hit[0];
            r.y = hit[1];
            r.z = hit[2];
            r.tag = std::max(static_cast<int>((2.0f * a - kPi) / kPi * 1000.0f), 0);
            ++mine;
        }
        hits.fetch_add(mine, std::memory_order_relaxed);
    }
    CIOScanSimulation::CompactHits(cloud, perLine);
    return hits.load();
}

// A hit's ray by its place: its line by the position along U, then its
// place in the line along -R.
bool RayBefore(const CORVAPt& a, const CORVAPt& b)
{
    if (std::fabs(a.y - b.y) > 1e-3f)
        return a.y < b.y;
    return a.x > b.x + 1e-3f;
}

struct Ratios {
    double whole = 0.0, rays = 0.0, cgal = 0.0;
};

Ratios Run(const CObjTriMesh& jaw, int processors, int rounds)
{
    orvena::bench::UseThreads(processors);
    float lo[3], hi[3];
    jaw.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    // Over the front teeth, where the arch runs along x.
    const float P[3] = {(lo[0] + hi[0]) / 2, hi[1] - 8.0f, hi[2]};
    std::vector<double> wholeRatios, rayRatios, cgalRatios;
    double best[6] = {1e30, 1e30, 1e30, 1e30, 1e30, 1e30};
    CObjPtCloud ours;
    std::vector<CORVAPt> embreeCloud, cgalCloud;
    int raysCast = 0;
    for (int round = 0; round < rounds; ++round) {
        // Ours: SetMeshes, then the scan.
        CIOScanSimulation sim;
        sim.m_fNoiseX = sim.m_fNoiseY = sim.m_fNoiseZ = 0.0f;
        CObjTriMesh copy(jaw);
        Clock::time_point t0 = Clock::now();
        sim.SetMeshes({&copy});
        const double set = Seconds(t0);
        t0 = Clock::now();
        if (sim.SimulateScan(P, kRight, kUp, ours) != 0)
            std::printf("  SimulateScan failed\n");
        const double scan = Seconds(t0);
        double embreeBuild = 0.0, embreeRays = 1e30, cgalBuild = 0.0, cgalRays = 1e30;
#ifdef ORVENA_HAVE_EMBREE
        {
            t0 = Clock::now();
            const orvena::bench::EmbreeRays embree(jaw);
            embreeBuild = Seconds(t0);
            t0 = Clock::now();
            PeerScan(jaw, sim, P, processors, embreeCloud,
                     [&](const float* o, const float* r, float* hit, int& t) { return embree.First(o, r, hit, t); });
            embreeRays = Seconds(t0);
        }
#endif
#ifdef ORVENA_HAVE_CGAL
        {
            t0 = Clock::now();
            const orvena::bench::CgalRays cgal(jaw);
            cgalBuild = Seconds(t0);
            t0 = Clock::now();
            PeerScan(jaw, sim, P, processors, cgalCloud,
                     [&](const float* o, const float* r, float* hit, int& t) { return cgal.First(o, r, hit, t); });
            cgalRays = Seconds(t0);
        }
#endif
        std::vector<CORVAPt> field;
        int perLine = 0;
        sim.LayOutRays(P, kRight, kUp, field, perLine);
        raysCast = static_cast<int>(field.size());
        wholeRatios.push_back((set + scan) / (embreeBuild + embreeRays));
        rayRatios.push_back(scan / embreeRays);
        cgalRatios.push_back((set + scan) / (cgalBuild + cgalRays));
        std::printf("  round %d: ours %.4f s, Embree %.4f s, CGAL %.4f s\n", round + 1, set + scan,
                    embreeBuild + embreeRays, cgalBuild + cgalRays);
        const double times[6] = {set, scan, embreeBuild, embreeRays, cgalBuild, cgalRays};
        for (int k = 0; k < 6; ++k)
            best[k] = std::min(best[k], times[k]);
    }
    std::printf("%d triangles, %d processor(s): %d rays, %d hits (best of %d rounds)\n", jaw.GetNumTriangles(),
                processors, raysCast, ours.GetNumPoints(), rounds);
    std::printf("  ours    SetMeshes %.3f s + rays %.4f s (%.2f M rays/s)\n", best[0], best[1],
                raysCast / best[1] / 1e6);
#ifdef ORVENA_HAVE_EMBREE
    std::printf("  Embree  scene %.3f s + rays %.4f s (%.2f M rays/s)\n", best[2], best[3], raysCast / best[3] / 1e6);
    orvena::bench::CompareHits("Embree", ours.m_vPoints, embreeCloud, RayBefore);
#else
    std::printf("  Embree not found\n");
#endif
#ifdef ORVENA_HAVE_CGAL
    std::printf("  CGAL    tree %.3f s + rays %.4f s (%.2f M rays/s)\n", best[4], best[5], raysCast / best[5] / 1e6);
    orvena::bench::CompareHits("CGAL", ours.m_vPoints, cgalCloud, RayBefore);
#else
    std::printf("  CGAL not found\n");
#endif
    Ratios r;
    r.whole = Median(wholeRatios);
    r.rays = Median(rayRatios);
    r.cgal = Median(cgalRatios);
    std::printf("  medians: ours / Embree = %.2f (rays only %.2f), ours / CGAL = %.2f\n", r.whole, r.rays, r.cgal);
    return r;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    std::printf("Intraoral scan simulation against Embree 3 and CGAL's AABB tree, %d rounds alternated\n",
                options.rounds);
    orvena::bench::PrintLoad("at start");
    {
        const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
        Run(jaw, 16, options.rounds);
    }
    if (!options.large)
        return 0;
    const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    Run(jaw, 1, options.rounds);
    const Ratios large = Run(jaw, 16, options.rounds);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("1.3 M jaw, 16 processors: ours / Embree = %.2f (goal <= 1), rays only %.2f, ours / CGAL = %.2f\n",
                large.whole, large.rays, large.cgal);
    orvena::bench::PrintLoad("at end");
    return 0;
}
