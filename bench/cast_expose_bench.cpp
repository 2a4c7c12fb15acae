// The set-up of the expose-undercuts tool on the closed synthetic jaw of
// about 300 k triangles (and 1.3 M unless "--no-large"): the blocked-out and
// the work model scan-converted at 0.2183 mm side by side
// (CORVAExtMCGrid::ScanConvertBeside) and both meshed by dual marching cubes,
// on 16 threads; then one stroke of cylinder cuts (radius 2.5) over the
// jaw's top, each segment protected by the work model's volume, with the
// median, 95th percentile and maximum of the segment times (goal p95 <= 50 ms).
//
// Peer in the same run: OpenVDB (libopenvdb-dev) meshToVolume (a level set
// of each model, half width 3 voxels) and volumeToMesh of both at the same
// voxel size, on 16 TBB threads. Ours and the peer alternate A B A B A B
// ("--rounds R", 3 without it); the median of the per-round ratios against
// the goal (set-up at most 0.7 x OpenVDB) and the load average last. The
// work model is the closed jaw; the blocked-out model the same jaw raised
// 0.3 mm, so that the cuts have material to take out above the protected one.
// The program always exits 0.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastExposeUCDlg.h"
#include "volume/grids/CORVAExtMCGrid.h"

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalSetUp = 0.7;
constexpr double kGoalSegmentMs = 50.0;
constexpr float kCell = CCastExposeUCDlg::CellSize;
constexpr float kToolRadius = 2.5f;

struct SetUp {
    double seconds = 0.0;
    long long triangles = 0;
};

SetUp RunOurs(CObjTriMesh& blocked, CObjTriMesh& work, CORVAExtMCGrid& cut, CORVAExtMCGrid& kept, CObjTriMesh& modelled)
{
    CObjTriMesh workMesh;
    modelled.Clear();
    const auto start = Clock::now();
    cut.ScanConvertBeside(&blocked, kept, &work, kCell);
    cut.MeshDualMarchingCubes(modelled, true);
    kept.MeshDualMarchingCubes(workMesh, true);
    SetUp run;
    run.seconds = Seconds(start);
    run.triangles = modelled.GetNumTriangles() + workMesh.GetNumTriangles();
    return run;
}

#ifdef ORVENA_HAVE_OPENVDB
SetUp RunPeer(const CObjTriMesh& blocked, const CObjTriMesh& work)
{
    const openvdb::math::Transform::Ptr xform = openvdb::math::Transform::createLinearTransform(kCell);
    SetUp run;
    const auto start = Clock::now();
    for (const CObjTriMesh* mesh : {&blocked, &work}) {
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec3I> triangles;
        points.reserve(mesh->m_vPoints.size());
        triangles.reserve(mesh->m_vTriangles.size());
        for (const CORVAPt& p : mesh->m_vPoints)
            points.push_back(xform->worldToIndex(openvdb::Vec3d(p.x, p.y, p.z)));
        for (const CORVAMeshTri& t : mesh->m_vTriangles)
            triangles.emplace_back(static_cast<uint32_t>(t.i0), static_cast<uint32_t>(t.i1),
                                   static_cast<uint32_t>(t.i2));
        openvdb::tools::QuadAndTriangleDataAdapter<openvdb::Vec3s, openvdb::Vec3I> adapter(points, triangles);
        openvdb::FloatGrid::Ptr grid = openvdb::tools::meshToVolume<openvdb::FloatGrid>(adapter, *xform, 3.0f, 3.0f);
        std::vector<openvdb::Vec3s> outPoints;
        std::vector<openvdb::Vec3I> outTriangles;
        std::vector<openvdb::Vec4I> outQuads;
        openvdb::tools::volumeToMesh(*grid, outPoints, outTriangles, outQuads, 0.0, 0.0);
        run.triangles += static_cast<long long>(outTriangles.size() + 2 * outQuads.size());
    }
    run.seconds = Seconds(start);
    return run;
}
#endif

// One stroke across the top of the jaw's box, 0.5 mm per segment, the
// cylinder's axis `lift` above the blocked model's top.
orvena::bench::EventStats RunStroke(CORVAExtMCGrid& cut, const CORVAExtMCGrid& kept, CObjTriMesh& modelled,
                                    const CObjTriMesh& blocked, int& segments, int& failures)
{
    float lo[3], hi[3];
    const_cast<CObjTriMesh&>(blocked).GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float z = hi[2] + kToolRadius - 1.0f;
    const float y = 0.5f * (lo[1] + hi[1]);
    CORVAExtMCGrid scratch;
    std::vector<double> ms;
    failures = 0;
    float previous[3] = {lo[0] + 2.0f, y, z};
    for (float x = lo[0] + 2.5f; x < hi[0] - 2.0f; x += 0.5f) {
        const float next[3] = {x, y, z};
        int firstNew = 0;
        const auto start = Clock::now();
        const int status = cut.SubtractCylinderAndUpdateMesh(kept, previous, next, kToolRadius, scratch, modelled,
                                                             firstNew);
        ms.push_back(1000.0 * Seconds(start));
        if (status != 0)
            ++failures;
        else
            std::copy(next, next + 3, previous);
    }
    segments = static_cast<int>(ms.size());
    return orvena::bench::SummariseEvents(ms);
}

void RunCase(const char* name, int triangles, int rounds, std::vector<double>& ratios, std::vector<double>& segmentP95)
{
    CObjTriMesh work = orvena::bench::MakeClosedJaw(triangles);
    CObjTriMesh blocked = work;
    for (CORVAPt& p : blocked.m_vPoints)
        p.z += 0.3f;
    work.ComputeBoundingBox();
    blocked.ComputeBoundingBox();
    std::printf("%s: %d triangles per model\n", name, work.GetNumTriangles());
    std::vector<double> ours, peer, perRound;
    CORVAExtMCGrid cut, kept;
    CObjTriMesh modelled;
    SetUp lastOurs, lastPeer;
    for (int r = 0; r < rounds; ++r) {
        orvena::bench::UseThreads(16);
        lastOurs = RunOurs(blocked, work, cut, kept, modelled);
        ours.push_back(lastOurs.seconds);
#ifdef ORVENA_HAVE_OPENVDB
        lastPeer = RunPeer(blocked, work);
        peer.push_back(lastPeer.seconds);
        perRound.push_back(lastOurs.seconds / lastPeer.seconds);
#endif
    }
    std::printf("  set-up (2 scan conversions + 2 dual marching cubes): median %.3f s, %lld triangles\n",
                orvena::bench::Median(ours), lastOurs.triangles);
    if (!peer.empty()) {
        std::printf("  OpenVDB meshToVolume + volumeToMesh x 2: median %.3f s, %lld triangles\n",
                    orvena::bench::Median(peer), lastPeer.triangles);
        ratios.push_back(orvena::bench::Median(perRound));
    } else {
        ratios.push_back(-1.0);
    }
    int segments = 0, failures = 0;
    const orvena::bench::EventStats stroke = RunStroke(cut, kept, modelled, blocked, segments, failures);
    std::printf("  stroke of %d segments (radius %.1f): median %.1f ms, p95 %.1f ms, max %.1f ms, %d failed\n",
                segments, kToolRadius, stroke.median, stroke.p95, stroke.max, failures);
    segmentP95.push_back(stroke.p95);
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
#ifdef ORVENA_HAVE_OPENVDB
    openvdb::initialize();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 16);
#else
    std::printf("OpenVDB not found (libopenvdb-dev): its peer is not measured\n");
#endif
    GetMonitor()->m_bLogging = false;
    std::vector<double> ratios, p95;
    RunCase("Closed synthetic jaw", orvena::bench::kJawTriangles, options.rounds, ratios, p95);
    if (options.large)
        RunCase("Large closed synthetic jaw", orvena::bench::kLargeJawTriangles, options.rounds, ratios, p95);
    const char* names[] = {"300 k", "1.3 M"};
    for (size_t i = 0; i < ratios.size(); ++i) {
        std::printf("%s, 16 threads: set-up %.2fx OpenVDB (goal <= %.1fx: %s)\n", names[i], ratios[i], kGoalSetUp,
                    ratios[i] >= 0.0 && ratios[i] <= kGoalSetUp ? "met" : "missed");
        std::printf("%s: stroke segment p95 %.1f ms (goal <= %.0f ms: %s)\n", names[i], p95[i], kGoalSegmentMs,
                    p95[i] <= kGoalSegmentMs ? "met" : "missed");
    }
    orvena::bench::PrintLoad("at the end");
    return 0;
}
