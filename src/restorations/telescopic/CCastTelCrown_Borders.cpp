// Bands and skirts grown at the border of open crown meshes. Every band is
// meshed between the mesh's own border loop, whose points name the mesh
// vertices in their tags, and a new line whose points carry -1, so that the
// band is sewn on through the existing border vertices without welding.

#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAMathCore.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "tray/core/CORVAUndercuts.h"
#include "volume/booleans/CORVAOffsetPolyline.h"

namespace {

// Planar offset of the seam curve and of the base extension's foot (mm).
constexpr float SeamOffset = 0.01f;
constexpr float BaseFootOffset = 0.1f;
// The skirt's inward pull along the border normals and its drop (mm).
constexpr float SkirtPull = 0.05f;
constexpr float SkirtDrop = 0.5f;
constexpr float BaseDrop = 1.5f;
constexpr float InsertionSpacing = 0.3f;
// Fewer points than this on the traced line of a band towards a border
// mean that the trace did not go round.
constexpr int MinTracedPoints = 30;

// Each loop point's tag 3 x triangle + corner becomes the vertex at that
// corner. -1 when a tag names no corner of the mesh.
int LoopToVertexIndices(const CObjTriMesh& mesh, CObjPtCloud& loop)
{
    const int64_t corners = 3 * static_cast<int64_t>(mesh.GetNumTriangles());
    for (CORVAPt& p : loop.m_vPoints) {
        if (p.tag < 0 || p.tag >= corners)
            return -1;
        p.tag = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)].Corner(p.tag % 3);
    }
    return 0;
}

void ClearTags(CObjPtCloud& line)
{
    for (CORVAPt& p : line.m_vPoints)
        p.tag = -1;
}

// Sews the band onto the mesh: band vertices with a tag of 0 or more are the
// mesh's vertices of that index, the others are new. The band's tags end as
// mesh indices.
void AttachBand(CObjTriMesh& mesh, CObjTriMesh& band)
{
    for (CORVAPt& v : band.m_vPoints) {
        if (v.tag >= 0)
            continue;
        v.tag = mesh.GetNumPoints();
        mesh.m_vPoints.push_back(v);
    }
    mesh.m_vTriangles.reserve(mesh.m_vTriangles.size() + band.m_vTriangles.size());
    for (const CORVAMeshTri& t : band.m_vTriangles) {
        const auto index = [&band](int32_t corner) { return band.m_vPoints[static_cast<size_t>(corner)].tag; };
        mesh.m_vTriangles.emplace_back(index(t.i0), index(t.i1), index(t.i2));
    }
    // Direct edits leave the grid, the centre and the edge length stale.
    mesh.DeleteMeshGrid();
    mesh.m_bCenterValid = 0;
    mesh.ComputeAverageEdgeLength();
    mesh.RebuildMeshEdges();
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
}

// The band between the mesh's border (vertex indices in its tags) and the
// outer line (tags -1), refined to `edge` when that is above 0. 0 or -1.
int MeshBand(CObjPtCloud& border, CObjPtCloud& outer, float edge, CObjTriMesh& band)
{
    band.Clear();
    if (CORVAMeshingStructured().MeshBetweenPolylines(border, outer, band, 1, 0) != 0)
        return -1;
    if (edge <= 0.0f)
        return 0;
    CObjTriMesh refined;
    if (CORVARefineMesh().RefineToEdgeLength(band, refined, edge, nullptr) != 0)
        return -1;
    band = refined;
    return 0;
}

// The single polyline of the planar offset, or -1 when the offset gives
// none or several; every result is freed.
int OffsetToSingleLine(const CObjPtCloud& line, float offset, float spacing, CObjPtCloud& out)
{
    std::vector<CObjPtCloud*> results;
    const int status = CORVAOffsetPolyline().OffsetPlanarPolyline(line, offset, spacing, spacing, 1, results);
    std::vector<std::unique_ptr<CObjPtCloud>> owned(results.begin(), results.end());
    if (status != 0 || owned.size() != 1 || !owned.front())
        return -1;
    out = *owned.front();
    return 0;
}

// A loop that winds the other way round the insertion axis than the
// reference is reversed, so that a band between the two does not twist.
void FollowWinding(const CObjPtCloud& reference, CObjPtCloud& loop)
{
    CORVAPtCloudFunc func;
    if (func.IsCounterClockwiseByArea(reference) != func.IsCounterClockwiseByArea(loop))
        loop.ReverseOrder();
}

}   // namespace

int CCastTelCrown::ExtendToOffsetCurve(const CObjTriMesh& source, const CObjPtCloud& curve, CObjTriMesh& result)
{
    result = source;
    CObjPtCloud border;
    CORVAMeshFunc meshFunc;
    // Without a border the band cannot be meshed.
    if (meshFunc.GetLongestMeshBoundary(result, border) != 0 || LoopToVertexIndices(result, border) != 0)
        return -1;
    CObjPtCloud line = curve;
    CObjPtCloud seam;
    if (OffsetToSingleLine(line, SeamOffset, line.GetAveragePointDistance(), seam) != 0)
        return -1;
    ClearTags(seam);
    // A curve drawn the other way round would twist the band across itself.
    FollowWinding(border, seam);
    m_SeamLine = seam;
    CObjTriMesh band;
    // The mesher turns the lines' normals into tangents: it gets a copy of
    // the seam line.
    if (MeshBand(border, seam, 0.0f, band) != 0)
        return -1;
    AttachBand(result, band);
    m_InnerPoints.Clear();
    CORVAEditFunc().CopyMeshPointsToCloud(result, m_InnerPoints);
    return 0;
}

int CCastTelCrown::AddBandTowardsBorder(CObjTriMesh& mesh, CObjTriMesh& other)
{
    CORVAMeshFunc meshFunc;
    CObjPtCloud border, target;
    if (meshFunc.GetLongestMeshBoundary(mesh, border) != 0 || meshFunc.GetLongestMeshBoundary(other, target) != 0)
        return -1;
    const float edge = other.GetAverageEdgeLength();
    // The surface between the two borders, on which the new band's outer
    // line is traced one edge length away from the mesh.
    CObjPtCloud from = border;
    FollowWinding(border, target);
    CObjTriMesh bridge;
    if (MeshBand(from, target, edge, bridge) != 0)
        return -1;
    CObjTriMesh smoothed;
    CORVASmoother().SmoothMeshOnSurface(bridge, smoothed, 1, nullptr);
    CObjPtCloud traced;
    if (meshFunc.OffsetPolylineOnMesh(border, 0, smoothed, edge, traced) != 0 ||
        traced.GetNumPoints() < MinTracedPoints)
        return -1;
    CObjPtCloud outer;
    CORVAPtCloudFunc().ResampleClosedPolylineByCount(traced, outer, border.GetNumPoints());
    FollowWinding(border, outer);
    if (LoopToVertexIndices(mesh, border) != 0)
        return -1;
    ClearTags(outer);
    if (MeshBand(border, outer, 0.0f, smoothed) != 0)
        return -1;
    AttachBand(mesh, smoothed);
    return 0;
}

int CCastTelCrown::AddBorderSkirt(const CObjTriMesh& source, CObjTriMesh& result)
{
    result = source;
    // The source's edge length, before the border moves.
    const float edge = result.GetAverageEdgeLength();
    CObjPtCloud border;
    CORVAMeshFunc meshFunc;
    if (meshFunc.GetLongestMeshBoundary(result, border) != 0)
        return -1;
    CORVASmoother smoother;
    smoother.SmoothPolylineNormals(border, 0, 2, 1, border, 1, -1.0f);
    smoother.SmoothPolylineNormals(border, 1, 5, 1, border, 10, -1.0f);
    if (LoopToVertexIndices(result, border) != 0)
        return -1;
    CObjPtCloud foot;
    foot.ReservePoints(border.GetNumPoints());
    for (CORVAPt& p : border.m_vPoints) {
        p.x -= SkirtPull * p.nx;
        p.y -= SkirtPull * p.ny;
        p.z -= SkirtPull * p.nz;
        CORVAPt& vertex = result.m_vPoints[static_cast<size_t>(p.tag)];
        vertex.x = p.x;
        vertex.y = p.y;
        vertex.z = p.z;
        CORVAPt lowered = p;
        lowered.z -= SkirtDrop;
        lowered.tag = -1;
        foot.AddPoint(lowered);
    }
    CObjTriMesh band;
    if (MeshBand(border, foot, edge, band) != 0) {
        result.DeleteMeshGrid();
        result.m_bCenterValid = 0;
        result.ComputeBoundingBox();
        return -1;
    }
    AttachBand(result, band);
    return 0;
}

void CCastTelCrown::AddBaseExtension(const CObjTriMesh& source, CObjTriMesh& result)
{
    CObjTriMesh turned = source;
    float direction[3] = {0.0f, 0.0f, 1.0f};
    CORVAUndercuts().FindOptimalDirection(turned, InsertionSpacing, 1, direction);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float centre[3];
    turned.GetCenter(centre);
    float R[9], t[3];
    CORVAMathCore().ComputeAlignmentTransform(centre, centre, direction, up, R, t, false);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(turned, result, R, t);
    result.ComputeBoundingBox();

    CObjPtCloud border;
    if (meshFunc.GetLongestMeshBoundary(result, border) == 0) {
        CObjPtCloud foot = border;
        for (CORVAPt& p : foot.m_vPoints)
            p.z -= BaseDrop;
        CObjPtCloud widened;
        if (OffsetToSingleLine(foot, BaseFootOffset, border.GetAveragePointDistance(), widened) == 0)
            foot = widened;
        ClearTags(foot);
        CObjTriMesh band;
        if (LoopToVertexIndices(result, border) == 0 &&
            MeshBand(border, foot, result.GetAverageEdgeLength(), band) == 0)
            AttachBand(result, band);
    }
    meshFunc.TransformInverse(result, result, R, t);
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    result.UpdateNormals(false);
}
