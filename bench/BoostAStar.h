#pragma once
// Boost's graph searches on CGAL's Surface_mesh as the peers of our mesh path
// searches (CORVACalcAStar): the same edge weights (single-precision edge
// lengths, scaled in double precision by the colour cost of the vertex
// entered) and the same heuristic, from the to pick's nearest corner until a
// corner of the from pick's triangle is examined. Only for benchmarks built
// with orvena_bench_use_cgal.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/graph_traits_Surface_mesh.h>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "JawMarking.h"
#include "objects/CObjTriMesh.h"

namespace orvena::bench {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
using MeshGraph = boost::graph_traits<SurfaceMesh>;
using VertexDescriptor = MeshGraph::vertex_descriptor;
using EdgeDescriptor = MeshGraph::edge_descriptor;

// The edge weights of FindPath, from our single-precision positions: the
// length, or with the cost the length weighted by the vertex entered.
struct PathWeightMap {
    using key_type = EdgeDescriptor;
    using value_type = float;
    using reference = float;
    using category = boost::readable_property_map_tag;
    const SurfaceMesh* sm;
    const CORVAPt* points;
    const float* costs;
    bool weighted;
};

inline float get(const PathWeightMap& map, const EdgeDescriptor& e)
{
    const uint32_t a = source(e, *map.sm).idx(), b = target(e, *map.sm).idx();
    const CORVAPt &p = map.points[a], &q = map.points[b];
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!map.weighted)
        return length;
    double factor = std::min(1.0 - static_cast<double>(map.costs[b]), 1.0);
    if (factor < 0.0)
        factor = 0.0;
    return static_cast<float>(factor * 0.9 * length + length * (1.0 - 0.9));
}

struct PathHeuristic : boost::astar_heuristic<SurfaceMesh, float> {
    const CORVAPt* points;
    float goal[3];
    bool weighted;
    float operator()(VertexDescriptor v) const
    {
        const CORVAPt& p = points[v.idx()];
        const float dx = goal[0] - p.x, dy = goal[1] - p.y, dz = goal[2] - p.z;
        const float h = std::sqrt(dx * dx + dy * dy + dz * dz);
        return weighted ? static_cast<float>(h * (1.0 - 0.9)) : h;
    }
};

// Thrown by the visitors to stop a search at the first goal corner.
struct GoalReached {
    VertexDescriptor vertex;
};

template <class Visitor>
struct GoalVisitor : Visitor {
    const std::vector<uint8_t>* goal;
    void examine_vertex(VertexDescriptor v, const SurfaceMesh&) const
    {
        if ((*goal)[v.idx()])
            throw GoalReached{v};
    }
};

// Length of the found vertex path from the to point to the goal corner and
// on to the from point, as our curves run.
inline double PeerPathLength(const std::vector<VertexDescriptor>& predecessor, VertexDescriptor goal,
                             const CObjTriMesh& jaw, const PickPair& pair)
{
    const auto dist = [](const float* a, const CORVAPt& b) {
        return std::sqrt(double(b.x - a[0]) * (b.x - a[0]) + double(b.y - a[1]) * (b.y - a[1]) +
                         double(b.z - a[2]) * (b.z - a[2]));
    };
    double length = dist(pair.from.point, jaw.m_vPoints[goal.idx()]);
    VertexDescriptor v = goal;
    while (predecessor[v.idx()] != v) {
        const VertexDescriptor u = predecessor[v.idx()];
        const CORVAPt& p = jaw.m_vPoints[u.idx()];
        const float a[3] = {p.x, p.y, p.z};
        length += dist(a, jaw.m_vPoints[v.idx()]);
        v = u;
    }
    return length + dist(pair.to.point, jaw.m_vPoints[v.idx()]);
}

// The to triangle's corner nearest to the to point: the single source of the
// peers (our search starts at the point itself, through all three corners).
inline VertexDescriptor PeerStart(const CObjTriMesh& jaw, const PickPair& pair)
{
    const CORVAMeshTri& t = jaw.m_vTriangles[static_cast<size_t>(pair.to.triangle)];
    int best = t.i0;
    float bestDistance = 1e30f;
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(t.Corner(k))];
        const float d = (p.x - pair.to.point[0]) * (p.x - pair.to.point[0]) +
                        (p.y - pair.to.point[1]) * (p.y - pair.to.point[1]) +
                        (p.z - pair.to.point[2]) * (p.z - pair.to.point[2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = t.Corner(k);
        }
    }
    return VertexDescriptor(static_cast<uint32_t>(best));
}

// Boost's astar_search and dijkstra_shortest_paths (early exit) between the
// picks of a pair, on the surface mesh of `jaw` (ToSurfaceMesh) with the
// vertex costs of a CORVACalcAStar initialised on the same jaw. Each search
// returns the length of its path, -1 when the goal was not reached.
class BoostMeshPaths {
public:
    BoostMeshPaths(const CObjTriMesh& jaw, const SurfaceMesh& sm, const float* costs)
        : m_jaw(jaw),
          m_sm(sm),
          m_costs(costs),
          m_predecessor(jaw.m_vPoints.size()),
          m_distance(jaw.m_vPoints.size()),
          m_rank(jaw.m_vPoints.size()),
          m_colour(jaw.m_vPoints.size()),
          m_goal(jaw.m_vPoints.size(), 0)
    {
    }

    double AStar(const PickPair& pair, bool weighted)
    {
        const auto index = get(boost::vertex_index, m_sm);
        PathHeuristic heuristic;
        heuristic.points = m_jaw.m_vPoints.data();
        std::copy(pair.from.point, pair.from.point + 3, heuristic.goal);
        heuristic.weighted = weighted;
        GoalVisitor<boost::default_astar_visitor> visitor;
        visitor.goal = &m_goal;
        return Search(pair, [&] {
            boost::astar_search(m_sm, PeerStart(m_jaw, pair), heuristic,
                                boost::weight_map(Weights(weighted))
                                    .vertex_index_map(index)
                                    .predecessor_map(boost::make_iterator_property_map(m_predecessor.begin(), index))
                                    .distance_map(boost::make_iterator_property_map(m_distance.begin(), index))
                                    .rank_map(boost::make_iterator_property_map(m_rank.begin(), index))
                                    .color_map(boost::make_iterator_property_map(m_colour.begin(), index))
                                    .visitor(visitor)
                                    .distance_compare(std::less<float>())
                                    .distance_combine(std::plus<float>())
                                    .distance_inf(std::numeric_limits<float>::max())
                                    .distance_zero(0.0f));
        });
    }

    double Dijkstra(const PickPair& pair, bool weighted)
    {
        const auto index = get(boost::vertex_index, m_sm);
        GoalVisitor<boost::default_dijkstra_visitor> visitor;
        visitor.goal = &m_goal;
        return Search(pair, [&] {
            boost::dijkstra_shortest_paths(m_sm, PeerStart(m_jaw, pair),
                                           boost::weight_map(Weights(weighted))
                                               .vertex_index_map(index)
                                               .predecessor_map(
                                                   boost::make_iterator_property_map(m_predecessor.begin(), index))
                                               .distance_map(
                                                   boost::make_iterator_property_map(m_distance.begin(), index))
                                               .color_map(boost::make_iterator_property_map(m_colour.begin(), index))
                                               .visitor(visitor));
        });
    }

private:
    PathWeightMap Weights(bool weighted) const { return {&m_sm, m_jaw.m_vPoints.data(), m_costs, weighted}; }

    void MarkGoal(const PickPair& pair, uint8_t value)
    {
        const CORVAMeshTri& t = m_jaw.m_vTriangles[static_cast<size_t>(pair.from.triangle)];
        m_goal[static_cast<size_t>(t.i0)] = m_goal[static_cast<size_t>(t.i1)] = m_goal[static_cast<size_t>(t.i2)] =
            value;
    }

    template <class Run>
    double Search(const PickPair& pair, const Run& run)
    {
        double length = -1.0;
        MarkGoal(pair, 1);
        try {
            run();
        } catch (const GoalReached& reached) {
            length = PeerPathLength(m_predecessor, reached.vertex, m_jaw, pair);
        }
        MarkGoal(pair, 0);
        return length;
    }

    const CObjTriMesh& m_jaw;
    const SurfaceMesh& m_sm;
    const float* m_costs;
    std::vector<VertexDescriptor> m_predecessor;
    std::vector<float> m_distance, m_rank;
    std::vector<boost::default_color_type> m_colour;
    std::vector<uint8_t> m_goal;
};

}   // namespace orvena::bench
