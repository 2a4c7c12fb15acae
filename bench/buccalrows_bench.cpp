// Row features and strip segmentation of a buccal range image
// (CORVAJawAlignTools::FindRowFeatures and SegmentIntoStrips, step 4, 120°,
// end difference 10, six parts, as the jaw alignment runs them): the
// synthetic jaw with crowns seen from the cheek side as a 2,000 × 1,500 raster.
// Each call is one pass over the raster; the goal is 20 ms for both together.
//
// Prints per round the milliseconds of each call, their medians, the raster
// cells per second of the pair and the sizes found (the same every round),
// a fingerprint of the feature cloud and the parts (points, their order,
// tags and raster sizes; the same every round and for any thread count), and
// last the ratio of the median pair to the goal with the load average.
// No peer: nothing else segments a range image this way.
//
// Usage: buccalrows_bench [--rounds R (default 7)] [--threads T (default: the
// program's rule, which follows the load)]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "support/BuccalScans.h"

namespace {

// FNV-1a over the fields of every point (not the vtable pointer), in order.
void Hash(uint64_t& h, const void* data, size_t bytes)
{
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
}

void HashCloud(uint64_t& h, const CObjPtCloud& cloud)
{
    const int32_t count = cloud.GetNumPoints(), raster = cloud.m_nScanGridSize;
    Hash(h, &count, sizeof count);
    Hash(h, &raster, sizeof raster);
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float f[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        Hash(h, f, sizeof f);
        Hash(h, &p.colour, sizeof p.colour);
        Hash(h, &p.tag, sizeof p.tag);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    bool roundsGiven = false;
    for (int a = 1; a < argc; ++a)
        roundsGiven = roundsGiven || std::string(argv[a]) == "--rounds";
    for (size_t a = 0; a + 1 < options.others.size(); ++a)
        if (options.others[a] == "--threads")
            orvena::objects::SetMeshLoopThreadOverride(std::atoi(options.others[a + 1].c_str()));
    if (!roundsGiven)
        options.rounds = 7;
    GetMonitor()->m_bLogging = false;
    orvena::bench::PrintLoad("at start");

    constexpr double GoalMs = 20.0;
    const orvena::test::BuccalScanSize size = orvena::test::BenchBuccalScans;
    const orvena::bench::Clock::time_point built = orvena::bench::Clock::now();
    CObjTriMesh view = orvena::test::MakeBuccalView(size.jawTriangles, size.width, size.height);
    const double cells = static_cast<double>(size.width) * size.height;
    std::printf("buccal raster %d x %d: %d points, %d triangles (built in %.2f s)\n", size.width, size.height,
                view.GetNumPoints(), view.GetNumTriangles(), orvena::bench::Seconds(built));

    std::vector<double> features, strips, pair;
    uint64_t firstPrint = 0;
    bool samePrint = true;
    for (int round = 0; round < options.rounds; ++round) {
        CORVAJawAlignTools tools;
        CObjPtCloud cloud;
        std::vector<CObjPtCloud*> parts;
        const orvena::bench::Clock::time_point start = orvena::bench::Clock::now();
        tools.FindRowFeatures(view, 4, 2.0943952f, cloud);
        const double featureMs = 1e3 * orvena::bench::Seconds(start);
        const orvena::bench::Clock::time_point segment = orvena::bench::Clock::now();
        tools.SegmentIntoStrips(view, cloud, 10, 6, parts);
        const double stripMs = 1e3 * orvena::bench::Seconds(segment);
        features.push_back(featureMs);
        strips.push_back(stripMs);
        pair.push_back(featureMs + stripMs);
        std::printf("round %d: FindRowFeatures %.2f ms, SegmentIntoStrips %.2f ms; %d features, parts", round,
                    featureMs, stripMs, cloud.GetNumPoints());
        uint64_t print = 14695981039346656037ull;
        HashCloud(print, cloud);
        for (CObjPtCloud* part : parts) {
            std::printf(" %d", part->GetNumPoints());
            HashCloud(print, *part);
            delete part;
        }
        std::printf("; fingerprint %016llx\n", static_cast<unsigned long long>(print));
        firstPrint = round == 0 ? print : firstPrint;
        samePrint = samePrint && print == firstPrint;
    }
    const double featureMs = orvena::bench::Median(features), stripMs = orvena::bench::Median(strips);
    const double pairMs = orvena::bench::Median(pair);
    std::printf("median FindRowFeatures %.2f ms (%.3g cells/s), SegmentIntoStrips %.2f ms (%.3g cells/s)\n", featureMs,
                cells / (featureMs * 1e-3), stripMs, cells / (stripMs * 1e-3));
    std::printf("fingerprint %016llx%s\n", static_cast<unsigned long long>(firstPrint),
                samePrint ? "" : " (NOT THE SAME IN EVERY ROUND)");
    std::printf("median pair %.2f ms: %.3g cells/s\n", pairMs, cells / (pairMs * 1e-3));
    std::printf("ratio to the goal of %.0f ms (below 1 meets it): %.2f\n", GoalMs, pairMs / GoalMs);
    orvena::bench::PrintLoad("at end");
    return 0;
}
