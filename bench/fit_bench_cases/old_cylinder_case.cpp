// The older cylinder fitter's automatic fit (CCalcFitCylinderOld::FitCylinder:
// three principal-axis starts refined on 101 points, the winner on all) on
// 100 000 noisy points of a tilted cylinder patch, against SciPy's
// least_squares (trust region, finite-difference Jacobian) on the same
// points from the principal axis along the line, timed inside its own
// process on the points written to a temporary file. Both answers are checked
// against the true cylinder. Goal: our time at most the peer's.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "../FitBenchCases.h"

#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "fitting/CCalcFitCylinderOld.h"
#include "objects/CObjPointCloud.h"

namespace {

// The check values below are exact, while the points carry noise and are rounded to float, so even
// a perfect fit shows small non-zero errors.
constexpr int kPoints = 100000;
constexpr double kBase[3] = {14.0, -6.0, 22.0};
// Must stay of unit length, because PrintCheck and the point generator project on it without
// dividing: 0.2304 + 0.36 + 0.4096 = 1.
constexpr double kAxis[3] = {0.48, 0.6, 0.64};
constexpr double kRadius = 5.0;
constexpr double kLength = 30.0;
// Half the width of a uniform band, not a standard deviation: radii fall between 4.98 and 5.02.
constexpr double kNoise = 0.02;

// Axis error (1 - |cos|), axis offset and radius error of a fit, in one line.
void PrintCheck(const char* who, const double* base, const double* top, double radius, double seconds)
{
    // Only the direction of base to top matters, since its length is divided out below. The two
    // points must differ, or the division is by zero.
    double d[3] = {top[0] - base[0], top[1] - base[1], top[2] - base[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The absolute value accepts an axis that runs from top to base, as a cylinder has no
    // preferred direction.
    const double c = std::fabs(d[0] * kAxis[0] + d[1] * kAxis[1] + d[2] * kAxis[2]) / l;
    // Subtracting the part of w along the axis leaves the sideways distance, so a base that merely
    // slid along the axis counts as exact: for w = (4.8, 6, 6.4), t is 10 and the offset 0.
    const double w[3] = {base[0] - kBase[0], base[1] - kBase[1], base[2] - kBase[2]};
    const double t = w[0] * kAxis[0] + w[1] * kAxis[1] + w[2] * kAxis[2];
    const double off = std::sqrt(std::pow(w[0] - t * kAxis[0], 2) + std::pow(w[1] - t * kAxis[1], 2) +
                                 std::pow(w[2] - t * kAxis[2], 2));
    std::printf("  %-6s %8.4f s  1-|cos| %.1e  axis offset %.2e mm  radius error %.2e mm\n", who, seconds, 1.0 - c, off,
                std::fabs(radius - kRadius));
}

// Five unknowns: x[0] and x[1] shift the axis sideways, x[2] and x[3] tilt it, x[4] is the radius.
// The residual is each point's distance from the axis minus the radius. eigh sorts eigenvalues
// upwards, so column 2 has the largest spread. The clock covers least_squares alone, not loading
// or the start. The eight printed numbers are the time, a point on the axis, a second point one
// unit further along and the radius; the fscanf below reads them in this order.
const char* const kPeerScript = R"PY(
import sys, time
import numpy as np
from scipy.optimize import least_squares
p = np.loadtxt(sys.argv[1])
c = p.mean(axis=0)
q = p - c
# The start: the principal axis of largest spread through the centroid.
w, v = np.linalg.eigh(q.T @ q)
d0 = v[:, 2]
def frame(d):
    a = np.array([1.0, 0.0, 0.0]) if abs(d[0]) < 0.9 else np.array([0.0, 1.0, 0.0])
    u = np.cross(d, a); u /= np.linalg.norm(u)
    return u, np.cross(d, u)
u0, v0 = frame(d0)
def axis(x):
    d = d0 + x[2] * u0 + x[3] * v0
    return d / np.linalg.norm(d)
def res(x):
    d = axis(x)
    a = x[0] * u0 + x[1] * v0
    r = q - a
    r = r - np.outer(r @ d, d)
    return np.sqrt((r * r).sum(axis=1)) - x[4]
r0 = np.sqrt(((q - np.outer(q @ d0, d0)) ** 2).sum(axis=1)).mean()
x0 = np.array([0.0, 0.0, 0.0, 0.0, r0])
t = time.perf_counter()
s = least_squares(res, x0, method='trf', x_scale='jac')
t = time.perf_counter() - t
d = axis(s.x)
a = c + s.x[0] * u0 + s.x[1] * v0
print(t, *a, *(a + d), s.x[4])
)PY";

}   // namespace

// Returns our time divided by the peer's, or -1 when the peer gave no time.
ORVENA_FIT_BENCH_CASE(old_cylinder, "<= 1")
{
    std::mt19937 rng(11);
    // Scales the 32-bit output by hand, because the standard distributions may give different
    // numbers in different libraries. The added 0.5 keeps the result strictly between 0 and 1.
    auto unit = [&] { return (static_cast<double>(rng()) + 0.5) / 4294967296.0; };
    double u[3], v[3];
    {
        // The cross product with the x direction gives a vector across the axis, here (0, 0.64,
        // -0.6) before scaling. It would vanish for an axis parallel to x.
        const double a[3] = {1.0, 0.0, 0.0};
        u[0] = kAxis[1] * a[2] - kAxis[2] * a[1];
        u[1] = kAxis[2] * a[0] - kAxis[0] * a[2];
        u[2] = kAxis[0] * a[1] - kAxis[1] * a[0];
        const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (double& x : u)
            x /= l;
        // Needs no scaling: the product of two perpendicular unit vectors already has length 1.
        v[0] = kAxis[1] * u[2] - kAxis[2] * u[1];
        v[1] = kAxis[2] * u[0] - kAxis[0] * u[2];
        v[2] = kAxis[0] * u[1] - kAxis[1] * u[0];
    }
    CObjPointCloud cloud(0, 1);
    for (int i = 0; i < kPoints; ++i) {
        // Two thirds of the circumference, as a scanned patch.
        const double angle = 4.0 * M_PI / 3.0 * unit();
        const double h = kLength * unit();
        const double r = kRadius + kNoise * (2.0 * unit() - 1.0);
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = kBase[k] + h * kAxis[k] + r * (std::cos(angle) * u[k] + std::sin(angle) * v[k]);
        cloud.AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }
    cloud.ComputeBoundingBox();

    // Declared outside the timed function so that it outlives every fitter that points to it.
    CORVAMonitor quiet({});
    float base[3], top[3], radius = 0.0f;
    // Each run overwrites base, top and radius, so the check below sees the last run's answer,
    // whichever run was fastest.
    const double ours = fitbench::BestTime(3, [&] {
        CCalcFitCylinderOld fit;
        fit.m_pMonitor = &quiet;
        cloud.m_fAvgPointDistance = -1.0f;   // computed again in every run
        if (fit.FitCylinder(cloud, base, top, &radius) != 0)
            std::printf("  old cylinder fit failed\n");
    });
    const double b[3] = {base[0], base[1], base[2]}, t[3] = {top[0], top[1], top[2]};
    std::printf("%d points of two thirds of a tilted cylinder, noise %.2f mm, best of 3:\n", kPoints, kNoise);
    PrintCheck("ours", b, t, radius, ours);

    // The peer on the same points (as written, in double precision).
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    // The process id keeps the files of two benches running at once apart.
    const std::filesystem::path points = dir / ("orvena_old_cylinder_" + std::to_string(::getpid()) + ".xyz");
    const std::filesystem::path script = dir / ("orvena_old_cylinder_" + std::to_string(::getpid()) + ".py");
    {
        // The enclosing block closes the stream, and with it flushes the points, before Python
        // opens the file.
        std::ofstream out(points);
        char line[96];
        for (int i = 0; i < kPoints; ++i) {
            const CORVAPoint* p = cloud.GetPoint(i);
            // Nine significant digits bring back every float exactly, so the peer fits the very
            // same coordinates.
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", double(p->x), double(p->y), double(p->z));
            out << line;
        }
        std::ofstream(script) << kPeerScript;
    }
    // A negative time means that no run has succeeded yet.
    double peer = -1.0, peerBase[3], peerTop[3], peerRadius = 0.0;
    for (int run = 0; run < 3; ++run) {
        const std::string command = "/usr/bin/python3 " + script.string() + " " + points.string() + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        double seconds = 0.0, pb[3], pt[3], pr = 0.0;
        // A missing interpreter or module prints nothing on standard output, so fewer than eight
        // numbers are converted. That count is the only sign of failure used here.
        const int read = pipe ? std::fscanf(pipe, "%lf %lf %lf %lf %lf %lf %lf %lf", &seconds, &pb[0], &pb[1], &pb[2],
                                            &pt[0], &pt[1], &pt[2], &pr)
                              : 0;
        if (pipe)
            ::pclose(pipe);
        // One failed run also drops the times of earlier runs. The loop is left with break, not
        // return, so that the temporary files are still removed.
        if (read != 8) {
            std::printf("  SciPy peer did not run (needs /usr/bin/python3 with numpy and scipy)\n");
            peer = -1.0;
            break;
        }
        // Axis and radius are kept together with the time, so the peer's printed errors belong to
        // its fastest run.
        if (peer < 0.0 || seconds < peer) {
            peer = seconds;
            std::copy(pb, pb + 3, peerBase);
            std::copy(pt, pt + 3, peerTop);
            peerRadius = pr;
        }
    }
    if (peer > 0.0)
        PrintCheck("SciPy", peerBase, peerTop, peerRadius, peer);
    std::filesystem::remove(points);
    std::filesystem::remove(script);
    // Comes after the removal of both files and keeps the division below from using the -1 marker.
    if (peer <= 0.0)
        return -1.0;
    const double ratio = ours / peer;
    std::printf("old cylinder fit time / SciPy least_squares time, %d points: %.2f (goal <= 1)\n", kPoints, ratio);
    return ratio;
}
