// Merging of two intraoral scans (CORVAIntraOralFunc::MergeScans): the two
// overlapping partial scans of the synthetic jaw with crowns at about 150 k
// triangles each, placed where they lie on the jaw, matched, merged into one
// cloud, meshed again and oriented by the vote.
//
// Prints the seconds of each stage (matching, merging, meshing, vote) of
// every round, their medians, the result's size and fingerprint (the same
// at any thread count), and last the median total with the load average. No
// peer: nothing else does this same chain.
//
// Usage: mergescans_bench [--rounds R (default 3)]

#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "support/IntraoralScans.h"

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    orvena::bench::PrintLoad("at start");

    orvena::test::IntraoralScanPair scans = orvena::test::MakeIntraoralScans(orvena::test::BenchScans);
    std::printf("partial scans: %d + %d points, %d + %d triangles\n", scans.first.GetNumPoints(),
                scans.second.GetNumPoints(), scans.first.GetNumTriangles(), scans.second.GetNumTriangles());

    std::vector<double> matching, merging, meshing, vote, total;
    int points = 0, triangles = 0;
    uint64_t fingerprint = 0;
    for (int round = 0; round < options.rounds; ++round) {
        CORVAIntraOralFunc func;
        CObjTriMesh result;
        const orvena::bench::Clock::time_point start = orvena::bench::Clock::now();
        const int rc = func.MergeScans({&scans.first, &scans.second}, result);
        const double seconds = orvena::bench::Seconds(start);
        if (rc != 0) {
            std::printf("round %d: the merge failed (%d)\n", round + 1, rc);
            return 1;
        }
        const CORVAIntraOralFunc::MergeStageTimes& t = func.m_MergeTimes;
        std::printf("round %d: matching %.3f s, merging %.3f s, meshing %.3f s, vote %.3f s, total %.3f s\n", round + 1,
                    t.matching, t.merging, t.meshing, t.vote, seconds);
        matching.push_back(t.matching);
        merging.push_back(t.merging);
        meshing.push_back(t.meshing);
        vote.push_back(t.vote);
        total.push_back(seconds);
        points = result.GetNumPoints();
        triangles = result.GetNumTriangles();
        fingerprint = orvena::test::MeshFingerprint::Of(result);
    }
    std::printf("merged mesh: %d points, %d triangles, fingerprint %016llx, peak memory %.0f MB\n", points, triangles,
                static_cast<unsigned long long>(fingerprint), orvena::bench::PeakMb());
    std::printf("median: matching %.3f s, merging %.3f s, meshing %.3f s, vote %.3f s\n",
                orvena::bench::Median(matching), orvena::bench::Median(merging), orvena::bench::Median(meshing),
                orvena::bench::Median(vote));
    std::printf("MergeScans total %.3f s (median of %d), load average %.2f\n", orvena::bench::Median(total),
                options.rounds, orvena::bench::LoadAverage());
    return 0;
}
