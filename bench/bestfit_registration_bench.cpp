// Best-fit registration of a 200,000-point scan of the 1.3 M-triangle jaw
// (surface samples with ±0.01 mm noise along the normal), moved by 2° and
// 0.3 mm, back onto the jaw mesh and onto its vertex cloud (500 samples),
// against Open3D's point-to-plane ICP on the same 500 samples from the same
// start, onto the jaw's vertices with the mesh's vertex normals. "The same
// RMS" is taken against the known motion: the RMS over the 500 samples of the
// distance between where a result puts them and where they came from; Open3D
// gets the fewest iterations (of 5, 10, ... 200) that bring it to ours. Ours is timed cold (the nominal's search grid
// built inside the call, as Open3D builds its k-d tree) and warm (grid cached
// on the nominal, as in the program). Then PreRegisterByAngles with the
// callers' settings (12 angles, factor 20, 200 samples, 20 iterations),
// cold and warm. All on every processor, Open3D's ICP too. Each figure is
// the best of three runs.
// Ratio (ours cold / Open3D, mesh nominal) on the last line; goal <= 0.5.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVARegiMatching.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#endif

using namespace orvena::bench;

namespace {

struct Run {
    double seconds = 0.0;
    float rms = 0.0f;
    int pairs = 0;
    float T[12] = {};
};

void MoveCloud(CObjPtCloud& cloud, const float* R, const float* t)
{
    for (CORVAPt& p : cloud.m_vPoints) {
        const float x = p.x, y = p.y, z = p.z;
        p.x = R[0] * x + R[1] * y + R[2] * z + t[0];
        p.y = R[3] * x + R[4] * y + R[5] * z + t[1];
        p.z = R[6] * x + R[7] * y + R[8] * z + t[2];
    }
    cloud.ComputeBoundingBox();
}

// RMS distance between where the transform (12 floats, columns) puts the
// samples and their positions before the motion (R, t row by row).
double ReturnRms(const CObjPtCloud& samples, const float* T, const float* R, const float* t)
{
    double sum = 0.0;
    for (const CORVAPt& p : samples.m_vPoints) {
        const float in[3] = {p.x, p.y, p.z};
        float back[3];
        float found[3];
        for (int r = 0; r < 3; ++r) {
            // The motion's inverse: Rᵀ·(p - t).
            back[r] = R[r] * (in[0] - t[0]) + R[3 + r] * (in[1] - t[1]) + R[6 + r] * (in[2] - t[2]);
            found[r] = T[r] * in[0] + T[3 + r] * in[1] + T[6 + r] * in[2] + T[9 + r];
        }
        for (int r = 0; r < 3; ++r)
            sum += static_cast<double>(found[r] - back[r]) * static_cast<double>(found[r] - back[r]);
    }
    return std::sqrt(sum / static_cast<double>(std::max(samples.GetNumPoints(), 1)));
}

constexpr int kRounds = 3;

Run RunOurs(CORVAObject* nominal, CObjPtCloud& scan)
{
    Run run;
    CORVARegiMatching matcher;
    auto start = Clock::now();
    matcher.BestFitRegistration(nominal, {&scan}, 10.0f, 500, 200, 15, false, false, run.T, run.rms, run.pairs);
    run.seconds = Seconds(start);
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    ParseBenchOptions(argc, argv);
    std::printf("building the jaw (%d triangles) ...\n", kLargeJawTriangles);
    CObjTriMesh jaw = MakeJaw(kLargeJawTriangles);
    CObjPtCloud scan;
    CORVAMeshFunc().SampleSurfaceRandom(jaw, scan, 200000);
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
        CORVAPt& p = scan.m_vPoints[i];
        const float e = 0.01f * (static_cast<float>((i * 7919u) % 201u) / 100.0f - 1.0f);
        p.x += e * p.nx;
        p.y += e * p.ny;
        p.z += e * p.nz;
    }
    const float a = 2.0f * 3.14159265f / 180.0f;
    const float R[9] = {std::cos(a), -std::sin(a), 0.0f, std::sin(a), std::cos(a), 0.0f, 0.0f, 0.0f, 1.0f};
    const float t[3] = {0.3f, -0.1f, 0.1f};
    MoveCloud(scan, R, t);
    scan.ComputeAveragePointDistance();

    CObjPtCloud vertices;
    CORVAEditFunc().CopyMeshPointsToCloud(jaw, vertices);

    // Every figure is the best of kRounds runs (the machine is shared). Cold:
    // a fresh copy without search grids each round (copied outside the
    // clock); warm: the copy whose grid the last cold round left.
    CObjTriMesh jawCold = jaw;
    CObjPtCloud verticesCold = vertices;
    const Run meshCold = BestOf(kRounds, [&] {
        jawCold = jaw;
        return RunOurs(&jawCold, scan);
    });
    const Run meshWarm = BestOf(kRounds, [&] { return RunOurs(&jawCold, scan); });
    const Run cloudCold = BestOf(kRounds, [&] {
        verticesCold = vertices;
        return RunOurs(&verticesCold, scan);
    });
    const Run cloudWarm = BestOf(kRounds, [&] { return RunOurs(&verticesCold, scan); });
    // The same 500 samples as ours draw (the sampler is seeded by the size).
    CObjPtCloud samples;
    CORVAEditFunc().SampleCloudRandomly(scan, samples, 500);
    const double meshError = ReturnRms(samples, meshCold.T, R, t);
    const double cloudError = ReturnRms(samples, cloudCold.T, R, t);
    std::printf("ours, mesh nominal:  cold %.4f s, warm %.4f s, pair rms %.4f mm, return rms %.5f mm, pairs %d\n",
                meshCold.seconds, meshWarm.seconds, meshCold.rms, meshError, meshCold.pairs);
    std::printf("ours, cloud nominal: cold %.4f s, warm %.4f s, pair rms %.4f mm, return rms %.5f mm, pairs %d\n",
                cloudCold.seconds, cloudWarm.seconds, cloudCold.rms, cloudError, cloudCold.pairs);

    // PreRegisterByAngles with the callers' settings: the scan turned back
    // from its start by a pick on the jaw.
    {
        const CORVAPt& pick = jaw.m_vPoints[jaw.m_vPoints.size() / 3];
        const float P[3] = {pick.x, pick.y, pick.z};
        const float N[3] = {pick.nx, pick.ny, pick.nz};
        float Pm[3], Nm[3];
        for (int r = 0; r < 3; ++r) {
            Pm[r] = R[3 * r] * P[0] + R[3 * r + 1] * P[1] + R[3 * r + 2] * P[2] + t[r];
            Nm[r] = R[3 * r] * N[0] + R[3 * r + 1] * N[1] + R[3 * r + 2] * N[2];
        }
        float Rout[9], tout[3];
        for (const bool warm : {false, true}) {
            const Run run = BestOf(kRounds, [&] {
                CObjTriMesh fresh = jaw;
                CObjTriMesh* nominal = warm ? &jawCold : &fresh;
                CORVARegiMatching matcher;
                Run r;
                auto start = Clock::now();
                r.pairs = matcher.PreRegisterByAngles(nominal, &scan, P, Pm, N, Nm, 12, 20.0f, 200, 20, 3, false, false,
                                                      Rout, tout);
                r.seconds = Seconds(start);
                return r;
            });
            std::printf("PreRegisterByAngles (%s grid): %.4f s, result %d (goal < 0.3 s)\n", warm ? "warm" : "cold",
                        run.seconds, run.pairs);
        }
    }

#ifdef ORVENA_HAVE_OPEN3D
    using namespace open3d;
    geometry::PointCloud source;
    for (const CORVAPt& p : samples.m_vPoints)
        source.points_.emplace_back(p.x, p.y, p.z);
    geometry::PointCloud target;
    for (const CORVAPt& p : jaw.m_vPoints) {
        target.points_.emplace_back(p.x, p.y, p.z);
        target.normals_.emplace_back(p.nx, p.ny, p.nz);
    }
    const double radius = 10.0 * scan.m_fAvgPointDistance;
    // Open3D's error after each iteration limit; the goal is our larger
    // error, or, where Open3D never gets there, 1.02 x its own best.
    std::vector<int> limits = {5, 10, 15, 20, 30, 40, 60, 80, 100, 150, 200};
    std::vector<double> peerTimes, peerErrors;
    for (int maxIter : limits) {
        pipelines::registration::RegistrationResult result;
        double best = 1e30;
        for (int round = 0; round < kRounds; ++round) {
            auto start = Clock::now();
            result = pipelines::registration::RegistrationICP(
                source, target, radius, Eigen::Matrix4d::Identity(),
                pipelines::registration::TransformationEstimationPointToPlane(),
                pipelines::registration::ICPConvergenceCriteria(1e-12, 1e-12, maxIter));
            best = std::min(best, Seconds(start));
        }
        peerTimes.push_back(best);
        float T[12];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                T[3 * c + r] = static_cast<float>(result.transformation_(r, c));
        for (int r = 0; r < 3; ++r)
            T[9 + r] = static_cast<float>(result.transformation_(r, 3));
        peerErrors.push_back(ReturnRms(samples, T, R, t));
        std::printf("  Open3D, %3d iterations: %.4f s, return rms %.5f mm\n", maxIter, peerTimes.back(),
                    peerErrors.back());
    }
    const double peerBest = *std::min_element(peerErrors.begin(), peerErrors.end());
    const double goalError = std::max(std::max(meshError, cloudError), 1.02 * peerBest);
    size_t pick = 0;
    while (pick + 1 < limits.size() && peerErrors[pick] > goalError)
        ++pick;
    const double peerSeconds = peerTimes[pick];
    const double peerError = peerErrors[pick];
    const int iterations = limits[pick];
    std::printf("Open3D point-to-plane ICP: %.4f s, %d iterations, return rms %.5f mm (ours at most %.5f)\n",
                peerSeconds, iterations, peerError, goalError);
    std::printf("ratio cloud nominal (ours cold / Open3D): %.3f\n", cloudCold.seconds / peerSeconds);
    std::printf("ratio cloud nominal, grid cached (ours warm / Open3D): %.3f\n", cloudWarm.seconds / peerSeconds);
    std::printf("ratio mesh nominal, grid cached (ours warm / Open3D): %.3f\n", meshWarm.seconds / peerSeconds);
    std::printf("ratio mesh nominal (ours cold / Open3D, goal <= 0.5): %.3f\n", meshCold.seconds / peerSeconds);
#else
    std::printf("Open3D not found: no peer\n");
#endif
    return 0;
}
