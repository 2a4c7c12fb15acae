// Best-weight triangulation of one large hole border: a cap is cut out of the
// bumpy sphere (1,310,720 triangles) so that its border has about 1,108
// points, each carrying the normal of the triangle its edge belongs to, as
// the hole filling hands borders over. The border is filled with mode 7 on
// one thread and on all, then CGAL's triangulate_hole_polyline fills the
// same polyline in the same process (with its default parameters, which
// search only the triangles of the points' 3D Delaunay triangulation, and
// with the exhaustive search over all triangles, like ours). Times, patch areas, peak memory; the ratio our time /
// CGAL's time is printed last.
//
// Usage: border_triangulation_bench

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>

#include <iterator>
#endif

namespace {

constexpr int kTargetBorderPoints = 1108;

// The sphere without the triangles whose centroid direction lies within
// `cosLimit` of the cap axis; returns the longest border.
int CutCap(const CObjTriMesh& sphere, double cosLimit, CObjTriMesh& holed, CObjPtCloud& border)
{
    const double axis[3] = {0.36, 0.48, 0.8};
    holed = sphere;
    for (CORVAMeshTri& t : holed.m_vTriangles) {
        double c[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = holed.m_vPoints[static_cast<size_t>(t.Corner(k))];
            c[0] += p.x;
            c[1] += p.y;
            c[2] += p.z;
        }
        const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        t.tag = (c[0] * axis[0] + c[1] * axis[1] + c[2] * axis[2]) / len > cosLimit ? -1 : 0;
    }
    holed.PurgeDeletedTriangles();
    border.Clear();
    CORVAMeshBoundaries boundaries;
    if (boundaries.GetLongestBoundary(holed, border) != 0)
        return 0;
    return border.GetNumPoints();
}

}   // namespace

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

int main()
{
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    std::printf("bumpy sphere: %d triangles\n", sphere.GetNumTriangles());

    // Bisect the cap's opening angle until its border has about the target;
    // the count moves in steps, so the closest cut seen is kept.
    CObjTriMesh holed;
    CObjPtCloud border;
    double lo = 0.0, hi = 1.5, best = 0.0;   // angles in radians
    int bestMiss = kTargetBorderPoints;
    for (int step = 0; step < 40 && bestMiss > 0; ++step) {
        const double mid = 0.5 * (lo + hi);
        const int count = CutCap(sphere, std::cos(mid), holed, border);
        if (std::abs(count - kTargetBorderPoints) < bestMiss) {
            bestMiss = std::abs(count - kTargetBorderPoints);
            best = mid;
        }
        (count < kTargetBorderPoints ? lo : hi) = mid;
    }
    CutCap(sphere, std::cos(best), holed, border);
    const int n = border.GetNumPoints();
    for (CORVAPt& p : border.m_vPoints) {
        float normal[3];
        holed.ComputeTriangleNormalAt(p.tag / 3, normal);
        p.nx = normal[0];
        p.ny = normal[1];
        p.nz = normal[2];
    }
    std::printf("hole border: %d points (tables %.1f MB), peak so far %.1f MB\n", n,
                12.0 * n * (n - 1) / 2.0 / 1048576.0, PeakMb());

    // Every apex tried (no stride) shows what the stride costs in area.
    double ours = 0.0;
    for (const int threads : {1, 0, -1}) {
        orvena::objects::SetMeshLoopThreadOverride(threads < 0 ? 0 : threads);
        CORVAMWTriangulation mwt;
        if (threads < 0)
            mwt.SampleLimit = n + 1;
        CObjTriMesh patch;
        const auto start = Clock::now();
        const int rc = mwt.TriangulateBorder(border, patch, 7, nullptr);
        const double seconds = Seconds(start);
        orvena::objects::SetMeshLoopThreadOverride(0);
        const uint64_t fingerprint =
            orvena::bench::MeshFingerprint::Of(patch, orvena::bench::MeshFingerprint::AllPointValues |
                                                          orvena::bench::MeshFingerprint::TriangleNormal);
        std::printf("ours, %s: %.3f s, result %d, %d triangles, area %.2f mm2, peak %.1f MB, fingerprint %016llx\n",
                    threads == 1 ? "1 thread" : (threads == 0 ? "all threads" : "all threads, every apex"), seconds, rc,
                    patch.GetNumTriangles(), static_cast<double>(orvena::objects::ComputeSurfaceArea(patch)), PeakMb(),
                    static_cast<unsigned long long>(fingerprint));
        if (threads == 0)
            ours = seconds;
    }
    std::printf("(%d processors)\n", omp_get_num_procs());

#ifdef ORVENA_HAVE_CGAL
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::vector<K::Point_3> polyline;
    for (const CORVAPt& p : border.m_vPoints)
        polyline.emplace_back(p.x, p.y, p.z);
    auto area = [&](const std::vector<CGAL::Triple<int, int, int>>& patch) {
        double sum = 0.0;
        for (const auto& t : patch)
            sum += std::sqrt(
                CGAL::to_double(CGAL::squared_area(polyline[t.first], polyline[t.second], polyline[t.third])));
        return sum;
    };
    double peer = 0.0;
    for (const bool delaunay : {true, false}) {
        std::vector<CGAL::Triple<int, int, int>> patch;
        const auto start = Clock::now();
        if (delaunay)
            CGAL::Polygon_mesh_processing::triangulate_hole_polyline(polyline, std::back_inserter(patch));
        else
            CGAL::Polygon_mesh_processing::triangulate_hole_polyline(polyline, std::back_inserter(patch),
                                                                     CGAL::parameters::use_delaunay_triangulation(
                                                                         false));
        const double seconds = Seconds(start);
        std::printf("CGAL, %s: %.3f s, %zu triangles, area %.2f mm2, peak %.1f MB\n",
                    delaunay ? "default parameters" : "all triangles", seconds, patch.size(), area(patch), PeakMb());
        if (delaunay)
            peer = seconds;
    }
    std::printf("ratio our time (all threads) / CGAL time (default parameters): %.3f\n", ours / peer);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
