// Mesh utilities on a large flat grid with square holes: the rigid transforms
// (the most called utilities of the system) and the two boundary tracers.
// The scene mesh's own double-precision Transform is the peer of the
// parallel forward transform.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// n x n unit squares in z = 0, two triangles each; every 7th square in both
// directions is left out, which gives (n / 7)² holes besides the outer rim.
CObjTriMesh GridWithHoles(int n)
{
    CObjTriMesh mesh;
    // Upper bounds: the holes leave fewer than 2 * n * n triangles, while the vertex count (n +
    // 1)² is exact.
    mesh.ReserveTrianglesAndPoints(2 * n * n, (n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            p.nz = 1.0f;
            // Row by row, so vertex (i, j) has index j * (n + 1) + i; the triangles below rely on
            // this order.
            mesh.AddVertex(p);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Remainder 3 keeps the holes off the rim and six squares apart, so no two share a
            // vertex. For n = 300, i takes 3, 10, ..., 297, which is 43 values and 1849 holes.
            if (i % 7 == 3 && j % 7 == 3)
                continue;
            // Corners counterclockwise seen from +z, matching nz = 1 above; both triangles share
            // the diagonal a-c. For n = 300 the first square has a = 0, b = 1, c = 302, d = 301.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            mesh.m_vTriangles.emplace_back(a, b, c);
            mesh.m_vTriangles.emplace_back(a, c, d);
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Rows are orthonormal with determinant 1, a proper rotation: applying it again and again does not
// scale or mirror the mesh.
const float R[9] = {0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0.0f, 0.48f, 0.64f, 0.6f};
const float T[3] = {10.0f, -20.0f, 5.0f};

// Called by each benchmark itself, as a filter may run any of them alone.
void QuietMonitor() { GetMonitor()->m_bLogging = false; }

void BM_TransformCopyParallel(benchmark::State& state)
{
    QuietMonitor();
    CObjTriMesh source = GridWithHoles(static_cast<int>(state.range(0)));
    CObjTriMesh target;
    CORVAMeshFunc func;
    // The target lives outside the loop, so passes after the first write into a mesh that is
    // already filled.
    for (auto _ : state) {
        func.TransformCopyParallel(source, target, R, T);
        benchmark::DoNotOptimize(target.m_vPoints.data());
    }
    // The rate counts triangles, not points: 176302 per pass for n = 300.
    state.SetItemsProcessed(state.iterations() * source.GetNumTriangles());
}
BENCHMARK(BM_TransformCopyParallel)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TransformInPlaceParallel(benchmark::State& state)
{
    QuietMonitor();
    CObjTriMesh mesh = GridWithHoles(static_cast<int>(state.range(0)));
    CORVAMeshFunc func;
    for (auto _ : state) {
        // Source and target are the same object, so the pose accumulates: each pass moves the
        // result of the one before.
        func.TransformCopyParallel(mesh, mesh, R, T);
        benchmark::DoNotOptimize(mesh.m_vPoints.data());
    }
    state.SetItemsProcessed(state.iterations() * mesh.GetNumTriangles());
}
BENCHMARK(BM_TransformInPlaceParallel)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// Peer: the scene object's in-place transform.
void BM_SceneMeshTransform(benchmark::State& state)
{
    QuietMonitor();
    CObjTriMesh mesh = GridWithHoles(static_cast<int>(state.range(0)));
    CORVAQTrafo trafo;
    for (auto _ : state) {
        mesh.Transform(trafo);
        benchmark::DoNotOptimize(mesh.m_vPoints.data());
    }
    state.SetItemsProcessed(state.iterations() * mesh.GetNumTriangles());
}
BENCHMARK(BM_SceneMeshTransform)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TransformInverseCopy(benchmark::State& state)
{
    QuietMonitor();
    CObjTriMesh source = GridWithHoles(static_cast<int>(state.range(0)));
    CObjTriMesh target;
    CORVAMeshFunc func;
    for (auto _ : state) {
        func.TransformInverse(source, target, R, T);
        benchmark::DoNotOptimize(target.m_vPoints.data());
    }
    state.SetItemsProcessed(state.iterations() * source.GetNumTriangles());
}
BENCHMARK(BM_TransformInverseCopy)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BoundaryClouds(benchmark::State& state)
{
    QuietMonitor();
    CObjTriMesh mesh = GridWithHoles(static_cast<int>(state.range(0)));
    // Done before the loop to keep this preparation out of the timing.
    mesh.EnsureMeshEdges();
    CORVAMeshBoundaries boundaries;
    for (auto _ : state) {
        std::vector<CObjPtCloud*> loops;
        boundaries.GetBoundaryClouds(mesh, loops, -1);
        state.counters["loops"] = static_cast<double>(loops.size());
        // The caller owns the returned clouds. Freeing them here stops memory growing with the
        // iteration count, and the deletion is part of the measured time.
        for (CObjPtCloud* loop : loops)
            delete loop;
    }
}
BENCHMARK(BM_BoundaryClouds)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PartBoundaries(benchmark::State& state)
{
    QuietMonitor();
    CObjTriMesh mesh = GridWithHoles(static_cast<int>(state.range(0)));
    mesh.EnsureMeshEdges();
    CORVAMeshBoundaries boundaries;
    for (auto _ : state) {
        std::vector<CObjPtCloud*> curves;
        boundaries.GetPartBoundaries(mesh, curves);
        // Overwritten in each pass, so the report shows the last pass's count, not a sum.
        state.counters["curves"] = static_cast<double>(curves.size());
        for (CObjPtCloud* curve : curves)
            delete curve;
    }
}
BENCHMARK(BM_PartBoundaries)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
