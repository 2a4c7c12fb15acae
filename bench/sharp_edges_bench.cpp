// Sharp edges of a scanned part: a chamfered box (40 x 30 x 20 mm, 1 mm
// chamfers on all twelve edges, so 24 creases of 135°) sampled at 0.1 mm,
// about 520 k points with 2 µm of noise.
//
// Ours: CORVASharpEdgeDetection as the sharp-edge tool drives it with its
// defaults: ComputeCurvatures (radius 4.5 a), the upper histogram at 85 %,
// DetectEdgeLines at its 0 % threshold with the growing radius 4.5 a and
// the refinement radius 3.0 a (a the average point distance), on all
// processors and on one. Peer: CGAL's compute_vcm (Voronoi covariance
// measure, offset and convolution radius 4.5 a, the same neighbourhoods)
// with vcm_is_on_feature_edge at CGAL's example threshold 0.16 for every
// point.
//
// Each run is a child process of its own, so that each peak resident memory
// is that run's alone. Prints stage times, peak memory, the lines found (and
// how many points of them lie within 0.1 mm of a crease) and CGAL's feature
// points, and last the ratio of our time on all processors to CGAL's
// (goal <= 1.0).
//
// Usage: sharp_edges_bench [spacing in mm (default 0.1)]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "analysis/curves/CORVASharpEdgeDetection.h"
#include "objects/CObjPointCloud.h"
#include "support/SharpBoxCloud.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/vcm_estimate_edges.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kCurvatureFactor = 4.5f;
constexpr float kGrowingFactor = 4.5f;
constexpr float kRefinementFactor = 3.0f;
constexpr double kVcmThreshold = 0.16;

struct Result {
    double seconds = -1.0;
    double stage1 = 0.0, stage2 = 0.0;
    double peakMb = 0.0;
    int lines = 0, linePoints = 0, onCreases = 0, longest = 0;
};

// f() in a child process; its result comes back through a pipe.
template <class F>
Result InChild(F f)
{
    int fd[2];
    if (pipe(fd) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Result r = f();
        r.peakMb = orvena::bench::PeakMb();
        const ssize_t written = write(fd[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fd[1]);
    Result r;
    if (read(fd[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        r = Result{};
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

// Distance of q from the nearest of the 24 creases of the chamfered box: the
// chamfer's border lines, w / sqrt(2) in from each edge on both faces.
float DistanceToCreases(const orvena::test::BoxPoint& q, const orvena::test::SharpBox& box)
{
    const float k = box.chamfer / std::sqrt(2.0f);
    float best = 1e9f;
    for (const auto& edge : orvena::test::BoxEdges(box)) {
        int axis = 0;
        while (edge[0][axis] == edge[1][axis])
            ++axis;
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        for (const int moved : {i, j}) {
            std::array<orvena::test::BoxPoint, 2> crease = edge;
            const float inward = edge[0][moved] > 0.0f ? -k : k;
            crease[0][moved] += inward;
            crease[1][moved] += inward;
            // Along the edge the crease stops where the next chamfers begin.
            crease[0][axis] += k;
            crease[1][axis] -= k;
            best = std::min(best, orvena::test::DistanceToEdge(q, crease));
        }
    }
    return best;
}

Result RunOurs(const CObjPointCloud& cloud, const orvena::test::SharpBox& box, int cpus)
{
    orvena::bench::PinProcess(cpus);
    Result r;
    CORVASharpEdgeDetection detection;
    const Clock::time_point start = Clock::now();
    detection.SetCloud(cloud);
    const float a = detection.GetAveragePointDistance();
    detection.ComputeCurvatures(kCurvatureFactor * a);
    detection.BuildUpperHistogram(85);
    r.stage1 = Seconds(start);
    const Clock::time_point grow = Clock::now();
    detection.ClearEdgeLines();
    r.longest = detection.DetectEdgeLines(detection.GetUpperPercentile(0), kGrowingFactor * a, kRefinementFactor * a);
    r.stage2 = Seconds(grow);
    r.seconds = Seconds(start);
    r.lines = detection.GetEdgeLineCount();
    for (int l = 0; l < r.lines; ++l)
        for (const CORVASharpEdgeDetection::CurvPoint* p : detection.GetEdgeLine(l).m_vPoints) {
            ++r.linePoints;
            r.onCreases += DistanceToCreases({p->x, p->y, p->z}, box) < 0.1f;
        }
    return r;
}

#ifdef ORVENA_HAVE_CGAL
Result RunCgal(const std::vector<orvena::test::BoxPoint>& points, float a)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Point = Kernel::Point_3;
    Result r;
    const Clock::time_point start = Clock::now();
    std::vector<Point> cgalPoints;
    cgalPoints.reserve(points.size());
    for (const auto& p : points)
        cgalPoints.emplace_back(p[0], p[1], p[2]);
    std::vector<std::array<double, 6>> covariances;
    const double radius = kCurvatureFactor * a;
    CGAL::compute_vcm(cgalPoints, covariances, radius, radius, CGAL::parameters::geom_traits(Kernel()));
    r.stage1 = Seconds(start);
    const Clock::time_point test = Clock::now();
    for (auto& c : covariances)
        r.linePoints += CGAL::vcm_is_on_feature_edge(c, kVcmThreshold) ? 1 : 0;
    r.stage2 = Seconds(test);
    r.seconds = Seconds(start);
    return r;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    orvena::test::SharpBox box;
    box.size[0] = 40.0f;
    box.size[1] = 30.0f;
    box.size[2] = 20.0f;
    box.chamfer = 1.0f;
    box.noise = 0.002f;
    box.spacing = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 0.1f;
    if (!(box.spacing > 0.0f)) {
        std::fprintf(stderr, "usage: sharp_edges_bench [spacing in mm]\n");
        return 2;
    }
    const std::vector<orvena::test::BoxPoint> points = orvena::test::SharpBoxPoints(box);
    std::unique_ptr<CObjPointCloud> cloud(orvena::test::MakeSharpBoxCloud(box));
    float a = 0.0f;
    {
        CORVASharpEdgeDetection probe;
        probe.SetCloud(*cloud);
        a = probe.GetAveragePointDistance();
    }
    const int cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("chamfered box %.0f x %.0f x %.0f mm, chamfer %.1f mm, spacing %.3f mm: %zu points, a = %.4f mm\n",
                box.size[0], box.size[1], box.size[2], box.chamfer, box.spacing, points.size(), a);

    const Result all = InChild([&] { return RunOurs(*cloud, box, cpus); });
    const Result one = InChild([&] { return RunOurs(*cloud, box, 1); });
    for (const auto& [label, r] : {std::pair{"ours, all processors", all}, std::pair{"ours, 1 processor", one}})
        std::printf(
            "%-22s curvatures %.3f s, edge lines %.3f s, total %.3f s, peak %.0f MB; %d lines (longest %d), "
            "%d points, %.1f %% within 0.1 mm of a crease\n",
            label, r.stage1, r.stage2, r.seconds, r.peakMb, r.lines, r.longest, r.linePoints,
            r.linePoints > 0 ? 100.0 * r.onCreases / r.linePoints : 0.0);
#ifdef ORVENA_HAVE_CGAL
    const Result cgal = InChild([&] { return RunCgal(points, a); });
    std::printf(
        "%-22s compute_vcm %.3f s, vcm_is_on_feature_edge %.3f s, total %.3f s, peak %.0f MB; %d feature "
        "points\n",
        "CGAL 5.5 VCM", cgal.stage1, cgal.stage2, cgal.seconds, cgal.peakMb, cgal.linePoints);
    std::printf("ours (%d processors) / CGAL compute_vcm + vcm_is_on_feature_edge: %.3f (goal <= 1.0)\n", cpus,
                cgal.seconds > 0.0 ? all.seconds / cgal.seconds : -1.0);
#else
    std::printf("CGAL not available: no peer; ours on %d processors %.3f s\n", cpus, all.seconds);
#endif
    return 0;
}
