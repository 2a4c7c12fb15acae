#include "mesh/resolution/SmootherSupport.h"

#include <omp.h>

#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::mesh::smoothing {

namespace {

// Appends the distinct other corners of v's triangles to out (or only counts
// them when out is null); rings are short, so a linear search beats marks.
int CollectRing(const CORVAMeshEdges& edges, int v, int32_t* out, int32_t* scratch, int scratchSize)
{
    int count = 0;
    int32_t* dst = out ? out : scratch;
    const int32_t first = edges.m_vVertexOffsets[v];
    const int32_t last = edges.m_vVertexOffsets[v + 1];
    for (int32_t i = first; i < last; ++i) {
        const CORVAMeshTri& tri = *edges.m_vVertexTriangles[i];
        for (int k = 0; k < 3; ++k) {
            const int32_t c = tri.Corner(k);
            if (c == v)
                continue;
            bool seen = false;
            for (int m = 0; m < count && !seen; ++m)
                seen = dst[m] == c;
            if (!seen) {
                if (!out && count >= scratchSize)
                    return -1;
                dst[count++] = c;
            }
        }
    }
    return count;
}

}   // namespace

void BuildOneRing(CObjTriMesh& mesh, OneRing& out)
{
    const int nP = mesh.GetNumPoints();
    out.offsets.assign(static_cast<size_t>(nP) + 1, 0);
    out.ring.clear();
    CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!edges || nP == 0)
        return;
    const int threads = PassThreads(static_cast<size_t>(nP));

    // Counting pass: a vertex of t triangles has at most 2t neighbours.
#pragma omp parallel num_threads(threads)
    {
        std::vector<int32_t> scratch(64);
#pragma omp for schedule(static)
        for (int v = 0; v < nP; ++v) {
            const int bound = 2 * edges->GetNumVertexTriangles(v);
            if (bound > static_cast<int>(scratch.size()))
                scratch.resize(static_cast<size_t>(bound));
            out.offsets[static_cast<size_t>(v) + 1] = CollectRing(*edges, v, nullptr, scratch.data(),
                                                                  static_cast<int>(scratch.size()));
        }
    }
    for (int v = 0; v < nP; ++v)
        out.offsets[static_cast<size_t>(v) + 1] += out.offsets[v];
    out.ring.resize(static_cast<size_t>(out.offsets[nP]));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int v = 0; v < nP; ++v)
        CollectRing(*edges, v, out.ring.data() + out.offsets[v], nullptr, 0);
}

int AppendOneRing(const CORVAMeshEdges& edges, int v, std::vector<int32_t>& out)
{
    const size_t start = out.size();
    out.resize(start + 2 * static_cast<size_t>(edges.GetNumVertexTriangles(v)));
    const int count = CollectRing(edges, v, out.data() + start, nullptr, 0);
    out.resize(start + static_cast<size_t>(count));
    return count;
}

int PointIndex(const CObjTriMesh& mesh, const CORVAPt* point)
{
    const CORVAPt* base = mesh.m_vPoints.data();
    if (!point || point < base || point >= base + mesh.m_vPoints.size())
        return -1;
    return static_cast<int>(point - base);
}

void FinishMovedMesh(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.DeleteMeshGrid();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    // Tables built for this very triangle vector give the same bits faster.
    if (edges && orvena::mesh::CurrentAdjacency(mesh) == edges)
        mesh.UpdateNormalsFromAdjacency();
    else
        mesh.UpdateNormals(false);
}

void MarkFreeVertices(CObjTriMesh& mesh, const std::vector<CORVAPt*>* movable, std::vector<int32_t>& marks)
{
    const size_t nP = mesh.m_vPoints.size();
    if (movable) {
        marks.assign(nP, CORVASmoother::FixedMark);
        for (const CORVAPt* p : *movable) {
            const int v = PointIndex(mesh, p);
            if (v >= 0)
                marks[v] = CORVASmoother::FreeMark;
        }
        return;
    }
    marks.assign(nP, CORVASmoother::FreeMark);
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return;
    const int nT = mesh.GetNumTriangles();
    for (int t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        for (int k = 0; k < 3; ++k)
            if (edges->GetNeighbourIndex(t, k) < 0) {
                marks[tri.Corner(k)] = CORVASmoother::FixedMark;
                marks[tri.Corner((k + 1) % 3)] = CORVASmoother::FixedMark;
            }
    }
}

// Vertices from which one more thread pays for a Jacobi pass: a pass costs
// about what a vertex-normal pass costs per element, but the smoothers run
// up to a hundred passes back to back, so a waking thread must bring
// several thousand vertices to be worth its barrier. Not measured on its own.
constexpr size_t SmoothingPassGrain = 4096;

int PassThreads(size_t count) { return orvena::objects::MeshLoopThreads(count, SmoothingPassGrain); }

void ReadPositions(const std::vector<CORVAPt>& points, std::vector<float>& out)
{
    out.resize(3 * points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        out[3 * i] = points[i].x;
        out[3 * i + 1] = points[i].y;
        out[3 * i + 2] = points[i].z;
    }
}

void WritePositions(const std::vector<float>& positions, std::vector<CORVAPt>& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].x = positions[3 * i];
        points[i].y = positions[3 * i + 1];
        points[i].z = positions[3 * i + 2];
    }
}

}   // namespace orvena::mesh::smoothing
