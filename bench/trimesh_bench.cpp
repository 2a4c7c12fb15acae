// Triangle mesh: adjacency build and normals on a closed 1,000,000-triangle
// mesh (triangles per second), with OpenMesh's mesh construction and normal
// update on the same triangles when its headers are installed.
//
// The last line gives the ratio of our adjacency build to OpenMesh's
// construction (above 1 = ours is faster).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

namespace {

// UV sphere: 501 latitude bands and 1000 longitudes give exactly 1,000,000
// triangles (2000 at the poles, 998,000 in the bands) and 499,002 vertices.
CObjTriMesh& BenchMesh()
{
    // The lambda runs once, on the first call. Later calls return the same object, so the
    // benchmarks share one mutable mesh, and a change made by one is seen by the next.
    static CObjTriMesh mesh = [] {
        constexpr int rings = 501, segments = 1000;
        constexpr double pi = 3.14159265358979323846;
        CObjTriMesh m;
        auto add = [&m](double x, double y, double z) {
            CORVAPt p;
            p.x = static_cast<float>(x);
            p.y = static_cast<float>(y);
            p.z = static_cast<float>(z);
            m.m_vPoints.push_back(p);
        };
        add(0, 0, -10);
        for (int r = 1; r < rings; ++r) {
            // r runs from 1 to 500, so phi stays strictly between the poles and no ring collapses
            // to a point. The 500 rings of 1000 vertices and the two single pole vertices make
            // 500,002 points.
            const double phi = -0.5 * pi + pi * r / rings;
            for (int s = 0; s < segments; ++s) {
                const double theta = 2.0 * pi * s / segments;
                add(10 * std::cos(phi) * std::cos(theta), 10 * std::cos(phi) * std::sin(theta), 10 * std::sin(phi));
            }
        }
        add(0, 0, 10);
        const int top = static_cast<int>(m.m_vPoints.size()) - 1;
        // Index of a ring vertex, after the south pole at 0. The modulo closes the seam: ring(1,
        // 1000) is 1, the same vertex as ring(1, 0). The last one, ring(500, 999), is 500,000,
        // just below top.
        auto ring = [](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
        for (int s = 0; s < segments; ++s)
            m.m_vTriangles.emplace_back(0, ring(1, s + 1), ring(1, s));
        for (int r = 1; r + 1 < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                // Both halves of the quad wind counter-clockwise seen from outside and run along
                // their shared diagonal in opposite directions. The pole fans follow the same
                // orientation; a flipped triangle would break the consistent half-edges that
                // OpenMesh's add_face needs.
                m.m_vTriangles.emplace_back(ring(r, s), ring(r, s + 1), ring(r + 1, s + 1));
                m.m_vTriangles.emplace_back(ring(r, s), ring(r + 1, s + 1), ring(r + 1, s));
            }
        for (int s = 0; s < segments; ++s)
            m.m_vTriangles.emplace_back(top, ring(rings - 1, s), ring(rings - 1, s + 1));
        m.UpdateNormals(false);
        m.ComputeBoundingBox();
        return m;
    }();
    return mesh;
}

// range(0): 0 = the mesh rule (all processors above 1000 triangles), else
// that many threads.
void AdjacencyBuild(benchmark::State& state)
{
    CObjTriMesh& mesh = BenchMesh();
    orvena::objects::SetMeshLoopThreadOverride(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        mesh.RebuildMeshEdges();
        benchmark::DoNotOptimize(mesh.GetMeshEdges()->m_vNeighbours.data());
    }
    // Back to the default rule, so that a one-thread run does not carry over into the next
    // benchmark.
    orvena::objects::SetMeshLoopThreadOverride(0);
    // The adjacency goes too, as the mesh outlives this function.
    mesh.DeleteMeshEdges();
    state.SetItemsProcessed(state.iterations() * mesh.GetNumTriangles());
}
// The argument and UseRealTime become part of the run's name, "AdjacencyBuild/0/real_time", which
// main looks up; changing either here loses the final ratio. Wall time is needed because the work
// may be spread over several threads.
BENCHMARK(AdjacencyBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void UpdateNormals(benchmark::State& state)
{
    CObjTriMesh& mesh = BenchMesh();
    orvena::objects::SetMeshLoopThreadOverride(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        mesh.UpdateNormals(false);
        benchmark::DoNotOptimize(mesh.m_vPoints.data());
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    state.SetItemsProcessed(state.iterations() * mesh.GetNumTriangles());
}
BENCHMARK(UpdateNormals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ORVENA_HAVE_OPENMESH
using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;

void BuildOpenMesh(OMesh& om)
{
    const CObjTriMesh& mesh = BenchMesh();
    // In a closed mesh each edge belongs to two triangles, so 1,000,000 triangles have 3,000,000 /
    // 2 = 1,500,000 edges.
    om.reserve(mesh.m_vPoints.size(), 3 * mesh.m_vTriangles.size() / 2, mesh.m_vTriangles.size());
    std::vector<OMesh::VertexHandle> handles;
    handles.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        handles.push_back(om.add_vertex(OMesh::Point(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        om.add_face(handles[t.i0], handles[t.i1], handles[t.i2]);
}

void OpenMeshConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        // A new mesh for each pass, so its allocations and its destruction count towards the
        // measured time.
        OMesh om;
        BuildOpenMesh(om);
        benchmark::DoNotOptimize(om.n_faces());
    }
    state.SetItemsProcessed(state.iterations() * BenchMesh().GetNumTriangles());
}
BENCHMARK(OpenMeshConstruction)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenMeshNormals(benchmark::State& state)
{
    OMesh om;
    BuildOpenMesh(om);
    // Default OpenMesh traits store no normals, and update_normals fills only those requested, so
    // both requests must come before the loop.
    om.request_face_normals();
    om.request_vertex_normals();
    for (auto _ : state) {
        om.update_normals();
        benchmark::DoNotOptimize(om.n_vertices());
    }
    state.SetItemsProcessed(state.iterations() * BenchMesh().GetNumTriangles());
}
BENCHMARK(OpenMeshNormals)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Keeps the rates so that main can print the comparison last.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            // Runs without a rate are left out; a repeated name keeps its last rate.
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A benchmark filter can leave either entry out, so both lookups are checked before use.
    const auto ours = reporter.rates.find("AdjacencyBuild/0/real_time");
    const auto theirs = reporter.rates.find("OpenMeshConstruction/real_time");
    if (ours != reporter.rates.end() && theirs != reporter.rates.end() && theirs->second > 0.0)
        std::printf("adjacency build %.1f M tri/s, OpenMesh construction %.1f M tri/s: ratio %.2f\n",
                    ours->second / 1e6, theirs->second / 1e6, ours->second / theirs->second);
    else if (ours != reporter.rates.end())
        std::printf("adjacency build %.1f M tri/s (OpenMesh not available)\n", ours->second / 1e6);
    return 0;
}
