// The boundary limits of the 2D and 3D modelling cores
// (CORVA2DModelling::ComputeBoundaries: one ray per area vertex through the
// boundary mesh's grid; CORVA3DModelling: a ray each way) for 50 k area
// vertices of a synthetic jaw 1 mm below a 300 k-triangle synthetic jaw as
// the boundary, on 16 threads, against CGAL's AABB tree answering the same
// rays with first_intersection in a 16-thread OpenMP loop. Both search
// structures are built before the timing (the grid by PrepareData, the tree
// once; its build is printed apart). The answers are compared: the number of
// rays on which the two disagree by more than 1e-4 mm is printed.
//
// Also the core's part of one 3D wheel notch on that area: DisplaceArea and
// the weight colour of every area vertex (the overlay's drawing belongs to
// the 3D dialog; goal of the whole notch 50 ms).
// Last line: our 2D limits over CGAL's rays (goal at most 0.5).
//
//   modelling_boundary_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CORVA2DModelling.h"
#include "modelling/CORVA3DModelling.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/ToolTestSupport.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kThreads = 16;
constexpr int kAreaVertices = 50000;
constexpr int kBoundaryTriangles = 300000;

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;
#endif

int ParseRounds(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return 15;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = ParseRounds(argc, argv);
    orvena::bench::UseThreads(kThreads);
    orvena::test::ToolDocument td;

    // The boundary: the 300 k jaw. The modelled meshes: jaws with more than
    // 50 k vertices 1 mm below it, so that their vertices' rays upwards meet
    // the boundary; the area is their first 50 k vertices.
    auto* boundary = new CObjTriMesh(orvena::bench::MakeJaw(kBoundaryTriangles));
    boundary->ComputeBoundingBox();
    td.doc.AddObject(nullptr, boundary, 0);
    const auto addInput = [&] {
        auto* input = new CObjTriMesh(orvena::bench::MakeJaw(2 * kAreaVertices + 4000));
        for (CORVAPt& p : input->m_vPoints)
            p.z -= 1.0f;
        input->ComputeBoundingBox();
        input->UpdateNormals(false);
        td.doc.AddObject(nullptr, input, 0);
        return input;
    };
    CObjTriMesh* input2D = addInput();
    CObjTriMesh* input3D = addInput();
    std::printf("boundary %d triangles, modelled mesh %d vertices, area %d vertices, %d threads\n",
                boundary->GetNumTriangles(), input2D->GetNumPoints(), kAreaVertices, kThreads);
    if (input2D->GetNumPoints() < kAreaVertices) {
        std::printf("modelled mesh too small\n");
        return 1;
    }
    const auto takeArea = [](CORVAModellingCore& core) {
        core.m_vAreaVertices.clear();
        for (int i = 0; i < kAreaVertices; ++i)
            core.m_vAreaVertices.push_back(&core.m_pWorkingMesh->m_vPoints[static_cast<size_t>(i)]);
    };
    CORVA2DModelling core2D;
    core2D.PrepareData(input2D, {boundary}, 5.0f);
    takeArea(core2D);
    CORVA3DModelling core3D;
    CObjTriMesh* working3D = core3D.PrepareData(input3D, {boundary}, 5.0f);
    takeArea(core3D);
    const float up[3] = {0.0f, 0.0f, 1.0f};

    const auto run2D = [&] { core2D.ComputeBoundaries(up); };
    const auto run3D = [&] { core3D.ComputeBoundaries(up); };
    run2D();
    const std::vector<float> limits = core2D.m_vLimits;

    // The core's part of a wheel notch: displacement and colours of the area.
    for (int i = 0; i < kAreaVertices; ++i)
        core3D.m_vVertexValues[static_cast<size_t>(i)] = 50.0f * static_cast<float>(i) / kAreaVertices;
    std::vector<float> colours(4 * static_cast<size_t>(kAreaVertices));
    const double notch = orvena::bench::BestSeconds(rounds, [&] {
        core3D.DisplaceArea(1.0f, 50.0f, 90, up);
        for (int i = 0; i < kAreaVertices; ++i)
            core3D.GetWeightColor(i, 50.0f, 90, &colours[4 * static_cast<size_t>(i)]);
    });
    std::printf(
        "3D wheel notch, the core's part (displacement and colours of %d vertices): %.2f ms (goal of the "
        "whole notch 50 ms)\n",
        kAreaVertices, 1e3 * notch);
    (void)working3D;

#ifdef ORVENA_HAVE_CGAL
    const std::vector<orvena::bench::aabb::Triangle> triangles = orvena::bench::aabb::TriangleSoup(*boundary);
    const auto buildStart = Clock::now();
    Tree tree(triangles.begin(), triangles.end());
    tree.build();
    std::printf("CGAL AABB tree build: %.2f ms\n", 1e3 * Seconds(buildStart));
    std::vector<float> peerLimits(kAreaVertices);
    const auto runPeer = [&] {
#pragma omp parallel for schedule(dynamic, 64) num_threads(kThreads)
        for (int i = 0; i < kAreaVertices; ++i) {
            const CORVAPt& v = *core2D.m_vAreaVertices[static_cast<size_t>(i)];
            const Kernel::Point_3 origin(v.x, v.y, v.z);
            const Kernel::Ray_3 ray(origin, Kernel::Direction_3(0.0, 0.0, 1.0));
            const auto hit = tree.first_intersection(ray);
            float limit = 5.0f - 0.005f;
            if (hit) {
                if (const Kernel::Point_3* p = boost::get<Kernel::Point_3>(&hit->first))
                    limit = static_cast<float>(std::sqrt(CGAL::squared_distance(origin, *p))) - 0.005f;
            }
            peerLimits[static_cast<size_t>(i)] = limit;
        }
    };
    // Rounds alternate between the three, so that a busy machine weighs on
    // each alike; the best of each is kept.
    double ours2D = 1e30, ours3D = 1e30, peer = 1e30;
    for (int r = 0; r < rounds; ++r) {
        ours2D = std::min(ours2D, orvena::bench::BestSeconds(1, run2D));
        peer = std::min(peer, orvena::bench::BestSeconds(1, runPeer));
        ours3D = std::min(ours3D, orvena::bench::BestSeconds(1, run3D));
    }
    std::printf("2D ComputeBoundaries (%d rays): %.2f ms\n", kAreaVertices, 1e3 * ours2D);
    std::printf("3D ComputeBoundaries (%d rays each way): %.2f ms\n", kAreaVertices, 1e3 * ours3D);
    int disagree = 0, hits = 0;
    for (int i = 0; i < kAreaVertices; ++i) {
        hits += limits[static_cast<size_t>(i)] < 5.0f - 0.005f;
        disagree += std::fabs(limits[static_cast<size_t>(i)] - peerLimits[static_cast<size_t>(i)]) > 1e-4f;
    }
    std::printf("CGAL first_intersection (%d rays, the same loop): %.2f ms; hits %d, answers that differ %d\n",
                kAreaVertices, 1e3 * peer, hits, disagree);
    std::printf("3D ComputeBoundaries / (2 x CGAL): %.3f\n", ours3D / (2.0 * peer));
    std::printf("2D ComputeBoundaries / CGAL first_intersection: %.3f (goal <= 0.5)\n", ours2D / peer);
#else
    std::printf("2D ComputeBoundaries (%d rays): %.2f ms\n", kAreaVertices,
                1e3 * orvena::bench::BestSeconds(rounds, run2D));
    std::printf("3D ComputeBoundaries (%d rays each way): %.2f ms\n", kAreaVertices,
                1e3 * orvena::bench::BestSeconds(rounds, run3D));
    std::printf("CGAL not found: no peer\n");
#endif
    core2D.CancelModelling();
    core3D.CancelModelling();
    return 0;
}
