#include "pointcloud/CMinSpanningTree.h"

#include <parallel/algorithm>

#include <algorithm>
#include <bit>
#include <utility>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CRiemannianGraph.h"

namespace {

// An edge of the union loop: its weight as an unsigned key that sorts like
// the float (NaN weights, from points without usable normals, get a fixed
// place instead of breaking the order) and its ends.
struct SortedEdge {
    // Sets nothing: the candidate vector is sized without writing it first.
    SortedEdge() {}
    SortedEdge(uint32_t k, int32_t f, int32_t t) : key(k), from(f), to(t) {}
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

// EdgeBefore as a function object, so that the sorts inline the comparison
// instead of calling through a pointer for every one.
struct EdgeOrder {
    bool operator()(const SortedEdge& a, const SortedEdge& b) const { return EdgeBefore(a, b); }
};

// Below this many edges the sort runs on the calling thread.
constexpr size_t kParallelSortEdges = 65536;

void SortEdges(std::vector<SortedEdge>& edges)
{
    const int threads = orvena::objects::MeshLoopThreads(edges.size());
    if (threads <= 1 || edges.size() < kParallelSortEdges)
        std::sort(edges.begin(), edges.end(), EdgeOrder());
    else
        __gnu_parallel::sort(edges.begin(), edges.end(), EdgeOrder(), __gnu_parallel::multiway_mergesort_tag(threads));
}

// The edges with from < to as sort records, in graph order; the blocks of
// the edge vector are counted and copied in parallel.
std::vector<SortedEdge> ForwardEdges(const std::vector<CRiemannianGraphEdge>& edges)
{
    const size_t m = edges.size();
    const int threads = orvena::objects::MeshLoopThreads(m);
    std::vector<size_t> start(static_cast<size_t>(threads) + 1, 0);
    auto block = [m, threads](int t) { return m * static_cast<size_t>(t) / static_cast<size_t>(threads); };
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int t = 0; t < threads; ++t) {
        size_t count = 0;
        for (size_t e = block(t); e < block(t + 1); ++e)
            count += edges[e].from < edges[e].to ? 1 : 0;
        start[static_cast<size_t>(t) + 1] = count;
    }
    for (size_t t = 0; t < static_cast<size_t>(threads); ++t)
        start[t + 1] += start[t];
    std::vector<SortedEdge> out(start.back());
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int t = 0; t < threads; ++t) {
        size_t k = start[static_cast<size_t>(t)];
        for (size_t e = block(t); e < block(t + 1); ++e)
            if (edges[e].from < edges[e].to)
                out[k++] = {OrderedKey(edges[e].weight), edges[e].from, edges[e].to};
    }
    return out;
}

CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

// Ranges up to this many edges are sorted and scanned whole.
constexpr size_t kScanEdges = 262144;
// Edges scanned between two progress reports.
constexpr size_t kProgressEdges = 4096;
// Edges between the one being joined and the one whose sets are fetched.
constexpr size_t kPrefetchDistance = 16;
// Edges sampled for a pivot.
constexpr size_t kPivotSamples = 1024;

// The minimum spanning forest by filter-Kruskal (Osipov, Sanders, Singler,
// "The filter-Kruskal minimum spanning tree algorithm", 2009): a range is
// split at a pivot, the lighter part is handled first, and the heavier part
// loses every edge whose ends are joined by then before it is handled in
// turn. Whatever the pivots, join(from, to) sees exactly the edges that
// Kruskal over the whole sorted list would join, in that order, with every
// other edge left out (every key is unique): join says whether it joined,
// apart(a, b) tells, without writing, whether two vertices are still apart.
// `handled` counts the edges scanned or filtered out, for the progress.
template <class Join, class Apart, class Prefetch, class Progress>
class ForestBuilder {
public:
    ForestBuilder(size_t needed, Join& join, Apart& apart, Prefetch& prefetch, Progress& progress)
        : m_needed(needed), m_join(join), m_apart(apart), m_prefetch(prefetch), m_progress(progress)
    {
    }

    void Run(SortedEdge* first, SortedEdge* last)
    {
        if (first == last)
            return;
        const auto m = static_cast<size_t>(last - first);
        if (m_unions == m_needed) {
            Handled(m);
            return;
        }
        // Light enough to join what is still apart, with some to spare.
        const size_t wanted = std::max(kScanEdges, 2 * (m_needed - m_unions));
        if (m <= kScanEdges || wanted * 10 >= m * 7) {
            Scan(first, last);
            return;
        }
        std::vector<SortedEdge> sample;
        sample.reserve(kPivotSamples);
        for (size_t k = 0; k < kPivotSamples; ++k)
            sample.push_back(first[k * m / kPivotSamples]);
        const size_t q = wanted * kPivotSamples / m;
        std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(q), sample.end(), EdgeOrder());
        const SortedEdge pivot = sample[q];
        const int threads = orvena::objects::MeshLoopThreads(m);
        SortedEdge* middle = first +
                             __gnu_parallel::__parallel_partition(
                                 first, last, [&pivot](const SortedEdge& e) { return !EdgeBefore(pivot, e); }, threads);
        if (middle == last) {
            Scan(first, last);
            return;
        }
        Run(first, middle);
        SortedEdge* kept = middle +
                           __gnu_parallel::__parallel_partition(
                               middle, last, [this](const SortedEdge& e) { return m_apart(e.from, e.to); }, threads);
        Handled(static_cast<size_t>(last - kept));
        Run(middle, kept);
    }

private:
    void Scan(SortedEdge* first, SortedEdge* last)
    {
        std::vector<SortedEdge> range(first, last);
        SortEdges(range);
        for (size_t k = 0; k < range.size(); ++k) {
            if (k % kProgressEdges == kProgressEdges - 1)
                Handled(kProgressEdges);
            // The sets of later edges are fetched while this one joins: the
            // ends of consecutive edges lie anywhere in the cloud.
            if (k + kPrefetchDistance < range.size())
                m_prefetch(range[k + kPrefetchDistance].from, range[k + kPrefetchDistance].to);
            if (m_join(range[k].from, range[k].to))
                ++m_unions;
        }
        Handled(range.size() % kProgressEdges);
    }
    void Handled(size_t count)
    {
        m_handled += count;
        m_progress(m_handled);
    }

    size_t m_needed;
    size_t m_unions = 0;
    size_t m_handled = 0;
    Join& m_join;
    Apart& m_apart;
    Prefetch& m_prefetch;
    Progress& m_progress;
};

}   // namespace

CMinSpanningTree::CMinSpanningTree() {}

CMinSpanningTree::~CMinSpanningTree() {}

void CMinSpanningTree::FreeMemory()
{
    std::vector<CORVAPt*>().swap(m_vPoints);
    for (std::vector<int32_t>* v :
         {&m_vRoots, &m_vRepresentative, &m_vSize, &m_vTreeEdges, &m_vOrder, &m_vOrderParent, &m_vChildren})
        std::vector<int32_t>().swap(*v);
    std::vector<int64_t>().swap(m_vChildStart);
    std::vector<SetRecord>().swap(m_vSets);
}

std::span<const int32_t> CMinSpanningTree::GetChildren(int v) const
{
    if (m_vChildStart.empty())
        return {};
    const auto k = static_cast<size_t>(v);
    return {m_vChildren.data() + m_vChildStart[k], static_cast<size_t>(m_vChildStart[k + 1] - m_vChildStart[k])};
}

int32_t CMinSpanningTree::FindSet(int32_t v)
{
    std::vector<SetRecord>& sets = m_vSets;
    while (sets[static_cast<size_t>(v)].parent != v) {
        const int32_t next = sets[static_cast<size_t>(sets[static_cast<size_t>(v)].parent)].parent;
        sets[static_cast<size_t>(v)].parent = next;
        v = next;
    }
    return v;
}

int32_t CMinSpanningTree::FindSetReadOnly(int32_t v) const
{
    while (m_vSets[static_cast<size_t>(v)].parent != v)
        v = m_vSets[static_cast<size_t>(v)].parent;
    return v;
}

void CMinSpanningTree::MergeSets(int32_t a, int32_t b)
{
    m_vTreeEdges.push_back(a);
    m_vTreeEdges.push_back(b);
    int32_t ua = FindSet(a), ub = FindSet(b);
    const int32_t survivor = m_vSets[static_cast<size_t>(ua)].representative;
    const int32_t size = m_vSets[static_cast<size_t>(ua)].size + m_vSets[static_cast<size_t>(ub)].size;
    // Which root carries the joined set is the union-find's own business (by
    // rank); the representative it holds is a's.
    if (m_vSets[static_cast<size_t>(ua)].rank < m_vSets[static_cast<size_t>(ub)].rank)
        std::swap(ua, ub);
    SetRecord& root = m_vSets[static_cast<size_t>(ua)];
    m_vSets[static_cast<size_t>(ub)].parent = ua;
    if (root.rank == m_vSets[static_cast<size_t>(ub)].rank)
        ++root.rank;
    root.representative = survivor;
    root.size = size;
}

bool CMinSpanningTree::Union(int32_t from, int32_t to)
{
    const int32_t ua = FindSet(from), ub = FindSet(to);
    if (ua == ub)
        return false;
    if (m_vSets[static_cast<size_t>(ua)].size < m_vSets[static_cast<size_t>(ub)].size)
        MergeSets(to, from);
    else
        MergeSets(from, to);
    return true;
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
    m_vSets.resize(n);
    for (size_t v = 0; v < n; ++v)
        m_vSets[v] = {static_cast<int32_t>(v), static_cast<int32_t>(v), 1, 0};

    // The reverse copy (b, a) of an edge (a, b), a < b, follows it in the
    // (weight, from, to) order and finds both ends joined: only the copies
    // with from < to can join sets.
    std::vector<SortedEdge> candidates = ForwardEdges(edges);

    CORVAApp* app = quiet ? nullptr : AppOf(m_pApp);
    const size_t total = candidates.size();
    int reported = -1;
    auto progress = [&](size_t handled) {
        if (!app)
            return;
        const int permille = static_cast<int>(1000 * std::min(handled, total) / std::max<size_t>(total, 1));
        if (permille == reported)
            return;
        reported = permille;
        if (app->SetProgress(permille)) {
            app->SetProgress(0);
            throw CCancelException();
        }
    };
    // The unions by size run on exactly Kruskal's joins, in Kruskal's order.
    auto join = [this](int32_t from, int32_t to) { return Union(from, to); };
    auto apart = [this](int32_t a, int32_t b) { return FindSetReadOnly(a) != FindSetReadOnly(b); };
    auto prefetch = [this](int32_t a, int32_t b) {
        __builtin_prefetch(&m_vSets[static_cast<size_t>(a)]);
        __builtin_prefetch(&m_vSets[static_cast<size_t>(b)]);
    };
    m_vTreeEdges.reserve(2 * (n - 1));
    try {
        ForestBuilder builder(n - 1, join, apart, prefetch, progress);
        builder.Run(candidates.data(), candidates.data() + candidates.size());
    } catch (const CCancelException&) {
        FreeMemory();
        throw;
    }
    std::vector<SortedEdge>().swap(candidates);

    // Every vertex learns the representative and the size its set's root
    // holds.
    m_vRepresentative.resize(n);
    m_vSize.resize(n);
    for (size_t v = 0; v < n; ++v) {
        const SetRecord& root = m_vSets[static_cast<size_t>(FindSet(static_cast<int32_t>(v)))];
        m_vRepresentative[v] = root.representative;
        m_vSize[v] = root.size;
    }
    std::vector<SetRecord>().swap(m_vSets);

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

    m_vOrder.reserve(n);
    m_vOrderParent.reserve(n);
    std::vector<std::pair<int32_t, int32_t>> stack;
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
                                std::vector<std::pair<int32_t, int32_t>>& stack)
{
    // Pre-order as the recursive walk would go: a node's neighbours are
    // pushed in reverse so that the first one is rooted first. The stack
    // holds (vertex, position of its parent in the order).
    stack.clear();
    stack.emplace_back(root, -1);
    while (!stack.empty()) {
        const auto [v, parentPosition] = stack.back();
        stack.pop_back();
        const auto position = static_cast<int32_t>(m_vOrder.size());
        m_vOrder.push_back(v);
        m_vOrderParent.push_back(parentPosition);
        const int32_t parent = parentPosition >= 0 ? m_vOrder[static_cast<size_t>(parentPosition)] : -1;
        const auto k = static_cast<size_t>(v);
        int64_t out = adjacencyStart[k];
        for (int64_t i = adjacencyStart[k]; i < adjacencyEnd[k]; ++i) {
            const int32_t w = adjacency[static_cast<size_t>(i)];
            if (w != parent)
                adjacency[static_cast<size_t>(out++)] = w;
        }
        adjacencyEnd[k] = out;
        for (int64_t i = out; i-- > adjacencyStart[k];)
            stack.emplace_back(adjacency[static_cast<size_t>(i)], position);
    }
}

int8_t CMinSpanningTree::OrientChild(int32_t parent, int32_t child) const
{
    const CORVAPt& p = *m_vPoints[static_cast<size_t>(parent)];
    const CORVAPt& c = *m_vPoints[static_cast<size_t>(child)];
    const float d = c.nx * p.nx + c.ny * p.ny + c.nz * p.nz;
    return d > 0.0f ? 1 : d < 0.0f ? -1 : 0;
}

void CMinSpanningTree::OrientNormals()
{
    // The walk negates a child whose normal points against its parent's
    // final normal s·n_p (s = ±1). That dot product is exactly s·(n_c·n_p):
    // negating a vector negates each product and so the sum. So the walk's
    // flips follow from the sides n_c·n_p taken from the normals as they are
    // before it, along the pre-order: the side of every child is found in
    // parallel, the signs run down the order, and the flips are applied in
    // parallel.
    const size_t count = m_vOrder.size();
    const int threads = orvena::objects::MeshLoopThreads(count);
    std::vector<int8_t> side(count), sign(count);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < static_cast<int64_t>(count); ++k) {
        const int32_t parent = m_vOrderParent[static_cast<size_t>(k)];
        side[static_cast<size_t>(k)] =
            parent < 0 ? 1 : OrientChild(m_vOrder[static_cast<size_t>(parent)], m_vOrder[static_cast<size_t>(k)]);
    }
    for (size_t k = 0; k < count; ++k) {
        const int32_t parent = m_vOrderParent[k];
        if (parent < 0 || side[k] == 0)
            sign[k] = 1;   // a root, or a child neither with nor against its parent: kept
        else
            sign[k] = static_cast<int8_t>(side[k] * sign[static_cast<size_t>(parent)]);
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < static_cast<int64_t>(count); ++k)
        if (sign[static_cast<size_t>(k)] < 0) {
            CORVAPt& p = *m_vPoints[static_cast<size_t>(m_vOrder[static_cast<size_t>(k)])];
            p.nx = -p.nx;
            p.ny = -p.ny;
            p.nz = -p.nz;
        }
}
