// CORVASlicing::SliceObjects on the 1.3 M-triangle jaw at its default slice
// distance (the extent along the normal / 120, reference plane through the
// box centre, 121 planes), against CGAL's Polygon_mesh_slicer on the same
// planes with its AABB tree built once.
//
// Ours starts from the mesh as a reader gives it (no cached edge length, no
// adjacency) and its time includes the slice index; CGAL's total includes
// building its tree (on the first plane), and its planes alone are printed
// beside it. Ours runs with the program's thread rule and again on 1 thread
// (the slicer itself is serial; the loops of the mesh below it are not).
// Best of a few rounds; pieces and points of both sides, peak memory and the
// ratios our time / CGAL's time are printed, the ratio of the goal last.
//
// Takes an optional round count (default 3).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVASlicing.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

struct Frame {
    float P[3];
    float N[3];
    float s;
};

// Across the arch (normal x, tilted a little so no plane meets a grid row).
Frame SliceFrame(const CObjTriMesh& jaw)
{
    Frame f{};
    float b[6];
    jaw.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (int i = 0; i < 3; ++i)
        f.P[i] = 0.5f * (b[2 * i] + b[2 * i + 1]);
    const float n[3] = {1.0f, 0.05f, 0.02f};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        f.N[i] = n[i] / len;
    return f;
}

struct OurRun {
    double seconds = 1e30;
    int sets = 0;
    size_t pieces = 0;
    size_t points = 0;
};

OurRun RunOurs(CObjTriMesh& jaw, const Frame& f, int rounds, int threads)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    OurRun run;
    for (int r = 0; r < rounds; ++r) {
        jaw.m_fAverageEdgeLength = -1.0f;   // as read from a file
        CORVASlicing slicer;
        int32_t count = 0, offset = 0;
        const auto t0 = Clock::now();
        slicer.SliceObjects({&jaw}, f.P, f.N, f.s, 1.0f, count, offset);
        run.seconds = std::min(run.seconds, Seconds(t0));
        run.sets = count;
        run.pieces = run.points = 0;
        for (const auto& set : slicer.sliceSets)
            for (const CORVAObject* o : set) {
                ++run.pieces;
                run.points += static_cast<const CObjPtCloud*>(o)->m_vPoints.size();
            }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    std::printf("SliceObjects on the jaw: %d triangles, %d vertices, best of %d rounds\n", jaw.GetNumTriangles(),
                jaw.GetNumPoints(), rounds);
    Frame f = SliceFrame(jaw);
    f.s = 0.0f;
    {
        CORVASlicing probe;
        float min = 0.0f, max = 0.0f;
        probe.ComputeExtentAlongNormal({&jaw}, f.P, f.N, min, max);
        f.s = (max - min) / 120.0f;
        int32_t count = 0, offset = 0;
        probe.GetSliceRange({&jaw}, f.P, f.N, f.s, count, offset);
        std::printf("extent %.3f .. %.3f mm, slice distance %.4f mm, %d slice positions\n", min, max, f.s, count);
    }

    const OurRun ours = RunOurs(jaw, f, rounds, 0);
    const OurRun one = RunOurs(jaw, f, rounds, 1);
    std::printf("SliceObjects:             %.4f s (%d sets, %zu pieces, %zu points)\n", ours.seconds, ours.sets,
                ours.pieces, ours.points);
    std::printf("SliceObjects 1 thread:    %.4f s (%zu pieces, %zu points)\n", one.seconds, one.pieces, one.points);

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(jaw);
    int32_t count = 0, offset = 0;
    CORVASlicing().GetSliceRange({&jaw}, f.P, f.N, f.s, count, offset);
    std::vector<Kernel::Plane_3> planes;
    for (int k = 0; k < count; ++k) {
        const float g = static_cast<float>(k - offset) * f.s;
        planes.emplace_back(Kernel::Point_3(f.P[0] + g * f.N[0], f.P[1] + g * f.N[1], f.P[2] + g * f.N[2]),
                            Kernel::Vector_3(f.N[0], f.N[1], f.N[2]));
    }
    double peerTotal = 1e30, peerPlanes = 1e30;
    size_t peerPieces = 0, peerPoints = 0;
    for (int r = 0; r < rounds; ++r) {
        size_t pieces = 0, points = 0;
        const auto t0 = Clock::now();
        CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
        double treeSeconds = 0.0;
        for (size_t k = 0; k < planes.size(); ++k) {
            std::vector<std::vector<Kernel::Point_3>> polylines;
            slicer(planes[k], std::back_inserter(polylines));   // the tree is built on the first plane
            if (k == 0) {
                // The first plane's own cut is small against the tree: it counts with the planes.
                treeSeconds = Seconds(t0);
            }
            pieces += polylines.size();
            for (const auto& line : polylines)
                points += line.size();
        }
        const double total = Seconds(t0);
        peerTotal = std::min(peerTotal, total);
        peerPlanes = std::min(peerPlanes, total - treeSeconds);
        peerPieces = pieces;
        peerPoints = points;
    }
    std::printf(
        "CGAL Polygon_mesh_slicer: %.4f s with its tree, %.4f s for the planes after the first "
        "(%zu pieces, %zu points)\n",
        peerTotal, peerPlanes, peerPieces, peerPoints);
#endif
    std::printf("peak memory: %.0f MB\n", PeakMb());
#ifdef ORVENA_HAVE_CGAL
    std::printf("\nratio our time / CGAL's planes without the tree: %.3f (1 thread %.3f)\n", ours.seconds / peerPlanes,
                one.seconds / peerPlanes);
    std::printf("ratio our time / CGAL's time with its tree built once (goal <= 0.5): %.3f (1 thread %.3f)\n",
                ours.seconds / peerTotal, one.seconds / peerTotal);
#else
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
