// Delaunay edge flipping (CORVADelaunay::FlipToDelaunay, smallest-angle
// criterion, the mesh as its own target as the Booleans call it) on
//  - a planar 300 k-triangle mesh: a 388 x 388 point grid, inner points
//    jittered by up to 0.3 of the spacing (no triangle turns over), every cell split along a random
//    diagonal;
//  - the synthetic 300 k-triangle jaw with a random fifth of its edges
//    swapped beforehand (only our side: the peer has no surface flipper).
// Peer in the same run: CGAL 5.5 Delaunay_triangulation_2 (exact predicates)
// of the planar mesh's points, inserted as a range (spatially sorted). The
// peer builds from the points alone while we repair a given triangulation;
// both end with the same unique triangulation, which the run checks by
// counting the edges on which they differ. Best of the repeats; prints
// seconds, flips, peak memory and the ratio our time / CGAL's time last.
//
// Usage: delaunay_bench [repeats (default 3)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "mesh/repair/CORVADelaunay.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVARandom.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kGrid = 388;   // 2 x 387² = 299,538 triangles

CObjTriMesh MakePlanar()
{
    CORVARandom::SeedGenerator(2026u);
    const auto unit = [] { return CORVARandom::NextRaw() / static_cast<float>(CORVARandom::RawMax) * 2.0f - 1.0f; };
    CObjTriMesh mesh;
    mesh.ReserveTrianglesAndPoints(2 * (kGrid - 1) * (kGrid - 1), kGrid * kGrid);
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const bool inner = i > 0 && j > 0 && i < kGrid - 1 && j < kGrid - 1;
            CORVAPt p;
            p.x = static_cast<float>(i) + (inner ? 0.3f * unit() : 0.0f);
            p.y = static_cast<float>(j) + (inner ? 0.3f * unit() : 0.0f);
            mesh.m_vPoints.push_back(p);
        }
    for (int j = 0; j + 1 < kGrid; ++j)
        for (int i = 0; i + 1 < kGrid; ++i) {
            const int a = j * kGrid + i, b = a + 1, c = a + kGrid, d = c + 1;
            if (CORVARandom::NextRaw() % 2) {
                mesh.m_vTriangles.emplace_back(a, b, d);
                mesh.m_vTriangles.emplace_back(a, d, c);
            } else {
                mesh.m_vTriangles.emplace_back(a, b, c);
                mesh.m_vTriangles.emplace_back(b, d, c);
            }
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjTriMesh MakeScrambledJaw()
{
    CObjTriMesh jaw = orvena::bench::MakeJaw();
    CORVAHalfEdgeStructure he;
    he.BuildFromMesh(jaw);
    CORVARandom::SeedGenerator(77u);
    for (int i = 0; i < he.GetNumHalfEdges(); ++i) {
        CHalfEdge* h = he.GetHalfEdge(i);
        if (h->opposite && h->opposite > h && CORVARandom::NextRaw() % 5 == 0)
            he.FlipEdge(h);
    }
    CObjTriMesh out;
    he.WriteToMesh(out);
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return out;
}

using Edge = std::pair<int, int>;

std::set<Edge> EdgesByPosition(const CObjTriMesh& mesh, const std::vector<int>& pointId)
{
    std::set<Edge> edges;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const int c[3] = {pointId[t.i0], pointId[t.i1], pointId[t.i2]};
        for (int k = 0; k < 3; ++k)
            edges.insert(std::minmax(c[k], c[(k + 1) % 3]));
    }
    return edges;
}

struct Run {
    double seconds = 1e30;
    int flips = 0;
    CObjTriMesh result;
};

Run TimeOurs(const CObjTriMesh& input, int repeats)
{
    Run best;
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh mesh = input;
        CORVADelaunay delaunay;
        delaunay.m_pMonitor = nullptr;
        const auto t0 = Clock::now();
        const int flips = delaunay.FlipToDelaunay(mesh, 0, mesh);
        const double s = Seconds(t0);
        if (s < best.seconds) {
            best.seconds = s;
            best.flips = flips;
            best.result = std::move(mesh);
        }
    }
    return best;
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh planar = MakePlanar();
    const CObjTriMesh jaw = MakeScrambledJaw();
    std::printf("planar: %d points, %d triangles; jaw: %d points, %d triangles\n", planar.GetNumPoints(),
                planar.GetNumTriangles(), jaw.GetNumPoints(), jaw.GetNumTriangles());

    orvena::objects::SetMeshLoopThreadOverride(1);
    const Run planarOne = TimeOurs(planar, repeats);
    const Run jawOne = TimeOurs(jaw, repeats);
    orvena::objects::SetMeshLoopThreadOverride(0);
    const Run planarAll = TimeOurs(planar, repeats);
    const Run jawAll = TimeOurs(jaw, repeats);
    std::printf("%-28s %10s %10s %10s\n", "case", "1 thread", "all", "flips");
    std::printf("%-28s %9.3fs %9.3fs %10d\n", "planar 300k, ours", planarOne.seconds, planarAll.seconds,
                planarAll.flips);
    std::printf("%-28s %9.3fs %9.3fs %10d\n", "jaw 300k (a fifth swapped)", jawOne.seconds, jawAll.seconds,
                jawAll.flips);
    CORVADelaunay check;
    CObjTriMesh again = planarAll.result;
    std::printf("illegal edges left (planar, a second pass flips): %d\n", check.FlipToDelaunay(again, 0, again));

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb>;
    using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, Tds>;
    std::vector<std::pair<Kernel::Point_2, int>> points;
    points.reserve(planar.m_vPoints.size());
    for (int v = 0; v < planar.GetNumPoints(); ++v)
        points.emplace_back(Kernel::Point_2(planar.m_vPoints[v].x, planar.m_vPoints[v].y), v);
    double cgal = 1e30;
    std::set<Edge> cgalEdges;
    size_t cgalFaces = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = Clock::now();
        Delaunay dt(points.begin(), points.end());
        const double s = Seconds(t0);
        if (s < cgal) {
            cgal = s;
            cgalFaces = dt.number_of_faces();
            cgalEdges.clear();
            for (auto e = dt.finite_edges_begin(); e != dt.finite_edges_end(); ++e) {
                const int a = e->first->vertex(Delaunay::cw(e->second))->info();
                const int b = e->first->vertex(Delaunay::ccw(e->second))->info();
                cgalEdges.insert(std::minmax(a, b));
            }
        }
    }
    // Our result renumbers the points; map them back by position.
    std::vector<int> pointId(static_cast<size_t>(planarAll.result.GetNumPoints()));
    {
        std::vector<std::pair<std::pair<float, float>, int>> byPosition;
        for (int v = 0; v < planar.GetNumPoints(); ++v)
            byPosition.push_back({{planar.m_vPoints[v].x, planar.m_vPoints[v].y}, v});
        std::sort(byPosition.begin(), byPosition.end());
        for (int v = 0; v < planarAll.result.GetNumPoints(); ++v) {
            const std::pair<float, float> key{planarAll.result.m_vPoints[v].x, planarAll.result.m_vPoints[v].y};
            auto it = std::lower_bound(byPosition.begin(), byPosition.end(), std::make_pair(key, -1));
            pointId[v] = it != byPosition.end() && it->first == key ? it->second : -1;
        }
    }
    const std::set<Edge> ours = EdgesByPosition(planarAll.result, pointId);
    std::vector<Edge> differ;
    std::set_symmetric_difference(ours.begin(), ours.end(), cgalEdges.begin(), cgalEdges.end(),
                                  std::back_inserter(differ));
    std::printf("%-28s %9s  %9.3fs %10zu faces\n", "planar 300k, CGAL DT2", "", cgal, cgalFaces);
    std::printf("edges differing from CGAL's Delaunay triangulation: %zu of %zu\n", differ.size(), cgalEdges.size());
    std::printf("peak memory: %.1f MB\n", orvena::bench::PeakMb());
    std::printf("ratio ours / CGAL (planar, 1 thread): %.3f\n", planarOne.seconds / cgal);
    std::printf("ratio ours / CGAL (planar, all threads): %.3f\n", planarAll.seconds / cgal);
#else
    std::printf("peak memory: %.1f MB\n", orvena::bench::PeakMb());
    std::printf("CGAL not found: no peer\n");
#endif
    return 0;
}
