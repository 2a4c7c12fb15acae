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

// Queue key of a node: the distance's bits above the vertex index. Distances
// are sums of square roots (never negative, never NaN), whose bit patterns
// order as the values do, so one integer comparison orders by distance and
// then by index.
inline uint64_t Key(float distance, int32_t vertex)
{
    return (static_cast<uint64_t>(std::bit_cast<uint32_t>(distance)) << 32) | static_cast<uint32_t>(vertex);
}

}   // namespace

// Radix queue of node keys. Keys come out in ascending order: the bucket of
// a key holds the keys whose highest bit differing from the last key taken
// out is that bit, so only the lowest non-empty bucket is ever sorted, by
// scattering it below the new last key. A key below the last one taken out
// (a step that adds nothing to a distance, towards a lower index) waits in a
// small binary heap that is emptied first. A node whose distance drops is
// pushed again; its older, larger keys are skipped when they come out (the
// node is finished by then).
class CORVACalcDijkstra::KeyQueue {
public:
    bool Empty() const { return m_nSize == 0; }
    void Clear()
    {
        for (std::vector<uint64_t>& bucket : m_buckets)
            bucket.clear();
        m_below.clear();
        m_nLast = 0;
        m_nSize = 0;
    }
    void Push(uint64_t key)
    {
        ++m_nSize;
        if (key < m_nLast) {
            m_below.push_back(key);
            std::push_heap(m_below.begin(), m_below.end(), std::greater<>());
            return;
        }
        m_buckets[Bucket(key ^ m_nLast)].push_back(key);
    }
    // The smallest key; the queue must not be empty.
    uint64_t Pop()
    {
        --m_nSize;
        if (!m_below.empty()) {
            std::pop_heap(m_below.begin(), m_below.end(), std::greater<>());
            const uint64_t key = m_below.back();
            m_below.pop_back();
            return key;
        }
        if (m_buckets[0].empty()) {
            size_t i = 1;
            while (m_buckets[i].empty())
                ++i;
            std::vector<uint64_t>& bucket = m_buckets[i];
            m_nLast = *std::min_element(bucket.begin(), bucket.end());
            for (const uint64_t key : bucket)
                m_buckets[Bucket(key ^ m_nLast)].push_back(key);
            bucket.clear();
        }
        const uint64_t key = m_buckets[0].back();
        m_buckets[0].pop_back();
        return key;
    }

private:
    static size_t Bucket(uint64_t difference)
    {
        return difference ? static_cast<size_t>(64 - std::countl_zero(difference)) : 0;
    }

    std::vector<uint64_t> m_buckets[65];
    std::vector<uint64_t> m_below;
    uint64_t m_nLast = 0;
    size_t m_nSize = 0;
};

namespace {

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
    std::vector<Arc>().swap(m_vArcs);
    std::vector<uint32_t>().swap(m_vArcOffsets);
    std::vector<float>().swap(m_vPositions);
    std::vector<Node>().swap(m_vNodes);
    std::vector<int32_t>().swap(m_vReached);
    m_pQueue.reset();
}

void CORVACalcDijkstra::Prepare(CObjTriMesh* mesh)
{
    Release();
    if (!mesh)
        return;
    mesh->EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh->GetMeshEdges();
    const size_t count = mesh->m_vPoints.size();
    m_vArcOffsets.assign(count + 1, 0);
    m_vArcs.reserve(edges.m_vVertexTriangles.size() + count);
    for (size_t v = 0; v < count; ++v) {
        const size_t first = m_vArcs.size();
        const int32_t vertex = static_cast<int32_t>(v);
        CORVAMeshTri* const* tris = nullptr;
        const int triangles = edges.GetVertexTriangleList(vertex, tris);
        for (int i = 0; i < triangles; ++i)
            for (int k = 0; k < 3; ++k) {
                const int32_t c = tris[i]->Corner(k);
                if (c != vertex && std::find_if(m_vArcs.begin() + static_cast<std::ptrdiff_t>(first), m_vArcs.end(),
                                                [c](const Arc& arc) { return arc.vertex == c; }) == m_vArcs.end())
                    m_vArcs.push_back(Arc{c, 0.0f});
            }
        m_vArcOffsets[v + 1] = static_cast<uint32_t>(m_vArcs.size());
    }
    m_vArcs.shrink_to_fit();
    MeasureArcs(*mesh);
    m_vNodes.assign(count, Node{std::numeric_limits<float>::infinity(), -1});
    m_pPreparedMesh = mesh;
    m_nPreparedVertices = count;
    m_nPreparedTriangles = mesh->m_vTriangles.size();
}

void CORVACalcDijkstra::MeasureArcs(const CObjTriMesh& mesh)
{
    const size_t count = mesh.m_vPoints.size();
    m_vPositions.resize(3 * count);
    for (size_t v = 0; v < count; ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        m_vPositions[3 * v] = p.x;
        m_vPositions[3 * v + 1] = p.y;
        m_vPositions[3 * v + 2] = p.z;
    }
    // The length as the search of an unprepared object computes it, from the
    // vertex towards its neighbour.
    const float* xyz = m_vPositions.data();
    for (size_t v = 0; v < count; ++v) {
        const float* g = xyz + 3 * v;
        for (uint32_t a = m_vArcOffsets[v]; a < m_vArcOffsets[v + 1]; ++a) {
            Arc& arc = m_vArcs[a];
            const float* q = xyz + 3 * static_cast<size_t>(arc.vertex);
            const float dx = q[0] - g[0], dy = q[1] - g[1], dz = q[2] - g[2];
            arc.length = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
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
    const bool prepared = IsPreparedFor(mesh);
    // The positions packed for the search, read in the pass that clears the
    // tags for the radius search; a prepared object compares them with the
    // ones its edge lengths come from instead.
    std::vector<float> packed;
    if (prepared) {
        const float* kept = m_vPositions.data();
        bool moved = false;
        for (size_t v = 0; v < count; ++v) {
            CORVAPt& p = points[v];
            if (p.tag != 0)
                p.tag = 0;
            const float* q = kept + 3 * v;
            moved |= std::bit_cast<uint32_t>(p.x) != std::bit_cast<uint32_t>(q[0]) ||
                     std::bit_cast<uint32_t>(p.y) != std::bit_cast<uint32_t>(q[1]) ||
                     std::bit_cast<uint32_t>(p.z) != std::bit_cast<uint32_t>(q[2]);
        }
        if (moved)
            MeasureArcs(*mesh);
    } else {
        packed.resize(3 * count);
        for (size_t v = 0; v < count; ++v) {
            CORVAPt& p = points[v];
            p.tag = 0;
            packed[3 * v] = p.x;
            packed[3 * v + 1] = p.y;
            packed[3 * v + 2] = p.z;
        }
    }
    const int32_t start = NearestConnectedVertex(*mesh, grid, startPoint, 3.0f * edge);
    const int32_t end = NearestConnectedVertex(*mesh, grid, endPoint, 3.0f * edge);
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Preparation");

    // A node's distance is +infinity until a relaxation reaches it and
    // -infinity once it is finished, so that one comparison (distance > w)
    // skips finished nodes and lets reached ones improve.
    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    constexpr float kUnreached = std::numeric_limits<float>::infinity();
    constexpr float kFinished = -kUnreached;
    std::vector<Node> ownNodes;
    std::unique_ptr<KeyQueue> ownQueue;
    if (!prepared)
        ownNodes.assign(count, Node{kUnreached, -1});
    Node* node = prepared ? m_vNodes.data() : ownNodes.data();
    std::vector<int32_t>& reached = m_vReached;
    std::unique_ptr<KeyQueue>& queue = prepared ? m_pQueue : ownQueue;
    if (!queue)
        queue = std::make_unique<KeyQueue>();
    KeyQueue& open = *queue;
    open.Clear();
    // The prepared nodes go back to unreached however the call ends.
    struct Reset {
        bool active;
        Node* node;
        std::vector<int32_t>& reached;
        ~Reset()
        {
            if (!active)
                return;
            for (const int32_t v : reached)
                node[v] = Node{std::numeric_limits<float>::infinity(), -1};
            reached.clear();
        }
    } reset{prepared, node, reached};
    reached.clear();
    if (prepared)
        reached.push_back(start);
    node[start] = Node{0.0f, -2};
    open.Push(Key(0.0f, start));
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Node generating");

    slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    int32_t last = -1;
    size_t visited = 0;
    if (prepared) {
        const Arc* arcs = m_vArcs.data();
        const uint32_t* offsets = m_vArcOffsets.data();
        while (!open.Empty()) {
            const uint64_t key = open.Pop();
            const int32_t g = static_cast<int32_t>(key & 0xFFFFFFFFu);
            if (node[g].distance == kFinished)
                continue;
            last = g;
            ++visited;
            if (g == end)
                break;
            const float gDistance = std::bit_cast<float>(static_cast<uint32_t>(key >> 32));
            node[g].distance = kFinished;
            const Arc* a = arcs + offsets[g];
            const Arc* aEnd = arcs + offsets[g + 1];
            for (; a != aEnd; ++a) {
                const int32_t v = a->vertex;
                Node& n = node[v];
                const float dv = n.distance;
                const float w = gDistance + a->length;
                if (dv > w) {
                    if (dv == kUnreached) {
                        // Reached now, finished soon: its edges are fetched
                        // ahead of that.
                        reached.push_back(v);
                        __builtin_prefetch(arcs + offsets[v]);
                    }
                    n.distance = w;
                    n.parent = g;
                    open.Push(Key(w, v));
                }
            }
        }
    } else {
        const CORVAMeshEdges& edges = *mesh->GetMeshEdges();
        const float* xyz = packed.data();
        while (!open.Empty()) {
            const uint64_t key = open.Pop();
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
                    open.Push(Key(w, v));
                }
            };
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
        int32_t p = node[end].parent;
        for (size_t steps = 0; p >= 0 && p != start && steps <= visited; ++steps) {
            curve.AddPoint(VertexCopy(*mesh, p));
            p = node[p].parent;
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
