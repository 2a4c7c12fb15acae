#include "pointcloud/CRiemannianGraph.h"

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
        edges[e].weight = 1.0f - std::fabs(a.nx * b.nx + a.ny * b.ny + a.nz * b.nz);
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

    // The edges come out in point order whatever the thread count. Thread 0
    // reports the progress of all threads and sees Escape.
    std::atomic<size_t> done{0};
    CORVAApp* app = quiet ? nullptr : AppOf(m_pApp);
    orvena::pointcloud::BlockLayout layout;
    const int threads = orvena::objects::MeshLoopThreads(n);
    std::vector<std::vector<CORVAPt*>> scratchLists(static_cast<size_t>(threads));
    const bool complete = orvena::pointcloud::CollectInBlocks(
        n, threads, capacity, m_vEdges, layout, [&](size_t i, std::vector<CRiemannianGraphEdge>& out, int thread) {
            if (i % kProgressStride == kProgressStride - 1) {
                const size_t total = done.fetch_add(kProgressStride) + kProgressStride;
                if (app && thread == 0 && app->SetProgress(static_cast<int>(1000 * std::min(total, n) / n)))
                    return false;
            }
            const int32_t from = vertexOf[i];
            if (from < 0)
                return true;
            std::vector<CORVAPt*>& scratchList = scratchLists[static_cast<size_t>(thread)];
            const CORVAPt* self = base + i;
            source.ForEach(points[i], i, scratchList, [&](CORVAPt* q) {
                if (q == self || (taggedOnly && q->tag < 0))
                    return;
                out.push_back({from, vertexOf[static_cast<size_t>(q - base)], 0.0f});
            });
            return true;
        });
    if (!complete) {
        FreeMemory();
        app->SetProgress(0);
        throw CCancelException();
    }

    ComputeEdgeWeights();
    if (app)
        app->SetProgress(0);
}
