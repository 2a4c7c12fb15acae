// Local-Delaunay meshing of a cloud with normals (CORVAMeshingDelaunay) on
// 1,000,000 points sampled at random from the bumpy sphere, search radius 4 x
// the average point distance, on 1 thread and on 16, against CGAL's
// advancing-front surface reconstruction on the same points in the same run.
// Each of our runs starts without the cloud's search grid, so the grid build
// is timed too.
//
// Prints seconds, triangles and the peak resident memory, and last the ratio
// of our 16-thread time to CGAL's.
//
// Usage: cloud_meshing_bench [points (default 1000000)] [phases]
// With "phases" the monitor log keeps the phase times of our runs (its path
// is printed).

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshingDelaunay.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct Result {
    double seconds = 0.0;
    int triangles = 0;
    int vertices = 0;
    std::vector<int32_t> corners;

    // FNV-1a over the corners: compares runs in different processes (for
    // instance one under taskset).
    uint64_t Checksum() const
    {
        uint64_t h = 1469598103934665603ull;
        for (int32_t c : corners) {
            h ^= static_cast<uint32_t>(c);
            h *= 1099511628211ull;
        }
        return h;
    }
};

Result RunOurs(CObjPtCloud& cloud, float radius, int threads)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    cloud.DeleteSearchGrids();
    CORVAMeshingDelaunay meshing;
    CObjTriMesh mesh;
    const auto start = Clock::now();
    const int status = meshing.MeshCloudDelaunay(cloud, radius, mesh);
    Result result;
    result.seconds = Seconds(start);
    orvena::objects::SetMeshLoopThreadOverride(0);
    if (status != 0)
        std::printf("  meshing failed (%d)\n", status);
    result.triangles = mesh.GetNumTriangles();
    result.vertices = mesh.GetNumPoints();
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        result.corners.push_back(t.i0);
        result.corners.push_back(t.i1);
        result.corners.push_back(t.i2);
    }
    return result;
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const bool phases = argc > 2 && std::string(argv[2]) == "phases";
    GetMonitor()->m_bLogging = phases;
    if (phases)
        GetMonitor()->SetEcho(false);

    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    CObjPtCloud cloud;
    CORVAMeshFunc().SampleSurfaceRandom(sphere, cloud, count);
    cloud.ComputeBoundingBox();
    cloud.ComputeAveragePointDistance();
    const float radius = 4.0f * cloud.m_fAvgPointDistance;
    std::printf("bumpy sphere cloud: %d points with normals, average distance %.4f mm, radius %.4f mm\n",
                cloud.GetNumPoints(), cloud.m_fAvgPointDistance, radius);

    const Result one = RunOurs(cloud, radius, 1);
    std::printf("  ours, 1 thread      %8.3f s  %8d triangles  %8d vertices\n", one.seconds, one.triangles,
                one.vertices);
    const Result many = RunOurs(cloud, radius, 16);
    std::printf("  ours, 16 threads    %8.3f s  %8d triangles  %8d vertices  (same mesh as 1 thread: %s)\n",
                many.seconds, many.triangles, many.vertices, many.corners == one.corners ? "yes" : "NO");
    std::printf("  mesh checksum %016llx\n", static_cast<unsigned long long>(many.Checksum()));
    std::printf("  peak memory after ours %.0f MB\n", orvena::bench::PeakMb());
    if (phases) {
        std::printf("  phase times in %s\n", GetMonitor()->GetLogFilePath().c_str());
        GetMonitor()->m_bLogging = false;
    }

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::vector<Kernel::Point_3> points;
    points.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::array<std::size_t, 3>> facets;
    const auto start = Clock::now();
    CGAL::advancing_front_surface_reconstruction(points.begin(), points.end(), std::back_inserter(facets));
    const double peer = Seconds(start);
    std::printf("  CGAL advancing front %8.3f s  %8zu triangles\n", peer, facets.size());
    std::printf("  peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratio ours (16 threads) / CGAL: %.3f   (1 thread / CGAL: %.3f)\n", many.seconds / peer,
                one.seconds / peer);
#else
    std::printf("  peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
