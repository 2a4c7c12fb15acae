// Minimum-area closing of 200 holes of 10 to 298 border points in a wavy
// grid of about 146 k triangles: CTovak_MATriangulation::TriangulateBorders
// (largest-dihedral-then-area search over every triangle of the loop), on
// one thread and on all, against CGAL's PMP::triangulate_hole with its
// Delaunay search space off (the same exhaustive search), hole by hole, on
// the same mesh in the same process. Runs alternate ours / CGAL; medians,
// triangle counts and patch areas, the load average and the ratios last
// (goal: ours on all threads <= 0.5 x CGAL).
//
// Usage: crown_matri_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_MATriangulation.h"
#include "support/MeshShapes.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#include <iterator>

#include "CgalSupport.h"
#endif

namespace {

constexpr int kHoles = 200;
constexpr int kWidth = 640;   // squares per grid row
constexpr int kFillRows = 60;

// Holes w x 1 of 2 (w + 1) points, w from 4 to 148 in a fixed shuffle,
// packed in rows of the grid two squares apart.
CObjTriMesh MakeHoledGrid()
{
    std::vector<int> widths;
    for (int h = 0; h < kHoles; ++h)
        widths.push_back(4 + (h * 73) % 145);
    std::vector<std::array<int, 3>> holes;   // x, y, width
    int x = 1, y = 1;
    for (int w : widths) {
        if (x + w + 1 > kWidth) {
            x = 1;
            y += 3;
        }
        holes.push_back({x, y, w});
        x += w + 2;
    }
    // Whole rows below the holes bring the mesh to crown size.
    const int height = y + 3 + kFillRows;
    CObjTriMesh mesh = orvena::test::MakeGrid(kWidth, height);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= 0.1f;
        p.y *= 0.1f;
        p.z = 0.3f * std::sin(0.9f * p.x) * std::cos(0.7f * p.y) + 0.05f * std::sin(5.0f * p.x + 3.0f * p.y);
    }
    std::vector<char> cut(static_cast<size_t>(kWidth) * static_cast<size_t>(height), 0);
    for (const auto& h : holes)
        for (int i = 0; i < h[2]; ++i)
            cut[static_cast<size_t>(h[1]) * kWidth + static_cast<size_t>(h[0] + i)] = 1;
    std::vector<CORVAMeshTri> kept;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        if (!cut[t / 2])
            kept.push_back(mesh.m_vTriangles[t]);
    mesh.m_vTriangles = kept;
    mesh.DeleteMeshEdges();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

int Rounds(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return 3;
}

}   // namespace

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

int main(int argc, char** argv)
{
    const int rounds = Rounds(argc, argv);
    const CObjTriMesh mesh = MakeHoledGrid();
    std::printf("grid: %d triangles, %d points, %d holes\n", mesh.GetNumTriangles(), mesh.GetNumPoints(), kHoles);
    GetMonitor()->m_bLogging = false;
    const int all = omp_get_max_threads();

    auto runOurs = [&](int threads, double& area, int& added) {
        omp_set_num_threads(threads);
        CObjTriMesh source = mesh;
        CObjTriMesh target;
        const auto start = Clock::now();
        CTovak_MATriangulation tri;
        tri.TriangulateBorders(source, target, -1, 1);
        const double seconds = Seconds(start);
        GetMonitor()->m_bLogging = false;
        added = target.GetNumTriangles() - mesh.GetNumTriangles();
        area = 0.0;
        CORVAMathCore math;
        for (int t = mesh.GetNumTriangles(); t < target.GetNumTriangles(); ++t) {
            const CORVAMeshTri& tri = target.m_vTriangles[static_cast<size_t>(t)];
            area += math.ComputeTriangleArea(&target.m_vPoints[static_cast<size_t>(tri.i0)].x,
                                             &target.m_vPoints[static_cast<size_t>(tri.i1)].x,
                                             &target.m_vPoints[static_cast<size_t>(tri.i2)].x);
        }
        omp_set_num_threads(all);
        return seconds;
    };

#ifdef ORVENA_HAVE_CGAL
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SM = CGAL::Surface_mesh<K::Point_3>;
    const SM base = orvena::bench::ToSurfaceMesh<SM>(mesh);
    auto runCgal = [&](double& area, int& added) {
        SM sm = base;
        // One border halfedge per hole; the rim (the longest loop) stays open.
        std::vector<std::pair<int, SM::Halfedge_index>> loops;
        std::vector<char> seen(sm.number_of_halfedges(), 0);
        for (SM::Halfedge_index h : sm.halfedges()) {
            if (!sm.is_border(h) || seen[h.idx()])
                continue;
            int length = 0;
            for (SM::Halfedge_index g : CGAL::halfedges_around_face(h, sm)) {
                seen[g.idx()] = 1;
                ++length;
            }
            loops.emplace_back(length, h);
        }
        std::sort(loops.begin(), loops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        loops.pop_back();
        const size_t faces = sm.number_of_faces();
        std::vector<SM::Face_index> patch;
        const auto start = Clock::now();
        for (const auto& loop : loops)
            CGAL::Polygon_mesh_processing::triangulate_hole(sm, loop.second, std::back_inserter(patch),
                                                            CGAL::parameters::use_delaunay_triangulation(false)
                                                                .use_2d_constrained_delaunay_triangulation(false));
        const double seconds = Seconds(start);
        added = static_cast<int>(sm.number_of_faces() - faces);
        area = 0.0;
        for (SM::Face_index f : patch)
            area += CGAL::to_double(CGAL::Polygon_mesh_processing::face_area(f, sm));
        return seconds;
    };
#endif

    std::vector<double> oursAll, oursOne, peer;
    double areaAll = 0.0, areaOne = 0.0, areaPeer = 0.0;
    int addedAll = 0, addedOne = 0, addedPeer = 0;
    for (int r = 0; r < rounds; ++r) {
        oursAll.push_back(runOurs(all, areaAll, addedAll));
#ifdef ORVENA_HAVE_CGAL
        peer.push_back(runCgal(areaPeer, addedPeer));
#endif
        oursOne.push_back(runOurs(1, areaOne, addedOne));
    }
    std::printf("ours, %d threads: median %.3f s, %d triangles added, patch area %.3f mm2\n", all, Median(oursAll),
                addedAll, areaAll);
    std::printf("ours, 1 thread:   median %.3f s, %d triangles added, patch area %.3f mm2\n", Median(oursOne), addedOne,
                areaOne);
#ifdef ORVENA_HAVE_CGAL
    std::printf(
        "CGAL triangulate_hole (Delaunay off), 1 thread: median %.3f s, %d triangles added, patch area "
        "%.3f mm2\n",
        Median(peer), addedPeer, areaPeer);
    orvena::bench::PrintLoad("after the runs");
    std::printf("ratio ours/CGAL: 1 thread %.3f, %d threads %.3f (goal <= 0.5)\n", Median(oursOne) / Median(peer), all,
                Median(oursAll) / Median(peer));
#else
    orvena::bench::PrintLoad("after the runs");
    std::printf("CGAL not built in: no ratio\n");
#endif
    return 0;
}
