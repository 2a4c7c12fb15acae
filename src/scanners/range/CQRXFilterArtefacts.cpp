#include "scanners/range/CQRXFilterArtefacts.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CCalcFitQuadric.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

// Neighbour searches run in the source's point grid of this many average
// point distances per cell, the size every filter step asks for, so that the
// steps on one cloud share the cached grid.
constexpr float kGridCellFactor = 3.0f;

// Points from which a per-point filter takes more threads: a neighbourhood of
// the filters' radii (2 to 6 average distances) costs a few microseconds, so
// a thread pays for being woken at about this many points.
constexpr size_t kPointGrain = 2048;

// Capacity of a neighbour list: a 6-spacing neighbourhood of a surface holds
// about 120 points.
constexpr size_t kNeighbourReserve = 256;

enum class GridState { Ready, NoSpacing, NoMemory };

// The source's cached point grid for the neighbour searches. A cloud of fewer
// than two points has no average point distance and gets no grid: a cell
// size of 0 or less would not describe it.
GridState SourceGrid(CObjPtCloud& source, CORVACloudGrid*& grid)
{
    grid = nullptr;
    const float avg = CQRXFilterArtefacts::AveragePointDistance(source);
    if (!(avg > 0.0f) || !std::isfinite(avg))
        return GridState::NoSpacing;
    grid = source.GetCloudGrid(kGridCellFactor * avg);
    return grid ? GridState::Ready : GridState::NoMemory;
}

// The destination after a run that appended to it: its caches no longer
// describe its points.
void FinishDestination(CObjPtCloud& destination, uint8_t hasNormals)
{
    destination.DeleteSearchGrids();
    destination.m_fAvgPointDistance = -1.0f;
    if (hasNormals)
        destination.m_bHasNormals = 1;
    destination.ComputeBoundingBox();
}

// One neighbour search: the list holds every source point within the radius
// of the point (the point itself included), in the grid's visiting order.
void Neighbours(const CORVACloudGrid& grid, const CORVAPt& point, float radius, std::vector<CORVAPt*>& out)
{
    out.clear();
    grid.GetPointsInRadius(point.x, point.y, point.z, out, radius);
}

// Copies the point from(j) into slots[j] and visits it there, for every
// j below count, each thread with its own neighbour list and State (the
// thread count follows the number of visits); element j of the result says
// whether the visit kept the point. A visit sees only the source and writes
// only its slot, so nothing depends on the thread count.
template <class State, class Visit, class From>
std::vector<uint8_t> VisitInParallel(size_t count, CORVAPt* slots, const From& from, Visit& visit)
{
    std::vector<uint8_t> keep(count, 0);
    const int n = static_cast<int>(count);
    const int threads = orvena::objects::MeshLoopThreads(count, kPointGrain);
#pragma omp parallel num_threads(threads)
    {
        std::vector<CORVAPt*> neighbours;
        neighbours.reserve(kNeighbourReserve);
        State state;
#pragma omp for schedule(dynamic, 256)
        for (int j = 0; j < n; ++j) {
            CORVAPt& slot = slots[j];
            slot = from(j);
            keep[static_cast<size_t>(j)] = visit(neighbours, state, slot) ? 1 : 0;
        }
    }
    return keep;
}

// Visits every source point (`visit(neighbours, state, point)`) and appends
// the points it keeps in source order: every point gets a slot of its own at
// the end of the destination, and the kept ones are then moved together.
template <class State, class Visit>
void FilterPoints(const CObjPtCloud& source, CObjPtCloud& destination, Visit& visit)
{
    const std::vector<CORVAPt>& points = source.m_vPoints;
    std::vector<CORVAPt>& out = destination.m_vPoints;
    const size_t base = out.size();
    out.resize(base + points.size());
    const auto from = [&points](int j) -> const CORVAPt& { return points[static_cast<size_t>(j)]; };
    const std::vector<uint8_t> keep = VisitInParallel<State>(points.size(), out.data() + base, from, visit);
    size_t kept = base;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!keep[i])
            continue;
        if (kept != base + i)
            out[kept] = out[base + i];
        ++kept;
    }
    out.resize(kept);
}

// FilterPoints for filters that visit only the uncertain points (tag below
// 2) and let the others pass through `pass`: the visits run on a list of
// their own, and the destination is assembled in source order in one pass.
template <class State, class Visit, class Pass>
void FilterUncertainPoints(const CObjPtCloud& source, CObjPtCloud& destination, Visit& visit, const Pass& pass)
{
    const std::vector<CORVAPt>& points = source.m_vPoints;
    std::vector<int32_t> uncertain;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].tag < CQRXFilterArtefacts::CertainTag)
            uncertain.push_back(static_cast<int32_t>(i));
    std::vector<CORVAPt> visited(uncertain.size());
    const auto from = [&](int j) -> const CORVAPt& {
        return points[static_cast<size_t>(uncertain[static_cast<size_t>(j)])];
    };
    const std::vector<uint8_t> keep = VisitInParallel<State>(uncertain.size(), visited.data(), from, visit);
    std::vector<CORVAPt>& out = destination.m_vPoints;
    out.reserve(out.size() + points.size());
    size_t next = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (next < uncertain.size() && static_cast<size_t>(uncertain[next]) == i) {
            if (keep[next])
                out.push_back(visited[next]);
            ++next;
            continue;
        }
        out.push_back(points[i]);
        pass(out.back());
    }
}

// The frame of the per-point filters: the source's grid, the visit of every
// point (`visit(grid, neighbours, state, point)`) and the destination's
// bookkeeping. -1 when source and destination are one cloud or the grid
// cannot be built; a source without spacing gives an empty result.
template <class State, class Visit, class Pass>
int RunPointFilter(CObjPtCloud& source, CObjPtCloud& destination, uint8_t hasNormals, Visit&& visit, const Pass* pass)
{
    if (&source == &destination)
        return CQRXFilterArtefacts::Failed;
    CORVACloudGrid* grid = nullptr;
    const GridState state = SourceGrid(source, grid);
    if (state == GridState::NoMemory)
        return CQRXFilterArtefacts::Failed;
    if (state == GridState::Ready) {
        auto bound = [&visit, grid](std::vector<CORVAPt*>& neighbours, State& s, CORVAPt& point) {
            return visit(*grid, neighbours, s, point);
        };
        if (pass)
            FilterUncertainPoints<State>(source, destination, bound, *pass);
        else
            FilterPoints<State>(source, destination, bound);
    }
    FinishDestination(destination, hasNormals);
    return CQRXFilterArtefacts::Ok;
}

// No per-thread state beyond the neighbour list.
struct NoState {};

// Certain points pass the border smoothing as they are.
struct PassUnchanged {
    void operator()(CORVAPt&) const {}
};

// The quadric test writes its fitter and its quadric record: one per thread.
struct QuadricState {
    CCalcFitQuadric fitter;
    CObjQuadric quadric{-1};
};

// Sum of the tags as weights; exact, since tags are integers.
int64_t TagSum(const std::vector<CORVAPt*>& points)
{
    int64_t sum = 0;
    for (const CORVAPt* p : points)
        sum += p->tag;
    return sum;
}

// Tag-weighted sum of the normals, normalised, as the point's normal;
// (0, 0, 0) when the sum vanishes.
void WriteWeightedNormal(const CORVAMathCore& math, const std::vector<CORVAPt*>& points, CORVAPt& point)
{
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt* p : points) {
        const double w = static_cast<double>(p->tag);
        sum[0] += w * static_cast<double>(p->nx);
        sum[1] += w * static_cast<double>(p->ny);
        sum[2] += w * static_cast<double>(p->nz);
    }
    point.nx = static_cast<float>(sum[0]);
    point.ny = static_cast<float>(sum[1]);
    point.nz = static_cast<float>(sum[2]);
    math.Normalize(point.nx, point.ny, point.nz);
}

// Mean position of a non-empty list, tag-weighted or plain. False (centre
// untouched) for weights that sum to 0 or less.
bool Centroid(const std::vector<CORVAPt*>& points, bool weighted, float* centre)
{
    const double weight = weighted ? static_cast<double>(TagSum(points)) : static_cast<double>(points.size());
    if (!(weight > 0.0))
        return false;
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt* p : points) {
        const double w = weighted ? static_cast<double>(p->tag) : 1.0;
        sum[0] += w * static_cast<double>(p->x);
        sum[1] += w * static_cast<double>(p->y);
        sum[2] += w * static_cast<double>(p->z);
    }
    for (int k = 0; k < 3; ++k)
        centre[k] = static_cast<float>(sum[k] / weight);
    return true;
}

// The hundredths of a distance, truncated, in the range of a tag.
int32_t HundredthsTag(float distance)
{
    const double hundredths = static_cast<double>(distance) * 100.0;
    if (hundredths >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(hundredths);
}

// The quadric test with the fitter and quadric record of one thread.
int CheckAgainstQuadric(CQRXFilterArtefacts& filter, CCalcFitQuadric& fitter, CObjQuadric& quadric,
                        const std::vector<CORVAPt*>& neighbours, CORVAPt& point, float limit)
{
    float centre[3];
    float axis[3];
    if (filter.WeightedCentroidAndNormal(neighbours, centre, axis) != CQRXFilterArtefacts::Ok)
        return CQRXFilterArtefacts::Failed;
    float size[2];
    float coefficients[5];
    if (fitter.FitQuadricToPointList(neighbours, centre, axis, size, coefficients) < 0)
        return CQRXFilterArtefacts::Failed;
    std::copy_n(centre, 3, quadric.m_fOrigin);
    std::copy_n(axis, 3, quadric.m_fAxis);
    std::copy_n(coefficients, 5, quadric.m_fCoefficients);
    std::copy_n(size, 2, quadric.m_fSize);
    const float position[3] = {point.x, point.y, point.z};
    const float direction[3] = {point.nx, point.ny, point.nz};
    const float squared = quadric.IntersectLine(position, direction, nullptr);
    if (squared < 0.0f)
        return CQRXFilterArtefacts::Failed;
    const float distance = std::sqrt(squared);
    if (limit < 0.0f) {
        point.tag = HundredthsTag(distance);
        return CQRXFilterArtefacts::Ok;
    }
    return distance <= limit ? CQRXFilterArtefacts::Ok : CQRXFilterArtefacts::Failed;
}

// The neighbour lists (source indices) of every point of a cloud, gathered
// in parallel: each thread searches one contiguous block of points into a
// buffer of its own. Gathering gives up beyond kListBudget entries per point
// on average (a cloud of heaps of duplicates; a surface has about 13 within
// the split's 2 average point distances), and the caller searches during the
// fill instead.
class NeighbourLists {
public:
    bool Gather(const CORVACloudGrid& grid, CObjPtCloud& cloud, float radius, int threads)
    {
        const size_t n = cloud.m_vPoints.size();
        const CORVAPt* const first = cloud.m_vPoints.data();
        m_start.assign(n, nullptr);
        m_count.assign(n, 0);
        m_buffers.assign(static_cast<size_t>(threads), {});
        std::atomic<bool> overflow{false};
#pragma omp parallel num_threads(threads)
        {
            std::vector<int32_t>& buffer = m_buffers[static_cast<size_t>(omp_get_thread_num())];
            std::vector<size_t> offsets;
            std::vector<size_t> mine;
            std::vector<CORVAPt*> neighbours;
            neighbours.reserve(kNeighbourReserve);
#pragma omp for schedule(static)
            for (size_t i = 0; i < n; ++i) {
                if (overflow.load(std::memory_order_relaxed))
                    continue;
                Neighbours(grid, cloud.m_vPoints[i], radius, neighbours);
                offsets.push_back(buffer.size());
                mine.push_back(i);
                for (const CORVAPt* q : neighbours)
                    buffer.push_back(static_cast<int32_t>(q - first));
                m_count[i] = static_cast<int32_t>(neighbours.size());
                if (buffer.size() > kListBudget * (mine.size() + kNeighbourReserve))
                    overflow.store(true, std::memory_order_relaxed);
            }
            // The buffer no longer grows: its addresses stay.
            for (size_t k = 0; k < mine.size(); ++k)
                m_start[mine[k]] = buffer.data() + offsets[k];
        }
        return !overflow.load();
    }

    // GrowPart on the gathered lists.
    int Fill(CObjPtCloud& cloud, std::vector<int>& labels, int label, std::vector<CORVAPt*>& stack) const
    {
        CORVAPt* const first = cloud.m_vPoints.data();
        int popped = 0;
        while (!stack.empty()) {
            const size_t point = static_cast<size_t>(stack.back() - first);
            stack.pop_back();
            ++popped;
            const int32_t* list = m_start[point];
            for (int32_t k = 0; k < m_count[point]; ++k) {
                int& mark = labels[static_cast<size_t>(list[k])];
                if (mark < 0) {
                    mark = label;
                    stack.push_back(first + list[k]);
                }
            }
        }
        return popped;
    }

private:
    static constexpr size_t kListBudget = 32;
    std::vector<std::vector<int32_t>> m_buffers;
    std::vector<const int32_t*> m_start;
    std::vector<int32_t> m_count;
};

}   // namespace

CQRXFilterArtefacts::CQRXFilterArtefacts() {}

float CQRXFilterArtefacts::AveragePointDistance(CObjPtCloud& cloud)
{
    // The value GetAveragePointDistance caches, without the search grid it
    // would leave behind: the filters build the grid of their own cell size
    // next, and a second grid of a large cloud costs as much as a filter step.
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistanceKeepingGrids();
    return cloud.m_fAvgPointDistance;
}

CQRXFilterArtefacts::~CQRXFilterArtefacts() {}

// ---- per-point filters ---------------------------------------------------------

int CQRXFilterArtefacts::SmoothCloudNormals(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum)
{
    const auto visit = [&](const CORVACloudGrid& grid, std::vector<CORVAPt*>& neighbours, NoState&, CORVAPt& point) {
        Neighbours(grid, point, radius, neighbours);
        if (static_cast<int64_t>(neighbours.size()) < minimum)
            return false;
        WriteWeightedNormal(*m_pMathCore, neighbours, point);
        return true;
    };
    return RunPointFilter<NoState>(source, destination, 1, visit, static_cast<const PassUnchanged*>(nullptr));
}

int CQRXFilterArtefacts::QuadricFilterCloud(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum,
                                            float limit)
{
    const auto visit = [&](const CORVACloudGrid& grid, std::vector<CORVAPt*>& neighbours, QuadricState& state,
                           CORVAPt& point) {
        Neighbours(grid, point, radius, neighbours);
        if (static_cast<int64_t>(neighbours.size()) < minimum)
            return false;
        return CheckAgainstQuadric(*this, state.fitter, state.quadric, neighbours, point, limit) == Ok;
    };
    // Without a limit the tags of the certain points become their distance
    // from a quadric they are not tested against: 0.
    const auto pass = [limit](CORVAPt& point) {
        if (limit < 0.0f)
            point.tag = 0;
    };
    return RunPointFilter<QuadricState>(source, destination, source.m_bHasNormals, visit, &pass);
}

int CQRXFilterArtefacts::QuadricCheckPoint(const std::vector<CORVAPt*>& neighbours, CORVAPt& point, float limit)
{
    CCalcFitQuadric fitter;
    CObjQuadric quadric(-1);
    return CheckAgainstQuadric(*this, fitter, quadric, neighbours, point, limit);
}

int CQRXFilterArtefacts::SmoothBorderCloud(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum,
                                           float shiftLimit)
{
    const auto visit = [&](const CORVACloudGrid& grid, std::vector<CORVAPt*>& neighbours, NoState&, CORVAPt& point) {
        Neighbours(grid, point, radius, neighbours);
        if (static_cast<int64_t>(neighbours.size()) < minimum)
            return false;
        MovePointToNeighbourhood(neighbours, point, shiftLimit, false);
        return true;
    };
    const PassUnchanged pass;
    return RunPointFilter<NoState>(source, destination, source.m_bHasNormals, visit, &pass);
}

int CQRXFilterArtefacts::MovePointToNeighbourhood(const std::vector<CORVAPt*>& neighbours, CORVAPt& point,
                                                  float shiftLimit, bool weighted)
{
    float centroid[3];
    if (neighbours.empty() || !Centroid(neighbours, weighted, centroid))
        return Failed;
    const float position[3] = {point.x, point.y, point.z};
    const float normal[3] = {point.nx, point.ny, point.nz};
    float t = 0.0f;
    float foot[3];
    m_pMathCore->ProjectPointOnLine(centroid, position, normal, &t, foot);
    if (t > shiftLimit) {
        for (int k = 0; k < 3; ++k)
            foot[k] = position[k] + shiftLimit * normal[k];
    } else if (t < -shiftLimit) {
        for (int k = 0; k < 3; ++k)
            foot[k] = position[k] - shiftLimit * normal[k];
    }
    point.x = foot[0];
    point.y = foot[1];
    point.z = foot[2];
    return Ok;
}

// ---- neighbourhood helpers -----------------------------------------------------

int CQRXFilterArtefacts::WeightedNormal(const std::vector<CORVAPt*>& neighbours, CORVAPt& point)
{
    if (neighbours.empty())
        return Failed;
    WriteWeightedNormal(*m_pMathCore, neighbours, point);
    return Ok;
}

int CQRXFilterArtefacts::WeightedCentroidAndNormal(const std::vector<CORVAPt*>& neighbours, float* centre,
                                                   float* normal)
{
    float mean[3];
    if (neighbours.empty() || !Centroid(neighbours, true, mean))
        return Failed;
    CORVAPt direction;
    WriteWeightedNormal(*m_pMathCore, neighbours, direction);
    std::copy_n(mean, 3, centre);
    normal[0] = direction.nx;
    normal[1] = direction.ny;
    normal[2] = direction.nz;
    return Ok;
}

// ---- connected parts -------------------------------------------------------------

int CQRXFilterArtefacts::GrowPart(std::vector<CORVAPt*>& scratch, CObjPtCloud& cloud, std::vector<int>& labels,
                                  int label, std::vector<CORVAPt*>& stack, float radius)
{
    CORVACloudGrid* grid = nullptr;
    SourceGrid(cloud, grid);
    CORVAPt* const first = cloud.m_vPoints.data();
    int popped = 0;
    while (!stack.empty()) {
        CORVAPt* point = stack.back();
        stack.pop_back();
        ++popped;
        if (!grid)
            continue;
        Neighbours(*grid, *point, radius, scratch);
        for (CORVAPt* neighbour : scratch) {
            int& mark = labels[static_cast<size_t>(neighbour - first)];
            if (mark < 0) {
                mark = label;
                stack.push_back(neighbour);
            }
        }
    }
    return popped;
}

int CQRXFilterArtefacts::KeepLargestPart(CObjPtCloud& source, CObjPtCloud& destination, float radius)
{
    if (&source == &destination)
        return Failed;
    CORVACloudGrid* grid = nullptr;
    const GridState state = SourceGrid(source, grid);
    if (state == GridState::NoMemory)
        return Failed;
    if (state == GridState::NoSpacing) {
        FinishDestination(destination, source.m_bHasNormals);
        return Ok;
    }
    const size_t n = source.m_vPoints.size();
    std::vector<int> labels(n, -1);
    std::vector<int> sizes;
    std::vector<CORVAPt*> stack;
    // The neighbour lists of a large cloud are gathered on all threads first;
    // the flood fill then reads them in the order the searches give them, so
    // the parts are the ones the searches during the fill would find.
    NeighbourLists lists;
    const int threads = orvena::objects::MeshLoopThreads(n, kPointGrain);
    const bool gathered = threads > 1 && lists.Gather(*grid, source, radius, threads);
    for (size_t i = 0; i < n; ++i) {
        if (labels[i] >= 0)
            continue;
        const int label = static_cast<int>(sizes.size());
        labels[i] = label;
        stack.push_back(&source.m_vPoints[i]);
        sizes.push_back(gathered ? lists.Fill(source, labels, label, stack)
                                 : GrowPart(m_vScratch, source, labels, label, stack, radius));
    }
    m_vScratch.clear();
    m_pMonitor->LogFormat("Result: %d parts\n", static_cast<int>(sizes.size()));

    // Strictly larger only: among equal sizes the part found first stays.
    int kept = 0;
    for (size_t part = 1; part < sizes.size(); ++part)
        if (sizes[part] > sizes[static_cast<size_t>(kept)])
            kept = static_cast<int>(part);
    destination.m_vPoints.reserve(destination.m_vPoints.size() + static_cast<size_t>(sizes[static_cast<size_t>(kept)]));
    for (size_t i = 0; i < n; ++i)
        if (labels[i] == kept)
            destination.m_vPoints.push_back(source.m_vPoints[i]);
    FinishDestination(destination, source.m_bHasNormals);
    return Ok;
}

// ---- filter chains ---------------------------------------------------------------

int CQRXFilterArtefacts::FilterCloudArtefacts(CObjPtCloud& source, CObjPtCloud& destination)
{
    if (&source == &destination)
        return Failed;
    CObjPtCloud first;
    CObjPtCloud second;
    // Each step measures its input's spacing anew: a cleared cloud forgets
    // its cached value.
    if (SmoothCloudNormals(source, first, 6.0f * AveragePointDistance(source), 6) < 0)
        return Failed;
    float avg = AveragePointDistance(first);
    if (QuadricFilterCloud(first, second, 6.0f * avg, 6, 3.0f * avg) < 0)
        return Failed;
    first.Clear();
    if (KeepLargestPart(second, first, 2.0f * AveragePointDistance(second)) < 0)
        return Failed;
    second.Clear();
    avg = AveragePointDistance(first);
    if (QuadricFilterCloud(first, second, 4.0f * avg, 6, 2.0f * avg) < 0)
        return Failed;
    first.Clear();
    avg = AveragePointDistance(second);
    if (QuadricFilterCloud(second, first, 3.0f * avg, 6, 1.0f * avg) < 0)
        return Failed;
    second.Clear();
    avg = AveragePointDistance(first);
    if (QuadricFilterCloud(first, second, 2.0f * avg, 6, 0.5f * avg) < 0)
        return Failed;
    if (SmoothCloudNormals(second, destination, 6.0f * AveragePointDistance(second), 6) < 0)
        return Failed;
    return Ok;
}

int CQRXFilterArtefacts::FilterCloudFast(CObjPtCloud& source, CObjPtCloud& destination)
{
    if (&source == &destination)
        return Failed;
    CObjPtCloud normals;
    if (SmoothCloudNormals(source, normals, 6.0f * AveragePointDistance(source), 6) < 0)
        return Failed;
    if (KeepLargestPart(normals, destination, 2.0f * AveragePointDistance(normals)) < 0)
        return Failed;
    return Ok;
}
