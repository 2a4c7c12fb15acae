// CQRXFileIO::ReadBinaryGrid on a 2000 x 1500 ".3d" file of the synthetic
// jaw (the tests' range scanner), read from the page cache: MB/s, against the
// floor of reading the same bytes with fread in 1 MB chunks, alternated in
// one process (A B A B ...). Arguments: [--rounds R] (default 7).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXFileIO.h"
#include "support/RangeScanner.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The least a reader must do: every byte of the file into memory.
size_t ReadAllBytes(const std::string& path, std::vector<char>& buffer)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    size_t total = 0, got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        total += got;
    std::fclose(file);
    return total;
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orvena_rangescan_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = 2000;
    setup.height = 1500;
    setup.jawTriangles = 300000;
    const auto made = Clock::now();
    const orvena::test::RangeScanner scanner(setup);
    const orvena::test::RangeScan scan = scanner.Scan(60, 30);
    const std::string path = orvena::test::RangeScanner::Write3D(scan, folder, "jaw").string();
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf("file: 2000 x 1500 cells, %.1f MB, %d points (made in %.1f s)\n", megabytes, scan.cloud.GetNumPoints(),
                Seconds(made));

    std::vector<char> buffer(1u << 20);
    CQRXFileIO reader;
    // Into the page cache first.
    ReadAllBytes(path, buffer);
    std::vector<double> ours, floor;
    int points = 0;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        CObjPtCloud cloud;
        float R[9], T[3];
        auto start = Clock::now();
        const int result = reader.ReadBinaryGrid(path, cloud, R, T);
        ours.push_back(Seconds(start));
        points = cloud.GetNumPoints();
        same = same && result == 0 && points == scan.cloud.GetNumPoints();
        start = Clock::now();
        const size_t bytes = ReadAllBytes(path, buffer);
        floor.push_back(Seconds(start));
        same = same && bytes > 0;
    }
    std::filesystem::remove_all(folder);

    const double a = Median(ours), b = Median(floor);
    std::printf("ReadBinaryGrid: median %.4f s, %.0f MB/s, %d points%s\n", a, megabytes / a, points,
                same ? "" : " (RESULT DIFFERS)");
    std::printf("fread floor:    median %.4f s, %.0f MB/s\n", b, megabytes / b);
    std::printf("ratio ReadBinaryGrid / fread floor: %.2f (%d rounds, A B alternated)\n", a / b, rounds);
    orvena::bench::PrintLoad("at the end");
    return same ? 0 : 1;
}
