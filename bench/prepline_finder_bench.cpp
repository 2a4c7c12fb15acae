// The matching library's preparation-line finder (CKP_PrepLineFinder) on the
// synthetic margin stump of tests/support/StumpShapes (tilted margin, a 1 mm
// rise, seeded noise) with about 150,000 points and 200 slices on 16
// threads: each stage on its own (axis and centre, slicing, sorting,
// orientation, analysis, tracking, cut planes and split), then the whole
// FindPrepLine. No packaged peer finds a margin line, so the goal is
// absolute: 50 ms for FindPrepLine on 16 threads. Arguments: [runs] (7).

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PrepLineFinder.h"
#include "support/StumpShapes.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Also the number of points the finished line must have, one per slice, for RunWhole to accept it.
constexpr int kSections = 200;
constexpr double kGoalSeconds = 0.050;

orvena::test::StumpShape Shape()
{
    orvena::test::StumpShape s;
    s.centreX = 1.2f;
    s.centreY = -0.4f;
    s.marginTilt = 1.0f;
    s.steepRise = 0.5f;
    s.steepFrom = 2.0f;
    s.steepTo = 2.6f;
    s.noise = 0.005f;
    return s;
}

// Returns a new cloud that the caller must delete. Each run needs its own, because the finder
// works on the cloud in place, for example when it subtracts the centre.
CKP_PointCloud* ToCloud(const CObjPtCloud& points)
{
    auto* cloud = new CKP_PointCloud(true);
    for (const CORVAPt& p : points.m_vPoints)
        cloud->AddPoint(p.x, p.y, p.z);
    cloud->ComputeBoundingBox();
    return cloud;
}

// Seconds per stage. Stages that are not reached stay at 0, and ok turns true only once
// TrackPrepLine1 has returned 0.
struct Stages {
    double axis = 0, slice = 0, sort = 0, orient = 0, analyse = 0, track = 0, split = 0;
    bool ok = false;
};

// The steps of FindPrepLine one by one, with the dialog's defaults.
Stages RunStages(const CObjPtCloud& points)
{
    Stages t;
    CKP_PointCloud* cloud = ToCloud(points);
    CKP_PointCloud cut(true), line(true);
    CKP_PrepLineFinder finder;
    // A reference to the finder's own slice data, not a copy, so the stages share one state and
    // have to run in this order.
    CKP_SliceData& slices = finder.m_SliceData;
    // The distance limits below are multiples of this spacing: at 0.036 the sorting limits are
    // 0.504 and 0.162. RunWhole passes the bare factors 14 and 4.5 instead. Measuring the spacing
    // here is not part of any stage's time.
    const float a = cloud->GetAverageSpacing();
    float centre[3], axis[3];
    auto start = Clock::now();
    finder.FindAxisAndCentre(cloud, a, 6.0f * a, 0.75f, centre, axis);
    finder.SubtractCentre(cloud, centre);
    t.axis = Seconds(start);
    start = Clock::now();
    const int sliced = slices.SliceCloud(cloud, kSections, a);
    t.slice = Seconds(start);
    if (sliced == 0) {
        start = Clock::now();
        slices.SortSlices(14.0f * a, 4.5f * a);
        t.sort = Seconds(start);
        start = Clock::now();
        slices.OrientSlices();
        t.orient = Seconds(start);
        start = Clock::now();
        slices.AnalyseSlices(14.0f * a);
        t.analyse = Seconds(start);
        start = Clock::now();
        t.ok = slices.TrackPrepLine1(&line) == 0;
        t.track = Seconds(start);
    }
    if (t.ok) {
        // One entry per cloud point, allocated before the clock starts.
        std::vector<int32_t> below(static_cast<size_t>(cloud->GetNumPoints()));
        int count = 0;
        start = Clock::now();
        finder.SplitAtCutPlanes(cloud, &cut, below.data(), count);
        t.split = Seconds(start);
    }
    delete cloud;
    return t;
}

double RunWhole(const CObjPtCloud& points, bool& ok)
{
    CKP_PointCloud* cloud = ToCloud(points);
    CKP_PointCloud cut(true), line(true);
    CKP_PrepLineFinder finder;
    int tracked = 0;
    const auto start = Clock::now();
    // FindPrepLine reports success as true, unlike the slice stages, where 0 means success. A line
    // with fewer or more points than slices also counts as a failure.
    ok = finder.FindPrepLine(cloud, &cut, &line, 6.0f, 1.0f, kSections, 14.0f, 4.5f, 0.75f, tracked) &&
         line.GetNumPoints() == kSections;
    const double seconds = Seconds(start);
    delete cloud;
    return seconds;
}

}   // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    omp_set_num_threads(16);
    // Built once and only read afterwards, so every run starts from identical points.
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(Shape(), 0.036f);
    std::printf("FindPrepLine: %zu points, %d slices, 16 threads, %d runs\n", points.m_vPoints.size(), kSections, runs);

    std::vector<double> axis, slice, sort, orient, analyse, track, split, whole;
    bool allOk = true;
    for (int r = 0; r < runs; ++r) {
        const Stages s = RunStages(points);
        // One failed run makes this false for good. The times of a failed run still enter the
        // medians, with 0 for the stages it did not reach.
        allOk = allOk && s.ok;
        axis.push_back(s.axis);
        slice.push_back(s.slice);
        sort.push_back(s.sort);
        orient.push_back(s.orient);
        analyse.push_back(s.analyse);
        track.push_back(s.track);
        split.push_back(s.split);
        bool ok = false;
        whole.push_back(RunWhole(points, ok));
        allOk = allOk && ok;
    }
    using orvena::bench::Median;
    const auto ms = [](const std::vector<double>& v) { return 1000.0 * Median(v); };
    std::printf("  axis and centre   %8.2f ms\n", ms(axis));
    std::printf("  SliceCloud        %8.2f ms\n", ms(slice));
    std::printf("  SortSlices        %8.2f ms\n", ms(sort));
    std::printf("  OrientSlices      %8.2f ms\n", ms(orient));
    std::printf("  AnalyseSlices     %8.2f ms\n", ms(analyse));
    std::printf("  TrackPrepLine1    %8.2f ms\n", ms(track));
    std::printf("  SplitAtCutPlanes  %8.2f ms\n", ms(split));
    std::printf("  FindPrepLine      %8.2f ms (median of %d)%s\n", ms(whole), runs,
                allOk ? "" : "  -- NOT every run found the closed line");
    std::printf("load average %.2f\n", orvena::bench::LoadAverage());
    // A median of 40 ms gives 0.80, and anything above 1 misses the goal.
    std::printf("ratio FindPrepLine / goal %.0f ms: %.2f (goal <= 1)\n", 1000.0 * kGoalSeconds,
                Median(whole) / kGoalSeconds);
    // The exit code tells only whether every run found the line; missing the time goal does not
    // change it.
    return allOk ? 0 : 1;
}
