// The Velkor fits against PCL 1.13's model refinements on the same points:
//   cylinder: CRivIROFitCylinder::FitCylinderToCloud (start values, axis
//     iteration and extent, all inside the timing) against
//     SampleConsensusModelCylinder::optimizeModelCoefficients (Levenberg-
//     Marquardt from our start axis and radius) on 50,000 points of a noisy
//     calibration-cylinder scan; goal at most 0.5 x PCL's time at no worse
//     RMS distance;
//   circle: CRivIROFitCircle::FitCircle2D against
//     SampleConsensusModelCircle2D::optimizeModelCoefficients (from our
//     algebraic start) on 100,000 points of a noisy arc; goal at most 0.5 x.
// The two sides alternate A B A B ... in one process, pinned to one
// processor (PCL runs on one thread); the ratios are medians of the runs. Our
// figure on all processors is printed beside (the least-squares solves may
// use them). The load average comes last.
//
// Usage: velkor_fit_bench [runs per side, default 5]

#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/sample_consensus/sac_model_circle.h>
#include <pcl/sample_consensus/sac_model_cylinder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "scanners/velkor/CRivIROFitCircle.h"
#include "scanners/velkor/CRivIROFitCylinder.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

constexpr double kRadius = 5.333;
constexpr double kNoise = 0.005;   // mm, radial, uniform
constexpr int kCylinderPoints = 50000;
constexpr int kCirclePoints = 100000;

void Normalize(double* v)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] /= l;
}

unsigned g_state = 4711u;
double Jitter()
{
    g_state = g_state * 1103515245u + 12345u;
    return kNoise * (static_cast<double>((g_state >> 8) & 0xFFFF) / 32767.5 - 1.0);
}

// A scan of the calibration cylinder as one tile sees it: a 120° patch of the
// mantle, 12 mm long, about its tilted axis through (0.4, -0.3, 0).
CObjPtCloud CylinderScan(double* axisPoint, double* axisDir)
{
    double d[3] = {0.08, 0.06, 1.0};
    Normalize(d);
    double u[3] = {1.0 - d[0] * d[0], -d[0] * d[1], -d[0] * d[2]};
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
        c /= lu;
    const double v[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    const double P[3] = {0.4, -0.3, 0.0};
    const double arc = 2.0 * M_PI / 3.0, length = 12.0;
    const int around = 224, along = 224;   // 50,176 grid points; the first 50,000 are kept
    CObjPtCloud cloud;
    for (int j = 0; j < along && cloud.GetNumPoints() < kCylinderPoints; ++j)
        for (int i = 0; i < around && cloud.GetNumPoints() < kCylinderPoints; ++i) {
            const double t = -0.5 * arc + arc * i / (around - 1), h = length * j / (along - 1);
            const double r = kRadius + Jitter();
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<float>(P[k] + h * d[k] + r * (std::cos(t) * u[k] + std::sin(t) * v[k]));
            cloud.AddPoint(CORVAPt::At(p));
        }
    cloud.ComputeBoundingBox();
    std::copy(P, P + 3, axisPoint);
    std::copy(d, d + 3, axisDir);
    return cloud;
}

// 100,000 points on a 200° arc of the circle of radius 5.333 about (1.2, -0.7).
CObjPtCloud CircleArc()
{
    CObjPtCloud cloud;
    const double from = -0.4, to = -0.4 + 200.0 * M_PI / 180.0;
    for (int i = 0; i < kCirclePoints; ++i) {
        const double t = from + (to - from) * i / kCirclePoints;
        const double r = kRadius + Jitter();
        const float p[3] = {static_cast<float>(1.2 + r * std::cos(t)), static_cast<float>(-0.7 + r * std::sin(t)),
                            0.0f};
        cloud.AddPoint(CORVAPt::At(p));
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// RMS of the orthogonal distances from the cylinder (axis point, unit
// direction, radius), in double precision.
double CylinderRms(const CObjPtCloud& cloud, const double* P, const double* D, double r)
{
    double sum = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double w[3] = {p.x - P[0], p.y - P[1], p.z - P[2]};
        const double t = w[0] * D[0] + w[1] * D[1] + w[2] * D[2];
        const double rho = std::sqrt(std::max(0.0, w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - t * t));
        sum += (rho - r) * (rho - r);
    }
    return std::sqrt(sum / cloud.GetNumPoints());
}

double CircleRms(const CObjPtCloud& cloud, double cx, double cy, double r)
{
    double sum = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double e = std::hypot(p.x - cx, p.y - cy) - r;
        sum += e * e;
    }
    return std::sqrt(sum / cloud.GetNumPoints());
}

// Unit direction and angle (degrees) between two axes.
double AngleDegrees(const double* a, const double* b)
{
    const double c = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    return std::acos(std::min(1.0, c)) * 180.0 / M_PI;
}

struct CylinderResult {
    double seconds = 0.0;
    double point[3] = {0, 0, 0}, dir[3] = {0, 0, 1}, radius = 0.0;
};

// One run of ours from a cloud without cached spacing or grid.
CylinderResult OurCylinder(CObjPtCloud& cloud)
{
    cloud.DeleteSearchGrids();
    cloud.m_fAvgPointDistance = -1.0f;
    CylinderResult result;
    const auto start = Clock::now();
    CRivIROFitCylinder fit;
    CObjCylinder cylinder(0);
    const int status = fit.FitCylinderToCloud(cloud, -1.0f, cylinder);
    result.seconds = Seconds(start);
    if (status != 0) {
        std::printf("our cylinder fit FAILED\n");
        std::exit(1);
    }
    float b[3], d[3];
    cylinder.GetBaseCenter(b[0], b[1], b[2]);
    cylinder.GetUnitDirection(d[0], d[1], d[2]);
    for (int k = 0; k < 3; ++k) {
        result.point[k] = b[k];
        result.dir[k] = d[k];
    }
    result.radius = cylinder.GetRadius();
    return result;
}

CylinderResult PclCylinder(const pcl::SampleConsensusModelCylinder<pcl::PointXYZ, pcl::Normal>& model,
                           const pcl::Indices& inliers, const Eigen::VectorXf& startCoefficients)
{
    CylinderResult result;
    Eigen::VectorXf out;
    const auto start = Clock::now();
    model.optimizeModelCoefficients(inliers, startCoefficients, out);
    result.seconds = Seconds(start);
    for (int k = 0; k < 3; ++k) {
        result.point[k] = out[k];
        result.dir[k] = out[3 + k];
    }
    Normalize(result.dir);
    result.radius = out[6];
    return result;
}

struct CircleResult {
    double seconds = 0.0;
    double cx = 0.0, cy = 0.0, r = 0.0;
};

CircleResult OurCircle(const CObjPtCloud& planar)
{
    CircleResult result;
    const auto start = Clock::now();
    CRivIROFitCircle fit;
    float centre[2], radius = -1.0f;
    const int status = fit.FitCircle2D(planar, centre, &radius);
    result.seconds = Seconds(start);
    if (status != 0) {
        std::printf("our circle fit FAILED\n");
        std::exit(1);
    }
    result.cx = centre[0];
    result.cy = centre[1];
    result.r = radius;
    return result;
}

CircleResult PclCircle(const pcl::SampleConsensusModelCircle2D<pcl::PointXYZ>& model, const pcl::Indices& inliers,
                       const Eigen::VectorXf& startCoefficients)
{
    CircleResult result;
    Eigen::VectorXf out;
    const auto start = Clock::now();
    model.optimizeModelCoefficients(inliers, startCoefficients, out);
    result.seconds = Seconds(start);
    result.cx = out[0];
    result.cy = out[1];
    result.r = out[2];
    return result;
}

// `runs` alternating calls of ours and theirs (A B A B ...): the median
// seconds of each and the median of the per-pair ratios; the results of the
// last pair stay in `ours` and `theirs`.
struct Alternation {
    double ourMedian = 0.0, peerMedian = 0.0, ratio = 0.0;
};

template <class Result, class Ours, class Theirs>
Alternation Alternate(int runs, Ours runOurs, Theirs runTheirs, Result& ours, Result& theirs)
{
    std::vector<double> ourTimes, peerTimes, ratios;
    for (int i = 0; i < runs; ++i) {
        ours = runOurs();
        theirs = runTheirs();
        ourTimes.push_back(ours.seconds);
        peerTimes.push_back(theirs.seconds);
        ratios.push_back(ours.seconds / theirs.seconds);
    }
    return {Median(ourTimes), Median(peerTimes), Median(ratios)};
}

pcl::PointCloud<pcl::PointXYZ>::Ptr ToPcl(const CObjPtCloud& cloud)
{
    pcl::PointCloud<pcl::PointXYZ>::Ptr out(new pcl::PointCloud<pcl::PointXYZ>);
    out->reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        out->push_back(pcl::PointXYZ(p.x, p.y, p.z));
    return out;
}

}   // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    GetMonitor()->m_bLogging = false;
    orvena::bench::PrintLoad("at start");
    orvena::bench::UseThreads(1);

    // ---- cylinder --------------------------------------------------------------------
    double trueP[3], trueD[3];
    CObjPtCloud scan = CylinderScan(trueP, trueD);
    // PCL starts where our iteration starts: our start axis and radius.
    float S1[3], S2[3], startRadius = -1.0f;
    {
        CRivIROFitCylinder fit;
        fit.radiusFixed = 0;
        if (fit.ComputeStartValues(scan, S1, S2, &startRadius) != 0) {
            std::printf("start values FAILED\n");
            return 1;
        }
    }
    Eigen::VectorXf cylinderStart(7);
    cylinderStart << S1[0], S1[1], S1[2], S2[0] - S1[0], S2[1] - S1[1], S2[2] - S1[2], startRadius;
    const auto pclScan = ToPcl(scan);
    pcl::SampleConsensusModelCylinder<pcl::PointXYZ, pcl::Normal> cylinderModel(pclScan);
    pcl::Indices scanIndices(scan.m_vPoints.size());
    std::iota(scanIndices.begin(), scanIndices.end(), 0);

    CylinderResult ours, theirs;
    const Alternation cylinderRuns = Alternate(
        runs, [&] { return OurCylinder(scan); }, [&] { return PclCylinder(cylinderModel, scanIndices, cylinderStart); },
        ours, theirs);
    const double startDir[3] = {cylinderStart[3], cylinderStart[4], cylinderStart[5]};
    const double ourRms = CylinderRms(scan, ours.point, ours.dir, ours.radius);
    const double pclRms = CylinderRms(scan, theirs.point, theirs.dir, theirs.radius);
    std::printf("cylinder: %d points, radius %.3f mm, noise +-%.3f mm; start %.4f deg off the axis, radius %.5f\n",
                scan.GetNumPoints(), kRadius, kNoise, AngleDegrees(startDir, trueD), static_cast<double>(startRadius));
    std::printf("  ours: median %.2f ms, RMS %.8f mm, axis %.5f deg off, radius %.5f\n", 1e3 * cylinderRuns.ourMedian,
                ourRms, AngleDegrees(ours.dir, trueD), ours.radius);
    std::printf("  PCL : median %.2f ms, RMS %.8f mm, axis %.5f deg off, radius %.5f\n", 1e3 * cylinderRuns.peerMedian,
                pclRms, AngleDegrees(theirs.dir, trueD), theirs.radius);
    const double cylinderRatio = cylinderRuns.ratio;
    const bool cylinderRmsOk = ourRms <= pclRms * (1.0 + 1e-3);

    // ---- circle ----------------------------------------------------------------------
    CObjPtCloud arc = CircleArc();
    float centre[2], circleStartRadius = -1.0f;
    {
        CRivIROFitCircle fit;
        fit.radiusFixed = 0;
        if (fit.ComputeStartValues(arc, centre, &circleStartRadius) != 0) {
            std::printf("circle start values FAILED\n");
            return 1;
        }
    }
    Eigen::VectorXf circleStart(3);
    circleStart << centre[0], centre[1], circleStartRadius;
    const auto pclArc = ToPcl(arc);
    pcl::SampleConsensusModelCircle2D<pcl::PointXYZ> circleModel(pclArc);
    pcl::Indices arcIndices(arc.m_vPoints.size());
    std::iota(arcIndices.begin(), arcIndices.end(), 0);
    CircleResult ourCircle, pclCircle;
    const Alternation circleRuns = Alternate(
        runs, [&] { return OurCircle(arc); }, [&] { return PclCircle(circleModel, arcIndices, circleStart); },
        ourCircle, pclCircle);
    const double ourCircleRms = CircleRms(arc, ourCircle.cx, ourCircle.cy, ourCircle.r);
    const double pclCircleRms = CircleRms(arc, pclCircle.cx, pclCircle.cy, pclCircle.r);
    std::printf("circle: %d points on a 200 deg arc, radius %.3f mm, noise +-%.3f mm\n", arc.GetNumPoints(), kRadius,
                kNoise);
    std::printf("  ours: median %.2f ms, RMS %.8f mm, centre (%.5f, %.5f), radius %.5f\n", 1e3 * circleRuns.ourMedian,
                ourCircleRms, ourCircle.cx, ourCircle.cy, ourCircle.r);
    std::printf("  PCL : median %.2f ms, RMS %.8f mm, centre (%.5f, %.5f), radius %.5f\n", 1e3 * circleRuns.peerMedian,
                pclCircleRms, pclCircle.cx, pclCircle.cy, pclCircle.r);
    const double circleRatio = circleRuns.ratio;
    const bool circleRmsOk = ourCircleRms <= pclCircleRms * (1.0 + 1e-3);

    // ---- ours on every processor ---------------------------------------------------
    const int all = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    orvena::bench::UseThreads(all);
    std::vector<double> allCylinder, allCircle;
    for (int i = 0; i < runs; ++i) {
        allCylinder.push_back(OurCylinder(scan).seconds);
        allCircle.push_back(OurCircle(arc).seconds);
    }
    std::printf("ours on %d processors: cylinder median %.2f ms, circle median %.2f ms\n", all,
                1e3 * Median(allCylinder), 1e3 * Median(allCircle));

    std::printf(
        "FitCylinderToCloud / PCL cylinder optimizeModelCoefficients, 1 thread: median ratio %.3f "
        "(goal <= 0.5, %s), RMS %s\n",
        cylinderRatio, cylinderRatio <= 0.5 ? "met" : "MISSED", cylinderRmsOk ? "no worse" : "WORSE");
    std::printf(
        "FitCircle2D / PCL Circle2D optimizeModelCoefficients, 1 thread: median ratio %.3f (goal <= 0.5, %s), "
        "RMS %s\n",
        circleRatio, circleRatio <= 0.5 ? "met" : "MISSED", circleRmsOk ? "no worse" : "WORSE");
    orvena::bench::PrintLoad("at end");
    return 0;
}
