/*
 * Cleans point clouds in two ways: it drops connected groups of points that are too small, and it
 * smooths a surface by sliding points along their fitted normals. Both commands take their values
 * from a dialog and then hand RunObjectCommand a function that builds a new cloud from the one it
 * is given. Removal splits the cloud into parts, picks the large ones and joins them again.
 * Smoothing gathers neighbours and normals once from the unsmoothed points and reuses those index
 * lists in every iteration, so the point array must keep its size and order until it ends.
 */
#include "restorations/crownbridge/CTovak_NoiseFilter.h"

#include <omp.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CEditRemoveOutliersDlg.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CSmoothLaplaceDlg.h"

using orvena::document::KeepOldDataPreset;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// Weights of the HC pull-back: b = p - (SourceWeight·o + (1 - SourceWeight)·q),
// and the share of the point's own b in its correction.
constexpr float SourceWeight = 0.2f;
constexpr float CorrectionWeight = 0.5f;
// Neighbour entries reserved per point.
constexpr size_t ReservedNeighbours = 20;
// Below this many points the smoothing loops stay on one thread.
constexpr int ParallelPoints = 4096;
// With 8 threads this makes 64 blocks, so a cloud of 100000 points is handed out in runs of about
// 1560 points.
constexpr int BlocksPerThread = 8;

// A null app silences the text; SmoothCloud uses this for its quiet mode.
void ShowStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Deletes the part clouds of a list on every path out.
struct PartOwner {
    // A reference, so parts appended after the owner was made are deleted too. The owner must be
    // declared after the list, because locals are destroyed in reverse order and the destructor
    // still reads it.
    std::vector<CObjPtCloud*>& parts;
    ~PartOwner()
    {
        for (CObjPtCloud* part : parts)
            delete part;
    }
};

// Point i's neighbours are the indices Begin(i) .. Begin(i) + Count(i) into
// the working cloud, the point itself among them. Consecutive runs of points
// keep their lists in one block each (gathered by one thread each),
// so that no list is copied to join them; the blocks follow the point order.
struct NeighbourRanges {
    std::vector<std::vector<int32_t>> blocks;
    std::vector<int> blockOf;
    // Offsets into the point's block rather than pointers, because a block may reallocate while it
    // is still growing. A start of 40 and an end of 58 mean 18 neighbours.
    std::vector<size_t> start, end;

    const int32_t* Begin(int i) const
    {
        return blocks[static_cast<size_t>(blockOf[static_cast<size_t>(i)])].data() + start[static_cast<size_t>(i)];
    }
    size_t Count(int i) const { return end[static_cast<size_t>(i)] - start[static_cast<size_t>(i)]; }
};

// Gathers every point's neighbourhood and fits its plane: the normal and
// tag 1 when the fit succeeds, tag -1 (normal kept) when not. Blocks of
// points run on the threads; nothing but the block bounds depends on the
// thread count.
void GatherNeighboursAndFit(CObjPtCloud& cloud, const CORVACloudGrid* grid, float radius, NeighbourRanges& ranges)
{
    const int n = cloud.GetNumPoints();
    ranges.start.assign(static_cast<size_t>(n), 0);
    ranges.end.assign(static_cast<size_t>(n), 0);
    ranges.blockOf.assign(static_cast<size_t>(n), 0);
    ranges.blocks.assign(1, {});
    // The ranges are already sized and empty here, and the block bounds below need no case for an
    // empty cloud.
    if (n == 0)
        return;
    const int threads = n < ParallelPoints ? 1 : omp_get_max_threads();
    // More blocks than threads, taken as threads come free, so that a busy
    // core does not hold the others up.
    const int blocks = threads == 1 ? 1 : BlocksPerThread * threads;
    ranges.blocks.assign(static_cast<size_t>(blocks), {});
    // One plane fitter per thread, picked by thread number and not by block, so two blocks running
    // at once never share one.
    std::vector<std::unique_ptr<CCalcFitPlane>> fits;
    for (int t = 0; t < threads; ++t)
        fits.push_back(std::make_unique<CCalcFitPlane>());
    // Neighbour indices are pointer differences from this base, so the grid has to be built over
    // this very cloud and the points must not be reallocated while the lists are gathered.
    CORVAPt* const base = cloud.m_vPoints.data();
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for (int t = 0; t < blocks; ++t) {
        std::vector<int32_t>& block = ranges.blocks[static_cast<size_t>(t)];
        CCalcFitPlane& fit = *fits[static_cast<size_t>(omp_get_thread_num())];
        std::vector<CORVAPt*> found;
        // The product is formed in 64 bits because points times blocks can exceed an int. Each
        // block ends where the next begins, so no point is skipped or taken twice: with 10000
        // points in 64 blocks, block 1 covers 156 to 311 and block 2 starts at 312.
        const int first = static_cast<int>(static_cast<int64_t>(n) * t / blocks);
        const int last = static_cast<int>(static_cast<int64_t>(n) * (t + 1) / blocks);
        block.reserve(ReservedNeighbours * static_cast<size_t>(last - first));
        for (int i = first; i < last; ++i) {
            CORVAPt& p = base[i];
            found.clear();
            // Without a grid the list stays empty and the point gets an empty range.
            if (grid)
                grid->GetPointsInRadius(p.x, p.y, p.z, found, radius);
            ranges.blockOf[static_cast<size_t>(i)] = t;
            ranges.start[static_cast<size_t>(i)] = block.size();
            for (const CORVAPt* q : found)
                block.push_back(static_cast<int32_t>(q - base));
            ranges.end[static_cast<size_t>(i)] = block.size();
            float centre[3], normal[3];
            // The fit uses the same list that is stored for smoothing, so normal and averages
            // describe one neighbourhood. The threads write only to the point they are handling,
            // and no position changes here, which keeps the concurrent grid queries consistent.
            if (fit.FitPlaneToPointList(found, centre, normal) == 0) {
                p.nx = normal[0];
                p.ny = normal[1];
                p.nz = normal[2];
                p.tag = 1;
            } else {
                p.tag = -1;
            }
        }
    }
}

}   // namespace

CTovak_NoiseFilter::CTovak_NoiseFilter() { m_vNeighbours.reserve(100); }

CTovak_NoiseFilter::~CTovak_NoiseFilter() = default;

void CTovak_NoiseFilter::SplitIntoParts(CObjPtCloud& source, std::vector<CObjPtCloud*>& parts, float radius)
{
    CORVAPtCloudFunc func;
    func.m_pMonitor = m_pMonitor;
    func.SplitIntoParts(source, parts, radius);
}

void CTovak_NoiseFilter::GrowPart(CObjPtCloud& source, CObjPtCloud& part, std::vector<CORVAPt*>& stack, float radius)
{
    CORVAPtCloudFunc func;
    func.m_pMonitor = m_pMonitor;
    func.GrowPart(source, part, stack, radius);
}

void CTovak_NoiseFilter::MergeParts(const std::vector<CObjPtCloud*>& parts, CObjPtCloud& result)
{
    CORVAPtCloudFunc func;
    func.m_pMonitor = m_pMonitor;
    func.ConcatenateClouds(parts, result);
}

void CTovak_NoiseFilter::RemoveSmallParts(CObjPtCloud& source, CObjPtCloud& result, float radius, int minSize)
{
    std::vector<CObjPtCloud*> parts;
    // Deletes the parts when the function ends, after the merge has read them; the kept list only
    // borrows the same pointers.
    PartOwner owner{parts};
    SplitIntoParts(source, parts, radius);
    std::vector<CObjPtCloud*> kept;
    // The limit is inclusive: with a minimum of 10000, a part of 10000 points stays and one of
    // 9999 goes. If no part is large enough, the merge gets an empty list.
    for (CObjPtCloud* part : parts)
        if (part->GetNumPoints() >= minSize)
            kept.push_back(part);
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d parts >= %d points\n", static_cast<int>(kept.size()), minSize);
    MergeParts(kept, result);
}

void CTovak_NoiseFilter::SmoothCloud(CObjPtCloud& source, CObjPtCloud& result, float radius, int iterations, int quiet)
{
    CORVAApp* app = quiet ? nullptr : (m_pApp ? m_pApp : CORVAApp::GetCurrent());
    ShowStatus(app, "Gridding cloud...");
    // Source and result may be the same cloud, in which case the copy is skipped and the points
    // are smoothed in place. Everything below works on the result.
    if (&result != &source)
        result = source;
    const int n = result.GetNumPoints();
    const CORVACloudGrid* grid = n > 0 ? result.GetCloudGrid(GridCellFactor * result.GetAveragePointDistance())
                                       : nullptr;

    ShowStatus(app, "Calculating neighbors...");
    NeighbourRanges ranges;
    // Done once, before any point moves: the neighbourhoods and normals stay those of the source
    // shape in every iteration, however far the points travel.
    GatherNeighboursAndFit(result, grid, radius, ranges);
    // Source positions o: a copy, since source and result may be one cloud.
    std::vector<float> o(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = result.m_vPoints[static_cast<size_t>(i)];
        o[3 * static_cast<size_t>(i)] = p.x;
        o[3 * static_cast<size_t>(i) + 1] = p.y;
        o[3 * static_cast<size_t>(i) + 2] = p.z;
    }
    const int threads = n < ParallelPoints ? 1 : omp_get_max_threads();

    // The current positions live in the result's points; the means p and
    // the pull-backs b are computed for every point before any point moves.
    std::vector<float> mean(3 * static_cast<size_t>(n)), pull(3 * static_cast<size_t>(n));
    const CORVAPt* const base = result.m_vPoints.data();
    // With no iterations the positions stay as they were copied, but normals and tags have been
    // set all the same.
    for (int k = 0; k < iterations && n > 0; ++k) {
        ShowStatus(app, StrPrintf("Iteration %d", k));
#pragma omp parallel for num_threads(threads) schedule(static)
        // This loop only reads positions and the next one only reads means and pull-backs. Merging
        // the two would let a point see neighbours that have already moved, and the outcome would
        // depend on the thread order.
        for (int i = 0; i < n; ++i) {
            const int32_t* list = ranges.Begin(i);
            const size_t count = ranges.Count(i);
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (size_t r = 0; r < count; ++r) {
                const CORVAPt* q = base + list[r];
                sum[0] += q->x;
                sum[1] += q->y;
                sum[2] += q->z;
            }
            const float div = count > 0 ? static_cast<float>(count) : 1.0f;
            const CORVAPt& q = result.m_vPoints[static_cast<size_t>(i)];
            const float current[3] = {q.x, q.y, q.z};
            for (int c = 0; c < 3; ++c) {
                const size_t at = 3 * static_cast<size_t>(i) + static_cast<size_t>(c);
                // An empty neighbourhood takes the point itself as its mean, which avoids a
                // division by zero and leaves a pull-back of 0.2 times its distance from the
                // source.
                mean[at] = count > 0 ? sum[c] / div : current[c];
                // Along one axis, with source 0, current position 1 and mean 0.5, the pull-back is
                // 0.5 - (0.2·0 + 0.8·1) = -0.3.
                pull[at] = mean[at] - (SourceWeight * o[at] + (1.0f - SourceWeight) * current[c]);
            }
        }
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int i = 0; i < n; ++i) {
            CORVAPt& q = result.m_vPoints[static_cast<size_t>(i)];
            const float* oi = o.data() + 3 * static_cast<size_t>(i);
            // Without a fitted normal there is no line to move along, so the point goes back to
            // its source. Its position and pull-back still count in the averages of its
            // neighbours.
            if (q.tag != 1) {
                q.x = oi[0];
                q.y = oi[1];
                q.z = oi[2];
                continue;
            }
            const int32_t* list = ranges.Begin(i);
            const size_t count = ranges.Count(i);
            float sb[3] = {0.0f, 0.0f, 0.0f};
            for (size_t r = 0; r < count; ++r) {
                const float* bj = pull.data() + 3 * static_cast<size_t>(list[r]);
                sb[0] += bj[0];
                sb[1] += bj[1];
                sb[2] += bj[2];
            }
            const float div = static_cast<float>(count);
            const float* pi = mean.data() + 3 * static_cast<size_t>(i);
            const float* bi = pull.data() + 3 * static_cast<size_t>(i);
            float cand[3];
            // Subtracting the blended pull-backs undoes part of the shrinking that plain averaging
            // causes. A mean of 0.5 with an own pull-back of -0.3 and a neighbourhood average of
            // -0.1 gives 0.5 + 0.15 + 0.05 = 0.7.
            for (int c = 0; c < 3; ++c)
                cand[c] = pi[c] - (CorrectionWeight * bi[c] + (1.0f - CorrectionWeight) * sb[c] / div);
            const float normal[3] = {q.nx, q.ny, q.nz};
            float t = 0.0f, foot[3];
            // Drops the sideways part of the move, so points do not drift together along the
            // surface. With the source at the origin and normal (0, 0, 1), a candidate (0.2, 0.1,
            // 0.05) ends at (0, 0, 0.05). The sign of the normal does not matter, since both
            // directions span the same line.
            m_MathCore.ProjectPointOnLine(cand, oi, normal, &t, foot);
            q.x = foot[0];
            q.y = foot[1];
            q.z = foot[2];
        }
    }
    // The box, the average distance and the search grids still describe the positions before
    // smoothing; left alone, later queries would look for points in their old places.
    result.ComputeBoundingBox();
    result.m_fAvgPointDistance = -1.0f;
    result.DeleteSearchGrids();
    ShowStatus(app, "Ready");
}

void CTovak_NoiseFilter::RemoveOutliers(const std::vector<CORVAObject*>& selection)
{
    CEditRemoveOutliersDlg dlg;
    dlg.m_fGrowRadius = DefaultGrowRadius;
    dlg.m_nMinSize = DefaultMinSize;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    // Cancelling leaves before anything is logged or changed.
    if (!dlg.DoModal())
        return;
    const float factor = dlg.m_fGrowRadius;
    const int minSize = dlg.m_nMinSize;
    if (m_pMonitor)
        m_pMonitor->LogFormat("\n*** Removing outliers\n");
    const ObjectCommand command{.undoLabel = "Remove Outliers",
                                .statusText = "Removing outliers...",
                                .resultStatus = "Outliers removed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .stopwatchLabel = "Remove outliers",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        // The factor is scaled by the spacing of the cloud at hand, so clouds of different density
        // get different radii: a factor of 3 and a spacing of 0.05 mm link points up to 0.15 mm
        // apart.
        RemoveSmallParts(cloud, *result, factor * cloud.GetAveragePointDistance(), minSize);
        return result;
    });
}

void CTovak_NoiseFilter::Smoothing(const std::vector<CORVAObject*>& selection)
{
    CSmoothLaplaceDlg dlg;
    dlg.m_fSearchRadius = DefaultSearchRadius;
    dlg.m_nIterations = DefaultIterations;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const float factor = dlg.m_fSearchRadius;
    const int iterations = dlg.m_nIterations;
    // The smoothing shows its own steps and "Ready" in the status bar.
    const ObjectCommand command{.undoLabel = "Smoothing",
                                .showsStatus = false,
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .stopwatchLabel = "Smoothing",
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjPtCloud>(*this, command, selection, [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjPtCloud>();
        // The radius again follows the spacing of each cloud: a factor of 5 at 0.1 mm averages
        // over 0.5 mm. A larger radius lengthens the neighbour lists and with them every
        // iteration.
        SmoothCloud(cloud, *result, factor * cloud.GetAveragePointDistance(), iterations, 0);
        return result;
    });
}
