// The planar polyline offset (CORVAOffsetPolyline::OffsetPolyline2D) of a
// closed wavy outline of 10,000 points, about 140 mm long (a tray outline's
// size, points about 0.014 mm apart), by +0.5 and -0.5 mm on a grid of cell
// 0.05 mm, resampled at 0.05 mm.
//
// Peers in the same run on the same polygon, all on one thread:
// - CGAL's straight-skeleton offset (create_exterior_ / create_interior_
//   skeleton_and_offset_polygons_2, Epick), the goal's peer;
// - Clipper's ClipperOffset with round joins (coordinates scaled to 1e-5 mm,
//   arc tolerance 0.001 mm), whose ratio is printed as well.
// Each run is a child process of its own, so that its peak resident memory
// is its own; best of three runs. The answers are checked: number of lines,
// enclosed area and the largest deviation of the result's points from the
// requested distance to the polygon.
//
// The ratio comes last: our time / CGAL's time (goal: at most 0.5).
//
// Usage: polyline_offset_bench [rounds] [--ours] (--ours: no peers)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CORVAOffsetPolyline.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_offset_polygons_2.h>
#endif
#ifdef ORVENA_HAVE_CLIPPER
#include <polyclipping/clipper.hpp>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kPoints = 10000;
constexpr float kOffsetMm = 0.5f;
constexpr float kCellMm = 0.05f;

struct Outline {
    std::vector<double> x, y;
};

// r(t) = 20 + 1.5·sin 7t + 0.8·cos 13t mm, resampled to equal arc steps.
Outline MakeOutline()
{
    CObjPtCloud dense;
    const int fine = 200000;
    for (int i = 0; i < fine; ++i) {
        const double t = 2.0 * M_PI * i / fine;
        const double r = 20.0 + 1.5 * std::sin(7.0 * t) + 0.8 * std::cos(13.0 * t);
        CORVAPt p;
        p.x = static_cast<float>(r * std::cos(t));
        p.y = static_cast<float>(r * std::sin(t));
        dense.AddPoint(p);
    }
    CObjPtCloud even;
    CORVAPtCloudFunc().ResampleClosedPolylineByCount(dense, even, kPoints);
    Outline outline;
    for (const CORVAPt& p : even.m_vPoints) {
        outline.x.push_back(p.x);
        outline.y.push_back(p.y);
    }
    return outline;
}

struct Loop {
    std::vector<double> x, y;
};

struct Answer {
    double seconds = 0.0;
    double peakMb = 0.0;
    int lines = 0;
    int points = 0;
    double area = 0.0;        // sum of signed areas (counter-clockwise positive)
    double deviation = 0.0;   // largest |distance to the polygon - offset|
    bool ok = false;
};

double SignedArea(const Loop& loop)
{
    double a = 0.0;
    const size_t n = loop.x.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        a += loop.x[i] * loop.y[j] - loop.x[j] * loop.y[i];
    }
    return a / 2.0;
}

// Brute force over the polygon's segments, for every 7th result point.
double Deviation(const Outline& polygon, const std::vector<Loop>& loops, double offset)
{
    double worst = 0.0;
    const size_t n = polygon.x.size();
    for (const Loop& loop : loops)
        for (size_t k = 0; k < loop.x.size(); k += 7) {
            double best = 1e30;
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                const double dx = polygon.x[j] - polygon.x[i], dy = polygon.y[j] - polygon.y[i];
                const double len2 = dx * dx + dy * dy;
                double t = len2 > 0 ? ((loop.x[k] - polygon.x[i]) * dx + (loop.y[k] - polygon.y[i]) * dy) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                best = std::min(best, std::hypot(polygon.x[i] + t * dx - loop.x[k], polygon.y[i] + t * dy - loop.y[k]));
            }
            worst = std::max(worst, std::fabs(best - std::fabs(offset)));
        }
    return worst;
}

Answer Summarise(const Outline& polygon, const std::vector<Loop>& loops, double offset, double seconds)
{
    Answer a;
    a.seconds = seconds;
    a.lines = static_cast<int>(loops.size());
    for (const Loop& loop : loops) {
        a.points += static_cast<int>(loop.x.size());
        a.area += SignedArea(loop);
    }
    a.deviation = Deviation(polygon, loops, offset);
    a.ok = !loops.empty();
    return a;
}

// ---- the three sides; each returns its loops and the seconds of the call ---------------------

std::vector<Loop> RunOurs(const Outline& polygon, double offset, double& seconds)
{
    CObjPtCloud cloud;
    for (size_t i = 0; i < polygon.x.size(); ++i) {
        CORVAPt p;
        p.x = static_cast<float>(polygon.x[i]);
        p.y = static_cast<float>(polygon.y[i]);
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    CORVAOffsetPolyline op;
    op.m_pMonitor = nullptr;
    std::vector<CObjPtCloud*> lines;
    const auto start = Clock::now();
    const int result = op.OffsetPolyline2D(cloud, static_cast<float>(offset), kCellMm, kCellMm, 1, lines);
    seconds = Seconds(start);
    std::vector<Loop> loops;
    if (result == 0)
        for (CObjPtCloud* line : lines) {
            Loop loop;
            for (const CORVAPt& p : line->m_vPoints) {
                loop.x.push_back(p.x);
                loop.y.push_back(p.y);
            }
            loops.push_back(std::move(loop));
        }
    for (CObjPtCloud* line : lines)
        delete line;
    return loops;
}

#ifdef ORVENA_HAVE_CGAL
std::vector<Loop> RunCgal(const Outline& polygon, double offset, double& seconds)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Polygon = CGAL::Polygon_2<K>;
    Polygon poly;
    for (size_t i = 0; i < polygon.x.size(); ++i)
        poly.push_back(K::Point_2(polygon.x[i], polygon.y[i]));
    const auto start = Clock::now();
    std::vector<boost::shared_ptr<Polygon>> result;
    if (offset > 0) {
        result = CGAL::create_exterior_skeleton_and_offset_polygons_2(offset, poly);
    } else {
        result = CGAL::create_interior_skeleton_and_offset_polygons_2(-offset, poly);
    }
    seconds = Seconds(start);
    std::vector<Loop> loops;
    for (const auto& p : result) {
        Loop loop;
        for (auto v = p->vertices_begin(); v != p->vertices_end(); ++v) {
            loop.x.push_back(CGAL::to_double(v->x()));
            loop.y.push_back(CGAL::to_double(v->y()));
        }
        loops.push_back(std::move(loop));
    }
    // The exterior offset hands back the outer frame first.
    if (offset > 0 && !loops.empty())
        loops.erase(loops.begin());
    // Outward offsets of a counter-clockwise polygon come reversed; keep counter-clockwise.
    for (Loop& loop : loops)
        if (SignedArea(loop) < 0) {
            std::reverse(loop.x.begin(), loop.x.end());
            std::reverse(loop.y.begin(), loop.y.end());
        }
    return loops;
}
#endif

#ifdef ORVENA_HAVE_CLIPPER
std::vector<Loop> RunClipper(const Outline& polygon, double offset, double& seconds)
{
    constexpr double scale = 1e5;   // units per mm
    ClipperLib::Path path;
    for (size_t i = 0; i < polygon.x.size(); ++i)
        path.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(polygon.x[i] * scale)),
                                            static_cast<ClipperLib::cInt>(std::llround(polygon.y[i] * scale))));
    const auto start = Clock::now();
    ClipperLib::ClipperOffset co;
    co.ArcTolerance = 0.001 * scale;
    co.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    co.Execute(solution, offset * scale);
    seconds = Seconds(start);
    std::vector<Loop> loops;
    for (const ClipperLib::Path& p : solution) {
        Loop loop;
        for (const ClipperLib::IntPoint& q : p) {
            loop.x.push_back(static_cast<double>(q.X) / scale);
            loop.y.push_back(static_cast<double>(q.Y) / scale);
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}
#endif

using Side = std::function<std::vector<Loop>(const Outline&, double, double&)>;

// One run in a child process: its answer and its own peak memory.
Answer RunInChild(const Side& side, const Outline& polygon, double offset)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double seconds = 0.0;
        const std::vector<Loop> loops = side(polygon, offset, seconds);
        Answer a = Summarise(polygon, loops, offset, seconds);
        a.peakMb = orvena::bench::PeakMb();
        const ssize_t written = write(fds[1], &a, sizeof a);
        _exit(written == static_cast<ssize_t>(sizeof a) ? 0 : 1);
    }
    close(fds[1]);
    Answer a;
    const ssize_t got = pid > 0 ? read(fds[0], &a, sizeof a) : -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    if (got != static_cast<ssize_t>(sizeof a))
        return {};
    return a;
}

Answer Best(const Side& side, const Outline& polygon, double offset, int rounds)
{
    Answer best = RunInChild(side, polygon, offset);
    for (int r = 1; r < rounds; ++r) {
        const Answer a = RunInChild(side, polygon, offset);
        if (a.ok && (!best.ok || a.seconds < best.seconds))
            best = a;
    }
    return best;
}

void Print(const char* name, double offset, const Answer& a)
{
    if (!a.ok) {
        std::printf("  %-8s %+.1f mm: failed\n", name, offset);
        return;
    }
    std::printf(
        "  %-8s %+.1f mm: %8.1f ms, peak %6.1f MB, %d line(s), %6d points, area %9.3f mm2, "
        "max deviation %.4f mm\n",
        name, offset, 1e3 * a.seconds, a.peakMb, a.lines, a.points, a.area, a.deviation);
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool peers = !(argc > 2 && std::string(argv[2]) == "--ours");
    orvena::bench::UseThreads(1);
    const Outline polygon = MakeOutline();
    Loop outline{polygon.x, polygon.y};
    std::printf("polyline offset: %zu points, area %.3f mm2, cell %.2f mm, best of %d\n", polygon.x.size(),
                SignedArea(outline), kCellMm, rounds);
    double ours = 0.0, cgal = 0.0, clipper = 0.0;
    bool haveCgal = false, haveClipper = false;
    for (const double offset : {double(kOffsetMm), -double(kOffsetMm)}) {
        const Answer a = Best(RunOurs, polygon, offset, rounds);
        Print("ours", offset, a);
        ours += a.seconds;
        if (!peers)
            continue;
#ifdef ORVENA_HAVE_CGAL
        const Answer c = Best(RunCgal, polygon, offset, rounds);
        Print("CGAL", offset, c);
        cgal += c.seconds;
        haveCgal = c.ok;
#endif
#ifdef ORVENA_HAVE_CLIPPER
        const Answer k = Best(RunClipper, polygon, offset, rounds);
        Print("Clipper", offset, k);
        clipper += k.seconds;
        haveClipper = k.ok;
#endif
    }
    if (haveClipper)
        std::printf("ours / Clipper (both offsets): %.3f\n", ours / clipper);
    if (haveCgal)
        std::printf("ours / CGAL straight skeleton (both offsets): %.3f (goal <= 0.5)\n", ours / cgal);
    else
        std::printf("ours (both offsets): %.1f ms; CGAL not built in\n", 1e3 * ours);
    return 0;
}
