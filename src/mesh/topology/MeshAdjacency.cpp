#include "mesh/topology/MeshAdjacency.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::mesh {

bool CornersInRange(const CObjTriMesh& mesh, const CORVAMeshTri& tri)
{
    const uint32_t n = static_cast<uint32_t>(mesh.m_vPoints.size());
    // Negative indices wrap to huge unsigned values and fail the same test.
    return static_cast<uint32_t>(tri.i0) < n && static_cast<uint32_t>(tri.i1) < n && static_cast<uint32_t>(tri.i2) < n;
}

bool HasValidCorners(const CObjTriMesh& mesh)
{
    // One pass without early exit: the check runs before every walk, and a
    // branch-free loop over the corners keeps it at memory speed.
    const uint32_t n = static_cast<uint32_t>(mesh.m_vPoints.size());
    const CORVAMeshTri* const triangles = mesh.m_vTriangles.data();
    const int64_t count = static_cast<int64_t>(mesh.m_vTriangles.size());
    unsigned valid = 1;
#pragma omp parallel for schedule(static) reduction(& : valid) \
    num_threads(orvena::objects::MeshLoopThreads(static_cast<size_t>(count), orvena::objects::LoopGrain::Scan))
    for (int64_t t = 0; t < count; ++t) {
        const CORVAMeshTri& tri = triangles[t];
        valid &= (static_cast<uint32_t>(tri.i0) < n) & (static_cast<uint32_t>(tri.i1) < n) &
                 (static_cast<uint32_t>(tri.i2) < n);
    }
    return valid != 0;
}

namespace {

// Whether the stored tables were built over the current vectors.
bool TablesMatch(const CObjTriMesh& mesh, const CORVAMeshEdges& edges)
{
    const size_t nT = mesh.m_vTriangles.size();
    if (edges.m_pMesh != &mesh || edges.m_vNeighbours.size() != 3 * nT ||
        edges.m_vVertexOffsets.size() != mesh.m_vPoints.size() + 1)
        return false;
    // A reallocated triangle vector leaves the same sizes but stale pointers.
    if (!edges.m_vVertexTriangles.empty()) {
        const CORVAMeshTri* first = edges.m_vVertexTriangles.front();
        const CORVAMeshTri* base = mesh.m_vTriangles.data();
        if (first < base || first >= base + nT)
            return false;
    }
    return true;
}

}   // namespace

CORVAMeshEdges* EnsureAdjacency(CObjTriMesh& mesh)
{
    if (!HasValidCorners(mesh))
        return nullptr;
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (edges && TablesMatch(mesh, *edges))
        return edges;
    return mesh.RebuildMeshEdges();
}

bool HasCurrentAdjacency(const CObjTriMesh& mesh) { return HasMatchingAdjacency(mesh) && HasValidCorners(mesh); }

bool HasMatchingAdjacency(const CObjTriMesh& mesh)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    return edges && TablesMatch(mesh, *edges);
}

void UpdateNormalsWithAdjacency(CObjTriMesh& mesh)
{
    if (HasCurrentAdjacency(mesh))
        mesh.UpdateNormalsFromAdjacency();
    else
        mesh.UpdateNormals(false);
}

void UpdateAppendedNormals(CObjTriMesh& mesh, int firstTriangle, int firstNewPoint)
{
    const size_t nT = mesh.m_vTriangles.size();
    const size_t first = static_cast<size_t>(std::max(firstTriangle, 0));
    if (first >= nT)
        return;
    const size_t nP = mesh.m_vPoints.size();
    // Corners from firstNewPoint on are marked in a table of the new points
    // only; the others (the appended triangles' corners on the old mesh,
    // few) are sorted and listed once.
    const size_t newFrom = firstNewPoint >= 0 ? std::min(static_cast<size_t>(firstNewPoint), nP) : nP;
    std::vector<uint8_t> newUsed(nP - newFrom, 0);
    // The appended triangles' normals as ComputeTriangleNormals gives them,
    // and their corners, each once.
    std::vector<int32_t> corners;
    corners.reserve(3 * (nT - first));
    for (size_t t = first; t < nT; ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        float n[3];
        mesh.ComputeTriangleNormalAt(static_cast<int>(t), n);
        tri.nx = n[0];
        tri.ny = n[1];
        tri.nz = n[2];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            if (v >= 0 && static_cast<size_t>(v) >= newFrom && static_cast<size_t>(v) < nP)
                newUsed[static_cast<size_t>(v) - newFrom] = 1;
            else
                corners.push_back(v);
        }
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    for (size_t p = 0; p < newUsed.size(); ++p)
        if (newUsed[p] != 0)
            corners.push_back(static_cast<int32_t>(newFrom + p));
    // Each corner sums its triangles in list order, as UpdateNormalsFromAdjacency.
    for (int32_t v : corners) {
        float n[3];
        mesh.ComputeVertexNormalAt(v, n);
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.nx = n[0];
        p.ny = n[1];
        p.nz = n[2];
    }
}

bool CurrentNormalsRecord::Holds(const CObjTriMesh& m) const
{
    return mesh == &m && triangles == m.m_vTriangles.size() && points == m.m_vPoints.size();
}

void RenewAfterAppending(CObjTriMesh& mesh, int firstTriangle, bool tablesCurrent, CurrentNormalsRecord& record)
{
    if (tablesCurrent)
        mesh.GetMeshEdges()->AppendTriangles();
    else
        mesh.RebuildMeshEdges();
    RenewNormalsAfterAppending(mesh, firstTriangle, record);
}

void RenewNormalsAfterAppending(CObjTriMesh& mesh, int firstTriangle, CurrentNormalsRecord& record)
{
    // The record describes the mesh before the append: its triangles end
    // where the appended ones begin, and the points added since follow its
    // own. The vertex lists just made give the vertex normals' sums.
    const bool current = record.mesh == &mesh && firstTriangle >= 0 &&
                         record.triangles == static_cast<size_t>(firstTriangle) &&
                         record.points <= mesh.m_vPoints.size();
    if (current)
        UpdateAppendedNormals(mesh, firstTriangle, static_cast<int>(record.points));
    else
        mesh.UpdateNormalsFromAdjacency();
    record = {&mesh, mesh.m_vTriangles.size(), mesh.m_vPoints.size()};
}

CORVAMeshEdges* CurrentAdjacency(CObjTriMesh& mesh)
{
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (edges && TablesMatch(mesh, *edges))
        return edges;
    return EnsureAdjacency(mesh);
}

int TriangleIndexOf(const CObjTriMesh& mesh, const CORVAMeshTri* tri)
{
    const CORVAMeshTri* base = mesh.m_vTriangles.data();
    if (!tri || tri < base || tri >= base + mesh.m_vTriangles.size())
        return -1;
    return static_cast<int>(tri - base);
}

int ProcessorThreads()
{
    // The mesh-loop rule answers "one per processor" for any count above its
    // threshold, and honours the tests' override.
    return orvena::objects::MeshLoopThreads(std::numeric_limits<size_t>::max());
}

}   // namespace orvena::mesh
