// Boundary loops for callers that do not handle the boundary finder
// themselves, and the closing of the tiny holes of three and four edges that
// imports and Booleans leave behind.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::mesh::EnsureAdjacency;

namespace {

// The mesh vertex of a loop point: the start of the open edge its tag names;
// -1 when the tag is no edge code of the mesh or names a corner outside its points.
int32_t LoopVertex(const CObjTriMesh& mesh, const CORVAPt& point)
{
    const int64_t code = point.tag;
    if (code < 0 || code >= 3 * static_cast<int64_t>(mesh.m_vTriangles.size()))
        return -1;
    const int32_t v = mesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(static_cast<int>(code % 3));
    return v >= 0 && v < mesh.GetNumPoints() ? v : -1;
}

// The end vertex of the open edge a loop point's tag names (tag checked by LoopVertex).
int32_t LoopEdgeEnd(const CObjTriMesh& mesh, const CORVAPt& point)
{
    return mesh.m_vTriangles[static_cast<size_t>(point.tag / 3)].Corner((point.tag % 3 + 1) % 3);
}

// The loop's vertices into out; false when the loop has not `count` points or
// a tag does not fit the mesh.
bool LoopVertices(const CObjTriMesh& mesh, const CObjPtCloud& loop, int count, int32_t* out)
{
    if (loop.GetNumPoints() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        out[i] = LoopVertex(mesh, loop.m_vPoints[static_cast<size_t>(i)]);
        if (out[i] < 0)
            return false;
    }
    return true;
}

// A boundary finder that reports to the owner's monitor, document and application.
class BoundaryFinder : public CORVAMeshBoundaries {
public:
    explicit BoundaryFinder(const CORVABase& owner) { CORVABase::operator=(owner); }
};

float SquaredDistance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

int CORVAMeshFunc::GetMeshBoundaries(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& outClouds, int maxPoints)
{
    BoundaryFinder boundaries(*this);
    return boundaries.GetBoundaryClouds(mesh, outClouds, maxPoints);
}

int CORVAMeshFunc::GetLongestMeshBoundary(CObjTriMesh& mesh, CObjPtCloud& outCloud)
{
    BoundaryFinder boundaries(*this);
    return boundaries.GetLongestBoundary(mesh, outCloud);
}

int CORVAMeshFunc::CountSharedHoleTriangles(CObjTriMesh& mesh, const CObjPtCloud& loop, std::vector<int32_t>& triangles)
{
    const size_t n = loop.m_vPoints.size();
    triangles.assign(n, -1);
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t u = LoopVertex(mesh, loop.m_vPoints[i]);
        const int32_t w = LoopVertex(mesh, loop.m_vPoints[(i + 1) % n]);
        if (u < 0 || w < 0)
            continue;
        int32_t codes[2];
        if (edges->GetEdgeTriangles(u, w, codes) > 0)
            triangles[i] = codes[0] / 3;
    }
    int shared = 0;
    for (size_t j = 0; j < n; ++j)
        for (size_t k = j + 1; k < n; ++k)
            if (triangles[j] >= 0 && triangles[j] == triangles[k])
                ++shared;
    return shared;
}

int CORVAMeshFunc::CloseThreeSidedHole(CObjTriMesh& mesh, const CObjPtCloud& loop,
                                       std::vector<CORVAMeshTri>& newTriangles)
{
    int32_t v[3];
    if (!LoopVertices(mesh, loop, 3, v))
        return -1;
    // The loop runs along its open edges as their triangles run them; the new
    // triangle must run each of them the other way.
    if (v[1] == LoopEdgeEnd(mesh, loop.m_vPoints[0]))
        std::swap(v[0], v[1]);
    CORVAMeshTri tri(v[0], v[1], v[2]);
    mesh.ComputeNormalOfPoints(mesh.m_vPoints[v[0]], mesh.m_vPoints[v[1]], mesh.m_vPoints[v[2]], &tri.nx);
    newTriangles.push_back(tri);
    return 0;
}

int CORVAMeshFunc::CloseFourSidedHole(CObjTriMesh& mesh, const CObjPtCloud& loop,
                                      std::vector<CORVAMeshTri>& newTriangles)
{
    const int s = ChooseFourSidedHoleDiagonal(mesh, loop);
    if (s < 0)
        return -1;
    // Each half as a three-sided hole: its first two points are neighbours
    // along the loop, and the diagonal closes it.
    for (const int first : {s, s + 2}) {
        CObjPtCloud half;
        for (int j = 0; j < 3; ++j)
            half.m_vPoints.push_back(loop.m_vPoints[static_cast<size_t>((first + j) % 4)]);
        CloseThreeSidedHole(mesh, half, newTriangles);
    }
    return 0;
}

int CORVAMeshFunc::ChooseFourSidedHoleDiagonal(CObjTriMesh& mesh, const CObjPtCloud& loop)
{
    int32_t c[4];
    if (!LoopVertices(mesh, loop, 4, c))
        return -1;
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return -1;
    // A diagonal with two triangles already would become an edge of four.
    int32_t codes[2];
    if (edges->GetEdgeTriangles(c[0], c[2], codes) == 2)
        return 1;
    if (edges->GetEdgeTriangles(c[1], c[3], codes) == 2)
        return 0;
    const auto& p = mesh.m_vPoints;
    return SquaredDistance(p[c[1]], p[c[3]]) > SquaredDistance(p[c[0]], p[c[2]]) ? 0 : 1;
}

bool CORVAMeshFunc::GetSharedEdgeValue(CObjTriMesh& mesh, int t, int k, const std::vector<int32_t>& edgeTable,
                                       int32_t& outValue)
{
    if (t < 0 || t >= mesh.GetNumTriangles() || k < 0 || k > 2)
        return false;
    const CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return false;
    const int32_t q = edges->GetNeighbourIndex(t, k);
    if (q < 0 || q > t)
        return false;
    // The edge ends at e in t; in q it starts there.
    const int32_t e = mesh.m_vTriangles[static_cast<size_t>(t)].Corner((k + 1) % 3);
    const int slot = mesh.m_vTriangles[static_cast<size_t>(q)].CornerSlot(e);
    const size_t entry = 3 * static_cast<size_t>(q) + static_cast<size_t>(slot);
    if (slot < 0 || entry >= edgeTable.size())
        return false;
    outValue = edgeTable[entry];
    return true;
}

void CORVAMeshFunc::SegmentPlanePoint(const float* start, const float* end, const float* planePoint,
                                      const float* planeNormal, float* outPoint) const
{
    if (!m_pMathCore->IntersectSegmentPlane(start, end, planePoint, planeNormal, outPoint)) {
        outPoint[0] = start[0];
        outPoint[1] = start[1];
        outPoint[2] = start[2];
    }
}

void CORVAMeshFunc::GetMeshBoundariesCommand(const std::vector<CORVAObject*>& objects)
{
    BoundaryFinder boundaries(*this);
    boundaries.GetMeshBoundariesCommand(objects, CORVAMeshBoundaries::BoundaryCurves::Loops);
}

// ---- small holes --------------------------------------------------------------------------

void CORVAMeshFunc::FillSmallHoles(CObjTriMesh& mesh)
{
    if (mesh.GetNumTriangles() == 3)
        return;
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    {
        std::vector<CObjPtCloud*> found;
        BoundaryFinder boundaries(*this);
        boundaries.GetBoundaryClouds(mesh, found, 4);
        for (CObjPtCloud* loop : found)
            loops.emplace_back(loop);
    }

    // Rims whose edges share triangles are not holes but the border of a
    // lone triangle (3 shared pairs) or of two triangles forming a quad (2).
    std::vector<int32_t> triangles;
    std::vector<int> sides(loops.size(), 0);
    int closedThree = 0, closedFour = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        const int n = loops[i]->GetNumPoints();
        const int shared = CountSharedHoleTriangles(mesh, *loops[i], triangles);
        if ((n == 3 && shared < 3) || (n == 4 && shared <= 1)) {
            sides[i] = n;
            ++(n == 3 ? closedThree : closedFour);
        }
    }
    if (closedThree + closedFour == 0)
        return;

    std::vector<CORVAMeshTri> added;
    added.reserve(static_cast<size_t>(closedThree + 2 * closedFour));
    for (size_t i = 0; i < loops.size(); ++i) {
        if (sides[i] == 3)
            CloseThreeSidedHole(mesh, *loops[i], added);
        else if (sides[i] == 4)
            CloseFourSidedHole(mesh, *loops[i], added);
    }
    mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), added.begin(), added.end());
    if (m_pMonitor)
        m_pMonitor
            ->LogFormat("all holes: %d, closed 3-sided holes: %d, closed 4-sided holes: %d, remaining holes: %d\n",
                        static_cast<int>(loops.size()), closedThree, closedFour,
                        static_cast<int>(loops.size()) - closedThree - closedFour);
    // The triangle vector has changed: both derived structures are stale.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
}

void CORVAMeshFunc::FillSmallHolesCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Fill Small Holes", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const ObjectCommand command{.undoLabel = "Fill Small Holes",
                                .statusText = "Filling small holes...",
                                .resultStatus = "Filled",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [this](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>(mesh);
        FillSmallHoles(*result);
        result->SetDisplayMode(mesh.GetDisplayMode());
        return result;
    });
}
