#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/cast/CCastImproveModel.h"
#include "volume/booleans/CORVAOffsetParallel.h"
#include "volume/booleans/CORVAOffsetPolyline.h"

namespace {

// The crown cone: the cap's offset, the ring's point count and reach, the
// skirt's width in the border plane and its drop along -z.
constexpr float CapOffset = 0.25f;
constexpr int RingPoints = 100;
constexpr float RingReach = 2.5f;
constexpr float RingGridFactor = 3.0f;
constexpr float SkirtWidth = 7.0f;
constexpr float SkirtDrop = 16.0f;
// Further arguments of the cap's offset: no tilt limit, progress end, cut at
// the one boundary loop and collapse.
constexpr float OffsetTilt = -1.0f;
constexpr float OffsetProgressEnd = 0.75f;
// The vote rays.
constexpr float VoteDirections[3][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

// Inside when the inside votes are at least the outside votes: a ray that
// leaves through a triangle facing along it votes inside, one that misses
// or meets a triangle facing against it votes outside.
bool IsInsideCone(const CObjTriMesh& cone, const CORVAMeshGrid& grid, const CORVAPt& v)
{
    const float start[3] = {v.x, v.y, v.z};
    int inside = 0;
    for (const float* dir : VoteDirections) {
        int triangle = -1;
        float hit[3];
        grid.IntersectRay(start, dir, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        const CORVAMeshTri& tri = cone.m_vTriangles[static_cast<size_t>(triangle)];
        if (tri.nx * dir[0] + tri.ny * dir[1] + tri.nz * dir[2] >= 0.0f)
            ++inside;
    }
    return inside >= 3 - inside;
}

// The region growth of the cone's cap: a popped triangle joins the region
// (tag 0), and its edge neighbours outside the region that `accept` takes are
// stacked. Needs the mesh's edge tables.
template <class Accept>
void GrowRegion(CObjTriMesh& mesh, std::vector<int32_t>& stack, Accept accept)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    std::vector<CORVAMeshTri*> neighbours;
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        mesh.m_vTriangles[static_cast<size_t>(t)].tag = 0;
        neighbours.clear();
        edges->GetAdjacentTriangles(t, neighbours);
        for (CORVAMeshTri* other : neighbours)
            if (other && other->tag != 0 && accept(*other))
                stack.push_back(mesh.GetTriangleIndex(other));
    }
}

}   // namespace

void CCastImproveModel::GrowByNormalAngle(CObjTriMesh& mesh, std::vector<int32_t>& stack)
{
    const float limit = GetExtensionAngle();
    const float up[3] = {0.0f, 0.0f, 1.0f};
    GrowRegion(mesh, stack, [this, limit, &up](const CORVAMeshTri& other) {
        const float normal[3] = {other.nx, other.ny, other.nz};
        return m_MathCore.AngleBetweenVectors(up, normal) <= limit;
    });
}

void CCastImproveModel::GrowAlongRing(CObjTriMesh& mesh, CObjPtCloud& ring, std::vector<int32_t>& stack)
{
    const CORVACloudGrid* grid = ring.GetCloudGrid(RingGridFactor * ring.GetAveragePointDistance());
    GrowRegion(mesh, stack, [&mesh, grid](const CORVAMeshTri& other) {
        float centre[3];
        mesh.GetTriangleCenter(mesh.GetTriangleIndex(&other), centre);
        return grid->FindNearestPoint(centre[0], centre[1], centre[2], RingReach) != nullptr;
    });
}

int CCastImproveModel::BuildCrownCone(CObjTriMesh& region, const CORVAPt& position, CObjTriMesh& cone)
{
    if (region.GetNumTriangles() == 0)
        return Failure;
    for (CORVAMeshTri& tri : region.m_vTriangles)
        tri.tag = -1;
    // The seed: the vertex nearest to the position, the first of equal ones.
    int seed = -1;
    double best = 0.0;
    for (int i = 0; i < region.GetNumPoints(); ++i) {
        const CORVAPt& v = region.m_vPoints[static_cast<size_t>(i)];
        const double dx = static_cast<double>(v.x) - position.x, dy = static_cast<double>(v.y) - position.y,
                     dz = static_cast<double>(v.z) - position.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (seed < 0 || d2 < best) {
            seed = i;
            best = d2;
        }
    }
    region.EnsureMeshEdges();
    std::vector<CORVAMeshTri*> around;
    region.GetMeshEdges()->GetVertexTriangles(seed, around);
    std::vector<int32_t> stack;
    for (CORVAMeshTri* tri : around)
        stack.push_back(region.GetTriangleIndex(tri));
    GrowByNormalAngle(region, stack);
    CObjTriMesh cap;
    region.CopyWithoutDeletedTriangles(cap);

    // The ring: the cap's border, 100 points equally spaced.
    CORVAMeshFunc meshFunc;
    CObjPtCloud border, ring;
    if (meshFunc.GetLongestMeshBoundary(cap, border) != 0)
        return Failure;
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.ResampleClosedPolylineByCount(border, ring, RingPoints);
    ring.ComputeBoundingBox();
    ring.GetCloudGrid(RingGridFactor * ring.GetAveragePointDistance());
    for (int t = 0; t < region.GetNumTriangles(); ++t)
        if (region.m_vTriangles[static_cast<size_t>(t)].tag == 0)
            stack.push_back(t);
    GrowAlongRing(region, ring, stack);
    CObjTriMesh extended;
    region.CopyWithoutDeletedTriangles(extended);
    extended.ComputeBoundingBox();
    extended.UpdateNormals(false);
    const float edge = extended.GetAverageEdgeLength();

    cone.Clear();
    const std::vector<float> offsets(static_cast<size_t>(extended.GetNumPoints()), CapOffset);
    if (CORVAOffsetParallel().OffsetMesh(extended, cone, edge, offsets, OffsetTilt, OffsetProgressEnd, 1, 1) != 0)
        return Failure;

    // The skirt from the offset's border U out in its plane and down.
    CObjPtCloud upper, lower;
    if (meshFunc.GetLongestMeshBoundary(cone, upper) != 0)
        return Failure;
    upper.ComputeBoundingBox();
    const float spacing = upper.GetAveragePointDistance();
    std::vector<CObjPtCloud*> results;
    const int offset = CORVAOffsetPolyline().OffsetPlanarPolyline(upper, SkirtWidth, spacing, spacing, 1, results);
    const bool single = offset >= 0 && results.size() == 1;
    if (single)
        lower = *results.front();
    for (CObjPtCloud* cloud : results)
        delete cloud;
    if (!single)
        return Failure;
    for (CORVAPt& p : lower.m_vPoints) {
        p.z -= SkirtDrop;
        p.tag = -1;
    }
    for (CORVAPt& p : upper.m_vPoints)
        p.tag = cone.m_vTriangles[static_cast<size_t>(p.tag / 3)].Corner(p.tag % 3);

    CObjTriMesh band, refined;
    if (CORVAMeshingStructured().MeshBetweenPolylines(upper, lower, band, 1, 0) != 0)
        return Failure;
    if (CORVARefineMesh().RefineToEdgeLength(band, refined, edge, nullptr) != 0)
        return Failure;
    // The band's own vertices join the cone; its upper border vertices are
    // the cone's already.
    for (CORVAPt& p : refined.m_vPoints) {
        if (p.tag >= 0)
            continue;
        p.tag = cone.GetNumPoints();
        cone.m_vPoints.push_back(p);
    }
    for (const CORVAMeshTri& tri : refined.m_vTriangles) {
        CORVAMeshTri joined(refined.m_vPoints[static_cast<size_t>(tri.i0)].tag,
                            refined.m_vPoints[static_cast<size_t>(tri.i1)].tag,
                            refined.m_vPoints[static_cast<size_t>(tri.i2)].tag);
        cone.m_vTriangles.push_back(joined);
    }
    cone.RebuildMeshEdges();
    cone.ComputeBoundingBox();
    cone.UpdateNormals(false);
    return Success;
}

int CCastImproveModel::SelectInsideCone(CObjTriMesh& region, CObjTriMesh& cone, CObjTriMesh& out)
{
    const CORVAMeshGrid* grid = cone.GetMeshGrid(cone.GetAverageEdgeLength());
    const int n = region.GetNumPoints();
    // Each vertex writes only its own tag; the grid's ray walk only reads.
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        CORVAPt& v = region.m_vPoints[static_cast<size_t>(i)];
        v.tag = IsInsideCone(cone, *grid, v) ? -1 : 0;
    }
    for (CORVAMeshTri& tri : region.m_vTriangles) {
        const bool outside = region.m_vPoints[static_cast<size_t>(tri.i0)].tag >= 0 &&
                             region.m_vPoints[static_cast<size_t>(tri.i1)].tag >= 0 &&
                             region.m_vPoints[static_cast<size_t>(tri.i2)].tag >= 0;
        tri.tag = outside ? -1 : 0;
    }
    region.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    out.UpdateNormals(false);
    for (CORVAPt& v : out.m_vPoints)
        v.tag = 0;
    return Success;
}

int CCastImproveModel::SegmentCrownAtPosition(CObjTriMesh& model, const CORVAPt& position, CObjTriMesh& out)
{
    CObjPtCloud axis;
    axis.m_vPoints.push_back(position);
    CObjTriMesh region;
    CutAlongAxes(model, axis, SegmentHalfLength, region);
    if (region.GetNumTriangles() == 0)
        return Failure;
    region.UpdateNormals(false);
    CObjTriMesh cone;
    if (BuildCrownCone(region, position, cone) != Success)
        return Failure;

    SelectInsideCone(region, cone, out);
    out.m_bVertexColors = model.m_bVertexColors;
    return Success;
}
