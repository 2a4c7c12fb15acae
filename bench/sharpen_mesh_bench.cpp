// The sharpening sequence of the "Sharpen Mesh" command on CORVAMeshSharpening
// with the command's presets (search radius 3 × the average edge length,
// minimum angle 30°, minimum part size 100 triangles, no fillet step, 50
// vertex passes with repairs) on a 300 k-triangle cube with filleted edges
// (a 20 mm cube, fillets of 0.5 mm), on 16 threads and on one: feature
// detection, smoothing of the absolute feature points, the two normal steps,
// the vertex update and the finish, each timed, and the whole. The result
// must not change with the thread count; how far the fillets' vertices came
// towards the sharp cube's faces is printed beside the times.
//
// No packaged library sharpens a mesh this way, so there is no peer run: the
// program prints times, the peak memory and the goal last.
//
// Usage: sharpen_mesh_bench [repeats (default 3)]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/FilletedCube.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int Cells = 158;   // 12 × 158² = 299,568 triangles
constexpr float Half = 10.0f;
constexpr float Fillet = 0.5f;
constexpr float RadiusFactor = 3.0f;
constexpr float MinAngle = 0.5235988f;   // 30°
constexpr int MinSize = 100;
constexpr int VertexPasses = 50;

struct Steps {
    double detect = 0.0, smooth = 0.0, filter = 0.0, rectify = 0.0, update = 0.0, finish = 0.0;
    long features = 0;
    double Total() const { return detect + smooth + filter + rectify + update + finish; }
};

// The command's sequence on a copy of the input, step by step.
Steps SharpenOnce(const CObjTriMesh& input, CObjTriMesh& result)
{
    Steps steps;
    result = input;
    CORVAMeshSharpening sharp;
    sharp.m_showProgress = false;
    const float radius = RadiusFactor * result.GetAverageEdgeLength();
    auto start = Clock::now();
    if (sharp.DetectFeatureFaces(result, radius, MinAngle, MinSize) != 0)
        std::printf("  DetectFeatureFaces failed\n");
    steps.detect = Seconds(start);
    steps.features = std::count(sharp.m_faceFlags.begin(), sharp.m_faceFlags.end(), 1);
    start = Clock::now();
    sharp.SmoothFeaturePoints(result);
    steps.smooth = Seconds(start);
    start = Clock::now();
    sharp.FilterFeatureNormals(result, MinAngle);
    steps.filter = Seconds(start);
    start = Clock::now();
    sharp.RectifyNormals(result, MinAngle);
    steps.rectify = Seconds(start);
    start = Clock::now();
    if (sharp.UpdateVertices(result, VertexPasses, -1.0f, true) != 0)
        std::printf("  UpdateVertices failed\n");
    steps.update = Seconds(start);
    start = Clock::now();
    result.m_fAverageEdgeLength = -1.0f;
    result.m_fMinEdgeLength = -1.0f;
    result.m_bCenterValid = 0;
    result.DeleteMeshGrid();
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    result.UpdateNormalsFromAdjacency();
    steps.finish = Seconds(start);
    return steps;
}

Steps Best(const CObjTriMesh& input, int repeats, CObjTriMesh& result)
{
    Steps best;
    double bestTotal = 1e30;
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh out;
        const Steps steps = SharpenOnce(input, out);
        if (steps.Total() < bestTotal) {
            bestTotal = steps.Total();
            best = steps;
            result = std::move(out);
        }
    }
    return best;
}

// Mean distance (mm) of the fillets' vertices (two or more coordinates in
// the rounded zone of the input, traced by colour word) from the faces of
// the sharp cube.
double FilletGap(const CObjTriMesh& input, const CObjTriMesh& output)
{
    const float inner = Half - Fillet;
    double sum = 0.0;
    int count = 0;
    for (const CORVAPt& p : output.m_vPoints) {
        const CORVAPt& q = input.m_vPoints[p.colour];
        if ((std::fabs(q.x) > inner) + (std::fabs(q.y) > inner) + (std::fabs(q.z) > inner) < 2)
            continue;
        sum += std::fabs(Half - std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
        ++count;
    }
    return count ? sum / count : 0.0;
}

bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        if (a.m_vTriangles[t].i0 != b.m_vTriangles[t].i0 || a.m_vTriangles[t].i1 != b.m_vTriangles[t].i1 ||
            a.m_vTriangles[t].i2 != b.m_vTriangles[t].i2)
            return false;
    }
    return true;
}

void Report(const char* label, const Steps& s)
{
    std::printf(
        "  %-10s total %.3f s: detect %.3f, smooth %.3f, filter %.3f, rectify %.3f, update %.3f, finish "
        "%.3f (%ld feature triangles)\n",
        label, s.Total(), s.detect, s.smooth, s.filter, s.rectify, s.update, s.finish, s.features);
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    CObjTriMesh input = orvena::test::MakeFilletedCube(Cells, Half, Fillet);
    for (size_t i = 0; i < input.m_vPoints.size(); ++i)
        input.m_vPoints[i].colour = static_cast<uint32_t>(i);
    std::printf("filleted cube %.0f mm, fillets %.1f mm (%d tris, %d vertices, average edge %.4f mm)\n", 2.0 * Half,
                Fillet, input.GetNumTriangles(), input.GetNumPoints(), CObjTriMesh(input).GetAverageEdgeLength());

    CObjTriMesh sixteen, one;
    orvena::objects::SetMeshLoopThreadOverride(16);
    const Steps parallel = Best(input, repeats, sixteen);
    Report("16 thr", parallel);
    orvena::objects::SetMeshLoopThreadOverride(1);
    const Steps serial = Best(input, 1, one);
    Report("1 thr", serial);
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::printf("  1 and 16 threads: results %s; speed-up %.1f\n", SameGeometry(one, sixteen) ? "identical" : "DIFFER",
                serial.Total() / parallel.Total());
    std::printf("  fillet vertices from the sharp faces: %.4f mm before, %.4f mm after (%d -> %d triangles)\n",
                FilletGap(input, input), FilletGap(input, sixteen), input.GetNumTriangles(), sixteen.GetNumTriangles());
    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load))
            std::printf("load average at the end: %s", line);
        std::fclose(load);
    }
    std::printf("no peer: no packaged library sharpens a mesh this way, so there is no ratio\n");
    std::printf("goal: Sharpen Mesh presets on 300 k triangles, 16 threads <= 1 s: %.3f s (%s)\n", parallel.Total(),
                parallel.Total() <= 1.0 ? "met" : "missed");
    return 0;
}
