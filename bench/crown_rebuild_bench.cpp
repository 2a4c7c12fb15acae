// CTovak_Tools::BuildShapeFromMesh on meshed crown stumps (M = 300 meridians,
// P = 100 and 300 rings: 59 k and 179 k triangles) at a spacing of 0.05 mm,
// against CGAL's Polygon_mesh_slicer cutting the same M meridian planes
// (through the apex, holding the axis and each margin point) with its AABB
// tree built once per run.
//
// Ours starts each run without the mesh grid, so its time includes the grid,
// the axis search, the sections and the resampling; CGAL's includes its
// surface-mesh copy's tree (built on the first plane), not the copy. Runs
// alternate ours, CGAL, ours, ...; the median of the per-pair ratios ours /
// CGAL is printed, then the load average. Goal: ratio <= 0.5.
//
// Takes an optional pair count (default 5).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

#ifdef ORVENA_HAVE_CGAL
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float Spacing = 0.05f;

struct Case {
    CObjPtCloud shape;
    CObjTriMesh mesh;
    CObjPtCloud border;
};

void MakeCase(Case& c, int rings)
{
    orvena::test::CrownShape crown;
    crown.marginTilt = 0.6f;
    orvena::test::MakeStumpShape(c.shape, 300, rings, crown);
    CTovak_Tools().MeshStump(c.shape, c.mesh, c.border);
}

double RunOurs(Case& c, int& points)
{
    c.mesh.DeleteMeshGrid();
    CObjPtCloud out;
    CTovak_Tools tools;
    const auto start = Clock::now();
    const int status = tools.BuildShapeFromMesh(c.mesh, c.border, out, Spacing);
    const double seconds = Seconds(start);
    points = status == 0 ? out.GetNumPoints() : -1;
    return seconds;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The planes of the meridians: through the apex, normal axis x (q - apex)
// with the upright axis the search keeps for these stumps.
std::vector<Kernel::Plane_3> MeridianPlanes(const Case& c)
{
    std::vector<Kernel::Plane_3> planes;
    const CORVAPt& apex = c.border.m_vPoints.front();
    for (size_t i = 1; i < c.border.m_vPoints.size(); ++i) {
        const CORVAPt& q = c.border.m_vPoints[i];
        const double dx = q.x - apex.x, dy = q.y - apex.y;
        // (0, 0, 1) x (dx, dy, dz) = (-dy, dx, 0)
        planes.emplace_back(Kernel::Point_3(apex.x, apex.y, apex.z), Kernel::Vector_3(-dy, dx, 0.0));
    }
    return planes;
}

double RunCgal(const SurfaceMesh& sm, const std::vector<Kernel::Plane_3>& planes, size_t& points)
{
    points = 0;
    const auto start = Clock::now();
    CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
    for (const Kernel::Plane_3& plane : planes) {
        std::vector<std::vector<Kernel::Point_3>> polylines;
        slicer(plane, std::back_inserter(polylines));
        for (const auto& line : polylines)
            points += line.size();
    }
    return Seconds(start);
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    ScopedLoggingOff quiet(GetMonitor());
    orvena::bench::PrintLoad("at start");
    for (const int rings : {100, 300}) {
        Case c;
        MakeCase(c, rings);
        std::printf("stump M = 300, P = %d: %d triangles, spacing %.2f mm\n", rings, c.mesh.GetNumTriangles(),
                    static_cast<double>(Spacing));
#ifdef ORVENA_HAVE_CGAL
        const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(c.mesh);
        const std::vector<Kernel::Plane_3> planes = MeridianPlanes(c);
#endif
        std::vector<double> ours, peer, ratios;
        for (int i = 0; i < pairs; ++i) {
            int points = 0;
            ours.push_back(RunOurs(c, points));
            if (i == 0)
                std::printf("  ours: %d shape points\n", points);
#ifdef ORVENA_HAVE_CGAL
            size_t cgalPoints = 0;
            peer.push_back(RunCgal(sm, planes, cgalPoints));
            if (i == 0)
                std::printf("  CGAL: %zu section points on %zu planes\n", cgalPoints, planes.size());
            ratios.push_back(ours.back() / peer.back());
#endif
        }
        std::printf("  ours median %.4f s\n", orvena::bench::Median(ours));
#ifdef ORVENA_HAVE_CGAL
        std::printf("  CGAL Polygon_mesh_slicer median %.4f s\n", orvena::bench::Median(peer));
        std::printf("  ratio ours / CGAL (median of pairs, goal <= 0.5): %.3f\n", orvena::bench::Median(ratios));
#else
        std::printf("  CGAL not found: no peer\n");
#endif
    }
    orvena::bench::PrintLoad("at end");
    return 0;
}
