// The min-max circle (CCalcMinMaxCircle through MinMaxFitCloud) on 100,000
// points of a noisy ring (radius 10 mm, uniform radial noise of 0.05 mm):
// the Chebyshev circle against CGAL's minimum-width annulus (Min_annulus_d,
// exact arithmetic) and the circumscribing circle against CGAL's smallest
// enclosing circle (Min_circle_2, exact kernel), on the same points in the
// same process.
//
// Prints per fit our seconds, CGAL's seconds, the difference of the zone
// width or radius, and the ratio of our time to CGAL's, alternated ours and
// CGAL's for three rounds, and the median ratio (goal: at most 1).
// Then the Chebyshev cylinder (CCalcMinMaxCylinder) on as many points of a
// noisy cylinder (radius 5 mm, height 12 mm, uniform radial noise of
// 0.02 mm, tilted axis) on 16 threads and on 1: seconds, zone width, the
// seconds of the direction search alone (on the fit's 100-point sample) and
// the fingerprint of the result (axis, radius, length and every point's
// deviation), which must be the same on 1 and 16 threads; the best of three
// runs each; its last line is the 16-thread time against the goal of 0.5 s.
// Then the Chebyshev cone (CCalcMinMaxCone) on as many noisy cone points,
// with the same goal.
// Then the enclosing box (CBoundingElements::FitEnclosingBox) on 10,000
// points of a brick of 30 x 20 x 10 mm in a turned pose against CGAL's
// oriented_bounding_box on the same points: the ratio of our box volume to
// CGAL's and of our time to CGAL's (goal: at most 1); the load average last.
//
// Usage: minmax_bench [ring, cylinder and cone points (default 100000)] [box points (default 10000)]
//                     [--cylinder (the cylinder alone)]

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "fitting/CBoundingElements.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxCone.h"
#include "fitting/CCalcMinMaxCylinder.h"
#include "fitting/CylinderSamples.h"
#include "fitting/MinMaxSamples.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/SyntheticJaw.h"
#ifdef ORVENA_HAVE_CGAL
#include "fitting/MinMaxPeers.h"
#endif
#ifdef ORVENA_HAVE_CGAL_OBB
#include <CGAL/Simple_cartesian.h>
#include <CGAL/optimal_bounding_box.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct OurFit {
    double seconds = 0.0;
    double value = 0.0;   // zone width (Chebyshev) or radius (circumscribing)
    int code = 0;
};

template <class Fit = CCalcMinMaxCircle>
OurFit RunOurs(CObjPtCloud& cloud, int fitType)
{
    Fit fit;
    fit.m_pMonitor = nullptr;
    float position[3] = {0, 0, 0}, second[3] = {0, 0, 0}, d1[3] = {0, 0, 1}, d2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    const int kinds[5] = {0, 0, 0, 0, 0};
    CORVAMinMaxOutput out;
    OurFit r;
    const auto start = Clock::now();
    r.code = fit.MinMaxFitCloud(cloud, position, second, d1, d2, radius, angle, length, kinds, {}, out, fitType);
    r.seconds = Seconds(start);
    r.value = fitType == 0 ? out.range : radius;
    return r;
}

// Points on the cylinder of radius r about the axis through c along the unit
// d (heights 0 .. height), with uniform radial noise.
void NoisyCylinder(CObjPtCloud& cloud, const double* c, const double* d, double r, double height, int count,
                   double noise, uint32_t seed)
{
    double u[3], v[3];
    orvena::test::PlaneAxes(d, u, v);
    orvena::test::UniformNoise rng(seed);
    for (int k = 0; k < count; ++k) {
        const double a = 2 * M_PI * rng.Unit(), h = height * rng.Unit(), rr = r + rng.Symmetric(noise);
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = c[i] + h * d[i] + rr * (std::cos(a) * u[i] + std::sin(a) * v[i]);
        orvena::test::AddPoint(cloud, p[0], p[1], p[2]);
    }
}

// The Chebyshev cone (CCalcMinMaxCone) on `count` points of a noisy cone
// (half-angle 25 degrees, 4 to 14 mm from the apex along a tilted axis,
// Gaussian noise of 0.02 mm along the surface normal): its seconds and zone
// width (goal: at most 0.5 s on 16 threads).
void RunConeCase(int count)
{
    orvena::bench::UseThreads(16);   // the cylinder's case ends on one processor
    CObjPtCloud cone;
    const double apex[3] = {-1.0, 2.0, 0.5};
    double axis[3] = {0.2, -0.3, 0.9};
    orvena::test::Normalise(axis);
    orvena::test::SampleCone(cone, apex, axis, 0.43633231, 4.0, 14.0, count, 0.02, 29);
    const OurFit fit = RunOurs<CCalcMinMaxCone>(cone, 0);
    std::printf(
        "Minmax cone (Chebyshev) on %d noisy points (half-angle 25 degrees, noise 0.02 mm): %.4f s (code %d), zone "
        "%.8f mm (goal <= 0.5 s)\n",
        count, fit.seconds, fit.code, fit.value);
}

struct CylinderRun {
    double seconds = 0.0, searchSeconds = 0.0, zone = 0.0;
    int code = 0;
    uint64_t fingerprint = 0;
};

// The Chebyshev cylinder of `cloud` on `threads` threads, and its direction
// search alone on the sample the fit searches.
CylinderRun RunCylinder(CObjPtCloud& cloud, int threads)
{
    orvena::bench::UseThreads(threads);
    CCalcMinMaxCylinder fit;
    fit.m_pMonitor = nullptr;
    float position[3] = {0, 0, 0}, second[3] = {0, 0, 0}, d1[3] = {0, 0, 1}, d2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    const int kinds[5] = {0, 0, 0, 0, 0};
    CORVAMinMaxOutput out;
    CylinderRun run;
    auto start = Clock::now();
    run.code = fit.MinMaxFitCloud(cloud, position, second, d1, d2, radius, angle, length, kinds, {}, out, 0);
    run.seconds = Seconds(start);
    run.zone = out.range;
    // Result values as points: the axis, the radius and length, then every
    // point's distance and deviation direction (all floats in the record).
    std::vector<CORVAPt> values(3 + out.distances.size());
    auto set = [](CORVAPt& p, double x, double y, double z) {
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        p.z = static_cast<float>(z);
    };
    set(values[0], position[0], position[1], position[2]);
    set(values[1], d1[0], d1[1], d1[2]);
    set(values[2], radius, length, out.range);
    for (size_t i = 0; i < out.distances.size(); ++i) {
        set(values[3 + i], out.directions[3 * i], out.directions[3 * i + 1], out.directions[3 * i + 2]);
        values[3 + i].nx = static_cast<float>(out.distances[i]);
    }
    run.fingerprint = orvena::bench::MeshFingerprint(orvena::bench::MeshFingerprint::PointNormal).Add(values).Value();

    CObjPtCloud sample;
    CORVAEditFunc edit;
    edit.SampleCloudRandomly(cloud, sample, CCalcMinMaxCylinder::SearchPoints);
    CCalcMinMaxCylinder search;
    search.m_pMonitor = nullptr;
    float d[3], a[3], r = 0.0f;
    start = Clock::now();
    search.SearchInitialDirection(sample, CCalcMinMaxCylinder::SearchStep, d, a, r);
    run.searchSeconds = Seconds(start);
    return run;
}

// The circle against its two CGAL peers, ours and the peer alternated for
// `rounds` rounds; every round's ratio and their median.
void RunCircles(int count, int rounds)
{
    CObjPtCloud cloud;
    orvena::test::RingXY(cloud, 1.5, -2.0, 10.0, count, 0.0, 2 * M_PI, 0.05, 17);
    std::printf("Minmax circle on %d noisy ring points (radius 10 mm, noise 0.05 mm)\n", count);
    double median[2] = {0.0, 0.0};
    for (int type : {0, 1}) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const OurFit ours = RunOurs(cloud, type);
            std::printf("%s: ours %.4f s (code %d), %s %.8f mm\n", type == 0 ? "Chebyshev" : "Circumscribing",
                        ours.seconds, ours.code, type == 0 ? "zone" : "radius", ours.value);
#ifdef ORVENA_HAVE_CGAL
            const auto start = Clock::now();
            const double peer = type == 0 ? orvena::test::PeerZoneWidth(cloud)
                                          : orvena::test::PeerEnclosingRadius(cloud);
            const double peerSeconds = Seconds(start);
            ratios.push_back(ours.seconds / peerSeconds);
            std::printf("  CGAL %s: %.4f s, %.8f mm; difference %.3e mm; round %d ratio %.3f\n",
                        type == 0 ? "Min_annulus_d" : "Min_circle_2", peerSeconds, peer, ours.value - peer, round + 1,
                        ratios.back());
#endif
        }
        median[type] = orvena::bench::Median(ratios);
    }
#ifdef ORVENA_HAVE_CGAL
    std::printf("time ratio ours / CGAL, median of %d rounds: Chebyshev %.3f, circumscribing %.3f (goal <= 1)\n",
                rounds, median[0], median[1]);
#else
    (void)median;
#endif
}

// Uniform points of a 30 x 20 x 10 brick, turned by (0.4, -0.7, 1.1) rad
// about x, y, z and moved by (5, -3, 12).
std::vector<std::array<double, 3>> BrickPoints(int count)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    const double a = 0.4, b = -0.7, c = 1.1;
    const double rx[9] = {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)};
    const double ry[9] = {std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
    const double rz[9] = {std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1};
    double ryx[9], r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ryx[3 * i + j] = 0;
            for (int k = 0; k < 3; ++k)
                ryx[3 * i + j] += ry[3 * i + k] * rx[3 * k + j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[3 * i + j] = 0;
            for (int k = 0; k < 3; ++k)
                r[3 * i + j] += rz[3 * i + k] * ryx[3 * k + j];
        }
    std::vector<std::array<double, 3>> points(static_cast<size_t>(count));
    for (auto& p : points) {
        const double q[3] = {30 * unit(rng), 20 * unit(rng), 10 * unit(rng)};
        p = {r[0] * q[0] + r[1] * q[1] + r[2] * q[2] + 5, r[3] * q[0] + r[4] * q[1] + r[5] * q[2] - 3,
             r[6] * q[0] + r[7] * q[1] + r[8] * q[2] + 12};
    }
    return points;
}

// The enclosing box of `count` brick points against CGAL's oriented box.
void RunBoxCase(const std::vector<std::array<double, 3>>& brick, const char* caption)
{
    const int boxCount = static_cast<int>(brick.size());
    CObjPointCloud cloud3(0, 1);
    for (const auto& p : brick)
        cloud3.AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    cloud3.ComputeBoundingBox();
    cloud3.GetAveragePointDistance();   // cached, as in the program after loading
    CBoundingElements box;
    box.m_pMonitor = nullptr;
    float centre[3], angles[3], sides[3];
    auto start = Clock::now();
    const int code = box.FitEnclosingBox(cloud3, centre, angles, sides);
    const double ourSeconds = Seconds(start);
    const double ourVolume = static_cast<double>(sides[0]) * sides[1] * sides[2];
    std::printf(
        "Enclosing box on %d points of %s: ours %.4f s (code %d), "
        "sides %.4f %.4f %.4f mm, volume %.3f mm^3\n",
        boxCount, caption, ourSeconds, code, sides[0], sides[1], sides[2], ourVolume);
#ifdef ORVENA_HAVE_CGAL_OBB
    using K = CGAL::Simple_cartesian<double>;
    std::vector<K::Point_3> points;
    for (const auto& p : brick)
        points.emplace_back(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    std::array<K::Point_3, 8> corners;
    start = Clock::now();
    CGAL::oriented_bounding_box(points, corners, CGAL::parameters::use_convex_hull(true));
    const double peerSeconds = Seconds(start);
    // The edges at corner 0: three mutually orthogonal corner vectors that add
    // up to the longest one (the diagonal).
    std::array<K::Vector_3, 7> v;
    int diagonal = 0;
    for (int i = 0; i < 7; ++i) {
        v[static_cast<size_t>(i)] = corners[static_cast<size_t>(i + 1)] - corners[0];
        if (v[static_cast<size_t>(i)].squared_length() > v[static_cast<size_t>(diagonal)].squared_length())
            diagonal = i;
    }
    double peerVolume = 0.0;
    const double scale = v[static_cast<size_t>(diagonal)].squared_length();
    for (int ia = 0; ia < 7; ++ia)
        for (int ib = ia + 1; ib < 7; ++ib)
            for (int ic = ib + 1; ic < 7; ++ic) {
                const K::Vector_3 &ea = v[static_cast<size_t>(ia)], &eb = v[static_cast<size_t>(ib)],
                                  &ec = v[static_cast<size_t>(ic)];
                if ((ea + eb + ec - v[static_cast<size_t>(diagonal)]).squared_length() < 1e-9 * scale)
                    peerVolume = std::fabs(CGAL::determinant(ea, eb, ec));
            }
    std::printf("  CGAL oriented_bounding_box: %.4f s, volume %.3f mm^3\n", peerSeconds, peerVolume);
    std::printf("enclosing box (%s) ours / CGAL: volume ratio %.4f, time ratio %.3f (goal <= 1)\n", caption,
                ourVolume / peerVolume, ourSeconds / peerSeconds);
#endif
}

}   // namespace

int main(int argc, char** argv)
{
    int count = 100000, boxCount = 10000, numbers = 0;
    bool cylinderOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cylinder") == 0)
            cylinderOnly = true;
        else
            (numbers++ == 0 ? count : boxCount) = std::atoi(argv[i]);
    }
    if (!cylinderOnly)
        RunCircles(count, 3);
    CObjPtCloud tube;
    double c[3] = {1.0, -2.0, 0.5}, d[3] = {0.3, 0.2, 0.9};
    orvena::test::Normalise(d);
    NoisyCylinder(tube, c, d, 5.0, 12.0, count, 0.02, 23);
    std::printf("Minmax cylinder (Chebyshev) on %d noisy points (radius 5 mm, noise 0.02 mm)\n", count);
    // The best of three runs each (the machine is shared); 1 thread last, as
    // it pins the process to one processor.
    const CylinderRun many = orvena::bench::BestOf(3, [&] { return RunCylinder(tube, 16); });
    const CylinderRun one = orvena::bench::BestOf(3, [&] { return RunCylinder(tube, 1); });
    for (const CylinderRun* run : {&many, &one})
        std::printf("  %2d threads: %.4f s (code %d, direction search %.4f s), zone %.8f mm, fingerprint %016llx\n",
                    run == &many ? 16 : 1, run->seconds, run->code, run->searchSeconds, run->zone,
                    static_cast<unsigned long long>(run->fingerprint));
    std::printf("Minmax cylinder: 16 threads %.4f s, 1 thread %.4f s, results %s (goal <= 0.5 s on 16 threads)\n",
                many.seconds, one.seconds, many.fingerprint == one.fingerprint ? "identical" : "DIFFER");
    if (!cylinderOnly) {
        RunConeCase(count);
        // The vertices of a jaw scan: a shell, most of its points on the hull.
        const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(60000);
        std::vector<std::array<double, 3>> jawPoints;
        for (const CORVAPt& p : jaw.m_vPoints)
            jawPoints.push_back({p.x, p.y, p.z});
        RunBoxCase(jawPoints, "a jaw scan");
        RunBoxCase(BrickPoints(boxCount), "a turned 30 x 20 x 10 mm brick");
    }
    orvena::bench::PrintLoad("after");
    return 0;
}
