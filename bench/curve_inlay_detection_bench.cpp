// The curve-aligned inlay detection end to end on the synthetic inlay cavity
// of the tests (tests/support/CavityShapes): DetectPrepLineCurve on a mesh of
// about 300 k triangles and DetectPrepLineCurveInCloud (200 slices, band 2 d)
// on about 1 M points.
//
// Goal: under 1 s each on 16 threads. Every run starts from a cold copy (no
// cached average point distance, no search grid). The stages (base and
// alignment, curve sections, profile analysis, level contours, tracking and
// smoothing) are timed one by one; the lines of 1 and 16 threads are
// compared and checked against the rim. Best of a few rounds (optional
// argument, default 3); peak memory, then the ratio of the slower 16-thread
// end-to-end run to the goal last.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLInlayTools.h"
#include "support/CavityShapes.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::MeshFingerprint;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;
using orvena::test::CavityShape;

// Shared by the end-to-end calls and the staged runs, so both do the same amount of work.
constexpr int kSlices = 200;
constexpr double kGoal = 1.0;
constexpr float kCloudStep = 0.0089f;   // about 1 M points over the 10 x 8 mm block
// 10 / 0.0231 by 8 / 0.0231 is about 433 x 346 cells, and two triangles per cell make about 300 k.
// Halving a step makes four times as many elements.
constexpr float kMeshStep = 0.0231f;    // about 300 k triangles

// Seconds per stage. 1e30 stands for a stage that was not reached, so a run that stopped early can
// never win a minimum.
struct Stages {
    double base = 1e30, sections = 1e30, analysis = 1e30, levels = 1e30, tracking = 1e30;
    // Takes the minimum of each stage by itself. The kept values may come from different rounds,
    // so their sum need not be the time of any one run.
    void Keep(const Stages& s)
    {
        base = std::min(base, s.base);
        sections = std::min(sections, s.sections);
        analysis = std::min(analysis, s.analysis);
        levels = std::min(levels, s.levels);
        tracking = std::min(tracking, s.tracking);
    }
};

// A plain copy could bring the source's cached values along, so the grids and the average distance
// are dropped explicitly. Otherwise later rounds could skip work that the first one paid for.
CObjPtCloud ColdCloud(const CObjPtCloud& cloud)
{
    CObjPtCloud copy = cloud;
    copy.DeleteSearchGrids();
    copy.m_fAvgPointDistance = -1.0f;
    copy.ComputeBoundingBox();
    return copy;
}

// Copies just points and triangles into a new mesh, so anything derived that the source may hold
// stays behind and has to be built again inside the timed call.
CObjTriMesh ColdMesh(const CObjTriMesh& mesh)
{
    CObjTriMesh copy;
    copy.m_vPoints = mesh.m_vPoints;
    copy.m_vTriangles = mesh.m_vTriangles;
    copy.ComputeBoundingBox();
    return copy;
}

// The cloud pipeline's stages one by one on a cold copy.
Stages TimeCloudStages(const CObjPtCloud& source)
{
    Stages s;
    CObjPtCloud cloud = ColdCloud(source);
    CORVAPLDetectionInlay3 detector;
    auto t = Clock::now();
    // Inside the timed part on purpose: the cold copy has no average distance yet, and the
    // detection needs it for the band. The same w is used for the curve sections and the level
    // contours.
    const float w = 2.0f * cloud.GetAveragePointDistance();
    CORVAPLInlayTools tools;
    CObjPtCloud base, curve, aligned;
    float point[3], direction[3], R[9], T[3];
    // A negative return means no base was found; all stages then keep 1e30.
    if (tools.FindBaseOfCloud(cloud, base, point, direction, -1.0f) < 0)
        return s;
    // R and T are then applied to both the cloud and its base curve, so the two keep their
    // position relative to each other. Moving just one would put the sections in the wrong place.
    detector.ComputeBaseAlignment(point, direction, R, T);
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.TransformCloud(cloud, aligned, R, T);
    aligned.ComputeBoundingBox();
    cloudFunc.TransformCloud(base, curve, R, T);
    curve.ComputeBoundingBox();
    s.base = Seconds(t);
    std::vector<CORVAPLInlaySlice> slices, levels;
    std::vector<LinkedTypeRun> runs;
    t = Clock::now();
    // Nonzero is a failure. The base time is already stored and is still reported; the later
    // stages stay at 1e30.
    if (detector.SliceCloudAlongCurve(aligned, curve, kSlices, w, slices) != 0)
        return s;
    s.sections = Seconds(t);
    t = Clock::now();
    detector.AnalyzeCloudSlices(aligned, slices, runs);
    s.analysis = Seconds(t);
    t = Clock::now();
    float lo = 0.0f, hi = 0.0f;
    // The height range comes from the slices, so this stage has to follow them. If no range is
    // found, the || skips the level contours, and lo and hi are not used.
    if (detector.GetCandidateHeightRange(slices, lo, hi) != 0 ||
        detector.AddLevelSlicesCloud(aligned, levels, w, lo, hi) != 0)
        return s;
    s.levels = Seconds(t);
    t = Clock::now();
    CObjPtCloud line;
    // Uses the results of all the stages before it. The line itself is dropped, since EndToEnd
    // checks the lines.
    detector.TrackPrepLineInCloud(aligned, slices, levels, runs, line, 0);
    s.tracking = Seconds(t);
    return s;
}

// The mesh pipeline's stages one by one on a cold copy.
Stages TimeMeshStages(const CObjTriMesh& source)
{
    Stages s;
    CObjTriMesh mesh = ColdMesh(source);
    CORVAPLDetectionInlay3 detector;
    auto t = Clock::now();
    // A reference to the detector's own cloud, not a copy. The later stages run on this same
    // detector and do not get the cloud as an argument, so it has to be filled here.
    CObjPtCloud& work = detector.WorkCloud;
    work.m_vPoints = mesh.m_vPoints;
    work.ComputeBoundingBox();
    CORVAPLInlayTools tools;
    CObjPtCloud base, curve, moved;
    float point[3], direction[3], R[9], T[3];
    if (tools.FindBaseOfCloud(work, base, point, direction, -1.0f) < 0)
        return s;
    detector.ComputeBaseAlignment(point, direction, R, T);
    CObjTriMesh aligned;
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(mesh, aligned, R, T);
    aligned.ComputeBoundingBox();
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.TransformCloud(base, curve, R, T);
    curve.ComputeBoundingBox();
    cloudFunc.TransformCloud(work, moved, R, T);
    // Emptied before the moved points go in; without this the cloud would hold every vertex twice,
    // in the old frame and in the aligned one.
    work.Clear();
    work.AppendCloud(moved);
    work.ComputeBoundingBox();
    // The returned grid is not used here. Asking for it now puts its cost, and that of the average
    // distance, into the base stage.
    work.GetCloudGrid(3.0f * work.GetAveragePointDistance());
    s.base = Seconds(t);
    std::vector<CORVAPLInlaySlice> slices, levels;
    std::vector<LinkedTypeRun> runs;
    t = Clock::now();
    // Takes no band width, unlike the cloud version, which gathers points within w.
    if (detector.SliceMeshAlongCurve(aligned, curve, kSlices, slices) != 0)
        return s;
    s.sections = Seconds(t);
    t = Clock::now();
    detector.AnalyzeMeshSlices(aligned, slices, runs);
    s.analysis = Seconds(t);
    t = Clock::now();
    float lo = 0.0f, hi = 0.0f;
    if (detector.GetCandidateHeightRange(slices, lo, hi) != 0 ||
        detector.AddLevelSlicesMesh(aligned, levels, lo, hi) != 0)
        return s;
    s.levels = Seconds(t);
    t = Clock::now();
    CObjPtCloud line;
    detector.TrackPrepLineOnMesh(aligned, slices, levels, runs, line, 0);
    s.tracking = Seconds(t);
    return s;
}

// The best time of several rounds, with the line's data from the last round.
struct Run {
    double best = 1e30;
    uint64_t fingerprint = 0;
    int points = 0;
    float rimDistance = 0.0f;
    int result = -1;
};

// Calls detect once per round and keeps the shortest time. detect sets seconds itself, so it can
// make its cold copy before starting its clock.
template <typename Detect>
Run EndToEnd(int rounds, const std::vector<CORVAPt>& rim, Detect detect)
{
    Run run;
    for (int r = 0; r < rounds; ++r) {
        // A new line per round, so points of an earlier round cannot get into the fingerprint or
        // the rim distance.
        CObjPtCloud line;
        double seconds = 0.0;
        run.result = detect(line, seconds);
        run.best = std::min(run.best, seconds);
        MeshFingerprint f;
        f.Add(line.m_vPoints);
        run.fingerprint = f.Value();
        run.points = line.GetNumPoints();
        // The largest distance of a line point from the rim, so a single stray point shows.
        run.rimDistance = CavityShape::MaxDistanceToLoop(line.m_vPoints, rim);
    }
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    const CavityShape shape;
    const std::vector<CORVAPt> rim = shape.Rim(0.02f);
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, kCloudStep);
    cloud.ComputeBoundingBox();
    const CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, kMeshStep);
    std::printf("cavity cloud: %d points; mesh: %d triangles; %d slices, %d rounds\n", cloud.GetNumPoints(),
                mesh.GetNumTriangles(), kSlices, rounds);

    double worst = 0.0;
    bool same = true;
    for (const bool onMesh : {true, false}) {
        const char* name = onMesh ? "DetectPrepLineCurve (300 k mesh)" : "DetectPrepLineCurveInCloud (1 M)";
        Run runs[2];
        Stages stages[2];
        // The 16-thread run must stay at index 0, because the ratio to the goal is taken from
        // runs[0].
        const int threads[2] = {16, 1};
        for (int k = 0; k < 2; ++k) {
            orvena::bench::UseThreads(threads[k]);
            runs[k] = EndToEnd(rounds, rim, [&](CObjPtCloud& line, double& seconds) {
                CORVAPLDetectionInlay3 detector;
                if (onMesh) {
                    // Copied before the clock starts, so the copy is not part of the measured
                    // time; the same holds for the cloud below.
                    CObjTriMesh cold = ColdMesh(mesh);
                    const auto t = Clock::now();
                    const int result = detector.DetectPrepLineCurve(&cold, kSlices, line);
                    seconds = Seconds(t);
                    return result;
                }
                CObjPtCloud cold = ColdCloud(cloud);
                const auto t = Clock::now();
                // Timed along with the detection, as the average distance of a cold cloud has to
                // be worked out first.
                const float w = 2.0f * cold.GetAveragePointDistance();
                const int result = detector.DetectPrepLineCurveInCloud(cold, kSlices, w, line);
                seconds = Seconds(t);
                return result;
            });
            // The stages are measured in runs of their own after the end-to-end ones, so their sum
            // can differ a little from the end-to-end time.
            for (int r = 0; r < rounds; ++r)
                stages[k].Keep(onMesh ? TimeMeshStages(mesh) : TimeCloudStages(cloud));
        }
        orvena::bench::UseThreads(16);
        for (int k = 0; k < 2; ++k) {
            const Stages& s = stages[k];
            std::printf(
                "%-34s %2d threads: end to end %.3f s (result %d, %d points, rim %.3f mm); base %.3f, "
                "sections %.3f, analysis %.3f, levels %.3f, tracking %.3f s\n",
                name, threads[k], runs[k].best, runs[k].result, runs[k].points, runs[k].rimDistance, s.base, s.sections,
                s.analysis, s.levels, s.tracking);
        }
        // Compares the lines of the last round on 16 threads and on 1. One difference in either
        // pipeline clears same, which adds the note to the final ratio.
        const bool equal = runs[0].fingerprint == runs[1].fingerprint;
        same = same && equal;
        std::printf("%-34s 1 and 16 threads give %s\n", name, equal ? "the same line" : "DIFFERENT lines");
        worst = std::max(worst, runs[0].best);
    }
    // The peak of the whole process, with both inputs, both pipelines and both thread counts, not
    // of one detection.
    std::printf("peak memory: %.0f MB\n", PeakMb());
    // With 0.62 s on the mesh and 0.81 s on the cloud, worst is 0.81 and the ratio to the goal of
    // 1 s is 0.81; above 1 the goal is missed.
    std::printf("ratio to the goal (slower 16-thread end to end / %.1f s): %.2f%s\n", kGoal, worst / kGoal,
                same ? "" : " (thread counts differ)");
    return 0;
}
