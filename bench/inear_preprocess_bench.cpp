// "Preprocess InEar" on one in-ear scan of the scanner's full raster (401
// columns x 1000 rows, three rings of about 1100, 880 and 630 samples): the
// read of the ".3d" file and the stages of the band mesh (split into rings,
// smoothing, rays and triangulation, move into the world), each the median
// of the runs. There is no peer: the figures are for watching the stages.
//
//   inear_preprocess_bench [--rounds R]     (default 9 runs)

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/intraoral/CORVAInEarFunc.h"
#include "support/InEarScans.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

struct Stages {
    std::vector<double> read, split, filter, mesh, transform, total;
};

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int runs = options.rounds == 3 ? 9 : options.rounds;

    orvena::test::InEarScanOptions scan;
    scan.width = 401;
    scan.height = 1000;
    scan.samplesPerRing = 2400;
    scan.frameTranslation = {1.0f, 2.0f, 30.0f};
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("inear_preprocess_bench_" + std::to_string(getpid()) + ".3d");
    {
        const std::string bytes = orvena::test::InEarScanBytes(scan);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    ScopedLoggingOff quiet(GetMonitor());
    Stages stages;
    int points = 0, triangles = 0;
    for (int run = 0; run < runs; ++run) {
        CORVAInEarFunc func;
        CObjPtCloud cloud;
        const auto start = Clock::now();
        if (func.ReadInEarScanFile(path.string(), cloud) != 0) {
            std::printf("the scan could not be read\n");
            std::filesystem::remove(path, ec);
            return 1;
        }
        stages.read.push_back(Seconds(start));
        CObjTriMesh band;
        const auto meshing = Clock::now();
        if (func.PreprocessInEarScan(cloud, band) != 0) {
            std::printf("the scan could not be preprocessed\n");
            std::filesystem::remove(path, ec);
            return 1;
        }
        stages.total.push_back(Seconds(meshing));
        stages.split.push_back(func.m_PreprocessTimes.split);
        stages.filter.push_back(func.m_PreprocessTimes.filter);
        stages.mesh.push_back(func.m_PreprocessTimes.mesh);
        stages.transform.push_back(func.m_PreprocessTimes.transform);
        points = cloud.GetNumPoints();
        triangles = band.GetNumTriangles();
    }
    std::filesystem::remove(path, ec);

    std::printf("in-ear scan %d x %d, %d points; band of %d triangles; median of %d runs\n", scan.width, scan.height,
                points, triangles, runs);
    std::printf("read            %8.3f ms\n", 1e3 * Median(stages.read));
    std::printf("split in rings  %8.3f ms\n", 1e3 * Median(stages.split));
    std::printf("smooth rings    %8.3f ms\n", 1e3 * Median(stages.filter));
    std::printf("band mesh       %8.3f ms\n", 1e3 * Median(stages.mesh));
    std::printf("into the world  %8.3f ms\n", 1e3 * Median(stages.transform));
    std::printf("preprocess      %8.3f ms\n", 1e3 * Median(stages.total));
    orvena::bench::PrintLoad("at the end");
    return 0;
}
