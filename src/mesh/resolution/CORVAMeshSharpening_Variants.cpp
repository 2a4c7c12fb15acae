// Variants of the filters of CORVAMeshSharpening: the two-stage filter and
// the vertex update restricted to listed vertices or to the vertices that
// triangles use, the inpainting of marked triangle normals, and the
// gathering of triangles in a radius.

#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/SharpeningSupport.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

using orvena::mesh::sharpening::FinishFilteredMesh;

namespace {

// Passes of the inpainting: at most InpaintPassLimit, and no more than
// InpaintSettledPasses once every marked triangle is resolved.
constexpr int InpaintPassLimit = 30;
constexpr int InpaintSettledPasses = 5;
// Cell size of GatherTrianglesInRadius's grid in average edge lengths.
constexpr float RadiusGridCells = 1.5f;

// Tags the three corners of every triangle 1 and the other points 0.
void TagUsedVertices(CObjTriMesh& mesh)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    const size_t nV = mesh.m_vPoints.size();
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            // Corners outside the point list are skipped, and the triangle's other corners are
            // still tagged. Points that no triangle uses keep 0.
            if (v >= 0 && static_cast<size_t>(v) < nV)
                mesh.m_vPoints[static_cast<size_t>(v)].tag = 1;
        }
}

// Triangle area by Heron's formula from the side lengths (mm²).
float HeronArea(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c)
{
    auto length = [](const CORVAPt& p, const CORVAPt& q) {
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const float ab = length(a, b), bc = length(b, c), ca = length(c, a);
    const float s = 0.5f * (ab + bc + ca);
    // Sides 3, 4 and 5 give s = 6 and sqrt(6 * 3 * 2 * 1) = 6. For a sliver, rounding can make the
    // product slightly negative; without the clamp the root would be NaN and spread into the
    // normal sums weighted by this area.
    return std::sqrt(std::max(0.0f, s * (s - ab) * (s - bc) * (s - ca)));
}

}   // namespace

// Works on a copy, so the source keeps its normals and points. The normals are filtered before the
// vertex update; a failure in either step returns -1 and leaves result half processed, without
// FinishFilteredMesh.
int CORVAMeshSharpening::FilterMeshOnVertices(const CObjTriMesh& source, const std::vector<int32_t>* vertices,
                                              float angle, int normalPasses, int vertexPasses, CObjTriMesh& result)
{
    result = source;
    if (FilterFaceNormals(result, angle, normalPasses) != 0)
        return -1;
    if (UpdateListedVertices(result, vertexPasses, -1.0f, vertices) != 0)
        return -1;
    FinishFilteredMesh(result);
    return 0;
}

// Turns the list into point tags, overwriting the tags the mesh had, since UpdateVertices is given
// no list. A null list tags every point, even one outside all triangles, while an empty list tags
// none. Duplicates do no harm and indices out of range are ignored.
int CORVAMeshSharpening::UpdateListedVertices(CObjTriMesh& mesh, int passes, float maxDisplacement,
                                              const std::vector<int32_t>* vertices)
{
    if (vertices) {
        for (CORVAPt& p : mesh.m_vPoints)
            p.tag = 0;
        for (int32_t v : *vertices)
            if (v >= 0 && v < mesh.GetNumPoints())
                mesh.m_vPoints[static_cast<size_t>(v)].tag = 1;
    } else {
        for (CORVAPt& p : mesh.m_vPoints)
            p.tag = 1;
    }
    return UpdateVertices(mesh, passes, maxDisplacement, false);
}

int CORVAMeshSharpening::UpdateMeshVertices(CObjTriMesh& mesh, int passes)
{
    // Unlike a null list in UpdateListedVertices, this leaves points without a triangle at 0.
    TagUsedVertices(mesh);
    return UpdateVertices(mesh, passes, -1.0f, false);
}

// The triangles to repair are those with tag 1 in the source. The copy carries these tags to
// InpaintMarkedNormals, which clears them, so the marks are gone from result afterwards.
int CORVAMeshSharpening::RepairMarkedNormals(const CObjTriMesh& source, int vertexPasses, CObjTriMesh& result)
{
    result = source;
    if (InpaintMarkedNormals(result) != 0)
        return -1;
    TagUsedVertices(result);
    if (UpdateVertices(result, vertexPasses, -1.0f, false) != 0)
        return -1;
    FinishFilteredMesh(result);
    return 0;
}

// Fills the marked normals from the rim inwards. In each pass a marked triangle takes the
// normalised, area-weighted sum of its resolved neighbours' normals, and once resolved it feeds
// the next ring. Unmarked triangles count as resolved from the start and keep their normals.
int CORVAMeshSharpening::InpaintMarkedNormals(CObjTriMesh& mesh)
{
    ShowStatus("Calculating neighbors...");
    if (!orvena::mesh::EnsureAdjacency(mesh))
        return -1;
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    const size_t n = triangles.size();

    // State 1: unresolved (marked on entry and not yet reached).
    std::vector<uint8_t> unresolved(n, 0);
    std::vector<int32_t> marked;
    m_faceFlags.assign(n, 0);
    for (size_t t = 0; t < n; ++t) {
        if (triangles[t].tag == 1) {
            unresolved[t] = 1;
            marked.push_back(static_cast<int32_t>(t));
            // Keeps the marked set, since the tag itself is cleared below.
            m_faceFlags[t] = 1;
        }
        triangles[t].tag = 0;
    }
    const size_t count = marked.size();
    // The rings go under the marked triangles' positions in the list.
    m_neighbours.clear();
    m_neighbourStart.assign(count, 0);
    m_neighbourEnd.assign(count, 0);
    for (size_t p = 0; p < count; ++p) {
        if (count > 0)
            ShowProgress(static_cast<int>(1000 * p / count));
        m_neighbourStart[p] = static_cast<int32_t>(m_neighbours.size());
        GatherVertexRing(mesh, marked[p], m_neighbours);
        m_neighbourEnd[p] = static_cast<int32_t>(m_neighbours.size());
    }
    ShowProgress(0);
    ShowStatus("Updating normals...");

    std::vector<float> area(n, 0.0f);
    for (size_t t = 0; t < n; ++t) {
        const CORVAMeshTri& tri = triangles[t];
        area[t] = HeronArea(points[static_cast<size_t>(tri.i0)], points[static_cast<size_t>(tri.i1)],
                            points[static_cast<size_t>(tri.i2)]);
    }
    // New normals are collected here and written after the whole pass, so a pass reads only the
    // state the previous one left.
    std::vector<float> buffer(3 * count, 0.0f);
    std::vector<int32_t> reached;
    int settledPasses = 0;
    for (int pass = 0; pass < InpaintPassLimit && count > 0; ++pass) {
        reached.clear();
        for (size_t p = 0; p < count; ++p) {
            const size_t t = static_cast<size_t>(marked[p]);
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            bool found = false;
            for (int32_t k = m_neighbourStart[p]; k < m_neighbourEnd[p]; ++k) {
                const size_t j = static_cast<size_t>(m_neighbours[static_cast<size_t>(k)]);
                // An unresolved neighbour still carries a normal that is to be replaced, so it
                // must not contribute.
                if (unresolved[j])
                    continue;
                // Neighbours with area 3 and normal (0, 0, 1) and with area 1 and normal (1, 0, 0)
                // sum to (1, 0, 3), which normalises to about (0.32, 0, 0.95).
                sx += area[j] * triangles[j].nx;
                sy += area[j] * triangles[j].ny;
                sz += area[j] * triangles[j].nz;
                found = true;
            }
            if (found) {
                // On first contact the triangle's own old normal is left out. In later passes its
                // new normal joins the sum.
                if (unresolved[t]) {
                    reached.push_back(static_cast<int32_t>(t));
                } else {
                    sx += area[t] * triangles[t].nx;
                    sy += area[t] * triangles[t].ny;
                    sz += area[t] * triangles[t].nz;
                }
            }
            m_MathCore.Normalize(sx, sy, sz);
            buffer[3 * p] = sx;
            buffer[3 * p + 1] = sy;
            buffer[3 * p + 2] = sz;
        }
        for (size_t p = 0; p < count; ++p) {
            CORVAMeshTri& tri = triangles[static_cast<size_t>(marked[p])];
            tri.nx = buffer[3 * p];
            tri.ny = buffer[3 * p + 1];
            tri.nz = buffer[3 * p + 2];
        }
        // Cleared only after the pass, so the resolved front moves inwards by one ring per pass.
        for (int32_t t : reached)
            unresolved[static_cast<size_t>(t)] = 0;
        const bool allResolved = std::none_of(marked.begin(), marked.end(),
                                              [&](int32_t t) { return unresolved[static_cast<size_t>(t)]; });
        // The pass that resolves the last triangle counts as the first settled one: marks three
        // rings deep are resolved in pass 3 and the loop ends after pass 7. A marked patch without
        // an unmarked neighbour is never resolved and uses up all 30 passes.
        if (allResolved && ++settledPasses >= InpaintSettledPasses)
            break;
    }
    ShowProgress(0);
    return 0;
}

// Appends triangle indices to out without clearing it. An empty mesh or a missing grid adds
// nothing.
void CORVAMeshSharpening::GatherTrianglesInRadius(CObjTriMesh& mesh, const float* point, float radius,
                                                  std::vector<int32_t>& out)
{
    if (mesh.GetNumTriangles() == 0)
        return;
    const float cell = RadiusGridCells * mesh.GetAverageEdgeLength();
    if (!mesh.m_pMeshGrid || std::fabs(mesh.m_pMeshGrid->GetCellSize() - cell) > 0.001f)
        mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.GetMeshGrid(cell);
    if (!grid)
        return;
    std::vector<CORVAMeshTri*> found;
    grid->GetTrianglesInRadius(point[0], point[1], point[2], found, radius);
    // The distance of a found pointer from the start of m_vTriangles is the triangle's index. This
    // needs pointers into that same vector, not reallocated since the grid was built.
    for (const CORVAMeshTri* tri : found)
        out.push_back(static_cast<int32_t>(tri - mesh.m_vTriangles.data()));
}
