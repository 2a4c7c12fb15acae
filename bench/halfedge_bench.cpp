// Half-edge build from a triangle mesh: CORVAHalfEdgeStructure::BuildFromMesh
// against OpenMesh's TriMesh_ArrayKernelT (vertices added, then one add_face
// per triangle) on the same 1,000,000 triangles of a closed torus, in the
// same run. Our build starts from a mesh without adjacency, so it includes
// the neighbour table, as OpenMesh's does its own linking.
//
// Each variant runs in a child process of its own, so that getrusage's peak
// resident size belongs to that variant alone (the input mesh, shared by all,
// is measured by an idle child as the baseline). Rates are triangles per
// second, best of the repeats; the last line gives the ratio to OpenMesh.
//
// Usage: halfedge_bench [repeats (default 5)]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

namespace {

constexpr int RingSegments = 1000;   // around the torus axis
constexpr int TubeSegments = 500;    // around the tube: 2 x 1000 x 500 triangles

// Closed torus (radii 30 mm and 10 mm) with outward triangle normals.
CObjTriMesh MakeTorus()
{
    CObjTriMesh mesh;
    const int nu = RingSegments, nv = TubeSegments;
    mesh.m_vPoints.resize(static_cast<size_t>(nu) * nv);
    mesh.m_vTriangles.reserve(2 * static_cast<size_t>(nu) * nv);
    const double pi = 3.14159265358979;
    for (int i = 0; i < nu; ++i) {
        const double u = 2.0 * pi * i / nu;
        for (int j = 0; j < nv; ++j) {
            const double v = 2.0 * pi * j / nv;
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i) * nv + j];
            p.x = static_cast<float>((30.0 + 10.0 * std::cos(v)) * std::cos(u));
            p.y = static_cast<float>((30.0 + 10.0 * std::cos(v)) * std::sin(u));
            p.z = static_cast<float>(10.0 * std::sin(v));
            p.tag = 0;
        }
    }
    auto index = [nu, nv](int i, int j) { return ((i + nu) % nu) * nv + (j + nv) % nv; };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
            mesh.m_vTriangles.emplace_back(a, b, c);
            mesh.m_vTriangles.emplace_back(a, c, d);
        }
    // Normals by hand: UpdateNormals would start OpenMP before the fork.
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& p0 = mesh.m_vPoints[t.i0];
        const CORVAPt& p1 = mesh.m_vPoints[t.i1];
        const CORVAPt& p2 = mesh.m_vPoints[t.i2];
        const float e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const float e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        t.nx = n[0] / len;
        t.ny = n[1] / len;
        t.nz = n[2] / len;
    }
    return mesh;
}

struct Result {
    double bestSeconds = 0.0;
    double medianSeconds = 0.0;
    double bestTableSeconds = 0.0;   // of that: the mesh's neighbour table
    long peakKiB = 0;
    long halfEdges = 0;
    long borderHalfEdges = 0;
    int ok = 0;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void Summarise(std::vector<double>& times, Result& r)
{
    std::sort(times.begin(), times.end());
    r.bestSeconds = times.front();
    r.medianSeconds = times[times.size() / 2];
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    r.peakKiB = usage.ru_maxrss;
    r.ok = 1;
}

Result RunIdle(CObjTriMesh& mesh)
{
    // Touch the input as the builds do.
    Result r;
    long sum = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        sum += t.i0;
    for (const CORVAPt& p : mesh.m_vPoints)
        sum += p.tag;
    benchmark::DoNotOptimize(sum);
    std::vector<double> times = {0.0};
    Summarise(times, r);
    return r;
}

Result RunOurs(CObjTriMesh& mesh, int repeats, int threads)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Result r;
    std::vector<double> times, tableTimes;
    for (int k = 0; k < repeats; ++k) {
        mesh.DeleteMeshEdges();
        CORVAHalfEdgeStructure s;
        s.m_pMonitor = nullptr;
        // BuildFromMesh builds the missing table itself; it is made first
        // here only to time the two parts.
        const auto t0 = std::chrono::steady_clock::now();
        mesh.EnsureMeshEdges();
        const auto t1 = std::chrono::steady_clock::now();
        s.BuildFromMesh(mesh);
        const auto t2 = std::chrono::steady_clock::now();
        times.push_back(Seconds(t0, t2));
        tableTimes.push_back(Seconds(t0, t1));
        if (k == 0) {
            r.halfEdges = s.GetNumHalfEdges();
            for (int i = 0; i < s.GetNumHalfEdges(); ++i)
                r.borderHalfEdges += s.GetHalfEdge(i)->opposite ? 0 : 1;
        }
    }
    Summarise(times, r);
    r.bestTableSeconds = *std::min_element(tableTimes.begin(), tableTimes.end());
    return r;
}

#ifdef ORVENA_HAVE_OPENMESH
Result RunOpenMesh(const CObjTriMesh& mesh, int repeats)
{
    using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    Result r;
    std::vector<double> times;
    const size_t nP = mesh.m_vPoints.size();
    const size_t nT = mesh.m_vTriangles.size();
    std::vector<OMesh::VertexHandle> handles(nP);
    for (int k = 0; k < repeats; ++k) {
        OMesh om;
        const auto t0 = std::chrono::steady_clock::now();
        om.reserve(nP, nT * 3 / 2, nT);
        for (size_t i = 0; i < nP; ++i) {
            const CORVAPt& p = mesh.m_vPoints[i];
            handles[i] = om.add_vertex(OMesh::Point(p.x, p.y, p.z));
        }
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            om.add_face(handles[t.i0], handles[t.i1], handles[t.i2]);
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(Seconds(t0, t1));
        if (k == 0) {
            r.halfEdges = static_cast<long>(om.n_halfedges());
            for (auto h : om.halfedges())
                r.borderHalfEdges += om.is_boundary(h) ? 1 : 0;
        }
    }
    Summarise(times, r);
    return r;
}
#endif

// Runs fn in a child process and returns what it reports through a pipe.
template <class Fn>
Result InChild(Fn fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Result r = fn();
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    Result r;
    if (pid < 0 || read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        r = Result{};
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return r;
}

void Print(const char* name, const Result& r, double triangles, long baselineKiB)
{
    if (!r.ok) {
        std::printf("%-34s failed\n", name);
        return;
    }
    std::printf("%-34s best %6.3f s  median %6.3f s  %6.2f M tri/s  peak %6.1f MiB (+%6.1f MiB over input)\n", name,
                r.bestSeconds, r.medianSeconds, triangles / r.bestSeconds / 1e6, r.peakKiB / 1024.0,
                (r.peakKiB - baselineKiB) / 1024.0);
    if (r.bestTableSeconds > 0.0)
        std::printf("%-34s   of which neighbour table %6.3f s\n", "", r.bestTableSeconds);
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    CObjTriMesh mesh = MakeTorus();
    const double triangles = static_cast<double>(mesh.m_vTriangles.size());
    std::printf("torus: %zu vertices, %zu triangles, %d repeats\n", mesh.m_vPoints.size(), mesh.m_vTriangles.size(),
                repeats);

    const Result idle = InChild([&] { return RunIdle(mesh); });
    std::printf("%-34s peak %7.1f MiB\n", "input mesh only", idle.peakKiB / 1024.0);
    const Result one = InChild([&] { return RunOurs(mesh, repeats, 1); });
    Print("CORVAHalfEdgeStructure, 1 thread", one, triangles, idle.peakKiB);
    for (int threads : {4, 8}) {
        const Result r = InChild([&] { return RunOurs(mesh, repeats, threads); });
        char name[64];
        std::snprintf(name, sizeof name, "CORVAHalfEdgeStructure, %d threads", threads);
        Print(name, r, triangles, idle.peakKiB);
    }
    const Result all = InChild([&] { return RunOurs(mesh, repeats, 0); });
    Print("CORVAHalfEdgeStructure, all procs", all, triangles, idle.peakKiB);
    if (all.ok)
        std::printf("  %ld half-edges, %ld on a border\n", all.halfEdges, all.borderHalfEdges);

#ifdef ORVENA_HAVE_OPENMESH
    const Result om = InChild([&] { return RunOpenMesh(mesh, repeats); });
    Print("OpenMesh TriMesh_ArrayKernelT", om, triangles, idle.peakKiB);
    if (om.ok) {
        std::printf("  %ld half-edges, %ld on a border\n", om.halfEdges, om.borderHalfEdges);
        std::printf("ratio OpenMesh / ours (build time): all threads %.2f, 1 thread %.2f\n",
                    om.bestSeconds / all.bestSeconds, om.bestSeconds / one.bestSeconds);
    }
#else
    std::printf("OpenMesh not available: no ratio\n");
#endif
    return 0;
}
