// The voxel milling operator's sweep (cam library): a ball of radius 0.5 run
// along a finishing raster over a synthetic crown height field, swept
// through the 0.1 mm work volume in twelve parts and meshed. Measured on 16
// CPUs against one CPU, and against OpenVDB's ParticlesToLevelSet trails
// (libopenvdb-dev; one trail per path segment, constant radius) meshed by
// volumeToMesh at the same voxel size. Rounds alternate the runs (A B A B
// A B); medians, their ratios and the load average are printed last.
//
// Options: "--rounds R" (3 without it), "--lines N" raster lines (51).

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "cam/CORVACAMMilling.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/ParticlesToLevelSet.h>
#include <openvdb/tools/VolumeToMesh.h>
#endif

namespace {

constexpr float kRadius = 0.5f;
constexpr float kCell = 0.1f;
constexpr double kGoalScaling = 8.0;
constexpr double kGoalPeer = 0.5;

// A crown-like height field over [-5, 5]²: a dome with two cusps.
float Crown(float x, float y)
{
    const auto bump = [](float dx, float dy, float s) { return std::exp(-(dx * dx + dy * dy) / s); };
    return 3.0f * bump(x, y, 18.0f) + 0.8f * bump(x - 1.8f, y - 1.2f, 2.0f) + 0.8f * bump(x + 1.6f, y + 1.4f, 2.0f);
}

// Zig-zag lines along x, 0.05 mm apart along a line, the ball resting on
// the surface (centre one radius above it).
CObjPtCloud FinishingRaster(int lines)
{
    CObjPtCloud path;
    const float step = 0.05f, extent = 10.0f;
    const int along = static_cast<int>(extent / step) + 1;
    const float stepover = extent / static_cast<float>(std::max(lines - 1, 1));
    for (int l = 0; l < lines; ++l) {
        const float y = -5.0f + static_cast<float>(l) * stepover;
        for (int a = 0; a < along; ++a) {
            const int i = l % 2 == 0 ? a : along - 1 - a;
            const float x = -5.0f + static_cast<float>(i) * step;
            const float p[3] = {x, y, Crown(x, y) + kRadius};
            path.m_vPoints.push_back(CORVAPt::At(p, static_cast<int32_t>(kRadius * 1000.0f)));
        }
    }
    path.ComputeBoundingBox();
    return path;
}

#ifdef ORVENA_HAVE_OPENVDB
// One trail per path segment: from the segment's end back to its start.
class Trails {
public:
    using PosType = openvdb::Vec3R;
    explicit Trails(const CObjPtCloud& path)
    {
        const auto& p = path.m_vPoints;
        for (size_t i = 1; i < p.size(); ++i) {
            const openvdb::Vec3R a(p[i - 1].x, p[i - 1].y, p[i - 1].z), b(p[i].x, p[i].y, p[i].z);
            if ((b - a).length() > 0.0) {
                m_ends.push_back(b);
                m_moves.push_back(b - a);
            }
        }
    }
    size_t size() const { return m_ends.size(); }
    void getPos(size_t n, openvdb::Vec3R& xyz) const { xyz = m_ends[n]; }
    void getPosRad(size_t n, openvdb::Vec3R& xyz, openvdb::Real& r) const
    {
        xyz = m_ends[n];
        r = kRadius;
    }
    void getPosRadVel(size_t n, openvdb::Vec3R& xyz, openvdb::Real& r, openvdb::Vec3R& v) const
    {
        xyz = m_ends[n];
        r = kRadius;
        v = m_moves[n];
    }
    void getAtt(size_t, openvdb::Index32& att) const { att = 0; }

private:
    std::vector<openvdb::Vec3R> m_ends, m_moves;
};

// Trails into a level set and meshed; the triangle count.
size_t PeerSweep(const Trails& trails)
{
    openvdb::FloatGrid::Ptr grid = openvdb::createLevelSet<openvdb::FloatGrid>(kCell, 3.0);
    openvdb::tools::ParticlesToLevelSet<openvdb::FloatGrid> raster(*grid);
    // The trail's spheres keep the ball's radius (in voxels) to its end.
    raster.setRmin(0.999 * kRadius / kCell);
    raster.rasterizeTrails(trails, 1.0);
    raster.finalize();
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0, 0.0);
    return triangles.size() + 2 * quads.size();
}
#endif

// The stopwatch lines of a sweep without the grid's line per union.
void PrintStages(const std::string& log)
{
    for (const std::string& line : orvena::bench::LogLines(log))
        if (line.find(" sec.") != std::string::npos && line.rfind("Changed:", 0) != 0)
            std::printf("    %s\n", line.c_str());
}

struct Run {
    double seconds = 0.0;
    int triangles = 0;
    double volume = 0.0;
    std::string log;
};

Run Ours(CORVACAMMilling& milling, int threads)
{
    orvena::bench::UseThreads(threads);
    milling.m_nThreads = threads;
    CObjTriMesh volume;
    const orvena::bench::LoggedCall call =
        orvena::bench::TimeLogged([&] { return milling.ComputeWorkVolume(nullptr, nullptr, volume, nullptr); });
    if (call.result != 0)
        std::printf("the sweep failed\n");
    double v = 0.0;
    for (const CORVAMeshTri& t : volume.m_vTriangles) {
        const CORVAPt &a = volume.m_vPoints[static_cast<size_t>(t.i0)],
                      &b = volume.m_vPoints[static_cast<size_t>(t.i1)],
                      &c = volume.m_vPoints[static_cast<size_t>(t.i2)];
        v += (static_cast<double>(a.x) * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
              a.z * (b.x * c.y - b.y * c.x)) /
             6.0;
    }
    return {call.seconds, volume.GetNumTriangles(), v, call.log};
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    int lines = 51;
    for (size_t i = 0; i + 1 < options.others.size(); ++i)
        if (options.others[i] == "--lines")
            lines = std::max(2, std::atoi(options.others[i + 1].c_str()));
    GetMonitor()->m_bLogging = true;
#ifdef ORVENA_HAVE_OPENVDB
    openvdb::initialize();
#else
    std::printf("OpenVDB not found (libopenvdb-dev): its peer is not measured\n");
#endif
    const int cpus = omp_get_num_procs();
    const CObjPtCloud path = FinishingRaster(lines);
    std::printf("finishing raster: %d lines, %d path points, ball radius %.2f, cell %.2f, %d CPUs\n", lines,
                path.GetNumPoints(), kRadius, kCell, cpus);

    CORVACAMMilling milling;
    milling.m_Path = path;
    milling.DiscretizeRadii();
    orvena::bench::UseThreads(cpus);
    if (milling.CalculateBallTools() != 0) {
        std::printf("no ball tool\n");
        return 1;
    }
#ifdef ORVENA_HAVE_OPENVDB
    const Trails trails(path);
#endif
    std::vector<double> many, one, peer;
    Run last, lastOne;
    for (int round = 0; round < options.rounds; ++round) {
        const Run a = Ours(milling, cpus);
        const Run b = Ours(milling, 1);
        many.push_back(a.seconds);
        one.push_back(b.seconds);
        std::printf("round %d: ours %d CPUs %.3f s (%d triangles, %.3f mm3), 1 CPU %.3f s (%s)", round, cpus, a.seconds,
                    a.triangles, a.volume, b.seconds,
                    a.triangles == b.triangles && a.volume == b.volume ? "same mesh" : "DIFFERENT mesh");
#ifdef ORVENA_HAVE_OPENVDB
        orvena::bench::UseThreads(cpus);
        const auto start = orvena::bench::Clock::now();
        const size_t triangles = PeerSweep(trails);
        peer.push_back(orvena::bench::Seconds(start));
        std::printf(", OpenVDB trails %.3f s (%zu triangles)", peer.back(), triangles);
#endif
        std::printf("\n");
        last = a;
        lastOne = b;
    }
    std::printf("stages of the last %d-CPU sweep:\n", cpus);
    PrintStages(last.log);
    std::printf("stages of the last 1-CPU sweep:\n");
    PrintStages(lastOne.log);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    const double mMany = orvena::bench::Median(many), mOne = orvena::bench::Median(one);
    std::printf("median sweep: %d CPUs %.3f s, 1 CPU %.3f s\n", cpus, mMany, mOne);
    std::printf("speed-up %d CPUs / 1 CPU: %.2fx (goal >= %.1fx: %s)\n", cpus, mOne / mMany, kGoalScaling,
                mOne / mMany >= kGoalScaling ? "met" : "MISSED");
#ifdef ORVENA_HAVE_OPENVDB
    const double mPeer = orvena::bench::Median(peer);
    std::printf("median OpenVDB trails + volumeToMesh: %.3f s\n", mPeer);
    std::printf("ours / OpenVDB: %.2fx (goal <= %.1fx: %s)\n", mMany / mPeer, kGoalPeer,
                mMany / mPeer <= kGoalPeer ? "met" : "MISSED");
#endif
    orvena::bench::PrintLoad("at the end");
    return 0;
}
