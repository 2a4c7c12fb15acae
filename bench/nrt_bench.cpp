// The two geometric halves of "Clip Mesh" and "Offset Mesh" on the
// 300 k-triangle synthetic jaw.
//
// Clip: CNRT_Main::ClipMesh along a closed 2,000-point contour around the
// ridge, each point moved onto its nearest jaw vertex as a curve drawn on
// the mesh is (consecutive vertices that are no mesh neighbours are joined
// by the vertex A* search). Every round starts from a fresh copy of the jaw
// without adjacency, as the mesh comes from the document. Goal: 0.3 s.
//
// Offset: CNRT_Main::OffsetMesh with the command's defaults (150 %,
// transition 1 mm, wall 0.6 mm, smoothing on) from the ridge inside the
// contour (cut out through the triangles along it, so that its border runs
// smooth rather than along the edges; its few self-crossings of scanner
// noise repaired first, which the chain refuses), turned so that it faces
// away from the outer mesh, to an outer mesh 1.5 mm off it that comes down
// to 0.4 mm at its border and stays so over the rest of the jaw, on 16 threads; the stage times are the chain's
// own stopwatches read back from the monitor's log. Goal: 2 s.
//
// No packaged library offers either operation, so both goals are absolute.
// Best of a few rounds ("--rounds R"); peak memory; the ratios to the goals
// last. The program always exits 0.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "analysis/curves/EdgePathFinderRegistration.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "volume/booleans/CNRT_Main.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int kContourPoints = 2000;
constexpr double kClipGoal = 0.3;
constexpr double kOffsetGoal = 2.0;
constexpr int kOffsetThreads = 16;

// The contour with every point on its nearest jaw vertex.
CObjPtCloud SnapToVertices(CObjTriMesh& jaw, const CObjPtCloud& contour)
{
    CObjPtCloud vertices;
    CORVAEditFunc().CopyMeshPointsToCloud(jaw, vertices);
    const CORVACloudGrid* grid = vertices.GetCloudGrid(3.0f * jaw.GetAverageEdgeLength());
    CObjPtCloud snapped;
    for (const CORVAPt& p : contour.m_vPoints)
        if (const CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, 1.0f)) {
            CORVAPt point = *q;
            point.tag = 0;
            snapped.m_vPoints.push_back(point);
        }
    snapped.ComputeBoundingBox();
    return snapped;
}

// The mesh without the few places where its scanner noise crosses itself
// (which the chain refuses); normals and box computed.
CObjTriMesh WithoutSelfIntersections(const CObjTriMesh& scan, int& deleted)
{
    CObjTriMesh source = scan;
    CObjTriMesh repaired;
    deleted = 0;
    CORVARepairMesh().RemoveSelfIntersections(source, repaired, 10, &deleted);
    repaired.UpdateNormals(false);
    repaired.ComputeBoundingBox();
    return repaired;
}

// The inner mesh (the ridge part, facing inwards) and the outer one: the
// whole jaw with every vertex moved out along its normal by 1.5 mm, less
// within 3 mm of the ridge part's border (down to 0.4 mm on it and beyond).
void MakeShell(const CObjTriMesh& scan, const CObjTriMesh& ridge, CObjTriMesh& inner, CObjTriMesh& outer)
{
    int deletedRidge = 0, deletedJaw = 0;
    inner = WithoutSelfIntersections(ridge, deletedRidge);
    outer = WithoutSelfIntersections(scan, deletedJaw);
    std::printf("shell: inner part of %d triangles (%d self-intersecting ones repaired), outer %d triangles\n",
                inner.GetNumTriangles(), deletedRidge, outer.GetNumTriangles());
    CObjTriMesh copy = inner;
    copy.EnsureMeshEdges();
    CObjPtCloud border;
    CORVAMeshFunc().GetLongestMeshBoundary(copy, border);
    border.ComputeBoundingBox();
    const CORVACloudGrid* grid = border.GetCloudGrid(1.0f);
    CObjTriMesh ridgeCopy = inner;
    ridgeCopy.ComputeBoundingBox();
    CObjPtCloud ridgePoints;
    CORVAEditFunc().CopyMeshPointsToCloud(ridgeCopy, ridgePoints);
    const CORVACloudGrid* inside = ridgePoints.GetCloudGrid(1.0f);
    for (CORVAPt& p : outer.m_vPoints) {
        const CORVAPt* q = grid ? grid->FindNearestPoint(p.x, p.y, p.z, 3.0f) : nullptr;
        float d = q ? std::sqrt((p.x - q->x) * (p.x - q->x) + (p.y - q->y) * (p.y - q->y) + (p.z - q->z) * (p.z - q->z))
                    : 3.0f;
        // Outside the ridge part the outer mesh stays at the border's gap.
        if (!inside || !inside->FindNearestPoint(p.x, p.y, p.z, 0.05f))
            d = 0.0f;
        const float lift = 0.4f + 1.1f * std::min(1.0f, d / 3.0f);
        p.x += lift * p.nx;
        p.y += lift * p.ny;
        p.z += lift * p.nz;
    }
    outer.UpdateNormals(false);
    outer.ComputeBoundingBox();
    CORVAMeshFunc().InvertOrientation(inner);
    inner.ComputeBoundingBox();
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    orvena::analysis::RegisterVertexPathFinder();
    CORVAMonitor* monitor = GetMonitor();

    // ---- clip -----------------------------------------------------------------------------
    monitor->m_bLogging = false;
    const CObjTriMesh jaw = orvena::bench::MakeJaw();
    CObjTriMesh sized = jaw;
    const CObjPtCloud curve = SnapToVertices(sized, orvena::test::MakeJawContour(kContourPoints));
    std::printf("jaw: %d triangles, %d vertices; curve: %d points on vertices\n", jaw.GetNumTriangles(),
                jaw.GetNumPoints(), curve.GetNumPoints());
    double bestClip = 1e30;
    int innerTriangles = 0, outerTriangles = 0;
    CObjTriMesh ridge;
    for (int round = 0; round < options.rounds; ++round) {
        CObjTriMesh mesh = jaw;
        CObjPtCloud line = curve;
        CObjTriMesh inner, outer;
        CNRT_Main nrt;
        nrt.m_pMonitor = nullptr;
        const Clock::time_point start = Clock::now();
        const int result = nrt.ClipMesh(line, mesh, inner, outer);
        bestClip = std::min(bestClip, Seconds(start));
        if (result != 0) {
            std::printf("clip failed\n");
            return 0;
        }
        innerTriangles = inner.GetNumTriangles();
        outerTriangles = outer.GetNumTriangles();
    }
    {
        // The shell's inner mesh: the ridge cut out along the contour itself
        // (through the triangles, so that its border runs smooth).
        CObjTriMesh mesh = jaw, outside;
        CObjPtCloud projected;
        CORVAClipMesh clip;
        clip.m_pMonitor = nullptr;
        if (clip.ClipMeshWithCurve(mesh, orvena::test::MakeJawContour(kContourPoints), true, ridge, outside, projected,
                                   -1, -1, 5.0f * mesh.GetAverageEdgeLength()) != 0) {
            std::printf("cutting the ridge out failed\n");
            return 0;
        }
    }
    std::printf("ClipMesh: %.3f s (best of %d); inner %d triangles, outer %d triangles\n", bestClip, options.rounds,
                innerTriangles, outerTriangles);

    // ---- offset chain ---------------------------------------------------------------------
    orvena::bench::UseThreads(kOffsetThreads);
    CObjTriMesh innerShell, outerShell;
    MakeShell(jaw, ridge, innerShell, outerShell);
    {
        CObjTriMesh copy = innerShell;
        CORVAMeshFunc().InvertOrientation(copy);
        std::vector<float> t;
        CNRT_Main().BuildDistanceTable(copy, outerShell, 1.5f, 1.0f, 0.6f, t);
        std::sort(t.begin(), t.end());
        std::printf("offsets: median %.3f, 99th percentile %.3f, largest %.3f mm\n", t[t.size() / 2],
                    t[t.size() * 99 / 100], t.back());
    }
    monitor->m_bLogging = true;
    // The chain's steps in order: the distance table (with its two parts),
    // the offset surface (field growth, triangles, cut at the border), the
    // smoothing, the feature filter and the stitched band.
    const char* stages[] =
        {"Distance table", "Vertex table",     "Blurring table", "Total runtime", "Calculating triangles",
         "Clipping",       "Smoothing result", "Sun filter",     "Stitching"};
    orvena::bench::LoggedCall best;
    best.seconds = 1e30;
    int resultTriangles = 0;
    for (int round = 0; round < options.rounds; ++round) {
        CObjTriMesh inner = innerShell, outer = outerShell, result;
        CNRT_Main nrt;
        nrt.m_pMonitor = monitor;
        const orvena::bench::LoggedCall run =
            orvena::bench::TimeLogged([&] { return nrt.OffsetMesh(inner, outer, 1.5f, 1.0f, 0.6f, 1, result); });
        if (run.result != 0) {
            std::printf("offset chain failed (%d); its log:\n%s\n", run.result, run.log.c_str());
            return 0;
        }
        if (run.seconds < best.seconds) {
            best = run;
            resultTriangles = result.GetNumTriangles();
        }
    }
    monitor->m_bLogging = false;
    std::printf("OffsetMesh on %d threads: %.3f s (best of %d), %d triangles\n", kOffsetThreads, best.seconds,
                options.rounds, resultTriangles);
    double listed = 0.0;
    for (const char* stage : stages) {
        const double s = orvena::bench::LogSeconds(best.log, stage);
        std::printf("  %-21s %.3f s\n", stage, s);
        const std::string name = stage;
        if (name != "Vertex table" && name != "Blurring table")
            listed += std::max(0.0, s);
    }
    std::printf("  %-21s %.3f s (the copy, fold-overs, notches, self-intersection test, normals)\n", "other",
                best.seconds - listed);
    std::printf("peak memory %.0f MB\n", PeakMb());
    std::printf("ClipMesh / goal (%.1f s): %.2f\n", kClipGoal, bestClip / kClipGoal);
    std::printf("OffsetMesh / goal (%.1f s): %.2f\n", kOffsetGoal, best.seconds / kOffsetGoal);
    return 0;
}
