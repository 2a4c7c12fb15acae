// Self-intersection search on the lab-size jaw (300 k and 1.3 M triangles):
// clean (the few places where the scanner noise folds the surface through
// itself cut out), and with 12 small closed boxes pushed through its surface
// (a few hundred crossings). Ours is CORVAMeshFunc::FindSelfIntersections on all
// processors, timed on a fresh copy of the mesh each round, so its time
// includes the triangle grid, the adjacency and the average edge length it
// builds; the query alone (grid and adjacency kept) is printed beside it.
// The peer is CGAL's PMP::self_intersections<Parallel_tag> (and
// does_self_intersect<Parallel_tag> for the yes/no question) on a
// Surface_mesh with TBB on the same number of threads; its time is the query
// alone, the Surface_mesh built beforehand.
//
// Usage: mesh_selfint_bench [rounds (default 5)] [small: 300 k only]

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#ifdef ORVENA_HAVE_CGAL_TBB
#include <tbb/global_control.h>
#endif
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kBoxes = 12;

// The jaw without the triangles within two average edge lengths of a
// crossing, until nothing crosses any more.
CObjTriMesh Cleaned(CObjTriMesh jaw)
{
    CORVAMeshFunc func;
    for (int round = 0; round < 5; ++round) {
        CObjPtCloud crossings;
        if (func.FindSelfIntersections(jaw, &crossings) <= 0)
            break;
        CORVAMeshGrid* grid = jaw.GetMeshGrid(jaw.GetAverageEdgeLength());
        const float radius = 2.0f * jaw.GetAverageEdgeLength();
        std::vector<CORVAMeshTri*> near;
        for (const CORVAPt& p : crossings.m_vPoints) {
            near.clear();
            grid->GetTrianglesInRadius(p.x, p.y, p.z, near, radius);
            for (CORVAMeshTri* t : near)
                t->tag = -2;
        }
        for (CORVAMeshTri& t : jaw.m_vTriangles)
            t.tag = t.tag == -2 ? -1 : 0;
        CObjTriMesh kept;
        jaw.CopyWithoutDeletedTriangles(kept);
        jaw = std::move(kept);
        jaw.UpdateNormals(false);
        jaw.ComputeBoundingBox();
    }
    return jaw;
}

// The jaw with kBoxes closed boxes of 2.5 average edge lengths, each centred
// near a vertex of the jaw so that the surface passes through it.
CObjTriMesh WithBoxes(const CObjTriMesh& jaw)
{
    CObjTriMesh mesh = jaw;
    const float size = 2.5f * mesh.GetAverageEdgeLength();
    const int nP = jaw.GetNumPoints();
    uint32_t state = 777u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int b = 0; b < kBoxes; ++b) {
        const CORVAPt& at = jaw.m_vPoints[static_cast<size_t>((b + 0.5) * nP / kBoxes)];
        const float c[3] = {at.x + 0.3f * size * (next() - 0.5f), at.y + 0.3f * size * (next() - 0.5f),
                            at.z + 0.3f * size * (next() - 0.5f)};
        const int base = mesh.GetNumPoints();
        for (int k = 0; k < 8; ++k) {
            CORVAPt p;
            p.x = c[0] + ((k & 1) ? 0.5f : -0.5f) * size;
            p.y = c[1] + ((k & 2) ? 0.5f : -0.5f) * size;
            p.z = c[2] + ((k & 4) ? 0.5f : -0.5f) * size;
            mesh.AddVertex(p);
        }
        // Outward faces of the cube with corners numbered by their bits (x 1, y 2, z 4).
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            mesh.m_vTriangles.emplace_back(base + f[0], base + f[1], base + f[2]);
            mesh.m_vTriangles.emplace_back(base + f[0], base + f[2], base + f[3]);
        }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

struct Timing {
    double fresh = 1e30;   // grid, adjacency and search
    double query = 1e30;   // search with grid and adjacency kept
    int result = 0;
};

Timing TimeOurs(const CObjTriMesh& mesh, bool withCloud, int rounds)
{
    Timing t;
    CORVAMeshFunc func;
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh copy = mesh;
        CObjPtCloud cloud;
        auto start = Clock::now();
        t.result = func.FindSelfIntersections(copy, withCloud ? &cloud : nullptr);
        t.fresh = std::min(t.fresh, Seconds(start));
        CObjPtCloud again;
        start = Clock::now();
        func.FindSelfIntersections(copy, withCloud ? &again : nullptr);
        t.query = std::min(t.query, Seconds(start));
    }
    return t;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

SurfaceMesh ToSurfaceMesh(const CObjTriMesh& mesh, int& refused)
{
    SurfaceMesh sm;
    sm.reserve(mesh.m_vPoints.size(), 3 * mesh.m_vTriangles.size() / 2 + 1000, mesh.m_vTriangles.size());
    std::vector<SurfaceMesh::Vertex_index> v;
    v.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    refused = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (sm.add_face(v[t.i0], v[t.i1], v[t.i2]) == SurfaceMesh::null_face())
            ++refused;
    return sm;
}

double TimePeer(const SurfaceMesh& sm, bool list, int rounds, size_t& pairs)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::pair<SurfaceMesh::Face_index, SurfaceMesh::Face_index>> out;
        const auto start = Clock::now();
        if (list) {
            PMP::self_intersections<CGAL::Parallel_tag>(faces(sm), sm, std::back_inserter(out));
            pairs = out.size();
        } else {
            pairs = PMP::does_self_intersect<CGAL::Parallel_tag>(sm) ? 1 : 0;
        }
        best = std::min(best, Seconds(start));
    }
    return best;
}
#endif

struct Row {
    std::string label;
    double fresh = 0, kept = 0, peer = 0;
};

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool smallOnly = argc > 2 && std::strcmp(argv[2], "small") == 0;
    const int threads = omp_get_num_procs();
#if defined(ORVENA_HAVE_CGAL) && defined(ORVENA_HAVE_CGAL_TBB)
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
#endif
    std::printf("Self-intersection search, %d threads, best of %d rounds\n", threads, rounds);
    std::printf("ours: FindSelfIntersections on a fresh copy (grid + adjacency + search), and the search alone\n");
    std::printf("peer: CGAL PMP::self_intersections / does_self_intersect<Parallel_tag>, query only\n");

    std::vector<Row> rows;
    std::vector<int> sizes{orvena::bench::kJawTriangles};
    if (!smallOnly)
        sizes.push_back(orvena::bench::kLargeJawTriangles);
    for (const int size : sizes) {
        const CObjTriMesh jaw = Cleaned(orvena::bench::MakeJaw(size));
        const CObjTriMesh boxed = WithBoxes(jaw);
        const struct {
            const char* name;
            const CObjTriMesh* mesh;
        } meshes[] = {{"clean", &jaw}, {"12 boxes", &boxed}};
        for (const auto& m : meshes) {
            const int nT = m.mesh->GetNumTriangles();
            std::printf("\n== jaw %dk, %s: %d triangles\n", size / 1000, m.name, nT);
            if (m.mesh == &boxed) {
                // The same crossings, in the same order, on one thread.
                std::vector<std::vector<float>> runs;
                for (const int n : {1, threads}) {
                    orvena::objects::SetMeshLoopThreadOverride(n);
                    CObjTriMesh copy = *m.mesh;
                    CObjPtCloud cloud;
                    CORVAMeshFunc().FindSelfIntersections(copy, &cloud);
                    std::vector<float> flat;
                    for (const CORVAPt& p : cloud.m_vPoints)
                        flat.insert(flat.end(), {static_cast<float>(p.tag), p.x, p.y, p.z});
                    runs.push_back(std::move(flat));
                }
                orvena::objects::SetMeshLoopThreadOverride(0);
                std::printf("1 and %d threads: %s crossings\n", threads,
                            runs[0] == runs[1] ? "identical" : "DIFFERENT");
            }
#ifdef ORVENA_HAVE_CGAL
            int refused = 0;
            const auto build = Clock::now();
            const SurfaceMesh sm = ToSurfaceMesh(*m.mesh, refused);
            std::printf("CGAL Surface_mesh built in %.3f s (not timed; %d faces refused)\n", Seconds(build), refused);
#endif
            for (const bool withCloud : {false, true}) {
                const Timing ours = TimeOurs(*m.mesh, withCloud, rounds);
                const char* what = withCloud ? "all crossings" : "any crossing";
                std::printf("%-14s ours: %8.4f s (%6.1f M tri/s), search alone %8.4f s; result %d\n", what, ours.fresh,
                            nT / ours.fresh / 1e6, ours.query, ours.result);
#ifdef ORVENA_HAVE_CGAL
                size_t pairs = 0;
                const double peer = TimePeer(sm, withCloud, rounds, pairs);
                std::printf("%-14s CGAL: %8.4f s (%6.1f M tri/s); %s %zu\n", what, peer, nT / peer / 1e6,
                            withCloud ? "intersecting pairs" : "self-intersects", pairs);
                char label[96];
                std::snprintf(label, sizeof label, "jaw %dk %s, %s", size / 1000, m.name, what);
                rows.push_back({label, ours.fresh, ours.query, peer});
#endif
            }
        }
    }
    std::printf("\npeak memory: %.0f MB\n", orvena::bench::PeakMb());
#ifdef ORVENA_HAVE_CGAL
    // The goal holds for the full call against self_intersections, the
    // list of all intersecting pairs; "any crossing" stands against
    // does_self_intersect, which also stops at the first pair.
    std::printf("\nour time / CGAL's time (goal: at most 0.5 for all crossings)\n");
    std::printf("%-36s %14s %14s\n", "", "full call", "grid kept");
    for (const Row& r : rows)
        std::printf("%-36s %14.3f %14.3f\n", r.label.c_str(), r.fresh / r.peer, r.kept / r.peer);
#else
    std::printf("CGAL not found: no comparison\n");
#endif
    return 0;
}
