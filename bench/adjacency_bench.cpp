// The adjacency build (`CORVAMeshEdges::Build`: the vertex incidence and the
// neighbour table) of the synthetic jaw of 1.3 M triangles, on one thread
// and on every processor, alternated A B A B A B in this process. Each run
// builds the tables afresh (a new object, as the mesh's rebuild does), the
// vertex incidence alone beside it. The tables of both thread counts get a
// fingerprint (neighbours, row offsets, the rows' triangle indices); they
// must agree. The per-round ratios, their median and the load average last.
//
//   adjacency_bench [--triangles N] [--rounds R] [--threads T (default: every processor)]

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshIncidence.h"
#include "objects/MeshObjectUtils.h"
#include "support/SyntheticJaw.h"

using orvena::bench::Clock;
using orvena::bench::Seconds;

namespace {

uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v;
    return h * 1099511628211ull;
}

uint64_t TablesFingerprint(const CObjTriMesh& mesh, const CORVAMeshEdges& edges)
{
    uint64_t h = 1469598103934665603ull;
    for (int32_t n : edges.m_vNeighbours)
        h = Mix(h, static_cast<uint32_t>(n));
    for (int32_t o : edges.m_vVertexOffsets)
        h = Mix(h, static_cast<uint32_t>(o));
    const CORVAMeshTri* base = mesh.m_vTriangles.data();
    for (const CORVAMeshTri* t : edges.m_vVertexTriangles)
        h = Mix(h, static_cast<uint64_t>(t - base));
    return h;
}

double Load()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) < 0 ? -1.0 : load[0];
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    int triangles = 1300000, rounds = 7, threadsAsked = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--triangles"))
            triangles = std::max(1000, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(3, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--threads"))
            threadsAsked = std::max(1, std::atoi(argv[i + 1]));
    }
    const int processors = threadsAsked > 0 ? threadsAsked : omp_get_num_procs();
    const double loadBefore = Load();
    CObjTriMesh mesh = orvena::test::MakeSyntheticJaw(triangles);
    mesh.DeleteMeshEdges();
    const int64_t nT = mesh.GetNumTriangles(), nP = static_cast<int64_t>(mesh.m_vPoints.size());
    std::printf("adjacency build of the synthetic jaw: %lld triangles, %lld vertices; 1 thread against %d\n",
                static_cast<long long>(nT), static_cast<long long>(nP), processors);

    auto build = [&](int threads, uint64_t* fingerprint) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        const auto t0 = Clock::now();
        auto edges = std::make_unique<CORVAMeshEdges>(&mesh);
        const double s = Seconds(t0);
        orvena::objects::SetMeshLoopThreadOverride(0);
        if (fingerprint)
            *fingerprint = TablesFingerprint(mesh, *edges);
        return s;
    };
    std::vector<int32_t> offsets(static_cast<size_t>(nP) + 1);
    std::vector<int32_t> list(3 * static_cast<size_t>(nT));
    auto incidence = [&](int threads) {
        const CORVAMeshTri* base = mesh.m_vTriangles.data();
        const auto t0 = Clock::now();
        orvena::objects::detail::BuildVertexIncidence(base, nT, nP, threads, offsets.data(), list.data(),
                                                      [](int64_t t) { return static_cast<int32_t>(t); });
        return Seconds(t0);
    };

    uint64_t print1 = 0, printN = 0;
    build(1, &print1);
    build(processors, &printN);
    std::vector<double> ratios, incidenceRatios;
    for (int r = 0; r < rounds; ++r) {
        const double one = build(1, nullptr);
        const double all = build(processors, nullptr);
        const double inc1 = incidence(1);
        const double incN = incidence(processors);
        ratios.push_back(one / all);
        incidenceRatios.push_back(inc1 / incN);
        std::printf("round %d: build 1 thread %.1f ms, %d threads %.1f ms: %.2f; incidence %.1f / %.1f ms: %.2f\n",
                    r + 1, 1e3 * one, processors, 1e3 * all, one / all, 1e3 * inc1, 1e3 * incN, inc1 / incN);
    }
    std::printf("fingerprints: 1 thread %016llx, %d threads %016llx%s\n", static_cast<unsigned long long>(print1),
                processors, static_cast<unsigned long long>(printN), print1 == printN ? "" : "  DIFFER");
    const double median = Median(ratios);
    std::printf("incidence alone: 1 thread / %d median %.2f\n", processors, Median(incidenceRatios));
    std::printf("adjacency build: 1 thread / %d threads median %.2f (goal >= 3: %s); load %.2f before, %.2f after\n",
                processors, median, median >= 3.0 ? "met" : "MISSED", loadBefore, Load());
    return print1 == printN ? 0 : 1;
}
