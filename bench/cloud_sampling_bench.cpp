// Space sampling of a 1,000,000-point scan-like cloud (a wavy sheet with
// noise, 1000 x 1000 points 0.05 mm apart in raster order) with a radius of
// three point spacings: the serial sampler with a fresh cloud (average point
// distance and grid built by the call) and with the grid cached, and the
// parallel sampler of the Space Sampling command on one thread and on all
// processors. The peer is the same greedy rule over a std::unordered_map of
// cell lists, written the plain way, on the same points in the same run.
//
// Rates are source points per second, best of three runs; the last line
// gives the serial rate with a fresh cloud and its ratio to the peer (above 1
// means ours is faster).

#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

constexpr int kSide = 1000;
constexpr float kSpacing = 0.05f;
constexpr float kRadius = 3.0f * kSpacing;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

CObjPtCloud ScanSheet()
{
    std::mt19937 engine(1234);
    auto noise = [&engine]() { return static_cast<float>(engine() / 4294967296.0 - 0.5) * 0.01f; };
    CObjPtCloud cloud;
    cloud.ReservePoints(kSide * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            CORVAPt p;
            p.x = kSpacing * static_cast<float>(c) + noise();
            p.y = kSpacing * static_cast<float>(r) + noise();
            p.z = 2.0f * std::sin(p.x / 5.0f) * std::cos(p.y / 7.0f) + noise();
            p.nz = 1.0f;
            p.tag = r * kSide + c;
            cloud.AddPoint(p);
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Greedy sampling in index order over hashed cells of the radius' size:
// the plain way to write what SpaceSample (position mode 1) computes.
size_t PeerSample(const std::vector<CORVAPt>& points, float radius, std::vector<CORVAPt>& out)
{
    auto key = [radius](float x, float y, float z, int dx, int dy, int dz) {
        const int64_t i = static_cast<int64_t>(std::floor(x / radius)) + dx;
        const int64_t j = static_cast<int64_t>(std::floor(y / radius)) + dy;
        const int64_t k = static_cast<int64_t>(std::floor(z / radius)) + dz;
        return (i * 73856093) ^ (j * 19349663) ^ (k * 83492791);
    };
    std::unordered_map<int64_t, std::vector<int>> cells;
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        cells[key(points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y, points[static_cast<size_t>(i)].z,
                  0, 0, 0)]
            .push_back(i);
    std::vector<uint8_t> consumed(points.size(), 0);
    const float r2 = radius * radius;
    for (size_t i = 0; i < points.size(); ++i) {
        if (consumed[i])
            continue;
        const CORVAPt& s = points[i];
        double sum[3] = {0, 0, 0};
        int count = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = cells.find(key(s.x, s.y, s.z, dx, dy, dz));
                    if (it == cells.end())
                        continue;
                    for (int j : it->second) {
                        const CORVAPt& q = points[static_cast<size_t>(j)];
                        const float ex = q.x - s.x, ey = q.y - s.y, ez = q.z - s.z;
                        if (ex * ex + ey * ey + ez * ez <= r2) {
                            consumed[static_cast<size_t>(j)] = 1;
                            sum[0] += q.x;
                            sum[1] += q.y;
                            sum[2] += q.z;
                            ++count;
                        }
                    }
                }
        CORVAPt sample;
        sample.x = static_cast<float>(sum[0] / count);
        sample.y = static_cast<float>(sum[1] / count);
        sample.z = static_cast<float>(sum[2] / count);
        out.push_back(sample);
    }
    return out.size();
}

// Best rate of three runs; `run` returns the number of samples.
double Rate(const char* label, const std::function<size_t()>& run, size_t points)
{
    double best = 0.0;
    size_t samples = 0;
    for (int k = 0; k < 3; ++k) {
        const Clock::time_point start = Clock::now();
        samples = run();
        best = std::max(best, static_cast<double>(points) / Seconds(start));
    }
    std::printf("%-44s %12.0f points/s  (%zu samples)\n", label, best, samples);
    return best;
}

}   // namespace

int main()
{
    GetMonitor()->m_bLogging = false;
    CObjPtCloud source = ScanSheet();
    const size_t n = source.m_vPoints.size();
    CORVAPtCloudFunc f;
    std::printf("%zu points, radius %.3f mm, %d processors\n", n, kRadius, omp_get_num_procs());

    const double cold = Rate(
        "SpaceSample (1, 0), fresh cloud",
        [&]() {
            source.DeleteSearchGrids();
            source.m_fAvgPointDistance = -1.0f;
            CObjPtCloud target;
            f.SpaceSample(source, target, kRadius, 1, 0);
            return static_cast<size_t>(target.GetNumPoints());
        },
        n);
    Rate(
        "SpaceSample (1, 0), grid cached",
        [&]() {
            CObjPtCloud target;
            f.SpaceSample(source, target, kRadius, 1, 0);
            return static_cast<size_t>(target.GetNumPoints());
        },
        n);
    Rate(
        "SpaceSample (1, 1), plane-fit normals",
        [&]() {
            CObjPtCloud target;
            f.SpaceSample(source, target, kRadius, 1, 1);
            return static_cast<size_t>(target.GetNumPoints());
        },
        n);
    for (int threads : {1, 0}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        Rate(
            threads == 1 ? "SpaceSampleParallel, 1 thread, grid cached" : "SpaceSampleParallel, all, grid cached",
            [&]() {
                CObjPtCloud target;
                f.SpaceSampleParallel(source, target, kRadius, 1, -1.0f, 0);
                return static_cast<size_t>(target.GetNumPoints());
            },
            n);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    const double peer = Rate(
        "peer: greedy over unordered_map cells",
        [&]() {
            std::vector<CORVAPt> out;
            out.reserve(n);
            return PeerSample(source.m_vPoints, kRadius, out);
        },
        n);
    std::printf("space sampling of 1,000,000 points: %.0f points/s (serial, fresh cloud), %.2f x the peer\n", cold,
                cold / peer);
    return 0;
}
