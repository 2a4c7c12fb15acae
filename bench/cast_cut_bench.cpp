// Three costs of the cast construction's last tools.
//
// Occlusion plot: the penetration depths of a 300 k-triangle construction
// (the closed synthetic jaw) into a 300 k-triangle antagonist (a second jaw
// turned upside down, its crowns 3 mm into the lower ones) on 16 threads:
// ours (the tray core's clearance kernel with the plot's three directions)
// against CGAL's AABB first_intersection answering the same rays in the same
// OpenMP loop. Search structures are built before the timing; ours and CGAL
// alternate, A B A B ...
//
// Finishing cut and partial reduction (0.3 mm) inside a circle of radius 5 on
// a closed 60 k-triangle plate, on 16 threads.
//
// Last the ratios: ours over CGAL (goal at most 0.5), the cut and the
// reduction over 1 s (goal at most 1 each), and the load average.
//
//   cast_cut_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "RayPeers.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastFinCut.h"
#include "restorations/cast/CCastOcclusionPlotDlg.h"
#include "support/OpposingJaw.h"
#include "support/ScaledBox.h"
#include "tray/core/AntagonistClearance.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kThreads = 16;
constexpr int kAntagonistTriangles = 300000;
// Deep enough that a good share of the construction lies above the
// antagonist's lowest point and is traced.
constexpr float kOverlap = 3.0f;
constexpr auto& kDirections = CCastOcclusionPlotDlg::PenetrationDirections;

#ifdef ORVENA_HAVE_CGAL
// The depth loop of the peer: the same rays in turn, the same micrometres.
void PeerDepths(const orvena::bench::CgalRays& peer, float lowestZ, const std::vector<CORVAPt>& points,
                std::vector<int32_t>& out)
{
    const int n = static_cast<int>(points.size());
    const CORVAPt* p = points.data();
    int32_t* depth = out.data();
#pragma omp parallel for schedule(static) num_threads(kThreads)
    for (int v = 0; v < n; ++v) {
        const float o[3] = {p[v].x, p[v].y, p[v].z};
        int32_t value = 0;
        float hit[3];
        int triangle = -1;
        if (o[2] >= lowestZ && peer.First(o, kDirections[0].data(), hit, triangle)) {
            const float d = std::sqrt((hit[0] - o[0]) * (hit[0] - o[0]) + (hit[1] - o[1]) * (hit[1] - o[1]) +
                                      (hit[2] - o[2]) * (hit[2] - o[2]));
            if (peer.First(o, kDirections[1].data(), hit, triangle) &&
                peer.First(o, kDirections[2].data(), hit, triangle))
                value = static_cast<int32_t>(1000.0f * d);
        }
        depth[v] = value;
    }
}
#endif

double RunOcclusion(int rounds)
{
    const CObjTriMesh construction = orvena::bench::MakeClosedJaw();
    CObjTriMesh antagonist = orvena::test::MakeOpposingJaw(construction, kAntagonistTriangles, 7u, kOverlap);
    antagonist.ComputeBoundingBox();
    Clock::time_point t0 = Clock::now();
    const CORVAMeshGrid* grid = antagonist.GetMeshGrid(antagonist.GetAverageEdgeLength());
    std::printf("occlusion: %d vertices of a %d-triangle construction into a %d-triangle antagonist; grid %.3f s\n",
                construction.GetNumPoints(), construction.GetNumTriangles(), antagonist.GetNumTriangles(), Seconds(t0));
    float xmin, xmax, ymin, ymax, zmin, zmax;
    antagonist.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const size_t n = construction.m_vPoints.size();
    std::vector<int32_t> ours(n, 0), peer(n, 0);
    std::vector<double> oursMs, peerMs, ratios;
#ifdef ORVENA_HAVE_CGAL
    t0 = Clock::now();
    const orvena::bench::CgalRays cgal(antagonist);
    std::printf("  CGAL AABB tree build %.3f s (outside the timing)\n", Seconds(t0));
#endif
    for (int r = 0; r < rounds; ++r) {
        t0 = Clock::now();
        orvena::tray::ComputeClearanceTags(grid, zmin, kDirections, construction.m_vPoints, ours, kThreads);
        oursMs.push_back(1000.0 * Seconds(t0));
#ifdef ORVENA_HAVE_CGAL
        t0 = Clock::now();
        PeerDepths(cgal, zmin, construction.m_vPoints, peer);
        peerMs.push_back(1000.0 * Seconds(t0));
        ratios.push_back(oursMs.back() / peerMs.back());
#endif
    }
    int inside = 0, differing = 0;
    for (size_t v = 0; v < n; ++v) {
        inside += ours[v] > 0;
        differing += std::abs(ours[v] - peer[v]) > 1 + std::max(ours[v], peer[v]) / 1000;
    }
    std::printf("  ours: median %.3f ms; %d vertices inside the antagonist\n", orvena::bench::Median(oursMs), inside);
    if (ratios.empty()) {
        std::printf("  CGAL not found\n");
        return 0.0;
    }
    std::printf("  CGAL first_intersection: median %.3f ms; depths apart by more than 1 um + 0.1 %%: %d\n",
                orvena::bench::Median(peerMs), differing);
    return orvena::bench::Median(ratios);
}

// A closed 40 x 40 x 2 plate of about 60 k triangles.
CObjTriMesh MakePlate() { return orvena::test::MakeScaledBox(0.0f, 0.0f, 0.0f, 40.0f, 40.0f, 2.0f, 71); }

CObjPtCloud Circle(float cx, float cy, float z, float radius)
{
    CObjPtCloud line;
    for (int i = 0; i < 200; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 200.0f;
        CORVAPt p;
        p.x = cx + radius * std::cos(a);
        p.y = cy + radius * std::sin(a);
        p.z = z;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

struct PlateFigures {
    double cut = 0.0, reduce = 0.0;
};

PlateFigures RunPlate(int rounds)
{
    const CObjTriMesh plate = MakePlate();
    std::printf("plate: %d triangles\n", plate.GetNumTriangles());
    std::vector<double> cut, reduce;
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh source(plate), result;
        CObjPtCloud line = Circle(20.0f, 20.0f, 2.0f, 5.0f);
        CCastFinCut fin;
        Clock::time_point t0 = Clock::now();
        const int cutStatus = fin.CutThrough(source, line, result);
        cut.push_back(Seconds(t0));
        CObjTriMesh again(plate), reduced;
        t0 = Clock::now();
        const int reduceStatus = fin.ReduceArea(again, line, 0.3f, reduced);
        reduce.push_back(Seconds(t0));
        if (r == 0)
            std::printf("  cut status %d (%d triangles), reduction status %d (%d triangles)\n", cutStatus,
                        result.GetNumTriangles(), reduceStatus, reduced.GetNumTriangles());
    }
    PlateFigures f;
    f.cut = orvena::bench::Median(cut);
    f.reduce = orvena::bench::Median(reduce);
    std::printf("  cut: median %.3f s; partial reduction: median %.3f s\n", f.cut, f.reduce);
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    omp_set_num_threads(kThreads);
    const double ratio = RunOcclusion(rounds);
    const PlateFigures plate = RunPlate(std::max(1, rounds / 2));
    std::printf("\nratios:\n");
    std::printf("  occlusion depths ours / CGAL: %.3f (goal <= 0.5)\n", ratio);
    std::printf("  cut / 1 s: %.3f (goal <= 1)\n", plate.cut);
    std::printf("  partial reduction / 1 s: %.3f (goal <= 1)\n", plate.reduce);
    orvena::bench::PrintLoad("end");
    return 0;
}
