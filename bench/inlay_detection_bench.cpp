// The guide-curve inlay detection (CORVAPLDetectionInlay::
// DetectPrepLineCurveInCloud, 200 slices, band 2 d) end to end on the
// synthetic inlay cavity of the tests (tests/support/CavityShapes): as about
// 1 M points, and as the vertices of a mesh of about 300 k triangles.
//
// Goal: under 1 s on 16 threads. Every run starts from a cold copy (no
// cached average point distance, no search grid). The stages (base plane,
// estimated guide curve, slicing, analysis, tracking) are timed one by one
// on 16 threads and on 1; the lines of 1 and 16 threads are compared
// (fingerprints of the slices' candidates and of the line) and checked
// against the rim. Best of a few rounds (optional argument, default 3);
// peak memory, then the ratio of the slower end-to-end run to the goal last.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLEstimationInlay.h"
#include "support/CavityShapes.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::MeshFingerprint;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;
using orvena::test::CavityShape;

constexpr int kSlices = 200;
constexpr double kGoal = 1.0;
// About 1 M points over the 10 x 8 mm block, and about 300 k triangles.
constexpr float kCloudStep = 0.0089f;
constexpr float kMeshStep = 0.0231f;

struct Stages {
    double base = 1e30, estimation = 1e30, slicing = 1e30, analysis = 1e30, tracking = 1e30, total = 1e30;
    void Keep(const Stages& s)
    {
        base = std::min(base, s.base);
        estimation = std::min(estimation, s.estimation);
        slicing = std::min(slicing, s.slicing);
        analysis = std::min(analysis, s.analysis);
        tracking = std::min(tracking, s.tracking);
    }
};

CObjPtCloud ColdCopy(const CObjPtCloud& cloud)
{
    CObjPtCloud copy = cloud;
    copy.DeleteSearchGrids();
    copy.m_fAvgPointDistance = -1.0f;
    copy.ComputeBoundingBox();
    return copy;
}

uint64_t Fingerprint(const CORVAPLDetectionInlay& detector, const CObjPtCloud& line)
{
    MeshFingerprint f;
    for (const CORVAPLInlaySlice& s : detector.Slices) {
        if (s.Candidates)
            f.Add(s.Candidates->m_vPoints);
        std::vector<CORVAPt> kinds;
        for (const int k : s.CandidateKinds) {
            CORVAPt p;
            p.tag = k;
            kinds.push_back(p);
        }
        f.Add(kinds);
    }
    f.Add(line.m_vPoints);
    return f.Value();
}

// The stages one by one on a cold copy.
Stages TimeStages(const CObjPtCloud& source)
{
    Stages s;
    CObjPtCloud cloud = ColdCopy(source);
    CORVAPLDetectionInlay detector;
    auto t = Clock::now();
    const float d = cloud.GetAveragePointDistance();
    float point[3], direction[3];
    if (detector.Tools.FindAxisOfCloud(cloud, 10.0f * d, point, direction) != 0)
        return s;
    s.base = Seconds(t);
    t = Clock::now();
    CObjPtCloud guide;
    CORVAPLEstimationInlay estimation;
    if (estimation.EstimateInlayLine(cloud, point, direction, 2.0f * d, guide, 0) != 0)
        return s;
    s.estimation = Seconds(t);
    t = Clock::now();
    if (detector.SliceAlongGuideCurve(cloud, guide, kSlices, 2.0f * d, detector.Slices) != 0)
        return s;
    s.slicing = Seconds(t);
    t = Clock::now();
    detector.AnalyzeSlices(cloud, detector.Slices);
    s.analysis = Seconds(t);
    t = Clock::now();
    CObjPtCloud line;
    detector.TrackPrepLine(cloud, detector.Slices, line);
    s.tracking = Seconds(t);
    return s;
}

struct Run {
    double best = 1e30;
    uint64_t fingerprint = 0;
    int points = 0;
    float rimDistance = 0.0f;
    int result = -1;
};

Run EndToEnd(const CObjPtCloud& source, int rounds, const std::vector<CORVAPt>& rim)
{
    Run run;
    for (int r = 0; r < rounds; ++r) {
        CObjPtCloud cloud = ColdCopy(source);
        CORVAPLDetectionInlay detector;
        CObjPtCloud line;
        const auto t = Clock::now();
        cloud.ComputeAveragePointDistance();
        run.result = detector.DetectPrepLineCurveInCloud(cloud, kSlices, 2.0f * cloud.m_fAvgPointDistance, line);
        run.best = std::min(run.best, Seconds(t));
        run.fingerprint = Fingerprint(detector, line);
        run.points = line.GetNumPoints();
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
    CObjPtCloud vertices;
    vertices.m_vPoints = mesh.m_vPoints;
    vertices.ComputeBoundingBox();
    std::printf("cavity cloud: %d points; mesh: %d triangles, %d vertices; %d slices, %d rounds\n",
                cloud.GetNumPoints(), mesh.GetNumTriangles(), vertices.GetNumPoints(), kSlices, rounds);

    double worst = 0.0;
    bool same = true;
    for (const auto& [name, input] :
         {std::pair<const char*, const CObjPtCloud*>{"1 M cloud", &cloud}, {"300 k mesh vertices", &vertices}}) {
        Run runs[2];
        Stages stages[2];
        const int threads[2] = {16, 1};
        for (int k = 0; k < 2; ++k) {
            orvena::bench::UseThreads(threads[k]);
            runs[k] = EndToEnd(*input, rounds, rim);
            for (int r = 0; r < rounds; ++r)
                stages[k].Keep(TimeStages(*input));
        }
        orvena::bench::UseThreads(16);
        for (int k = 0; k < 2; ++k) {
            const Stages& s = stages[k];
            std::printf(
                "%-20s %2d threads: end to end %.3f s (result %d, %d points, rim %.3f mm); base %.3f, "
                "estimation %.3f, slicing %.3f, analysis %.3f, tracking %.3f s\n",
                name, threads[k], runs[k].best, runs[k].result, runs[k].points, runs[k].rimDistance, s.base,
                s.estimation, s.slicing, s.analysis, s.tracking);
        }
        const bool equal = runs[0].fingerprint == runs[1].fingerprint;
        same = same && equal;
        std::printf("%-20s 1 and 16 threads give %s\n", name, equal ? "the same line" : "DIFFERENT lines");
        worst = std::max(worst, runs[0].best);
    }
    std::printf("peak memory: %.0f MB\n", PeakMb());
    std::printf("ratio to the goal (slower 16-thread end to end / %.1f s): %.2f%s\n", kGoal, worst / kGoal,
                same ? "" : " (thread counts differ)");
    return 0;
}
