// The min-max plane and sphere through MinMaxFitCloud against CGAL, same
// points, same process:
// - Minmax Plane (Chebyshev, flatness) on a noisy plate (200,000 points,
//   60 x 40 mm, uniform noise of 0.02 mm, tilted) against CGAL's width_3
//   (Width_3, exact homogeneous integers of the coordinates times 2^24);
//   goal: zone width within 1e-5 mm, time at most 0.5 x CGAL's.
// - Minmax Sphere circumscribing on 100,000 points of a noisy sphere
//   (radius 12 mm, noise 0.05 mm) against Min_sphere_of_spheres_d
//   (double arithmetic); goal: radius within 1e-5 mm, time at most 1 x.
//
// Prints per fit our seconds, CGAL's seconds and value, the difference, and
// last the time ratios. The sphere runs ours and CGAL's alternately, A B A B
// A B: every round's ratio, their median, our centre, radius and the two
// coverage angles of the report (the fingerprint) and the load average before
// and after.
//
// Usage: minmax_plane_sphere_bench [plate points] [sphere points] [rounds]
// [log | quiet]: without the last argument the fits have no monitor; "log"
// hands them the program's monitor, which writes their lines to its log
// file, "quiet" the same monitor with its logging switched off (as around
// a step's silent calls).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/CCalcMinMaxSphere.h"
#include "fitting/FitSamples.h"
#include "objects/CObjPtCloud.h"
#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Cartesian.h>
#include <CGAL/Exact_integer.h>
#include <CGAL/Homogeneous.h>
#include <CGAL/Min_sphere_of_spheres_d.h>
#include <CGAL/Min_sphere_of_spheres_d_traits_3.h>
#include <CGAL/Width_3.h>
#include <CGAL/Width_default_traits_3.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct OurFit {
    double seconds = 0.0;
    double value = 0.0;
    int code = 0;
    float centre[3] = {0, 0, 0};
    double sectorAngle = -1.0, sectorAngle2 = -1.0;
};

// The monitor the fits log to (null: none).
CORVAMonitor* fitMonitor = nullptr;

OurFit RunOurs(CORVAMinMaxFitBase& fit, CObjPtCloud& cloud, int fitType, bool zone)
{
    fit.m_pMonitor = fitMonitor;
    float position[3] = {0, 0, 0}, second[3] = {0, 0, 0}, d1[3] = {0, 0, 1}, d2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    const int kinds[5] = {0, 0, 0, 0, 0};
    CORVAMinMaxOutput out;
    OurFit r;
    const auto start = Clock::now();
    r.code = fit.MinMaxFitCloud(cloud, position, second, d1, d2, radius, angle, length, kinds, {}, out, fitType);
    r.seconds = Seconds(start);
    r.value = zone ? out.range : radius;
    r.sectorAngle = out.sectorAngle;
    r.sectorAngle2 = out.sectorAngle2;
    for (int k = 0; k < 3; ++k)
        r.centre[k] = position[k];
    return r;
}

void Plate(CObjPtCloud& cloud, int count)
{
    double n[3] = {0.1, -0.2, 1.0};
    orvena::test::Normalise(n);
    double u[3], v[3];
    orvena::test::PlaneAxes(n, u, v);
    orvena::test::UniformNoise rng(21);
    const double c[3] = {5.0, 3.0, -2.0};
    for (int i = 0; i < count; ++i) {
        const double a = rng.Symmetric(30.0), b = rng.Symmetric(20.0), h = rng.Symmetric(0.02);
        orvena::test::AddPoint(cloud, c[0] + a * u[0] + b * v[0] + h * n[0], c[1] + a * u[1] + b * v[1] + h * n[1],
                               c[2] + a * u[2] + b * v[2] + h * n[2]);
    }
}

#ifdef ORVENA_HAVE_CGAL
double PeerWidth(const CObjPtCloud& cloud)
{
    using K = CGAL::Homogeneous<CGAL::Exact_integer>;
    const double f = 16777216.0;   // 2^24: float coordinates of the plate stay exact to 6e-8 mm
    std::vector<K::Point_3> points;
    points.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        points.emplace_back(CGAL::Exact_integer(static_cast<long>(std::llround(p.x * f))),
                            CGAL::Exact_integer(static_cast<long>(std::llround(p.y * f))),
                            CGAL::Exact_integer(static_cast<long>(std::llround(p.z * f))), CGAL::Exact_integer(1));
    CGAL::Width_3<CGAL::Width_default_traits_3<K>> width(points.begin(), points.end());
    K::RT num, denom;
    width.get_squared_width(num, denom);
    return std::sqrt(CGAL::to_double(num) / CGAL::to_double(denom)) / f;
}

double PeerEnclosingRadius(const CObjPtCloud& cloud)
{
    using Traits = CGAL::Min_sphere_of_spheres_d_traits_3<CGAL::Cartesian<double>, double>;
    std::vector<Traits::Sphere> spheres;
    spheres.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        spheres.emplace_back(CGAL::Cartesian<double>::Point_3(p.x, p.y, p.z), 0.0);
    CGAL::Min_sphere_of_spheres_d<Traits> ms(spheres.begin(), spheres.end());
    return CGAL::to_double(ms.radius());
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int plateCount = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int sphereCount = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string logging = argc > 4 ? argv[4] : "";
    if (logging == "log" || logging == "quiet") {
        fitMonitor = GetMonitor();
        fitMonitor->m_bLogging = logging == "log";
        std::printf("fits log to %s%s\n", fitMonitor->GetLogFilePath().c_str(),
                    logging == "quiet" ? " with logging off" : "");
    }
    orvena::bench::PrintLoad("before");
    CObjPtCloud plate, ball;
    Plate(plate, plateCount);
    const double axis[3] = {0.0, 0.0, 1.0}, centre[3] = {-3.0, 8.0, 1.0};
    orvena::test::SampleSphere(ball, centre, 12.0, axis, sphereCount, M_PI, 0.05, 22);

    CCalcMinMaxPlane planeFit;
    const OurFit plane = RunOurs(planeFit, plate, 0, true);
    std::printf("Minmax Plane on %d plate points: ours %.4f s (code %d), zone %.8f mm\n", plateCount, plane.seconds,
                plane.code, plane.value);
#ifdef ORVENA_HAVE_CGAL
    auto start = Clock::now();
    const double width = PeerWidth(plate);
    const double widthSeconds = Seconds(start);
    std::printf("  CGAL width_3: %.4f s, %.8f mm; difference %.3e mm\n", widthSeconds, width, plane.value - width);
#endif
    std::vector<double> ratios;
    OurFit sphere;
    for (int round = 0; round < rounds; ++round) {
        CCalcMinMaxSphere sphereFit;
        sphere = RunOurs(sphereFit, ball, 1, false);
        std::printf("Minmax Sphere circumscribing on %d points: ours %.4f s (code %d), radius %.8f mm\n", sphereCount,
                    sphere.seconds, sphere.code, sphere.value);
#ifdef ORVENA_HAVE_CGAL
        start = Clock::now();
        const double radius = PeerEnclosingRadius(ball);
        const double radiusSeconds = Seconds(start);
        std::printf("  CGAL Min_sphere_of_spheres_d: %.4f s, %.8f mm; difference %.3e mm; round %d ratio %.3f\n",
                    radiusSeconds, radius, sphere.value - radius, round + 1, sphere.seconds / radiusSeconds);
        ratios.push_back(sphere.seconds / radiusSeconds);
#endif
    }
    std::printf("sphere fingerprint: centre %.9f %.9f %.9f, radius %.9f, coverage %.9f, sector %.9f rad\n",
                sphere.centre[0], sphere.centre[1], sphere.centre[2], sphere.value, sphere.sectorAngle,
                sphere.sectorAngle2);
#ifdef ORVENA_HAVE_CGAL
    const double median = orvena::bench::Median(ratios);
    std::printf("time ratio ours / CGAL: plane %.3f (goal <= 0.5), sphere median of %d rounds %.3f (goal <= 1) %s\n",
                plane.seconds / widthSeconds, rounds, median, median <= 1.0 ? "met" : "MISSED");
#endif
    orvena::bench::PrintLoad("after");
    return 0;
}
