// Scan conversion of the older voxel grid (CORVAExtMCGridOld, one thread,
// every hit kept) against the current one (CORVAExtMCGrid) on the same
// models and cells: the closed bumpy sphere of 1.3 M triangles and the
// synthetic jaw of 300 k triangles closed by the z-level unification's flat
// bottom (mode 0). Each conversion runs on all processors and pinned to one.
// Per run: seconds, rays, rays per second, voxels, crossing points and peak
// memory; then, last, the older conversion's rays per second as a share of
// the current one's (one CPU and all).
//
//   old_grid_scan_bench [rounds, default 2]

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAPt.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAExtMCGridOld.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

struct Result {
    double seconds = 1e30;
    long long rays = 0;
    int voxels = 0;
    int points = 0;
    double peakMb = 0.0;
};

template <class Grid>
Result Convert(CObjTriMesh& mesh, float cell, int rounds)
{
    Result best;
    for (int r = 0; r < rounds; ++r) {
        Grid grid;
        grid.m_pMonitor = nullptr;
        const Clock::time_point start = Clock::now();
        grid.ScanConvertObject(&mesh, cell);
        const double s = Seconds(start);
        if (s < best.seconds) {
            best.seconds = s;
            best.rays = 1LL * grid.countX * grid.countY + (1LL * grid.countX + grid.countY) * grid.countZ;
            best.voxels = grid.GetNumVoxels();
            best.points = grid.normalCloud.GetNumPoints();
        }
    }
    best.peakMb = PeakMb();
    return best;
}

void Print(const char* grid, const char* model, float cell, int cpus, const Result& r)
{
    std::printf(
        "%-8s %-13s cell %.4f, %2d CPU: %8.3f s, %9lld rays, %10.0f rays/s, %9d voxels, %9d points, peak %.0f MB\n",
        grid, model, static_cast<double>(cell), cpus, r.seconds, r.rays, r.rays / r.seconds, r.voxels, r.points,
        r.peakMb);
}

struct Case {
    const char* name;
    CObjTriMesh* mesh;
    float cell;
};

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int processors = omp_get_num_procs();

    CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    CObjTriMesh jaw = orvena::bench::MakeJaw();
    {
        float xmin, xmax, ymin, ymax, zmin, zmax;
        jaw.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        CObjTriMesh levelObject;
        CORVAPt point;
        point.z = zmin - 0.3f;
        levelObject.AddVertex(point);
        CORVACreateModelNew creator;
        if (creator.UnifyZLevel(jaw, 0, 0.5f, 0, levelObject) != 0)
            std::printf("z-level unification failed: the jaw stays open\n");
    }
    for (CObjTriMesh* m : {&sphere, &jaw}) {
        m->ComputeBoundingBox();
        m->ComputeAverageEdgeLength();
        m->GetMeshGrid(m->GetAverageEdgeLength());
    }
    std::printf(
        "Scan conversion, older against current grid: bumpy sphere %d triangles, jaw %d triangles "
        "(closed, mode 0); best of %d rounds\n",
        sphere.GetNumTriangles(), jaw.GetNumTriangles(), rounds);

    const Case cases[] = {{"bumpy sphere", &sphere, 0.2183f}, {"jaw", &jaw, 0.2183f}, {"jaw", &jaw, 0.1f}};
    struct Ratio {
        std::string label;
        double share;
    };
    std::vector<Ratio> ratios;
    for (const int cpus : {processors, 1}) {
        orvena::bench::UseThreads(cpus);
        for (const Case& c : cases) {
            const Result old = Convert<CORVAExtMCGridOld>(*c.mesh, c.cell, rounds);
            const Result current = Convert<CORVAExtMCGrid>(*c.mesh, c.cell, rounds);
            Print("older", c.name, c.cell, cpus, old);
            Print("current", c.name, c.cell, cpus, current);
            char label[128];
            std::snprintf(label, sizeof label, "%s at %.4f on %d CPU", c.name, static_cast<double>(c.cell), cpus);
            ratios.push_back({label, (old.rays / old.seconds) / (current.rays / current.seconds)});
        }
    }
    std::printf("older rays/s as a share of the current conversion's (no goal):\n");
    for (const Ratio& r : ratios)
        std::printf("  %-32s %.3f\n", r.label.c_str(), r.share);
    return 0;
}
