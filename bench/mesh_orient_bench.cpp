// Orientation of meshes with flipped parts: CORVAMeshFunc::AlignNormals
// against CGAL's PMP::orient_polygon_soup on the same triangle soup (points
// and index triples), in the same run. Two inputs at each jaw size: the jaw
// with 500 loose fragments of which every second one is flipped, and the jaw
// cut into four slabs (each with its own vertices) of which the second and
// fourth are flipped, so that about half of all triangles run the wrong way.
// Both sides start from plain arrays without adjacency and work in place on a
// fresh copy; the copies are made outside the timing. Also times
// OrientNormalsOutward and HasMultiEdges (no peer).
//
// Prints best-of-repeats times and rates (triangles per second), the peak
// resident memory, and last the ratios of our time to the peer's.
//
// Usage: mesh_orient_bench [repeats (default 3)]

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Swapping the last two corners reverses the winding and keeps i0 in place: (4, 5, 6) becomes (4,
// 6, 5), so each of its three edges runs the other way. Flipping twice restores the triangle.
void Flip(CORVAMeshTri& t) { std::swap(t.i1, t.i2); }

// The jaw with fragments; every second fragment (4 triangles each) flipped.
CObjTriMesh JawWithFlippedFragments(int triangles)
{
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    // The jaw is built alone just to learn how many triangles it has. The count marks where the
    // fragments begin, which relies on MakeJawWithFragments putting the jaw's own triangles first.
    const size_t jawTriangles = jaw.m_vTriangles.size();
    CObjTriMesh mesh = orvena::bench::MakeJawWithFragments(triangles, 500);
    // The offset past the jaw divided by 4 gives the fragment number, and odd fragments are
    // flipped: offsets 0 to 3 stay as they are, 4 to 7 are flipped, 8 to 11 stay. With 500
    // fragments, 250 of them or 1000 triangles end up flipped.
    for (size_t t = jawTriangles; t < mesh.m_vTriangles.size(); ++t)
        if (((t - jawTriangles) / 4) % 2 == 1)
            Flip(mesh.m_vTriangles[t]);
    return mesh;
}

// The jaw cut into four slabs along x by triangle centroid; each slab gets
// its own copies of its vertices, slabs 1 and 3 are flipped.
CObjTriMesh JawInFlippedSlabs(int triangles)
{
    const CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    // Start values beyond any jaw coordinate, so the first point replaces both.
    float lo = 1e30f, hi = -1e30f;
    for (const CORVAPt& p : jaw.m_vPoints) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    constexpr int Slabs = 4;
    CObjTriMesh mesh;
    // Index of each jaw vertex in the new mesh, for the slab being built; -1 means it has no copy
    // there yet.
    std::vector<int32_t> map(jaw.m_vPoints.size());
    // One pass over all jaw triangles per slab, so the output holds the slabs one after another.
    for (int slab = 0; slab < Slabs; ++slab) {
        // Forgetting the copies of the slab before is what cuts the jaw: a vertex on a cut is
        // added again for the next slab. Without the reset, neighbouring slabs would share
        // vertices and so stay joined.
        std::fill(map.begin(), map.end(), -1);
        for (const CORVAMeshTri& t : jaw.m_vTriangles) {
            const float cx = (jaw.m_vPoints[static_cast<size_t>(t.i0)].x + jaw.m_vPoints[static_cast<size_t>(t.i1)].x +
                              jaw.m_vPoints[static_cast<size_t>(t.i2)].x) /
                             3.0f;
            // Scales the centroid to a slab number: with lo = 0 and hi = 80, cx = 50 gives 2.5 and
            // so slab 2. A centroid right at hi would give 4, which the min brings back to slab 3.
            // Each triangle falls in one slab, so none is lost or doubled.
            const int s = std::min(Slabs - 1, static_cast<int>((cx - lo) / (hi - lo) * Slabs));
            if (s != slab)
                continue;
            int32_t c[3];
            for (int k = 0; k < 3; ++k) {
                const int32_t v = t.Corner(k);
                if (map[static_cast<size_t>(v)] < 0) {
                    // The point count before the insertion is the index the new vertex will get,
                    // so it must be read before AddVertex.
                    map[static_cast<size_t>(v)] = mesh.GetNumPoints();
                    mesh.AddVertex(jaw.m_vPoints[static_cast<size_t>(v)]);
                }
                c[k] = map[static_cast<size_t>(v)];
            }
            mesh.m_vTriangles.emplace_back(c[0], c[1], c[2]);
            if (slab % 2 == 1)
                Flip(mesh.m_vTriangles.back());
        }
    }
    // Comes after all flips, so that the normals are computed for the winding the mesh is returned
    // with.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Directed edges used twice: shared edges run the same way in both triangles.
size_t InconsistentEdges(const std::vector<std::array<uint32_t, 3>>& triangles)
{
    // One key per directed edge, three per triangle, with the start vertex in the upper 32 bits
    // and the end vertex in the lower. Edge 5 to 7 and edge 7 to 5 therefore give different keys,
    // and only edges running the same way compare equal.
    std::vector<uint64_t> edges;
    edges.reserve(3 * triangles.size());
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k)
            edges.push_back((static_cast<uint64_t>(t[static_cast<size_t>(k)]) << 32) |
                            t[static_cast<size_t>((k + 1) % 3)]);
    std::sort(edges.begin(), edges.end());
    size_t same = 0;
    // Sorting has put equal keys side by side, so a key found m times adds m - 1. Triangles (0, 1,
    // 2) and (1, 2, 3) both run 1 to 2 and count 1; with the second as (1, 3, 2) it runs 2 to 1
    // and the count is 0. Starting at 1 keeps an empty list at 0.
    for (size_t i = 1; i < edges.size(); ++i)
        same += edges[i] == edges[i - 1] ? 1 : 0;
    return same;
}

// Keeps triangle order and corner order, so the winding can be checked by InconsistentEdges and
// two results can be compared element by element.
std::vector<std::array<uint32_t, 3>> Triples(const CObjTriMesh& mesh)
{
    std::vector<std::array<uint32_t, 3>> out;
    out.reserve(mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({static_cast<uint32_t>(t.i0), static_cast<uint32_t>(t.i1), static_cast<uint32_t>(t.i2)});
    return out;
}

// Seconds of the fastest repeat, and the count of wrongly running edges left after the first one.
struct Timing {
    double best = 1e30;
    size_t inconsistent = 0;
};

// Times AlignNormals on a new copy per repeat and keeps the triangles of the first repeat.
// `result` may be null when the caller wants the figures alone.
Timing TimeAlignNormals(const CObjTriMesh& input, int repeats, std::vector<std::array<uint32_t, 3>>* result)
{
    Timing timing;
    for (int r = 0; r < repeats; ++r) {
        // AlignNormals changes the mesh in place, so a reused copy would reach the second repeat
        // already aligned.
        CObjTriMesh mesh = input;
        // Whatever adjacency or grid the copy holds is dropped before the clock starts, so the
        // timed call begins from points and triangles alone.
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
        CORVAMeshFunc func;
        const auto start = Clock::now();
        func.AlignNormals(mesh, mesh);
        timing.best = std::min(timing.best, Seconds(start));
        // The check runs after the time has been taken, so its sort does not enter the figure.
        if (r == 0) {
            std::vector<std::array<uint32_t, 3>> triples = Triples(mesh);
            timing.inconsistent = InconsistentEdges(triples);
            if (result)
                *result = std::move(triples);
        }
    }
    return timing;
}

#ifdef ORVENA_HAVE_CGAL
// The peer's side of TimeAlignNormals: the conversion to CGAL's plain arrays is done once, outside
// the timing, and the result is judged by the same InconsistentEdges count.
Timing TimeCgal(const CObjTriMesh& input, int repeats)
{
    using Point = std::array<double, 3>;
    std::vector<Point> basePoints;
    basePoints.reserve(input.m_vPoints.size());
    for (const CORVAPt& p : input.m_vPoints)
        basePoints.push_back({p.x, p.y, p.z});
    std::vector<std::array<std::size_t, 3>> baseTriangles;
    baseTriangles.reserve(input.m_vTriangles.size());
    for (const CORVAMeshTri& t : input.m_vTriangles)
        baseTriangles.push_back(
            {static_cast<std::size_t>(t.i0), static_cast<std::size_t>(t.i1), static_cast<std::size_t>(t.i2)});
    Timing timing;
    for (int r = 0; r < repeats; ++r) {
        // Both arrays are copied per repeat because orient_polygon_soup reverses triangles in
        // place and may append duplicated points where a soup cannot be oriented as it is.
        std::vector<Point> points = basePoints;
        std::vector<std::array<std::size_t, 3>> triangles = baseTriangles;
        const auto start = Clock::now();
        CGAL::Polygon_mesh_processing::orient_polygon_soup(points, triangles);
        timing.best = std::min(timing.best, Seconds(start));
        if (r == 0) {
            std::vector<std::array<uint32_t, 3>> triples;
            triples.reserve(triangles.size());
            for (const auto& t : triangles)
                triples.push_back(
                    {static_cast<uint32_t>(t[0]), static_cast<uint32_t>(t[1]), static_cast<uint32_t>(t[2])});
            timing.inconsistent = InconsistentEdges(triples);
        }
    }
    return timing;
}
#endif

// A peer time of 0 means that no peer was measured.
struct Row {
    std::string name;
    double ours = 0.0;
    double peer = 0.0;
};

}   // namespace

int main(int argc, char** argv)
{
    // At least one repeat, also for text that atoi reads as 0; with none, the best time would stay
    // at its start value of 1e30.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    std::vector<Row> rows;

    for (int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        const std::pair<std::string, CObjTriMesh> inputs[] = {
            {"jaw + 500 fragments, half flipped", JawWithFlippedFragments(size)},
            {"jaw in 4 slabs, 2 flipped", JawInFlippedSlabs(size)},
        };
        for (const auto& [label, input] : inputs) {
            const double nT = static_cast<double>(input.m_vTriangles.size());
            const std::string name = label + " (" + std::to_string(input.GetNumTriangles()) + " tris)";
            std::printf("%s\n", name.c_str());
            std::vector<std::array<uint32_t, 3>> all, one;
            const Timing ours = TimeAlignNormals(input, repeats, &all);
            std::printf("  AlignNormals               %8.4f s  %7.2f M tris/s  inconsistent edges %zu\n", ours.best,
                        nT / ours.best * 1e-6, ours.inconsistent);
            // Runs the same input once on a single thread, then lifts the override so that the
            // calls after it choose their threads again.
            orvena::objects::SetMeshLoopThreadOverride(1);
            const Timing single = TimeAlignNormals(input, 1, &one);
            orvena::objects::SetMeshLoopThreadOverride(0);
            // The comparison is exact, down to the first corner of each triangle: (1, 2, 3)
            // against (2, 3, 1) counts as different although both run the same way.
            std::printf("  AlignNormals, 1 thread     %8.4f s  results %s\n", single.best,
                        one == all ? "identical" : "DIFFER");
            Row row{name, ours.best, 0.0};
#ifdef ORVENA_HAVE_CGAL
            const Timing peer = TimeCgal(input, repeats);
            std::printf("  CGAL orient_polygon_soup   %8.4f s  %7.2f M tris/s  inconsistent edges %zu\n", peer.best,
                        nT / peer.best * 1e-6, peer.inconsistent);
            row.peer = peer.best;
#endif
            rows.push_back(row);

            // A separate copy, aligned outside the timing, so that OrientNormalsOutward is given
            // parts that are already consistent within themselves.
            CObjTriMesh mesh = input;
            CORVAMeshFunc func;
            func.AlignNormals(mesh, mesh);
            double outward = 1e30;
            int result = -1;
            for (int r = 0; r < repeats; ++r) {
                const auto start = Clock::now();
                result = func.OrientNormalsOutward(mesh);
                outward = std::min(outward, Seconds(start));
            }
            std::printf("  OrientNormalsOutward       %8.4f s  (grid included, result %d)\n", outward, result);
            double multi = 1e30;
            bool found = true;
            for (int r = 0; r < repeats; ++r) {
                // Before the clock, so that building the adjacency is not counted as part of the
                // check.
                mesh.EnsureMeshEdges();
                const auto start = Clock::now();
                found = func.HasMultiEdges(mesh);
                multi = std::min(multi, Seconds(start));
            }
            std::printf("  HasMultiEdges (clean)      %8.4f s  %7.2f M tris/s  result %d\n", multi, nT / multi * 1e-6,
                        found ? 1 : 0);
        }
    }
    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    std::printf("ratio our time / CGAL orient_polygon_soup time (goal <= 0.5):\n");
    for (const Row& row : rows) {
        // Also keeps the division away from a zero peer time. A ratio of 0.5 means we take half
        // the peer's time.
        if (row.peer > 0.0)
            std::printf("  %-50s %.3f\n", row.name.c_str(), row.ours / row.peer);
        else
            std::printf("  %-50s (no peer)\n", row.name.c_str());
    }
    return 0;
}
