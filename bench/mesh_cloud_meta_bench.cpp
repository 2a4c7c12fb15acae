// The meshing pipeline (CORVAMeshing::MeshCloudMeta) on a scan-like cloud of
// 2,000,000 points sampled at random from the bumpy sphere, each moved along
// its radius by up to ±0.01 mm, with the "Mesh Cloud Meta" command's presets:
// sample radius 1 x the average point distance, smoothing 1, tolerance
// 0.005 mm, holes up to 7 mm², split limit 1000.
//
// Prints the time of each stage as the pipeline logs it (its stopwatches,
// with those of the steps it calls indented), the whole run's wall-clock
// seconds, the points and triangles of the result and the peak resident
// memory. No peer: nothing else does this same chain.
//
// Usage: mesh_cloud_meta_bench [points (default 2000000)]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

constexpr float kNoiseMm = 0.01f;
// The command's presets.
constexpr float kSampleFactor = 1.0f;
constexpr int kSmoothing = 1;
constexpr float kTolerance = 0.005f;
constexpr float kMaxHole = 7.0f;
constexpr int kSplitLimit = 1000;

// The pipeline's own stages, in their order.
const char* const kStages[] = {"Sampling", "Smoothing", "Meshing", "Clear single vertex connections", "Splitting"};

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 2000000;
    GetMonitor()->m_bLogging = false;

    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    CObjPtCloud cloud;
    CORVAMeshFunc().SampleSurfaceRandom(sphere, cloud, count);
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> noise(-kNoiseMm, kNoiseMm);
    for (CORVAPt& p : cloud.m_vPoints) {
        const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const float scale = (r + noise(rng)) / r;
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
    }
    cloud.m_bHasNormals = 0;
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    std::printf("scan-like bumpy sphere cloud: %d points, average distance %.4f mm, noise +-%.3f mm\n",
                cloud.GetNumPoints(), spacing, kNoiseMm);
    std::printf(
        "presets: sample radius %.1f x avg distance, smoothing %d, tolerance %.3f mm, holes %.0f mm2, split "
        "limit %d\n",
        kSampleFactor, kSmoothing, kTolerance, kMaxHole, kSplitLimit);

    GetMonitor()->SetEcho(false);
    GetMonitor()->m_bLogging = true;
    CObjTriMesh mesh;
    const orvena::bench::LoggedCall run = orvena::bench::TimeLogged([&] {
        CORVAMeshing meshing;
        return meshing.MeshCloudMeta(cloud, mesh, kSampleFactor * spacing, kSmoothing, kTolerance, kMaxHole,
                                     kSplitLimit);
    });
    GetMonitor()->m_bLogging = false;
    if (run.result != 0)
        std::printf("  the pipeline failed (%d)\n", run.result);

    std::printf("stages as logged:\n");
    for (const std::string& line : orvena::bench::LogLines(run.log)) {
        if (line.empty())
            continue;
        bool own = line.rfind("Complete meshing: ", 0) == 0;
        for (const char* stage : kStages)
            own = own || line.rfind(std::string(stage) + ": ", 0) == 0;
        const bool counted = line.find(" points") != std::string::npos && line.find(": ") != std::string::npos &&
                             line.find(" sec.") == std::string::npos;
        if (own || counted || line.find(" sec.") != std::string::npos)
            std::printf("  %s%s\n", own || counted ? "" : "    ", line.c_str());
    }
    double staged = 0.0;
    for (const char* stage : kStages)
        staged += std::max(0.0, orvena::bench::LogSeconds(run.log, stage));
    const double whole = orvena::bench::LogSeconds(run.log, "Complete meshing");
    if (whole >= 0.0)
        std::printf("  hole filling and reduction (the rest of the run): %.3f s\n", whole - staged);
    std::printf("whole run %.3f s, result %d points, %d triangles, peak memory %.0f MB\n", run.seconds,
                mesh.GetNumPoints(), mesh.GetNumTriangles(), orvena::bench::PeakMb());
    return run.result == 0 ? 0 : 1;
}
