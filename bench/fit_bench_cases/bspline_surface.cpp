// Least-squares B-spline surface of 10 × 10 bicubic control points on a
// scanned bump (CCalcBSplineSurface::FitWithControlCounts) against SciPy's
// LSQBivariateSpline (FITPACK) fitting x, y and z over the same parameters and
// knots, timed in its own process on the same points. Both solve the same
// least-squares problem, so their residuals agree.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../FitBenchCases.h"

#include "fitting/CRegMathCore.h"
#include "objects/CCalcBSplineSurface.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjPointCloud.h"

namespace {

constexpr int kDegree = 3;
constexpr int kControl = 10;

// A rows × columns scan of 30 × 20 mm with a 4 mm bump, a tilt and 0.02 mm
// noise.
void MakeScan(int rows, int columns, CObjPointCloud& cloud)
{
    // The fixed seed gives the same sequence of random numbers on each run, so timings and
    // residuals of different runs refer to the same cloud.
    std::mt19937 random(4711u);
    // The generator yields 32-bit values, so the quotient lies in [0, 1) and the noise within
    // ±0.01 mm, 0.02 mm from end to end.
    auto noise = [&] { return 0.02 * (static_cast<double>(random()) / 4294967296.0 - 0.5); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // Both counts must be at least 2, as the grid runs from edge to edge: with 120 rows, i
            // = 0 gives x = -15 and i = 119 gives x = +15.
            const double x = -15.0 + 30.0 * i / (rows - 1), y = -10.0 + 20.0 * j / (columns - 1);
            const double z = 4.0 * std::exp(-(x * x + y * y) / 40.0) + 0.1 * x + noise();
            cloud.AddNewPoint(static_cast<float>(x + noise()), static_cast<float>(y + noise()), static_cast<float>(z));
        }
}

// The fit's own parameters of every point (its frame and scaling), for the
// peer and for our residuals.
void Parameters(const CObjPointCloud& cloud, std::vector<double>& u, std::vector<double>& v)
{
    CRegMathCore reg;
    double c[3] = {0, 0, 0}, n[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    reg.FitPlaneByEigenvectors(cloud, c, n);
    reg.FitLineToPoints(cloud, c, d);
    // e = n × d, the second direction in the fitted plane.
    const double e[3] = {n[1] * d[2] - n[2] * d[1], n[2] * d[0] - n[0] * d[2], n[0] * d[1] - n[1] * d[0]};
    const int m = cloud.GetNumPoints();
    u.resize(static_cast<size_t>(m));
    v.resize(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
        const CORVAPoint& p = *cloud.GetPoint(k);
        const double x = p.x, y = p.y, z = p.z;
        // The centre is not subtracted: it would shift all values by the same amount, which the
        // scaling to [0, 1] below removes anyway.
        u[static_cast<size_t>(k)] = d[0] * x + d[1] * y + d[2] * z;
        v[static_cast<size_t>(k)] = e[0] * x + e[1] * y + e[2] * z;
    }
    for (std::vector<double>* w : {&u, &v}) {
        const auto [lo, hi] = std::minmax_element(w->begin(), w->end());
        // Copied out before the loop, because lo and hi point into the vector that the loop
        // overwrites.
        const double low = *lo, range = *hi - *lo;
        for (double& t : *w)
            t = std::clamp((t - low) / range, 0.0, 1.0);
    }
}

// For k = 3 and n = 10 the inner knots are 1/7 to 6/7; these six and four at each end make the 14
// knots of 10 cubic control points. The clock covers the three fits only, not interpreter start or
// file reading, and the best of three runs counts, as for our fit. It prints seconds, then the
// squared residuals summed over x, y and z.
const char* kScript = R"(import sys, time
import numpy as np
from scipy.interpolate import LSQBivariateSpline
data = np.fromfile(sys.argv[1], dtype=np.float64).reshape(-1, 5)
k = int(sys.argv[2]); n = int(sys.argv[3])
inner = np.arange(1, n - k) / (n - k)
u = np.ascontiguousarray(data[:, 0]); v = np.ascontiguousarray(data[:, 1])
best = 1e300
for run in range(3):
    start = time.perf_counter()
    fits = [LSQBivariateSpline(u, v, np.ascontiguousarray(data[:, c]), inner, inner, bbox=[0, 1, 0, 1], kx=k, ky=k)
            for c in (2, 3, 4)]
    best = min(best, time.perf_counter() - start)
print(best, sum(f.get_residual() for f in fits))
)";

struct Peer {
    bool ok = false;
    double seconds = 0.0;
    double residual = 0.0;   // sum of squared distances
};

Peer RunScipy(const CObjPointCloud& cloud, const std::vector<double>& u, const std::vector<double>& v)
{
    Peer peer;
    // The process id keeps benchmarks running at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("fit_bench_surface_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path input = dir / "points.bin", script = dir / "fit.py";
    {
        // The inner scope closes the stream, so that all points are on disk before Python reads
        // them.
        std::ofstream out(input, std::ios::binary);
        for (int k = 0; k < cloud.GetNumPoints(); ++k) {
            const CORVAPoint& p = *cloud.GetPoint(k);
            // Five doubles per point, the layout that the script's reshape(-1, 5) expects.
            const double row[5] = {u[static_cast<size_t>(k)], v[static_cast<size_t>(k)], p.x, p.y, p.z};
            out.write(reinterpret_cast<const char*>(row), sizeof row);
        }
        std::ofstream(script) << kScript;
    }
    const std::string command = "/usr/bin/python3 " + script.string() + " " + input.string() + " " +
                                std::to_string(kDegree) + " " + std::to_string(kControl) + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // A missing interpreter or module prints nothing to the pipe, so fewer than two numbers
        // are read and ok stays false.
        peer.ok = std::fscanf(pipe, "%lf %lf", &peer.seconds, &peer.residual) == 2;
        // pclose stands first so that the child is reaped even when parsing failed.
        peer.ok = pclose(pipe) == 0 && peer.ok;
    }
    std::filesystem::remove_all(dir);
    return peer;
}

}   // namespace

ORVENA_FIT_BENCH_CASE(bspline_surface, "<= 0.5")
{
    std::printf("FitWithControlCounts %d x %d, degrees %d/%d, vs LSQBivariateSpline for x, y, z (same knots):\n",
                kControl, kControl, kDegree, kDegree);
    // A negative ratio is listed as "no peer", the outcome if SciPy answers for neither size.
    double worst = -1.0;
    for (const auto& [rows, columns] : {std::pair{120, 80}, {300, 200}}) {
        CObjPointCloud cloud(0, 1);
        MakeScan(rows, columns, cloud);
        const int m = cloud.GetNumPoints();
        CObjBSplineSurface surface(0);
        int result = 0;
        // The literal degrees and counts must equal kDegree and kControl, which the script
        // receives; otherwise the two sides solve different problems.
        const double ours =
            fitbench::BestTime(3, [&] { result = surface.GetCalculator().FitWithControlCounts(cloud, 3, 3, 10, 10); });
        std::vector<double> u, v;
        Parameters(cloud, u, v);
        double residual = 0.0;
        for (int k = 0; k < m; ++k) {
            double x, y, z;
            surface.GetCalculator().Evaluate(u[static_cast<size_t>(k)], v[static_cast<size_t>(k)], x, y, z);
            const CORVAPoint& p = *cloud.GetPoint(k);
            residual += (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) + (z - p.z) * (z - p.z);
        }
        std::printf("  %6d points: ours %8.4f s (result %d, RMS distance %.5f mm)", m, ours, result,
                    std::sqrt(residual / m));
        const Peer peer = RunScipy(cloud, u, v);
        if (!peer.ok) {
            std::printf(", SciPy LSQBivariateSpline: not available (/usr/bin/python3 with scipy)\n");
            continue;
        }
        const double ratio = ours / peer.seconds;
        std::printf(", SciPy %8.4f s (RMS distance %.5f mm), ratio %.3f\n", peer.seconds, std::sqrt(peer.residual / m),
                    ratio);
        // The slower size relative to SciPy decides the reported ratio.
        worst = std::max(worst, ratio);
    }
    return worst;
}
