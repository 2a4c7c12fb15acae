#include "mesh/topology/MeshFolds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>

#include "core/UnitTriangleNormal.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::mesh {

namespace {

// Vertices per block of the parallel pass; each block writes its own list,
// and the lists join in block order, so the blocks fix the output order
// whatever the thread count.
constexpr size_t VerticesPerBlock = 4096;

struct Side {
    uint32_t other;      // the larger vertex of the side
    uint32_t triangle;   // the triangle it belongs to
};

// The unit normal of every triangle, in double precision from its corners;
// (0, 0, 0) for a triangle of no area. Each triangle's own, on any thread
// (the storage is not cleared first: every entry is written).
std::unique_ptr<std::array<double, 3>[]> UnitNormals(const CObjTriMesh& mesh, int threads) {
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    std::unique_ptr<std::array<double, 3>[]> normals(new std::array<double, 3>[static_cast<size_t>(nT)]);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        orvena::core::UnitTriangleNormal(mesh.m_vPoints[static_cast<size_t>(tri.i0)],
                                         mesh.m_vPoints[static_cast<size_t>(tri.i1)],
                                         mesh.m_vPoints[static_cast<size_t>(tri.i2)], normals[static_cast<size_t>(t)]);
    }
    return normals;
}

// The edges of exactly two sides whose triangles fold(t, u) says turn
// against each other (t the lower); threads: the loops' thread count.
template <class Folds>
std::vector<std::array<int32_t, 2>> FindFolds(const CObjTriMesh& mesh, int threads, const Folds& folds,
                                              std::vector<std::array<int32_t, 2>>* sides)
{
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    uint32_t largest = 0;
#pragma omp parallel for schedule(static) reduction(max : largest) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k)
            largest = std::max(largest, static_cast<uint32_t>(triangles[t].Corner(k)));
    const size_t nV = nT > 0 ? static_cast<size_t>(largest) + 1 : 0;

    // The sides filed by their smaller vertex. Threads file them in any order
    // within a vertex: the sort below orders each vertex's sides by partner
    // and triangle, and sides equal in both are equal, so the table after it
    // is the same for any thread count. Every side is filed once, so the
    // table is not cleared first.
    std::vector<uint32_t> start(nV + 1, 0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(triangles[t].Corner(k));
            const uint32_t b = static_cast<uint32_t>(triangles[t].Corner((k + 1) % 3));
            std::atomic_ref<uint32_t>(start[std::min(a, b) + 1]).fetch_add(1, std::memory_order_relaxed);
        }
    for (size_t v = 0; v < nV; ++v)
        start[v + 1] += start[v];
    std::unique_ptr<Side[]> table(new Side[static_cast<size_t>(3 * nT)]);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t t = 0; t < nT; ++t)
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = static_cast<uint32_t>(triangles[t].Corner(k));
                const uint32_t b = static_cast<uint32_t>(triangles[t].Corner((k + 1) % 3));
                const uint32_t at =
                    std::atomic_ref<uint32_t>(fill[std::min(a, b)]).fetch_add(1, std::memory_order_relaxed);
                table[at] = {std::max(a, b), static_cast<uint32_t>(t)};
            }
    }

    const int64_t blocks = static_cast<int64_t>((nV + VerticesPerBlock - 1) / VerticesPerBlock);
    // Per block: the edges and their two triangles.
    std::vector<std::vector<std::array<int32_t, 4>>> found(static_cast<size_t>(blocks));
    // Each block reads the side table and the normals and writes only its list.
#pragma omp parallel for schedule(dynamic, 4) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        std::vector<std::array<int32_t, 4>>& out = found[static_cast<size_t>(b)];
        const size_t first = static_cast<size_t>(b) * VerticesPerBlock;
        const size_t last = std::min(nV, first + VerticesPerBlock);
        for (size_t v = first; v < last; ++v) {
            Side* begin = table.get() + start[v];
            Side* end = table.get() + start[v + 1];
            // Triangle order within each partner, as a sort of (a, b, t) gives.
            std::sort(begin, end, [](const Side& p, const Side& q) {
                return p.other != q.other ? p.other < q.other : p.triangle < q.triangle;
            });
            for (Side* i = begin; i != end;) {
                Side* j = i + 1;
                while (j != end && j->other == i->other)
                    ++j;
                if (j - i == 2 && folds(i[0].triangle, i[1].triangle))
                    out.push_back({static_cast<int32_t>(v), static_cast<int32_t>(i->other),
                                   static_cast<int32_t>(i[0].triangle), static_cast<int32_t>(i[1].triangle)});
                i = j;
            }
        }
    }
    std::vector<std::array<int32_t, 2>> folded;
    if (sides)
        sides->clear();
    for (const auto& list : found)
        for (const auto& f : list) {
            folded.push_back({f[0], f[1]});
            if (sides)
                sides->push_back({f[2], f[3]});
        }
    return folded;
}

// Whether two unit normals turn against each other.
bool Against(const std::array<double, 3>& n0, const std::array<double, 3>& n1, double cosLimit)
{
    return n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2] < cosLimit;
}

}   // namespace

std::vector<std::array<int32_t, 2>> FindFoldedEdges(const CObjTriMesh& mesh, double cosLimit, FoldNormals normalsOf)
{
    return FindFoldedEdges(mesh, cosLimit, normalsOf, nullptr);
}

std::vector<std::array<int32_t, 2>> FindFoldedEdges(const CObjTriMesh& mesh, double cosLimit, FoldNormals normalsOf,
                                                    std::vector<std::array<int32_t, 2>>* sides)
{
    const int threads = orvena::objects::MeshLoopThreads(mesh.m_vTriangles.size());
    if (normalsOf == FoldNormals::Stored) {
        const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
        return FindFolds(
            mesh, threads,
            [triangles, cosLimit](uint32_t t, uint32_t u) {
                const CORVAMeshTri& p = triangles[t];
                const CORVAMeshTri& q = triangles[u];
                const float dot = p.nx * q.nx + p.ny * q.ny + p.nz * q.nz;
                return dot < cosLimit;
            },
            sides);
    }
    const std::unique_ptr<std::array<double, 3>[]> normals = UnitNormals(mesh, threads);
    const std::array<double, 3>* n = normals.get();
    return FindFolds(
        mesh, threads, [n, cosLimit](uint32_t t, uint32_t u) { return Against(n[t], n[u], cosLimit); }, sides);
}

std::vector<std::array<int32_t, 2>> FindFoldedEdges(const CObjTriMesh& mesh, double cosLimit,
                                                    std::span<const std::array<double, 3>> normals,
                                                    std::vector<std::array<int32_t, 2>>* sides)
{
    if (normals.size() < mesh.m_vTriangles.size())
        throw std::length_error("FindFoldedEdges: fewer normals than triangles");
    const std::array<double, 3>* n = normals.data();
    return FindFolds(
        mesh, orvena::objects::MeshLoopThreads(mesh.m_vTriangles.size()),
        [n, cosLimit](uint32_t t, uint32_t u) { return Against(n[t], n[u], cosLimit); }, sides);
}

}   // namespace orvena::mesh
