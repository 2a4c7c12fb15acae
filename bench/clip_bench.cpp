// Clipping a 1,000,000-triangle synthetic jaw along a closed 2,000-point
// contour around its ridge (about 0.1 mm spacing), the first step of the
// initial tray. No packaged library offers a comparable clip along a curve on
// the surface, so the goal is absolute: ClipMeshWithCurve in at most 0.5 s.
//
// Every round starts from a fresh copy of the jaw without adjacency or grid,
// as the mesh comes from the document. The steps are timed apart through
// the public steps: the projection (grid and adjacency built inside), the
// cut (the cut mesh built as a copy) and the split (its adjacency, region
// growing, bounding boxes and crease normals of both sides). The whole clip
// reads the cut in place instead of copying it, so it takes less than the
// three steps together. Best of a few rounds; peak memory; the total against
// the goal last.

#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int kTriangles = 1000000;
constexpr int kContourPoints = 2000;
constexpr int kRounds = 3;
constexpr double kGoalSeconds = 0.5;

}   // namespace

int main()
{
    CORVAMonitor* monitor = GetMonitor();
    if (monitor)
        monitor->m_bLogging = false;
    const CObjTriMesh jaw = orvena::bench::MakeJaw(kTriangles);
    const CObjPtCloud contour = orvena::test::MakeJawContour(kContourPoints);
    CObjTriMesh sized = jaw;
    const float radius = 5.0f * sized.GetAverageEdgeLength();
    std::printf("jaw: %d triangles, %d vertices; contour: %d points; search radius %.3f mm\n", jaw.GetNumTriangles(),
                jaw.GetNumPoints(), contour.GetNumPoints(), radius);

    double bestProject = 1e30, bestCut = 1e30, bestSplit = 1e30, bestTotal = 1e30;
    int chainPoints = 0, innerTriangles = 0, outerTriangles = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The steps one by one.
        CObjTriMesh mesh = jaw;
        CORVAClipMesh clip;
        clip.m_pMonitor = nullptr;
        CObjPtCloud projected;
        Clock::time_point start = Clock::now();
        if (clip.ProjectPolylineOntoMesh(contour, true, mesh, projected, radius) != 0) {
            std::printf("projection failed\n");
            return 1;
        }
        bestProject = std::min(bestProject, Seconds(start));
        chainPoints = projected.GetNumPoints();
        CObjTriMesh cut;
        start = Clock::now();
        clip.CutMeshAlongCurve(mesh, projected, true, cut);
        bestCut = std::min(bestCut, Seconds(start));
        CObjTriMesh inner, outer;
        start = Clock::now();
        if (clip.SplitByRegionGrowing(cut, inner, outer) != 0) {
            std::printf("split failed\n");
            return 1;
        }
        inner.ComputeBoundingBox();
        outer.ComputeBoundingBox();
        inner.ComputeCreaseNormals();
        outer.ComputeCreaseNormals();
        bestSplit = std::min(bestSplit, Seconds(start));

        // The whole clip.
        CObjTriMesh fresh = jaw;
        CORVAClipMesh whole;
        whole.m_pMonitor = nullptr;
        CObjTriMesh wholeInner, wholeOuter;
        CObjPtCloud wholeProjected;
        start = Clock::now();
        const int result = whole.ClipMeshWithCurve(fresh, contour, true, wholeInner, wholeOuter, wholeProjected, -1, -1,
                                                   radius);
        bestTotal = std::min(bestTotal, Seconds(start));
        if (result != 0) {
            std::printf("clip failed\n");
            return 1;
        }
        innerTriangles = wholeInner.GetNumTriangles();
        outerTriangles = wholeOuter.GetNumTriangles();
    }

    std::printf("chain: %d edge points; inner %d triangles, outer %d triangles\n", chainPoints, innerTriangles,
                outerTriangles);
    std::printf("steps: projection %.3f s, cut %.3f s, split %.3f s (best of %d)\n", bestProject, bestCut, bestSplit,
                kRounds);
    std::printf("ClipMeshWithCurve: %.3f s, %.2f M triangles/s\n", bestTotal, kTriangles / bestTotal / 1e6);
    std::printf("peak memory %.0f MB\n", PeakMb());
    std::printf("total / goal (%.1f s): %.2f\n", kGoalSeconds, bestTotal / kGoalSeconds);
    return 0;
}
