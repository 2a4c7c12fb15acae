// The file stages of the out-of-core run (command 33351) on ten scan files
// of 500 k points each: the merge file, its split by x and the merge of the
// five slices (the merge itself a plain copy, so that only the file work is
// timed), against the floor of copying the same bytes the same number of
// times with fread and fwrite in 1 MB chunks, alternated in one process
// (A B A B ...). Also the peak memory of the stages above the resident set
// before them, against a fifth of the merged points plus the sort keys.
// Arguments: [--rounds R] (default 3) [--points P] (per scan, default 500000).

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"
#include "scanners/outofcore/CWU_MainOOC.h"

namespace fs = std::filesystem;

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int ScanCount = 10;

class BenchEnv final : public orvena::platform::IEnv {
public:
    fs::path ProgramFolder() const override { return program; }
    fs::path UserDataFolder() const override { return data; }
    fs::path CommonDocumentsFolder() const override { return data; }
    std::string UserName() const override { return "bench"; }
    bool IsKeyDown(int) const override { return false; }
    fs::path program, data;
};

// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// Starts a new peak of the resident set (Linux 4.0 and later).
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void WriteScan(const fs::path& path, int points, uint32_t seed)
{
    std::vector<char> bytes(4 + size_t(28) * points);
    const int32_t n = points;
    std::memcpy(bytes.data(), &n, 4);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int j = 0; j < points; ++j) {
        const float v[6] = {40.0f * next(), 30.0f * next(), 10.0f * next(), 0.0f, 0.0f, 1.0f};
        const int32_t tag = 100;
        std::memcpy(bytes.data() + 4 + 28 * size_t(j), v, 24);
        std::memcpy(bytes.data() + 4 + 28 * size_t(j) + 24, &tag, 4);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The stages on the scan files; false when one fails. `peakKb` gets the
// peak of each stage above the resident set before it: merge file, split,
// slice merges.
bool RunStages(CWU_MainOOC& ooc, const std::vector<CObjPtCloud*>& scans, long peakKb[3], double seconds[3])
{
    std::vector<float> transforms(12 * scans.size(), 0.0f);
    for (size_t i = 0; i < scans.size(); ++i) {
        transforms[12 * i] = transforms[12 * i + 4] = transforms[12 * i + 8] = 1.0f;
        transforms[12 * i + 9] = 0.01f * static_cast<float>(i);
    }
    // Peaks above the resident set at the start: what each stage adds to
    // what the earlier ones left behind.
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    auto start = Clock::now();
    bool ok = ooc.BeginWork() && ooc.WriteMergeFile(scans, transforms.data()) == 0;
    seconds[0] = Seconds(start);
    peakKb[0] = StatusKb("VmHWM:") - before;
    ResetPeak();
    start = Clock::now();
    std::vector<CWU_MainOOC::CoordIdx> keys;
    ok = ok && ooc.SplitMergeFile(keys) == CWU_MainOOC::MergeSlices;
    std::vector<CWU_MainOOC::CoordIdx>().swap(keys);
    ooc.DeleteFiles("merge.psc");
    seconds[1] = Seconds(start);
    peakKb[1] = StatusKb("VmHWM:") - before;
    ResetPeak();
    start = Clock::now();
    for (int k = 0; ok && k < CWU_MainOOC::MergeSlices; ++k)
        ok = ooc.MergePart(k, 0.05f) == 0;
    seconds[2] = Seconds(start);
    peakKb[2] = StatusKb("VmHWM:") - before;
    ooc.EndWork();
    return ok;
}

void CopyFile(const fs::path& from, std::FILE* to, std::vector<char>& buffer)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    size_t got = 0;
    while (in && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        std::fwrite(buffer.data(), 1, got, to);
    if (in)
        std::fclose(in);
}

// The same traffic as the stages: the scans copied into one file, that
// file read once and copied once more into five, the five copied into five.
void RunFloor(const fs::path& folder, const fs::path& scanFolder, std::vector<char>& buffer)
{
    const fs::path merge = folder / "merge.bin";
    std::FILE* out = std::fopen(merge.c_str(), "wb");
    for (int i = 0; i < ScanCount; ++i)
        CopyFile(scanFolder / ("scan_" + std::to_string(i) + ".psc"), out, buffer);
    std::fclose(out);
    std::FILE* in = std::fopen(merge.c_str(), "rb");
    while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
    }
    std::fclose(in);
    std::vector<std::FILE*> slices;
    for (int k = 0; k < CWU_MainOOC::MergeSlices; ++k)
        slices.push_back(std::fopen((folder / ("slice_" + std::to_string(k))).c_str(), "wb"));
    in = std::fopen(merge.c_str(), "rb");
    size_t got = 0;
    for (int chunk = 0; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0; ++chunk)
        std::fwrite(buffer.data(), 1, got, slices[chunk % slices.size()]);
    std::fclose(in);
    for (std::FILE* f : slices)
        std::fclose(f);
    fs::remove(merge);
    for (int k = 0; k < CWU_MainOOC::MergeSlices; ++k) {
        const fs::path slice = folder / ("slice_" + std::to_string(k));
        std::FILE* part = std::fopen((folder / ("part_" + std::to_string(k))).c_str(), "wb");
        CopyFile(slice, part, buffer);
        std::fclose(part);
        fs::remove(slice);
    }
    for (int k = 0; k < CWU_MainOOC::MergeSlices; ++k)
        fs::remove(folder / ("part_" + std::to_string(k)));
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 3, points = 500000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--points") == 0)
            points = std::max(10, std::atoi(argv[i + 1]));
    }
    const fs::path root = fs::temp_directory_path() / ("orvena_outofcore_files_" + std::to_string(::getpid()));
    BenchEnv env;
    env.program = root / "program";
    env.data = root / "data";
    const fs::path floorFolder = root / "floor";
    for (const fs::path& p : {env.program, env.data, floorFolder})
        fs::create_directories(p);
    orvena::platform::Services services;
    services.env = &env;
    orvena::platform::ScopedServices installed(services);

    std::vector<CObjPtCloud> clouds(ScanCount);
    std::vector<CObjPtCloud*> scans;
    for (int i = 0; i < ScanCount; ++i) {
        WriteScan(env.program / ("scan_" + std::to_string(i) + ".psc"), points, 17u + i);
        clouds[i].m_nScanGridSize = points;
        scans.push_back(&clouds[i]);
    }
    const double megabytes = ScanCount * (4.0 + 28.0 * points) / 1e6;
    std::printf("%d scans of %d points, %.1f MB of scan files\n", ScanCount, points, megabytes);

    std::vector<char> buffer(size_t(1) << 20);
    std::vector<double> ours, floor, stageSeconds[3];
    long peakKb[3] = {0, 0, 0};
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        CWU_MainOOC ooc;
        ooc.m_TempBase = root;
        ooc.m_Stages.merge = [](CObjPtCloud& source, CObjPtCloud& output, float, float) {
            output.m_vPoints = source.m_vPoints;
            return 0;
        };
        auto start = Clock::now();
        long peak[3] = {0, 0, 0};
        double seconds[3] = {0, 0, 0};
        ok = RunStages(ooc, scans, peak, seconds) && ok;
        ours.push_back(Seconds(start));
        for (int s = 0; s < 3; ++s)
            stageSeconds[s].push_back(seconds[s]);
        for (int s = 0; s < 3; ++s)
            peakKb[s] = std::max(peakKb[s], peak[s]);
        start = Clock::now();
        RunFloor(floorFolder, env.program, buffer);
        floor.push_back(Seconds(start));
    }
    fs::remove_all(root);

    const double merged = double(ScanCount) * points;
    const double budgetKb = (merged * sizeof(CORVAPt) / 5.0 + merged * sizeof(CWU_MainOOC::CoordIdx)) / 1024.0;
    const double a = orvena::bench::Median(ours), b = orvena::bench::Median(floor);
    std::printf("file stages: median %.3f s%s (merge file %.3f s, split %.3f s, slice merges %.3f s)\n", a,
                ok ? "" : " (A STAGE FAILED)", orvena::bench::Median(stageSeconds[0]),
                orvena::bench::Median(stageSeconds[1]), orvena::bench::Median(stageSeconds[2]));
    std::printf("fread/fwrite floor of the same traffic: median %.3f s\n", b);
    const long peakAll = std::max({peakKb[0], peakKb[1], peakKb[2]});
    std::printf("peak memory: merge file %.1f MB, split %.1f MB, slice merges %.1f MB\n", peakKb[0] / 1024.0,
                peakKb[1] / 1024.0, peakKb[2] / 1024.0);
    std::printf("peak memory of the stages: %.1f MB; budget (a fifth of the points + keys): %.1f MB; ratio %.2f\n",
                peakAll / 1024.0, budgetKb / 1024.0, peakAll / budgetKb);
    std::printf("ratio file stages / floor: %.2f (%d rounds, A B alternated; goal <= 2)\n", a / b, rounds);
    orvena::bench::PrintLoad("at the end");
    return ok ? 0 : 1;
}
