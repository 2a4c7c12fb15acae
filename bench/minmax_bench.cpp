// The min-max circle (CCalcMinMaxCircle through MinMaxFitCloud) on 100,000
// points of a noisy ring (radius 10 mm, uniform radial noise of 0.05 mm):
// the Chebyshev circle against CGAL's minimum-width annulus (Min_annulus_d,
// exact arithmetic) and the circumscribing circle against CGAL's smallest
// enclosing circle (Min_circle_2, exact kernel), on the same points in the
// same process.
//
// Prints per fit our seconds, CGAL's seconds, the difference of the zone
// width or radius, and the ratio of our time to CGAL's (goal: at most 1).
// Then the Chebyshev cylinder (CCalcMinMaxCylinder) on as many points of a
// noisy cylinder (radius 5 mm, height 12 mm, uniform radial noise of
// 0.02 mm, tilted axis): its seconds and zone width (goal: at most 0.5 s on
// 16 threads).
//
// Usage: minmax_bench [points (default 100000)]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxCylinder.h"
#include "fitting/MinMaxSamples.h"
#include "objects/CObjPtCloud.h"
#ifdef ORVENA_HAVE_CGAL
#include "fitting/MinMaxPeers.h"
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

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    CObjPtCloud cloud;
    orvena::test::RingXY(cloud, 1.5, -2.0, 10.0, count, 0.0, 2 * M_PI, 0.05, 17);
    std::printf("Minmax circle on %d noisy ring points (radius 10 mm, noise 0.05 mm)\n", count);
    double ratio[2] = {0.0, 0.0};
    for (int type : {0, 1}) {
        const OurFit ours = RunOurs(cloud, type);
        std::printf("%s: ours %.4f s (code %d), %s %.8f mm\n", type == 0 ? "Chebyshev" : "Circumscribing", ours.seconds,
                    ours.code, type == 0 ? "zone" : "radius", ours.value);
#ifdef ORVENA_HAVE_CGAL
        const auto start = Clock::now();
        const double peer = type == 0 ? orvena::test::PeerZoneWidth(cloud) : orvena::test::PeerEnclosingRadius(cloud);
        const double peerSeconds = Seconds(start);
        std::printf("  CGAL %s: %.4f s, %.8f mm; difference %.3e mm; time ratio %.3f\n",
                    type == 0 ? "Min_annulus_d" : "Min_circle_2", peerSeconds, peer, ours.value - peer,
                    ours.seconds / peerSeconds);
        ratio[type] = ours.seconds / peerSeconds;
#endif
    }
#ifdef ORVENA_HAVE_CGAL
    std::printf("time ratio ours / CGAL: Chebyshev %.3f, circumscribing %.3f (goal <= 1)\n", ratio[0], ratio[1]);
#else
    (void)ratio;
#endif
    CObjPtCloud tube;
    double c[3] = {1.0, -2.0, 0.5}, d[3] = {0.3, 0.2, 0.9};
    orvena::test::Normalise(d);
    NoisyCylinder(tube, c, d, 5.0, 12.0, count, 0.02, 23);
    const OurFit cylinder = RunOurs<CCalcMinMaxCylinder>(tube, 0);
    std::printf(
        "Minmax cylinder (Chebyshev) on %d noisy points (radius 5 mm, noise 0.02 mm): %.4f s (code %d), zone "
        "%.8f mm (goal <= 0.5 s)\n",
        count, cylinder.seconds, cylinder.code, cylinder.value);
    return 0;
}
