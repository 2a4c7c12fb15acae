// The multi-cloud matcher (CKP_PointCloudMatcher::MatchClouds, sequential,
// the match dialog's defaults: 500 samples, plane radius 4.5 and distance
// threshold 10 average spacings, a plane at every fifth point) on six
// overlapping partial scans of the synthetic jaw (about 100 k points each,
// MatchScans.h), scans 1 ... 5 displaced by known motions of up to 0.86° and
// 0.2 mm per axis, against Open3D's point-to-plane ICP along the same chain:
// scan k onto scan k - 1 (its normals estimated within the same plane
// radius, the correspondence distance our threshold, Open3D's default
// criteria), the pair transforms composed from scan 0. Ours is timed through
// the document (the copies "Matched" included), Open3D from its normals on.
// Both print the RMS distance of every scan's result from its true place and
// of all moved scans together, ours also a fingerprint of the "Matched"
// copies' coordinates (equal runs, equal results). Rounds alternate ours and Open3D (A B A B A
// B); the median ratio (ours / Open3D, goal <= 0.5 at an equal or lower
// RMS) and the load average come last. "--overlap F" widens every scan by F
// sector widths on both sides (1.0 without it: a scan spans three sectors);
// "--motion A S" sets the largest angle (radians) and shift (mm per axis).

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPointCloud.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudMatcher.h"
#include "support/MatchScans.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#endif

using namespace orvena::bench;
using orvena::test::ScanPoints;

namespace {

constexpr int kScans = 6;
constexpr int kRounds = 3;
// Jaw triangles for scans of about 100 k points at an overlap of 0.35; the
// jaw shrinks as the overlap grows, keeping the scans near that size.
constexpr double kJawForScans = 1560000.0;
constexpr float kPlaneFactor = 4.5f;
constexpr float kThresholdFactor = 10.0f;

struct Outcome {
    double seconds = 0.0;
    std::vector<double> rms;   // per scan
    double total = 0.0;        // all moved scans
    uint64_t print = 0;        // of the "Matched" copies' coordinates (ours only)
};

void Summarise(Outcome& out, const std::vector<ScanPoints>& results, const std::vector<ScanPoints>& truth)
{
    out.rms.clear();
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = 0; k < truth.size(); ++k) {
        const double r = orvena::test::RmsDistance(results[k], truth[k]);
        out.rms.push_back(r);
        if (k > 0) {
            sum += r * r * static_cast<double>(truth[k].size());
            count += truth[k].size();
        }
    }
    out.total = std::sqrt(sum / static_cast<double>(count));
}

Outcome RunOurs(const std::vector<ScanPoints>& moved, const std::vector<ScanPoints>& truth)
{
    orvena::test::ToolDocument td;
    std::vector<int32_t> ids;
    for (const ScanPoints& scan : moved) {
        auto* cloud = new CObjPointCloud(0, 1);
        for (const auto& p : scan)
            cloud->AddNewPoint(p[0], p[1], p[2]);
        cloud->ComputeBoundingBox();
        td.doc.AddObject(nullptr, cloud, 0);
        ids.push_back(cloud->GetId());
    }
    CKP_PointCloudMatcher matcher;
    const auto start = Clock::now();
    const int result = matcher.MatchClouds(ids, 500, kPlaneFactor, kThresholdFactor, 0, 5);
    Outcome out;
    out.seconds = Seconds(start);
    if (result != 0)
        std::printf("MatchClouds failed (%d)\n", result);
    std::vector<CORVAObject*> matched;
    td.doc.GetObjects().CollectByStatus("Matched", matched);
    std::vector<ScanPoints> results;
    for (CORVAObject* object : matched) {
        auto* cloud = dynamic_cast<CObjPointCloud*>(object);
        ScanPoints points;
        for (int i = 0; i < cloud->GetNumPoints(); ++i) {
            std::array<float, 3> p{};
            cloud->GetPoint(i)->GetCoords(p[0], p[1], p[2]);
            points.push_back(p);
        }
        results.push_back(std::move(points));
    }
    MeshFingerprint print;
    for (const ScanPoints& points : results)
        for (const auto& p : points)
            print.Mix(p[0], p[1], p[2]);
    out.print = print.Value();
    if (results.size() != truth.size())
        results = moved;
    Summarise(out, results, truth);
    return out;
}

#ifdef ORVENA_HAVE_OPEN3D
Outcome RunOpen3D(const std::vector<ScanPoints>& moved, const std::vector<ScanPoints>& truth,
                  const std::vector<float>& spacing)
{
    using namespace open3d;
    std::vector<geometry::PointCloud> clouds(moved.size());
    for (size_t k = 0; k < moved.size(); ++k)
        for (const auto& p : moved[k])
            clouds[k].points_.emplace_back(p[0], p[1], p[2]);
    const auto start = Clock::now();
    std::vector<Eigen::Matrix4d> pose(moved.size(), Eigen::Matrix4d::Identity());
    for (size_t k = 1; k < moved.size(); ++k) {
        geometry::PointCloud& target = clouds[k - 1];
        target.EstimateNormals(geometry::KDTreeSearchParamRadius(kPlaneFactor * spacing[k - 1]));
        const auto result =
            pipelines::registration::RegistrationICP(clouds[k], target, kThresholdFactor * spacing[k],
                                                     Eigen::Matrix4d::Identity(),
                                                     pipelines::registration::TransformationEstimationPointToPlane(),
                                                     pipelines::registration::ICPConvergenceCriteria());
        pose[k] = pose[k - 1] * result.transformation_;
    }
    Outcome out;
    out.seconds = Seconds(start);
    std::vector<ScanPoints> results(moved.size());
    for (size_t k = 0; k < moved.size(); ++k)
        for (const auto& p : moved[k]) {
            const Eigen::Vector4d q = pose[k] * Eigen::Vector4d(p[0], p[1], p[2], 1.0);
            results[k].push_back({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])});
        }
    Summarise(out, results, truth);
    return out;
}
#endif

void Print(const char* who, int round, const Outcome& o)
{
    std::printf("%s round %d: %.3f s, RMS to the true places %.4f mm (scans:", who, round, o.seconds, o.total);
    for (double r : o.rms)
        std::printf(" %.4f", r);
    std::printf(")");
    if (o.print != 0)
        std::printf(", fingerprint %016llx", static_cast<unsigned long long>(o.print));
    std::printf("\n");
}

}   // namespace

int main(int argc, char** argv)
{
    // "--overlap F": each scan widened by F sector widths on both sides
    // (1.0 without it: each scan shares two thirds with its neighbours).
    // "--motion A S": motions of up to A radians and S mm per axis (0.015
    // and 0.2 without it; "--motion 0 0" starts every scan at its true place,
    // which shows how far the matching drifts from there).
    float overlap = 1.0f;
    float maxAngle = 0.015f, maxShift = 0.2f;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--overlap")
            overlap = std::stof(argv[i + 1]);
        if (std::string(argv[i]) == "--motion" && i + 2 < argc) {
            maxAngle = std::stof(argv[i + 1]);
            maxShift = std::stof(argv[i + 2]);
        }
    }
    PrintLoad("before");
    std::printf("overlap %.2f sector widths on each side\n", static_cast<double>(overlap));
    const CObjTriMesh jaw =
        orvena::test::MakeSyntheticJaw(static_cast<int>(kJawForScans * 1.7 / (1.0 + 2.0 * overlap)));
    const std::vector<ScanPoints> truth = orvena::test::MakeJawPartialScans(jaw, kScans, overlap);
    const auto motions = orvena::test::MakePerturbations(truth, maxAngle, maxShift, 11u);
    std::vector<ScanPoints> moved(truth.size());
    std::vector<float> spacing;
    for (size_t k = 0; k < truth.size(); ++k) {
        for (const auto& p : truth[k])
            moved[k].push_back(motions[k].Apply(p));
        CKP_PointCloud cloud(true);
        for (const auto& p : moved[k])
            cloud.AddPoint(p[0], p[1], p[2]);
        cloud.ComputeBoundingBox();
        spacing.push_back(cloud.GetAverageSpacing());
        std::printf("scan %zu: %zu points, average spacing %.4f mm, displaced by RMS %.4f mm\n", k, truth[k].size(),
                    static_cast<double>(spacing.back()), orvena::test::RmsDistance(moved[k], truth[k]));
    }
    std::vector<double> ratios, ours, peers;
    Outcome lastOurs, lastPeer;
    for (int round = 0; round < kRounds; ++round) {
        lastOurs = RunOurs(moved, truth);
        Print("MatchClouds", round + 1, lastOurs);
        ours.push_back(lastOurs.seconds);
#ifdef ORVENA_HAVE_OPEN3D
        lastPeer = RunOpen3D(moved, truth, spacing);
        Print("Open3D ICP chain", round + 1, lastPeer);
        peers.push_back(lastPeer.seconds);
        ratios.push_back(lastOurs.seconds / lastPeer.seconds);
#endif
    }
    std::printf("MatchClouds median %.3f s, RMS %.4f mm\n", Median(ours), lastOurs.total);
#ifdef ORVENA_HAVE_OPEN3D
    std::printf("Open3D ICP chain median %.3f s, RMS %.4f mm\n", Median(peers), lastPeer.total);
    std::printf("RMS ours %s Open3D's\n", lastOurs.total <= lastPeer.total ? "at or below" : "above");
    std::printf("median ratio (ours / Open3D, goal <= 0.5 at an equal or lower RMS): %.3f\n", Median(ratios));
#else
    std::printf("Open3D not found: no peer\n");
#endif
    PrintLoad("after");
    return 0;
}
