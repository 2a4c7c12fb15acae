// The freeforming drag of the telescopic crown on the realistic 60 k molar:
// the region's weights collected once, then one MoveRegion per mouse move
// with 10 000 weighted vertices, each event timed (goal: p95 <= 16 ms). Peer:
// the same vertices placed by Eigen (start + weight x shift over the listed
// vertices) and the crown's vertex normals summed from Eigen cross products
// of every triangle (what any such step must at least cost), alternated with
// ours A B A B A B in one process; the median of the per-round ratios and the
// load average come last.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <Eigen/Geometry>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrownFreeform.h"
#include "support/TelescopicMolar.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int WeightedVertices = 10000;
constexpr int EventsPerRound = 200;

double TimedMs(auto&& f)
{
    const auto t0 = Clock::now();
    f();
    return 1000.0 * Seconds(t0);
}

// The drag vector of event i: a small loop of the mouse and back.
Eigen::Vector3f Shift(int i)
{
    const float a = 0.05f * static_cast<float>(i);
    return {0.8f * std::sin(a), 0.5f * std::cos(a) - 0.5f, 0.3f * std::sin(2.0f * a)};
}

std::vector<double> OurRound(CObjTriMesh& crown, const CObjPtCloud& weights)
{
    std::vector<double> ms;
    for (int i = 0; i < EventsPerRound; ++i) {
        const Eigen::Vector3f s = Shift(i);
        ms.push_back(TimedMs([&] { CCastTelCrownFreeform::MoveRegion(crown, weights, s.data()); }));
    }
    return ms;
}

std::vector<double> PeerRound(CObjTriMesh& crown, const CObjPtCloud& weights)
{
    std::vector<double> ms;
    const size_t n = crown.m_vPoints.size();
    std::vector<Eigen::Vector3f> sums(n);
    for (int i = 0; i < EventsPerRound; ++i) {
        const Eigen::Vector3f s = Shift(i);
        ms.push_back(TimedMs([&] {
            for (const CORVAPt& e : weights.m_vPoints) {
                const Eigen::Vector3f p = Eigen::Vector3f(e.x, e.y, e.z) + e.nx * s;
                CORVAPt& v = crown.m_vPoints[static_cast<size_t>(e.tag)];
                v.x = p.x();
                v.y = p.y();
                v.z = p.z();
            }
            std::fill(sums.begin(), sums.end(), Eigen::Vector3f::Zero());
            for (const CORVAMeshTri& t : crown.m_vTriangles) {
                const CORVAPt &a = crown.m_vPoints[t.i0], &b = crown.m_vPoints[t.i1], &c = crown.m_vPoints[t.i2];
                const Eigen::Vector3f pa(a.x, a.y, a.z);
                const Eigen::Vector3f normal =
                    (Eigen::Vector3f(b.x, b.y, b.z) - pa).cross(Eigen::Vector3f(c.x, c.y, c.z) - pa).normalized();
                sums[t.i0] += normal;
                sums[t.i1] += normal;
                sums[t.i2] += normal;
            }
            for (size_t k = 0; k < n; ++k) {
                const Eigen::Vector3f m = sums[k].normalized();
                crown.m_vPoints[k].nx = m.x();
                crown.m_vPoints[k].ny = m.y();
                crown.m_vPoints[k].nz = m.z();
            }
        }));
    }
    return ms;
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    CObjTriMesh crown = orvena::test::telescopic::MolarCrown(orvena::test::telescopic::Density::Realistic);
    crown.ComputeBoundingBox();
    // The buccal part grabbed in its middle; its list cut to the goal's size
    // (a longer list only costs more).
    float lo[3], hi[3];
    crown.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float hit[3] = {0.5f * (lo[0] + hi[0]), lo[1], 0.5f * (lo[2] + hi[2])};
    CObjPtCloud reference;
    CObjPtCloud weights;
    const auto t0 = Clock::now();
    CCastTelCrownFreeform::CollectRegionWeights(crown, CCastTelCrownFreeform::Mode::Parts, 2, hit, reference, weights);
    const double collectMs = 1000.0 * Seconds(t0);
    const int collected = weights.GetNumPoints();
    // The complete crown against its cervical rim as the seam.
    CObjPtCloud seam, all;
    for (const CORVAPt& p : crown.m_vPoints)
        if (p.z < lo[2] + 0.05f)
            seam.AddPoint(p);
    const auto t1 = Clock::now();
    CCastTelCrownFreeform::PrepareReferenceCloud(seam);
    CCastTelCrownFreeform::CollectRegionWeights(crown, CCastTelCrownFreeform::Mode::Complete, 0, hit, seam, all);
    const double completeMs = 1000.0 * Seconds(t1);
    if (collected > WeightedVertices)
        weights.m_vPoints.resize(WeightedVertices);
    std::printf("crown: %d vertices, %d triangles; %d OpenMP threads\n", crown.GetNumPoints(), crown.GetNumTriangles(),
                omp_get_max_threads());
    std::printf("buccal part: %d weighted vertices collected in %.3f ms, %d dragged\n", collected, collectMs,
                weights.GetNumPoints());
    std::printf("complete crown: %d weighted vertices against %d seam points collected in %.3f ms\n",
                all.GetNumPoints(), seam.GetNumPoints(), completeMs);

    std::vector<double> ours, peers, ratios;
    for (int round = 0; round < 3; ++round) {
        const std::vector<double> a = OurRound(crown, weights);
        const std::vector<double> b = PeerRound(crown, weights);
        ours.insert(ours.end(), a.begin(), a.end());
        peers.insert(peers.end(), b.begin(), b.end());
        const double ma = orvena::bench::Median(a), mb = orvena::bench::Median(b);
        ratios.push_back(ma / mb);
        std::printf("round %d: MoveRegion median %.3f ms, Eigen move and normals median %.3f ms\n", round, ma, mb);
    }
    const auto our = orvena::bench::SummariseEvents(ours), peer = orvena::bench::SummariseEvents(peers);
    std::printf("MoveRegion ms: median %.3f p95 %.3f max %.3f (%zu events)\n", our.median, our.p95, our.max,
                ours.size());
    std::printf("Eigen move and normals ms: median %.3f p95 %.3f max %.3f\n", peer.median, peer.p95, peer.max);
    std::printf("ratios:\n");
    std::printf("  MoveRegion / Eigen move and normals, median of 3 rounds: %.3f (for information)\n",
                orvena::bench::Median(ratios));
    std::printf("  MoveRegion p95 / 16 ms: %.3f (goal <= 1)\n", our.p95 / 16.0);
    orvena::bench::PrintLoad("at end");
    return 0;
}
