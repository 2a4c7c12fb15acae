#include "pointcloud/CRiemannianGraph.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/BlockLoop.h"
#include "pointcloud/CORVANbCloud.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::PrepareCloudGrid;
using orvena::pointcloud::SquaredDistance;

namespace {

// Points sampled for the capacity estimate of the edge vector.
constexpr int kCapacitySamples = 100;
// Points between two progress reports of the neighbour loop.
constexpr size_t kProgressStride = 256;

// Neighbours from the cloud's grid: every point with squared distance
// <= radius² (the query point included).
struct GridNeighbours {
    // A query is costly: the edges are collected in one pass.
    static constexpr bool kCheapToRepeat = false;
    const CORVACloudGrid* grid;
    float radius;

    template <class Visit>
    void ForEach(const CORVAPt& p, size_t, std::vector<CORVAPt*>& scratch, Visit&& visit) const
    {
        scratch.clear();
        grid->GetPointsInRadius(p.x, p.y, p.z, scratch, radius);
        for (CORVAPt* q : scratch)
            visit(q);
    }
};

// Neighbours from the lists of a neighbourhood cloud, strictly within the
// radius.
struct ListNeighbours {
    // Reading a list again costs little: count first, then write in place.
    static constexpr bool kCheapToRepeat = true;
    const CORVANbCloud* nbCloud;
    float radius2;

    template <class Visit>
    void ForEach(const CORVAPt& p, size_t i, std::vector<CORVAPt*>&, Visit&& visit) const
    {
        for (CORVAPt* q : nbCloud->GetList(static_cast<int>(i)))
            if (SquaredDistance(p, *q) < radius2)
                visit(q);
    }
};

CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

// The same expression from both ends of a pair gives the same bits.
inline float EdgeWeight(const CORVAPt& a, const CORVAPt& b)
{
    return 1.0f - std::fabs(a.nx * b.nx + a.ny * b.ny + a.nz * b.nz);
}

}   // namespace

CRiemannianGraph::CRiemannianGraph(CObjPtCloud& cloud, float radius, bool taggedOnly, bool quiet)
{
    const CORVACloudGrid* grid = PrepareCloudGrid(cloud);
    if (!grid)
        return;
    GridNeighbours source{grid, radius};
    Build(cloud.m_vPoints, source, taggedOnly, quiet);
}

CRiemannianGraph::CRiemannianGraph(const CORVANbCloud& nbCloud, float radius, bool taggedOnly, bool quiet)
{
    CObjPtCloud* cloud = nbCloud.GetCloud();
    if (!cloud || nbCloud.GetPointCount() != cloud->GetNumPoints())
        return;
    ListNeighbours source{&nbCloud, radius * radius};
    Build(cloud->m_vPoints, source, taggedOnly, quiet);
}

CRiemannianGraph::~CRiemannianGraph() {}

void CRiemannianGraph::FreeMemory()
{
    std::vector<CORVAPt*>().swap(m_vVertices);
    std::vector<CRiemannianGraphEdge>().swap(m_vEdges);
}

void CRiemannianGraph::ComputeEdgeWeights()
{
    const auto count = static_cast<int64_t>(m_vEdges.size());
    CORVAPt* const* vertices = m_vVertices.data();
    CRiemannianGraphEdge* edges = m_vEdges.data();
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(m_vEdges.size()))
    for (int64_t e = 0; e < count; ++e) {
        const CORVAPt& a = *vertices[edges[e].from];
        const CORVAPt& b = *vertices[edges[e].to];
        edges[e].weight = EdgeWeight(a, b);
    }
}

template <class Source>
void CRiemannianGraph::Build(std::vector<CORVAPt>& points, Source& source, bool taggedOnly, bool quiet)
{
    const size_t n = points.size();
    CORVAPt* const base = points.data();

    // Vertex index of every point; -1 for a point left out.
    std::vector<int32_t> vertexOf(n);
    m_vVertices.clear();
    for (size_t i = 0; i < n; ++i) {
        if (taggedOnly && points[i].tag < 0) {
            vertexOf[i] = -1;
            continue;
        }
        vertexOf[i] = static_cast<int32_t>(m_vVertices.size());
        m_vVertices.push_back(base + i);
    }

    if (m_pMonitor)
        m_pMonitor->Log("\n ****   Riemannian graph statistics\n");
    if (n == 0)
        return;

    // Capacity from the neighbourhoods of a sample; the draws come from the
    // program's generator seeded with the point count, as every sampler does.
    std::vector<CORVAPt*> scratch;
    size_t sampled = 0;
    {
        CORVARandom random(static_cast<int>(n) - 1, static_cast<int>(n));
        for (int k = 0; k < kCapacitySamples; ++k) {
            const auto i = static_cast<size_t>(random.DrawUnique());
            source.ForEach(points[i], i, scratch, [&sampled](CORVAPt*) { ++sampled; });
        }
    }
    const size_t capacity = 2 * (n / 100) * sampled;

    // The edges come out in point order whatever the thread count, weighed
    // as they are found (ComputeEdgeWeights' formula). Thread 0 reports the
    // progress of all threads and sees Escape.
    const int threads = orvena::objects::MeshLoopThreads(n);
    std::vector<std::vector<CORVAPt*>> scratchLists(static_cast<size_t>(threads));
    auto forEachEdge = [&](size_t i, int thread, auto&& emit) {
        const int32_t from = vertexOf[i];
        if (from < 0)
            return;
        const CORVAPt& p = points[i];
        source.ForEach(p, i, scratchLists[static_cast<size_t>(thread)], [&](CORVAPt* q) {
            if (q == &p || (taggedOnly && q->tag < 0))
                return;
            emit(CRiemannianGraphEdge(from, vertexOf[static_cast<size_t>(q - base)], EdgeWeight(p, *q)));
        });
    };
    std::atomic<size_t> done{0};
    CORVAApp* app = quiet ? nullptr : AppOf(m_pApp);
    auto carryOn = [&](size_t i, int thread) {
        if (i % kProgressStride != kProgressStride - 1)
            return true;
        const size_t total = done.fetch_add(kProgressStride) + kProgressStride;
        return !(app && thread == 0 && app->SetProgress(static_cast<int>(1000 * std::min(total, n) / n)));
    };

    bool complete = true;
    if constexpr (Source::kCheapToRepeat) {
        // Count, then write every point's edges in place: no second copy of
        // the edges.
        std::vector<int64_t> first(n + 1, 0);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t i = 0; i < static_cast<int64_t>(n); ++i) {
            int64_t count = 0;
            forEachEdge(static_cast<size_t>(i), omp_get_thread_num(),
                        [&count](const CRiemannianGraphEdge&) { ++count; });
            first[static_cast<size_t>(i) + 1] = count;
        }
        for (size_t i = 0; i < n; ++i)
            first[i + 1] += first[i];
        m_vEdges.resize(static_cast<size_t>(first[n]));
        std::atomic<bool> stop{false};
        CRiemannianGraphEdge* edges = m_vEdges.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t i = 0; i < static_cast<int64_t>(n); ++i) {
            if (stop.load(std::memory_order_relaxed))
                continue;
            const int thread = omp_get_thread_num();
            if (!carryOn(static_cast<size_t>(i), thread)) {
                stop.store(true);
                continue;
            }
            CRiemannianGraphEdge* out = edges + first[static_cast<size_t>(i)];
            forEachEdge(static_cast<size_t>(i), thread, [&out](const CRiemannianGraphEdge& e) { *out++ = e; });
        }
        complete = !stop.load();
    } else {
        orvena::pointcloud::BlockLayout layout;
        complete =
            orvena::pointcloud::CollectInBlocks(n, threads, capacity, m_vEdges, layout,
                                                [&](size_t i, std::vector<CRiemannianGraphEdge>& out, int thread) {
                                                    if (!carryOn(i, thread))
                                                        return false;
                                                    forEachEdge(i, thread, [&out](const CRiemannianGraphEdge& e) {
                                                        out.push_back(e);
                                                    });
                                                    return true;
                                                });
    }
    if (!complete) {
        FreeMemory();
        app->SetProgress(0);
        throw CCancelException();
    }
    if (app)
        app->SetProgress(0);
}
