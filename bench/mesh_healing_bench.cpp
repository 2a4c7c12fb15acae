// Mesh healing of a 327,680-triangle bumpy sphere (30 mm) with injected
// defects: vertices pushed sideways so that their fans fold through their
// neighbours (self-intersections), needle fans, loose tetrahedra and small
// holes. Ours is CCastMeshHealing::HealMesh(mesh, 1, 1, 100) on a fresh copy
// each round (best of the rounds); the stages are then timed one by one
// through the same services in the same order. The peer is CGAL's
// experimental remove_self_intersections, keep_large_connected_components
// (100 faces) and triangulate_refine_and_fair_hole on every border of at
// most 10 mm², timed on a Surface_mesh built beforehand. The goal is 1 s for
// ours; the ratio our time / peer time is printed last.
//
// Usage: mesh_healing_bench [rounds (default 3)]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "CgalSupport.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/repair_self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kFolds = 8;
constexpr int kNeedles = 20;
constexpr int kFragments = 30;
constexpr int kHoles = 20;

// The kinds of damage are applied in a fixed order and without random numbers, so repeated runs
// heal the same input. Points are moved first, then the triangle list is rebuilt without the hole
// fans, and the loose tetrahedra are appended last with indices that follow the existing points.
CObjTriMesh MakeDamaged()
{
    CObjTriMesh mesh = orvena::bench::MakeBumpySphere(7);
    const int nP = mesh.GetNumPoints();
    // One triangle per vertex, the last one that uses it. The needle step indexes the triangle
    // list with this value, so each vertex it picks must belong to a triangle; -1 marks those that
    // belong to none.
    std::vector<int> triangleOf(static_cast<size_t>(nP), -1);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            triangleOf[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))] = t;
    // Measured before any vertex moves, so the size of the folds follows the undamaged mesh.
    const float edge = mesh.GetAverageEdgeLength();
    // Spreads count picks evenly over the vertex indices, shifted by a fraction of one interval.
    // With nP = 1000, count = 20 and offset 0.3, k = 0 gives 15 and k = 1 gives 65. The different
    // offsets of folds, needles and holes (0.1, 0.3, 0.6) keep their picks on different vertices.
    auto vertexAt = [nP](int k, int count, double offset) { return static_cast<int>((k + offset) * nP / count) % nP; };
    for (int k = 0; k < kFolds; ++k) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(vertexAt(k, kFolds, 0.1))];
        // Sideways, in the tangent plane: the fan folds over its neighbours.
        float tx = -p.y, ty = p.x;
        // The small term avoids a division by zero for a vertex on the z axis, where tx and ty are
        // both 0 and the vertex stays in place. Elsewhere the move is three average edges long: a
        // vertex at (30, 0, 0) shifts along +y only.
        const float len = std::sqrt(tx * tx + ty * ty) + 1e-6f;
        p.x += 3.0f * edge * tx / len;
        p.y += 3.0f * edge * ty / len;
    }
    for (int k = 0; k < kNeedles; ++k) {
        const int v = vertexAt(k, kNeedles, 0.3);
        const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangleOf[static_cast<size_t>(v)])];
        // The corner that follows v in its triangle. Pulling v 95 % of the way there leaves 5 % of
        // that edge, for example 0.02 of a length of 0.4, so the triangles on the edge become
        // slivers while the connectivity stays unchanged.
        const CORVAPt target = mesh.m_vPoints[static_cast<size_t>(t.Corner((t.CornerSlot(v) + 1) % 3))];
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.x += 0.95f * (target.x - p.x);
        p.y += 0.95f * (target.y - p.y);
        p.z += 0.95f * (target.z - p.z);
    }
    // Holes: the fans of vertices (about six triangles each).
    std::vector<char> hole(static_cast<size_t>(nP), 0);
    for (int k = 0; k < kHoles; ++k)
        hole[static_cast<size_t>(vertexAt(k, kHoles, 0.6))] = 1;
    CObjTriMesh damaged;
    damaged.m_vPoints = mesh.m_vPoints;
    // One flagged corner is enough to drop a triangle, so the whole fan of a flagged vertex goes.
    // The point array is copied unchanged, which keeps the indices valid.
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (!hole[static_cast<size_t>(t.i0)] && !hole[static_cast<size_t>(t.i1)] && !hole[static_cast<size_t>(t.i2)])
            damaged.m_vTriangles.emplace_back(t.i0, t.i1, t.i2);
    // The hole centres stay as unused points; the healing must cope with them.
    for (int f = 0; f < kFragments; ++f) {
        // The centres lie on a circle of radius 40 about the z axis, rising by 1 per fragment: f =
        // 0 is at (40, 0, -20) and f = 15 at (-40, 0, -5). Neighbours are more than 8 apart, so
        // fragments of this size cannot touch each other.
        const double a = 2.0 * 3.14159265358979 * f / kFragments;
        const float cx = static_cast<float>(40.0 * std::cos(a)), cy = static_cast<float>(40.0 * std::sin(a));
        const float cz = static_cast<float>(-20 + f), s = 0.3f;
        const int base = damaged.GetNumPoints();
        // Alternate corners of a cube with half side s, which make a regular tetrahedron with
        // edges of about 0.85.
        const float corners[4][3] = {{s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}};
        for (const auto& c : corners) {
            CORVAPt p;
            p.x = cx + c[0];
            p.y = cy + c[1];
            p.z = cz + c[2];
            damaged.m_vPoints.push_back(p);
        }
        // The four faces are wound outwards and run through each shared edge in opposite
        // directions, so every fragment is a closed part of 4 triangles, far below the 100 passed
        // to the healing.
        damaged.m_vTriangles.emplace_back(base, base + 1, base + 2);
        damaged.m_vTriangles.emplace_back(base, base + 3, base + 1);
        damaged.m_vTriangles.emplace_back(base, base + 2, base + 3);
        damaged.m_vTriangles.emplace_back(base + 1, base + 3, base + 2);
    }
    damaged.UpdateNormals();
    damaged.ComputeBoundingBox();
    return damaged;
}

// Only run is timed; prepare restores the input before each round. The caller's captured state is
// left as the last round made it, whichever round was fastest.
double Best(int rounds, const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

struct Result {
    int triangles = 0;
    int selfIntersections = 0;
    int smallHoles = 0;
    int holes = 0;
};

Result Inspect(CObjTriMesh& mesh)
{
    Result r;
    r.triangles = mesh.GetNumTriangles();
    CORVAMeshFunc func;
    r.selfIntersections = func.FindSelfIntersections(mesh, nullptr);
    CORVAFillHole filler;
    // Counted twice, with the healing's area limit and with -1 for the total, so the small holes
    // can be told from the openings that healing is meant to leave.
    r.smallHoles = filler.FindHoles(mesh, CCastMeshHealing::MaxHoleArea, 1);
    r.holes = filler.FindHoles(mesh, -1.0f, 1);
    return r;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The peer's healing; returns the number of holes it filled.
int PeerHeal(SurfaceMesh& sm, double& selfSeconds, double& partSeconds, double& fillSeconds)
{
    auto start = Clock::now();
    PMP::experimental::remove_self_intersections(sm);
    selfSeconds = Seconds(start);
    start = Clock::now();
    PMP::keep_large_connected_components(sm, 100);
    // Surface_mesh only marks removed elements until this call. It renumbers what remains, so it
    // must come before the border halfedges are collected.
    sm.collect_garbage();
    partSeconds = Seconds(start);
    start = Clock::now();
    std::vector<SurfaceMesh::Halfedge_index> borders;
    PMP::extract_boundary_cycles(sm, std::back_inserter(borders));
    int filled = 0;
    for (SurfaceMesh::Halfedge_index h : borders) {
        // Area enclosed by the border: its vector area (fan from the first point).
        const Kernel::Point_3 origin = sm.point(sm.source(h));
        // Half the length of the summed cross products is the area for a flat border: a unit
        // square gives two products of length 1, so 0.5 * 2 = 1. For a bent border it is the area
        // of the vector sum, which can be smaller than that of the patch.
        Kernel::Vector_3 area(0, 0, 0);
        for (SurfaceMesh::Halfedge_index e : CGAL::halfedges_around_face(h, sm))
            area = area + CGAL::cross_product(sm.point(sm.source(e)) - origin, sm.point(sm.target(e)) - origin);
        // The same limit as ours, so both sides leave large openings alone.
        if (0.5 * std::sqrt(area.squared_length()) > CCastMeshHealing::MaxHoleArea)
            continue;
        std::vector<SurfaceMesh::Face_index> faces;
        std::vector<SurfaceMesh::Vertex_index> vertices;
        const auto ok = PMP::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces),
                                                              std::back_inserter(vertices));
        // The first tuple element tells whether the fill succeeded; failed holes are not counted.
        filled += std::get<0>(ok) ? 1 : 0;
    }
    fillSeconds = Seconds(start);
    return filled;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so Best always has a round to
    // measure.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh damaged = MakeDamaged();
    // Inspect takes a non-const mesh, so it gets a copy and the damaged input stays as built for
    // the later runs.
    CObjTriMesh probe = damaged;
    const Result before = Inspect(probe);
    std::printf(
        "mesh: %d triangles, self-intersecting %d, holes %d (%d up to 10 mm²), %d folds, %d needles, "
        "%d fragments\n",
        before.triangles, before.selfIntersections, before.holes, before.smallHoles, kFolds, kNeedles, kFragments);

    CObjTriMesh work;
    // HealMesh works in place, so each round needs a new copy, made outside the timed part.
    const double ours = Best(
        rounds, [&] { work = damaged; },
        [&] {
            CCastMeshHealing healing;
            healing.HealMesh(work, 1, 1, 100);
        });
    const Result after = Inspect(work);
    std::printf(
        "ours: HealMesh(mesh, 1, 1, 100) %.3f s (goal 1 s); %d triangles, self-intersecting %d, holes %d "
        "(%d up to 10 mm²)\n",
        ours, after.triangles, after.selfIntersections, after.holes, after.smallHoles);

    // The stages one by one, in the healing's order.
    work = damaged;
    CORVAMeshFunc func;
    CORVARepairMesh repair;
    CORVAFillHole filler;
    CObjTriMesh out;
    std::vector<std::pair<std::string, double>> stages;
    // Runs its step at once and records the time. The steps share work, so each one starts from
    // the result of the step before, and changing their order changes what is measured.
    auto stage = [&](const char* name, const std::function<void()>& run) {
        const auto start = Clock::now();
        run();
        stages.emplace_back(name, Seconds(start));
    };
    stage("needles and caps", [&] {
        // The result is swapped in only on return code 0; otherwise work keeps its geometry and
        // the next stage goes on from there.
        if (func.RemoveNeedlesAndCaps(work, 0.3f, 2.6179938f, out) == 0)
            work.SwapGeometry(out);
    });
    stage("fold-overs", [&] {
        // After a swap, out holds the geometry from before the previous stage, so it is emptied
        // first.
        out.Clear();
        if (func.CorrectFoldOvers(work, 2.6179938f, out) == 0)
            work.SwapGeometry(out);
    });
    stage("self-intersections 1", [&] { repair.RemoveSelfIntersections(work, work, 100); });
    stage("multi-edges", [&] { func.RemoveMultiEdges(work, work); });
    stage("small parts", [&] { func.RemoveOutlierParts(work, work, 100); });
    stage("fill holes 1", [&] {
        filler.FillHoles(work, work, 1, CCastMeshHealing::MaxHoleArea, 0);
        work.ComputeBoundingBox();
        work.UpdateNormals();
    });
    // This pass also covers the patches made by the first fill.
    stage("self-intersections 2", [&] { repair.RemoveSelfIntersections(work, work, 100); });
    stage("fill holes 2", [&] {
        filler.FillHoles(work, work, 1, CCastMeshHealing::MaxHoleArea, 0);
        work.ComputeBoundingBox();
        work.UpdateNormals();
    });
    // The sum comes from a single pass, while the figure for HealMesh is the best of several
    // rounds, so the two need not agree.
    double sum = 0.0;
    for (const auto& [name, seconds] : stages) {
        std::printf("  stage %-22s %.3f s\n", name.c_str(), seconds);
        sum += seconds;
    }
    std::printf("  stages together         %.3f s\n", sum);
    std::printf("peak memory after ours: %.0f MB\n", orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_CGAL
    // Converted before the clock starts, from the same damaged mesh that ours was given.
    SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(damaged);
    double selfSeconds = 0.0, partSeconds = 0.0, fillSeconds = 0.0;
    const auto start = Clock::now();
    const int filled = PeerHeal(sm, selfSeconds, partSeconds, fillSeconds);
    const double peer = Seconds(start);
    std::printf("CGAL: %.3f s (self-intersections %.3f, parts %.3f, %d holes filled %.3f); %zu faces\n", peer,
                selfSeconds, partSeconds, filled, fillSeconds, static_cast<size_t>(sm.number_of_faces()));
    // This is a peak for the whole process, so it includes our run and cannot be lower than the
    // figure printed before.
    std::printf("peak memory after CGAL: %.0f MB\n", orvena::bench::PeakMb());
    // Below 1 means ours was faster. The peer is run once, ours is the best of the rounds.
    std::printf("ratio ours / CGAL: %.3f\n", ours / peer);
#else
    std::printf("CGAL not found: no peer\n");
    // The goal is 1 s, so the time in seconds is already the ratio.
    std::printf("ratio ours / goal 1 s: %.3f\n", ours);
#endif
    return 0;
}
