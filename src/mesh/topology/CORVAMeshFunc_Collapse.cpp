// Triangle collapse and point insertion: small edits on the indexed mesh that
// use the vertex-triangle lists of the adjacency instead of a half-edge
// structure.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/CORVAMathCore.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/grids/CORVAMeshGrid.h"

using orvena::mesh::EnsureAdjacency;
using orvena::mesh::HasValidCorners;
using orvena::mesh::TriangleIndexOf;

namespace {

// Below this (mm) an edge or a height makes the incircle fall back to the centroid.
constexpr float IncircleTolerance = 1e-4f;
// Search radius and grid cell of the point insertion, in average edge lengths.
constexpr float InsertSearchRadius = 5.0f;
constexpr float InsertGridCell = 3.0f;
// Barycentric clamps of an inserted point: it stays strictly inside its triangle.
constexpr float WeightLow = 0.1f;
constexpr float WeightHigh = 0.9f;

float SquaredDistance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

void Position(const CORVAPt& p, float* out)
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Replaces `from` by `to` in every triangle that names `from` now: the
// triangles listed for `from` in the adjacency and, with a merge ring, those
// listed for every vertex merged into `from` before. The ring is a circular
// list per merged class (ring[v] = next member); the two classes are joined.
void RedirectVertex(CORVAMeshEdges& edges, int32_t from, int32_t to, std::vector<int32_t>* ring)
{
    if (from == to)
        return;
    int32_t w = from;
    do {
        CORVAMeshTri* const* list = nullptr;
        const int n = edges.GetVertexTriangleList(w, list);
        for (int i = 0; i < n; ++i) {
            CORVAMeshTri* tri = list[i];
            for (int k = 0; k < 3; ++k)
                if (tri->Corner(k) == from)
                    tri->SetCorner(k, to);
        }
        w = ring ? (*ring)[static_cast<size_t>(w)] : from;
    } while (w != from);
    if (ring)
        std::swap((*ring)[static_cast<size_t>(from)], (*ring)[static_cast<size_t>(to)]);
}

void CollapseToIncentre(CObjTriMesh& mesh, CORVAMeshEdges& edges, const CORVAMathCore& math, CORVAMeshTri& tri,
                        std::vector<int32_t>* ring)
{
    const int32_t a = tri.i0, b = tri.i1, c = tri.i2;
    float A[3], B[3], C[3], centre[3], radius = 0.0f;
    Position(mesh.m_vPoints[static_cast<size_t>(a)], A);
    Position(mesh.m_vPoints[static_cast<size_t>(b)], B);
    Position(mesh.m_vPoints[static_cast<size_t>(c)], C);
    // On failure (an edge or a height below the tolerance) the centre holds the centroid.
    math.ComputeIncircle(A, B, C, centre, &radius, IncircleTolerance);
    CORVAPt& pa = mesh.m_vPoints[static_cast<size_t>(a)];
    pa.x = centre[0];
    pa.y = centre[1];
    pa.z = centre[2];
    RedirectVertex(edges, b, a, ring);
    if (c != b)
        RedirectVertex(edges, c, a, ring);
    tri.tag = -1;
}

// The barycentric weights of p towards the second and third corner of the
// triangle (a, b, c), in the triangle's plane.
void Barycentric(const float* a, const float* b, const float* c, const float* p, float& s, float& t)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double wu = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
    const double wv = w[0] * v[0] + w[1] * v[1] + w[2] * v[2];
    const double det = uu * vv - uv * uv;
    if (det <= 0.0) {
        s = t = 1.0f / 3.0f;
        return;
    }
    s = static_cast<float>((vv * wu - uv * wv) / det);
    t = static_cast<float>((uu * wv - uv * wu) / det);
}

}   // namespace

int CORVAMeshFunc::ClassifyShortEdges(const float* p0, const float* p1, const float* p2, float squaredLimit) const
{
    const float e01 = SquaredDistance(p0, p1);
    const float e12 = SquaredDistance(p1, p2);
    const float e20 = SquaredDistance(p2, p0);
    if (e01 < squaredLimit)
        return e12 < squaredLimit && e20 < squaredLimit ? 3 : 0;
    if (e12 < squaredLimit)
        return 1;
    return e20 < squaredLimit ? 2 : -1;
}

void CORVAMeshFunc::CollapseTriangleToIncentre(CObjTriMesh& mesh, CORVAMeshTri& triangle)
{
    if (TriangleIndexOf(mesh, &triangle) < 0 || !orvena::mesh::CornersInRange(mesh, triangle))
        return;
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return;
    CollapseToIncentre(mesh, *edges, *m_pMathCore, triangle, nullptr);
}

void CORVAMeshFunc::CollapseEdgeToMidpoint(CObjTriMesh& mesh, CORVAMeshTri& triangle, int slot)
{
    if (slot < 0 || slot > 2 || TriangleIndexOf(mesh, &triangle) < 0 || !orvena::mesh::CornersInRange(mesh, triangle))
        return;
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return;
    const int32_t a = triangle.Corner(slot);
    const int32_t b = triangle.Corner((slot + 1) % 3);
    CORVAPt& pa = mesh.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& pb = mesh.m_vPoints[static_cast<size_t>(b)];
    pa.x = (pa.x + pb.x) / 2.0f;
    pa.y = (pa.y + pb.y) / 2.0f;
    pa.z = (pa.z + pb.z) / 2.0f;
    RedirectVertex(*edges, b, a, nullptr);
    triangle.tag = -1;
}

int CORVAMeshFunc::CollapseSmallTriangles(CObjTriMesh& mesh, float squaredLimit)
{
    CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return 0;
    // Each vertex starts as a class of its own.
    std::vector<int32_t>& ring = m_vScratchInts;
    ring.resize(mesh.m_vPoints.size());
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = static_cast<int32_t>(i);

    int count = 0;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (tri.tag != 1)
            continue;
        float A[3], B[3], C[3];
        Position(mesh.m_vPoints[static_cast<size_t>(tri.i0)], A);
        Position(mesh.m_vPoints[static_cast<size_t>(tri.i1)], B);
        Position(mesh.m_vPoints[static_cast<size_t>(tri.i2)], C);
        const float ab = SquaredDistance(A, B), bc = SquaredDistance(B, C), ca = SquaredDistance(C, A);
        if (ab < squaredLimit && bc < squaredLimit && ca < squaredLimit) {
            CollapseToIncentre(mesh, *edges, *m_pMathCore, tri, &ring);
            ++count;
        } else if (ab >= squaredLimit && bc >= squaredLimit && ca >= squaredLimit) {
            tri.tag = 2;
        }
    }
    return count;
}

int CORVAMeshFunc::InsertPointsBySplitting(CObjTriMesh& mesh, CObjTriMesh& out, const std::vector<CORVAPt>& points)
{
    if (!HasValidCorners(mesh) || (mesh.m_vTriangles.empty() && !points.empty()))
        return -1;
    const float a = mesh.GetAverageEdgeLength();
    CORVAMeshGrid* grid = nullptr;
    if (!points.empty()) {
        mesh.ComputeBoundingBox();
        grid = mesh.GetMeshGrid(InsertGridCell * a);
        if (!grid)
            return -1;
    }

    struct Kept {
        int32_t triangle;
        float position[3];
    };
    std::vector<Kept> kept;
    kept.reserve(points.size());
    for (const CORVAPt& p : points) {
        const float q[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        CORVAMeshTri* tri = grid->FindNearestTriangle(q, InsertSearchRadius * a, s, t, distance, location, false);
        if (!tri)
            return -1;
        s = s <= WeightLow ? WeightLow : (s >= WeightHigh ? WeightHigh : s);
        t = t <= WeightLow ? WeightLow : (t >= WeightHigh ? WeightHigh : t);
        if (s + t >= WeightHigh) {
            const float f = WeightHigh / (s + t);
            s *= f;
            t *= f;
        }
        Kept k{mesh.GetTriangleIndex(tri), {0.0f, 0.0f, 0.0f}};
        float A[3], B[3], C[3];
        Position(mesh.m_vPoints[static_cast<size_t>(tri->i0)], A);
        Position(mesh.m_vPoints[static_cast<size_t>(tri->i1)], B);
        Position(mesh.m_vPoints[static_cast<size_t>(tri->i2)], C);
        m_pMathCore->PointFromBarycentric(A, B, C, s, t, k.position);
        kept.push_back(k);
    }

    CObjTriMesh& work = m_ScratchMesh;
    work = mesh;
    // The parts of a triangle that an earlier point split, so that a later
    // point over it splits the part it lies in rather than the whole again.
    std::unordered_map<int32_t, std::vector<int32_t>> parts;
    for (const Kept& k : kept) {
        int32_t target = k.triangle;
        auto found = parts.find(k.triangle);
        if (found != parts.end()) {
            // The live part in which the point lies deepest.
            float best = -1e30f;
            for (int32_t part : found->second) {
                const CORVAMeshTri& candidate = work.m_vTriangles[static_cast<size_t>(part)];
                if (candidate.tag == -1)
                    continue;
                float A[3], B[3], C[3], s = 0.0f, t = 0.0f;
                Position(work.m_vPoints[static_cast<size_t>(candidate.i0)], A);
                Position(work.m_vPoints[static_cast<size_t>(candidate.i1)], B);
                Position(work.m_vPoints[static_cast<size_t>(candidate.i2)], C);
                Barycentric(A, B, C, k.position, s, t);
                const float depth = std::min({1.0f - s - t, s, t});
                if (depth > best) {
                    best = depth;
                    target = part;
                }
            }
        }
        const CORVAMeshTri split = work.m_vTriangles[static_cast<size_t>(target)];
        CORVAPt p;
        p.x = k.position[0];
        p.y = k.position[1];
        p.z = k.position[2];
        p.nx = split.nx;
        p.ny = split.ny;
        p.nz = split.nz;
        p.tag = 0;
        const int32_t v = work.GetNumPoints();
        work.m_vPoints.push_back(p);
        const int32_t corners[3] = {split.i0, split.i1, split.i2};
        std::vector<int32_t>& list = parts[k.triangle];
        for (int e = 0; e < 3; ++e) {
            CORVAMeshTri piece(corners[e], corners[(e + 1) % 3], v);
            piece.nx = split.nx;
            piece.ny = split.ny;
            piece.nz = split.nz;
            piece.tag = 0;
            list.push_back(work.GetNumTriangles());
            work.m_vTriangles.push_back(piece);
        }
        work.m_vTriangles[static_cast<size_t>(target)].tag = -1;
    }
    work.CopyWithoutDeletedTriangles(out);
    work.Clear();
    out.ComputeBoundingBox();
    return 0;
}
