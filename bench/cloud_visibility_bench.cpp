// SeparateVisiblePoints of 5,000,000 points around the 1.3 M-triangle jaw
// (uniform in its box widened by a quarter on every side), rays toward the
// eye along one fixed direction, the mesh grid built by the call, against
// CGAL's AABB tree (built, then do_intersect per ray in the same OpenMP loop
// on the same threads). Prints seconds, peak memory, how many answers differ
// (rays grazing an edge may), and last the ratio ours / CGAL (goal <= 1.0).
//
// Usage: cloud_visibility_bench [points (default 5000000)]

#include <omp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVACloudRay.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;
#endif

// Scatters tagged points around the jaw, lets our ray test and CGAL's tree each decide which of
// them the mesh hides, and compares the answers point by point. The tag given here is the point's
// index, and it is what links our two output clouds back to the input order. CGAL's answers are
// stored by that same index, so the tags have to come through the separation unchanged.
CObjPtCloud CloudAround(const CObjTriMesh& jaw, int count)
{
    float b[6];
    jaw.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    std::mt19937 rng(7u);
    CObjPtCloud cloud;
    cloud.ReservePoints(count);
    std::uniform_real_distribution<float> axis[3] =
        {std::uniform_real_distribution<float>(b[0] - 0.25f * (b[1] - b[0]), b[1] + 0.25f * (b[1] - b[0])),
         std::uniform_real_distribution<float>(b[2] - 0.25f * (b[3] - b[2]), b[3] + 0.25f * (b[3] - b[2])),
         std::uniform_real_distribution<float>(b[4] - 0.25f * (b[5] - b[4]), b[5] + 0.25f * (b[5] - b[4]))};
    for (int i = 0; i < count; ++i) {
        CORVAPt p;
        p.x = axis[0](rng);
        p.y = axis[1](rng);
        p.z = axis[2](rng);
        p.tag = i;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000000;
    GetMonitor()->m_bLogging = false;
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    const CObjPtCloud cloud = CloudAround(jaw, count);
    // Unit length: this is (1, 2, 3) divided by the square root of 14.
    const float direction[3] = {0.267261f, 0.534522f, 0.801784f};
    const int threads = omp_get_max_threads();
    std::printf("Visible points of %d points past a %d-triangle jaw, %d threads\n", count, jaw.GetNumTriangles(),
                threads);

    // Both are reset before the clock starts, so the timed call is not handed a ready grid or edge
    // length from the setup.
    jaw.DeleteMeshGrid();
    jaw.m_fAverageEdgeLength = -1.0f;
    CObjPtCloud visible, invisible;
    const Clock::time_point start = Clock::now();
    CORVACloudRay().SeparateVisiblePoints(cloud, visible, invisible, jaw, direction);
    const double ours = Seconds(start);
    std::printf("ours: %.3f s (grid included), %d visible, %d hidden, peak memory %.0f MB\n", ours,
                visible.GetNumPoints(), invisible.GetNumPoints(), orvena::bench::PeakMb());
#ifdef ORVENA_HAVE_CGAL
    // Converting the mesh stays outside CGAL's time; building the tree is inside it.
    const std::vector<orvena::bench::aabb::Triangle> triangles = orvena::bench::aabb::TriangleSoup(jaw);
    const Clock::time_point peerStart = Clock::now();
    Tree tree(triangles.begin(), triangles.end());
    tree.accelerate_distance_queries();
    const Kernel::Vector_3 d(direction[0], direction[1], direction[2]);
    const int n = cloud.GetNumPoints();
    // One byte per point, not vector<bool>: that packs several flags into one word, and threads
    // writing neighbouring points would race.
    std::vector<uint8_t> hidden(static_cast<size_t>(n));
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        // The ray starts at the point and has no far end, so a triangle at any distance along the
        // direction hides it. A yes or no is enough, so the nearest hit is not searched for.
        hidden[static_cast<size_t>(i)] = tree.do_intersect(Kernel::Ray_3(Kernel::Point_3(p.x, p.y, p.z), d)) ? 1 : 0;
    }
    const double peer = Seconds(peerStart);
    size_t peerHidden = 0;
    for (uint8_t h : hidden)
        peerHidden += h;
    // Points start as visible and only the tags in the invisible cloud set a flag: a hidden point
    // with tag 42 sets entry 42, wherever it stands in that cloud.
    std::vector<uint8_t> oursHidden(static_cast<size_t>(n), 0);
    for (const CORVAPt& p : invisible.m_vPoints)
        oursHidden[static_cast<size_t>(p.tag)] = 1;
    // Counted per point because equal totals can hide differences: one point hidden only by ours
    // and another only by CGAL leave the totals equal, yet count as 2 here.
    size_t differ = 0;
    for (int i = 0; i < n; ++i)
        differ += oursHidden[static_cast<size_t>(i)] != hidden[static_cast<size_t>(i)] ? 1 : 0;
    std::printf("CGAL AABB tree: %.3f s (tree included), %zu hidden; answers differing: %zu\n", peer, peerHidden,
                differ);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ours / CGAL = %.2f (goal <= 1.0)\n", ours / peer);
#else
    std::printf("CGAL not built in: no peer\n");
#endif
    return 0;
}
