// The mesh difference of the wax-up commands (CWU_WaxUpDiff::SubtractMesh)
// on the 150 k-triangle synthetic jaw minus a copy of it sampled with another
// seed, moved by (0.02, -0.01, 0.03) mm and cut at the middle of its x range
// (0.1 mm, 45 degrees, parts of 1000),
// against CGAL 5.5's AABB tree answering closest_point_and_primitive for
// the centroid of every minuend triangle, with the same normal test, on one
// thread; ours runs on one thread (the goal's ratio) and on all. Both sides build their search structure inside the
// timing (our grid on a fresh copy of the subtrahend, the tree with its
// distance acceleration). Rounds alternate ours and the peer's; the median
// ratio and the load come last.
//
//   outofcore_waxup_bench [--rounds R]

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjTriMesh.h"
#include "scanners/outofcore/CWU_WaxUpDiff.h"
#include "support/SyntheticJaw.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kTriangles = 150000;
constexpr float kDistance = 0.1f;
constexpr float kAngleDeg = 45.0f;
constexpr int kMinimumSize = 1000;

CObjTriMesh MovedCopy()
{
    CObjTriMesh copy = orvena::test::MakeSyntheticJaw(kTriangles, 7u);
    for (CORVAPt& p : copy.m_vPoints) {
        p.x += 0.02f;
        p.y += -0.01f;
        p.z += 0.03f;
    }
    copy.ComputeBoundingBox();
    float box[6];
    copy.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float middle = 0.5f * (box[0] + box[1]);
    for (int i = 0; i < copy.GetNumTriangles(); ++i) {
        float c[3];
        copy.GetTriangleCenter(i, c);
        copy.m_vTriangles[i].tag = c[0] > middle ? -1 : 0;
    }
    CObjTriMesh half;
    copy.CopyWithoutDeletedTriangles(half);
    half.UpdateNormals(false);
    half.ComputeBoundingBox();
    return half;
}

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;

// The triangles of the minuend that the peer keeps.
int PeerKept(const CObjTriMesh& minuend, const CObjTriMesh& subtrahend, double& seconds)
{
    const float k = std::cos(kAngleDeg * std::numbers::pi_v<float> / 180.0f);
    const auto start = Clock::now();
    const std::vector<orvena::bench::aabb::Triangle> tris = orvena::bench::aabb::TriangleSoup(subtrahend);
    Tree tree(tris.begin(), tris.end());
    tree.build();
    tree.accelerate_distance_queries();
    int kept = 0;
    for (int i = 0; i < minuend.GetNumTriangles(); ++i) {
        float c[3], n[3];
        minuend.GetTriangleCenter(i, c);
        minuend.ComputeTriangleNormalAt(i, n);
        const Kernel::Point_3 q(c[0], c[1], c[2]);
        const auto hit = tree.closest_point_and_primitive(q);
        const Kernel::Vector_3 m = hit.second->supporting_plane().orthogonal_vector();
        const double len = std::sqrt(m.squared_length());
        const double dot = len > 0.0 ? (n[0] * m.x() + n[1] * m.y() + n[2] * m.z()) / len : -1.0;
        const bool near = CGAL::squared_distance(q, hit.first) < double(kDistance) * kDistance && dot >= k;
        kept += near ? 0 : 1;
    }
    seconds = Seconds(start);
    return kept;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    orvena::bench::PrintLoad("at start");
    const CObjTriMesh minuend = orvena::test::MakeSyntheticJaw(kTriangles, 1u);
    const CObjTriMesh subtrahend = MovedCopy();
    std::printf("minuend %d triangles, subtrahend %d triangles, d = %.2f mm, %.0f degrees\n", minuend.GetNumTriangles(),
                subtrahend.GetNumTriangles(), kDistance, kAngleDeg);

    const int allThreads = omp_get_max_threads();
    auto runOurs = [&](int threads, int round) {
        omp_set_num_threads(threads);
        CObjTriMesh a = minuend, b = subtrahend, result;
        const auto start = Clock::now();
        const int status = CWU_WaxUpDiff().SubtractMesh(a, b, result, kDistance, kAngleDeg * 3.1415927f / 180.0f,
                                                        kMinimumSize);
        const double seconds = Seconds(start);
        std::printf("round %d: SubtractMesh on %d threads %.3f s (status %d, %d triangles left)\n", round, threads,
                    seconds, status, result.GetNumTriangles());
        return seconds;
    };
    std::vector<double> ours, oursAll, peers, ratios;
    for (int round = 0; round < options.rounds; ++round) {
        const double our = runOurs(1, round);
        ours.push_back(our);
        oursAll.push_back(runOurs(allThreads, round));
#ifdef ORVENA_HAVE_CGAL
        double peer = 0.0;
        const int kept = PeerKept(minuend, subtrahend, peer);
        peers.push_back(peer);
        ratios.push_back(our / peer);
        std::printf("round %d: CGAL AABB closest_point %.3f s (%d triangles kept before the part filter)\n", round,
                    peer, kept);
#endif
    }
    std::printf("SubtractMesh median %.3f s on 1 thread, %.3f s on %d threads\n", orvena::bench::Median(ours),
                orvena::bench::Median(oursAll), allThreads);
#ifdef ORVENA_HAVE_CGAL
    std::printf("CGAL AABB closest_point median %.3f s\n", orvena::bench::Median(peers));
    std::printf("ratio SubtractMesh (1 thread) / CGAL AABB closest_point (median of rounds): %.3f (goal <= 0.5)\n",
                orvena::bench::Median(ratios));
#else
    std::printf("CGAL not found: no peer\n");
#endif
    orvena::bench::PrintLoad("at end");
    return 0;
}
