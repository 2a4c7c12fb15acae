// CWU_FilterArtefacts::FilterCloudArtefacts (quadric steps on, the largest
// parts kept) on a merged-scan-like cloud of about 2 M points: the vertices
// of the synthetic jaw with their normals, jittered along them, every sixth
// point uncertain (tag 1), every sixtieth of those lifted off the surface,
// and a shell of loose outliers. The peer is Open3D's EstimateNormals at the
// filter's first radius (3 average point distances, radius search, no
// neighbour cap), alternated with ours in one process (A B A B ...); both
// start from a fresh copy and build their own search structures. Printed
// last: the median of the per-round ratios ours / Open3D and the load
// average.
//
// Arguments: [--rounds R] (default 3), [--points N] (default 2000000),
// [--threads N] (both sides on N threads; without it ours follow the
// program's rule and Open3D takes OpenMP's default).

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "scanners/outofcore/CWU_FilterArtefacts.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// A fixed linear congruential sequence in [0, 1): the same cloud each run.
class Sequence {
public:
    float Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 16777216.0f;
    }

private:
    uint32_t m_state = 2027u;
};

CObjPtCloud ScanLikeJawCloud(int points)
{
    CObjTriMesh jaw = orvena::bench::MakeJaw(2 * points + points / 50);
    jaw.ComputeVertexNormals();
    CObjPtCloud cloud;
    cloud.m_vPoints = jaw.m_vPoints;
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    const float avg = cloud.GetAveragePointDistance();
    Sequence random;
    size_t k = 0;
    for (CORVAPt& p : cloud.m_vPoints) {
        const bool uncertain = k % 6 == 0;
        const float shift = uncertain && k % 360 == 0 ? 4.0f * avg : (random.Next() - 0.5f) * 0.2f * avg;
        p.x += shift * p.nx;
        p.y += shift * p.ny;
        p.z += shift * p.nz;
        p.tag = uncertain ? 1 : 100;
        ++k;
    }
    float box[6];
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const size_t loose = cloud.m_vPoints.size() / 1000;
    for (size_t i = 0; i < loose; ++i) {
        CORVAPt p = cloud.m_vPoints[(i * 7919u) % cloud.m_vPoints.size()];
        const float lift = 3.0f + 3.0f * random.Next();
        p.x += lift * p.nx;
        p.y += lift * p.ny;
        p.z += lift * p.nz;
        cloud.m_vPoints.push_back(p);
    }
    cloud.m_fAvgPointDistance = -1.0f;
    cloud.ComputeBoundingBox();
    return cloud;
}

#ifdef ORVENA_HAVE_OPEN3D
// The peer's copy of the cloud: positions and the normals it starts from.
open3d::geometry::PointCloud PeerCloud(const CObjPtCloud& cloud)
{
    open3d::geometry::PointCloud peer;
    peer.points_.resize(cloud.m_vPoints.size());
    peer.normals_.resize(cloud.m_vPoints.size());
    std::transform(cloud.m_vPoints.begin(), cloud.m_vPoints.end(), peer.points_.begin(),
                   [](const CORVAPt& p) { return Eigen::Vector3d(p.x, p.y, p.z); });
    std::transform(cloud.m_vPoints.begin(), cloud.m_vPoints.end(), peer.normals_.begin(),
                   [](const CORVAPt& p) { return Eigen::Vector3d(p.nx, p.ny, p.nz); });
    return peer;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    int points = 2000000;
    int threads = 0;
    for (size_t i = 0; i + 1 < options.others.size(); ++i) {
        const std::string& option = options.others[i];
        const int value = std::atoi(options.others[i + 1].c_str());
        if (option == "--points")
            points = std::max(1000, value);
        if (option == "--threads")
            threads = std::max(1, value);
    }
    orvena::bench::PrintLoad("at start");
    if (threads > 0) {
        orvena::bench::UseThreads(threads);
        std::printf("threads: %d on both sides\n", threads);
    }
    CORVAApp app;
    app.m_Settings.m_WU.m_nQuadFilter = 1;
    app.m_Settings.m_WU.m_nSplitLimit = -1;

    const CObjPtCloud input = ScanLikeJawCloud(points);
    CObjPtCloud probe = input;
    const float avg = probe.GetAveragePointDistance();
    std::printf("cloud: %d points, average point distance %.5f mm, first radius %.5f mm\n", input.GetNumPoints(), avg,
                3.0 * avg);
#ifdef ORVENA_HAVE_OPEN3D
    const open3d::geometry::PointCloud peerSource = PeerCloud(input);
#endif

    std::vector<double> ratios;
    for (int round = 0; round < options.rounds; ++round) {
        CObjPtCloud source = input;
        CObjPtCloud filtered;
        CWU_FilterArtefacts filter;
        filter.m_pApp = &app;
        const Clock::time_point start = Clock::now();
        const int status = filter.FilterCloudArtefacts(source, filtered);
        const double ours = Seconds(start);
        std::printf("round %d: FilterCloudArtefacts %.3f s (%d -> %d points, status %d)\n", round, ours,
                    source.GetNumPoints(), filtered.GetNumPoints(), status);
#ifdef ORVENA_HAVE_OPEN3D
        open3d::geometry::PointCloud peer = peerSource;
        const Clock::time_point peerStart = Clock::now();
        peer.EstimateNormals(open3d::geometry::KDTreeSearchParamRadius(3.0 * static_cast<double>(avg)), true);
        const double theirs = Seconds(peerStart);
        std::printf("round %d: Open3D EstimateNormals %.3f s (%zu normals)\n", round, theirs, peer.normals_.size());
        if (theirs > 0.0)
            ratios.push_back(ours / theirs);
#endif
    }
#ifdef ORVENA_HAVE_OPEN3D
    std::printf("median ratio FilterCloudArtefacts / Open3D EstimateNormals: %.3f (goal <= 0.5)\n",
                orvena::bench::Median(ratios));
#else
    std::printf("Open3D not built in: no ratio\n");
#endif
    orvena::bench::PrintLoad("at end");
    return 0;
}
