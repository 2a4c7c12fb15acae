/*
 * Builds flat neighbour lists for a cloud's points and runs two passes over them, normals first
 * and then signed curvature. The constructor fills the lists through the cloud's grid, and both
 * passes read them back through GetList, so the point vector must keep its size and addresses in
 * between. Normals and tags are written straight into the cloud's points. The curvature pass reads
 * those normals and skips points by their tags, so it needs EstimateNormals, or another source of
 * normals and tags, to have run before it.
 */
#include "pointcloud/CORVANbCloud.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "core/CCalcFitPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/BlockLoop.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CRiemannianGraph.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::ComputeFiniteBoundingBox;
using orvena::pointcloud::PrepareCloudGridWithCell;
using orvena::pointcloud::SquaredDistance;

namespace {

// Points whose lists size the capacity of the flat vector.
constexpr int kCapacitySamples = 100;
// Cell factor in average point distances when the caller gives none.
constexpr float kDefaultCellFactor = 3.0f;

// A negative stored distance means it is not known yet. The bounding box is refreshed before the
// distance is computed, and the result stays in the cloud, so later calls return it at once.
float AveragePointDistance(CObjPtCloud& cloud)
{
    if (cloud.m_fAvgPointDistance < 0.0f) {
        ComputeFiniteBoundingBox(cloud);
        cloud.ComputeAveragePointDistance();
    }
    return cloud.m_fAvgPointDistance;
}

}   // namespace

CORVANbCloud::CORVANbCloud() {}

CORVANbCloud::CORVANbCloud(CObjPtCloud& cloud, float radius, float cellFactor) : m_fRadius(radius), m_pCloud(&cloud)
{
    const float cell = AveragePointDistance(cloud) * (cellFactor < 0.0f ? kDefaultCellFactor : cellFactor);
    const CORVACloudGrid* grid = PrepareCloudGridWithCell(cloud, cell);
    const size_t n = cloud.m_vPoints.size();
    // The n + 1 zero offsets are set before the early return, so without a grid GetList still
    // works and gives an empty list for a valid index.
    m_vOffsets.assign(n + 1, 0);
    if (!grid || n == 0)
        return;
    const std::vector<CORVAPt>& points = cloud.m_vPoints;

    // Capacity from the lists of the first points.
    size_t capacity = 0;
    // A tenth of the points is sampled, at most 100: 50 points give 5 samples, 5000 give 100.
    // Below 10 points the capacity stays 0.
    const size_t s = n / 10;
    if (s >= 1) {
        const size_t m = std::min<size_t>(s, kCapacitySamples);
        std::vector<CORVAPt*> sample;
        for (size_t i = 0; i < m; ++i)
            grid->GetPointsInRadius(points[i].x, points[i].y, points[i].z, sample, radius);
        // The sample holds the entries of all m queries together, so this is the average list
        // length times n plus a fifth. With n = 1000, m = 100 and 2500 sampled entries it gives
        // 30000.
        capacity = static_cast<size_t>(static_cast<double>(n) * 1.2 / static_cast<double>(m) *
                                       static_cast<double>(sample.size()));
    }

    // Each thread fills the lists of one block of points; offsets are first
    // kept relative to the block and shifted once the blocks are joined.
    // The grid query fills a list of the thread's own, which is appended.
    orvena::pointcloud::BlockLayout layout;
    const int threads = orvena::objects::MeshLoopThreads(n);
    std::vector<std::vector<CORVAPt*>> lists(static_cast<size_t>(threads));
    orvena::pointcloud::CollectInBlocks(n, threads, capacity, m_vNeighbours, layout,
                                        [&](size_t i, NeighbourVector& out, int thread) {
                                            // The offset is the block's fill level before this
                                            // point's entries are added. Threads write different
                                            // elements of a vector that already has its full size,
                                            // so no lock is needed.
                                            m_vOffsets[i] = static_cast<int64_t>(out.size());
                                            std::vector<CORVAPt*>& list = lists[static_cast<size_t>(thread)];
                                            list.clear();
                                            grid->GetPointsInRadius(points[i].x, points[i].y, points[i].z, list,
                                                                    radius);
                                            // The flat vector has another allocator type than the
                                            // list the grid query takes, so the entries are copied
                                            // over instead of being queried into it directly.
                                            out.insert(out.end(), list.begin(), list.end());
                                            return true;
                                        });
    // A point at relative offset 3 in a block whose entries start at 40 ends up with offset 43.
    for (size_t b = 0; b + 1 < layout.firstPoint.size(); ++b)
        for (size_t i = layout.firstPoint[b]; i < layout.firstPoint[b + 1]; ++i)
            m_vOffsets[i] += static_cast<int64_t>(layout.start[b]);
    m_vOffsets[n] = static_cast<int64_t>(m_vNeighbours.size());
}

CORVANbCloud::~CORVANbCloud() {}

void CORVANbCloud::EstimateNormals(float minFraction, int unused)
{
    (void)unused;
    const int n = GetPointCount();
    // List i belongs to point i, so a cloud whose point count has changed since construction is
    // left untouched.
    if (!m_pCloud || n == 0 || n != m_pCloud->GetNumPoints())
        return;
    std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    const double averageSize = static_cast<double>(m_vOffsets[static_cast<size_t>(n)]) / n;
    // The cast drops the fraction: an average of 12.7 entries with minFraction 0.5 gives 6.35, so
    // lists of 6 entries are still fitted and lists of 5 are not.
    const auto minCount = static_cast<int64_t>(averageSize * minFraction);

    // Each point writes only its own record; the lists are only read, and
    // positions never change, so the fits do not depend on the order.
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
    std::atomic<bool> failed{false};
    // An exception must not leave an OpenMP region. The first one caught is kept here and rethrown
    // after the threads have joined, while the flag makes the remaining iterations do nothing,
    // since the loop cannot be left early.
    std::exception_ptr failure;
#pragma omp parallel num_threads(threads)
    {
        // Declared inside the parallel region, so that the threads do not share one fitter.
        CCalcFitPlane fit;
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
            if (failed.load(std::memory_order_relaxed))
                continue;
            try {
                CORVAPt& p = points[static_cast<size_t>(i)];
                const std::span<CORVAPt* const> entries = GetList(i);
                if (static_cast<int64_t>(entries.size()) < minCount) {
                    p.tag = TagNoNormal;
                    continue;
                }
                float centre[3], normal[3];
                // A list too small or too flat for a plane gets no normal: the
                // previous point's normal would be plainly wrong here.
                if (fit.FitPlaneToPointList(entries, centre, normal) != 0) {
                    p.tag = TagNoNormal;
                    continue;
                }
                p.nx = normal[0];
                p.ny = normal[1];
                p.nz = normal[2];
                p.tag = TagEstimated;
            } catch (...) {
#pragma omp critical(nb_cloud_normals_failure)
                if (!failure)
                    failure = std::current_exception();
                failed.store(true);
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);

    // A plane fit leaves the sign of the normal open, so neighbouring points may point to opposite
    // sides until the steps below. They must follow the fits, because they work on the finished
    // normals and tags.
    const float radius = OrientationRadiusFactor * AveragePointDistance(*m_pCloud);
    {
        CRiemannianGraph graph(*this, radius, true, true);
        CMinSpanningTree tree;
        tree.BuildTree(graph, true);
        // The graph is released as soon as the tree is built, before the orientation starts, to
        // keep the peak memory down.
        graph.FreeMemory();
        tree.OrientNormals();
    }
    CORVAPtCloudFunc func;
    func.OrientNormalsOutward(*m_pCloud);
}

void CORVANbCloud::EstimateCurvatures(std::vector<float>& values)
{
    // Cleared before the check, so an empty result tells the caller that no pass was made;
    // otherwise there is one value per point.
    values.clear();
    const int n = GetPointCount();
    if (!m_pCloud || n != m_pCloud->GetNumPoints())
        return;
    values.assign(static_cast<size_t>(n), 0.0f);
    std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    // Neighbours closer than a tenth of the radius add noise, not curvature.
    const float nearLimit2 = 0.01f * m_fRadius * m_fRadius;
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = points[static_cast<size_t>(i)];
        if (p.tag == TagNoNormal)
            continue;
        const std::span<CORVAPt* const> entries = GetList(i);
        if (entries.empty()) {
            p.tag = TagNoCurvature;
            continue;
        }
        float S = 0.0f, T = 0.0f, bestRatio = 0.0f;
        int k = 0;
        const CORVAPt* extreme = nullptr;
        for (const CORVAPt* v : entries) {
            // Both failure tags are negative, so this one test leaves out neighbours without a
            // normal and those already found to have no curvature.
            if (v == &p || v->tag < 0)
                continue;
            const float d2 = SquaredDistance(p, *v);
            if (d2 < nearLimit2)
                continue;
            const float dnx = p.nx - v->nx, dny = p.ny - v->ny, dnz = p.nz - v->nz;
            S += dnx * dnx + dny * dny + dnz * dnz;
            T += d2;
            ++k;
            // The ratio is that of the running sums, not of this neighbour alone. Squared normal
            // differences 1 and 4 at squared distances 4 and 4 give 1/4 and then 5/8, so the
            // second neighbour becomes the extreme one. The choice therefore depends on the list
            // order.
            const float ratio = S / T;
            if (k == 1 || ratio > bestRatio) {
                extreme = v;
                bestRatio = ratio;
            }
        }
        if (k == 0) {
            p.tag = TagNoCurvature;
            continue;
        }
        // The extreme neighbour is projected on the line through the point along its normal; only
        // the sign of w is used, the foot point is not.
        const float P[3] = {extreme->x, extreme->y, extreme->z};
        const float L0[3] = {p.x, p.y, p.z};
        const float D[3] = {p.nx, p.ny, p.nz};
        float w = 0.0f, foot[3];
        m_pMathCore->ProjectPointOnLine(P, L0, D, &w, foot);
        // With S = 0.08, T = 8 and k = 2 the value is 0.1 / 2 = 0.05. A w of exactly 0 takes the
        // negative sign.
        const float value = std::sqrt(S / T) / static_cast<float>(k);
        values[static_cast<size_t>(i)] = w > 0.0f ? value : -value;
    }
}
