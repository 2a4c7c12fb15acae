// Region growing from one seed on a 1,000,000-point scan: a plate, a
// cylinder of radius 3, a hemisphere of radius 10 and a pin of radius 0.8
// (20,000 points), sampled 0.05 mm apart with 0.003 mm noise, apart from each
// other.
//
// Ours: CORVADetectCylinder, CORVADetectPlane and CORVADetectSphere
// DetectFromPoint with grow radius 3 x and initial radius 5 x the average
// point distance, deviation 0.02 mm and 20 degrees, each on a fresh copy of
// the scan, so that the point grid is built inside the timed call; normals
// are estimated as the region grows. The pick on the pin runs once more on
// the scan whose grid the previous pick left, as the pick tool does.
//
// Peer: CGAL's Region_growing with Sphere_neighbor_query (radius the grow
// radius; its tree build is timed) and Least_squares_cylinder_fit_region,
// ..._plane_... and ..._sphere_..., the same deviation and angle, grown from
// the same seed only (seed map), on the scan's true normals, which it is given
// untimed.
//
// Prints region sizes, the fitted primitives and times; the ratios last.
//
// Usage: region_detect_bench [pin|cylinder [threads]]   (twenty pin or cylinder
// picks alone; with a thread count, every loop on that many threads whatever
// the machine's load)

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "fitting/CORVADetectCylinder.h"
#include "fitting/CORVADetectPlane.h"
#include "fitting/CORVADetectSphere.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/MeshObjectUtils.h"

#if defined(ORVENA_HAVE_CGAL) && defined(ORVENA_NO_REGION_PEER)
#undef ORVENA_HAVE_CGAL
#endif
#ifdef ORVENA_HAVE_CGAL
// g++ 12 flags a reference to a point-map temporary in CGAL's cylinder fit
// (the map returns a reference into the input, so nothing dangles).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_point_set.h>
#include <CGAL/property_map.h>
#pragma GCC diagnostic pop
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kSpacing = 0.05;
constexpr double kNoise = 0.003;
constexpr float kDeviation = 0.02f;
constexpr float kAngleDegrees = 20.0f;

struct Scan {
    CObjPtCloud cloud;
    std::vector<float> normals;   // true unit normals, 3 per point
    int cylinderSeed = 0, plateSeed = 0, sphereSeed = 0, pinSeed = 0;
    int cylinderCount = 0, plateCount = 0, sphereCount = 0, pinCount = 0;
};

uint32_t g_state = 12345u;
double Noise()
{
    g_state = g_state * 1664525u + 1013904223u;
    return kNoise * (2.0 * ((g_state >> 8) / 16777216.0) - 1.0);
}

void Add(Scan& scan, double x, double y, double z, double nx, double ny, double nz)
{
    const double e = Noise();
    CORVAPt p;
    p.x = static_cast<float>(x + e * nx);
    p.y = static_cast<float>(y + e * ny);
    p.z = static_cast<float>(z + e * nz);
    scan.cloud.AddPoint(p);
    scan.normals.insert(scan.normals.end(), {float(nx), float(ny), float(nz)});
}

// Vertical cylinder mantle around (cx, cy), z from 0 to height.
int AddCylinder(Scan& scan, double cx, double cy, double radius, double height)
{
    const int first = scan.cloud.GetNumPoints();
    const int around = static_cast<int>(std::lround(2.0 * M_PI * radius / kSpacing));
    const int rows = static_cast<int>(std::lround(height / kSpacing));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < around; ++j) {
            const double t = 2.0 * M_PI * j / around;
            Add(scan, cx + radius * std::cos(t), cy + radius * std::sin(t), i * kSpacing, std::cos(t), std::sin(t),
                0.0);
        }
    return first;
}

Scan MakeScan()
{
    Scan scan;
    scan.cloud.ReservePoints(1000000);
    // Plate z = -5, 655 x 655.
    const int plate = scan.cloud.GetNumPoints();
    for (int i = 0; i < 655; ++i)
        for (int j = 0; j < 655; ++j)
            Add(scan, -60.0 + i * kSpacing, -60.0 + j * kSpacing, -5.0, 0, 0, 1);
    scan.plateCount = scan.cloud.GetNumPoints() - plate;
    scan.plateSeed = plate + 327 * 655 + 327;
    // Cylinder radius 3, 40 mm high.
    const int cylinder = AddCylinder(scan, 0.0, 0.0, 3.0, 40.0);
    scan.cylinderCount = scan.cloud.GetNumPoints() - cylinder;
    scan.cylinderSeed = cylinder + (scan.cylinderCount / 2);
    // Hemisphere radius 10 about (40, 0, 0), pole up.
    const int sphere = scan.cloud.GetNumPoints();
    const double R = 10.0;
    const int rings = static_cast<int>(std::lround(0.5 * M_PI * R / kSpacing));
    for (int i = 0; i <= rings; ++i) {
        const double polar = 0.5 * M_PI * i / rings;
        const int count = std::max(1, static_cast<int>(std::lround(2.0 * M_PI * R * std::sin(polar) / kSpacing)));
        for (int j = 0; j < count; ++j) {
            const double t = 2.0 * M_PI * j / count;
            const double n[3] = {std::sin(polar) * std::cos(t), std::sin(polar) * std::sin(t), std::cos(polar)};
            Add(scan, 40.0 + R * n[0], R * n[1], R * n[2], n[0], n[1], n[2]);
        }
    }
    scan.sphereCount = scan.cloud.GetNumPoints() - sphere;
    scan.sphereSeed = sphere;
    // Pin radius 0.8, 20,000 points.
    const int pin = AddCylinder(scan, 20.0, 30.0, 0.8, 200.0 * kSpacing);
    scan.pinCount = scan.cloud.GetNumPoints() - pin;
    scan.pinSeed = pin + scan.pinCount / 2;
    scan.cloud.ComputeBoundingBox();
    scan.cloud.ComputeAveragePointDistance();
    scan.cloud.DeleteSearchGrids();
    return scan;
}

struct Run {
    double seconds = 0.0;
    int points = 0;
    int result = 0;
    float shape[7] = {};
    uint64_t fingerprint = 0;   // the region's points and normals and the fit, bit for bit
};

// FNV-1a over raw bytes.
void Mix(uint64_t& h, const void* data, size_t bytes)
{
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
}

uint64_t Fingerprint(const CObjPtCloud& region, const float* shape, int count)
{
    uint64_t h = 14695981039346656037ull;
    for (const CORVAPt& p : region.m_vPoints) {
        const float v[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        Mix(h, v, sizeof v);
    }
    Mix(h, shape, sizeof(float) * static_cast<size_t>(count));
    return h;
}

enum Kind { kCylinder, kPlane, kSphere };

Run RunOurs(CObjPtCloud& cloud, Kind kind, int seed)
{
    const float a = cloud.m_fAvgPointDistance;
    const float grow = 3.0f * a, initial = 5.0f * a, angle = kAngleDegrees * float(M_PI / 180.0);
    Run run;
    CObjPtCloud region;
    const auto start = Clock::now();
    if (kind == kCylinder) {
        CObjCylinder cylinder(0);
        CORVADetectCylinder detector;
        run.result = detector.DetectFromPoint(cloud, seed, grow, initial, kDeviation, angle, region, cylinder);
        run.seconds = Seconds(start);
        run.shape[0] = cylinder.GetRadius();
        cylinder.GetBaseCenter(run.shape[1], run.shape[2], run.shape[3]);
        cylinder.GetTopCenter(run.shape[4], run.shape[5], run.shape[6]);
    } else if (kind == kPlane) {
        CObjPlane plane(0);
        CORVADetectPlane detector;
        run.result = detector.DetectFromPoint(cloud, seed, grow, initial, kDeviation, angle, region, plane, 1);
        run.seconds = Seconds(start);
        run.shape[0] = plane.m_fPlaneCenter[2];
        run.shape[1] = plane.m_fPlaneCenter[0];
        run.shape[2] = plane.m_fPlaneCenter[1];
        std::memcpy(run.shape + 3, plane.m_fNormal, sizeof plane.m_fNormal);
        run.shape[6] = plane.GetRotationAngle();
    } else {
        CObjSphere sphere(0);
        CORVADetectSphere detector;
        run.result = detector.DetectFromPoint(cloud, seed, grow, initial, kDeviation, angle, region, sphere);
        run.seconds = Seconds(start);
        run.shape[0] = sphere.GetRadius();
        sphere.GetCenter(run.shape[1], run.shape[2], run.shape[3]);
    }
    run.points = region.GetNumPoints();
    run.fingerprint = Fingerprint(region, run.shape, 7);
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using PointWithNormal = std::pair<Kernel::Point_3, Kernel::Vector_3>;
using Input = std::vector<PointWithNormal>;
using PointMap = CGAL::First_of_pair_property_map<PointWithNormal>;
using NormalMap = CGAL::Second_of_pair_property_map<PointWithNormal>;
namespace RG = CGAL::Shape_detection::Point_set;
using Query = RG::Sphere_neighbor_query<Kernel, Input, PointMap>;

template <class Region>
Run RunCgal(const Input& input, const Region& makeRegion, int seed, float radius)
{
    Run run;
    std::vector<std::size_t> seeds(input.size(), std::size_t(-1));
    seeds[0] = static_cast<std::size_t>(seed);
    const auto start = Clock::now();
    Query query(input, radius);
    auto region = makeRegion();
    CGAL::Shape_detection::Region_growing<Input, Query, decltype(region), CGAL::Pointer_property_map<std::size_t>::type>
        growing(input, query, region, CGAL::make_property_map(seeds));
    std::vector<std::vector<std::size_t>> regions;
    growing.detect(std::back_inserter(regions));
    run.seconds = Seconds(start);
    run.points = regions.empty() ? 0 : static_cast<int>(regions[0].size());
    return run;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    Scan scan = MakeScan();
    const float a = scan.cloud.m_fAvgPointDistance;
    // "pin": only repeated pin picks (for profiling).
    if (argc > 1 && std::string(argv[1]) == "pin") {
        CObjPtCloud cloud(scan.cloud);
        for (int round = 0; round < 20; ++round)
            std::printf("pin pick %.1f ms\n", 1000.0 * RunOurs(cloud, kCylinder, scan.pinSeed).seconds);
        return 0;
    }
    // "cylinder": only repeated cylinder picks, grid built in each (for profiling).
    if (argc > 1 && std::string(argv[1]) == "cylinder") {
        if (argc > 2)
            orvena::objects::SetMeshLoopThreadOverride(std::atoi(argv[2]));
        for (int round = 0; round < 20; ++round) {
            CObjPtCloud copy(scan.cloud);
            copy.DeleteSearchGrids();
            const Run run = RunOurs(copy, kCylinder, scan.cylinderSeed);
            std::printf("cylinder pick %.1f ms  fingerprint %016llx\n", 1000.0 * run.seconds,
                        static_cast<unsigned long long>(run.fingerprint));
        }
        return 0;
    }
    std::printf("scan: %d points, average distance %.4f mm; plate %d, cylinder %d, hemisphere %d, pin %d points\n",
                scan.cloud.GetNumPoints(), a, scan.plateCount, scan.cylinderCount, scan.sphereCount, scan.pinCount);
    std::printf("grow radius %.4f, initial radius %.4f, deviation %.3f mm, angle %.0f degrees\n", 3 * a, 5 * a,
                kDeviation, kAngleDegrees);

    const char* names[3] = {"cylinder", "plane", "sphere"};
    const int seeds[3] = {scan.cylinderSeed, scan.plateSeed, scan.sphereSeed};
    const int truth[3] = {scan.cylinderCount, scan.plateCount, scan.sphereCount};
    Run ours[3];
    for (int k = 0; k < 3; ++k) {
        CObjPtCloud copy(scan.cloud);
        copy.DeleteSearchGrids();
        ours[k] = RunOurs(copy, static_cast<Kind>(k), seeds[k]);
        std::printf("ours %-8s  %8.3f s  result %d  region %7d of %7d  (radius or height %.4f)  fingerprint %016llx\n",
                    names[k], ours[k].seconds, ours[k].result, ours[k].points, truth[k], ours[k].shape[0],
                    static_cast<unsigned long long>(ours[k].fingerprint));
    }
    // The pick on the pin: cold (grid built in the call) and with the grid
    // the previous pick left.
    CObjPtCloud pickCloud(scan.cloud);
    pickCloud.DeleteSearchGrids();
    const Run pinCold = RunOurs(pickCloud, kCylinder, scan.pinSeed);
    Run pinWarm = RunOurs(pickCloud, kCylinder, scan.pinSeed);
    for (int round = 0; round < 4; ++round) {
        const Run again = RunOurs(pickCloud, kCylinder, scan.pinSeed);
        if (again.seconds < pinWarm.seconds)
            pinWarm = again;
    }
    std::printf("ours pin pick, grid built in the call  %8.3f s  region %d of %d (radius %.4f)  fingerprint %016llx\n",
                pinCold.seconds, pinCold.points, scan.pinCount, pinCold.shape[0],
                static_cast<unsigned long long>(pinCold.fingerprint));
    std::printf("ours pin pick, grid cached (best of 5) %8.3f s  region %d\n", pinWarm.seconds, pinWarm.points);

#ifdef ORVENA_HAVE_CGAL
    Input input;
    input.reserve(scan.cloud.m_vPoints.size());
    for (size_t i = 0; i < scan.cloud.m_vPoints.size(); ++i) {
        const CORVAPt& p = scan.cloud.m_vPoints[i];
        input.push_back({Kernel::Point_3(p.x, p.y, p.z),
                         Kernel::Vector_3(scan.normals[3 * i], scan.normals[3 * i + 1], scan.normals[3 * i + 2])});
    }
    const float grow = 3.0f * a;
    Run peer[3];
    peer[0] = RunCgal(
        input,
        [&] {
            return RG::Least_squares_cylinder_fit_region<Kernel, Input, PointMap, NormalMap>(input, kDeviation,
                                                                                             kAngleDegrees, 3);
        },
        scan.cylinderSeed, grow);
    peer[1] = RunCgal(
        input,
        [&] {
            return RG::Least_squares_plane_fit_region<Kernel, Input, PointMap, NormalMap>(input, kDeviation,
                                                                                          kAngleDegrees, 3);
        },
        scan.plateSeed, grow);
    peer[2] = RunCgal(
        input,
        [&] {
            return RG::Least_squares_sphere_fit_region<Kernel, Input, PointMap, NormalMap>(input, kDeviation,
                                                                                           kAngleDegrees, 3);
        },
        scan.sphereSeed, grow);
    for (int k = 0; k < 3; ++k)
        std::printf("CGAL %-8s  %8.3f s  region %7d of %7d\n", names[k], peer[k].seconds, peer[k].points, truth[k]);
    std::printf("pick growing a %d-point region, grid cached: %.1f ms (goal 50 ms)\n", pinWarm.points,
                1000.0 * pinWarm.seconds);
    for (int k = 0; k < 3; ++k)
        std::printf("ratio %s ours / CGAL Region_growing (goal <= 0.5): %.3f\n", names[k],
                    ours[k].seconds / peer[k].seconds);
#else
    std::printf("pick growing a %d-point region, grid cached: %.1f ms (goal 50 ms)\n", pinWarm.points,
                1000.0 * pinWarm.seconds);
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
