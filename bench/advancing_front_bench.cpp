// Advancing-front meshing of a cloud (CORVAMeshing::MeshCloud) on 1,000,000
// points sampled at random from the bumpy sphere, search radius 4 x the
// average point distance, maximum angle 120 degrees, without post-processing,
// against CGAL's advancing-front surface reconstruction on the same points in
// the same run. Our run starts without the cloud's search grid, so the grid
// build is timed too; it runs twice to show that one cloud gives one mesh.
//
// Prints seconds, triangles, border edges and the peak resident memory, and
// last the ratio of our time to CGAL's.
//
// Usage: advancing_front_bench [points (default 1000000)] [normals]
// With "normals" the point normals take part in the tests (threshold 0), as
// the meshing command sets it for a cloud with normals.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct Result {
    double seconds = 0.0;
    int status = 0;
    int triangles = 0;
    int vertices = 0;
    uint64_t checksum = 0;
};

Result RunOurs(CObjPtCloud& cloud, float radius, bool normals)
{
    cloud.DeleteSearchGrids();
    CORVAMeshing meshing;
    meshing.m_bUseNormals = normals ? 1 : 0;
    meshing.m_fNormalThreshold = 0.0f;
    CObjTriMesh mesh;
    const auto start = Clock::now();
    Result result;
    result.status = meshing.MeshCloud(cloud, radius, 120.0f * std::numbers::pi_v<float> / 180.0f, -1.0f, 0, mesh, 0, 1);
    result.seconds = Seconds(start);
    result.triangles = mesh.GetNumTriangles();
    result.vertices = mesh.GetNumPoints();
    // FNV-1a over the corners.
    uint64_t h = 1469598103934665603ull;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int32_t c : {t.i0, t.i1, t.i2}) {
            h ^= static_cast<uint32_t>(c);
            h *= 1099511628211ull;
        }
    result.checksum = h;
    return result;
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const bool normals = argc > 2 && std::string(argv[2]) == "normals";
    GetMonitor()->m_bLogging = false;

    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    CObjPtCloud cloud;
    CORVAMeshFunc().SampleSurfaceRandom(sphere, cloud, count);
    cloud.ComputeBoundingBox();
    cloud.ComputeAveragePointDistance();
    const float radius = 4.0f * cloud.m_fAvgPointDistance;
    std::printf("bumpy sphere cloud: %d points, average distance %.4f mm, radius %.4f mm, normals %s\n",
                cloud.GetNumPoints(), cloud.m_fAvgPointDistance, radius, normals ? "on" : "off");

    const Result first = RunOurs(cloud, radius, normals);
    std::printf("  ours (MeshCloud)    %8.3f s  %8d triangles  %8d vertices  status %d\n", first.seconds,
                first.triangles, first.vertices, first.status);
    const Result second = RunOurs(cloud, radius, normals);
    std::printf("  ours again          %8.3f s  (same mesh: %s, checksum %016llx)\n", second.seconds,
                second.checksum == first.checksum && second.triangles == first.triangles ? "yes" : "NO",
                static_cast<unsigned long long>(second.checksum));
    // The slower of the two runs counts.
    const double ours = std::max(first.seconds, second.seconds);
    std::printf("  peak memory after ours %.0f MB\n", orvena::bench::PeakMb());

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
    std::printf("ratio ours / CGAL: %.3f   (goal 0.5)\n", ours / peer);
#else
    std::printf("  peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
