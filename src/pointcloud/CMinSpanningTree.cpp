#include "pointcloud/CMinSpanningTree.h"

#include <parallel/algorithm>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CRiemannianGraph.h"

namespace {

// An edge of the union loop: its weight as an unsigned key that sorts like
// the float (so NaN weights, from points without usable normals, sort last
// instead of breaking the order) and its ends.
struct SortedEdge {
    uint32_t key;
    int32_t from;
    int32_t to;
};

uint32_t OrderedKey(float weight)
{
    const auto bits = std::bit_cast<uint32_t>(weight);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// (weight, from, to) is unique for every edge, so the sorted order, and with
// it the forest, is the same for any thread count.
bool EdgeBefore(const SortedEdge& a, const SortedEdge& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    if (a.from != b.from)
        return a.from < b.from;
    return a.to < b.to;
}

// Below this many edges the sort runs on the calling thread.
constexpr size_t kParallelSortEdges = 65536;

void SortEdges(std::vector<SortedEdge>& edges)
{
    const int threads = orvena::objects::MeshLoopThreads(edges.size());
    if (threads <= 1 || edges.size() < kParallelSortEdges)
        std::sort(edges.begin(), edges.end(), EdgeBefore);
    else
        __gnu_parallel::sort(edges.begin(), edges.end(), EdgeBefore, __gnu_parallel::multiway_mergesort_tag(threads));
}

CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

}   // namespace

CMinSpanningTree::CMinSpanningTree() {}

CMinSpanningTree::~CMinSpanningTree() {}

void CMinSpanningTree::FreeMemory()
{
    std::vector<CORVAPt*>().swap(m_vPoints);
    for (std::vector<int32_t>* v :
         {&m_vRoots, &m_vRepresentative, &m_vSize, &m_vNext, &m_vTail, &m_vTreeEdges, &m_vParent, &m_vChildren})
        std::vector<int32_t>().swap(*v);
    std::vector<int64_t>().swap(m_vChildStart);
}

std::span<const int32_t> CMinSpanningTree::GetChildren(int v) const
{
    if (m_vChildStart.empty())
        return {};
    const auto k = static_cast<size_t>(v);
    return {m_vChildren.data() + m_vChildStart[k], static_cast<size_t>(m_vChildStart[k + 1] - m_vChildStart[k])};
}

void CMinSpanningTree::MergeSets(int32_t a, int32_t b)
{
    m_vTreeEdges.push_back(a);
    m_vTreeEdges.push_back(b);
    const int32_t survivor = m_vRepresentative[static_cast<size_t>(a)];
    const int32_t absorbed = m_vRepresentative[static_cast<size_t>(b)];
    for (int32_t v = absorbed; v >= 0; v = m_vNext[static_cast<size_t>(v)])
        m_vRepresentative[static_cast<size_t>(v)] = survivor;
    m_vNext[static_cast<size_t>(m_vTail[static_cast<size_t>(survivor)])] = absorbed;
    m_vTail[static_cast<size_t>(survivor)] = m_vTail[static_cast<size_t>(absorbed)];
}

void CMinSpanningTree::Union(int32_t from, int32_t to)
{
    const int32_t ra = m_vRepresentative[static_cast<size_t>(from)];
    const int32_t rb = m_vRepresentative[static_cast<size_t>(to)];
    if (ra == rb)
        return;
    const int32_t sa = m_vSize[static_cast<size_t>(ra)];
    const int32_t sb = m_vSize[static_cast<size_t>(rb)];
    if (sa < sb) {
        MergeSets(to, from);
        m_vSize[static_cast<size_t>(rb)] += sa;
    } else {
        MergeSets(from, to);
        m_vSize[static_cast<size_t>(ra)] += sb;
    }
}

CMinSpanningTree& CMinSpanningTree::BuildTree(const CRiemannianGraph& graph, bool quiet)
{
    FreeMemory();
    const std::vector<CORVAPt*>& vertices = graph.GetVertices();
    const std::vector<CRiemannianGraphEdge>& edges = graph.GetEdges();
    const size_t n = vertices.size();
    if (n == 0)
        return *this;

    m_vPoints = vertices;
    m_vRepresentative.resize(n);
    m_vSize.assign(n, 1);
    m_vNext.assign(n, -1);
    m_vTail.resize(n);
    for (size_t v = 0; v < n; ++v) {
        m_vRepresentative[v] = static_cast<int32_t>(v);
        m_vTail[v] = static_cast<int32_t>(v);
    }

    // The reverse copy (b, a) of an edge (a, b), a < b, follows it in the
    // (weight, from, to) order and finds both ends joined: only the copies
    // with from < to are sorted.
    std::vector<SortedEdge> sorted;
    {
        size_t forward = 0;
        for (const CRiemannianGraphEdge& e : edges)
            forward += e.from < e.to ? 1 : 0;
        sorted.reserve(forward);
        for (const CRiemannianGraphEdge& e : edges)
            if (e.from < e.to)
                sorted.push_back({OrderedKey(e.weight), e.from, e.to});
    }
    SortEdges(sorted);

    CORVAApp* app = quiet ? nullptr : AppOf(m_pApp);
    m_vTreeEdges.reserve(2 * (n - 1));
    const size_t m = sorted.size();
    size_t nextReport = 0;
    for (size_t k = 0; k < m; ++k) {
        if (app && k >= nextReport) {
            const int permille = static_cast<int>(1000 * k / m);
            if (app->SetProgress(permille)) {
                app->SetProgress(0);
                FreeMemory();
                throw CCancelException();
            }
            nextReport = (static_cast<size_t>(permille) + 1) * m / 1000;
        }
        Union(sorted[k].from, sorted[k].to);
        // Once all vertices form one set, every later edge is skipped.
        if (m_vTreeEdges.size() == 2 * (n - 1))
            break;
    }
    std::vector<SortedEdge>().swap(sorted);

    for (size_t v = 0; v < n; ++v)
        if (m_vRepresentative[v] == static_cast<int32_t>(v) && m_vSize[v] >= 2)
            m_vRoots.push_back(static_cast<int32_t>(v));
    if (m_vRoots.size() >= 2 && m_pMonitor)
        m_pMonitor->LogFormat("Warning, minimum spanning tree has %i independend surfaces!\n",
                              static_cast<int>(m_vRoots.size()));
    if (app)
        app->SetProgress(0);

    // Adjacency of the tree edges in the order they were added.
    std::vector<int64_t> start(n + 1, 0);
    for (int32_t v : m_vTreeEdges)
        ++start[static_cast<size_t>(v) + 1];
    for (size_t v = 0; v < n; ++v)
        start[v + 1] += start[v];
    std::vector<int32_t> adjacency(m_vTreeEdges.size());
    std::vector<int64_t> end(start.begin(), start.end() - 1);
    for (size_t e = 0; e + 1 < m_vTreeEdges.size(); e += 2) {
        const int32_t a = m_vTreeEdges[e], b = m_vTreeEdges[e + 1];
        adjacency[static_cast<size_t>(end[static_cast<size_t>(a)]++)] = b;
        adjacency[static_cast<size_t>(end[static_cast<size_t>(b)]++)] = a;
    }

    m_vParent.assign(n, -1);
    std::vector<int32_t> stack;
    for (int32_t root : m_vRoots)
        RootTree(root, start, adjacency, end, stack);

    // What is left of each adjacency are the children, in order.
    m_vChildStart.assign(n + 1, 0);
    for (size_t v = 0; v < n; ++v)
        m_vChildStart[v + 1] = m_vChildStart[v] + (end[v] - start[v]);
    m_vChildren.resize(static_cast<size_t>(m_vChildStart[n]));
    for (size_t v = 0; v < n; ++v)
        std::copy(adjacency.begin() + start[v], adjacency.begin() + end[v], m_vChildren.begin() + m_vChildStart[v]);
    return *this;
}

void CMinSpanningTree::RootTree(int32_t root, const std::vector<int64_t>& adjacencyStart,
                                std::vector<int32_t>& adjacency, std::vector<int64_t>& adjacencyEnd,
                                std::vector<int32_t>& stack)
{
    // Pre-order as the recursive walk would go: a node's neighbours are
    // pushed in reverse so that the first one is rooted first.
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        const int32_t v = stack.back();
        stack.pop_back();
        const auto k = static_cast<size_t>(v);
        const int32_t parent = m_vParent[k];
        int64_t out = adjacencyStart[k];
        for (int64_t i = adjacencyStart[k]; i < adjacencyEnd[k]; ++i) {
            const int32_t w = adjacency[static_cast<size_t>(i)];
            if (w != parent)
                adjacency[static_cast<size_t>(out++)] = w;
        }
        adjacencyEnd[k] = out;
        for (int64_t i = out; i-- > adjacencyStart[k];) {
            const int32_t child = adjacency[static_cast<size_t>(i)];
            m_vParent[static_cast<size_t>(child)] = v;
            stack.push_back(child);
        }
    }
}

void CMinSpanningTree::OrientChild(int32_t parent, int32_t child)
{
    const CORVAPt& p = *m_vPoints[static_cast<size_t>(parent)];
    CORVAPt& c = *m_vPoints[static_cast<size_t>(child)];
    if (c.nx * p.nx + c.ny * p.ny + c.nz * p.nz < 0.0f) {
        c.nx = -c.nx;
        c.ny = -c.ny;
        c.nz = -c.nz;
    }
}

void CMinSpanningTree::OrientSubtree(int32_t node)
{
    // Pre-order: each child is compared with its parent's final normal.
    std::vector<int32_t> stack;
    auto pushChildren = [&](int32_t v) {
        const std::span<const int32_t> children = GetChildren(v);
        for (size_t i = children.size(); i-- > 0;)
            stack.push_back(children[i]);
    };
    pushChildren(node);
    while (!stack.empty()) {
        const int32_t v = stack.back();
        stack.pop_back();
        OrientChild(m_vParent[static_cast<size_t>(v)], v);
        pushChildren(v);
    }
}

void CMinSpanningTree::OrientNormals()
{
    for (int32_t root : m_vRoots)
        OrientSubtree(root);
}
