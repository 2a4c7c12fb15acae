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

// Four-ary min-heap of keys (shallower than a binary one, and a node's
// children share a cache line). A node whose distance drops is pushed again;
// its older, larger entries are skipped when they come up (the node is
// finished by then).
class KeyHeap {
public:
    bool Empty() const { return m_keys.empty(); }
    void Push(uint64_t key)
    {
        size_t i = m_keys.size();
        m_keys.push_back(key);
        uint64_t* keys = m_keys.data();
        while (i > 0) {
            const size_t up = (i - 1) / 4;
            if (keys[up] <= key)
                break;
            keys[i] = keys[up];
            i = up;
        }
        keys[i] = key;
    }
    uint64_t Pop()
    {
        uint64_t* keys = m_keys.data();
        const uint64_t top = keys[0];
        const uint64_t key = m_keys.back();
        m_keys.pop_back();
        const size_t size = m_keys.size();
        if (size == 0)
            return top;
        size_t i = 0;
        for (;;) {
            const size_t first = 4 * i + 1;
            if (first >= size)
                break;
            size_t best = first;
            const size_t last = std::min(first + 4, size);
            for (size_t c = first + 1; c < last; ++c)
                if (keys[c] < keys[best])
                    best = c;
            if (keys[best] >= key)
                break;
            keys[i] = keys[best];
            i = best;
        }
        keys[i] = key;
        return top;
    }

    // The vertex of the smallest key; the heap must not be empty.
    int32_t TopVertex() const { return static_cast<int32_t>(m_keys.front() & 0xFFFFFFFFu); }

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

bool CORVACalcDijkstra::IsPreparedFor(const CObjTriMesh* mesh) const
{
    return mesh && mesh == m_pPreparedMesh && mesh->m_vPoints.size() == m_nPreparedVertices &&
           mesh->m_vTriangles.size() == m_nPreparedTriangles && mesh->GetMeshEdges();
}

void CORVACalcDijkstra::Release()
{
    m_pPreparedMesh = nullptr;
    m_nPreparedVertices = m_nPreparedTriangles = 0;
    m_vRingOffsets.clear();
    m_vRing.clear();
}

void CORVACalcDijkstra::Prepare(CObjTriMesh* mesh)
{
    Release();
    if (!mesh)
        return;
    mesh->EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh->GetMeshEdges();
    const size_t count = mesh->m_vPoints.size();
    m_vRingOffsets.assign(count + 1, 0);
    m_vRing.reserve(edges.m_vVertexTriangles.size() + count);
    for (size_t v = 0; v < count; ++v) {
        const size_t first = m_vRing.size();
        const int32_t vertex = static_cast<int32_t>(v);
        CORVAMeshTri* const* tris = nullptr;
        const int triangles = edges.GetVertexTriangleList(vertex, tris);
        for (int i = 0; i < triangles; ++i)
            for (int k = 0; k < 3; ++k) {
                const int32_t c = tris[i]->Corner(k);
                if (c != vertex &&
                    std::find(m_vRing.begin() + static_cast<std::ptrdiff_t>(first), m_vRing.end(), c) == m_vRing.end())
                    m_vRing.push_back(c);
            }
        m_vRingOffsets[v + 1] = static_cast<int32_t>(m_vRing.size());
    }
    m_pPreparedMesh = mesh;
    m_nPreparedVertices = count;
    m_nPreparedTriangles = mesh->m_vTriangles.size();
}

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
    const size_t count = points.size();
    // The positions packed for the search, read in the pass that clears the
    // tags for the radius search.
    std::vector<float> positions(3 * count);
    for (size_t v = 0; v < count; ++v) {
        CORVAPt& p = points[v];
        p.tag = 0;
        positions[3 * v] = p.x;
        positions[3 * v + 1] = p.y;
        positions[3 * v + 2] = p.z;
    }
    const int32_t start = NearestConnectedVertex(*mesh, grid, startPoint, 3.0f * edge);
    const int32_t end = NearestConnectedVertex(*mesh, grid, endPoint, 3.0f * edge);
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Preparation");

    // A node's distance is +infinity until a relaxation reaches it and
    // -infinity once it is finished, so that one comparison (distance > w)
    // skips finished nodes and lets reached ones improve.
    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    constexpr float kFinished = -std::numeric_limits<float>::infinity();
    // Distance and parent side by side: a relaxation that improves a node
    // writes the cache line it read.
    struct Node {
        float distance;
        int32_t parent;
    };
    std::vector<Node> nodes(count, Node{std::numeric_limits<float>::infinity(), -1});
    nodes[static_cast<size_t>(start)] = Node{0.0f, -2};
    KeyHeap heap;
    heap.Push(Key(0.0f, start));
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Node generating");

    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const CORVAMeshEdges& edges = *mesh->GetMeshEdges();
    const float* xyz = positions.data();
    const bool prepared = IsPreparedFor(mesh);
    const int32_t* ring = prepared ? m_vRing.data() : nullptr;
    const int32_t* ringOffsets = prepared ? m_vRingOffsets.data() : nullptr;
    Node* node = nodes.data();
    int32_t last = -1;
    size_t visited = 0;
    while (!heap.Empty()) {
        const uint64_t key = heap.Pop();
        const int32_t g = static_cast<int32_t>(key & 0xFFFFFFFFu);
        if (node[g].distance == kFinished)
            continue;
        last = g;
        ++visited;
        if (g == end)
            break;
        const float gDistance = std::bit_cast<float>(static_cast<uint32_t>(key >> 32));
        node[g].distance = kFinished;
        const float gx = xyz[3 * g], gy = xyz[3 * g + 1], gz = xyz[3 * g + 2];
        const auto relax = [&](int32_t v) {
            Node& n = node[v];
            const float dv = n.distance;
            if (dv == kFinished)
                return;
            const float* q = xyz + 3 * v;
            const float dx = q[0] - gx, dy = q[1] - gy, dz = q[2] - gz;
            const float w = gDistance + std::sqrt(dx * dx + dy * dy + dz * dz);
            if (dv > w) {
                n.distance = w;
                n.parent = g;
                heap.Push(Key(w, v));
            }
        };
        if (ring) {
            // The next node to finish is most often the heap's top now:
            // its ring is fetched while this one is relaxed.
            if (!heap.Empty()) {
                const int32_t next = heap.TopVertex();
                __builtin_prefetch(ring + ringOffsets[next]);
            }
            const int32_t* r = ring + ringOffsets[g];
            const int32_t* rEnd = ring + ringOffsets[g + 1];
            for (const int32_t* n = r; n != rEnd; ++n) {
                __builtin_prefetch(node + *n);
                __builtin_prefetch(xyz + 3 * *n);
            }
            for (; r != rEnd; ++r)
                relax(*r);
        } else {
            // The one-ring through the triangles around g: a neighbour met
            // twice gets the same weight again, which changes nothing.
            CORVAMeshTri* const* tris = nullptr;
            const int triangles = edges.GetVertexTriangleList(g, tris);
            for (int i = 0; i < triangles; ++i)
                __builtin_prefetch(tris[i]);
            for (int i = 0; i < triangles; ++i) {
                const CORVAMeshTri& tri = *tris[i];
                relax(tri.i0);
                relax(tri.i1);
                relax(tri.i2);
            }
        }
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Core algorithm");

    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    curve.AddPoint(EndPoint(endPoint));
    if (last == end && end != start) {
        curve.AddPoint(VertexCopy(*mesh, end));
        int32_t p = nodes[static_cast<size_t>(end)].parent;
        for (size_t steps = 0; p >= 0 && p != start && steps <= visited; ++steps) {
            curve.AddPoint(VertexCopy(*mesh, p));
            p = nodes[static_cast<size_t>(p)].parent;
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
