// Least-squares circle and sphere fits (algebraic start on all points,
// Gauss-Newton on a 1000-point random sample) on 100 000 and 1 000 000 noisy
// points, in points per second. The peer is the plain algebraic sphere fit:
// the linear system [x y z 1]·(2c, r² - |c|²) = x² + y² + z² over all points,
// solved by LAPACK dgels (QR) on the same cloud, a lower bound on what one
// pass over the points costs. Goal: the sphere fit within 3 times the peer's
// time. Further cases (bench/fit_bench_cases/) register themselves; with
// arguments only the named cases run. The ratios are the last lines.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "FitBenchCases.h"

#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CCalcFitSphere.h"
#include "objects/CObjPtCloud.h"

namespace {

constexpr double kSphereCentre[3] = {12.0, -7.0, 30.0};
constexpr double kSphereRadius = 10.0;
constexpr double kNoise = 0.02;

double Uniform(std::mt19937& rng) { return (static_cast<double>(rng()) + 0.5) / 4294967296.0; }

void AddPoint(CObjPtCloud& cloud, const double* p)
{
    CORVAPt q;
    q.x = static_cast<float>(p[0]);
    q.y = static_cast<float>(p[1]);
    q.z = static_cast<float>(p[2]);
    cloud.AddPoint(q);
}

// Points of a hemisphere, uniform in area, radial noise ±kNoise.
void MakeSphereCloud(CObjPtCloud& cloud, int n)
{
    std::mt19937 rng(7);
    cloud.ReservePoints(n);
    for (int i = 0; i < n; ++i) {
        const double c = Uniform(rng);
        const double s = std::sqrt(1.0 - c * c);
        const double phi = 2.0 * M_PI * Uniform(rng);
        const double r = kSphereRadius + kNoise * (2.0 * Uniform(rng) - 1.0);
        const double p[3] = {kSphereCentre[0] + r * s * std::cos(phi), kSphereCentre[1] + r * s * std::sin(phi),
                             kSphereCentre[2] + r * c};
        AddPoint(cloud, p);
    }
}

// A full circle of radius 8 about (5, 5, 5) in the plane with normal
// (0, 0.6, 0.8), radial and out-of-plane noise ±kNoise.
void MakeCircleCloud(CObjPtCloud& cloud, int n)
{
    std::mt19937 rng(11);
    const double u[3] = {1.0, 0.0, 0.0}, v[3] = {0.0, 0.8, -0.6}, nrm[3] = {0.0, 0.6, 0.8};
    cloud.ReservePoints(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * Uniform(rng);
        const double r = 8.0 + kNoise * (2.0 * Uniform(rng) - 1.0);
        const double h = kNoise * (2.0 * Uniform(rng) - 1.0);
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = 5.0 + r * (std::cos(t) * u[k] + std::sin(t) * v[k]) + h * nrm[k];
        AddPoint(cloud, p);
    }
}

// The peer: algebraic sphere by dgels on all points of the cloud.
int AlgebraicSphereDgels(const CObjPtCloud& cloud, double* centre, double* radius)
{
    const int m = cloud.GetNumPoints(), n = 4, nrhs = 1;
    std::vector<double> A(static_cast<size_t>(m) * 4), b(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        const double x = p.x, y = p.y, z = p.z;
        A[static_cast<size_t>(i)] = x;
        A[static_cast<size_t>(m) + i] = y;
        A[2 * static_cast<size_t>(m) + i] = z;
        A[3 * static_cast<size_t>(m) + i] = 1.0;
        b[static_cast<size_t>(i)] = x * x + y * y + z * z;
    }
    int info = 0, lwork = -1;
    double query = 0.0;
    dgels_("N", &m, &n, &nrhs, A.data(), &m, b.data(), &m, &query, &lwork, &info, 1);
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<size_t>(std::max(lwork, 1)));
    dgels_("N", &m, &n, &nrhs, A.data(), &m, b.data(), &m, work.data(), &lwork, &info, 1);
    if (info != 0)
        return -1;
    double c2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        centre[k] = 0.5 * b[static_cast<size_t>(k)];
        c2 += centre[k] * centre[k];
    }
    *radius = std::sqrt(b[3] + c2);
    return 0;
}

using fitbench::BestTime;

double SphereCase()
{
    double ratio = 0.0;
    for (int n : {100000, 1000000}) {
        const int repeats = n > 100000 ? 5 : 20;
        CObjPtCloud sphereCloud, circleCloud;
        MakeSphereCloud(sphereCloud, n);
        MakeCircleCloud(circleCloud, n);

        float sc[3] = {}, sr = 0.0f;
        const double sphereTime = BestTime(repeats, [&] {
            CCalcFitSphere fit;
            if (fit.FitSphere(sphereCloud, sc, &sr) != 0)
                std::printf("sphere fit failed\n");
        });
        float cc[3] = {}, cr = 0.0f, cn[3] = {};
        const double circleTime = BestTime(repeats, [&] {
            CCalcFitCircle fit;
            if (fit.FitCircle(circleCloud, cc, &cr, cn) != 0)
                std::printf("circle fit failed\n");
        });
        double pc[3] = {}, pr = 0.0;
        const double peerTime = BestTime(repeats, [&] {
            if (AlgebraicSphereDgels(sphereCloud, pc, &pr) != 0)
                std::printf("dgels failed\n");
        });

        std::printf(
            "%8d points  sphere fit:            %8.2f Mpoints/s  (%.4f s; centre %.4f %.4f %.4f, radius %.4f)\n", n,
            n / sphereTime / 1e6, sphereTime, sc[0], sc[1], sc[2], sr);
        std::printf(
            "%8d points  circle fit:            %8.2f Mpoints/s  (%.4f s; centre %.4f %.4f %.4f, radius %.4f)\n", n,
            n / circleTime / 1e6, circleTime, cc[0], cc[1], cc[2], cr);
        std::printf(
            "%8d points  algebraic sphere dgels: %7.2f Mpoints/s  (%.4f s; centre %.4f %.4f %.4f, radius %.4f)\n", n,
            n / peerTime / 1e6, peerTime, pc[0], pc[1], pc[2], pr);
        ratio = sphereTime / peerTime;
    }
    std::printf("sphere fit time / algebraic dgels sphere time, 1000000 points: %.2f (goal <= 3)\n", ratio);
    return ratio;
}

}   // namespace

int main(int argc, char** argv)
{
    // Fit logging (parameter and iteration lines) stays off: measured is the
    // arithmetic, not the log file.
    GetMonitor()->m_bLogging = false;
    auto& cases = fitbench::Registry();
    cases.emplace("sphere", fitbench::Case{&SphereCase, "<= 3"});
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        if (!cases.count(argv[i])) {
            std::fprintf(stderr, "fit_bench: no case \"%s\"; cases:", argv[i]);
            for (const auto& [name, c] : cases)
                std::fprintf(stderr, " %s", name.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        chosen.push_back(argv[i]);
    }
    if (chosen.empty())
        for (const auto& [name, c] : cases)
            chosen.push_back(name);
    std::vector<double> ratios;
    for (const std::string& name : chosen) {
        std::printf("== %s\n", name.c_str());
        std::fflush(stdout);
        ratios.push_back(cases[name].run());
    }
    std::printf("\nratios (our time / peer's time):\n");
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (ratios[i] < 0.0)
            std::printf("  %-28s   (no peer)\n", chosen[i].c_str());
        else
            std::printf("  %-28s %6.2f  (goal %s)\n", chosen[i].c_str(), ratios[i], cases[chosen[i]].goal);
    }
    return 0;
}
