// velkor_read_bench: CRivIROImport::ReadRawData on a simulated 678 x 556
// Velkor tile (a cylinder of radius 5.333 mm lying across the grid, 369,600
// points inside the border filter) from the page cache, against a bare
// std::from_chars loop over the same file's bytes (read into memory, every
// number parsed and summed). Runs alternate ours and the peer's; the median
// of the per-pair ratios and the load average come last.
//
// Goal: ours <= 1.5 x the bare loop.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "scanners/velkor/CRivIROImport.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr int Rows = 678, Columns = 556;
constexpr float Resolution = 0.025f;

// Heights (in resolution units) of a cylinder of radius 5.333 mm whose axis
// runs along the rows 20 mm below the camera's zero, over a plane at 2 mm.
std::string TileText()
{
    std::string text;
    text.reserve(size_t{Rows} * Columns * 5);
    const float radius = 5.333f, centreRow = Rows / 2 * Resolution;
    for (int i = 0; i < Rows; ++i) {
        for (int j = 0; j < Columns; ++j) {
            const float d = i * Resolution - centreRow;
            const float h = std::fabs(d) < radius ? 2.0f + std::sqrt(radius * radius - d * d) : 2.0f;
            // Every 97th cell drops out, as shadowed cells do.
            const int v = (i * Columns + j) % 97 == 0 ? 0 : static_cast<int>(std::lround(h / Resolution));
            text += std::to_string(v);
            text += j + 1 < Columns ? ' ' : '\n';
        }
    }
    return text;
}

int64_t BareLoop(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(std::filesystem::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    int64_t sum = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        if (p == end)
            break;
        int value = 0;
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc{})
            std::abort();
        sum += value;
        p = result.ptr;
    }
    return sum;
}

}   // namespace

int main()
{
    CORVASettings::RivIROSettings& s = CORVAApp::GetCurrent()->m_Settings.m_RivIRO;
    s = {Resolution, Rows, Columns, 3, 80, 5.333f, 5.473f, 15.0f, 12.0f};
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("velkor_read_bench_" + std::to_string(::getpid()) + ".dat");
    {
        std::ofstream(path, std::ios::binary) << TileText();
    }
    const std::string file = path.string();
    CRivIROImport reader;
    // Warm the page cache and check the reader once.
    {
        CObjPtCloud cloud;
        if (reader.ReadRawData(file, cloud) != 0)
            return 1;
        std::printf("points: %d, file bytes: %ju\n", cloud.GetNumPoints(),
                    static_cast<uintmax_t>(std::filesystem::file_size(path)));
    }
    volatile int64_t sink = BareLoop(file);

    constexpr int Pairs = 15;
    std::vector<double> ours, peer, ratios;
    for (int k = 0; k < Pairs; ++k) {
        {
            // A fresh cloud each time, as an import makes; its deletion is not the reader's.
            CObjPtCloud cloud;
            const auto start = Clock::now();
            if (reader.ReadRawData(file, cloud) != 0)
                return 1;
            ours.push_back(Seconds(start));
            sink = sink + cloud.GetNumPoints();
        }
        const auto start = Clock::now();
        sink = sink + BareLoop(file);
        peer.push_back(Seconds(start));
        ratios.push_back(ours.back() / peer.back());
    }
    std::filesystem::remove(path);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("ReadRawData     median %.3f ms\n", 1e3 * median(ours));
    std::printf("from_chars loop median %.3f ms\n", 1e3 * median(peer));
    double load[3] = {-1.0, -1.0, -1.0};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1.0;
    std::printf("ReadRawData / from_chars loop: median ratio %.2f (goal <= 1.5), load average %.2f %.2f %.2f\n",
                median(ratios), load[0], load[1], load[2]);
    return 0;
}
