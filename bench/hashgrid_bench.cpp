// The voxel hash grid's marching cubes (CORVAMCGrid::MeshMarchingCubes) and
// the dual contouring on ray grids (CORVADualContour::RemeshDualContouring)
// on the synthetic jaw of about 300 k triangles, closed by the z-level
// unification's flat bottom (mode 0, level 0.3 mm below the jaw), and on the
// closed bumpy sphere, at a cell size of 0.1 mm (0.25 mm for the sphere).
//
// Peer in the same run, on the same CPU set: OpenVDB (libopenvdb-dev). The
// marching cubes meet volumeToMesh on a narrow-band level set of the same
// voxel size (the level set built beforehand, outside the time); the dual
// contouring meets meshToSignedDistanceField + volumeToMesh. The scan
// conversion of the hash grid runs on one thread and is printed on its own.
// Each case on 1 CPU and on 16, best of the rounds; seconds, voxels,
// triangles and the peak memory, a fingerprint of our output (equal on 1 and
// 16 CPUs), and the ratios to the goals last (16 CPUs: marching cubes at most
// 0.5 x volumeToMesh, dual contouring at most 1.0 x OpenVDB's pair).
// Arguments: rounds (3), "jaw" for the jaw alone; "mc" or "dc" instead runs
// that step of ours alone on the jaw, on 16 CPUs (or the CPUs of a third
// argument), the rounds one after the other (for a profiler, and to
// alternate two builds). The program always
// exits 0.

#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CORVADualContour.h"
#include "volume/grids/CORVAMCGrid.h"

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::MeshFingerprint;
using orvena::bench::Seconds;

constexpr int kThreadCounts[] = {1, 16};
constexpr double kGoalMarchingCubes = 0.5;
constexpr double kGoalDualContouring = 1.0;

struct Timing {
    double seconds = -1.0;
    long long voxels = -1;
    long long triangles = -1;
    uint64_t fingerprint = 0;
    std::string log;   // the monitor's lines of the round (ours)
};

// The stopwatch lines of a round's log.
void PrintSteps(const Timing& t)
{
    for (const std::string& line : orvena::bench::LogLines(t.log))
        if (line.find(" sec") != std::string::npos)
            std::printf("      %s\n", line.c_str());
}

#ifdef ORVENA_HAVE_OPENVDB
std::unique_ptr<tbb::global_control> g_tbbLimit;
#endif

void UseThreads(int threads)
{
    orvena::bench::UseThreads(threads);
#ifdef ORVENA_HAVE_OPENVDB
    g_tbbLimit.reset();
    g_tbbLimit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                       static_cast<size_t>(threads));
#endif
}

void Keep(Timing& best, const Timing& t)
{
    if (best.seconds < 0.0 || t.seconds < best.seconds)
        best = t;
}

uint64_t Fingerprint(const CObjTriMesh& mesh)
{
    MeshFingerprint print(MeshFingerprint::PointTag);
    print.Add(mesh);
    return print.Value();
}

CObjTriMesh CloseJaw(const CObjTriMesh& jaw)
{
    CObjTriMesh model = jaw;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    model.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    CObjTriMesh levelObject;
    CORVAPt point;
    point.z = zmin - 0.3f;
    levelObject.AddVertex(point);
    CORVACreateModelNew creator;
    const int result = creator.UnifyZLevel(model, 0, 0.5f, 0, levelObject);
    if (result != 0)
        std::printf("z-level unification returned %d\n", result);
    model.ComputeBoundingBox();
    return model;
}

#ifdef ORVENA_HAVE_OPENVDB
struct VdbMesh {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
};

VdbMesh ToVdb(const CObjTriMesh& mesh)
{
    VdbMesh vdb;
    for (const CORVAPt& p : mesh.m_vPoints)
        vdb.points.emplace_back(p.x, p.y, p.z);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        vdb.triangles.emplace_back(static_cast<uint32_t>(t.i0), static_cast<uint32_t>(t.i1),
                                   static_cast<uint32_t>(t.i2));
    return vdb;
}

openvdb::FloatGrid::Ptr LevelSet(const VdbMesh& mesh, float cell)
{
    const openvdb::math::Transform::Ptr xform = openvdb::math::Transform::createLinearTransform(cell);
    const std::vector<openvdb::Vec4I> noQuads;
    return openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(*xform, mesh.points, mesh.triangles, noQuads,
                                                                         1.0f, 1.0f);
}

Timing VdbMeshing(const openvdb::FloatGrid& grid)
{
    Timing t;
    const auto start = Clock::now();
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(grid, points, triangles, quads, 0.0, 0.0);
    t.seconds = Seconds(start);
    t.voxels = static_cast<long long>(grid.activeVoxelCount());
    t.triangles = static_cast<long long>(triangles.size() + 2 * quads.size());
    return t;
}

Timing VdbRemesh(const VdbMesh& mesh, float cell)
{
    Timing t;
    const auto start = Clock::now();
    const openvdb::FloatGrid::Ptr grid = LevelSet(mesh, cell);
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0, 0.0);
    t.seconds = Seconds(start);
    t.voxels = static_cast<long long>(grid->activeVoxelCount());
    t.triangles = static_cast<long long>(triangles.size() + 2 * quads.size());
    return t;
}
#endif

void Print(const char* name, const Timing& t)
{
    char print[32] = "";
    if (t.fingerprint != 0)
        std::snprintf(print, sizeof print, "  %016llx", static_cast<unsigned long long>(t.fingerprint));
    std::printf("  %-34s %8.3f s  %10lld voxels  %9lld triangles  peak %6.0f MB%s\n", name, t.seconds, t.voxels,
                t.triangles, orvena::bench::PeakMb(), print);
}

struct Results {
    Timing mc[2], vdbMc[2], dc[2], vdbDc[2];
};

Results RunCase(const char* name, CObjTriMesh& mesh, float cell, int rounds)
{
    std::printf("%s: %d triangles, cell %.2f mm, best of %d rounds\n", name, mesh.GetNumTriangles(),
                static_cast<double>(cell), rounds);
    Results r;
    // The scan conversion runs on one thread.
    CORVAMCGrid grid;
    {
        UseThreads(1);
        Timing scan;
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            grid.ScanConvertObject(&mesh, cell);
            Timing t;
            t.seconds = Seconds(start);
            t.voxels = static_cast<long long>(grid.voxels.size());
            t.triangles = 0;
            Keep(scan, t);
        }
        Print("CORVAMCGrid::ScanConvertObject", scan);
    }
#ifdef ORVENA_HAVE_OPENVDB
    const VdbMesh vdb = ToVdb(mesh);
    UseThreads(16);
    const openvdb::FloatGrid::Ptr levelSet = LevelSet(vdb, cell);
#endif
    for (int n = 0; n < 2; ++n) {
        const int threads = kThreadCounts[n];
        UseThreads(threads);
        std::printf(" %d CPU%s\n", threads, threads == 1 ? "" : "s");
        for (int round = 0; round < rounds; ++round) {
            CObjTriMesh out;
            const orvena::bench::LoggedCall run =
                orvena::bench::TimeLogged([&] { return grid.MeshMarchingCubes(out); });
            Timing t;
            t.seconds = run.seconds;
            t.log = run.log;
            t.voxels = static_cast<long long>(grid.voxels.size());
            t.triangles = out.GetNumTriangles();
            t.fingerprint = Fingerprint(out);
            Keep(r.mc[n], t);
        }
        Print("CORVAMCGrid::MeshMarchingCubes", r.mc[n]);
        PrintSteps(r.mc[n]);
#ifdef ORVENA_HAVE_OPENVDB
        for (int round = 0; round < rounds; ++round)
            Keep(r.vdbMc[n], VdbMeshing(*levelSet));
        Print("OpenVDB volumeToMesh", r.vdbMc[n]);
#endif
        for (int round = 0; round < rounds; ++round) {
            CObjTriMesh out;
            CORVADualContour dc;
            const orvena::bench::LoggedCall run =
                orvena::bench::TimeLogged([&] { return dc.RemeshDualContouring(mesh, cell, out); });
            Timing t;
            t.seconds = run.seconds;
            t.log = run.log;
            t.voxels = out.GetNumPoints();
            t.triangles = out.GetNumTriangles();
            t.fingerprint = Fingerprint(out);
            Keep(r.dc[n], t);
        }
        Print("RemeshDualContouring (vertices)", r.dc[n]);
        PrintSteps(r.dc[n]);
#ifdef ORVENA_HAVE_OPENVDB
        for (int round = 0; round < rounds; ++round)
            Keep(r.vdbDc[n], VdbRemesh(vdb, cell));
        Print("OpenVDB meshToVolume + volumeToMesh", r.vdbDc[n]);
#endif
    }
    return r;
}

// The processor time of the process so far (all threads, user and system).
double ProcessorSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// One step of ours alone on 16 CPUs (or those asked for): each round's seconds and processor
// seconds, the best round (on a loaded machine the work done, with OMP_WAIT_POLICY=passive
// so that waiting threads do not spin), the medians and the fingerprint,
// the load average last.
void OursAlone(CObjTriMesh& mesh, float cell, int rounds, bool marchingCubes, int threads)
{
    CORVAMCGrid grid;
    if (marchingCubes)
        grid.ScanConvertObject(&mesh, cell);
    UseThreads(threads);
    std::vector<double> seconds, work;
    uint64_t print = 0;
    for (int round = 0; round < rounds; ++round) {
        CObjTriMesh out;
        CORVADualContour dc;
        const auto start = Clock::now();
        const double used = ProcessorSeconds();
        if (marchingCubes)
            grid.MeshMarchingCubes(out);
        else
            dc.RemeshDualContouring(mesh, cell, out);
        seconds.push_back(Seconds(start));
        work.push_back(ProcessorSeconds() - used);
        print = Fingerprint(out);
        std::printf("  round %d: %.4f s, processor %.4f s\n", round, seconds.back(), work.back());
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(work.begin(), work.end());
    std::printf("%s alone, %d CPU%s: median %.4f s (best %.4f s), processor %.4f s, fingerprint %016llx, load %.1f\n",
                marchingCubes ? "MeshMarchingCubes" : "RemeshDualContouring", threads, threads == 1 ? "" : "s",
                seconds[seconds.size() / 2], seconds.front(), work[work.size() / 2],
                static_cast<unsigned long long>(print), orvena::bench::LoadAverage());
}

double Ratio(const Timing& ours, const Timing& peer)
{
    return ours.seconds > 0.0 && peer.seconds > 0.0 ? ours.seconds / peer.seconds : -1.0;
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
#ifdef ORVENA_HAVE_OPENVDB
    std::printf("TBB: %d threads at most\n", tbb::info::default_concurrency());
    openvdb::initialize();
#else
    std::printf("OpenVDB not found (libopenvdb-dev): its peer is not measured\n");
#endif
    GetMonitor()->m_bLogging = true;
    if (!GetMonitor()->IsLogFileOpen())
        std::printf("no log file: the step times are not available\n");
    CObjTriMesh jaw = CloseJaw(orvena::bench::MakeJaw());
    if (argc > 2 && (std::string(argv[2]) == "mc" || std::string(argv[2]) == "dc")) {
        OursAlone(jaw, 0.1f, rounds, std::string(argv[2]) == "mc", argc > 3 ? std::max(1, std::atoi(argv[3])) : 16);
        return 0;
    }
    const Results j = RunCase("Closed synthetic jaw", jaw, 0.1f, rounds);
    CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    // A second argument "jaw" leaves the sphere out.
    const bool sphereCase = !(argc > 2 && std::string(argv[2]) == "jaw");
    const Results s = sphereCase ? RunCase("Closed bumpy sphere", sphere, 0.25f, rounds) : Results{};

    const auto same = [](const Timing& a, const Timing& b) { return a.fingerprint == b.fingerprint ? "yes" : "NO"; };
    std::printf("identical on 1 and 16 CPUs: jaw MC %s, DC %s\n", same(j.mc[0], j.mc[1]), same(j.dc[0], j.dc[1]));
    if (sphereCase) {
        std::printf("identical on 1 and 16 CPUs: sphere MC %s, DC %s\n", same(s.mc[0], s.mc[1]),
                    same(s.dc[0], s.dc[1]));
        std::printf("sphere, 16 CPUs: MC %.2fx volumeToMesh, DC %.2fx OpenVDB\n", Ratio(s.mc[1], s.vdbMc[1]),
                    Ratio(s.dc[1], s.vdbDc[1]));
    }
    const double mc = Ratio(j.mc[1], j.vdbMc[1]);
    const double dc = Ratio(j.dc[1], j.vdbDc[1]);
    std::printf("jaw, 16 CPUs: MeshMarchingCubes %.2fx volumeToMesh (goal <= %.1fx: %s)\n", mc, kGoalMarchingCubes,
                mc >= 0.0 && mc <= kGoalMarchingCubes ? "met" : "missed");
    std::printf("jaw, 16 CPUs: RemeshDualContouring %.2fx meshToVolume + volumeToMesh (goal <= %.1fx: %s)\n", dc,
                kGoalDualContouring, dc >= 0.0 && dc <= kGoalDualContouring ? "met" : "missed");
    return 0;
}
