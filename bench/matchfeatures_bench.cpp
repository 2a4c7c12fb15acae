// The automatic placement of an intraoral scan by its curvature feature
// patterns (CIOMeshFeatures::MatchFeatures) on two partial scans of the
// synthetic jaw with crowns (support/IntraoralScans.h, about 150 k
// triangles each, sharing the front teeth), the second moved by ten random
// rigid motions (up to 30° about a random axis and 10 mm per axis), against
// Open3D 0.16's global registration on the same scans: voxel down-sampling,
// normals, FPFH features, RANSAC on feature matches, then point-to-plane ICP
// on the full vertex clouds.
//
// Both sides start from the two meshes and do all their work inside the
// timing: ours computes the feature points and samples of both scans and
// matches them, Open3D down-samples, estimates normals, computes the
// features, runs RANSAC and ICP (the copy of the vertices into its clouds is
// not timed). A motion is placed when the rotation error is below 1° and the
// error at the second scan's centre below 0.1 mm. Ours runs on all threads
// and, for the record, on one thread; Open3D on all threads. Motions
// alternate ours and Open3D (A B A B ...); the success rates, the median
// times, their ratio (ours / Open3D, goal <= 0.5 at the same success rate)
// and the load average come last.

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "scanners/intraoral/CIOMeshFeatures.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "support/IntraoralScans.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/CorrespondenceChecker.h>
#include <open3d/pipelines/registration/Feature.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#include <open3d/utility/Logging.h>
#include <open3d/utility/Random.h>
#endif

using namespace orvena::bench;

namespace {

constexpr int kMotions = 10;
constexpr float kMaxAngleDeg = 30.0f, kMaxShiftMm = 10.0f;
constexpr float kRotationLimitDeg = 1.0f, kTranslationLimitMm = 0.1f;

struct Outcome {
    double seconds = 0.0;
    bool placed = false;
    float rotationDeg = 0.0f, shiftMm = 0.0f;
};

// The error of the found transform (R, t) against the motion it was to undo:
// the angle of their composition and how far it moves the scan's centre.
void Judge(const orvena::test::IntraoralScanPair& pair, const float* R, const float* t, const float* centre,
           Outcome& out)
{
    const CORVAScanTransform found(R, t), motion(pair.motion.R, pair.motion.t);
    const CORVAScanTransform residual = found.After(motion);
    float moved[3];
    residual.ApplyToPoint(centre, moved);
    const float d[3] = {moved[0] - centre[0], moved[1] - centre[1], moved[2] - centre[2]};
    out.rotationDeg = residual.RotationAngleDeg();
    out.shiftMm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    out.placed = out.rotationDeg < kRotationLimitDeg && out.shiftMm < kTranslationLimitMm;
}

Outcome RunOurs(orvena::test::IntraoralScanPair& pair, const float* centre)
{
    Outcome out;
    const auto start = Clock::now();
    CIOMeshFeatures destination, source;
    destination.m_pMonitor = source.m_pMonitor = nullptr;
    destination.ComputeFeatures(pair.first, CIOMeshFeatures::kFeatureSpacing, CIOMeshFeatures::kConvexThreshold,
                                CIOMeshFeatures::kConcaveThreshold);
    source.ComputeFeatures(pair.second, CIOMeshFeatures::kFeatureSpacing, CIOMeshFeatures::kConvexThreshold,
                           CIOMeshFeatures::kConcaveThreshold);
    destination.BuildPatterns();
    source.BuildPatterns();
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0, 0, 0};
    const int result = destination.MatchFeatures(pair.second, source, R, t);
    out.seconds = Seconds(start);
    Judge(pair, R, t, centre, out);
    out.placed = out.placed && result == 0;
    return out;
}

#ifdef ORVENA_HAVE_OPEN3D
// Tuned as Open3D's global-registration tutorial does, at a voxel of about
// three edge lengths of the scans.
constexpr double kVoxel = 0.5;
// Ten times as many give the same placements (the misses are wrong optima of
// look-alike crowns, not short runs).
constexpr int kRansacIterations = 100000;

open3d::geometry::PointCloud ToOpen3D(const CObjTriMesh& mesh)
{
    open3d::geometry::PointCloud cloud;
    cloud.points_.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        cloud.points_.emplace_back(p.x, p.y, p.z);
    return cloud;
}

Outcome RunOpen3D(const orvena::test::IntraoralScanPair& pair, const open3d::geometry::PointCloud& target,
                  const open3d::geometry::PointCloud& source, const float* centre, int seed)
{
    using namespace open3d;
    namespace reg = pipelines::registration;
    utility::random::Seed(seed);
    Outcome out;
    const auto start = Clock::now();
    auto prepare = [](const geometry::PointCloud& cloud) {
        auto down = cloud.VoxelDownSample(kVoxel);
        down->EstimateNormals(geometry::KDTreeSearchParamHybrid(2.0 * kVoxel, 30));
        auto feature = reg::ComputeFPFHFeature(*down, geometry::KDTreeSearchParamHybrid(5.0 * kVoxel, 100));
        return std::make_pair(down, feature);
    };
    auto [sourceDown, sourceFeature] = prepare(source);
    auto [targetDown, targetFeature] = prepare(target);
    const double distance = 1.5 * kVoxel;
    reg::CorrespondenceCheckerBasedOnEdgeLength edge(0.9);
    reg::CorrespondenceCheckerBasedOnDistance close(distance);
    const auto coarse =
        reg::RegistrationRANSACBasedOnFeatureMatching(*sourceDown, *targetDown, *sourceFeature, *targetFeature, true,
                                                      distance, reg::TransformationEstimationPointToPoint(false), 3,
                                                      {edge, close},
                                                      reg::RANSACConvergenceCriteria(kRansacIterations, 0.999));
    geometry::PointCloud fullTarget = target;
    fullTarget.EstimateNormals(geometry::KDTreeSearchParamHybrid(2.0 * kVoxel, 30));
    const auto fine = reg::RegistrationICP(source, fullTarget, 0.4 * kVoxel, coarse.transformation_,
                                           reg::TransformationEstimationPointToPlane(),
                                           reg::ICPConvergenceCriteria(1e-6, 1e-6, 50));
    out.seconds = Seconds(start);
    float R[9], t[3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            R[3 * r + c] = static_cast<float>(fine.transformation_(r, c));
        t[r] = static_cast<float>(fine.transformation_(r, 3));
    }
    Judge(pair, R, t, centre, out);
    return out;
}
#endif

void Print(const char* who, int motion, const Outcome& o)
{
    std::printf("%-16s motion %2d: %.3f s, rotation error %.4f°, centre error %.4f mm: %s\n", who, motion, o.seconds,
                static_cast<double>(o.rotationDeg), static_cast<double>(o.shiftMm), o.placed ? "placed" : "missed");
}

}   // namespace

int main()
{
    PrintLoad("at start");
#ifdef ORVENA_HAVE_OPEN3D
    open3d::utility::SetVerbosityLevel(open3d::utility::VerbosityLevel::Error);
#endif
    const orvena::test::IntraoralScanPair original = orvena::test::MakeIntraoralScans(orvena::test::BenchScans);
    std::printf("scans: %d and %d triangles, %zu shared vertices in the second, threads %d\n",
                original.first.GetNumTriangles(), original.second.GetNumTriangles(), original.secondOverlap.size(),
                omp_get_max_threads());
    // The second scan's centre on the jaw, where the translation error is read.
    float centre[3];
    orvena::test::ScanCentre(original.second, centre);

    std::vector<double> ours, oursOne, peer;
    int oursPlaced = 0, oursOnePlaced = 0, peerPlaced = 0;
    const int threads = omp_get_max_threads();
    for (int m = 0; m < kMotions; ++m) {
        orvena::test::IntraoralScanPair pair;
        pair.first = original.first;
        pair.second = original.second;
        pair.secondOverlap = original.secondOverlap;
        orvena::test::MoveSecondScanRandomly(pair, 1000u + static_cast<uint32_t>(m), kMaxAngleDeg, kMaxShiftMm);
        // The centre moves with the scan; the errors are read in the jaw's frame.
        omp_set_num_threads(threads);
        const Outcome a = RunOurs(pair, centre);
        Print("ours", m, a);
        ours.push_back(a.seconds);
        oursPlaced += a.placed;
#ifdef ORVENA_HAVE_OPEN3D
        const open3d::geometry::PointCloud target = ToOpen3D(pair.first), source = ToOpen3D(pair.second);
        const Outcome b = RunOpen3D(pair, target, source, centre, 1000 + m);
        Print("Open3D", m, b);
        peer.push_back(b.seconds);
        peerPlaced += b.placed;
#endif
        omp_set_num_threads(1);
        const Outcome c = RunOurs(pair, centre);
        Print("ours, 1 thread", m, c);
        oursOne.push_back(c.seconds);
        oursOnePlaced += c.placed;
        omp_set_num_threads(threads);
    }
    std::printf("\nours:           %d of %d placed, median %.3f s (%d threads)\n", oursPlaced, kMotions, Median(ours),
                threads);
    std::printf("ours, 1 thread: %d of %d placed, median %.3f s\n", oursOnePlaced, kMotions, Median(oursOne));
#ifdef ORVENA_HAVE_OPEN3D
    std::printf("Open3D:         %d of %d placed, median %.3f s (%d threads)\n", peerPlaced, kMotions, Median(peer),
                threads);
    std::printf("median ratio ours / Open3D: %.3f (goal <= 0.5 at the same success rate)\n",
                Median(ours) / std::max(1e-9, Median(peer)));
#else
    std::printf("Open3D not built in: no ratio\n");
#endif
    PrintLoad("at end");
    return 0;
}
