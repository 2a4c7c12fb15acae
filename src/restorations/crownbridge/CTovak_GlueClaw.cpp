/*
 * Extends a connector mesh beyond its two end rings and sinks ring points into a neighbouring
 * element. The connector work relies on the vertex layout of shape meshes, P rings of M points
 * stored one after the other, which ConnectorGrid checks and ExtendedCloud pads with copies of the
 * end rings. BuildClawRing moves those copies below the element's surface, CloseConnectorEnds
 * moves them outward into caps, and both then mesh the whole cloud anew. WriteClawRings places
 * points in the same way, but starts from the mesh's boundary loops and writes them to files.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// One ring vertex with no element triangle within this distance makes the whole claw operation
// fail.
constexpr float FootSearchRadius = 2.0f;
// Depth below the element's surface of a claw point placed from outside,
// and the further step of one that already lies deeper than that.
constexpr float ClawDepth = 0.1f;
constexpr float ClawStep = 0.01f;

// The element's grid and adjacency for the foot-point searches.
CORVAMeshGrid* PrepareElement(CObjTriMesh& element)
{
    const float edge = element.GetAverageEdgeLength();
    CORVAMeshGrid* grid = element.GetMeshGrid(3.0f * edge);
    element.EnsureMeshEdges();
    return grid;
}

// Moves point (a copy of the ring vertex at `from`) just below the element's
// surface; false when no element triangle lies within the search radius.
bool PlaceClawPoint(CORVAMathCore& math, const CObjTriMesh& element, const CORVAMeshGrid& grid, const float* from,
                    CORVAPt& point)
{
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = grid.FindNearestTriangle(from, FootSearchRadius, s, t, distance, location, true);
    if (!tri)
        return false;
    const float n[3] = {tri->nx, tri->ny, tri->nz};
    // A negative distance means the vertex is already beneath the surface. At 0.3 or -0.05 the
    // claw point goes 0.1 below the foot point; at -0.4 the vertex itself moves 0.01 further in,
    // since going back to 0.1 would pull it outward. Both depths presume a normal of unit length.
    if (distance >= 0.0f || -distance < ClawDepth) {
        float foot[3];
        math.PointFromBarycentric(&element.m_vPoints[tri->i0].x, &element.m_vPoints[tri->i1].x,
                                  &element.m_vPoints[tri->i2].x, s, t, foot);
        point.x = foot[0] - ClawDepth * n[0];
        point.y = foot[1] - ClawDepth * n[1];
        point.z = foot[2] - ClawDepth * n[2];
    } else {
        point.x = from[0] - ClawStep * n[0];
        point.y = from[1] - ClawStep * n[1];
        point.z = from[2] - ClawStep * n[2];
    }
    return true;
}

// M and P of a connector shape mesh, false (logged) for any other mesh.
bool ConnectorGrid(CORVAMonitor* monitor, const CObjTriMesh& connector, int& M, int& P)
{
    M = CTovak_Tools::GetMeridianCount(connector);
    P = CTovak_Tools::GetRingCount(connector);
    // Equality with the vertex count is what lets the callers address meridian m of ring r as r *
    // M + m. A mesh that has gained or lost vertices since its raster was set is turned away here.
    if (M < 1 || P < 1 || static_cast<int64_t>(M) * P != connector.GetNumPoints()) {
        if (monitor)
            monitor->Log("Adding claw ring failed: wrong type\n");
        return false;
    }
    return true;
}

// The new shape cloud: `copies` copies of ring 0, the connector's rings, as
// many copies of its last ring.
void ExtendedCloud(const CObjTriMesh& connector, int M, int P, int copies, CObjPtCloud& cloud)
{
    // Original ring r ends up at ring r + copies. With M 24, P 10 and one copy the cloud has 12
    // rings and 288 points, and the raster set at the end must match that.
    std::vector<CORVAPt>& points = cloud.m_vPoints;
    points.reserve(static_cast<size_t>(M) * (P + 2 * copies));
    for (int c = 0; c < copies; ++c)
        points.insert(points.end(), connector.m_vPoints.begin(), connector.m_vPoints.begin() + M);
    points.insert(points.end(), connector.m_vPoints.begin(), connector.m_vPoints.end());
    for (int c = 0; c < copies; ++c)
        points.insert(points.end(), connector.m_vPoints.end() - M, connector.m_vPoints.end());
    CTovak_Tools::SetShapeRaster(cloud, M, P + 2 * copies);
}

}   // namespace

// The connector's own rings keep their positions; just the added first and last ring are moved.
// Both are placed against the same element, so both ends must lie within the search radius of it.
int CTovak_GlueTool::BuildClawRing(CObjTriMesh& connector, CObjTriMesh& element, CObjTriMesh& result)
{
    int M = 0, P = 0;
    if (!ConnectorGrid(m_pMonitor, connector, M, P))
        return -1;
    CObjPtCloud cloud;
    ExtendedCloud(connector, M, P, 1, cloud);
    const CORVAMeshGrid* grid = PrepareElement(element);
    if (!grid)
        return -1;
    // The added last ring is ring P + 1 of the extended cloud, while its source is ring P - 1 of
    // the connector. With M 24 and P 10 they start at 264 and 216. The first M passes of the loop
    // handle the front ring, the other M the back ring.
    const int lastClaw = (P + 1) * M;
    for (int i = 0; i < 2 * M; ++i) {
        const int target = i < M ? i : lastClaw + (i - M);
        const int source = i < M ? i : (P - 1) * M + (i - M);
        if (!PlaceClawPoint(m_MathCore, element, *grid, &connector.m_vPoints[source].x, cloud.m_vPoints[target])) {
            if (m_pMonitor)
                m_pMonitor->Log("Adding claw ring failed: no foot point\n");
            return -1;
        }
    }
    cloud.ComputeBoundingBox();
    CTovak_Tools tools;
    return tools.MeshConnector(cloud, result);
}

// Adds two rings at each end: the end ring shifted outward, and beyond it a ring whose M points
// all coincide on the fitted plane. The result is meshed as a pontic instead of a connector.
int CTovak_GlueTool::CloseConnectorEnds(CObjTriMesh& connector, CObjTriMesh& result)
{
    int M = 0, P = 0;
    if (!ConnectorGrid(m_pMonitor, connector, M, P))
        return -1;
    CObjPtCloud cloud;
    ExtendedCloud(connector, M, P, 2, cloud);

    float cF[3], nF[3], cL[3], nL[3];
    {
        std::vector<CORVAPt*> first, last;
        for (int m = 0; m < M; ++m) {
            first.push_back(&connector.m_vPoints[m]);
            last.push_back(&connector.m_vPoints[(P - 1) * M + m]);
        }
        CCalcFitPlane fit;
        if (fit.FitPlaneToPointList(first, cF, nF) != 0 || fit.FitPlaneToPointList(last, cL, nL) != 0)
            return -1;
    }
    // A fitted normal may point either way, so the directions from first to last ring decide its
    // sign: nF has to point against them and nL along them, outward at both ends. For a connector
    // along +x with nF = (1, 0, 0) and M 24, sumF is -24 and nF is flipped.
    double sumF = 0.0, sumL = 0.0;
    for (int m = 0; m < M; ++m) {
        const CORVAPt& a = connector.m_vPoints[m];
        const CORVAPt& b = connector.m_vPoints[(P - 1) * M + m];
        float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        m_MathCore.Normalize(d[0], d[1], d[2]);
        sumF -= nF[0] * d[0] + nF[1] * d[1] + nF[2] * d[2];
        sumL += nL[0] * d[0] + nL[1] * d[1] + nL[2] * d[2];
    }
    if (sumF < 0.0)
        for (float& v : nF)
            v = -v;
    if (sumL < 0.0)
        for (float& v : nL)
            v = -v;
    // Tied to the mesh's own resolution: an average edge of 0.2 gives an offset of 0.4.
    const float t = 2.0f * connector.GetAverageEdgeLength();
    std::vector<CORVAPt>& pts = cloud.m_vPoints;
    // Rings 0 and P + 3 are the collapsed ones, 1 and P + 2 the shifted ones, and 2 to P + 1 stay
    // as they were. Collapsed point and shifted ring move by the same t, so the cap is flat when
    // the end ring is planar.
    for (int i = 0; i < M; ++i) {
        CORVAPt& apexF = pts[i];
        apexF.x = cF[0] + t * nF[0];
        apexF.y = cF[1] + t * nF[1];
        apexF.z = cF[2] + t * nF[2];
        CORVAPt& ringF = pts[M + i];
        ringF.x += t * nF[0];
        ringF.y += t * nF[1];
        ringF.z += t * nF[2];
        CORVAPt& ringL = pts[(P + 2) * M + i];
        ringL.x += t * nL[0];
        ringL.y += t * nL[1];
        ringL.z += t * nL[2];
        CORVAPt& apexL = pts[(P + 3) * M + i];
        apexL.x = cL[0] + t * nL[0];
        apexL.y = cL[1] + t * nL[1];
        apexL.z = cL[2] + t * nL[2];
    }
    cloud.ComputeBoundingBox();
    result.Clear();
    CTovak_Tools tools;
    CObjPtCloud border;
    return tools.MeshPontic(cloud, result, border);
}

// Writes one file per boundary loop, numbered from ClawRing0.xyz. Files already written stay when
// a later loop fails, and a mesh without boundary loops writes none and returns 0.
int CTovak_GlueTool::WriteClawRings(CObjTriMesh& connector, CObjTriMesh& element, const std::string& folder)
{
    connector.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc meshFunc;
    if (meshFunc.GetMeshBoundaries(connector, loops, 0) < 0)
        return -1;
    // The loops arrive as raw pointers; taking them over here frees them on the early returns
    // below as well.
    std::vector<std::unique_ptr<CObjPtCloud>> owned;
    for (CObjPtCloud* loop : loops)
        owned.emplace_back(loop);
    const CORVAMeshGrid* grid = PrepareElement(element);
    if (!grid)
        return -1;
    CObjPtCloud ring;
    for (size_t k = 0; k < owned.size(); ++k) {
        for (const CORVAPt& source : owned[k]->m_vPoints) {
            CORVAPt point = source;
            if (!PlaceClawPoint(m_MathCore, element, *grid, &source.x, point)) {
                if (m_pMonitor)
                    m_pMonitor->Log("Adding claw ring failed: no foot point\n");
                return -1;
            }
            ring.AddPoint(point);
        }
        char name[32];
        std::snprintf(name, sizeof(name), "ClawRing%d.xyz", static_cast<int>(k));
        if (!ring.WriteXYZ((std::filesystem::path(folder) / name).string()))
            return -1;
        // The same cloud serves each loop, so without this the next file would repeat the points
        // of the previous ones.
        ring.Clear();
    }
    return 0;
}
