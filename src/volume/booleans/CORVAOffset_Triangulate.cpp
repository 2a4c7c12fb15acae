// Triangulation of the done cubes of a grid on several threads, with the
// vertex numbering and triangle order of the one-thread pass.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "mesh/topology/MeshParts.h"
#include "objects/CObjTriMesh.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/grids/CMCGrid.h"
#include "volume/grids/CMarchingCubes33.h"

namespace {

// Fewer cubes than this per thread are not worth a thread.
constexpr size_t CubesPerThread = 4096;

// The pieces of one thread's consecutive run of cubes: their points in cube
// order, each point's edge slot in the grid (null: not claimed, the point
// being never shared or its edge holding a vertex already), and their
// triangles numbered by the run's points.
struct CubeRun {
    std::vector<CORVAPt> points;
    std::vector<int32_t*> slots;
    std::vector<CORVAMeshTri> triangles;
    // Per point: whether it is the first on its edge, and its output vertex
    // (-1 until known).
    std::vector<char> first;
    std::vector<int32_t> vertex;
    int32_t firstRank = 0;     // global number of the run's first point
    int32_t firstVertex = 0;   // output index of the run's first new vertex
    size_t firstTriangle = 0;
    int32_t newPoints = 0;
    int cubes = 0;
};

// Thread t of a team of `team` writes one byte into each of its share of
// the pages between v's size and `n` (reserved, not yet constructed): the
// system maps each page on the thread that first writes it, and the team
// shares the faults. The elements are constructed by a later resize.
template <class T>
void TouchSpareCapacity(std::vector<T>& v, size_t n, int t, int team)
{
    if (n <= v.size() || v.capacity() < n)
        return;
    orvena::mesh::TouchPageShare(v.data() + v.size(), (n - v.size()) * sizeof(T), t, team);
}

}   // namespace

int CORVAOffset::TriangulateStoredCubes(const std::vector<GridNode>& cubes, int threads)
{
    // One pass in cube order would number a point's vertex when its edge
    // gets its first point, and reuse that number for the edge's later
    // points. The threads first triangulate runs of consecutive cubes; every
    // point then claims its edge slot with its global number (the smallest
    // wins: the first point in cube order), the first points are numbered
    // run by run in order, and the others take their edge's number. The
    // result is the one pass's, whatever the number of threads.
    CObjTriMesh& output = *m_pOutputMesh;
    CMCGrid& grid = *m_pGrid;
    const size_t nCubes = cubes.size();
    threads =
        static_cast<int>(std::clamp<size_t>(nCubes / CubesPerThread, 1, static_cast<size_t>(std::max(1, threads))));
    std::vector<CubeRun> runs(static_cast<size_t>(threads));
    std::vector<int32_t> rankVertex;
    const int32_t baseVertex = output.GetNumPoints();
    const size_t baseTriangle = output.m_vTriangles.size();
    std::atomic<bool> failed{false};
    int teamSize = 1;
    size_t pointCount = 0, triangleCount = 0;

    // Every phase catches its own failure: an exception must not leave the
    // parallel region, and every thread must reach every barrier.
    auto guarded = [&](auto&& work) {
        if (failed.load(std::memory_order_relaxed))
            return;
        try {
            work();
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    };

#pragma omp parallel num_threads(threads)
    {
        const int team = omp_get_num_threads();
        const int t = omp_get_thread_num();
        CubeRun& run = runs[static_cast<size_t>(t)];
        const size_t begin = nCubes * static_cast<size_t>(t) / static_cast<size_t>(team);
        const size_t end = nCubes * static_cast<size_t>(t + 1) / static_cast<size_t>(team);

        guarded([&] {
            CMarchingCubes33 marching;
            marching.SetCubeSize(m_fCellSize);
            std::vector<CORVAPt> points;
            points.reserve(12);
            std::vector<CORVAMeshTri> triangles;
            triangles.reserve(4);
            const size_t expected = 2 * (end - begin);
            run.points.reserve(expected);
            run.slots.reserve(expected);
            run.triangles.reserve(expected);
            run.vertex.reserve(expected);
            for (size_t c = begin; c < end; ++c) {
                const GridNode& node = cubes[c];
                float values[8];
                if (GetStoredCornerValues(node.i, node.j, node.k, values) != 0)
                    continue;
                ++run.cubes;
                points.clear();
                triangles.clear();
                float corner[3];
                GetNodePosition(node.i, node.j, node.k, corner);
                marching.TriangulateCube(CORVAPoint(corner[0], corner[1], corner[2]), values, points, triangles);
                const int32_t offset = static_cast<int32_t>(run.points.size());
                for (const CORVAPt& point : points) {
                    run.points.push_back(point);
                    // Nothing claims slots yet: a vertex found here was
                    // there before this call.
                    int32_t* slot = grid.FindEdgeVertexSlot(node.i, node.j, node.k, point.tag);
                    const int32_t known = slot ? *slot : -1;
                    run.slots.push_back(known == -1 ? slot : nullptr);
                    run.vertex.push_back(known);
                }
                for (const CORVAMeshTri& cubeTri : triangles) {
                    CORVAMeshTri tri(cubeTri);
                    tri.i0 += offset;
                    tri.i1 += offset;
                    tri.i2 += offset;
                    run.triangles.push_back(tri);
                }
            }
        });
#pragma omp barrier
#pragma omp single
        {
            teamSize = team;
            int32_t rank = 0;
            for (int r = 0; r < team; ++r) {
                runs[static_cast<size_t>(r)].firstRank = rank;
                rank += static_cast<int32_t>(runs[static_cast<size_t>(r)].points.size());
            }
        }
        // Claims: the smallest global number on each slot (-1: unclaimed).
        guarded([&] {
            for (size_t p = 0; p < run.points.size(); ++p) {
                if (!run.slots[p])
                    continue;
                const int32_t rank = run.firstRank + static_cast<int32_t>(p);
                std::atomic_ref<int32_t> slot(*run.slots[p]);
                int32_t current = slot.load(std::memory_order_relaxed);
                while ((current == -1 || rank < current) &&
                       !slot.compare_exchange_weak(current, rank, std::memory_order_relaxed)) {
                }
            }
        });
#pragma omp barrier
        guarded([&] {
            run.first.resize(run.points.size());
            for (size_t p = 0; p < run.points.size(); ++p) {
                const int32_t rank = run.firstRank + static_cast<int32_t>(p);
                const bool isFirst = run.vertex[p] == -1 &&
                                     (!run.slots[p] ||
                                      std::atomic_ref<int32_t>(*run.slots[p]).load(std::memory_order_relaxed) == rank);
                run.first[p] = isFirst ? 1 : 0;
                run.newPoints += isFirst ? 1 : 0;
            }
        });
#pragma omp barrier
#pragma omp single
        guarded([&] {
            int32_t vertex = baseVertex;
            size_t triangle = baseTriangle;
            size_t ranks = 0;
            for (int r = 0; r < team; ++r) {
                CubeRun& other = runs[static_cast<size_t>(r)];
                other.firstVertex = vertex;
                other.firstTriangle = triangle;
                vertex += other.newPoints;
                triangle += other.triangles.size();
                ranks += other.points.size();
            }
            pointCount = static_cast<size_t>(vertex);
            triangleCount = triangle;
            output.m_vPoints.reserve(pointCount);
            output.m_vTriangles.reserve(triangleCount);
            orvena::mesh::AdviseHugePages(output.m_vPoints.data(), output.m_vPoints.capacity() * sizeof(CORVAPt));
            orvena::mesh::AdviseHugePages(output.m_vTriangles.data(),
                                          output.m_vTriangles.capacity() * sizeof(CORVAMeshTri));
            rankVertex.resize(ranks);
        });
        // The new storage's pages are first touched by the whole team, so
        // that the one-thread resize below does not take every page fault.
        guarded([&] {
            TouchSpareCapacity(output.m_vPoints, pointCount, t, team);
            TouchSpareCapacity(output.m_vTriangles, triangleCount, t, team);
        });
#pragma omp barrier
#pragma omp single
        guarded([&] {
            output.m_vPoints.resize(pointCount);
            output.m_vTriangles.resize(triangleCount);
        });
        // The first points of the edges get their vertices.
        guarded([&] {
            int32_t vertex = run.firstVertex;
            for (size_t p = 0; p < run.points.size(); ++p) {
                if (!run.first[p])
                    continue;
                output.m_vPoints[static_cast<size_t>(vertex)] = run.points[p];
                run.vertex[p] = vertex;
                rankVertex[static_cast<size_t>(run.firstRank) + p] = vertex;
                ++vertex;
            }
        });
#pragma omp barrier
        // The others take their edge's vertex; then the triangles.
        guarded([&] {
            for (size_t p = 0; p < run.points.size(); ++p)
                if (run.vertex[p] == -1)
                    run.vertex[p] = rankVertex[static_cast<size_t>(
                        std::atomic_ref<int32_t>(*run.slots[p]).load(std::memory_order_relaxed))];
            size_t at = run.firstTriangle;
            for (const CORVAMeshTri& local : run.triangles) {
                CORVAMeshTri tri(local);
                tri.i0 = run.vertex[static_cast<size_t>(local.i0)];
                tri.i1 = run.vertex[static_cast<size_t>(local.i1)];
                tri.i2 = run.vertex[static_cast<size_t>(local.i2)];
                output.m_vTriangles[at++] = tri;
            }
        });
#pragma omp barrier
        // The slots end as the one pass leaves them: the edge's vertex.
        guarded([&] {
            for (size_t p = 0; p < run.points.size(); ++p)
                if (run.first[p] && run.slots[p])
                    std::atomic_ref<int32_t>(*run.slots[p]).store(run.vertex[p], std::memory_order_relaxed);
        });
    }
    if (failed.load())
        throw std::bad_alloc();
    int triangulated = 0;
    for (int r = 0; r < teamSize; ++r)
        triangulated += runs[static_cast<size_t>(r)].cubes;
    return triangulated;
}
