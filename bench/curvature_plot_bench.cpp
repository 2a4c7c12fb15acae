// Curvature of a scanned cloud for the curvature plot: 1,000,000 points, the
// vertices of the synthetic jaw (about 2 M triangles).
//
// Ours: CORVACurvaturePlot::LogCloudInfo (the load) and ComputeCurvatures
// with r = 3.5 x the average point distance (neighbour lists, normals,
// normal-variation curvature, 5 smoothing passes, the 500-bin histogram), on
// 1 thread and on 16. The stage times come from the estimator's stopwatches.
// Peer: CGAL's jet_estimate_normals (degree 2) with the same radius, then
// Monge_via_jet_fitting (degree 2) at every point over its neighbours within
// the same radius from a CGAL kd-tree (the work that gives every point its
// curvatures); the per-point fits run on an OpenMP team of the run's size,
// jet_estimate_normals on TBB's threads when CGAL has TBB.
// Pick: CORVAPrincCurvature::ComputeAtCloudPoint at r = 3.5 a on the same
// cloud: the first pick (copy and grid) and 200 picks after it.
//
// Each run is a child process of its own, so that each peak resident memory
// is that run's alone. Prints stage times, peak memory and last the ratios.
//
// Usage: curvature_plot_bench [points (default 1000000)]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "analysis/curves/CORVACurvaturePlot.h"
#include "analysis/curves/CORVAPrincCurvature.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPointCloud.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL_MONGE
#include <CGAL/Fuzzy_sphere.h>
#include <CGAL/Kd_tree.h>
#include <CGAL/Monge_via_jet_fitting.h>
#include <CGAL/Search_traits_3.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/jet_estimate_normals.h>
#include <CGAL/property_map.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Our estimator, the pick and CGAL all get this factor times the average point distance as their
// radius, so they are compared on neighbourhoods of the same size.
constexpr float kRadiusFactor = 3.5f;

// A child process builds this once through MakeInput; a is the average point distance in mm and
// stays 0 until then.
struct Input {
    CObjPointCloud cloud{0, 1};
    float a = 0.0f;
};

void MakeInput(Input& input, int count)
{
    // A closed triangle mesh has about two triangles per vertex, so 2 * count gives about count
    // vertices and count / 50 adds a margin. For 1,000,000 points it asks for 2,020,000 triangles,
    // about 1,010,000 vertices, and the loop below keeps the first 1,000,000.
    CObjTriMesh jaw = orvena::bench::MakeJaw(2 * count + count / 50);
    // If the jaw has fewer vertices than asked for, the cloud is just smaller; the runs take their
    // point count from the cloud, not from the argument.
    const int n = std::min(count, jaw.GetNumPoints());
    for (int i = 0; i < n; ++i) {
        const CORVAPt& v = jaw.m_vPoints[static_cast<size_t>(i)];
        input.cloud.AddNewPoint(v.x, v.y, v.z);
    }
    input.cloud.ComputeBoundingBox();
    // Computed here, before a run starts its clock, so the runs read a ready value and its cost is
    // in none of their times.
    input.a = input.cloud.GetAveragePointDistance();
}

// Hashes the bit patterns in order with xor and multiply, so two child processes can be compared
// through one number instead of a million values. A change in the last bit of one value, or two
// values swapped, gives another sum; 0.0 and -0.0 count as different.
uint64_t Checksum(const std::vector<float>& values)
{
    uint64_t h = 1469598103934665603ull;
    for (float v : values) {
        uint32_t bits;
        // memcpy reads the float's bits without the undefined behaviour of a pointer cast.
        std::memcpy(&bits, &v, sizeof bits);
        h ^= bits;
        h *= 1099511628211ull;
    }
    return h;
}

// RESULT mode seconds peakMb stage1 stage2 stage3 checksum
void Report(const char* mode, double seconds, double s1, double s2, double s3, uint64_t checksum)
{
    // The order of the fields must match the sscanf in RunChild. The three stage fields mean
    // something else in each mode: seconds per stage for ours and CGAL, milliseconds and a count
    // for the pick, the average distance for the input. The peak is read here, at the end of the
    // run, and includes building the input.
    std::printf("RESULT %s %.6f %.1f %.6f %.6f %.6f %llx\n", mode, seconds, orvena::bench::PeakMb(), s1, s2, s3,
                static_cast<unsigned long long>(checksum));
}

// Times the load and the estimate with one clock, then takes the inner stage times from what the
// estimator wrote to the monitor's log during the run.
void RunOurs(Input& input, int threads, const char* mode)
{
    orvena::bench::UseThreads(threads);
    // Flushed before the size is taken, so that lines still buffered from earlier work do not land
    // behind logStart and get read as part of this run.
    GetMonitor()->FlushLog();
    const std::uintmax_t logStart = orvena::bench::MonitorLogSize();
    CORVACurvaturePlot plot;
    const auto start = Clock::now();
    plot.LogCloudInfo(input.cloud);
    const double load = Seconds(start);
    plot.ComputeCurvatures(kRadiusFactor * input.a);
    // Measured from the same start as load, so the total includes the load.
    const double seconds = Seconds(start);
    // The stage lines have to be written out before the log is read back. The clock has already
    // stopped, so this flush costs the result nothing.
    GetMonitor()->FlushLog();
    const std::string log = orvena::bench::MonitorLogSince(logStart);
    std::vector<float> values;
    values.reserve(static_cast<size_t>(plot.GetPointCount()) + 2);
    int valid = 0;
    for (int i = 0; i < plot.GetPointCount(); ++i) {
        float x, y, z, c;
        plot.GetPointCurvature(i, x, y, z, c);
        values.push_back(c);
        // A negative curvature marks a point without a value; zero is a valid one.
        valid += c >= 0.0f;
    }
    // The median goes into the checksum too, so the thread comparison also covers the percentile
    // and not just the values per point.
    values.push_back(plot.GetCurvaturePercentile(50));
    std::printf("  %s: %d of %d points with a value, median %.4f / mm\n", mode, valid, plot.GetPointCount(),
                static_cast<double>(plot.GetCurvaturePercentile(50)));
    // The stages are found by their label in the log. These strings must stay equal to what the
    // estimator logs, or the stage times are lost while the total stays right.
    Report(mode, seconds, load, orvena::bench::LogSeconds(log, "*** Calculate Curvature"),
           orvena::bench::LogSeconds(log, "*** Smooth Curvature"), Checksum(values));
}

// Times one pick on the fresh estimator apart from the 200 that follow on the same object, since
// the first one also pays for the copy and the grid.
void RunPick(Input& input)
{
    orvena::bench::UseThreads(16);
    CORVAPrincCurvature estimator;
    CObjPointCloud neighbourhood(0, 1);
    const float r = kRadiusFactor * input.a;
    float k1, k2, km, d1[3], d2[3], n[3];
    const int count = input.cloud.GetNumPoints();
    const auto start = Clock::now();
    estimator.ComputeAtCloudPoint(input.cloud, count / 3, r, neighbourhood, k1, k2, km, d1, d2, n);
    const double first = Seconds(start);
    std::vector<double> ms;
    int ok = 0;
    for (int k = 0; k < 200; ++k) {
        // Spreads the picks over the cloud without a random generator, so every run takes the same
        // points. With 1,000,000 points k = 1 gives 37,389, k = 2 gives 74,778, and k = 27 wraps
        // round to 9,503.
        const int index = static_cast<int>((static_cast<int64_t>(k) * 7919 * 131) % count);
        const auto t = Clock::now();
        // A return of 0 is success. A failed pick is not counted in ok, but its time still goes
        // into the list.
        ok += estimator.ComputeAtCloudPoint(input.cloud, index, r, neighbourhood, k1, k2, km, d1, d2, n) == 0;
        ms.push_back(1000.0 * Seconds(t));
    }
    // Sorted so that the middle entry (index 100 of 200) is the median and the last one the
    // slowest.
    std::sort(ms.begin(), ms.end());
    std::printf("  pick: %d of 200 picks succeeded, %d neighbours at the last\n", ok, neighbourhood.GetNumPoints());
    // Here the total is the first pick in seconds, while the stage fields carry the median and the
    // slowest in milliseconds and the number of successes. The 0 is no checksum; main compares
    // none for the pick.
    Report("pick", first, ms[ms.size() / 2], ms.back(), static_cast<double>(ok), 0);
}

#ifdef ORVENA_HAVE_CGAL_MONGE
using Kernel = CGAL::Simple_cartesian<double>;
using Point3 = Kernel::Point_3;
using PointNormal = std::pair<Point3, Kernel::Vector_3>;
using Traits = CGAL::Search_traits_3<Kernel>;
using Tree = CGAL::Kd_tree<Traits>;
using Sphere = CGAL::Fuzzy_sphere<Traits>;
using Monge = CGAL::Monge_via_jet_fitting<Kernel>;
#ifdef ORVENA_HAVE_CGAL_TBB
using JetTag = CGAL::Parallel_tag;
#else
using JetTag = CGAL::Sequential_tag;
#endif

// The peer's run in three stages: jet normals, kd-tree, and a Monge fit per point. Converting the
// cloud to CGAL's points happens before the clock starts.
void RunCgal(Input& input, int threads, const char* mode)
{
    orvena::bench::UseThreads(threads);
    std::vector<PointNormal> points;
    points.reserve(static_cast<size_t>(input.cloud.GetNumPoints()));
    for (int i = 0; i < input.cloud.GetNumPoints(); ++i) {
        float x, y, z;
        input.cloud.GetPoint(i)->GetCoords(x, y, z);
        // The zero vector is a placeholder; jet_estimate_normals writes the normal into it through
        // the second property map.
        points.emplace_back(Point3(x, y, z), Kernel::Vector_3(0, 0, 0));
    }
    const double r = kRadiusFactor * input.a;
    const auto start = Clock::now();
    // The neighbour limit never binds at this radius.
    CGAL::jet_estimate_normals<JetTag>(points, 1000,
                                       CGAL::parameters::point_map(CGAL::First_of_pair_property_map<PointNormal>())
                                           .normal_map(CGAL::Second_of_pair_property_map<PointNormal>())
                                           .neighbor_radius(r)
                                           .degree_fitting(2));
    const double normals = Seconds(start);
    std::vector<Point3> positions;
    positions.reserve(points.size());
    for (const PointNormal& p : points)
        positions.push_back(p.first);
    Tree tree(positions.begin(), positions.end());
    // CGAL would otherwise build the tree at the first search, inside the parallel loop; built
    // here, its cost falls into the tree stage and not into the fits.
    tree.build();
    // This stage also includes copying the positions out of the pairs, which happens after the
    // normals were timed.
    const double treeSeconds = Seconds(start) - normals;
    const auto n = static_cast<int64_t>(positions.size());
    // -1 stays for points that get no fit, the same sign for "no value" as in RunOurs.
    std::vector<float> values(static_cast<size_t>(n), -1.0f);
#pragma omp parallel num_threads(threads)
    {
        // One list per thread, declared inside the parallel region; clear() keeps its capacity, so
        // the loop seldom allocates.
        std::vector<Point3> near;
#pragma omp for schedule(static)
        for (int64_t i = 0; i < n; ++i) {
            near.clear();
            // The Monge fit is made at the first point of its range, so the query point must go in
            // front. The search finds it again, so it is in the list twice.
            near.push_back(positions[static_cast<size_t>(i)]);
            tree.search(std::back_inserter(near), Sphere(positions[static_cast<size_t>(i)], r, 0.0));
            // With the query point in twice, 7 entries are 6 different points, as many as a degree
            // 2 jet has coefficients. Fewer cannot determine the fit.
            if (near.size() < 7)
                continue;
            Monge fit;
            const Monge::Monge_form form = fit(near.begin(), near.end(), 2, 2);
            // A sum of absolute values is never negative, so a fitted point cannot be mistaken for
            // the -1 of a skipped one. Each iteration writes its own element, so the threads need
            // no lock.
            values[static_cast<size_t>(i)] =
                static_cast<float>(std::fabs(form.principal_curvatures(0)) + std::fabs(form.principal_curvatures(1)));
        }
    }
    const double seconds = Seconds(start);
    int valid = 0;
    for (float v : values)
        valid += v >= 0.0f;
    std::printf("  %s: %d of %lld points fitted\n", mode, valid, static_cast<long long>(n));
    // The last stage is what remains of the total, so the three stages add up to it.
    Report(mode, seconds, normals, treeSeconds, seconds - normals - treeSeconds, 0);
}
#endif

// The result of one child process. seconds stays -1 when the child could not be started or printed
// no RESULT line.
struct Row {
    double seconds = -1.0, peakMb = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    unsigned long long checksum = 0;
};

// Runs this program again with the count and a mode, and reads its output to the end before
// returning, so the runs never overlap or compete for processors.
Row RunChild(const std::string& self, const std::string& mode, int count)
{
    const std::string command = self + " " + std::to_string(count) + " " + mode;
    Row row;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return row;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char name[64];
        // Six fields, the name and five numbers, are enough to accept the line; the checksum is
        // the seventh. The width 63 leaves room in name for the terminating zero.
        if (std::sscanf(line, "RESULT %63s %lf %lf %lf %lf %lf %llx", name, &row.seconds, &row.peakMb, &row.s1, &row.s2,
                        &row.s3, &row.checksum) >= 6)
            continue;
        // Anything that is not a result, such as the count of valid points, is passed on to the
        // parent's output.
        std::fputs(line, stdout);
    }
    pclose(pipe);
    return row;
}

}   // namespace

// Plays two parts: with a mode as second argument it is a child that does one run and reports it;
// without one it is the parent, which starts the children in turn and prints the table.
int main(int argc, char** argv)
{
    // Text that is not a number becomes 0 in atoi and so ends up at 1000 points.
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    if (argc > 2) {
        const std::string mode = argv[2];
        Input input;
        MakeInput(input, count);
        if (mode == "ours-1")
            RunOurs(input, 1, mode.c_str());
        else if (mode == "ours-16")
            RunOurs(input, 16, mode.c_str());
        else if (mode == "pick")
            RunPick(input);
#ifdef ORVENA_HAVE_CGAL_MONGE
        else if (mode == "cgal-1")
            RunCgal(input, 1, mode.c_str());
        else if (mode == "cgal-16")
            RunCgal(input, 16, mode.c_str());
#endif
        else if (mode == "input")
            Report("input", 0.0, static_cast<double>(input.a), 0.0, 0.0, 0);
        return 0;
    }

    const std::string self = argv[0];
    // Shows how much of the other peaks is the input itself. The average distance comes back in
    // s1, since the parent never builds the cloud.
    const Row base = RunChild(self, "input", count);
    std::printf("synthetic jaw cloud: %d points, average distance %.4f mm, r = %.1f a; input alone %.0f MB\n", count,
                base.s1, kRadiusFactor, base.peakMb);
    const Row o1 = RunChild(self, "ours-1", count);
    const Row o16 = RunChild(self, "ours-16", count);
    for (const auto& [label, r] : {std::pair<const char*, const Row&>{"ours, 1 thread", o1}, {"ours, 16 threads", o16}})
        std::printf("  %-22s %8.3f s (load %.3f, normals + curvature %.3f, smoothing %.3f)  peak %6.0f MB\n", label,
                    r.seconds, r.s1, r.s2, r.s3, r.peakMb);
    // Compares the checksums, so "yes" stands for equality bit for bit, not within a tolerance.
    std::printf("  ours: the same values on 1 and 16 threads: %s\n", o1.checksum == o16.checksum ? "yes" : "NO");
    const Row pick = RunChild(self, "pick", count);
    std::printf(
        "  principal curvature pick: first %.3f s (copy and grid), then median %.3f ms, slowest %.3f ms of "
        "200 (goal < 5 ms)  peak %6.0f MB\n",
        pick.seconds, pick.s1, pick.s2, pick.peakMb);
#ifdef ORVENA_HAVE_CGAL_MONGE
    const Row c1 = RunChild(self, "cgal-1", count);
    const Row c16 = RunChild(self, "cgal-16", count);
    for (const auto& [label, r] :
         {std::pair<const char*, const Row&>{"CGAL jet + Monge, 1", c1}, {"CGAL jet + Monge, 16", c16}})
        std::printf("  %-22s %8.3f s (jet normals %.3f, kd-tree %.3f, Monge fits %.3f)  peak %6.0f MB\n", label,
                    r.seconds, r.s1, r.s2, r.s3, r.peakMb);
    // Both totals cover the whole run, ours with the load and CGAL's with normals and tree. 0.4 s
    // against 1.0 s would print 0.400 and meet the goal.
    std::printf(
        "ratio ours / CGAL jet_estimate_normals + Monge_via_jet_fitting, 16 threads (goal <= 0.5): %.3f "
        "(1 thread %.3f)\n",
        o16.seconds / c16.seconds, o1.seconds / c1.seconds);
#else
    std::printf("CGAL with Eigen not available: no ratio\n");
#endif
    return 0;
}
