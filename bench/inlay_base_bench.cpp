// The base of an inlay cavity on a scan of about 1,000,000 points: the tests'
// cavity block (10 x 8 mm, floor 1.5 mm deep) sampled 0.009 mm apart.
//
// Ours: CORVAPLInlayTools::FindBaseOfCloud with the callers' factor (-1):
// the space sampling (radius 2.5 x the average point distance, neighbourhood
// means), the 7 x 7 seeded plane regions on the samples with normals
// estimated as they grow, the smoothing of the region's heights, its border
// and the smoothed curve. The stages are timed by running the steps alone on
// the same input; the whole call is timed on a fresh copy.
//
// Peer: CGAL's Region_growing on the same samples with K_neighbor_query (k
// the mean number of samples within our neighbour radius of 3.5 x their
// average distance) and Least_squares_plane_fit_region with our growth's
// distance limit (10 x that distance), angle limit (25 degrees) and smallest
// region (100 points), after pca_estimate_normals with the same k (timed:
// ours estimates its normals inside the timed call too); all samples are
// segmented, and the region with the most points below 1 mm under the top
// is taken as the floor.
//
// Also FindBaseOfMesh on the cavity as a mesh of about 300,000 triangles
// (no peer).
//
// Prints the stage times, region sizes, peak memory and the ratio last.
//
// Usage: inlay_base_bench [--rounds R]   (best of R runs, 3 without it)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLInlayTools.h"
#include "support/CavityShapes.h"

#if defined(ORVENA_HAVE_CGAL) && defined(ORVENA_NO_REGION_PEER)
#undef ORVENA_HAVE_CGAL
#endif
#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_point_set.h>
#include <CGAL/pca_estimate_normals.h>
#include <CGAL/property_map.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kStep = 0.009f;
constexpr float kSampleFactor = 2.5f;
constexpr float kAngleDegrees = 25.0f;
constexpr int kMinRegion = 100;

struct Ours {
    double seconds = 0.0;
    int result = 0, curvePoints = 0;
    float point[3] = {0, 0, 0}, direction[3] = {0, 0, 0};
};

Ours RunOurs(const CObjPtCloud& scan)
{
    CObjPtCloud cloud(scan);
    cloud.DeleteSearchGrids();
    CORVAPLInlayTools tools;
    CObjPtCloud curve;
    Ours run;
    const auto start = Clock::now();
    run.result = tools.FindBaseOfCloud(cloud, curve, run.point, run.direction, -1.0f);
    run.seconds = Seconds(start);
    run.curvePoints = curve.GetNumPoints();
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using PointWithNormal = std::pair<Kernel::Point_3, Kernel::Vector_3>;
using Input = std::vector<PointWithNormal>;
using PointMap = CGAL::First_of_pair_property_map<PointWithNormal>;
using NormalMap = CGAL::Second_of_pair_property_map<PointWithNormal>;
namespace RG = CGAL::Shape_detection::Point_set;

struct Peer {
    double normalSeconds = 0.0, growSeconds = 0.0;
    int regions = 0, floorPoints = 0;
};

Peer RunCgal(const CObjPtCloud& samples, int k, double distance, double top)
{
    Peer run;
    Input input;
    input.reserve(samples.m_vPoints.size());
    for (const CORVAPt& p : samples.m_vPoints)
        input.push_back({Kernel::Point_3(p.x, p.y, p.z), Kernel::Vector_3(0, 0, 0)});
    auto start = Clock::now();
    CGAL::pca_estimate_normals<CGAL::Sequential_tag>(input, static_cast<unsigned>(k),
                                                     CGAL::parameters::point_map(PointMap()).normal_map(NormalMap()));
    run.normalSeconds = Seconds(start);
    start = Clock::now();
    RG::K_neighbor_query<Kernel, Input, PointMap> query(input, static_cast<std::size_t>(k));
    RG::Least_squares_plane_fit_region<Kernel, Input, PointMap, NormalMap> region(input, distance, kAngleDegrees,
                                                                                  kMinRegion);
    CGAL::Shape_detection::Region_growing<Input, decltype(query), decltype(region)> growing(input, query, region);
    std::vector<std::vector<std::size_t>> regions;
    growing.detect(std::back_inserter(regions));
    run.growSeconds = Seconds(start);
    run.regions = static_cast<int>(regions.size());
    for (const auto& r : regions) {
        bool below = true;
        for (std::size_t i : r)
            below = below && input[i].first.z() <= top;
        if (below && static_cast<int>(r.size()) > run.floorPoints)
            run.floorPoints = static_cast<int>(r.size());
    }
    return run;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const orvena::test::CavityShape shape;
    CObjPtCloud scan = orvena::test::MakeCavityCloud(shape, kStep);
    scan.ComputeBoundingBox();
    scan.ComputeAveragePointDistance();
    scan.DeleteSearchGrids();
    const float a = scan.m_fAvgPointDistance;
    std::printf("scan: %d points, average distance %.4f mm\n", scan.GetNumPoints(), a);

    // The stages alone, on their own copies.
    CObjPtCloud samples;
    double sampleSeconds = 0.0;
    {
        CObjPtCloud cloud(scan);
        cloud.DeleteSearchGrids();
        CORVAPtCloudFunc cloudFunc;
        const auto start = Clock::now();
        cloudFunc.SpaceSample(cloud, samples, a * kSampleFactor, CORVAPtCloudFunc::PositionMean, 0);
        sampleSeconds = Seconds(start);
    }
    samples.ComputeBoundingBox();
    samples.ComputeAveragePointDistance();
    const float sa = samples.m_fAvgPointDistance;
    double regionSeconds = 1e30;
    int regionPoints = 0;
    for (int round = 0; round < options.rounds; ++round) {
        CObjPtCloud work(samples);
        work.DeleteSearchGrids();
        CORVAPLInlayTools tools;
        CObjPtCloud region;
        float point[3], direction[3];
        const auto start = Clock::now();
        const int result = tools.FindBaseRegionInCloud(work, region, point, direction);
        const double seconds = Seconds(start);
        if (seconds < regionSeconds)
            regionSeconds = seconds;
        regionPoints = result == 0 ? region.GetNumPoints() : -1;
    }
    Ours ours = RunOurs(scan);
    for (int round = 1; round < options.rounds; ++round) {
        const Ours again = RunOurs(scan);
        if (again.seconds < ours.seconds)
            ours = again;
    }
    const double peakOurs = orvena::bench::PeakMb();
    std::printf("samples: %d, average distance %.4f mm\n", samples.GetNumPoints(), sa);
    std::printf("ours space sampling         %8.3f s\n", sampleSeconds);
    std::printf("ours base region (49 seeds) %8.3f s  region %d points\n", regionSeconds, regionPoints);
    std::printf(
        "ours FindBaseOfCloud        %8.3f s  result %d  curve %d points  base (%.3f %.3f %.3f) dir (%.4f "
        "%.4f %.4f)\n",
        ours.seconds, ours.result, ours.curvePoints, ours.point[0], ours.point[1], ours.point[2], ours.direction[0],
        ours.direction[1], ours.direction[2]);
    std::printf("ours border and curve       %8.3f s (the rest of the call)\n",
                ours.seconds - sampleSeconds - regionSeconds);
    {
        CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.0231f);
        double best = 1e30;
        int result = -1, points = 0;
        for (int round = 0; round < options.rounds; ++round) {
            CObjTriMesh work(mesh);
            CORVAPLInlayTools tools;
            CObjPtCloud curve;
            float point[3], direction[3];
            const auto start = Clock::now();
            result = tools.FindBaseOfMesh(work, curve, point, direction, -1.0f);
            best = std::min(best, Seconds(start));
            points = curve.GetNumPoints();
        }
        std::printf("ours FindBaseOfMesh         %8.3f s  result %d  curve %d points  (%d triangles)\n", best, result,
                    points, mesh.GetNumTriangles());
    }
    std::printf("peak memory after ours      %8.1f MB\n", peakOurs);

#ifdef ORVENA_HAVE_CGAL
    // k: the mean number of samples within the neighbour radius.
    long long within = 0;
    {
        CORVACloudGrid* grid = samples.GetCloudGrid(3.0f * sa);
        std::vector<CORVAPt*> around;
        for (const CORVAPt& p : samples.m_vPoints) {
            around.clear();
            grid->GetPointsInRadius(p.x, p.y, p.z, around, 3.5f * sa);
            within += static_cast<long long>(around.size());
        }
    }
    const int k = static_cast<int>(std::lround(static_cast<double>(within) / samples.GetNumPoints()));
    float xmin, xmax, ymin, ymax, zmin, zmax;
    samples.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    Peer peer = RunCgal(samples, k, 10.0 * sa, zmax - 1.0);
    for (int round = 1; round < options.rounds; ++round) {
        const Peer again = RunCgal(samples, k, 10.0 * sa, zmax - 1.0);
        if (again.normalSeconds + again.growSeconds < peer.normalSeconds + peer.growSeconds)
            peer = again;
    }
    const double peerSeconds = peer.normalSeconds + peer.growSeconds;
    std::printf("CGAL k %d: normals %.3f s, region growing %.3f s, %d regions, floor %d points\n", k,
                peer.normalSeconds, peer.growSeconds, peer.regions, peer.floorPoints);
    std::printf("peak memory after CGAL      %8.1f MB\n", orvena::bench::PeakMb());
    std::printf("ratio base region ours / CGAL normals and Region_growing (goal <= 1.0): %.3f\n",
                regionSeconds / peerSeconds);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
