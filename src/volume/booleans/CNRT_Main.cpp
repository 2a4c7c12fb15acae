// The clipping of CNRT_Main: a mesh cut along a closed curve into its two
// sides, and the peeling of thin border triangles. The offset chain is in
// CNRT_Main_Offset.cpp, the two commands in CNRT_Main_Commands.cpp.

#include "volume/booleans/CNRT_Main.h"
#include "core/CORVAString.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "volume/booleans/CNRT_MainSupport.h"

namespace {

// Curve points snap to mesh vertices within this distance (mm).
constexpr float SnapDistance = 0.1f;
// The thin-triangle peeling of both clip results.
constexpr float ThinHeight = 0.02f;
// A wave goes at most one triangle deeper, so this also limits how far the peeling can eat into a
// part.
constexpr int32_t ThinWaves = 20;

using orvena::volume::nrt::LogLine;
using orvena::volume::nrt::MeshArea;

// Marks the edge a-b in the slots (triangle x 3 + side) of both triangles that share it.
// FloodFillComponent tests only the slot of the triangle it is leaving, so an edge marked on one
// side could still be crossed from the other.
void FlagEdge(CORVAMeshEdges& edges, int32_t a, int32_t b, std::vector<uint8_t>& blocked)
{
    int32_t slots[2] = {-1, -1};
    const int count = edges.GetEdgeTriangles(a, b, slots);
    for (int k = 0; k < count && k < 2; ++k)
        if (slots[k] >= 0)
            blocked[static_cast<size_t>(slots[k])] = 1;
}

}   // namespace

CNRT_Main::CNRT_Main() {}

CNRT_Main::~CNRT_Main() {}

// ---- clip mesh ---------------------------------------------------------------------------------

int CNRT_Main::ClipMesh(CObjPtCloud& curve, CObjTriMesh& source, CObjTriMesh& inner, CObjTriMesh& outer)
{
    const int nTriangles = source.GetNumTriangles();
    const int nPoints = source.GetNumPoints();
    if (nTriangles == 0 || curve.GetNumPoints() == 0)
        return -1;

    // 1-2: the loop of source vertices the curve runs through.
    CObjPtCloud vertices;
    // The search runs on a copy of the vertices, and the position of a hit in the copy is used as
    // the source vertex index. The copy therefore has to keep the vertex order.
    CORVAEditFunc().CopyMeshPointsToCloud(source, vertices);
    const float spacing = vertices.GetAveragePointDistance();
    // Cells are three average point distances wide; without a usable average, 3 x 0.1 = 0.3 mm.
    CORVACloudGrid* grid = vertices.GetCloudGrid(3.0f * (spacing > 0.0f ? spacing : SnapDistance));
    if (!grid)
        return -1;
    std::vector<int32_t> loop;
    loop.reserve(curve.m_vPoints.size());
    for (const CORVAPt& p : curve.m_vPoints) {
        const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, SnapDistance);
        if (!nearest)
            return -1;
        const auto index = static_cast<int32_t>(nearest - vertices.m_vPoints.data());
        // Several curve points may snap to one vertex; repeats in a row would give edges of no
        // length.
        if (loop.empty() || loop.back() != index)
            loop.push_back(index);
    }

    // 3-5: flag the edge slots the loop runs along; vertices that are no
    // mesh neighbours are joined by a shortest vertex path.
    source.EnsureMeshEdges();
    CORVAMeshEdges& edges = *source.GetMeshEdges();
    std::vector<uint8_t> blocked(3 * static_cast<size_t>(nTriangles), 0);
    std::unique_ptr<orvena::mesh::IVertexPathFinder> finder;
    bool finderReady = false;
    std::vector<CORVAMeshTri*> around;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t a = loop[i];
        // The modulo closes the loop from the last vertex to the first. If the curve repeats its
        // start point at the end, both indices are equal and the step is skipped.
        const int32_t b = loop[(i + 1) % n];
        if (a == b)
            continue;
        int32_t slots[2] = {-1, -1};
        if (edges.GetEdgeTriangles(a, b, slots) > 0) {
            FlagEdge(edges, a, b, blocked);
            continue;
        }
        // The path search wants a triangle along with each end point; the first one around the
        // vertex serves.
        around.clear();
        if (edges.GetVertexTriangles(a, around) == 0)
            return -1;
        const int ta = source.GetTriangleIndex(around[0]);
        around.clear();
        if (edges.GetVertexTriangles(b, around) == 0)
            return -1;
        const int tb = source.GetTriangleIndex(around[0]);
        // The finder is created at the first gap only. finderReady is set even when none is
        // available, so the message is logged once and not for each gap.
        if (!finderReady) {
            finderReady = true;
            finder = orvena::mesh::CreateVertexPathFinder();
            if (finder) {
                finder->Initialize(source, 0, false);
                finder->SelectCurvatureSign(0);
            } else {
                LogLine(m_pMonitor, "No vertex path search installed: the cut keeps its gaps\n");
            }
        }
        if (!finder)
            continue;
        finder->ResetSearch();
        CObjPtCloud path;
        const CORVAPt& pa = source.m_vPoints[static_cast<size_t>(a)];
        const CORVAPt& pb = source.m_vPoints[static_cast<size_t>(b)];
        // A failed search, or a path without an intermediate point, leaves this gap unflagged and
        // the clipping goes on; the flood fill can pass through there.
        if (finder->FindPath(ta, &pa.x, tb, &pb.x, path, false) != 0 || path.GetNumPoints() < 3)
            continue;
        const int m = path.GetNumPoints();
        for (int k = 0; k + 1 < m; ++k) {
            // The path's ends are replaced by the known loop vertices a and b; the points between
            // carry their vertex index in tag. Pairs with an index outside the mesh are skipped.
            const int32_t u = k == 0 ? a : path.m_vPoints[static_cast<size_t>(k)].tag;
            const int32_t v = k + 1 == m - 1 ? b : path.m_vPoints[static_cast<size_t>(k) + 1].tag;
            if (u < 0 || v < 0 || u >= nPoints || v >= nPoints || u == v)
                continue;
            FlagEdge(edges, u, v, blocked);
        }
    }

    // 6-7: the first two parts in triangle order.
    for (CORVAMeshTri& t : source.m_vTriangles)
        t.tag = 0;
    // Identity table: entry v is v, for the extraction of both parts.
    std::vector<int32_t> tagTable(static_cast<size_t>(nPoints));
    for (int v = 0; v < nPoints; ++v)
        tagTable[static_cast<size_t>(v)] = v;
    inner.Clear();
    outer.Clear();
    std::vector<int32_t> stack, component;
    std::vector<CORVAMeshTri*> triangles;
    int found = 0;
    // Tag 0 means not yet in a part, so the next such triangle seeds a new one. The scan ends
    // after two parts, and further parts are not copied. If the loop does not separate a one-piece
    // mesh, the first part takes everything and outer stays empty.
    for (int t = 0; t < nTriangles && found < 2; ++t) {
        if (source.m_vTriangles[static_cast<size_t>(t)].tag != 0)
            continue;
        source.m_vTriangles[static_cast<size_t>(t)].tag = 1;
        stack.assign(1, t);
        component.clear();
        FloodFillComponent(source, blocked, stack, component);
        triangles.clear();
        triangles.reserve(component.size());
        for (int32_t c : component)
            triangles.push_back(&source.m_vTriangles[static_cast<size_t>(c)]);
        source.ExtractSubMeshWithVertexMap(triangles, found == 0 ? inner : outer, tagTable);
        ++found;
    }

    // 8-9: peel thin border triangles; the smaller part is the inner one.
    RemoveThinBorderTriangles(inner, ThinHeight, ThinWaves);
    // Peeling comes before the areas are measured, so the choice of the smaller part rests on what
    // is left of each.
    RemoveThinBorderTriangles(outer, ThinHeight, ThinWaves);
    const float innerArea = MeshArea(*m_pMathCore, inner);
    const float outerArea = MeshArea(*m_pMathCore, outer);
    LogLine(m_pMonitor, StrPrintf("area(inner) = %f, area(outer) = %f\n", innerArea, outerArea));
    if (outerArea < innerArea) {
        inner.SwapGeometry(outer);
        LogLine(m_pMonitor, "Swapped inner with outer\n");
    }

    // 10-11.
    if (inner.GetNumTriangles() > 0)
        CORVAMeshFunc().RemoveOutlierParts(inner, inner, -1);
    for (CObjTriMesh* part : {&inner, &outer}) {
        part->EnsureMeshEdges();
        part->UpdateNormals(false);
        part->ComputeBoundingBox();
    }
    return 0;
}

// Works with an explicit stack, so large parts do not deepen the call stack. A triangle is tagged
// when pushed, not when popped; otherwise several neighbours could push it and it would appear in
// component more than once. For the same reason the caller must tag the seeds.
void CNRT_Main::FloodFillComponent(CObjTriMesh& mesh, const std::vector<uint8_t>& blockedEdges,
                                   std::vector<int32_t>& stack, std::vector<int32_t>& component)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        component.push_back(t);
        for (int s = 0; s < 3; ++s) {
            // Side 2 of triangle 7 is slot 23. Slots beyond the end of blockedEdges count as open.
            const size_t slot = 3 * static_cast<size_t>(t) + static_cast<size_t>(s);
            if (slot < blockedEdges.size() && blockedEdges[slot])
                continue;
            const int32_t next = edges.GetNeighbourIndex(t, s);
            if (next < 0)
                continue;
            CORVAMeshTri& neighbour = mesh.m_vTriangles[static_cast<size_t>(next)];
            if (neighbour.tag != 0)
                continue;
            neighbour.tag = 1;
            stack.push_back(next);
        }
    }
}

// Uses the triangle tags as state for all waves: 0 unvisited, 1 listed once, -1 deleted. Earlier
// tags are lost.
int CNRT_Main::RemoveThinBorderTriangles(CObjTriMesh& mesh, float minHeight, int32_t waves)
{
    const int before = mesh.GetNumTriangles();
    int deleted = 0;
    if (before > 0) {
        mesh.EnsureMeshEdges();
        const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 0;
        std::vector<int32_t> list;
        for (int t = 0; t < before; ++t)
            for (int s = 0; s < 3; ++s)
                if (edges.GetNeighbourIndex(t, s) < 0) {
                    mesh.m_vTriangles[static_cast<size_t>(t)].tag = 1;
                    list.push_back(t);
                }
        // Ends early once a wave finds no new neighbours. The list holds triangle indices and the
        // adjacency is that of the full mesh, so marked triangles are purged only after the last
        // wave.
        for (int32_t w = 0; w < waves && !list.empty(); ++w)
            deleted += DeleteThinTrianglesWave(mesh, minHeight, list);
        if (deleted > 0)
            mesh.PurgeDeletedTriangles();
    }
    LogLine(m_pMonitor, StrPrintf("Deleted %d/%d tris with small height\n", deleted, before));
    return deleted;
}

// Only deleted triangles pass the wave on to their neighbours. A triangle that is thick enough
// keeps tag 1 and is not listed again, so the peeling stops there.
int CNRT_Main::DeleteThinTrianglesWave(CObjTriMesh& mesh, float minHeight, std::vector<int32_t>& triangles)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<int32_t> next;
    int count = 0;
    for (int32_t t : triangles) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        // A triangle with two open edges stands twice in the first list; it
        // is deleted and counted once.
        if (tri.tag == -1)
            continue;
        float h[3];
        m_pMathCore->ComputeTriangleHeights(&mesh.m_vPoints[static_cast<size_t>(tri.i0)].x,
                                            &mesh.m_vPoints[static_cast<size_t>(tri.i1)].x,
                                            &mesh.m_vPoints[static_cast<size_t>(tri.i2)].x, &h[0], &h[1], &h[2]);
        // One small height is enough: with minHeight 0.02, heights of 0.015, 0.3 and 0.4 mean
        // deletion, and so does a height equal to the limit.
        if (h[0] > minHeight && h[1] > minHeight && h[2] > minHeight)
            continue;
        tri.tag = -1;
        ++count;
        for (int s = 0; s < 3; ++s) {
            const int32_t u = edges.GetNeighbourIndex(t, s);
            if (u < 0)
                continue;
            CORVAMeshTri& neighbour = mesh.m_vTriangles[static_cast<size_t>(u)];
            // Skips neighbours that are already listed or deleted, so each enters the next wave at
            // most once.
            if (neighbour.tag != 0)
                continue;
            neighbour.tag = 1;
            next.push_back(u);
        }
    }
    triangles.swap(next);
    return count;
}
