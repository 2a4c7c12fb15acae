#include "analysis/curves/CORVACalcDijkstra.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"

namespace {

constexpr uint32_t kPointColour = 0x00D0D0C0u;

// Heap key of a node: the distance's bits above the vertex index. Distances
// are sums of square roots (never negative, never NaN), whose bit patterns
// order as the values do, so one integer comparison orders by distance and
// then by index.
inline uint64_t Key(float distance, int32_t vertex)
{
    return (static_cast<uint64_t>(std::bit_cast<uint32_t>(distance)) << 32) | static_cast<uint32_t>(vertex);
}

// Binary min-heap of keys. A node whose distance drops is pushed again; its
// older, larger entries are skipped when they come up (the node is finished
// by then).
class KeyHeap {
public:
    bool Empty() const { return m_keys.empty(); }
    void Push(uint64_t key)
    {
        m_keys.push_back(key);
        std::push_heap(m_keys.begin(), m_keys.end(), std::greater<uint64_t>());
    }
    uint64_t Pop()
    {
        std::pop_heap(m_keys.begin(), m_keys.end(), std::greater<uint64_t>());
        const uint64_t key = m_keys.back();
        m_keys.pop_back();
        return key;
    }

private:
    std::vector<uint64_t> m_keys;
};

CORVAPt EndPoint(const float* p)
{
    CORVAPt point = CORVAPt::At(p, 0);
    point.nx = point.ny = point.nz = 0.0f;
    point.colour = kPointColour;
    return point;
}

CORVAPt VertexCopy(const CObjTriMesh& mesh, int32_t v)
{
    CORVAPt copy = mesh.m_vPoints[static_cast<size_t>(v)];
    copy.tag = v;
    return copy;
}

bool HasNeighbour(const CORVAMeshEdges& edges, int v)
{
    CORVAMeshTri* const* tris = nullptr;
    const int count = edges.GetVertexTriangleList(v, tris);
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            if (tris[i]->Corner(k) != v)
                return true;
    return false;
}

}   // namespace

CORVACalcDijkstra::CORVACalcDijkstra() = default;

CORVACalcDijkstra::~CORVACalcDijkstra() = default;

float CORVACalcDijkstra::Distance(const float* a, const CORVAPt& b)
{
    const float dx = b.x - a[0], dy = b.y - a[1], dz = b.z - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int CORVACalcDijkstra::NearestConnectedVertex(CObjTriMesh& mesh, CORVAMeshGrid* grid, const float* point, float radius)
{
    if (mesh.m_vPoints.empty())
        return -1;
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    int best = 0;
    if (!grid || !edges)
        return best;
    std::vector<CORVAPt*> near;
    grid->GetVerticesInRadius(point[0], point[1], point[2], near, radius);
    float bestDistance = radius;
    for (CORVAPt* p : near) {
        const float d = Distance(point, *p);
        if (d >= bestDistance)
            continue;
        const int v = static_cast<int>(p - mesh.m_vPoints.data());
        if (!HasNeighbour(*edges, v))
            continue;
        best = v;
        bestDistance = d;
    }
    return best;
}

int CORVACalcDijkstra::FindPath(CObjTriMesh* mesh, int, const float* startPoint, int, const float* endPoint,
                                CObjPtCloud& curve)
{
    if (!mesh || mesh->m_vPoints.empty())
        return -1;
    orvena::platform::WaitCursor wait;
    const float edge = mesh->GetAverageEdgeLength();

    int slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    mesh->EnsureMeshEdges();
    CORVAMeshGrid* grid = mesh->GetMeshGrid(3.0f * edge);
    std::vector<CORVAPt>& points = mesh->m_vPoints;
    for (CORVAPt& p : points)
        p.tag = 0;
    const int32_t start = NearestConnectedVertex(*mesh, grid, startPoint, 3.0f * edge);
    const int32_t end = NearestConnectedVertex(*mesh, grid, endPoint, 3.0f * edge);
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Preparation");

    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const size_t count = points.size();
    std::vector<float> distance(count, std::numeric_limits<float>::infinity());
    std::vector<int32_t> parent(count, -1);
    std::vector<uint8_t> open(count, 1);
    distance[static_cast<size_t>(start)] = 0.0f;
    parent[static_cast<size_t>(start)] = -2;
    KeyHeap heap;
    heap.Push(Key(0.0f, start));
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Node generating");

    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const CORVAMeshEdges& edges = *mesh->GetMeshEdges();
    int32_t last = -1;
    size_t visited = 0;
    while (!heap.Empty()) {
        const int32_t g = static_cast<int32_t>(heap.Pop() & 0xFFFFFFFFu);
        if (!open[static_cast<size_t>(g)])
            continue;
        last = g;
        ++visited;
        if (g == end)
            break;
        open[static_cast<size_t>(g)] = 0;
        const CORVAPt& gp = points[static_cast<size_t>(g)];
        const float gPosition[3] = {gp.x, gp.y, gp.z};
        const float gDistance = distance[static_cast<size_t>(g)];
        // The one-ring through the triangles around g: a neighbour met twice
        // gets the same weight again, which changes nothing.
        CORVAMeshTri* const* tris = nullptr;
        const int triangles = edges.GetVertexTriangleList(g, tris);
        for (int i = 0; i < triangles; ++i) {
            const CORVAMeshTri& tri = *tris[i];
            for (int32_t v : {tri.i0, tri.i1, tri.i2}) {
                if (!open[static_cast<size_t>(v)])
                    continue;
                const float w = gDistance + Distance(gPosition, points[static_cast<size_t>(v)]);
                if (distance[static_cast<size_t>(v)] > w) {
                    distance[static_cast<size_t>(v)] = w;
                    parent[static_cast<size_t>(v)] = g;
                    heap.Push(Key(w, v));
                }
            }
        }
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Core algorithm");

    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    curve.AddPoint(EndPoint(endPoint));
    if (last == end && end != start) {
        curve.AddPoint(VertexCopy(*mesh, end));
        int32_t p = parent[static_cast<size_t>(end)];
        for (size_t steps = 0; p >= 0 && p != start && steps <= visited; ++steps) {
            curve.AddPoint(VertexCopy(*mesh, p));
            p = parent[static_cast<size_t>(p)];
        }
    } else {
        curve.AddPoint(VertexCopy(*mesh, end));
        if (last != end && m_pMonitor)
            m_pMonitor->LogFormat("Dijkstra: vertex %d not reached from vertex %d\n", end, start);
    }
    curve.AddPoint(VertexCopy(*mesh, start));
    curve.AddPoint(EndPoint(startPoint));
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Path construction");
    return 0;
}
