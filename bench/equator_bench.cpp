// The stump equator of a mesh (CORVACalcEquator::CalcEquatorOfMesh) on the
// synthetic bulge stump at about 300 k triangles, on all processors (16 at
// most) and on one: the whole call (best of the rounds), then its stages
// run one by one as the call runs them (optimal direction, transform and
// radial slicing, slice analysis, tracking with the smoothing, the pull of
// the line onto the mesh), the equator's distance from the bulge and the
// peak memory. No peer exists for it: the last line is the time on all
// processors against the goal of 0.5 s.
//
// On all processors the loops choose their thread counts as they do in the
// program (serial below the size where a loop pays); forcing every loop onto
// all threads would run the tracker's small per-slice loops on 16 threads,
// many times slower than on one. The one-thread run is forced.
//
// Usage: equator_bench [--rounds R] [--threads N] [triangles]; N (16 at most,
// all processors without it) is the thread count of the first run.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"
#include "support/StumpShapes.h"
#include "tray/core/CORVACalcEquator.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::test::BulgeStumpShape;

constexpr double GoalSeconds = 0.5;

struct Stages {
    double direction = 0, transform = 0, slicing = 0, analysis = 0, tracking = 0, projection = 0;
    int tracked = -1;
};

// The call's steps one by one, timed apart.
Stages RunStages(CObjTriMesh& mesh)
{
    Stages s;
    CORVACalcEquator equator;
    float point[3], direction[3];
    Clock::time_point start = Clock::now();
    CORVAUndercuts undercuts;
    undercuts.FindOptimalDirection(mesh, 0.4f, 1, direction);
    mesh.GetCenter(point);
    s.direction = Seconds(start);
    start = Clock::now();
    float R[9], t[3];
    equator.AxisFrame(point, direction, R, t);
    CORVAMeshFunc meshFunc;
    CObjTriMesh work;
    meshFunc.TransformCopyParallel(mesh, work, R, t);
    work.ComputeBoundingBox();
    s.transform = Seconds(start);
    start = Clock::now();
    std::vector<CORVAPLInlaySlice> slices;
    equator.SliceMesh(work, equator.SliceCount, slices);
    equator.HeightRange(slices);
    s.slicing = Seconds(start);
    start = Clock::now();
    equator.AnalyseMeshSlices(work, slices);
    s.analysis = Seconds(start);
    start = Clock::now();
    CObjPtCloud line;
    s.tracked = equator.TrackLine(slices, line);
    if (s.tracked != 0)
        equator.FallbackSectionOfMesh(work, line);
    s.tracking = Seconds(start);
    start = Clock::now();
    if (s.tracked == 0)
        equator.ProjectLineOntoMesh(work, line);
    s.projection = Seconds(start);
    return s;
}

struct Whole {
    double seconds = 0;
    int result = -1;
    float heightError = 0, radiusError = 0;
    int points = 0;
    std::vector<CORVAPt> line;
};

Whole RunWhole(CObjTriMesh& mesh, const BulgeStumpShape& shape)
{
    Whole w;
    CORVACalcEquator equator;
    CObjPtCloud line;
    float point[3], direction[3];
    const Clock::time_point start = Clock::now();
    w.result = equator.CalcEquatorOfMesh(mesh, line, point, direction, 0);
    w.seconds = Seconds(start);
    w.points = line.GetNumPoints();
    w.line = line.m_vPoints;
    for (const CORVAPt& p : line.m_vPoints) {
        w.heightError = std::max(w.heightError, std::fabs(p.z - BulgeStumpShape::BulgeHeight));
        w.radiusError = std::max(w.radiusError, std::fabs(std::hypot(p.x, p.y) - shape.Radius(p.z)));
    }
    return w;
}

}   // namespace

int main(int argc, char** argv)
{
    orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    int triangles = 300000;
    int threadsAsked = 0;
    for (size_t a = 0; a < options.others.size(); ++a) {
        if (options.others[a] == "--threads" && a + 1 < options.others.size())
            threadsAsked = std::atoi(options.others[++a].c_str());
        else
            triangles = std::max(10000, std::atoi(options.others[a].c_str()));
    }
    orvena::platform::testing::TestServices services;
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->m_bLogging = false;

    // Rows along the profile (about 12.4 mm long) and meridians in the ratio
    // of the stump's girth to its profile length.
    BulgeStumpShape shape;
    const double perMeridian = std::sqrt(triangles / 2.0 * 12.4 / (2.0 * 3.14159265 * 3.6));
    const int around = std::max(16, static_cast<int>(triangles / 2.0 / perMeridian));
    const float step = static_cast<float>(12.4 / perMeridian);
    CObjTriMesh mesh = orvena::test::MakeBulgeStumpMesh(shape, around, step);
    // The profile's samples fall a little short of its length: make up for it.
    const double shortBy = static_cast<double>(triangles) / mesh.GetNumTriangles();
    if (shortBy > 1.0)
        mesh = orvena::test::MakeBulgeStumpMesh(shape, static_cast<int>(around * std::sqrt(shortBy) + 0.5),
                                                static_cast<float>(step / std::sqrt(shortBy)));
    mesh.ComputeAverageEdgeLength();
    std::printf("Bulge stump: %d triangles, %d vertices, mean edge %.3f mm\n", mesh.GetNumTriangles(),
                static_cast<int>(mesh.m_vPoints.size()), mesh.GetAverageEdgeLength());

    const int all = std::clamp(threadsAsked > 0 ? threadsAsked : omp_get_num_procs(), 1, 16);
    double allSeconds = 0.0;
    std::vector<std::vector<CORVAPt>> lines;
    for (const int threads : {all, 1}) {
        orvena::bench::UseThreads(threads);
        if (threads == all && threads > 1)
            orvena::objects::SetMeshLoopThreadOverride(0);
        const Whole whole = orvena::bench::BestOf(options.rounds, [&] { return RunWhole(mesh, shape); });
        const Stages stages = RunStages(mesh);
        std::printf("\n%d thread(s): CalcEquatorOfMesh %.3f s (best of %d), result %d, %d points\n", threads,
                    whole.seconds, options.rounds, whole.result, whole.points);
        std::printf("  equator: largest height error %.3f mm, largest distance from the surface %.3f mm\n",
                    whole.heightError, whole.radiusError);
        std::printf(
            "  stages: optimal direction %.3f s, transform %.3f s, slicing %.3f s, analysis %.3f s, "
            "tracking %.3f s%s, projection %.3f s\n",
            stages.direction, stages.transform, stages.slicing, stages.analysis, stages.tracking,
            stages.tracked == 0 ? "" : " (tracker failed: fallback section)", stages.projection);
        if (threads == all)
            allSeconds = whole.seconds;
        lines.push_back(whole.line);
    }
    bool same = lines.size() == 2 && lines[0].size() == lines[1].size();
    for (size_t i = 0; same && i < lines[0].size(); ++i)
        same = std::memcmp(&lines[0][i].x, &lines[1][i].x, 3 * sizeof(float)) == 0;
    std::printf("\nequator of %d and 1 thread(s): %s\n", all, same ? "identical" : "DIFFERENT");
    std::printf("\npeak memory %.1f MB\n", orvena::bench::PeakMb());
    std::printf("ratio to the 0.5 s goal (%d threads): %.2f\n", all, allSeconds / GoalSeconds);
    return 0;
}
