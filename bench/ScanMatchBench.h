#pragma once
// The scan-matching benchmark shared by the two-level matchers (the range
// scans' CQRXMatching and the out-of-core module's CWU_Matching): range
// scans of the synthetic jaw taken from given scanner positions (tilt,
// rotation): the jaw's vertices that face the scanner, neighbouring
// positions taking alternate vertices, with their normals and a measuring
// noise of +-5 um along the normal. Scans 1 ... n-1 are displaced by pose
// errors of up to 0.5° about their centroids and 0.2 mm per axis; scan 0
// stays where it belongs.
//
// The peer is Open3D's multiway registration: every pair voxel-downsampled
// (voxel 3 average spacings) with normals estimated, point-to-plane ICP on
// every pair (coarse at 15, fine at 1.5 voxels), the pairs whose fine
// fitness reaches 0.1 as pose-graph edges (odometry between consecutive
// scans, loop closures for the others) with their information matrices,
// then its Levenberg–Marquardt global optimisation with scan 0 as the
// reference node. Both are timed from the scans to the transforms (our
// preparation of the clouds' spacings and search grids included), and both
// print the RMS distance of every moved scan's result from its true place.
// Rounds alternate ours and Open3D (A B A B A B); the median ratio (ours /
// Open3D, goal <= 0.5 at an equal or lower RMS) and the load come last.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "support/SyntheticJaw.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/GlobalOptimization.h>
#include <open3d/pipelines/registration/PoseGraph.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#include <open3d/utility/Logging.h>
#endif

namespace orvena::bench::scanmatch {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

constexpr int kRounds = 3;
constexpr float kMaxAngleDeg = 0.5f;
constexpr float kMaxShiftMm = 0.2f;
constexpr float kNoiseMm = 0.005f;

struct Scans {
    std::vector<CObjPtCloud> truth;   // where each scan belongs
    std::vector<CObjPtCloud> moved;   // with its pose error
};

// A value in [-1, 1) from a counter (same scans in every run).
inline float Hash(uint32_t k)
{
    k ^= k >> 16;
    k *= 0x7feb352du;
    k ^= k >> 15;
    k *= 0x846ca68bu;
    k ^= k >> 16;
    return static_cast<float>(k) / 2147483648.0f - 1.0f;
}

// A scanner position: tilt and rotation in degrees.
struct Position {
    int tilt, rot;
};

// The scanner's eight standard positions.
inline const std::vector<Position> kEightPositions = {{60, 0},   {40, 45},  {60, 90},  {40, 135},
                                                      {60, 180}, {40, 225}, {60, 270}, {40, 315}};

inline Scans MakeScans(const CObjTriMesh& jaw, const std::vector<Position>& positions)
{
    const int count = static_cast<int>(positions.size());
    Scans s;
    for (int k = 0; k < count; ++k) {
        const double tilt = positions[static_cast<size_t>(k)].tilt * M_PI / 180.0;
        const double rot = positions[static_cast<size_t>(k)].rot * M_PI / 180.0;
        const float v[3] = {static_cast<float>(std::cos(tilt) * std::cos(rot)),
                            static_cast<float>(-std::cos(tilt) * std::sin(rot)), static_cast<float>(std::sin(tilt))};
        CObjPtCloud cloud;
        for (size_t i = 0; i < jaw.m_vPoints.size(); ++i) {
            CORVAPt p = jaw.m_vPoints[i];
            if ((i + static_cast<size_t>(k)) % 2 != 0 || p.nx * v[0] + p.ny * v[1] + p.nz * v[2] < 0.25f)
                continue;
            const float e = kNoiseMm * Hash(static_cast<uint32_t>(i * 8 + static_cast<size_t>(k)));
            p.x += e * p.nx;
            p.y += e * p.ny;
            p.z += e * p.nz;
            p.tag = 100;
            cloud.AddPoint(p);
        }
        cloud.m_bHasNormals = 1;
        cloud.ComputeBoundingBox();
        s.truth.push_back(cloud);

        CORVAScanTransform error;
        if (k > 0) {
            float axis[3] = {Hash(1000u + 3u * k), Hash(1001u + 3u * k), Hash(1002u + 3u * k)};
            const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            for (float& a : axis)
                a /= length;
            const float zero[3] = {0, 0, 0};
            const CORVAScanTransform turn = CORVAScanTransform::FromAxisAngle(axis, kMaxAngleDeg * Hash(2000u + k),
                                                                              zero);
            // About the scan's centroid, then the shift.
            double c[3] = {0, 0, 0};
            for (const CORVAPt& p : cloud.m_vPoints) {
                c[0] += p.x;
                c[1] += p.y;
                c[2] += p.z;
            }
            const float centre[3] = {static_cast<float>(c[0] / cloud.GetNumPoints()),
                                     static_cast<float>(c[1] / cloud.GetNumPoints()),
                                     static_cast<float>(c[2] / cloud.GetNumPoints())};
            float turned[3];
            turn.ApplyToPoint(centre, turned);
            float t[3];
            for (int a = 0; a < 3; ++a)
                t[a] = centre[a] - turned[a] + kMaxShiftMm * Hash(3000u + 3u * k + static_cast<uint32_t>(a));
            error = CORVAScanTransform(turn.R, t);
        }
        error.Apply(cloud);
        s.moved.push_back(cloud);
    }
    return s;
}

struct Outcome {
    double seconds = 0.0;
    std::vector<double> rms;
    double total = 0.0;
    int edges = 0;
};

// RMS of the moved scans, each under its result transform, from their true places.
inline void Summarise(Outcome& out, const Scans& s, const std::vector<CORVAScanTransform>& result)
{
    double all = 0.0;
    size_t count = 0;
    for (size_t k = 0; k < s.moved.size(); ++k) {
        double sum = 0.0;
        for (size_t i = 0; i < s.moved[k].m_vPoints.size(); ++i) {
            const CORVAPt& p = s.moved[k].m_vPoints[i];
            const CORVAPt& q = s.truth[k].m_vPoints[i];
            const float v[3] = {p.x, p.y, p.z};
            float w[3];
            result[k].ApplyToPoint(v, w);
            sum += (w[0] - q.x) * (w[0] - q.x) + (w[1] - q.y) * (w[1] - q.y) + (w[2] - q.z) * (w[2] - q.z);
        }
        out.rms.push_back(std::sqrt(sum / static_cast<double>(s.moved[k].m_vPoints.size())));
        all += sum;
        count += s.moved[k].m_vPoints.size();
    }
    out.total = std::sqrt(all / static_cast<double>(count));
}

// Our matcher on the scans' objects: 0 on success, the 12 floats per object
// (rotation column by column, then translation) and a quality figure.
using OurMatch = std::function<int32_t(const std::vector<CORVAObject*>& objects, float* transforms, uint32_t& quality)>;

inline Outcome RunOurs(const Scans& s, const OurMatch& match)
{
    // Fresh copies: no spacing or search grid cached from an earlier round.
    std::vector<CObjPtCloud> clouds = s.moved;
    std::vector<CORVAObject*> objects;
    for (CObjPtCloud& c : clouds) {
        c.m_fAvgPointDistance = -1.0f;
        c.DeleteSearchGrids();
        objects.push_back(&c);
    }
    std::vector<float> transforms(12 * objects.size());
    uint32_t quality = 0;
    const auto start = Clock::now();
    const int32_t rc = match(objects, transforms.data(), quality);
    Outcome out;
    out.seconds = Seconds(start);
    if (rc != 0)
        std::printf("MatchClouds failed: %d\n", rc);
    std::vector<CORVAScanTransform> result;
    for (size_t k = 0; k < objects.size(); ++k)
        result.push_back(CORVAScanTransform::FromMatcher(transforms.data() + 12 * k));
    out.edges = static_cast<int>(quality);
    Summarise(out, s, result);
    return out;
}

#ifdef ORVENA_HAVE_OPEN3D
inline Outcome RunOpen3D(const Scans& s, float spacing, float voxelFactor)
{
    using namespace open3d;
    namespace reg = pipelines::registration;
    const double voxel = voxelFactor * spacing;
    std::vector<geometry::PointCloud> full(s.moved.size());
    for (size_t k = 0; k < s.moved.size(); ++k)
        for (const CORVAPt& p : s.moved[k].m_vPoints)
            full[k].points_.emplace_back(p.x, p.y, p.z);

    const auto start = Clock::now();
    std::vector<std::shared_ptr<geometry::PointCloud>> down;
    for (auto& cloud : full) {
        down.push_back(cloud.VoxelDownSample(voxel));
        down.back()->EstimateNormals(geometry::KDTreeSearchParamHybrid(2.0 * voxel, 30));
    }
    reg::PoseGraph graph;
    Eigen::Matrix4d odometry = Eigen::Matrix4d::Identity();
    graph.nodes_.emplace_back(odometry);
    int edges = 0;
    const int n = static_cast<int>(down.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const auto coarse = reg::RegistrationICP(*down[i], *down[j], 15.0 * voxel, Eigen::Matrix4d::Identity(),
                                                     reg::TransformationEstimationPointToPlane());
            const auto fine = reg::RegistrationICP(*down[i], *down[j], 1.5 * voxel, coarse.transformation_,
                                                   reg::TransformationEstimationPointToPlane());
            const Eigen::Matrix6d information =
                reg::GetInformationMatrixFromPointClouds(*down[i], *down[j], 1.5 * voxel, fine.transformation_);
            if (j == i + 1) {
                odometry = fine.transformation_ * odometry;
                graph.nodes_.emplace_back(odometry.inverse());
                graph.edges_.emplace_back(i, j, fine.transformation_, information, false);
                ++edges;
            } else if (fine.fitness_ >= 0.1) {
                graph.edges_.emplace_back(i, j, fine.transformation_, information, true);
                ++edges;
            }
        }
    reg::GlobalOptimization(graph, reg::GlobalOptimizationLevenbergMarquardt(),
                            reg::GlobalOptimizationConvergenceCriteria(),
                            reg::GlobalOptimizationOption(1.5 * voxel, 0.25, 1.0, 0));
    Outcome out;
    out.seconds = Seconds(start);
    out.edges = edges;
    std::vector<CORVAScanTransform> result;
    for (int k = 0; k < n; ++k) {
        const Eigen::Matrix4d& T = graph.nodes_[static_cast<size_t>(k)].pose_;
        float R[9], t[3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                R[3 * r + c] = static_cast<float>(T(r, c));
            t[r] = static_cast<float>(T(r, 3));
        }
        result.emplace_back(R, t);
    }
    Summarise(out, s, result);
    return out;
}
#endif

inline void Print(const char* who, int round, const Outcome& o, const char* extra)
{
    std::printf("%s round %d: %.3f s, RMS to the true poses %.4f mm (scans:", who, round, o.seconds, o.total);
    for (double r : o.rms)
        std::printf(" %.4f", r);
    std::printf("), %s %d\n", extra, o.edges);
}

// Jaw, scans and rounds: "--triangles N" sets the jaw's size (1.3 M without
// it), "--voxel F" Open3D's voxel in average spacings (3 without it).
inline int Run(int argc, char** argv, const std::vector<Position>& positions, const OurMatch& match)
{
    int triangles = 1300000;
    float voxelFactor = 3.0f;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--triangles")
            triangles = std::stoi(argv[i + 1]);
        if (std::string(argv[i]) == "--voxel")
            voxelFactor = std::stof(argv[i + 1]);
    }
    orvena::bench::PrintLoad("before");
#ifdef ORVENA_HAVE_OPEN3D
    open3d::utility::SetVerbosityLevel(open3d::utility::VerbosityLevel::Error);
#endif
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles);
    const Scans scans = MakeScans(jaw, positions);
    const int scanCount = static_cast<int>(positions.size());
    float spacing = 0.0f;
    for (int k = 0; k < scanCount; ++k) {
        CObjPtCloud probe = scans.moved[static_cast<size_t>(k)];
        const float d = probe.GetAveragePointDistance();
        spacing += d / static_cast<float>(scanCount);
        std::vector<CORVAScanTransform> none(1);
        Scans one;
        one.truth.push_back(scans.truth[static_cast<size_t>(k)]);
        one.moved.push_back(scans.moved[static_cast<size_t>(k)]);
        Outcome start;
        Summarise(start, one, none);
        std::printf("scan %d: %d points, average spacing %.4f mm, pose error RMS %.4f mm\n", k, probe.GetNumPoints(),
                    static_cast<double>(d), start.total);
    }
    std::vector<double> ratios, ours, peers;
    Outcome lastOurs, lastPeer;
    for (int round = 0; round < kRounds; ++round) {
        lastOurs = RunOurs(scans, match);
        Print("MatchClouds", round + 1, lastOurs, "quality");
        ours.push_back(lastOurs.seconds);
#ifdef ORVENA_HAVE_OPEN3D
        lastPeer = RunOpen3D(scans, spacing, voxelFactor);
        Print("Open3D multiway", round + 1, lastPeer, "pose-graph edges");
        peers.push_back(lastPeer.seconds);
        ratios.push_back(lastOurs.seconds / lastPeer.seconds);
#endif
    }
    std::printf("MatchClouds median %.3f s, RMS %.4f mm\n", Median(ours), lastOurs.total);
#ifdef ORVENA_HAVE_OPEN3D
    std::printf("Open3D multiway median %.3f s, RMS %.4f mm\n", Median(peers), lastPeer.total);
    std::printf("RMS ours %s Open3D's\n", lastOurs.total <= lastPeer.total ? "at or below" : "above");
    std::printf("median ratio (ours / Open3D, goal <= 0.5 at an equal or lower RMS): %.3f\n", Median(ratios));
#else
    std::printf("Open3D not found: no peer\n");
#endif
    orvena::bench::PrintLoad("after");
    return 0;
}

}   // namespace orvena::bench::scanmatch
