// Build time of the triangle grid at the cell size the self-intersection
// search uses (the average edge length), on the synthetic jaw at 300 k and
// 1.3 M triangles, with 1 and 16 threads forced. Each case is built `rounds`
// times; the best and the median wall time are printed with the grid's cell
// count, its entries, its own memory and a fingerprint of its cells and runs
// (equal fingerprints: the same cells in the same order with the same
// triangle lists). The process's peak resident memory is printed last.
// The 300 k jaw also at a quarter of that cell size ("fine"), more cells
// than the grid keeps a bit each for: the build without cell bits, whose
// triangles span from a few cells to more than 64 (the 1.3 M jaw's such
// grid takes some 15 s).
//
// Usage: mesh_grid_build_bench [rounds (default 7)] [small: 300 k only]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

uint64_t Fingerprint(const CORVAMeshGrid& grid)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        h ^= static_cast<uint64_t>(v);
        h *= 1099511628211ull;
    };
    for (const CORVAMeshGrid::CGridCube& cube : grid.GetCubes()) {
        mix(cube.i);
        mix(cube.j);
        mix(cube.k);
        mix(cube.next);
        mix(cube.first);
        mix(cube.count);
    }
    for (int32_t t : grid.GetTriangleIndices())
        mix(t);
    return h;
}

void Run(CObjTriMesh& mesh, const char* name, int threads, int rounds, float cellFactor = 1.0f)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    const float cell = cellFactor * mesh.GetAverageEdgeLength();
    std::vector<double> times;
    uint64_t print = 0;
    size_t cells = 0, entries = 0, bytes = 0;
    double range = 0.0;
    for (int r = 0; r < rounds; ++r) {
        const Clock::time_point start = Clock::now();
        auto grid = std::make_unique<CORVAMeshGrid>(&mesh, cell);
        times.push_back(Seconds(start));
        if (r == 0) {
            print = Fingerprint(*grid);
            cells = grid->GetCubes().size();
            entries = grid->GetTriangleIndices().size();
            bytes = grid->GetMemoryBytes();
            range = double(grid->GetNumCells(0)) * grid->GetNumCells(1) * grid->GetNumCells(2);
        }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::sort(times.begin(), times.end());
    std::printf(
        "%-9s %2d threads: best %.4f s  median %.4f s  cells %zu of %.3g  entries %zu  grid %.1f MB  "
        "fingerprint %016llx\n",
        name, threads, times.front(), times[times.size() / 2], cells, range, entries, bytes / 1048576.0,
        static_cast<unsigned long long>(print));
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const bool small = argc > 2 && std::strcmp(argv[2], "small") == 0;
    {
        CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
        for (int threads : {1, 16})
            Run(jaw, "300k", threads, rounds);
        for (int threads : {1, 16})
            Run(jaw, "300k fine", threads, rounds, 0.25f);
    }
    if (!small) {
        CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
        for (int threads : {1, 16})
            Run(jaw, "1.3M", threads, rounds);
    }
    std::printf("peak resident memory: %.0f MB\n", orvena::bench::PeakMb());
    return 0;
}
