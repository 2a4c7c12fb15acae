// The Dijkstra path of the shortest-path tool on the lab-size jaw (about 300 k
// and 1.3 M triangles): CORVACalcDijkstra::FindPath for 100 pick pairs 5 to
// 40 mm apart (triangle centroids), prepared for the mesh as the tool
// prepares it and unprepared, against Boost's dijkstra_shortest_paths
// on CGAL's Surface_mesh between the same two vertices with the same weights
// (single-precision edge lengths), stopped by a visitor when the end vertex
// is examined. CGAL's heat method (Heat_method_3) estimates the geodesic
// distances from the same start vertices for reference. Each timing is the
// best of three runs; peak memory and, last, the ratios.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "JawMarking.h"
#include "analysis/curves/CORVACalcDijkstra.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#if ORVENA_HAVE_CGAL
#include "BoostAStar.h"
#if ORVENA_HAVE_CGAL_HEAT
#include <CGAL/Heat_method_3/Surface_mesh_geodesic_distances_3.h>
#endif
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using Pair = orvena::bench::PickPair;

// The batch times and the mean figures are divided by this constant and not by the size of the
// pair list, so the list has to hold exactly this many pairs.
constexpr int kPairs = 100;
constexpr int kRuns = 3;
// Seconds per jaw size for the heat method's solves (its set-up not counted).
constexpr double kHeatBudget = 60.0;

// Goes to stderr so that the result lines on stdout can be redirected without progress messages
// among them.
void Progress(const char* what) { std::fprintf(stderr, "[%.0f MB] %s\n", orvena::bench::PeakMb(), what); }

double Best(const std::function<void()>& run) { return orvena::bench::BestSeconds(kRuns, run); }

std::vector<Pair> MakePairs(const CObjTriMesh& jaw) { return orvena::bench::CentroidPairs(jaw, kPairs); }

// One found path: its two vertices and its length over the vertex chain in
// the weights' single precision.
struct PathResult {
    int start = -1, end = -1;
    float length = 0.0f;
    int vertices = 0;
};

// Reads the curve from back to front: the tag at index 1 is the end vertex, the tag at size - 2
// the start vertex, and the first and last points are left out. Needs at least three points. With
// five points the chain has 3 vertices and the loop adds two edges, 3 to 2 and 2 to 1.
PathResult ReadPath(const CObjTriMesh& jaw, const CObjPtCloud& curve)
{
    PathResult r;
    const auto& p = curve.m_vPoints;
    r.end = p[1].tag;
    r.start = p[p.size() - 2].tag;
    r.vertices = static_cast<int>(p.size()) - 2;
    // Adds the edges from the start towards the end, the order in which Dijkstra accumulates
    // distances, because single-precision sums depend on the order of the additions.
    for (size_t i = p.size() - 2; i > 1; --i) {
        const float a[3] = {p[i].x, p[i].y, p[i].z};
        r.length += CORVACalcDijkstra::Distance(a, jaw.m_vPoints[static_cast<size_t>(p[i - 1].tag)]);
    }
    return r;
}

// The fields ours, oursPlain and boost are seconds for one whole pass over the pairs, not for one
// path; prepare is a one-off cost and is not part of them. The peer and heat flags stay false when
// that stage gave no figures, and main then leaves out its lines.
struct SizeFigures {
    int triangles = 0, vertices = 0;
    double ours = 0.0, oursPlain = 0.0, prepare = 0.0, boost = 0.0;
    int plainMismatches = 0;
    double meanLength = 0.0, meanVertices = 0.0;
    int boostPairs = 0, boostMismatches = 0;
    bool peer = false;
    double heatSetup = 0.0, heatPerSource = 0.0, heatRatio = 0.0;
    int heatPairs = 0;
    bool heat = false;
    double peakMb = 0.0;
};

#if ORVENA_HAVE_CGAL
using orvena::bench::SurfaceMesh;
using orvena::bench::VertexDescriptor;

// Thrown to leave Boost's search early, since the algorithm itself has no stop condition.
struct EndReached {};
struct EndVisitor : boost::default_dijkstra_visitor {
    VertexDescriptor end;
    // Boost calls this when a vertex leaves the queue. With non-negative weights its distance is
    // final by then, so stopping here loses nothing; stopping when the end is first discovered
    // could return a length that is still too long.
    void examine_vertex(VertexDescriptor v, const SurfaceMesh&) const
    {
        if (v == end)
            throw EndReached{};
    }
};

// Boost's Dijkstra between the vertices of our paths; the distance of the
// end, -1 when it was not reached.
class BoostDijkstra {
public:
    // Keeps references only, so the mesh and the surface mesh must outlive this object. The three
    // arrays have one entry per vertex and are allocated once; Boost resets them at the start of
    // each search, so Run can be repeated without clearing them.
    BoostDijkstra(const CObjTriMesh& jaw, const SurfaceMesh& sm)
        : m_jaw(jaw),
          m_sm(sm),
          m_predecessor(jaw.m_vPoints.size()),
          m_distance(jaw.m_vPoints.size()),
          m_colour(jaw.m_vPoints.size())
    {
    }
    // Takes our vertex numbers directly as Surface_mesh descriptors, which relies on both meshes
    // numbering their vertices alike. If start equals end, the first vertex examined ends the
    // search with distance 0, which still counts as reached.
    float Run(int start, int end)
    {
        const auto index = get(boost::vertex_index, m_sm);
        EndVisitor visitor;
        visitor.end = VertexDescriptor(static_cast<uint32_t>(end));
        const orvena::bench::PathWeightMap weights{&m_sm, m_jaw.m_vPoints.data(), nullptr, false};
        try {
            boost::dijkstra_shortest_paths(m_sm, VertexDescriptor(static_cast<uint32_t>(start)),
                                           boost::weight_map(weights)
                                               .vertex_index_map(index)
                                               .predecessor_map(
                                                   boost::make_iterator_property_map(m_predecessor.begin(), index))
                                               .distance_map(
                                                   boost::make_iterator_property_map(m_distance.begin(), index))
                                               .color_map(boost::make_iterator_property_map(m_colour.begin(), index))
                                               .visitor(visitor));
        } catch (const EndReached&) {
            return m_distance[static_cast<size_t>(end)];
        }
        // The queue ran empty without the end being examined, so the two vertices are not
        // connected.
        return -1.0f;
    }

private:
    const CObjTriMesh& m_jaw;
    const SurfaceMesh& m_sm;
    std::vector<VertexDescriptor> m_predecessor;
    std::vector<float> m_distance;
    std::vector<boost::default_color_type> m_colour;
};
#endif

// The order of the stages matters: the prepared search fills the results whose start and end
// vertices the Boost and heat method stages then use, so all of them work on the same vertex
// pairs.
SizeFigures RunSize(int triangles)
{
    SizeFigures f;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    f.triangles = jaw.GetNumTriangles();
    f.vertices = jaw.GetNumPoints();
    const std::vector<Pair> pairs = MakePairs(jaw);

    // Adjacency and grid are built by the first search; the tool prepares
    // its search once for the mesh.
    Progress("Dijkstra");
    std::vector<PathResult> results(pairs.size()), plainResults(pairs.size());
    CObjPtCloud curve;
    // Clears the shared curve before each search so that ReadPath sees the points of this pair
    // alone. Reading the path back is part of the timed work, and a repeated run overwrites the
    // results of the one before.
    const auto search = [&](CORVACalcDijkstra& dijkstra, std::vector<PathResult>& out) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            curve.Clear();
            dijkstra.FindPath(&jaw, pairs[i].from.triangle, pairs[i].from.point, pairs[i].to.triangle,
                              pairs[i].to.point, curve);
            out[i] = ReadPath(jaw, curve);
        }
    };
    {
        CORVACalcDijkstra plain;
        curve.Clear();
        // An untimed search whose only purpose is to have the adjacency and grid in place before
        // the timing starts.
        plain.FindPath(&jaw, pairs[0].from.triangle, pairs[0].from.point, pairs[0].to.triangle, pairs[0].to.point,
                       curve);
        f.oursPlain = Best([&] { search(plain, plainResults); });
    }
    CORVACalcDijkstra dijkstra;
    const auto prepare = Clock::now();
    dijkstra.Prepare(&jaw);
    f.prepare = Seconds(prepare);
    f.ours = Best([&] { search(dijkstra, results); });
    // Compares the lengths exactly, without a tolerance: both sides add up their chains with the
    // same code, so the same chain gives the same bits and any difference means another path.
    for (size_t i = 0; i < pairs.size(); ++i)
        if (results[i].end != plainResults[i].end || results[i].length != plainResults[i].length)
            ++f.plainMismatches;
    for (const PathResult& r : results) {
        f.meanLength += r.length / kPairs;
        f.meanVertices += static_cast<double>(r.vertices) / kPairs;
    }

#if ORVENA_HAVE_CGAL
    int refused = 0;
    SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(jaw, &refused);
    // One rejected face is enough to drop the peer, because a surface mesh with a gap may lack
    // edges that our path uses and the lengths would no longer be comparable.
    if (refused) {
        std::printf("  CGAL Surface_mesh rejected %d faces: no peer\n", refused);
    } else {
        f.peer = true;
        Progress("Boost Dijkstra");
        BoostDijkstra peer(jaw, sm);
        std::vector<float> lengths(pairs.size());
        f.boost = Best([&] {
            for (size_t i = 0; i < pairs.size(); ++i)
                lengths[i] = peer.Run(results[i].start, results[i].end);
        });
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (lengths[i] < 0.0f)
                continue;
            ++f.boostPairs;
            // The tolerance is relative above a length of 1 and absolute below it: 0.0025 for a
            // path of 25, 0.0001 for one of 0.5.
            if (std::fabs(lengths[i] - results[i].length) > 1e-4f * std::max(1.0f, lengths[i]))
                ++f.boostMismatches;
        }
#if ORVENA_HAVE_CGAL_HEAT
        Progress("heat method");
        using Heat = CGAL::Heat_method_3::Surface_mesh_geodesic_distances_3<SurfaceMesh>;
        auto map = sm.add_property_map<VertexDescriptor, double>("v:heat", 0.0).first;
        const auto setup = Clock::now();
        Heat heat(sm);
        f.heatSetup = Seconds(setup);
        const auto solves = Clock::now();
        double ratio = 0.0;
        // The budget is checked before a solve starts, so the last one may run past it. At 0.7 s
        // per solve, number 86 starts at 59.5 s and is the last.
        for (size_t i = 0; i < pairs.size() && Seconds(solves) < kHeatBudget; ++i) {
            // Without this the earlier starts would remain sources, and the distance would be to
            // the nearest of them.
            heat.clear_sources();
            heat.add_source(VertexDescriptor(static_cast<uint32_t>(results[i].start)));
            heat.estimate_geodesic_distances(map);
            const double geodesic = get(map, VertexDescriptor(static_cast<uint32_t>(results[i].end)));
            // A pair whose start and end are the same vertex has distance 0 and cannot give a
            // ratio.
            if (geodesic > 0.0) {
                ratio += results[i].length / geodesic;
                ++f.heatPairs;
            }
        }
        if (f.heatPairs > 0) {
            f.heat = true;
            f.heatPerSource = Seconds(solves) / f.heatPairs;
            f.heatRatio = ratio / f.heatPairs;
        }
#endif
    }
#endif
    f.peakMb = orvena::bench::PeakMb();
    return f;
}

}   // namespace

// Arguments: the jaw sizes in triangles (default 300 k and 1.3 M).
int main(int argc, char** argv)
{
    // A named object lives until main returns; an unnamed temporary would be destroyed at the end
    // of this statement.
    ScopedLoggingOff quiet(GetMonitor());
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles};
    std::vector<SizeFigures> all;
    for (int size : sizes) {
        const SizeFigures f = RunSize(size);
        std::printf("jaw %d triangles, %d vertices, %d pick pairs 5-40 mm apart\n", f.triangles, f.vertices, kPairs);
        std::printf(
            "  CORVACalcDijkstra::FindPath, prepared (Prepare %.3f s): %.1f paths/s (%.3f ms each), mean length "
            "%.2f mm over %.0f vertices\n",
            f.prepare, kPairs / f.ours, 1000.0 * f.ours / kPairs, f.meanLength, f.meanVertices);
        std::printf("  CORVACalcDijkstra::FindPath, unprepared: %.1f paths/s (%.3f ms each); %d paths differ\n",
                    kPairs / f.oursPlain, 1000.0 * f.oursPlain / kPairs, f.plainMismatches);
        if (f.peer)
            std::printf(
                "  Boost dijkstra_shortest_paths (early exit) %.1f paths/s (%.3f ms each); %d pairs reached, "
                "%d lengths differ\n",
                kPairs / f.boost, 1000.0 * f.boost / kPairs, f.boostPairs, f.boostMismatches);
        if (f.heat)
            std::printf(
                "  CGAL heat method: set-up %.2f s, %.3f s per source; %d pairs: our vertex path is %.3f of "
                "its geodesic distance on average\n",
                f.heatSetup, f.heatPerSource, f.heatPairs, f.heatRatio);
        std::printf("  peak memory %.0f MB\n", f.peakMb);
        // Makes the figures of this size appear before the next, possibly much longer, run begins,
        // even when stdout is a file.
        std::fflush(stdout);
        all.push_back(f);
    }
    std::printf("ratios (time of ours / time of Boost's early-exit Dijkstra; goal <= 0.5):\n");
    // Sizes without a peer are skipped, as their Boost time is still 0 and would be the divisor.
    // For example, 0.2 s against 0.5 s prints 0.400, which meets the goal.
    for (const SizeFigures& f : all)
        if (f.peer)
            std::printf("  %d triangles: prepared %.3f, unprepared %.3f\n", f.triangles, f.ours / f.boost,
                        f.oursPlain / f.boost);
    return 0;
}
