// Implicit-surface meshing of an unordered cloud (CORVAMeshPoints::
// MeshImplicitSurface, the command's defaults: Riemann radius 2.8, plane
// radius 3.5, projection radius 3.0 and cube size 1.2 x the average point
// distance, smoothing 0.5) on 500,000 points sampled at random from the bumpy
// sphere without their normals, on 1 thread and on 16, against CGAL's
// pca_estimate_normals + mst_orient_normals + Poisson surface reconstruction
// on the same points in the same run (the same work: normals, their
// orientation, a surface).
//
// Prints per run the seconds, triangles and the process's peak resident
// memory so far, whether 1 and 16 threads gave the same mesh, and last the
// ratio of our 16-thread time to CGAL's.
//
// Usage: implicit_meshing_bench [points (default 500000)] [phases]
// With "phases" the monitor log keeps the step times of our runs (its path
// is printed).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polyhedron_3.h>
#include <CGAL/compute_average_spacing.h>
#include <CGAL/mst_orient_normals.h>
#include <CGAL/pca_estimate_normals.h>
#include <CGAL/poisson_surface_reconstruction.h>
#include <CGAL/property_map.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct Result {
    double seconds = 0.0;
    int triangles = 0;
    int vertices = 0;
    int64_t borderEdges = 0;
    int parts = 0;
    uint64_t checksum = 1469598103934665603ull;
};

// Edges of one triangle only, and the parts joined through shared vertices
// (untimed).
void Inspect(const CObjTriMesh& mesh, Result& result)
{
    std::vector<uint64_t> edges;
    edges.reserve(3 * mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(t.Corner(k)), b = static_cast<uint32_t>(t.Corner((k + 1) % 3));
            edges.push_back((static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    for (size_t n = 0; n < edges.size();) {
        size_t m = n;
        while (m < edges.size() && edges[m] == edges[n])
            ++m;
        result.borderEdges += m - n == 1 ? 1 : 0;
        n = m;
    }
    std::vector<int32_t> parent(mesh.m_vPoints.size());
    for (size_t v = 0; v < parent.size(); ++v)
        parent[v] = static_cast<int32_t>(v);
    auto find = [&](int32_t v) {
        while (parent[static_cast<size_t>(v)] != v)
            v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        return v;
    };
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        parent[static_cast<size_t>(find(t.i1))] = find(t.i0);
        parent[static_cast<size_t>(find(t.i2))] = find(t.i0);
    }
    std::vector<uint8_t> root(parent.size(), 0);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        uint8_t& mark = root[static_cast<size_t>(find(t.i0))];
        result.parts += mark ? 0 : 1;
        mark = 1;
    }
}

Result RunOurs(CObjPtCloud& cloud, int threads)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    cloud.DeleteSearchGrids();
    const float d = cloud.m_fAvgPointDistance;
    CORVAMeshPoints mesher;
    CObjTriMesh mesh;
    const auto start = Clock::now();
    mesher.MeshImplicitSurface(cloud, mesh, 2.8f * d, 3.5f * d, 3.0f * d, 1.2f * d, 0.5f);
    Result result;
    result.seconds = Seconds(start);
    orvena::objects::SetMeshLoopThreadOverride(0);
    result.triangles = mesh.GetNumTriangles();
    result.vertices = mesh.GetNumPoints();
    Inspect(mesh, result);
    // FNV-1a over the corners: the same mesh in any run.
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int32_t c : {t.i0, t.i1, t.i2}) {
            result.checksum ^= static_cast<uint32_t>(c);
            result.checksum *= 1099511628211ull;
        }
    return result;
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 500000;
    const bool phases = argc > 2 && std::string(argv[2]) == "phases";
    GetMonitor()->m_bLogging = phases;
    if (phases)
        GetMonitor()->SetEcho(false);

    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    CObjPtCloud cloud;
    CORVAMeshFunc().SampleSurfaceRandom(sphere, cloud, count);
    for (CORVAPt& p : cloud.m_vPoints)
        p.nx = p.ny = p.nz = 0.0f;
    cloud.m_bHasNormals = 0;
    cloud.ComputeBoundingBox();
    cloud.ComputeAveragePointDistance();
    std::printf("bumpy sphere cloud: %d points without normals, average distance %.4f mm\n", cloud.GetNumPoints(),
                cloud.m_fAvgPointDistance);

    const Result one = RunOurs(cloud, 1);
    std::printf("  ours, 1 thread      %8.3f s  %8d triangles  %8d vertices  peak %.0f MB\n", one.seconds,
                one.triangles, one.vertices, orvena::bench::PeakMb());
    std::printf("  ours: %d parts, %lld border edges\n", one.parts, static_cast<long long>(one.borderEdges));
    const Result many = RunOurs(cloud, 16);
    std::printf("  ours, 16 threads    %8.3f s  %8d triangles  %8d vertices  peak %.0f MB  (same mesh: %s)\n",
                many.seconds, many.triangles, many.vertices, orvena::bench::PeakMb(),
                many.checksum == one.checksum && many.triangles == one.triangles ? "yes" : "NO");
    std::printf("  mesh checksum %016llx\n", static_cast<unsigned long long>(many.checksum));
    if (phases) {
        std::printf("  step times in %s\n", GetMonitor()->GetLogFilePath().c_str());
        GetMonitor()->m_bLogging = false;
    }

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using PointNormal = std::pair<Kernel::Point_3, Kernel::Vector_3>;
    using Polyhedron = CGAL::Polyhedron_3<Kernel>;
#ifdef ORVENA_HAVE_CGAL_TBB
    using PcaTag = CGAL::Parallel_tag;
#else
    using PcaTag = CGAL::Sequential_tag;
#endif
    std::vector<PointNormal> points;
    points.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        points.emplace_back(Kernel::Point_3(p.x, p.y, p.z), Kernel::Vector_3(0.0, 0.0, 0.0));
    const auto pointMap = CGAL::First_of_pair_property_map<PointNormal>();
    const auto normalMap = CGAL::Second_of_pair_property_map<PointNormal>();
    // The same neighbourhoods as ours: the plane radius and the Riemann
    // radius (CGAL also takes a neighbour count, which these radii keep
    // from binding).
    const double d = cloud.m_fAvgPointDistance;
    const unsigned int neighbours = 64;
    const auto start = Clock::now();
    CGAL::pca_estimate_normals<PcaTag>(points, neighbours,
                                       CGAL::parameters::point_map(pointMap).normal_map(normalMap).neighbor_radius(3.5 *
                                                                                                                   d));
    const double pcaSeconds = Seconds(start);
    const auto unoriented =
        CGAL::mst_orient_normals(points, neighbours,
                                 CGAL::parameters::point_map(pointMap).normal_map(normalMap).neighbor_radius(2.8 * d));
    points.erase(unoriented, points.end());
    const double mstSeconds = Seconds(start);
    const double spacing = CGAL::compute_average_spacing<PcaTag>(points, 6, CGAL::parameters::point_map(pointMap));
    Polyhedron output;
    const bool made = CGAL::poisson_surface_reconstruction_delaunay(points.begin(), points.end(), pointMap, normalMap,
                                                                    output, spacing);
    const double peer = Seconds(start);
    std::printf("  CGAL PCA + MST + Poisson %8.3f s  %8zu triangles  peak %.0f MB  (PCA %.3f s, MST %.3f s%s)\n", peer,
                static_cast<size_t>(output.size_of_facets()), orvena::bench::PeakMb(), pcaSeconds,
                mstSeconds - pcaSeconds, made ? "" : ", Poisson failed");
    std::printf("ratio ours (16 threads) / CGAL: %.3f   (1 thread / CGAL: %.3f)   goal <= 0.5\n", many.seconds / peer,
                one.seconds / peer);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
