// Stock snapshots through the CAM entry file against plain stdio: the
// snapshots of a milled disc stock (fine grid, about 8 MB a record) written
// with CORVACAMState::Write and read back with CORVACAMState::Read (every
// count, offset and segment end checked), against std::fwrite / std::fread
// of the same bytes. Both from the page cache. Goal: ours at least 1 GB/s
// each way; the ratios to stdio are printed.
//
// Ours and stdio alternate A B A B A B in one process; the median figures
// and the load average come last.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BenchSupport.h"
#include "cam/CORVACAMFile.h"
#include "cam/CORVACAMObjGrid.h"
#include "cam/CORVACAMState.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

constexpr int kRecords = 8;
constexpr int kRounds = 6;

// A disc stock with a groove raster cut into its top.
void MillStock(CORVACAMObjGrid& grid)
{
    grid.InitGrid(-20.0f, 10.0f, -15.0f, 15.0f, -6.0f, 6.0f, 0.05f, 0.02f, CORVACAMObjGrid::StockDisc, 30.0f, 12.0f,
                  6.0f);
    float s = 0, l = 0, u = 0;
    for (int row = 0; row < 20; ++row) {
        const float y = -10.0f + row;
        const float a[3] = {-10.0f, y, 5.5f}, b[3] = {10.0f, y, 5.5f};
        grid.MoveTo3Axis(a, 1.0f, 0, 1.0f, s, l, u);
        grid.MoveTo3Axis(b, 1.0f, 1, 1.0f, s, l, u);
    }
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    CORVACAMObjGrid grid;
    MillStock(grid);
    CORVACAMState state;
    const Clock::time_point captureStart = Clock::now();
    state.Capture(grid, 1000, 0, 1000);
    const double captureSeconds = Seconds(captureStart);
    const std::vector<float> window(1000, 0.5f);
    const double recordBytes = 4.0 * static_cast<double>(state.GetWordCount(window, window, window, window));
    const double totalBytes = recordBytes * kRecords;
    std::printf("snapshot: %d x %d x %d needles, record %.1f MB, capture %.1f ms\n", grid.m_nX, grid.m_nY, grid.m_nZ,
                recordBytes / 1e6, captureSeconds * 1e3);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orvena_snapshot_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path ours = folder / "entries.bin", plain = folder / "plain.bin";
    // The stdio peer writes the same bytes: the record as the entry file holds it.
    std::vector<char> bytes(static_cast<size_t>(recordBytes));
    {
        CORVACAMFile file;
        if (file.Open(ours) != 0 || state.Write(file, window, window, window, window) != 0 ||
            file.ReadEntry(bytes.data(), static_cast<int64_t>(bytes.size()), 0) != 0) {
            std::printf("entry file failed\n");
            return 1;
        }
    }
    std::vector<double> oursWrite, oursRead, plainWrite, plainRead;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        // A: the entry file.
        {
            std::filesystem::remove(ours);
            CORVACAMFile file;
            ok = ok && file.Open(ours) == 0;
            const Clock::time_point t0 = Clock::now();
            for (int r = 0; r < kRecords; ++r)
                ok = ok && state.Write(file, window, window, window, window) == 0;
            oursWrite.push_back(totalBytes / Seconds(t0) / 1e9);
            CORVACAMState back;
            const Clock::time_point t1 = Clock::now();
            for (int r = 0; r < kRecords; ++r)
                ok = ok && back.Read(r, file) == 0;
            oursRead.push_back(totalBytes / Seconds(t1) / 1e9);
        }
        // B: stdio.
        {
            std::FILE* f = std::fopen(plain.c_str(), "w+b");
            ok = ok && f;
            if (!f)
                break;
            const Clock::time_point t0 = Clock::now();
            for (int r = 0; r < kRecords; ++r)
                ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            std::fflush(f);
            plainWrite.push_back(totalBytes / Seconds(t0) / 1e9);
            std::vector<char> in(bytes.size());
            std::rewind(f);
            const Clock::time_point t1 = Clock::now();
            for (int r = 0; r < kRecords; ++r)
                ok = ok && std::fread(in.data(), 1, in.size(), f) == in.size();
            plainRead.push_back(totalBytes / Seconds(t1) / 1e9);
            std::fclose(f);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!ok) {
        std::printf("a write or read failed\n");
        return 1;
    }
    std::vector<double> writeRatios, readRatios;
    for (int r = 0; r < kRounds; ++r) {
        writeRatios.push_back(oursWrite[r] / plainWrite[r]);
        readRatios.push_back(oursRead[r] / plainRead[r]);
    }
    std::printf("write: ours %.2f GB/s, fwrite %.2f GB/s (goal ours >= 1 GB/s)\n", Median(oursWrite),
                Median(plainWrite));
    std::printf("read:  ours %.2f GB/s, fread  %.2f GB/s (goal ours >= 1 GB/s)\n", Median(oursRead), Median(plainRead));
    std::printf("median ratio ours / stdio: write %.2f, read %.2f\n", Median(writeRatios), Median(readRatios));
    orvena::bench::PrintLoad("at end");
    return 0;
}
