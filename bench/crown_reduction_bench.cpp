// The anatomic reduction's costs on a crown of 300 meridians x 100 rings
// against an offset coping of about 200 k triangles (the analytic crown of
// the tests, 0.8 mm narrower and lower).
//
// 1. CTovak_OffsetTable::CheckWallThickness against the same rays cast
//    through CGAL's AABB tree (first_intersection), in the same loop: per
//    vertex the outward ray, and where it does not decide, the inward one
//    (a reduction of 1.0 mm everywhere, deeper than the coping lies, so both
//    rays are cast and most inward ones hit). OpenMP over
//    the vertices in both, on 1 thread and on all. Our grid is built before the timing (the check
//    takes the cached one), the tree too; both builds are printed apart.
//    Alternated A B A B A B; the median of each.
// 2. "Partly Reduced Coping Front" with the offset coping, stage by stage:
//    the transition curve, the area fill, the edge blending, the
//    wall-thickness check and the offset of the shape (goal under 1 s).
//
// Last lines: the ratio ours / CGAL (goal at most 0.33) and the load.
//
//   crown_reduction_bench [--rounds R]

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_OffsetTable.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

constexpr float kReduction = 1.0f;
constexpr float kLimit = 3.0f;

CObjTriMesh MeshedStump(int meridians, int rings, const orvena::test::CrownShape& crown)
{
    CObjPtCloud cloud;
    orvena::test::MakeStumpShape(cloud, meridians, rings, crown);
    CObjTriMesh mesh;
    CObjPtCloud border;
    CTovak_Tools tools;
    if (tools.MeshShape(cloud, mesh, border) != 0) {
        std::fprintf(stderr, "meshing failed\n");
        std::exit(1);
    }
    return mesh;
}

#ifdef ORVENA_HAVE_CGAL
namespace aabb = orvena::bench::aabb;

// The first hit along the ray within `limit`: its distance and triangle
// (-1 for none).
float FirstHit(const aabb::Tree& tree, const std::vector<aabb::Triangle>& soup, const float* o, const float* d,
               float limit, int& triangle)
{
    triangle = -1;
    const aabb::Kernel::Point_3 ps(o[0], o[1], o[2]);
    const aabb::Kernel::Ray_3 ray(ps, aabb::Kernel::Vector_3(d[0], d[1], d[2]));
    const auto hit = tree.first_intersection(ray);
    if (!hit)
        return -1.0f;
    const aabb::Kernel::Point_3* point = boost::get<aabb::Kernel::Point_3>(&hit->first);
    double d2;
    if (point) {
        d2 = CGAL::squared_distance(ps, *point);
    } else {
        const aabb::Kernel::Segment_3* seg = boost::get<aabb::Kernel::Segment_3>(&hit->first);
        d2 = std::min(CGAL::squared_distance(ps, seg->source()), CGAL::squared_distance(ps, seg->target()));
    }
    const float dist = static_cast<float>(std::sqrt(d2));
    if (!(dist < limit))
        return -1.0f;
    triangle = static_cast<int>(hit->second - soup.begin());
    return dist;
}

// The check's rules, with the tree's first hits.
int PeerCheck(std::vector<float>& table, const CObjTriMesh& shape, const CObjTriMesh& coping, const aabb::Tree& tree,
              const std::vector<aabb::Triangle>& soup)
{
    const int n = shape.GetNumPoints();
    const int m = CTovak_Tools::GetMeridianCount(shape);
    int changed = 0;
#pragma omp parallel for schedule(dynamic, 256) reduction(+ : changed)
    for (int i = 0; i < n; ++i) {
        if (i >= n - m) {
            table[i] = 0.0f;
            continue;
        }
        const CORVAPt& p = shape.m_vPoints[i];
        const float o[3] = {p.x, p.y, p.z}, nrm[3] = {p.nx, p.ny, p.nz}, rev[3] = {-p.nx, -p.ny, -p.nz};
        int tri = -1;
        const float d = FirstHit(tree, soup, o, nrm, kLimit, tri);
        if (tri >= 0) {
            const CORVAMeshTri& t = coping.m_vTriangles[static_cast<size_t>(tri)];
            if (nrm[0] * t.nx + nrm[1] * t.ny + nrm[2] * t.nz > 0.0f) {
                if (table[i] > -d) {
                    table[i] = -d;
                    ++changed;
                }
                continue;
            }
        }
        const float entry = table[i];
        if (!(entry > 0.0f))
            continue;
        const float e = FirstHit(tree, soup, o, rev, entry, tri);
        if (tri >= 0 && e < entry) {
            table[i] = e;
            ++changed;
        }
    }
    return changed;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));

    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    GetMonitor()->m_bLogging = false;

    orvena::test::CrownShape inner;
    inner.a -= 0.8f;
    inner.b -= 0.8f;
    inner.capHeight -= 0.8f;
    CObjTriMesh shape = MeshedStump(300, 100, {});
    CObjTriMesh coping = MeshedStump(500, 201, inner);
    std::printf("shape %d vertices, coping %d triangles, %d threads\n", shape.GetNumPoints(), coping.GetNumTriangles(),
                omp_get_max_threads());

    auto start = Clock::now();
    coping.ComputeBoundingBox();
    coping.GetMeshGrid(CTovak_OffsetTable::GridCellFactor * coping.GetAverageEdgeLength());
    std::printf("grid build: %.1f ms\n", 1000.0 * Seconds(start));

    CTovak_OffsetTable offsets;
    const std::vector<float> initial(shape.m_vPoints.size(), kReduction);
#ifdef ORVENA_HAVE_CGAL
    start = Clock::now();
    const std::vector<aabb::Triangle> soup = aabb::TriangleSoup(coping);
    aabb::Tree tree(soup.begin(), soup.end());
    tree.accelerate_distance_queries();
    tree.build();
    std::printf("tree build: %.1f ms\n", 1000.0 * Seconds(start));
#endif
    const int maxThreads = omp_get_max_threads();
    [[maybe_unused]] double ratio[2] = {0.0, 0.0};
    for (int pass = 0; pass < 2; ++pass) {
        const int threads = pass == 0 ? 1 : maxThreads;
        omp_set_num_threads(threads);
        std::vector<double> ours;
        int ourCount = 0;
        std::vector<float> ourTable;
#ifdef ORVENA_HAVE_CGAL
        std::vector<double> peer;
        int peerCount = 0;
        std::vector<float> peerTable;
#endif
        for (int r = 0; r < rounds; ++r) {
            ourTable = initial;
            start = Clock::now();
            ourCount = offsets.CheckWallThickness(ourTable, shape, coping);
            ours.push_back(Seconds(start));
#ifdef ORVENA_HAVE_CGAL
            peerTable = initial;
            start = Clock::now();
            peerCount = PeerCheck(peerTable, shape, coping, tree, soup);
            peer.push_back(Seconds(start));
#endif
        }
        std::printf("%2d threads: CheckWallThickness %.2f ms median, %d changed\n", threads, 1000.0 * Median(ours),
                    ourCount);
#ifdef ORVENA_HAVE_CGAL
        int differ = 0;
        for (size_t i = 0; i < ourTable.size(); ++i)
            if (std::fabs(ourTable[i] - peerTable[i]) > 1e-3f)
                ++differ;
        std::printf(
            "%2d threads: CGAL first_intersection %.2f ms median, %d changed, %d entries differ by more "
            "than 1 um\n",
            threads, 1000.0 * Median(peer), peerCount, differ);
        ratio[pass] = Median(ours) / Median(peer);
#endif
    }
    omp_set_num_threads(maxThreads);

    // "Partly Reduced Coping Front", stage by stage, axes of a view looking
    // at the buccal face (-y), occlusal up.
    const float buccal[3] = {0.0f, -1.0f, 0.0f}, occlusal[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud curve;
    CTovak_FindRedArea finder;
    std::vector<float> table;
    double stage[5] = {};
    start = Clock::now();
    const int found = finder.FindReductionAreaFront(shape, buccal, occlusal, 30.0f, 110.0f, curve);
    stage[0] = Seconds(start);
    table.assign(shape.m_vPoints.size(), 0.0f);
    start = Clock::now();
    const int filled = offsets.FillReductionArea(shape, curve, table, 0.3f);
    stage[1] = Seconds(start);
    start = Clock::now();
    offsets.SmoothDistances(table, shape, 1, CTovak_OffsetTable::BlendRadius, 0.3f);
    stage[2] = Seconds(start);
    start = Clock::now();
    offsets.CheckWallThickness(table, shape, coping);
    stage[3] = Seconds(start);
    for (float& v : table)
        v = -v;
    CObjTriMesh result;
    CTovak_Tools tools;
    start = Clock::now();
    shape.GetAverageEdgeLength();
    const int offset = tools.OffsetShapeMesh(shape, result, table, &coping);
    stage[4] = Seconds(start);
    const char* names[5] = {"transition curve", "area fill", "edge blending", "wall thickness", "offset"};
    double total = 0.0;
    for (int s = 0; s < 5; ++s) {
        std::printf("Partly Reduced Coping Front: %-16s %8.1f ms\n", names[s], 1000.0 * stage[s]);
        total += stage[s];
    }
    std::printf(
        "Partly Reduced Coping Front: total %.1f ms (goal < 1000), curve %d points (%d), fill %d, offset %d, "
        "%d triangles\n",
        1000.0 * total, curve.GetNumPoints(), found, filled, offset, result.GetNumTriangles());

#ifdef ORVENA_HAVE_CGAL
    std::printf("ratio CheckWallThickness / CGAL first_intersection, 1 thread: %.3f, %d threads: %.3f (goal <= 0.33)\n",
                ratio[0], maxThreads, ratio[1]);
#endif
    orvena::bench::PrintLoad("at the end");
    return 0;
}
