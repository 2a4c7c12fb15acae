// Cubic smoothing splines through ordered profiles of 10,000 and 100,000
// points (an unevenly sampled 3-D margin line of about 60 mm with ±15 µm
// noise), against SciPy's make_smoothing_spline on the same points: knots at
// the data, the same penalty ∫|f″|², one spline per coordinate over our
// chord-length parameters. SciPy runs in /usr/bin/python3 as a subprocess on a
// temporary file and times only its fits (best of three); its curve is
// compared with ours at the points.
//
// spline_smoothing: FitSmoothing with weight w against SciPy with
// λ = w/(1 − w) (our objective (1 − w)·Σ|C − P|² + w·∫|C″|² scaled by
// 1/(1 − w)).
// spline_tolerance: FitSmoothingToTolerance (0.05 mm: the weight searched by
// secant steps, each solve followed by a projection of every point) against
// one SciPy fit with the λ of the weight our search ends at: the whole search
// against the single fit of its result. (SciPy's own automatic choice, λ by
// generalised cross-validation, took 12 s on the 10,000 points and picked a
// curve 2 mm from them.) The bench repeats the search with the calculator's
// public steps to learn that weight and checks that it gives the same curve.
//
// Each case prints both sizes and returns the larger of the two ratios (our
// time over SciPy's). Goal: at most 0.5.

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

#include "core/CMathMatrix.h"
#include "core/CMathSpMatrix.h"
#include "core/CMathVector.h"
#include "objects/CCalcBSplineCurve.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjPointCloud.h"

namespace {

constexpr double kTolerance = 0.05;   // mm

void MakeProfile(int m, CObjPointCloud& cloud)
{
    std::mt19937 random(4711u);
    auto uniform = [&] { return static_cast<double>(random()) / 4294967296.0; };
    double a = 0.0;
    for (int i = 0; i < m; ++i) {
        a += (1.6 * M_PI / m) * (0.5 + uniform());
        cloud.AddNewPoint(static_cast<float>(12.0 * std::cos(a) + 0.03 * (uniform() - 0.5)),
                          static_cast<float>(9.0 * std::sin(a) + 0.03 * (uniform() - 0.5)),
                          static_cast<float>(1.5 * std::sin(3.0 * a) + 0.03 * (uniform() - 0.5)));
    }
}

// Our weight for a smoothing over about ten point spacings: λ/m ≈ (10/m)⁴.
double WeightFor(int m)
{
    const double lambda = 1e4 / (static_cast<double>(m) * m * m);
    return lambda / (1.0 + lambda);
}

const char* kScript = R"(import sys, time
import numpy as np
from scipy.interpolate import make_smoothing_spline
data = np.fromfile(sys.argv[1], dtype=np.float64).reshape(-1, 4)
lam = float(sys.argv[3])
t = np.ascontiguousarray(data[:, 0])
ys = [np.ascontiguousarray(data[:, k]) for k in (1, 2, 3)]
best = 1e300
for run in range(3):
    start = time.perf_counter()
    splines = [make_smoothing_spline(t, y, lam=lam) for y in ys]
    best = min(best, time.perf_counter() - start)
np.column_stack([s(t) for s in splines]).astype(np.float64).tofile(sys.argv[2])
print(best)
)";

struct Peer {
    bool ok = false;
    double seconds = 0.0;
    double largestDifference = 0.0;   // mm, between SciPy's curve and ours at the points
    double largestDistance = 0.0;     // mm, of SciPy's curve from the points
};

// The weight FitSmoothingToTolerance ends at, from the same search over the
// calculator's public steps; `same` tells whether its curve is the fit's.
double ToleranceWeight(const CObjPointCloud& cloud, CObjBSplineCurve& fitted, bool& same)
{
    const CMathMatrix P(cloud);
    const int m = P.rows;
    CObjBSplineCurve curve;
    curve.m_pMonitor = nullptr;
    curve.SetDimension(3);
    curve.SetDegree(3);
    CCalcBSplineCurve& calc = curve.GetCalculator();
    calc.SetChordLengthKnots(P);
    CMathSpMatrix A(0, 0, 0, 0), AtA(0, 0, 0, 0), DtGD(0, 0, 0, 0);
    CMathMatrix AtP(0, 0);
    calc.BuildCubicNormalEquations(P, A, AtA, DtGD, AtP);
    CMathVector params(m), residuals(m);
    std::copy_n(curve.GetKnotVector()->data + 3, m, params.data);
    double wLow = 0.0, dLow = 0.0, wHigh = 1.0, dHigh = -1.0, w = 0.5;
    for (int solve = 1;; ++solve) {
        calc.SolveCubicSmoothing(AtA, DtGD, AtP, w);
        calc.GetResiduals(P, params, 1e-6, residuals);
        const double d = std::sqrt(*std::max_element(residuals.data, residuals.data + m));
        if (d >= 0.8 * kTolerance && d <= 1.2 * kTolerance)
            break;
        double next;
        if (d >= kTolerance) {
            next = wLow + (w - wLow) * (kTolerance - dLow) / (d - dLow);
            wHigh = w, dHigh = d;
        } else {
            next = dHigh > 0.0 ? w + (kTolerance - d) * (wHigh - w) / (dHigh - d) : (w + wHigh) / 2.0;
            wLow = w, dLow = d;
        }
        if (next > 0.999 || !(next > 0.0) || solve >= 50)
            break;
        w = next;
    }
    same = curve.GetControlPointCount() == fitted.GetControlPointCount();
    for (int i = 0; same && i < curve.GetControlPointCount(); ++i)
        for (int c = 0; c < 3; ++c)
            same = same && curve.GetControlValue(i, c) == fitted.GetControlValue(i, c);
    return w;
}

// params: our parameter of each point; ours: our curve at them (m × 3).
Peer RunScipy(const CObjPointCloud& cloud, const std::vector<double>& params, const std::vector<double>& ours,
              const std::string& lambda)
{
    Peer peer;
    const int m = cloud.GetNumPoints();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("fit_bench_spline_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path input = dir / "points.bin", output = dir / "fitted.bin", script = dir / "fit.py";
    {
        std::ofstream out(input, std::ios::binary);
        for (int i = 0; i < m; ++i) {
            const CORVAPoint& p = *cloud.GetPoint(i);
            const double row[4] = {params[i], p.x, p.y, p.z};
            out.write(reinterpret_cast<const char*>(row), sizeof row);
        }
        std::ofstream(script) << kScript;
    }
    const std::string command = "/usr/bin/python3 " + script.string() + " " + input.string() + " " + output.string() +
                                " " + lambda + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        peer.ok = std::fscanf(pipe, "%lf", &peer.seconds) == 1;
        peer.ok = pclose(pipe) == 0 && peer.ok;
    }
    if (peer.ok) {
        std::vector<double> fitted(3 * static_cast<size_t>(m));
        std::ifstream in(output, std::ios::binary);
        peer.ok = static_cast<bool>(in.read(reinterpret_cast<char*>(fitted.data()),
                                            static_cast<std::streamsize>(fitted.size() * sizeof(double))));
        for (int i = 0; peer.ok && i < m; ++i) {
            const CORVAPoint& p = *cloud.GetPoint(i);
            const double* f = &fitted[3 * static_cast<size_t>(i)];
            const double* o = &ours[3 * static_cast<size_t>(i)];
            peer.largestDifference = std::max(peer.largestDifference,
                                              std::hypot(f[0] - o[0], f[1] - o[1], f[2] - o[2]));
            peer.largestDistance = std::max(peer.largestDistance, std::hypot(f[0] - p.x, f[1] - p.y, f[2] - p.z));
        }
    }
    std::filesystem::remove_all(dir);
    return peer;
}

// Our parameters of the points and the curve at them.
void CurveAtPoints(CObjBSplineCurve& curve, int m, std::vector<double>& params, std::vector<double>& values,
                   double& largestDistance, const CObjPointCloud& cloud)
{
    params.resize(static_cast<size_t>(m));
    values.resize(3 * static_cast<size_t>(m));
    largestDistance = 0.0;
    CMathVector point(3);
    for (int i = 0; i < m; ++i) {
        params[i] = curve.GetKnot(i + 3);
        curve.GetCalculator().Evaluate(params[i], point);
        std::copy_n(point.data, 3, &values[3 * static_cast<size_t>(i)]);
        const CORVAPoint& p = *cloud.GetPoint(i);
        largestDistance = std::max(largestDistance,
                                   std::hypot(point.data[0] - p.x, point.data[1] - p.y, point.data[2] - p.z));
    }
}

double RunCase(bool toTolerance)
{
    double worst = -1.0;
    for (int m : {10000, 100000}) {
        CObjPointCloud cloud(0, 1);
        MakeProfile(m, cloud);
        const double w = WeightFor(m);
        auto fit = [&](CObjBSplineCurve& curve) {
            return toTolerance ? curve.GetCalculator().FitSmoothingToTolerance(cloud, 0, kTolerance)
                               : curve.GetCalculator().FitSmoothing(cloud, 3, 0, w);
        };
        // The tolerance fit logs its distances as in the program (one line
        // per solve to the monitor).
        int rc = 0;
        const double ours = fitbench::BestTime(3, [&] {
            CObjBSplineCurve fresh;
            rc = fit(fresh);
        });
        CObjBSplineCurve curve;
        if (rc != 0 || fit(curve) != 0) {
            std::printf("  %d points: the fit refused (%d)\n", m, rc);
            return -1.0;
        }
        std::vector<double> params, values;
        double ourDistance = 0.0;
        CurveAtPoints(curve, m, params, values, ourDistance, cloud);
        double peerWeight = w;
        bool same = true;
        if (toTolerance)
            peerWeight = ToleranceWeight(cloud, curve, same);
        char lambda[64];
        std::snprintf(lambda, sizeof lambda, "%.17g", peerWeight / (1.0 - peerWeight));
        const Peer peer = RunScipy(cloud, params, values, lambda);
        std::printf("  %6d points: ours %8.4f s (largest distance at the parameters %.4f mm", m, ours, ourDistance);
        if (toTolerance) {
            const CMathMatrix P(cloud);
            CMathVector t(m), residuals(m);
            std::copy(params.begin(), params.end(), t.data);
            curve.GetCalculator().GetResiduals(P, t, 1e-6, residuals);
            std::printf(", projected %.4f mm, weight %.9f%s",
                        std::sqrt(*std::max_element(residuals.data, residuals.data + m)), peerWeight,
                        same ? "" : ", NOT the fit's curve");
        }
        std::printf(")");
        if (!peer.ok) {
            std::printf(", SciPy make_smoothing_spline: not available (/usr/bin/python3 with scipy)\n");
            continue;
        }
        const double ratio = ours / peer.seconds;
        std::printf(", SciPy %8.4f s (largest distance %.4f mm, %.2e mm from ours), ratio %.3f\n", peer.seconds,
                    peer.largestDistance, peer.largestDifference, ratio);
        worst = std::max(worst, ratio);
    }
    return worst;
}

}   // namespace

ORVENA_FIT_BENCH_CASE(spline_smoothing, "<= 0.5")
{
    std::printf("FitSmoothing, cubic, weight for λ/m = (10/m)^4, vs make_smoothing_spline(lam = w/(1 - w)):\n");
    return RunCase(false);
}

ORVENA_FIT_BENCH_CASE(spline_tolerance, "<= 0.5")
{
    std::printf("FitSmoothingToTolerance %.2f mm vs make_smoothing_spline(lam = w/(1 - w), w the search's end):\n",
                kTolerance);
    return RunCase(true);
}
