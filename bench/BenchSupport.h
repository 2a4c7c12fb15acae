#pragma once
// Shared pieces of the mesh benchmarks: the synthetic jaw at the lab sizes
// (about 300 k triangles, and 1.3 M for the large case), the same jaw with
// loose fragments around it, wall-clock timing, the best of repeated runs,
// per-event statistics, peak memory, pinning the process to one CPU and
// setting the thread counts to match, reading back the monitor's log (its
// lines, numbers and stopwatch times, and the lines one timed call logged)
// and the fingerprint of meshes that compares runs (support/MeshFingerprint.h).

#include <dirent.h>
#include <omp.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshFingerprint.h"
#include "support/SyntheticJaw.h"

namespace orvena::bench {

using Clock = std::chrono::steady_clock;

constexpr int kJawTriangles = 300000;
constexpr int kLargeJawTriangles = 1300000;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// "load average <when>: 1 5 15 minutes" (-1 where it cannot be read).
inline void PrintLoad(const char* when)
{
    double load[3] = {-1.0, -1.0, -1.0};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1.0;
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

// The best of `rounds` runs of f() (the machine is shared): the run with the
// least `seconds`, the first of equals.
template <class F>
auto BestOf(int rounds, F f) -> decltype(f())
{
    auto best = f();
    for (int round = 1; round < rounds; ++round) {
        auto run = f();
        if (run.seconds < best.seconds)
            best = run;
    }
    return best;
}

// The least wall-clock seconds of `runs` calls of f().
template <class F>
double BestSeconds(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Median, 95th percentile and maximum of per-event times (milliseconds) of
// a replayed stroke; all 0 without events.
struct EventStats {
    double median = 0.0, p95 = 0.0, max = 0.0;
};
inline EventStats SummariseEvents(std::vector<double> ms)
{
    EventStats s;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    s.max = ms.back();
    return s;
}

// The median of a list of values (the mean of the middle two for an even
// count); 0 for none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The load average of the last minute, -1 when it cannot be read.
inline double LoadAverage()
{
    double load[3];
    return getloadavg(load, 3) > 0 ? load[0] : -1.0;
}

// `count` runs of one call whose result has `seconds` and `fingerprint`: the
// times in order, the last fingerprint and whether every run gave it.
struct RepeatedRuns {
    std::vector<double> times;
    uint64_t fingerprint = 0;
    bool same = true;
    double Mean() const
    {
        double mean = 0.0;
        for (double t : times)
            mean += t / static_cast<double>(times.size());
        return mean;
    }
};
template <class Run>
RepeatedRuns RepeatRuns(int count, Run&& run)
{
    RepeatedRuns out;
    for (int r = 0; r < count; ++r) {
        const auto result = run();
        out.times.push_back(result.seconds);
        out.same = out.same && (r == 0 || result.fingerprint == out.fingerprint);
        out.fingerprint = result.fingerprint;
    }
    return out;
}

// The options of the jaw benchmarks: "--rounds R" (best of R rounds, at
// least 1; 3 without it) and "--no-large" (no runs on the 1.3 M jaw); every
// other argument is kept, in order, for the benchmark's own options.
struct BenchOptions {
    int rounds = 3;
    bool large = true;
    std::vector<std::string> others;
};
inline BenchOptions ParseBenchOptions(int argc, char** argv)
{
    BenchOptions options;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--rounds" && a + 1 < argc)
            options.rounds = std::max(1, std::atoi(argv[++a]));
        else if (arg == "--no-large")
            options.large = false;
        else
            options.others.push_back(arg);
    }
    return options;
}

// Size in bytes of the monitor's log file (0 without one), and the text
// written to it since `from` bytes: the stage times a step logs with its own
// stopwatches ("<label>: %.3f sec.").
inline std::uintmax_t MonitorLogSize()
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(GetMonitor()->GetLogFilePath(), ec);
    return ec ? 0 : size;
}

inline std::string MonitorLogSince(std::uintmax_t from)
{
    std::ifstream in(GetMonitor()->GetLogFilePath(), std::ios::binary);
    if (!in)
        return {};
    in.seekg(static_cast<std::streamoff>(from));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of a log without their CR LF ends.
inline std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The stopwatch lines of a log ("<label>: %.3f sec."), in the order they
// were logged, each on its own line after `indent`.
inline void PrintStages(const std::string& log, const char* indent = "    ")
{
    for (const std::string& line : LogLines(log))
        if (line.find(" sec.") != std::string::npos)
            std::printf("%s%s\n", indent, line.c_str());
}

// The integer after `key` in the first line that starts with it; -1 without
// one.
inline long long LogNumber(const std::string& log, const std::string& key)
{
    for (const std::string& line : LogLines(log))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    return -1;
}

// The seconds of the stopwatch `label` ("<label>: %.3f sec."); -1 without it.
inline double LogSeconds(const std::string& log, const std::string& label)
{
    for (const std::string& line : LogLines(log))
        if (line.rfind(label + ": ", 0) == 0)
            return std::atof(line.c_str() + label.size() + 2);
    return -1.0;
}

// One call timed on the wall clock, with its int result and the lines it
// logged (the monitor's log is flushed before and after, outside the time).
struct LoggedCall {
    double seconds = 0.0;
    int result = 0;
    std::string log;
};
template <typename Call>
LoggedCall TimeLogged(Call&& call)
{
    LoggedCall run;
    GetMonitor()->FlushLog();
    const std::uintmax_t from = MonitorLogSize();
    const Clock::time_point start = Clock::now();
    run.result = call();
    run.seconds = Seconds(start);
    GetMonitor()->FlushLog();
    run.log = MonitorLogSince(from);
    return run;
}

// High-water mark of the resident memory, in MB.
inline double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Pins every thread of the process (and so every thread made later) to
// `cpus` processors: the one the caller runs on for 1, all otherwise. Code
// that runs on a fixed number of threads (or sizes its work by the
// processors it may use) then really has one CPU.
inline void PinProcess(int cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int total = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    if (cpus == 1) {
        const int here = sched_getcpu();
        CPU_SET(here >= 0 ? here : 0, &set);
    } else {
        for (int c = 0; c < total; ++c)
            CPU_SET(c, &set);
    }
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            const int tid = std::atoi(entry->d_name);
            if (tid > 0)
                sched_setaffinity(tid, sizeof set, &set);
        }
        closedir(dir);
    }
}

// The process on `cpus` processors (PinProcess), with OpenMP's team and the
// mesh loops' thread count set to the same number.
inline void UseThreads(int cpus)
{
    PinProcess(cpus);
    omp_set_num_threads(cpus);
    orvena::objects::SetMeshLoopThreadOverride(cpus);
}

using orvena::test::MeshFingerprint;

inline CObjTriMesh MakeJaw(int triangles = kJawTriangles) { return orvena::test::MakeSyntheticJaw(triangles); }
// The jaw closed across its bottom and over the ends of the arch.
inline CObjTriMesh MakeClosedJaw(int triangles = kJawTriangles)
{
    return orvena::test::MakeClosedSyntheticJaw(triangles);
}

// The jaw plus `fragments` small closed tetrahedra scattered in a shell around
// it, as a scan carries loose plaster crumbs: edge-connected parts besides the
// jaw that the part removers must find. The same arguments give the same mesh.
inline CObjTriMesh MakeJawWithFragments(int triangles, int fragments)
{
    CObjTriMesh mesh = MakeJaw(triangles);
    uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    float lo[3], hi[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    for (int f = 0; f < fragments; ++f) {
        const float cx = lo[0] - 5.0f + (hi[0] - lo[0] + 10.0f) * next();
        const float cy = lo[1] - 5.0f + (hi[1] - lo[1] + 10.0f) * next();
        const float cz = hi[2] + 1.0f + 4.0f * next();
        const float s = 0.1f + 0.3f * next();
        const int base = static_cast<int>(mesh.m_vPoints.size());
        const float corners[4][3] = {{s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}};
        for (const auto& c : corners) {
            CORVAPt p;
            p.x = cx + c[0];
            p.y = cy + c[1];
            p.z = cz + c[2];
            mesh.AddVertex(p);
        }
        mesh.m_vTriangles.emplace_back(base + 0, base + 1, base + 2);
        mesh.m_vTriangles.emplace_back(base + 0, base + 3, base + 1);
        mesh.m_vTriangles.emplace_back(base + 0, base + 2, base + 3);
        mesh.m_vTriangles.emplace_back(base + 1, base + 3, base + 2);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::bench
