// Cylinder fit. "cylinder_cloud": CCalcFitCylinder::FitCloud on 100,000 noisy
// points of a tilted cylinder (direction scan on 16 threads, then
// Gauss-Newton on 1,000 points); goal within 30 ms, no peer. "cylinder_iteration":
// the Gauss-Newton iteration alone against Ceres (Levenberg-Marquardt with
// dense QR, automatic derivatives) minimising the same orthogonal distances
// from the same start on the same 1,000 points, both to the same RMS; the
// ratio of our time to Ceres's, goal <= 0.5.

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../FitBenchCases.h"
#include "fitting/CCalcFitCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

namespace {

constexpr double kBase[3] = {3.0, -2.0, 1.0};
// 45 degrees from +Z.
constexpr double kAxis[3] = {0.5, 0.5, 0.70710678118654752};
constexpr double kRadius = 4.0;
constexpr double kLength = 12.0;
constexpr double kSigma = 0.02;

// Points at random heights and angles, Gaussian radial noise.
std::vector<double> CylinderPoints(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, kSigma);
    // Two unit vectors across the axis.
    double u[3] = {kAxis[1], -kAxis[0], 0.0};
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    u[0] /= lu;
    u[1] /= lu;
    const double v[3] = {kAxis[1] * u[2] - kAxis[2] * u[1], kAxis[2] * u[0] - kAxis[0] * u[2],
                         kAxis[0] * u[1] - kAxis[1] * u[0]};
    std::vector<double> points;
    points.reserve(3 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double h = kLength * unit(rng), a = 2.0 * M_PI * unit(rng), r = kRadius + noise(rng);
        for (int k = 0; k < 3; ++k)
            points.push_back(kBase[k] + h * kAxis[k] + r * (std::cos(a) * u[k] + std::sin(a) * v[k]));
    }
    return points;
}

double AxisAngleDegrees(const double* d)
{
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double c = std::fabs(d[0] * kAxis[0] + d[1] * kAxis[1] + d[2] * kAxis[2]) / l;
    return std::acos(std::min(1.0, c)) * 180.0 / M_PI;
}

// The orthogonal distance of one point (in the start frame) from the cylinder
// with axis through (p0, p1, -(p2·p0 + p3·p1)), direction (p2, p3, 1) and
// radius p4: the same model as ours, without moving the frame.
struct CylinderResidual {
    explicit CylinderResidual(const double* q) : x(q[0]), y(q[1]), z(q[2]) {}

    template <typename T>
    bool operator()(const T* const p, T* residual) const
    {
        const T a[3] = {p[0], p[1], -(p[2] * p[0] + p[3] * p[1])};
        const T n = ceres::sqrt(p[2] * p[2] + p[3] * p[3] + T(1.0));
        const T d[3] = {p[2] / n, p[3] / n, T(1.0) / n};
        const T e[3] = {T(x) - a[0], T(y) - a[1], T(z) - a[2]};
        const T c[3] = {e[1] * d[2] - e[2] * d[1], e[2] * d[0] - e[0] * d[2], e[0] * d[1] - e[1] * d[0]};
        residual[0] = ceres::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) - p[4];
        return true;
    }

    double x, y, z;
};

// A start 3 degrees and 0.3 mm off the axis with radius 3.7.
void StartAxis(double* a, double* b)
{
    const double tilt[3] = {kAxis[0] + 0.05, kAxis[1] - 0.02, kAxis[2]};
    for (int k = 0; k < 3; ++k) {
        a[k] = kBase[k] + 6.0 * kAxis[k] + (k == 0 ? 0.3 : 0.0);
        b[k] = a[k] + tilt[k];
    }
}

double CloudCase()
{
    const std::vector<double> points = CylinderPoints(100000, 5);
    CObjPtCloud cloud;
    cloud.ReservePoints(100000);
    for (size_t i = 0; i < points.size(); i += 3) {
        CORVAPt p;
        p.x = static_cast<float>(points[i]);
        p.y = static_cast<float>(points[i + 1]);
        p.z = static_cast<float>(points[i + 2]);
        cloud.m_vPoints.push_back(p);
    }
    std::printf("load (1 / 5 / 15 min):");
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf(" %.2f %.2f %.2f", load[0], load[1], load[2]);
    std::printf("\n");
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        float a[3], b[3], r = 0.0f;
        const double seconds = fitbench::BestTime(10, [&] {
            CCalcFitCylinder fit;
            if (fit.FitCylinderToCloud(cloud, 0, a, b, &r, 0) != 0)
                std::printf("cylinder fit failed\n");
        });
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        std::printf("100000 points, %2d threads  cylinder fit: %7.2f ms  (axis off %.4f deg, radius %.5f)%s\n", threads,
                    1e3 * seconds, AxisAngleDegrees(d), r, threads == 16 ? "  goal <= 30 ms" : "");
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return -1.0;
}

double IterationCase()
{
    const std::vector<double> points = CylinderPoints(1000, 9);
    double a[3], b[3];
    StartAxis(a, b);
    const double startRadius = 3.7;
    constexpr int kRepeats = 200;

    // Ours: the working points and the start frame as FitPoints has them.
    std::vector<double> ours(5);
    double ourRms = 0.0;
    CCalcFitCylinder fit;
    const double ourTime = fitbench::BestTime(kRepeats, [&] {
        fit.ResetFrame();
        fit.m_vPoints = points;
        fit.SetStartAxis(a, b, startRadius, ours);
        if (fit.IterateGaussNewton(ours, std::vector<bool>(5, false)) != 0)
            std::printf("iteration failed\n");
    });
    fit.ComputeResiduals(ours);
    ourRms = std::sqrt(fit.SumOfSquaredResiduals() / 1000.0);
    double bottom[3], top[3], ourRadius;
    fit.ParametersToAxis(ours, bottom, top, &ourRadius);
    const double ourAxis[3] = {top[0] - bottom[0], top[1] - bottom[1], top[2] - bottom[2]};

    // Ceres: the same points moved into the same start frame.
    CCalcFitCylinder frame;
    std::vector<double> startParams(5);
    frame.SetStartAxis(a, b, startRadius, startParams);
    std::vector<double> local(points.size());
    for (size_t i = 0; i < points.size(); i += 3)
        frame.m_MathCore.TransformPointDouble(&points[i], &local[i], frame.m_dFrameRotation, frame.m_dFrameTranslation);
    double peer[5];
    ceres::Solver::Summary summary;
    const double peerTime = fitbench::BestTime(kRepeats, [&] {
        std::copy(startParams.begin(), startParams.end(), peer);
        ceres::Problem problem;
        for (size_t i = 0; i < local.size(); i += 3)
            problem.AddResidualBlock(new ceres::AutoDiffCostFunction<CylinderResidual, 1, 5>(
                                         new CylinderResidual(&local[i])),
                                     nullptr, peer);
        ceres::Solver::Options options;
        options.linear_solver_type = ceres::DENSE_QR;
        options.num_threads = 1;
        options.logging_type = ceres::SILENT;
        ceres::Solve(options, &problem, &summary);
    });
    const double peerRms = std::sqrt(2.0 * summary.final_cost / 1000.0);
    double peerAxis[3];
    {
        const double n = std::sqrt(peer[2] * peer[2] + peer[3] * peer[3] + 1.0);
        const double dl[3] = {peer[2] / n, peer[3] / n, 1.0 / n};
        // Back to world: Rᵀ·d.
        const double* R = frame.m_dFrameRotation;
        for (int k = 0; k < 3; ++k)
            peerAxis[k] = R[k] * dl[0] + R[3 + k] * dl[1] + R[6 + k] * dl[2];
    }
    std::printf("1000 points  Gauss-Newton (ours): %8.3f ms  RMS %.9f  radius %.6f  axis off %.4f deg\n", 1e3 * ourTime,
                ourRms, ourRadius, AxisAngleDegrees(ourAxis));
    std::printf("1000 points  Ceres LM dense QR:   %8.3f ms  RMS %.9f  radius %.6f  axis off %.4f deg  (%d steps)\n",
                1e3 * peerTime, peerRms, peer[4], AxisAngleDegrees(peerAxis),
                static_cast<int>(summary.iterations.size()));
    if (std::fabs(ourRms - peerRms) > 1e-7 * peerRms)
        std::printf("the two RMS differ: %.3e\n", ourRms - peerRms);
    const double ratio = ourTime / peerTime;
    std::printf("cylinder iteration time / Ceres time, 1000 points: %.2f (goal <= 0.5)\n", ratio);
    return ratio;
}

}   // namespace

ORVENA_FIT_BENCH_CASE(cylinder_cloud, "<= 30 ms") { return CloudCase(); }
ORVENA_FIT_BENCH_CASE(cylinder_iteration, "<= 0.5") { return IterationCase(); }
