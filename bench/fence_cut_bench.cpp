// A fence cut in mode 2 (split) with the visible-part test on the 1.3 M-
// triangle jaw, seen from +z, the fence a 24-gon over the left half of the
// jaw's box (CORVAEditFunc::SplitMeshByFence: inside flags, the seed mesh of
// the triangles outside, its parts, their visibility rays, both results).
// Then the visibility rays alone: from every inner vertex of the seed mesh,
// 0.05 toward the eye, through the seed mesh's grid (built in the run)
// against CGAL's AABB tree over the same triangles (built in the run) with
// do_intersect in the same OpenMP loop on the same threads. Prints
// milliseconds, peak memory, how many ray answers differ (grazing rays may),
// and last the ratios (goals: cut <= 0.5 s, rays ours / CGAL <= 1.0).
//
// Usage: fence_cut_bench [triangles (default 1300000)] [rounds (default 3)]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;
#endif

constexpr float kRayOffset = 0.05f;

// An orthographic camera looking down -z over the box, 1000 x 1000 pixels.
void LookDownZ(CORVAView& view, const float box[6])
{
    const double cx = 0.5 * (box[0] + box[1]), cy = 0.5 * (box[2] + box[3]);
    const double half = 0.55 * std::max(box[1] - box[0], box[3] - box[2]);
    const double s = 1.0 / half;
    const double projection[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, -0.001, 0, 0, 0, 0, 1};
    const double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -cx, -cy, 0, 1};
    const int viewport[4] = {0, 0, 1000, 1000};
    view.GetOpenGL().SetSceneSize(0.0f, 1000, 1000);
    view.SetCamera(modelview, projection, viewport);
}

// A 24-gon over the left half of the box (x below the middle), closed as the
// fence tool hands it on.
CObjPtCloud LeftHalfFence(const float box[6])
{
    const float cx = box[0], cy = 0.5f * (box[2] + box[3]);
    const float rx = 0.5f * (box[1] - box[0]), ry = 0.7f * (box[3] - box[2]);
    CObjPtCloud fence;
    for (int i = 0; i < 24; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 24.0f;
        const float p[3] = {cx + rx * std::cos(a), cy + ry * std::sin(a), box[5] + 1.0f};
        fence.AddPoint(CORVAPt::At(p));
    }
    fence.AddPoint(fence.m_vPoints.back());
    fence.AddPoint(fence.m_vPoints.front());
    return fence;
}

// The seed mesh of mode 2: the triangles with three corners outside the
// fence in the view plane (+z view: x and y).
CObjTriMesh OutsideSeeds(CObjTriMesh& jaw, const CObjPtCloud& fence)
{
    std::vector<float> xs, ys;
    for (const CORVAPt& p : fence.m_vPoints) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    const auto [xLo, xHi] = std::minmax_element(xs.begin(), xs.end());
    const auto [yLo, yHi] = std::minmax_element(ys.begin(), ys.end());
    const CORVAMathCore math;
    std::vector<uint8_t> inside(jaw.m_vPoints.size());
    for (size_t i = 0; i < inside.size(); ++i)
        inside[i] =
            static_cast<uint8_t>(math.IsPointInPolygon2D(jaw.m_vPoints[i].x, jaw.m_vPoints[i].y, xs.data(), ys.data(),
                                                         static_cast<int>(xs.size()), *xLo, *xHi, *yLo, *yHi));
    std::vector<CORVAMeshTri*> seeds;
    for (CORVAMeshTri& t : jaw.m_vTriangles)
        if (!inside[t.i0] && !inside[t.i1] && !inside[t.i2])
            seeds.push_back(&t);
    CObjTriMesh seedMesh;
    jaw.ExtractSubMesh(seeds, seedMesh);
    return seedMesh;
}

}   // namespace

int main(int argc, char** argv)
{
    const int triangles = argc > 1 ? std::atoi(argv[1]) : orvena::bench::kLargeJawTriangles;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    GetMonitor()->m_bLogging = false;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    jaw.ComputeBoundingBox();
    float box[6];
    jaw.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    CORVADoc doc;
    CORVAView view;
    LookDownZ(view, box);
    CORVAAfxObject::ScopedOverride record{&doc, &view, nullptr};
    const CObjPtCloud fence = LeftHalfFence(box);
    const int threads = omp_get_max_threads();
    std::printf("Fence cut (mode 2, visible parts) of a %d-triangle jaw, %d-point fence, %d threads\n",
                jaw.GetNumTriangles(), static_cast<int>(fence.m_vPoints.size()), threads);

    // The cut, best of the rounds; the source's caches as a fresh mesh has them.
    double cutSeconds = 1e30;
    int firstTriangles = 0, secondTriangles = 0, code = -1;
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh first, second;
        const Clock::time_point start = Clock::now();
        code = CORVAEditFunc().SplitMeshByFence(jaw, first, second, 2, fence);
        cutSeconds = std::min(cutSeconds, Seconds(start));
        firstTriangles = first.GetNumTriangles();
        secondTriangles = second.GetNumTriangles();
    }
    std::printf("cut: %.1f ms (best of %d), code %d, first %d triangles, second %d triangles, peak memory %.0f MB\n",
                1000.0 * cutSeconds, rounds, code, firstTriangles, secondTriangles, orvena::bench::PeakMb());

    // The visibility rays of the cut's seed mesh.
    CObjTriMesh seeds = OutsideSeeds(jaw, fence);
    CORVAEditFunc().MarkPartBorderVertices(seeds);
    const float eye[3] = {0.0f, 0.0f, 1.0f};
    std::vector<int32_t> rayVertices;
    for (int i = 0; i < seeds.GetNumPoints(); ++i)
        if (seeds.m_vPoints[static_cast<size_t>(i)].tag != -1)
            rayVertices.push_back(i);
    const int n = static_cast<int>(rayVertices.size());
    std::vector<uint8_t> oursHit(static_cast<size_t>(n));
    double oursSeconds = 1e30;
    for (int r = 0; r < rounds; ++r) {
        seeds.DeleteMeshGrid();
        seeds.m_fAverageEdgeLength = -1.0f;
        const Clock::time_point start = Clock::now();
        const CORVAMeshGrid* grid = seeds.GetMeshGrid(seeds.GetAverageEdgeLength());
#pragma omp parallel for schedule(static)
        for (int k = 0; k < n; ++k) {
            const CORVAPt& p = seeds.m_vPoints[static_cast<size_t>(rayVertices[static_cast<size_t>(k)])];
            const float from[3] = {p.x + kRayOffset * eye[0], p.y + kRayOffset * eye[1], p.z + kRayOffset * eye[2]};
            oursHit[static_cast<size_t>(k)] = grid->IntersectRayAny(from, eye) ? 1 : 0;
        }
        oursSeconds = std::min(oursSeconds, Seconds(start));
    }
    size_t oursHidden = 0;
    for (const uint8_t h : oursHit)
        oursHidden += h;
    std::printf("rays, ours: %.1f ms (grid included, best of %d), %d rays from a %d-triangle seed mesh, %zu hit\n",
                1000.0 * oursSeconds, rounds, n, seeds.GetNumTriangles(), oursHidden);
#ifdef ORVENA_HAVE_CGAL
    const std::vector<orvena::bench::aabb::Triangle> soup = orvena::bench::aabb::TriangleSoup(seeds);
    std::vector<uint8_t> peerHit(static_cast<size_t>(n));
    double peerSeconds = 1e30;
    const Kernel::Vector_3 d(eye[0], eye[1], eye[2]);
    for (int r = 0; r < rounds; ++r) {
        const Clock::time_point start = Clock::now();
        Tree tree(soup.begin(), soup.end());
        tree.build();
#pragma omp parallel for schedule(static)
        for (int k = 0; k < n; ++k) {
            const CORVAPt& p = seeds.m_vPoints[static_cast<size_t>(rayVertices[static_cast<size_t>(k)])];
            const Kernel::Point_3 from(p.x + kRayOffset * eye[0], p.y + kRayOffset * eye[1], p.z + kRayOffset * eye[2]);
            peerHit[static_cast<size_t>(k)] = tree.do_intersect(Kernel::Ray_3(from, d)) ? 1 : 0;
        }
        peerSeconds = std::min(peerSeconds, Seconds(start));
    }
    size_t peerHidden = 0, differ = 0;
    for (int k = 0; k < n; ++k) {
        peerHidden += peerHit[static_cast<size_t>(k)];
        differ += peerHit[static_cast<size_t>(k)] != oursHit[static_cast<size_t>(k)] ? 1 : 0;
    }
    std::printf("rays, CGAL AABB tree: %.1f ms (tree included, best of %d), %zu hit; answers differing: %zu\n",
                1000.0 * peerSeconds, rounds, peerHidden, differ);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("cut: %.3f s (goal <= 0.5 s)\n", cutSeconds);
    std::printf("rays ours / CGAL = %.2f (goal <= 1.0)\n", oursSeconds / peerSeconds);
#else
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("CGAL not built in: no peer\n");
    std::printf("cut: %.3f s (goal <= 0.5 s)\n", cutSeconds);
#endif
    return 0;
}
