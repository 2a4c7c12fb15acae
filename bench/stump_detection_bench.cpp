// The stump preparation-line detection on the synthetic stump of the tests
// (tests/support/StumpShapes) at about 300 k triangles and as about 1 M
// points, 200 slices:
//
// - the radial slicing of the mesh in its axis frame
//   (CORVAPLDetection::SliceMeshRadially) against CGAL's Polygon_mesh_slicer
//   on the same 100 planes through the axis, its AABB tree built once (on the
//   first plane; its planes alone are printed beside it);
// - DetectPrepLineCurve and DetectPrepLineCurveInCloud end to end (goal:
//   under 0.5 s on 16 threads), with their stages timed one by one (axis
//   frame, move, slicing, analysis, tracking) on 16 threads and on 1;
// - RetrackWithAlternative through a candidate of slice 10 other than the
//   tracked one (goal: under 50 ms), each round on the saved slices as the
//   detection left them.
//
// Lines and candidates of 1 and 16 threads are compared (fingerprints), and
// every line is checked against the shoulder (within 0.1 mm). Best of a few
// rounds; peak memory, then the ratio of the slicing to CGAL's last.
//
// The many-thread runs follow the program's rule of when a loop goes
// parallel (which counts only the processors other programs leave idle);
// "--forced" runs every loop on all 16 instead. Takes an optional round
// count (default 3).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "support/StumpShapes.h"

#ifdef ORVENA_HAVE_CGAL
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::MeshFingerprint;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;
using orvena::test::StumpShape;

// Builds one synthetic stump as a mesh and as a cloud and sends them through the detection, each
// case first with many threads and then with one. Each Run function sets the threads, repeats its
// calls with new detectors or restored slices, and returns the best times with the fingerprints of
// its last round; main compares these between the two thread counts and prints them. The slicing
// comparison works on a copy moved into the axis frame, the end-to-end runs on the stump as built.
// The cloud's average spacing has to be computed before the band that its runs share.
constexpr int kSlices = 200;
constexpr double kDetectGoal = 0.5;
constexpr double kRetrackGoal = 0.050;

// One thread for everything, or `threads` processors with the program's own
// rule of when a loop goes parallel.
bool g_forceThreads = false;

void SetThreads(int threads)
{
    if (threads == 1 || g_forceThreads) {
        orvena::bench::UseThreads(1);
        return;
    }
    // These settings outlast the call: they hold for whatever runs next until another SetThreads,
    // so each Run function calls it before its first detection.
    orvena::bench::PinProcess(threads);
    omp_set_num_threads(threads);
    orvena::objects::SetMeshLoopThreadOverride(0);
}

// Largest distance of a line point from the shoulder edge.
float LargestShoulderDistance(const CObjPtCloud& line)
{
    float worst = 0.0f;
    for (const CORVAPt& p : line.m_vPoints) {
        const float r = std::hypot(p.x, p.y);
        // The shoulder is a circle around the z axis, so the distance is measured in the plane of
        // radius and height. A point 0.03 outside and 0.04 above it is 0.05 away. The line must be
        // in the stump's own coordinates; an empty line yields 0.
        worst = std::max(worst, std::hypot(r - StumpShape::ShoulderRadius, p.z - StumpShape::ShoulderHeight));
    }
    return worst;
}

// Slices' candidates, labels, profiles and tracked points in one fingerprint.
uint64_t SlicesFingerprint(const std::vector<CORVAPLSlice>& slices)
{
    MeshFingerprint f;
    for (const CORVAPLSlice& s : slices) {
        // The clouds are optional and tested one by one; an absent one adds nothing.
        if (s.SliceCloud)
            f.Add(s.SliceCloud->m_vPoints);
        if (s.ProfileCloud)
            f.Add(s.ProfileCloud->m_vPoints);
        if (s.CandidateCloud)
            f.Add(s.CandidateCloud->m_vPoints);
        // The labels are plain integers, while the fingerprint is fed with point lists here, so
        // each label travels in the tag of a default point.
        std::vector<CORVAPt> labels;
        for (int label : s.CandidateLabels) {
            CORVAPt p;
            p.tag = label;
            labels.push_back(p);
        }
        f.Add(labels);
        f.Add(std::vector<CORVAPt>{s.TrackedPoint});
    }
    return f.Value();
}

// Best times in seconds. The start values lie above any real time, so the first round replaces
// them.
struct Stages {
    double frame = 1e30, move = 1e30, slicing = 1e30, analysis = 1e30, tracking = 1e30, total = 1e30;
    // Takes each minimum by itself, so the kept stages may come from different rounds and need not
    // add up to one run. The total is left out because it is measured on the single end-to-end
    // call, not on the steps.
    void Keep(const Stages& s)
    {
        frame = std::min(frame, s.frame);
        move = std::min(move, s.move);
        slicing = std::min(slicing, s.slicing);
        analysis = std::min(analysis, s.analysis);
        tracking = std::min(tracking, s.tracking);
    }
};

void PrintStages(const char* what, const Stages& s)
{
    std::printf("  %s stages: axis frame %.4f s, move %.4f s, slicing %.4f s, analysis %.4f s, tracking %.4f s\n", what,
                s.frame, s.move, s.slicing, s.analysis, s.tracking);
}

// Result of the mesh and the cloud runs alike. The times are the best of the rounds; the
// fingerprints, the distance and the point count are those of the last round.
struct MeshRun {
    Stages stages;
    uint64_t line = 0;
    uint64_t slices = 0;
    float shoulder = 0.0f;
    int points = 0;
};

// Each round does the work twice: once through DetectPrepLineCurve for the total and the results,
// then through the single steps for the stage times. A failed detection ends the program with code
// 1, since its times would mean nothing.
MeshRun RunMesh(CObjTriMesh& stump, int rounds, int threads)
{
    SetThreads(threads);
    MeshRun run;
    for (int r = 0; r < rounds; ++r) {
        CORVAPLDetection detector;
        CObjPtCloud line;
        const auto t0 = Clock::now();
        const int result = detector.DetectPrepLineCurve(&stump, kSlices, line);
        run.stages.total = std::min(run.stages.total, Seconds(t0));
        if (result != 0) {
            std::printf("DetectPrepLineCurve failed\n");
            std::exit(1);
        }
        // Fingerprints and distances are computed after the total has been taken, so they don't
        // count as detection time.
        run.line = MeshFingerprint().Add(line.m_vPoints).Value();
        run.slices = SlicesFingerprint(detector.m_vSavedSlices);
        run.shoulder = LargestShoulderDistance(line);
        run.points = line.GetNumPoints();

        // The same run step by step.
        CORVAPLDetection steps;
        // A fresh set per round, filled stage by stage and merged into the best times at the end
        // of the round.
        Stages s;
        float R[9], t[3];
        auto t1 = Clock::now();
        steps.FindPartialPoint(stump);
        steps.ComputeMeshAxisFrame(stump, R, t);
        s.frame = Seconds(t1);
        t1 = Clock::now();
        CObjTriMesh work;
        // R and t from the frame step are applied to a copy. The stump itself stays where it was,
        // so the next round and the next thread count start from the same input.
        CORVAMeshFunc().TransformCopyParallel(stump, work, R, t);
        s.move = Seconds(t1);
        std::vector<CORVAPLSlice> slices;
        t1 = Clock::now();
        steps.SliceMeshRadially(work, kSlices, slices);
        s.slicing = Seconds(t1);
        float top = 0.0f, bottom = 0.0f;
        // Derives the height limits from the slices, so it must follow the slicing and precede
        // analysis and tracking, which both take them. It lies between two stopwatches and belongs
        // to no stage.
        steps.GetHeightWindow(slices, top, bottom);
        t1 = Clock::now();
        steps.AnalyzeMeshSlices(work, slices, top, bottom);
        s.analysis = Seconds(t1);
        CObjPtCloud stepLine;
        t1 = Clock::now();
        // Tracks on the slices the analysis has just worked on, so the two can't be swapped. The
        // line goes into a separate cloud and doesn't touch the fingerprint taken above.
        steps.TrackPrepLine(slices, stepLine, top, bottom, false, false, false, -1);
        s.tracking = Seconds(t1);
        run.stages.Keep(s);
    }
    return run;
}

// Same scheme as RunMesh, with the cloud variants of the steps. The band goes to the end-to-end
// call, the axis frame and the slicing; all three need the same value, or the stages would time a
// different job than the total.
MeshRun RunCloud(CObjPtCloud& stump, float band, int rounds, int threads)
{
    SetThreads(threads);
    MeshRun run;
    for (int r = 0; r < rounds; ++r) {
        CORVAPLDetection detector;
        CObjPtCloud line;
        const auto t0 = Clock::now();
        const int result = detector.DetectPrepLineCurveInCloud(stump, kSlices, band, line);
        run.stages.total = std::min(run.stages.total, Seconds(t0));
        if (result != 0) {
            std::printf("DetectPrepLineCurveInCloud failed\n");
            std::exit(1);
        }
        run.line = MeshFingerprint().Add(line.m_vPoints).Value();
        run.slices = SlicesFingerprint(detector.m_vSavedSlices);
        run.shoulder = LargestShoulderDistance(line);
        run.points = line.GetNumPoints();

        CORVAPLDetection steps;
        Stages s;
        float R[9], t[3];
        auto t1 = Clock::now();
        steps.FindPartialPoint(stump);
        steps.ComputeCloudAxisFrame(stump, band, R, t);
        s.frame = Seconds(t1);
        t1 = Clock::now();
        CObjPtCloud work;
        // The moved copy feeds slicing and analysis, while the axis frame was found on the cloud
        // as given.
        CORVAPtCloudFunc().TransformCloud(stump, work, R, t);
        s.move = Seconds(t1);
        std::vector<CORVAPLSlice> slices;
        t1 = Clock::now();
        steps.SliceCloudRadially(work, kSlices, band, slices);
        s.slicing = Seconds(t1);
        float top = 0.0f, bottom = 0.0f;
        // As in the mesh run, the height window is computed outside the stage times.
        steps.GetHeightWindow(slices, top, bottom);
        t1 = Clock::now();
        steps.AnalyzeCloudSlices(work, slices, top, bottom);
        s.analysis = Seconds(t1);
        CObjPtCloud stepLine;
        t1 = Clock::now();
        steps.TrackPrepLine(slices, stepLine, top, bottom, false, false, false, -1);
        s.tracking = Seconds(t1);
        run.stages.Keep(s);
    }
    return run;
}

// The time is the best round, result and line are those of the last one. A candidate of -1 means
// slice 10 offered none.
struct RetrackRun {
    double seconds = 1e30;
    int result = -1;
    int candidate = -1;
    uint64_t line = 0;
};

// Re-tracking through the candidate of slice 10 farthest from the tracked
// point, on a fresh copy of the saved slices each round.
RetrackRun RunRetrack(CObjTriMesh& stump, int rounds, int threads)
{
    SetThreads(threads);
    CORVAPLDetection detector;
    CObjPtCloud line;
    // One detection outside the clock supplies the slices that the re-tracking starts from.
    detector.DetectPrepLineCurve(&stump, kSlices, line);
    const std::vector<CORVAPLSlice> saved = detector.m_vSavedSlices;
    RetrackRun run;
    // Refers into the constant copy, not into the detector, so it stays valid when the detector's
    // slices are replaced below. The index needs at least 11 saved slices and has to match the
    // slice number passed to RetrackWithAlternative.
    const CORVAPLSlice& slice = saved[10];
    // Starting below zero lets the first candidate win even at distance 0. The comparison is
    // strict, so a tie keeps the earlier one: distances 0, 0.4, 0.4 choose candidate 1.
    float farthest = -1.0f;
    for (int k = 0; slice.CandidateCloud && k < slice.CandidateCloud->GetNumPoints(); ++k) {
        const CORVAPt& c = slice.CandidateCloud->m_vPoints[static_cast<size_t>(k)];
        const float d = std::hypot(c.x - slice.TrackedPoint.x, c.y - slice.TrackedPoint.y);
        if (d > farthest) {
            farthest = d;
            run.candidate = k;
        }
    }
    for (int r = 0; r < rounds; ++r) {
        // Put back before the clock starts, so each round begins with the detection's slices
        // instead of the last re-tracking's, and the copying isn't timed.
        detector.m_vSavedSlices = saved;
        CObjPtCloud retracked;
        const auto t0 = Clock::now();
        run.result = detector.RetrackWithAlternative(10, run.candidate, retracked);
        run.seconds = std::min(run.seconds, Seconds(t0));
        run.line = MeshFingerprint().Add(retracked.m_vPoints).Value();
    }
    return run;
}

// Best time, with the section points and the fingerprint of the last round.
struct SliceRun {
    double seconds = 1e30;
    size_t points = 0;
    uint64_t fingerprint = 0;
};

// Times the slicing alone. The mesh must already be in its axis frame, as nothing here moves it.
// The slice vector is new in each round, so its allocation is part of the time.
SliceRun RunSlicing(CObjTriMesh& work, int rounds, int threads)
{
    SetThreads(threads);
    SliceRun run;
    for (int r = 0; r < rounds; ++r) {
        CORVAPLDetection detector;
        std::vector<CORVAPLSlice> slices;
        const auto t0 = Clock::now();
        if (detector.SliceMeshRadially(work, kSlices, slices) != 0) {
            std::printf("SliceMeshRadially failed\n");
            std::exit(1);
        }
        run.seconds = std::min(run.seconds, Seconds(t0));
        // Set back per round; otherwise three rounds would report three times the section points.
        run.points = 0;
        for (const CORVAPLSlice& s : slices)
            run.points += s.SliceCloud->m_vPoints.size();
        run.fingerprint = SlicesFingerprint(slices);
    }
    return run;
}

const char* Same(uint64_t a, uint64_t b) { return a == b ? "identical" : "DIFFERENT"; }

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    for (int a = 1; a < argc; ++a) {
        // Anything but the flag is read as the round count. Text that is no number gives 0 and is
        // raised to 1, so at least one round runs and the start values of 1e30 never reach the
        // output.
        if (std::string(argv[a]) == "--forced")
            g_forceThreads = true;
        else
            rounds = std::max(1, std::atoi(argv[a]));
    }
    // Line buffering shows each result as soon as its line is complete, even when the output goes
    // to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    GetMonitor()->m_bLogging = false;
    const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    // With fewer than 16 processors online the many-thread runs use what there is: 8 processors
    // give 8 threads, and the heading prints that number.
    const int many = std::min(16, cores);

    const StumpShape shape;
    auto t0 = Clock::now();
    CObjTriMesh mesh = orvena::test::MakeStumpMesh(shape, 600, 0.04f);
    const double meshMade = Seconds(t0);
    t0 = Clock::now();
    CObjPtCloud cloud = orvena::test::MakeStumpCloud(shape, 0.0132f);
    const double cloudMade = Seconds(t0);
    t0 = Clock::now();
    // Fills m_fAvgPointDistance, which the band below is computed from.
    cloud.ComputeAveragePointDistance();
    const double spacing = Seconds(t0);
    CORVAPLDetection defaults;
    // The factor comes from a detector with its default settings, so the band grows with the point
    // spacing. Both cloud runs get this one value.
    const float band = defaults.m_fWidthFactor * cloud.m_fAvgPointDistance;
    std::printf("stump mesh: %d triangles, %d vertices (made in %.2f s)\n", mesh.GetNumTriangles(), mesh.GetNumPoints(),
                meshMade);
    std::printf("stump cloud: %d points (made in %.2f s), average spacing %.4f mm (%.3f s), band %.4f mm\n",
                cloud.GetNumPoints(), cloudMade, cloud.m_fAvgPointDistance, spacing, band);
    std::printf("%d slices, best of %d rounds, %d and 1 threads\n\n", kSlices, rounds, many);

    // Radial slicing of the mesh in its axis frame.
    CObjTriMesh work;
    {
        // The block ends the life of the detector and the frame; only the moved mesh is kept for
        // our slicing and for CGAL.
        CORVAPLDetection detector;
        float R[9], t[3];
        detector.ComputeMeshAxisFrame(mesh, R, t);
        CORVAMeshFunc().TransformCopyParallel(mesh, work, R, t);
    }
    const SliceRun slicing = RunSlicing(work, rounds, many);
    const SliceRun slicingOne = RunSlicing(work, rounds, 1);
    std::printf("SliceMeshRadially:          %.4f s (%zu section points), 1 thread %.4f s, slices %s\n",
                slicing.seconds, slicing.points, slicingOne.seconds, Same(slicing.fingerprint, slicingOne.fingerprint));

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    // Converted from the moved mesh and outside the clock, so both slicers cut the same geometry
    // and CGAL isn't charged for the conversion.
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(work);
    std::vector<Kernel::Plane_3> planes;
    // A plane through the axis cuts the stump on both sides, so 200 slices need only 100 planes.
    const int h = kSlices / 2;
    for (int d = 0; d < h; ++d) {
        // Steps of 180 / 100 = 1.8 degrees. Half a turn is enough, because the other half would
        // repeat the same planes.
        const float a = (3.1415927f / static_cast<float>(h)) * static_cast<float>(d);
        // The normal is perpendicular to the z axis and to the direction a, so the plane contains
        // both. For d = 50 it is about (-1, 0, 0), the plane x = 0. The planes pass through the
        // origin, which fits only a mesh moved into its axis frame.
        planes.emplace_back(Kernel::Point_3(0, 0, 0), Kernel::Vector_3(-std::sin(a), std::cos(a), 0.0f));
    }
    double peerTotal = 1e30, peerPlanes = 1e30;
    size_t peerPieces = 0, peerPoints = 0;
    for (int r = 0; r < rounds; ++r) {
        size_t pieces = 0, points = 0;
        const auto c0 = Clock::now();
        // One slicer per round: it keeps its tree across the planes, and each round pays for
        // building it once.
        CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
        double treeSeconds = 0.0;
        for (size_t k = 0; k < planes.size(); ++k) {
            std::vector<std::vector<Kernel::Point_3>> polylines;
            slicer(planes[k], std::back_inserter(polylines));   // the tree is built on the first plane
            // Covers the slicer's construction, the tree and the first plane's cut, which can't be
            // timed apart from here.
            if (k == 0)
                treeSeconds = Seconds(c0);
            pieces += polylines.size();
            for (const auto& polyline : polylines)
                points += polyline.size();
        }
        const double total = Seconds(c0);
        peerTotal = std::min(peerTotal, total);
        // What remains is the time of the other 99 planes. Its minimum is independent of
        // peerTotal's and may come from another round.
        peerPlanes = std::min(peerPlanes, total - treeSeconds);
        peerPieces = pieces;
        peerPoints = points;
    }
    std::printf(
        "CGAL Polygon_mesh_slicer:   %.4f s with its tree, %.4f s for the planes after the first "
        "(%zu pieces, %zu points)\n",
        peerTotal, peerPlanes, peerPieces, peerPoints);
#endif

    // End to end, with the stages.
    const MeshRun meshRun = RunMesh(mesh, rounds, many);
    const MeshRun meshOne = RunMesh(mesh, rounds, 1);
    std::printf(
        "\nDetectPrepLineCurve:        %.4f s (goal < %.1f s), 1 thread %.4f s; %d points, %.4f mm from the "
        "shoulder; lines %s, slices %s\n",
        meshRun.stages.total, kDetectGoal, meshOne.stages.total, meshRun.points, meshRun.shoulder,
        Same(meshRun.line, meshOne.line), Same(meshRun.slices, meshOne.slices));
    PrintStages("mesh", meshRun.stages);
    PrintStages("mesh, 1 thread,", meshOne.stages);

    // Uses the cloud in its original position, with the same slice count as the mesh.
    const MeshRun cloudRun = RunCloud(cloud, band, rounds, many);
    const MeshRun cloudOne = RunCloud(cloud, band, rounds, 1);
    std::printf(
        "DetectPrepLineCurveInCloud: %.4f s (goal < %.1f s), 1 thread %.4f s; %d points, %.4f mm from the "
        "shoulder; lines %s, slices %s\n",
        cloudRun.stages.total, kDetectGoal, cloudOne.stages.total, cloudRun.points, cloudRun.shoulder,
        Same(cloudRun.line, cloudOne.line), Same(cloudRun.slices, cloudOne.slices));
    PrintStages("cloud", cloudRun.stages);
    PrintStages("cloud, 1 thread,", cloudOne.stages);

    // Runs after RunMesh, which has already ended the program if the detection on this mesh fails.
    const RetrackRun retrack = RunRetrack(mesh, rounds, many);
    const RetrackRun retrackOne = RunRetrack(mesh, rounds, 1);
    std::printf(
        "RetrackWithAlternative:     %.4f s (goal < %.3f s), 1 thread %.4f s; candidate %d of slice 10, "
        "result %d, lines %s\n",
        retrack.seconds, kRetrackGoal, retrackOne.seconds, retrack.candidate, retrack.result,
        Same(retrack.line, retrackOne.line));
    // Printed as 16 hex digits so that the results of two program runs can be compared by eye. The
    // casts match the %llx format, because uint64_t may be a plain unsigned long.
    std::printf(
        "fingerprints: mesh line %016llx slices %016llx, cloud line %016llx slices %016llx, "
        "retrack %016llx, slicing %016llx\n",
        static_cast<unsigned long long>(meshRun.line), static_cast<unsigned long long>(meshRun.slices),
        static_cast<unsigned long long>(cloudRun.line), static_cast<unsigned long long>(cloudRun.slices),
        static_cast<unsigned long long>(retrack.line), static_cast<unsigned long long>(slicing.fingerprint));

    // One mark for the whole process, so it includes the CGAL rounds where they are built in.
    std::printf("\npeak memory: %.0f MB\n", PeakMb());
    // Judged on the many-thread times only, and a time equal to the goal counts as missed. The
    // outcome is only printed and doesn't change the exit code.
    std::printf("goals: mesh %s, cloud %s, retrack %s\n", meshRun.stages.total < kDetectGoal ? "met" : "MISSED",
                cloudRun.stages.total < kDetectGoal ? "met" : "MISSED",
                retrack.seconds < kRetrackGoal ? "met" : "MISSED");
#ifdef ORVENA_HAVE_CGAL
    // Below 1 our slicing is faster: 0.05 s against 0.20 s prints 0.250. The "planes alone" figure
    // sets our full slicing time against CGAL's time without the tree and the first plane, so it
    // is the stricter of the two many-thread ratios.
    std::printf(
        "ratio radial slicing / CGAL's slicer with its tree built once (goal <= 0.5): %.3f (planes alone %.3f, "
        "1 thread %.3f)\n",
        slicing.seconds / peerTotal, slicing.seconds / peerPlanes, slicingOne.seconds / peerTotal);
#else
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
