// The CAM import and replay against the milling engine alone: a crown-
// finishing raster written as a 3-axis ".fer" and a turning raster as a
// 4-axis ".fet" file (200 k and 1 M points, "Low" precision). Ours: read the
// file (keywords, integers, sections, stock record, grid set-up, replay log,
// entry file) and step through the whole path with the diagrams fed, every
// point logged and a stock snapshot written to a fresh entry file at the
// first point and every 1000 (as the player's animation does). The engine: the same grid set-up and the same points
// driven straight through CORVACAMObjGrid's moves. Goal: ours at most 1.2 x.
// Also the entry file's writes and reads of snapshot-sized records against a
// plain fwrite / fread of the same bytes from the page cache.
//
// Ours and the engine alternate A B A B A B in one process; the median
// ratios and the load average come last.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "BenchSupport.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CORVACAMFile.h"
#include "cam/CORVACAMOptionsDlg.h"
#include "cam/CORVACAMSimulation.h"
#include "objects/CObjPtCloud.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

// Tip height of the finishing raster: a crown-like dome with four cusps on
// the disc stock (top at z 6).
float CrownTip(float x, float y)
{
    const float dome = std::exp(-(x * x / 49.0f + y * y / 36.0f));
    const float cusps = 0.8f * std::cos(0.9f * x) * std::cos(0.8f * y) * std::exp(-(x * x + y * y) / 60.0f);
    return -2.0f + 6.0f * dome + cusps;
}

int Units(float mm) { return static_cast<int>(std::lround(mm * 100.0f)); }

// 100 rows along X over [-10, 10]², `count` points in all.
std::string CrownRasterFer(int count)
{
    std::string text =
        "RM TYPE = FLAT STADIUM\nRM HEIGHT = 12\nRM WIDE = 30\nRM SP1_D = 2\nRM SHARP_1 = 6\n"
        "PA\nSV 3000\nVS 400\nSP 1\nMF 0\nZP -1000,-1000,800\n";
    const int rows = 100;
    const int perRow = std::max(2, (count - 1) / rows);
    text.reserve(static_cast<size_t>(count) * 20);
    char line[64];
    for (int r = 0; r < rows; ++r) {
        const float y = -10.0f + 20.0f * static_cast<float>(r) / static_cast<float>(rows - 1);
        for (int n = 0; n < perRow; ++n) {
            const float f = static_cast<float>(n) / static_cast<float>(perRow - 1);
            const float x = r % 2 == 0 ? -10.0f + 20.0f * f : 10.0f - 20.0f * f;
            std::snprintf(line, sizeof line, "ZM %d,%d,%d\n", Units(x), Units(y), Units(CrownTip(x, y)));
            text += line;
        }
    }
    return text;
}

// The cylinder (diameter 12, length 24) turning by 2.7 degrees per row under
// a tool that walks along X, 1 to 2 mm deep with a wavy depth.
std::string TurningRasterFet(int count)
{
    std::string text =
        "RM TYPE = CYLINDER STADIUM\nRM HEIGHT = 12\nRM LENGTH = 24\nRM SP1_D = 2\n"
        "RM SHARP_1 = 6\nPA\nSV 3000\nVS 400\nSP 1\nKP -1000,0,800,0\n";
    const int rows = 200;
    const int perRow = std::max(2, (count - 1) / rows);
    text.reserve(static_cast<size_t>(count) * 24);
    char line[64];
    for (int r = 0; r < rows; ++r) {
        const int angle = r * 150;   // 2.7 degrees
        for (int n = 0; n < perRow; ++n) {
            const float f = static_cast<float>(n) / static_cast<float>(perRow - 1);
            const float x = r % 2 == 0 ? -10.0f + 20.0f * f : 10.0f - 20.0f * f;
            const float tip = 4.5f - 0.5f * std::sin(0.7f * x + 0.05f * static_cast<float>(r));
            std::snprintf(line, sizeof line, "KM %d,0,%d,%d\n", Units(x), Units(tip), angle);
            text += line;
        }
    }
    return text;
}

struct Job {
    const char* name;
    bool fourAxis;
    int points;
    std::string path;
    // The points as the reader makes them, and the grid set-up, for the
    // engine's own run.
    std::vector<CORVAPt> moves;
    float stock[6] = {};
    CORVACAMStock record;
};

struct Run {
    double seconds = 0.0;
    double importSeconds = 0.0;
    int entries = 0;
    double removal = 0.0;
};

// `withLog` false: the same without the replay log's lines (each one is
// written and flushed at once, so that others can read the log live).
Run RunOurs(const Job& job, bool withLog)
{
    // A fresh entry file each time, so that every run writes its snapshots.
    std::filesystem::remove(std::filesystem::path(job.path).replace_extension(".bin"));
    const auto start = Clock::now();
    CORVACAMSimulation simulation;
    std::unique_ptr<CCAMObj3AxMilling> object(simulation.ImportFile(job.path));
    Run run;
    if (!object)
        return run;
    run.importSeconds = Seconds(start);
    // The player's step size of its own benchmark: status texts every 10.
    object->m_nStepInterval = 10;
    if (!withLog)
        object->m_bLogOpen = 0;
    // As the player's animation steps: each point, then the entry file's
    // snapshot schedule (the first point, then every 1000).
    while (object->StepForward() == 0) {
        run.removal += object->m_fLastFigures[0];
        object->WriteSnapshot();
    }
    run.entries = object->m_EntryFile.GetEntryCount();
    object.reset();
    run.seconds = Seconds(start);
    return run;
}

Run RunEngine(const Job& job)
{
    const auto start = Clock::now();
    float resolution = 0.0f, sample = 0.0f;
    GetCAMPrecision(0, resolution, sample);
    auto grid = std::make_unique<CORVACAMObjGrid>();
    const CORVACAMStock& s = job.record;
    const float* b = job.stock;
    if (job.fourAxis)
        grid->InitGrid(b[0], b[1], b[2], b[3], b[4], b[5], resolution, sample, CORVACAMObjGrid::StockCylinder, s.height,
                       s.length, s.sharp1);
    else
        grid->InitGrid(b[0], b[1], b[2], b[3], b[4], b[5], resolution, sample, CORVACAMObjGrid::StockDisc, s.wide,
                       s.height, s.sharp1);
    Run run;
    float removal = 0.0f, bottom = 0.0f, side = 0.0f;
    for (const CORVAPt& p : job.moves) {
        const float position[3] = {p.x, p.y, p.z};
        removal = bottom = side = 0.0f;
        if (job.fourAxis)
            grid->MoveTo4Axis(position, p.nz, p.nx, p.tag, p.ny, removal, bottom, side);
        else
            grid->MoveTo3Axis(position, p.nx, p.tag, p.ny, removal, bottom, side);
        run.removal += removal;
    }
    grid.reset();
    run.seconds = Seconds(start);
    return run;
}

Job MakeJob(const char* name, bool fourAxis, int points)
{
    Job job;
    job.name = name;
    job.fourAxis = fourAxis;
    job.points = points;
    return job;
}

bool Prepare(Job& job, const std::filesystem::path& folder)
{
    job.path = (folder / (std::string(job.name) + (job.fourAxis ? ".fet" : ".fer"))).string();
    std::ofstream(job.path, std::ios::binary)
        << (job.fourAxis ? TurningRasterFet(job.points) : CrownRasterFer(job.points));
    CORVACAMSimulation simulation;
    std::unique_ptr<CCAMObj3AxMilling> object(simulation.ImportFile(job.path));
    if (!object)
        return false;
    for (const CObjPtCloud* section : object->m_vSections)
        job.moves.insert(job.moves.end(), section->m_vPoints.begin(), section->m_vPoints.end());
    job.record = object->m_Stock;
    // The stock box the path object set its grid up with (no axis of these
    // jobs is thin enough to be widened).
    std::copy(object->m_fStockBox, object->m_fStockBox + 6, job.stock);
    return true;
}

// Snapshot-sized records (about 6 MB each, written as a record word and
// continuation writes of 1 MB) through the entry file, against fwrite/fread.
void EntryFileThroughput(const std::filesystem::path& folder, int rounds, std::vector<double>& writeRatios,
                         std::vector<double>& readRatios, double& writeGBs, double& readGBs)
{
    const int records = 16;
    const size_t chunk = size_t{1} << 20;
    const int chunks = 6;
    std::vector<char> bytes(chunk, 'n');
    const double total = static_cast<double>(records) * (4.0 + static_cast<double>(chunk) * chunks);
    const std::string ours = (folder / "throughput.bin").string();
    const std::string plain = (folder / "throughput.raw").string();
    std::vector<double> writes, reads;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(ours);
        std::filesystem::remove(plain);
        auto start = Clock::now();
        {
            CORVACAMFile file;
            file.Open(ours);
            for (int32_t r = 0; r < records; ++r) {
                file.WriteEntry(&r, 4, 1);
                for (int c = 0; c < chunks; ++c)
                    file.WriteEntry(bytes.data(), static_cast<int64_t>(chunk), 0);
            }
        }
        const double oursWrite = Seconds(start);
        start = Clock::now();
        {
            std::FILE* f = std::fopen(plain.c_str(), "wb");
            for (int32_t r = 0; r < records; ++r) {
                std::fwrite(&r, 4, 1, f);
                for (int c = 0; c < chunks; ++c)
                    std::fwrite(bytes.data(), 1, chunk, f);
            }
            std::fclose(f);
        }
        const double plainWrite = Seconds(start);
        start = Clock::now();
        {
            CORVACAMFile file;
            file.Open(ours);
            for (int r = 0; r < records; ++r) {
                int32_t word = 0;
                file.ReadEntry(&word, 4, r);
                for (int c = 0; c < chunks; ++c)
                    file.ReadEntry(bytes.data(), static_cast<int64_t>(chunk), -1);
            }
        }
        const double oursRead = Seconds(start);
        start = Clock::now();
        {
            std::FILE* f = std::fopen(plain.c_str(), "rb");
            for (int r = 0; r < records; ++r) {
                int32_t word = 0;
                if (std::fread(&word, 4, 1, f) != 1)
                    break;
                for (int c = 0; c < chunks; ++c)
                    if (std::fread(bytes.data(), 1, chunk, f) != chunk)
                        break;
            }
            std::fclose(f);
        }
        const double plainRead = Seconds(start);
        writes.push_back(total / oursWrite / 1e9);
        reads.push_back(total / oursRead / 1e9);
        writeRatios.push_back(oursWrite / plainWrite);
        readRatios.push_back(oursRead / plainRead);
    }
    writeGBs = Median(writes);
    readGBs = Median(reads);
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orvena_cam_replay_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    GetMonitor()->m_bLogging = false;

    std::vector<Job> jobs = {MakeJob("crown_200k", false, 200000), MakeJob("turning_200k", true, 200000)};
    if (options.large) {
        jobs.push_back(MakeJob("crown_1M", false, 1000000));
        jobs.push_back(MakeJob("turning_1M", true, 1000000));
    }
    std::vector<double> allRatios;
    std::vector<std::string> summary;
    for (Job& job : jobs) {
        if (!Prepare(job, folder)) {
            std::printf("%s: import failed\n", job.name);
            continue;
        }
        std::vector<double> ratios, quiet;
        double ours = 0.0, engine = 0.0;
        // The large cases run once per side unless more rounds are asked for.
        const int rounds = job.points > 200000 && options.rounds == 3 ? 1 : options.rounds;
        for (int round = 0; round < rounds; ++round) {
            const Run a = RunOurs(job, true);
            const Run b = RunEngine(job);
            const Run c = RunOurs(job, false);
            quiet.push_back(c.seconds / b.seconds);
            ratios.push_back(a.seconds / b.seconds);
            ours = a.seconds;
            engine = b.seconds;
            std::printf(
                "%s round %d: import + replay %.3f s (import %.3f s, %d snapshots; without the log %.3f s), engine "
                "%.3f s, ratio %.3f (removal %.6g / %.6g)\n",
                job.name, round, a.seconds, a.importSeconds, a.entries, c.seconds, b.seconds, a.seconds / b.seconds,
                a.removal, b.removal);
            std::fflush(stdout);
        }
        const double median = Median(ratios);
        allRatios.push_back(median);
        char line[300];
        std::snprintf(line, sizeof line,
                      "%s (%zu points): median ratio %.3f (last %.3f s vs %.3f s; goal <= 1.2), without the "
                      "replay log's lines %.3f",
                      job.name, job.moves.size(), median, ours, engine, Median(quiet));
        summary.push_back(line);
    }
    std::vector<double> writeRatios, readRatios;
    double writeGBs = 0.0, readGBs = 0.0;
    EntryFileThroughput(folder, std::max(3, options.rounds), writeRatios, readRatios, writeGBs, readGBs);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::printf("\n");
    for (const std::string& line : summary)
        std::printf("%s\n", line.c_str());
    std::printf("entry file write: %.2f GB/s, median ratio to fwrite %.3f (goal >= 1 GB/s)\n", writeGBs,
                Median(writeRatios));
    std::printf("entry file read: %.2f GB/s, median ratio to fread %.3f (goal >= 1 GB/s)\n", readGBs,
                Median(readRatios));
    orvena::bench::PrintLoad("at the end");
    return 0;
}
