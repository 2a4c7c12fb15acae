// Patch stitching on a scanned jaw of about 300,000 triangles with a round
// opening of 8 mm radius over the ridge, filled from three scan patches of
// 200,000 points each (random samples of the jaw's own surface around three
// centres 3 mm off the opening's, 11 mm radius, so each overlaps the border),
// on 16 threads. Goal: one StitchPatches in at most 5 s. No packaged library
// stitches point patches into a mesh, so the goal is absolute.
//
// The out-of-core matching and merge are stand-ins as simple as honest: the
// patches come already aligned (the matcher checks the list and moves
// nothing), and the merge space-samples all points, heavier per-mille weights
// first, at the merge radius ("MergeRad" 0.05 mm / 1.1).
//
// Arguments: "--rounds R" (best of R, default 3). Prints each stage's time of
// the best round, the result's size, peak memory, and the ratio best time /
// goal last.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int kThreads = 16;
constexpr int kPatchPoints = 200000;
constexpr float kOpeningRadius = 8.0f;
constexpr float kPatchRadius = 11.0f;
constexpr float kPatchOffset = 3.0f;
constexpr double kGoalSeconds = 5.0;

float Distance2(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The triangles of the mesh whose centroid lies within `radius` of c.
std::vector<int> TrianglesNear(const CObjTriMesh& mesh, const float* c, float radius)
{
    std::vector<int> out;
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float centre[3];
        mesh.GetTriangleCenter(t, centre);
        if (Distance2(centre, c) < radius * radius)
            out.push_back(t);
    }
    return out;
}

orvena::mesh::OutOfCoreMerging StandIns()
{
    orvena::mesh::OutOfCoreMerging m;
    m.matching = [](std::vector<CObjPtCloud*>& clouds) { return clouds.size() < 2 ? 1 : 0; };
    m.merge = [](std::vector<CObjPtCloud*>& clouds, CObjPtCloud& out, float radius, int) {
        if (!(radius > 0.0f))
            return 1;
        CObjPtCloud all;
        size_t total = 0;
        for (CObjPtCloud* cloud : clouds)
            total += cloud->m_vPoints.size();
        all.ReservePoints(static_cast<int>(total));
        for (CObjPtCloud* cloud : clouds)
            all.m_vPoints.insert(all.m_vPoints.end(), cloud->m_vPoints.begin(), cloud->m_vPoints.end());
        std::stable_sort(all.m_vPoints.begin(), all.m_vPoints.end(),
                         [](const CORVAPt& a, const CORVAPt& b) { return a.tag > b.tag; });
        all.ComputeBoundingBox();
        CORVAPtCloudFunc().SpaceSample(all, out, radius, CORVAPtCloudFunc::PositionMean, CORVAPtCloudFunc::NormalMean);
        for (CORVAPt& p : out.m_vPoints)
            p.tag = 1000;
        out.m_bHasNormals = 1;
        out.ComputeBoundingBox();
        return 0;
    };
    return m;
}

struct Run {
    double seconds = 0.0;
    int result = -1;
    int triangles = 0;
    std::vector<CORVAStitchPatches2::StageTime> stages;
};

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    omp_set_num_threads(kThreads);
    GetMonitor()->m_bLogging = false;
    orvena::mesh::SetOutOfCoreMerging(StandIns());
    auto& wu = CORVAApp::GetCurrent()->m_Settings.m_WU;
    wu.m_fMergeRad = 0.05f;
    wu.m_nSmoothVal = 2;

    // The jaw, the opening around its highest vertex, and the patches.
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles);
    int top = 0;
    for (int v = 0; v < jaw.GetNumPoints(); ++v)
        if (jaw.m_vPoints[v].z > jaw.m_vPoints[top].z)
            top = v;
    const CORVAPt& c = jaw.m_vPoints[top];
    const float centre[3] = {c.x, c.y, c.z};
    CObjTriMesh opened;
    {
        std::vector<uint8_t> drop(jaw.GetNumTriangles(), 0);
        for (const int t : TrianglesNear(jaw, centre, kOpeningRadius))
            drop[t] = 1;
        opened = jaw;
        for (int t = 0; t < opened.GetNumTriangles(); ++t)
            opened.m_vTriangles[t].tag = drop[t] ? -1 : 0;
        opened.PurgeDeletedTriangles();
        opened.UpdateNormals();
        opened.ComputeBoundingBox();
    }
    std::vector<CObjPtCloud> patches(3);
    CObjTriMesh source = jaw;
    for (int k = 0; k < 3; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / 3.0;
        const float pc[3] = {centre[0] + kPatchOffset * static_cast<float>(std::cos(a)),
                             centre[1] + kPatchOffset * static_cast<float>(std::sin(a)), centre[2]};
        std::vector<CORVAMeshTri*> region;
        for (const int t : TrianglesNear(jaw, pc, kPatchRadius))
            region.push_back(&source.m_vTriangles[t]);
        CObjTriMesh part;
        source.ExtractSubMesh(region, part);
        part.UpdateNormals();
        CORVAMeshFunc().SampleSurfaceRandom(part, patches[k], kPatchPoints);
        for (CORVAPt& p : patches[k].m_vPoints)
            p.tag = 1000;
        patches[k].ComputeBoundingBox();
        patches[k].ComputeAveragePointDistance();
    }
    std::printf("mesh: %d triangles (opening of %d), patches: %d, %d, %d points, spacing %.3f mm\n",
                opened.GetNumTriangles(), jaw.GetNumTriangles() - opened.GetNumTriangles(), patches[0].GetNumPoints(),
                patches[1].GetNumPoints(), patches[2].GetNumPoints(),
                static_cast<double>(patches[0].m_fAvgPointDistance));

    const Run best = orvena::bench::BestOf(options.rounds, [&] {
        CObjTriMesh mesh = opened;
        std::vector<CObjPtCloud> copies = patches;
        std::vector<CObjPtCloud*> list;
        for (CObjPtCloud& p : copies)
            list.push_back(&p);
        const float overlap = 3.0f * mesh.GetAverageEdgeLength();
        CObjTriMesh out;
        CORVAStitchPatches2 stitcher;
        Run run;
        const auto start = Clock::now();
        run.result = stitcher.StitchPatches(mesh, list, overlap, 3.0f, out);
        run.seconds = Seconds(start);
        run.triangles = out.GetNumTriangles();
        run.stages = stitcher.m_vStageTimes;
        return run;
    });

    for (const auto& stage : best.stages)
        std::printf("  %-26s %9.1f ms\n", stage.label.c_str(), stage.seconds * 1000.0);
    std::printf("StitchPatches on %d threads: %.1f ms (result %d, %d triangles), peak %.0f MB\n", kThreads,
                best.seconds * 1000.0, best.result, best.triangles, PeakMb());
    std::printf("ratio best / goal (%.0f ms): %.2f\n", kGoalSeconds * 1000.0, best.seconds / kGoalSeconds);
    return best.result == 0 ? 0 : 1;
}
