// Retriangulation of a removed vertex's ring as the vertex-removal reducer
// does it, on wavy rings of 12, 64, 200 and 500 corners: time per ring and the
// peak memory (the large rings keep their triangle errors in a hash map; a
// c x c x c table would need 500 MB at 500 corners). CGAL's hole
// triangulation of the same polylines runs in the same process as the peer;
// the ratio our time / CGAL's time is printed last.
//
// Usage: ring_retriangulation_bench

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "mesh/resolution/CReduceSTLFunc.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>

#include <iterator>
#endif

namespace {

using Point = CReduceSTLFunc::CReducePoint;
using Triangle = CReduceSTLFunc::CReduceTriangle;

struct Ring {
    std::vector<std::unique_ptr<Point>> points;
    std::vector<std::unique_ptr<Triangle>> triangles;
    std::vector<Point*> ring;
    std::vector<Point*> tracked;
};

Ring MakeRing(int corners)
{
    Ring r;
    r.points.push_back(std::make_unique<Point>(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < corners; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
        const float radius = 10.0f * (1.0f + 0.1f * std::sin(5.0f * a));
        r.points.push_back(
            std::make_unique<Point>(radius * std::cos(a), radius * std::sin(a), 0.2f * std::sin(3.0f * a)));
        r.ring.push_back(r.points.back().get());
    }
    for (int i = 0; i < corners; ++i) {
        r.triangles.push_back(std::make_unique<Triangle>(r.points[0].get(), r.ring[i], r.ring[(i + 1) % corners]));
        for (Point* p : {r.points[0].get(), r.ring[i], r.ring[(i + 1) % corners]})
            p->ring.push_back(r.triangles.back().get());
    }
    r.tracked.push_back(r.points[0].get());
    return r;
}

}   // namespace

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

int main()
{
    CReduceSTLFunc reducer;
    reducer.m_fTolerance = 1.0f;
    // The working lists the reduction's threads hold across their rings.
    const CReduceSTLFunc::WorkScope lists;
    const float planePoint[3] = {0.0f, 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
    double oursTotal = 0.0, peerTotal = 0.0;
    for (int corners : {12, 64, 200, 500}) {
        const Ring r = MakeRing(corners);
        const int repeats = corners <= 64 ? 2000 : 5;
        std::vector<Point*> out;
        int accepted = 0;
        const auto start = Clock::now();
        for (int k = 0; k < repeats; ++k) {
            out.clear();
            accepted += reducer.RetriangulateRing(r.points[0].get(), r.ring, out, planePoint, normal, 0.0f, r.tracked);
        }
        const double ours = Seconds(start) / repeats;
        oursTotal += ours;
        std::printf("%3d corners: %.3f ms per ring (%d of %d accepted), peak %.1f MB\n", corners, ours * 1e3, accepted,
                    repeats, PeakMb());
#ifdef ORVENA_HAVE_CGAL
        using K = CGAL::Exact_predicates_inexact_constructions_kernel;
        std::vector<K::Point_3> polyline;
        for (const Point* p : r.ring)
            polyline.emplace_back(p->x, p->y, p->z);
        std::vector<CGAL::Triple<int, int, int>> patch;
        const auto peerStart = Clock::now();
        for (int k = 0; k < repeats; ++k) {
            patch.clear();
            CGAL::Polygon_mesh_processing::triangulate_hole_polyline(polyline, std::back_inserter(patch));
        }
        const double peer = Seconds(peerStart) / repeats;
        peerTotal += peer;
        std::printf("%3d corners: CGAL %.3f ms per ring (%zu triangles), peak %.1f MB\n", corners, peer * 1e3,
                    patch.size(), PeakMb());
#endif
    }
    if (peerTotal > 0.0)
        std::printf("ratio our time / CGAL time (sum over the ring sizes): %.3f\n", oursTotal / peerTotal);
    else
        std::printf("CGAL not available: no ratio\n");
    return 0;
}
