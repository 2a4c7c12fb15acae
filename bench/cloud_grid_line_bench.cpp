// Building the cloud grid over points strung along one axis: 200,000 points
// on the x axis, one per cell, so that all cells fall into 64 of the 64^3
// buckets; then the same count scattered in a box, for comparison. The build
// should take about as long per point in both.
//
// Usage: cloud_grid_line_bench [points (default 200000)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "support/PointSets.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

double BuildSeconds(CObjPtCloud& cloud, float cellSize, int& cells)
{
    cloud.ComputeBoundingBox();
    const auto start = Clock::now();
    CORVACloudGrid grid(&cloud, cellSize);
    const double seconds = Seconds(start);
    cells = grid.GetOccupiedCellCount();
    return seconds;
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
    GetMonitor()->m_bLogging = false;

    CObjPtCloud line;
    line.ReservePoints(count);
    for (int p = 0; p < count; ++p)
        line.AddPoint(orvena::test::MakePt(0.1f * static_cast<float>(p), 0.0f, 0.0f));
    int lineCells = 0;
    const double lineSeconds = BuildSeconds(line, 0.1f, lineCells);

    CObjPtCloud box;
    orvena::test::FillRandomCloud(box, count, 5, 20.0f, 20.0f, 20.0f);
    int boxCells = 0;
    const double boxSeconds = BuildSeconds(box, 0.5f, boxCells);

    std::printf("cloud grid build, %d points:\n", count);
    std::printf("  on the x axis   %8.4f s  %7.2f M points/s  %d cells\n", lineSeconds, count / lineSeconds / 1e6,
                lineCells);
    std::printf("  in a 20 mm box  %8.4f s  %7.2f M points/s  %d cells\n", boxSeconds, count / boxSeconds / 1e6,
                boxCells);
    std::printf("ratio line / box: %.2f\n", lineSeconds / boxSeconds);
    return 0;
}
