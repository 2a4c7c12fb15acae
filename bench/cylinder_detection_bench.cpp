// Automated cylinder detection on a scanned scene: six upright cylinders
// (three of radius 3 mm, three of 6 mm, 30 mm high) 1 mm above a 100 x 100 mm plate, sampled at
// about 0.126 mm with 0.005 mm of noise, 1,000,000 points in all.
//
// Normals: CTemplatePointCloudFunc::CalculateNormalsAndCurvature on the
// scene's records with the detection's radius (3.5 x the average point
// distance), on 16 threads and on 1, against CGAL's pca_estimate_normals with
// the same radius (TBB's threads when built with TBB).
// Detection: CDetectCylinder::DetectCylindersInCloud (normals, curvature,
// histogram, regions, fits) against CGAL's Efficient RANSAC for cylinders on
// the same points, with the PCA normals it needs estimated first and timed
// with it. Both found counts are printed, each cylinder matched to the true
// ones.
//
// The detection runs first on 16 threads and on 1; the fingerprint of what it
// found (every cylinder's base, top and radius and its member points, bit
// for bit) must be the same on both. Then ours and CGAL alternate, A B A B
// A B, each round's ratio printed.
//
// Prints times and counts, and last the normals ratio, the median detection
// ratio ours / CGAL and the load average before and after.
//
// Usage: cylinder_detection_bench [points (default 1000000)] [rounds (default 3)]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "fitting/CDetectCylinder.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CTemplatePointCloudFunc.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Efficient_RANSAC.h>
#include <CGAL/pca_estimate_normals.h>
#include <CGAL/property_map.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kPi = std::numbers::pi;
constexpr float kRadiusFactor = 3.5f;
constexpr double kHeight = 30.0, kPlate = 100.0, kNoise = 0.005, kGap = 1.0;
// CGAL takes a neighbour limit with its radius; this one never binds here.
constexpr unsigned int kCgalNeighbourLimit = 1000;

struct TrueCylinder {
    double x, y, r;
};
// Two drill sizes, three of each: the curvature peaks of the two sizes lie
// far more than the peak search's 15 bins apart.
const TrueCylinder kCylinders[] = {{20, 20, 3}, {50, 20, 3}, {80, 20, 3}, {20, 70, 6}, {50, 70, 6}, {80, 70, 6}};

struct P3 {
    float x, y, z;
};

// Spacing h for about `count` points over the plate (outside the
// cylinders' footprints) and the cylinder walls.
std::vector<P3> MakeScene(int count, float& spacing)
{
    double area = kPlate * kPlate;
    for (const TrueCylinder& c : kCylinders)
        area += 2 * kPi * c.r * kHeight;
    const double h = std::sqrt(area / count);
    spacing = static_cast<float>(h);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> noise(-kNoise, kNoise);
    std::vector<P3> out;
    out.reserve(static_cast<size_t>(count) + 1000);
    const int n = static_cast<int>(kPlate / h);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = (i + 0.5) * h, y = (j + 0.5) * h;
            out.push_back({float(x), float(y), float(noise(rng))});
        }
    for (const TrueCylinder& c : kCylinders) {
        const int around = static_cast<int>(std::round(2 * kPi * c.r / h));
        const int along = static_cast<int>(kHeight / h);
        for (int k = 0; k <= along; ++k)
            for (int i = 0; i < around; ++i) {
                const double a = 2 * kPi * (i + 0.5 * (k % 2)) / around, r = c.r + noise(rng);
                out.push_back({float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a)), float(kGap + k * h)});
            }
    }
    return out;
}

// How many true cylinders a found one (axis point at the plate's height,
// radius) matches: axis within 0.1 mm, radius within 0.05 mm.
int Matched(const std::vector<std::pair<std::pair<double, double>, double>>& found)
{
    int matched = 0;
    for (const TrueCylinder& c : kCylinders)
        for (const auto& [xy, r] : found)
            if (std::hypot(xy.first - c.x, xy.second - c.y) < 0.1 && std::fabs(r - c.r) < 0.05) {
                ++matched;
                break;
            }
    return matched;
}

// A found cylinder's axis where it meets z = 0.
std::pair<double, double> AtPlate(const double* b, const double* t)
{
    const double dz = t[2] - b[2];
    if (std::fabs(dz) < 1e-12)
        return {b[0], b[1]};
    const double s = -b[2] / dz;
    return {b[0] + s * (t[0] - b[0]), b[1] + s * (t[1] - b[1])};
}

double OurNormals(const std::vector<P3>& scene, float radius, int threads, int& withNormal)
{
    using Rec = CDetectCylinder::CylDetPoint;
    CPointCloud<Rec> cloud(true);
    for (const P3& p : scene)
        cloud.CreatePoint(p.x, p.y, p.z);
    cloud.ComputeBoundingBox();
    CTemplatePointCloudFunc<Rec> func;
    orvena::objects::SetMeshLoopThreadOverride(threads);
    float lo = 0, hi = 0;
    const auto start = Clock::now();
    func.CalculateNormalsAndCurvature(cloud, radius, lo, hi);
    const double seconds = Seconds(start);
    orvena::objects::SetMeshLoopThreadOverride(0);
    withNormal = 0;
    for (const Rec* p : cloud.m_vPoints)
        withNormal += CTemplatePointCloudFunc<Rec>::HasNormal(*p);
    return seconds;
}

// FNV-1a over the bits of floats.
struct Fingerprint {
    uint64_t h = 1469598103934665603ull;
    void Add(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            h ^= (bits >> (8 * k)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
};

double Load()
{
    double load[3] = {0, 0, 0};
    return getloadavg(load, 3) > 0 ? load[0] : -1.0;
}

double OurDetection(const std::vector<P3>& scene, float& d, int& found, int& matched, uint64_t& fingerprint,
                    bool stages)
{
    CObjPointCloud cloud(0, 1);
    for (const P3& p : scene)
        cloud.AddNewPoint(p.x, p.y, p.z);
    cloud.ComputeBoundingBox();
    cloud.SetVisible(0);
    d = cloud.GetAveragePointDistance();
    CDetectCylinder detect;
    std::vector<std::unique_ptr<CObjCylinder>> cylinders;
    std::vector<std::unique_ptr<CObjPointCloud>> clouds;
    // The run's stopwatch lines, from the monitor's log.
    GetMonitor()->m_bLogging = true;
    const std::uintmax_t logStart = orvena::bench::MonitorLogSize();
    const auto start = Clock::now();
    detect.DetectCylindersInCloud(cloud, kRadiusFactor * d, d, cylinders, clouds);
    const double seconds = Seconds(start);
    GetMonitor()->FlushLog();
    GetMonitor()->m_bLogging = false;
    for (const std::string& line : orvena::bench::LogLines(orvena::bench::MonitorLogSince(logStart)))
        if (stages && line.find("sec.") != std::string::npos)
            std::printf("  %s\n", line.c_str());
    Fingerprint print;
    std::vector<std::pair<std::pair<double, double>, double>> list;
    for (const auto& c : cylinders) {
        float b[3], t[3];
        c->GetBaseCenter(b[0], b[1], b[2]);
        c->GetTopCenter(t[0], t[1], t[2]);
        const double bd[3] = {b[0], b[1], b[2]}, td[3] = {t[0], t[1], t[2]};
        list.push_back({AtPlate(bd, td), c->GetRadius()});
        for (int k = 0; k < 3; ++k) {
            print.Add(b[k]);
            print.Add(t[k]);
        }
        print.Add(c->GetRadius());
    }
    for (const auto& members : clouds)
        for (int i = 0; i < members->GetNumPoints(); ++i) {
            const CORVAPoint* p = members->GetPoint(i);
            print.Add(p->x);
            print.Add(p->y);
            print.Add(p->z);
        }
    fingerprint = print.h;
    found = static_cast<int>(cylinders.size());
    matched = Matched(list);
    return seconds;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using PointNormal = std::pair<Kernel::Point_3, Kernel::Vector_3>;
using PointMap = CGAL::First_of_pair_property_map<PointNormal>;
using NormalMap = CGAL::Second_of_pair_property_map<PointNormal>;
#ifdef ORVENA_HAVE_CGAL_TBB
using PcaTag = CGAL::Parallel_tag;
#else
using PcaTag = CGAL::Sequential_tag;
#endif

std::vector<PointNormal> ToCgal(const std::vector<P3>& scene)
{
    std::vector<PointNormal> points;
    points.reserve(scene.size());
    for (const P3& p : scene)
        points.emplace_back(Kernel::Point_3(p.x, p.y, p.z), Kernel::Vector_3(0, 0, 0));
    return points;
}

double CgalNormals(std::vector<PointNormal>& points, double radius)
{
    const auto start = Clock::now();
    CGAL::pca_estimate_normals<PcaTag>(points, kCgalNeighbourLimit,
                                       CGAL::parameters::point_map(PointMap())
                                           .normal_map(NormalMap())
                                           .neighbor_radius(radius));
    return Seconds(start);
}

double CgalRansac(const std::vector<P3>& scene, double d, int& found, int& matched, double& pcaSeconds)
{
    using Traits =
        CGAL::Shape_detection::Efficient_RANSAC_traits<Kernel, std::vector<PointNormal>, PointMap, NormalMap>;
    using Ransac = CGAL::Shape_detection::Efficient_RANSAC<Traits>;
    using Cylinder = CGAL::Shape_detection::Cylinder<Traits>;
    std::vector<PointNormal> points = ToCgal(scene);
    const auto start = Clock::now();
    pcaSeconds = CgalNormals(points, kRadiusFactor * d);
    Ransac ransac;
    ransac.set_input(points);
    ransac.add_shape_factory<Cylinder>();
    Ransac::Parameters parameters;
    parameters.probability = 0.05;
    // The smallest wall holds about 35,000 points.
    parameters.min_points = 10000;
    parameters.epsilon = 0.05;
    parameters.cluster_epsilon = 3.0 * d;
    parameters.normal_threshold = 0.9;
    ransac.detect(parameters);
    const double seconds = Seconds(start);
    std::vector<std::pair<std::pair<double, double>, double>> list;
    found = 0;
    for (const auto& shape : ransac.shapes()) {
        const auto* c = dynamic_cast<const Cylinder*>(shape.get());
        if (!c)
            continue;
        ++found;
        const auto axis = c->axis();
        const auto p = axis.point(), q = axis.point() + axis.to_vector();
        const double b[3] = {p.x(), p.y(), p.z()}, t[3] = {q.x(), q.y(), q.z()};
        list.push_back({AtPlate(b, t), c->radius()});
    }
    matched = Matched(list);
    return seconds;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    GetMonitor()->m_bLogging = false;
    const double loadBefore = Load();
    float spacing = 0.0f;
    const std::vector<P3> scene = MakeScene(count, spacing);

    float d = 0.0f;
    int found = 0, matched = 0, found1 = 0, matched1 = 0;
    uint64_t print16 = 0, print1 = 0;
    orvena::objects::SetMeshLoopThreadOverride(16);
    const double ours16 = OurDetection(scene, d, found, matched, print16, true);
    orvena::objects::SetMeshLoopThreadOverride(1);
    const double ours1 = OurDetection(scene, d, found1, matched1, print1, false);
    orvena::objects::SetMeshLoopThreadOverride(0);
    const float radius = kRadiusFactor * d;
    std::printf("scene: %zu points, spacing %.4f mm, average point distance %.4f mm, radius %.4f mm\n", scene.size(),
                double(spacing), double(d), double(radius));
    std::printf("detection, ours: %.3f s on 16 threads, %.3f s on 1; %d cylinders found, %d of 6 matched\n", ours16,
                ours1, found, matched);
    std::printf("fingerprint: %016llx on 16 threads, %016llx on 1 (%s)\n", static_cast<unsigned long long>(print16),
                static_cast<unsigned long long>(print1), print16 == print1 ? "identical" : "DIFFERENT");

    int normals16 = 0, normals1 = 0;
    const double n16 = OurNormals(scene, radius, 16, normals16);
    const double n1 = OurNormals(scene, radius, 1, normals1);
    std::printf("normals and curvature, ours: %.3f s on 16 threads, %.3f s on 1 (%d and %d records with a normal)\n",
                n16, n1, normals16, normals1);

#ifdef ORVENA_HAVE_CGAL
    std::vector<PointNormal> points = ToCgal(scene);
    const double pca = CgalNormals(points, radius);
    std::printf("normals, CGAL pca_estimate_normals: %.3f s\n", pca);
    std::vector<double> ratios;
    int cgalFound = 0;
    for (int round = 1; round <= rounds; ++round) {
        uint64_t print = 0;
        int f = 0, m = 0;
        const double ours = OurDetection(scene, d, f, m, print, false);
        int cgalMatched = 0;
        double ransacPca = 0.0;
        const double ransac = CgalRansac(scene, d, cgalFound, cgalMatched, ransacPca);
        ratios.push_back(ours / ransac);
        std::printf(
            "round %d: ours %.3f s (%d found, %d matched, fingerprint %s), CGAL Efficient RANSAC %.3f s (%.3f s of "
            "it PCA normals, %d found, %d of 6 matched), ratio %.2f\n",
            round, ours, f, m, print == print16 ? "same" : "DIFFERENT", ransac, ransacPca, cgalFound, cgalMatched,
            ours / ransac);
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("found: ours %d, CGAL %d\n", found, cgalFound);
    std::printf(
        "ratio ours / CGAL: normals (16 threads) %.2f (goal <= 1), detection median of %d rounds %.2f (goal <= 1: "
        "%s)\n",
        n16 / pca, rounds, median, median <= 1.0 ? "met" : "MISSED");
#else
    std::printf("CGAL not built in: no peer\n");
#endif
    std::printf("load average: %.2f before, %.2f after%s\n", loadBefore, Load(),
                Load() >= 4.0 ? " (machine under load: the verdict does not count)" : "");
    return 0;
}
