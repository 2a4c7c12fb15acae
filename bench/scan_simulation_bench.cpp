// The scan simulation (CORVAScanSimulation::SimulateScan, 800 x 600 rays
// with the default camera) looking down on the front teeth of the synthetic jaw of 300 k and
// 1.3 M triangles, on 1 and 16 processors, against CGAL's AABB tree
// answering first_intersection for the same rays in the same OpenMP loop
// (columns over the threads, static schedule), and Embree 3's rtcIntersect1
// in that loop beside it. Both peers keep the pixels as ours does: the depth
// test against the image plane and the angle test with the hit triangle's
// face normal (they report no edge or corner hits), one pixel buffer
// allocated before the loop, the cloud filled afterwards in pixel order.
// Each side's search structure is built once, outside the timed loop; the
// build times are printed beside it. The answers are checked: hits found by
// one side only, and hits more than 1 µm apart.
// Last line: our time over CGAL's on the 1.3 M jaw, 16 processors (goal at
// most 1).
//
//   scan_simulation_bench [--rounds R] [--no-large]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAScanSimulation.h"

#include "RayPeers.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kPi = 3.14159265358979f;

// The camera above the front of the arch, looking down -z with the rows
// along the arch (the window's 15 mm height spans the ridge's width), and
// the rays of its pixels as SimulateScan forms them.
struct Camera {
    float P[3], u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, d[3] = {0, 0, 1};
    float F[3], C[3], su[3], sv[3];
    int nx, ny;
    float minAngle, maxDepth;

    Camera(const CObjTriMesh& jaw, const CORVAScanSimulation& sim)
    {
        float box[6];
        jaw.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        P[0] = (box[0] + box[1]) / 2;
        P[1] = box[3] - 7.5f;
        P[2] = box[5];
        nx = sim.m_nXResolution;
        ny = sim.m_nYResolution;
        const float f = sim.GetFocalDistance();
        for (int a = 0; a < 3; ++a) {
            F[a] = P[a] + f * d[a];
            C[a] = P[a] - sim.m_fWidth / 2 * u[a] + sim.m_fHeight / 2 * v[a];
            su[a] = u[a] * (sim.m_fWidth / static_cast<float>(nx - 1));
            sv[a] = -v[a] * (sim.m_fHeight / static_cast<float>(ny - 1));
        }
        minAngle = sim.m_fHitAngle * 0.017453292f;
        maxDepth = sim.m_fMaxDepth;
    }
    void Ray(int i, int j, float* r) const
    {
        for (int a = 0; a < 3; ++a)
            r[a] = (C[a] + static_cast<float>(i) * su[a] + static_cast<float>(j) * sv[a]) - F[a];
        CORVAMathCore().Normalize(r[0], r[1], r[2]);
    }
    // The pixel of a first hit on a triangle with face normal n: kept or not.
    bool Keep(const float* hit, const float* r, const float* n, CORVAPt& pixel, int i, int j) const
    {
        const float depth = (hit[0] - C[0]) * d[0] + (hit[1] - C[1]) * d[1] + (hit[2] - C[2]) * d[2];
        if (std::fabs(depth) > maxDepth)
            return false;
        const float t = CORVAMathCore().AngleBetweenVectors(r, n);
        if (t < minAngle)
            return false;
        pixel.x = hit[0];
        pixel.y = hit[1];
        pixel.z = hit[2];
        pixel.nx = (2.0f * t - kPi) / kPi;
        pixel.tag = static_cast<int32_t>((static_cast<uint32_t>(j) << 16) | static_cast<uint32_t>(i));
        return true;
    }
};

// The peers' loop: `first(F, r, hit, triangle)` answers one ray.
template <class FirstHit>
void PeerScan(const CObjTriMesh& mesh, const Camera& cam, int threads, std::vector<CORVAPt>& cloud, FirstHit first)
{
    CORVAPt empty;
    empty.tag = -1;
    std::vector<CORVAPt> pixels(static_cast<size_t>(cam.nx) * static_cast<size_t>(cam.ny), empty);
    int64_t hits = 0;
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : hits)
    for (int i = 0; i < cam.nx; ++i)
        for (int j = 0; j < cam.ny; ++j) {
            float r[3], hit[3];
            cam.Ray(i, j, r);
            int triangle = -1;
            if (!first(cam.F, r, hit, triangle))
                continue;
            const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
            const float n[3] = {t.nx, t.ny, t.nz};
            hits += cam.Keep(hit, r, n, pixels[static_cast<size_t>(j) + static_cast<size_t>(i) * cam.ny], i, j);
        }
    cloud.clear();
    cloud.reserve(static_cast<size_t>(hits));
    for (const CORVAPt& p : pixels)
        if (p.tag != -1)
            cloud.push_back(p);
}

// Both clouds are in pixel order: column by column, rows top to bottom.
bool PixelBefore(const CORVAPt& a, const CORVAPt& b)
{
    auto key = [](const CORVAPt& p) {
        const uint32_t tag = static_cast<uint32_t>(p.tag);
        return static_cast<uint64_t>(tag & 0xFFFFu) << 16 | (tag >> 16);
    };
    return key(a) < key(b);
}

struct Figures {
    double ours = 1e30, cgal = 1e30, embree = 1e30;
};

Figures Run(const CObjTriMesh& jaw, int processors, int rounds)
{
    orvena::bench::UseThreads(processors);
    CORVAScanSimulation sim;
    Clock::time_point t0 = Clock::now();
    {
        CObjTriMesh copy(jaw);
        sim.SetMeshes({&copy});
    }
    const double setTime = Seconds(t0);
    const Camera cam(sim.GetMesh(), sim);
    const double rays = static_cast<double>(sim.GetNumRays());
    Figures f;
    CObjPtCloud cloud;
    for (int round = 0; round < rounds; ++round) {
        CObjPtCloud scan;
        t0 = Clock::now();
        const int result = sim.SimulateScan(cam.P, cam.u, cam.v, scan);
        f.ours = std::min(f.ours, Seconds(t0));
        if (result != 0)
            std::printf("  SimulateScan failed\n");
        cloud = scan;
    }
    std::printf("%d triangles, %d processor(s): %.0f rays, %d hits\n", jaw.GetNumTriangles(), processors, rays,
                cloud.GetNumPoints());
    std::printf("  ours    %.4f s (%.2f M rays/s), SetMeshes (grid, edges, normals) %.3f s\n", f.ours,
                rays / f.ours / 1e6, setTime);
    const CObjTriMesh& mesh = sim.GetMesh();
    std::vector<CORVAPt> peerCloud;
#ifdef ORVENA_HAVE_CGAL
    {
        t0 = Clock::now();
        const orvena::bench::CgalRays cgal(mesh);
        const double treeTime = Seconds(t0);
        auto first = [&](const float* o, const float* r, float* hit, int& triangle) {
            return cgal.First(o, r, hit, triangle);
        };
        for (int round = 0; round < rounds; ++round) {
            t0 = Clock::now();
            PeerScan(mesh, cam, processors, peerCloud, first);
            f.cgal = std::min(f.cgal, Seconds(t0));
        }
        std::printf("  CGAL    %.4f s (%.2f M rays/s), AABB tree %.3f s; ours / CGAL = %.2f\n", f.cgal,
                    rays / f.cgal / 1e6, treeTime, f.ours / f.cgal);
        orvena::bench::CompareHits("CGAL", cloud.m_vPoints, peerCloud, PixelBefore);
    }
#else
    std::printf("  CGAL not found\n");
#endif
#ifdef ORVENA_HAVE_EMBREE
    {
        t0 = Clock::now();
        const orvena::bench::EmbreeRays embree(mesh);
        const double buildTime = Seconds(t0);
        auto first = [&](const float* o, const float* r, float* hit, int& triangle) {
            return embree.First(o, r, hit, triangle);
        };
        for (int round = 0; round < rounds; ++round) {
            t0 = Clock::now();
            PeerScan(mesh, cam, processors, peerCloud, first);
            f.embree = std::min(f.embree, Seconds(t0));
        }
        std::printf("  Embree  %.4f s (%.2f M rays/s), BVH %.3f s; ours / Embree = %.2f\n", f.embree,
                    rays / f.embree / 1e6, buildTime, f.ours / f.embree);
        orvena::bench::CompareHits("Embree", cloud.m_vPoints, peerCloud, PixelBefore);
    }
#else
    std::printf("  Embree not found\n");
#endif
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    std::printf(
        "Scan simulation, 800 x 600 rays from above, against CGAL's AABB tree and Embree 3, best of %d rounds\n",
        options.rounds);
    {
        const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
        Run(jaw, 1, options.rounds);
        Run(jaw, 16, options.rounds);
    }
    if (!options.large)
        return 0;
    const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    Run(jaw, 1, options.rounds);
    const Figures large = Run(jaw, 16, options.rounds);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("1.3 M jaw, 16 processors: ours / CGAL = %.2f (goal <= 1)\n", large.ours / large.cgal);
    return 0;
}
