#pragma once
// The Dijkstra search of the shortest-path tool as a plain list scan: every
// node starts at 10 x the squared pick distance, the unvisited list keeps
// vertex order with its minimum (the first one from the front) moved to the
// end, and the parent chain is walked from the end vertex. The reference the
// heap search is held to; it also says whether its own result is sound (the
// end finished with a chain that reaches the start vertex).

#include <cmath>
#include <cstdint>
#include <vector>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace orvena::test {

struct ReferencePath {
    int start = -1, end = -1;
    // The vertices of the curve between its two end points, end vertex first.
    std::vector<int> vertices;
    // The end vertex was finished with a parent chain down to the start
    // vertex (and differs from it).
    bool sound = false;
};

inline float ReferenceDistance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline int ReferenceSnap(CObjTriMesh& mesh, CORVAMeshGrid& grid, const float* point, float radius)
{
    std::vector<CORVAPt*> near;
    grid.GetVerticesInRadius(point[0], point[1], point[2], near, radius);
    int best = 0;
    float bestDistance = radius;
    const CORVAPt p = CORVAPt::At(point);
    std::vector<CORVAPt*> ring;
    for (CORVAPt* q : near) {
        const float d = ReferenceDistance(p, *q);
        const int v = static_cast<int>(q - mesh.m_vPoints.data());
        ring.clear();
        if (d < bestDistance && mesh.GetMeshEdges()->GetNeighbourVertices(v, ring) > 0) {
            best = v;
            bestDistance = d;
        }
    }
    return best;
}

inline ReferencePath ReferenceDijkstra(CObjTriMesh& mesh, const float* startPoint, const float* endPoint)
{
    struct Node {
        float distance;
        int32_t parent;
        int32_t index;
        uint8_t open;
    };
    ReferencePath result;
    const float edge = mesh.GetAverageEdgeLength();
    mesh.EnsureMeshEdges();
    CORVAMeshGrid& grid = *mesh.GetMeshGrid(3.0f * edge);
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    const int start = ReferenceSnap(mesh, grid, startPoint, 3.0f * edge);
    const int end = ReferenceSnap(mesh, grid, endPoint, 3.0f * edge);
    result.start = start;
    result.end = end;

    const float dx = endPoint[0] - startPoint[0], dy = endPoint[1] - startPoint[1], dz = endPoint[2] - startPoint[2];
    const float bound = 10.0f * (dx * dx + dy * dy + dz * dz);
    std::vector<Node> nodes(mesh.m_vPoints.size());
    std::vector<Node*> unvisited, visited;
    for (size_t v = 0; v < nodes.size(); ++v) {
        mesh.m_vPoints[v].tag = static_cast<int32_t>(v);
        nodes[v] = {bound, -1, static_cast<int32_t>(v), 1};
        if (static_cast<int>(v) == start) {
            nodes[v].distance = 0.0f;
            nodes[v].parent = -2;
        } else {
            unvisited.push_back(&nodes[v]);
        }
    }
    unvisited.push_back(&nodes[static_cast<size_t>(start)]);

    std::vector<CORVAPt*> ring;
    for (;;) {
        Node* g = unvisited.back();
        visited.push_back(g);
        if (g->index == end)
            break;
        ring.clear();
        mesh.GetMeshEdges()->GetNeighbourVertices(g->index, ring);
        for (CORVAPt* v : ring) {
            if (v->tag < 0)
                continue;
            Node& n = nodes[static_cast<size_t>(v->tag)];
            if (!n.open)
                continue;
            const float w = g->distance + ReferenceDistance(mesh.m_vPoints[static_cast<size_t>(g->index)], *v);
            if (n.distance > w) {
                n.distance = w;
                n.parent = g->index;
            }
        }
        g->open = 0;
        unvisited.pop_back();
        if (unvisited.empty())
            break;
        size_t best = 0;
        for (size_t i = 1; i < unvisited.size(); ++i)
            if (unvisited[i]->distance < unvisited[best]->distance)
                best = i;
        Node* next = unvisited[best];
        unvisited.erase(unvisited.begin() + static_cast<std::ptrdiff_t>(best));
        unvisited.push_back(next);
    }

    const Node* h = visited.back();
    result.vertices.push_back(end);
    if (h->index == end && end != start) {
        result.sound = true;
        int32_t p = h->parent;
        for (size_t steps = 0; p != start && steps <= visited.size(); ++steps) {
            if (p < 0) {
                result.sound = false;
                break;
            }
            result.vertices.push_back(p);
            p = nodes[static_cast<size_t>(p)].parent;
        }
        if (p != start)
            result.sound = false;
    }
    result.vertices.push_back(start);
    return result;
}

}   // namespace orvena::test
