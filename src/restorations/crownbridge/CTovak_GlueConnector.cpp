// Connector construction between elements: glueing a connector along its
// intersection curves, and the two replacement connectors (a cylinder of a
// given cross-section, a tube spanned between the entry curves) for when the
// designed one cannot be glued.

#include <cmath>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "volume/booleans/CORVAGlueing.h"

namespace {

// Number of points on each segment spanning the gap, and so the number of rings in the tube that
// BuildConnectorFromEntryCurves lays out.
constexpr int TubeRings = 50;

// The two elements in one mesh, first's triangles first and its triangle
// count in the raster word, all triangle tags 0, with its grid: the element
// pair mesh the gap crossings are found in.
bool MakeElementPairMesh(CObjTriMesh& first, CObjTriMesh& second, CObjTriMesh& pair)
{
    CORVAMeshFunc meshFunc;
    if (meshFunc.MergeMeshes({&first, &second}, pair) < 0)
        return false;
    // Since first's triangles lead, an index below this count belongs to first and the rest to
    // second: with 800 triangles in first, 799 is first's and 800 is second's.
    pair.m_nScanGridSize = first.GetNumTriangles();
    for (CORVAMeshTri& triangle : pair.m_vTriangles)
        triangle.tag = 0;
    pair.ComputeBoundingBox();
    pair.GetMeshGrid(0.5f * pair.GetAverageEdgeLength());
    return true;
}

// Without a monitor the callers' timer is -1 and nothing happens here. A null reason stops the
// timer without a message, which is how success ends.
void LogStopped(CORVAMonitor* monitor, int timer, const char* reason)
{
    if (!monitor)
        return;
    monitor->StopTimer(timer, "Connecting elements");
    if (reason)
        monitor->Log(reason);
}

}   // namespace

// The same glueing object must serve both steps, because GlueParts receives only curve indices
// into what IntersectAndGetCurves found. ChooseValidCurves may succeed with second still -1, so a
// single curve is a normal input to GlueParts. Each exit stops the timer.
int CTovak_GlueTool::GlueConnector(CObjTriMesh& element, CObjTriMesh* previous, CObjTriMesh* next,
                                   CObjTriMesh& connector, CObjTriMesh& result)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CORVAGlueing glueing;
    std::vector<CObjPtCloud> curves;
    if (glueing.IntersectAndGetCurves(element, connector, result, curves) < 0) {
        LogStopped(m_pMonitor, timer, "Error getting curves\n");
        return -1;
    }
    int first = -1, second = -1;
    if (ChooseValidCurves(curves, previous, next, first, second) < 0) {
        LogStopped(m_pMonitor, timer, "Error finding valid curves\n");
        return -1;
    }
    CObjTriMesh segment;
    if (glueing.GlueParts(first, second, segment) < 0) {
        LogStopped(m_pMonitor, timer, "Error glueing connector\n");
        return -1;
    }
    // The check runs on the glued segment, not on result, and only when the setting is exactly 1.
    if (m_bCheckSelfIntersection == 1) {
        segment.ComputeBoundingBox();
        if (CORVAMeshFunc().FindSelfIntersections(segment, nullptr) > 0) {
            LogStopped(m_pMonitor, timer, "Self-intersection in segmented connector!\n");
            return -1;
        }
    }
    LogStopped(m_pMonitor, timer, nullptr);
    return 0;
}

int CTovak_GlueTool::BuildCylinderConnectorMesh(CObjTriMesh& connector, CObjTriMesh& pre, CObjTriMesh& post,
                                                float areaMm2, CObjTriMesh& result)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative areas.
    if (!(areaMm2 > 0.0f))
        return -1;
    // Solves area = pi * r * r for r: about 7.07 mm² gives a radius of 1.5 mm.
    const float radius = std::sqrt(areaMm2 / static_cast<float>(M_PI));
    // The axis starts at zero because GetConnectorAxis leaves it unwritten when the connector's
    // raster does not fit its points.
    float centre[3], axis[3] = {0.0f, 0.0f, 0.0f};
    connector.GetCenter(centre);
    GetConnectorAxis(connector, axis);

    CObjTriMesh pair;
    if (!MakeElementPairMesh(pre, post, pair))
        return -1;
    // Only the first gap crossing along the axis is tried.
    float p[3], q[3];
    if (FindGapCrossing(pair, centre, axis, p, q) < 0)
        return -1;
    // A cylinder is taken only with a score above -1, so a builder that leaves the score at its
    // starting value is turned down too. result is assigned after that, and a failure leaves it as
    // it was.
    float bestScore = -1.0f, score = -1.0f;
    CObjTriMesh cylinder;
    if (BuildCylinderBetweenPoints(p, q, pair, radius, cylinder, score) < 0 || !(score > bestScore))
        return -1;
    result = cylinder;
    return 0;
}

int CTovak_GlueTool::BuildConnectorFromEntryCurves(CObjTriMesh& connector, CObjTriMesh& pre, CObjTriMesh& post,
                                                   CObjTriMesh& result)
{
    CObjTriMesh *first = nullptr, *last = nullptr;
    CObjPtCloud curveFirst, curveLast;
    if (FindEntryCurvesOfPair(pre, post, connector, 0, first, last, curveFirst, curveLast) < 0)
        return -1;

    float centre[3], axis[3] = {0.0f, 0.0f, 0.0f};
    connector.GetCenter(centre);
    GetConnectorAxis(connector, axis);
    // Both curves are flattened onto the plane through the connector's centre across its axis, so
    // the pairing below compares outlines in one plane. The separate foot buffer keeps the input
    // point intact during the projection.
    for (CObjPtCloud* curve : {&curveFirst, &curveLast}) {
        for (CORVAPt& point : curve->m_vPoints) {
            float foot[3];
            m_MathCore.ProjectPointOnPlane(&point.x, centre, axis, foot);
            point.x = foot[0], point.y = foot[1], point.z = foot[2];
        }
    }

    CObjTriMesh pair;
    CObjPtCloud pairs;
    if (!MakeElementPairMesh(*first, *last, pair) ||
        GetOutlinePairsFromCurves(centre, axis, pair, curveFirst, curveLast, pairs) < 0)
        return -1;

    // Points 2k and 2k + 1 are the two ends of the k-th segment.
    const int K = pairs.GetNumPoints() / 2;
    CORVAPtCloudFunc cloudFunc;
    std::vector<CObjPtCloud> segments(static_cast<size_t>(K));
    for (int k = 0; k < K; ++k) {
        CObjPtCloud ends;
        ends.AddPoint(pairs.m_vPoints[static_cast<size_t>(2 * k)]);
        ends.AddPoint(pairs.m_vPoints[static_cast<size_t>(2 * k + 1)]);
        cloudFunc.ResampleOpenPolylineByCount(ends, segments[static_cast<size_t>(k)], TubeRings, true);
        // The loops below index every segment up to TubeRings - 1, so a segment of any other
        // length has to end the construction.
        if (segments[static_cast<size_t>(k)].GetNumPoints() != TubeRings)
            return -1;
    }
    CObjPtCloud shape;
    shape.ReservePoints(K * TubeRings);
    // Rings run outermost, so segment k of ring j lands at index j * K + k: with K = 40, ring 2
    // and segment 5 give 85.
    for (int j = 0; j < TubeRings; ++j) {
        for (int k = 0; k < K; ++k) {
            CORVAPt point = segments[static_cast<size_t>(k)].m_vPoints[static_cast<size_t>(j)];
            point.nx = point.ny = point.nz = 0.0f;
            point.tag = 0;
            shape.AddPoint(point);
        }
    }
    // Raster word with the ring count in the upper 16 bits and the points per ring in the lower
    // 16: K = 120 gives 50 * 65536 + 120 = 3276920.
    shape.m_nScanGridSize = (TubeRings << 16) + K;
    if (CTovak_Tools().MeshConnector(shape, result) < 0)
        return -1;
    // Any flip has to come before the boundaries are read, since reversing a triangle reorders the
    // corners that the loop tags refer to.
    if (!IsTopNormalUp(result))
        CORVAMeshFunc().InvertOrientation(result);

    // Caps across the axis over both open ends; their loops name the tube's
    // triangles by index, which the caps appended behind leave valid.
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(result, loops, -1);
    // All loops are gathered before the first cap is merged, and each one is owned here and
    // deleted after use.
    for (CObjPtCloud* loop : loops) {
        CloseBorderWithPatch(result, *loop, axis);
        delete loop;
    }
    return 0;
}
