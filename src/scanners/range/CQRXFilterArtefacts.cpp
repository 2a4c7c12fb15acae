#include "scanners/range/CQRXFilterArtefacts.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CCalcFitQuadric.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/MeshObjectUtils.h"
#include "objects/PointSpacing.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/RecordBox.h"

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
    const float avg = source.GetAveragePointDistanceKeepingGrids();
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

// A minimum normal dot product below this admits every normal.
constexpr float kAnyNormal = -1.5f;

bool AdmitsAnyNormal(float minDot) { return minDot < kAnyNormal; }

// The minimum of a search without a normal rule.
constexpr float kNoNormalRule = kAnyNormal - 1.0f;

// The normal test of a neighbour, written as the grid writes it.
bool NormalAgrees(const CORVAPt& neighbour, const CORVAPt& reference, float minDot)
{
    return neighbour.nx * reference.nx + neighbour.ny * reference.ny + neighbour.nz * reference.nz >= minDot;
}

// One neighbour search: the list holds every source point within the radius
// of the point (the point itself included), in the grid's visiting order;
// with a normal rule only those whose normal · the point's normal is at
// least minDot.
void Neighbours(const CORVACloudGrid& grid, const CORVAPt& point, float radius, float minDot,
                std::vector<CORVAPt*>& out)
{
    out.clear();
    if (AdmitsAnyNormal(minDot))
        grid.GetPointsInRadius(point.x, point.y, point.z, out, radius);
    else
        grid.GetPointsInRadiusWithNormal(point.x, point.y, point.z, point.nx, point.ny, point.nz, out, radius, minDot);
}

// Neighbour lists from a cloud's own point grid.
class GridSearch {
public:
    struct Scratch {};
    GridSearch(const CORVACloudGrid& grid, float minDot) : m_grid(grid), m_minDot(minDot) {}
    void Find(const CORVAPt& point, float radius, std::vector<CORVAPt*>& out, Scratch&) const
    {
        Neighbours(m_grid, point, radius, m_minDot, out);
    }

private:
    const CORVACloudGrid& m_grid;
    float m_minDot;
};

// Neighbour searches of the clouds between the steps of the artefact chain.
// Every step after the first only drops points, so each such cloud is a list
// of members (ascending indices) of the first step's result, whose points
// keep the input's order and positions: the input's grid finds their
// neighbours, and no step builds a grid of its own. A grid search finds the
// same points whatever the cells; only the order follows the cells. So the
// input's hits are mapped to the members and, where the caller's sums follow
// the order, sorted into the order the member cloud's own grid (its box,
// cells of `cell`) would give: cells by i, then j, then k, and within a cell
// in cloud order. A normal rule tests the members' own normals, which the
// first step replaced.
class ChainSearch {
public:
    struct Key {
        int32_t cell[3];
        int32_t index;
        bool operator<(const Key& other) const
        {
            return std::tie(cell[0], cell[1], cell[2], index) <
                   std::tie(other.cell[0], other.cell[1], other.cell[2], other.index);
        }
    };
    struct Scratch {
        std::vector<CORVAPt*> hits;
        std::vector<Key> keys;
    };

    // `origin[i]` is the input index of point i of `points`; all of them
    // start as members.
    ChainSearch(const CORVACloudGrid& grid, const CObjPtCloud& input, std::vector<CORVAPt>& points,
                const std::vector<int32_t>& origin, float minDot)
        : m_grid(grid), m_inputFirst(input.m_vPoints.data()), m_first(points.data()), m_origin(origin), m_minDot(minDot)
    {
        m_slot.assign(input.m_vPoints.size(), -1);
        for (size_t i = 0; i < origin.size(); ++i)
            m_slot[static_cast<size_t>(origin[i])] = static_cast<int32_t>(i);
    }

    // Point `index` leaves the members.
    void Drop(int32_t index) { m_slot[static_cast<size_t>(m_origin[static_cast<size_t>(index)])] = -1; }

    // The order of the next searches: unordered, or that of the members'
    // own grid of the box and cell size.
    void Unordered() { m_ordered = false; }
    void Ordered(const float* box, float cell)
    {
        m_ordered = true;
        std::copy_n(box, 6, m_box);
        m_cell = cell;
    }

    // The members within the radius of the point (itself included).
    void Find(const CORVAPt& point, float radius, std::vector<CORVAPt*>& out, Scratch& scratch) const
    {
        Neighbours(m_grid, point, radius, kNoNormalRule, scratch.hits);
        out.clear();
        if (!m_ordered) {
            for (const CORVAPt* hit : scratch.hits) {
                const int32_t index = Member(hit);
                if (index >= 0 && Agrees(index, point))
                    out.push_back(m_first + index);
            }
            return;
        }
        scratch.keys.clear();
        for (const CORVAPt* hit : scratch.hits) {
            const int32_t index = Member(hit);
            if (index >= 0 && Agrees(index, point))
                scratch.keys.push_back(Key{{Cell(hit->x, 0), Cell(hit->y, 1), Cell(hit->z, 2)}, index});
        }
        std::sort(scratch.keys.begin(), scratch.keys.end());
        for (const Key& key : scratch.keys)
            out.push_back(m_first + key.index);
    }

    // The member nearest to member `index` other than itself within
    // maxDistance (inclusive), or null; as the nearest query of the members'
    // own grid, up to which of equally near members it names.
    const CORVAPt* Nearest(int32_t index, float maxDistance, Scratch& scratch) const
    {
        const CORVAPt& self = m_first[index];
        Neighbours(m_grid, self, maxDistance, kNoNormalRule, scratch.hits);
        const CORVAPt* best = nullptr;
        float bestD2 = 0.0f;
        for (const CORVAPt* hit : scratch.hits) {
            const int32_t member = Member(hit);
            if (member < 0 || member == index)
                continue;
            const float d2 = orvena::objects::SpacingSquaredDistance(self, m_first[member]);
            if (!best || d2 < bestD2) {
                best = m_first + member;
                bestD2 = d2;
            }
        }
        return best;
    }

private:
    int32_t Member(const CORVAPt* hit) const { return m_slot[static_cast<size_t>(hit - m_inputFirst)]; }

    bool Agrees(int32_t member, const CORVAPt& reference) const
    {
        return AdmitsAnyNormal(m_minDot) || NormalAgrees(m_first[member], reference, m_minDot);
    }

    // The grid's cell coordinate of a position inside the box, in single
    // precision as the grid computes it.
    int32_t Cell(float v, int axis) const { return static_cast<int32_t>(std::floor((v - m_box[2 * axis]) / m_cell)); }

    const CORVACloudGrid& m_grid;
    const CORVAPt* m_inputFirst;
    CORVAPt* m_first;
    const std::vector<int32_t>& m_origin;
    std::vector<int32_t> m_slot;   // per input point: its index among the points while a member, else -1
    float m_minDot;
    bool m_ordered = false;
    float m_box[6] = {0, 0, 0, 0, 0, 0};
    float m_cell = 1.0f;
};

// The state of one thread of a per-point filter: the filter's own and the
// search's scratch.
template <class State, class Search>
struct ThreadState {
    State own;
    typename Search::Scratch search;
};

// A visit `visit(find, neighbours, state, point)` as VisitInParallel calls
// it: find(radius) fills the point's neighbour list through `search`.
template <class State, class Search, class Visit>
auto BindSearch(const Search& search, Visit& visit)
{
    return [&visit, &search](std::vector<CORVAPt*>& neighbours, ThreadState<State, Search>& thread, CORVAPt& point) {
        const auto find = [&](float radius) { search.Find(point, radius, neighbours, thread.search); };
        return visit(find, neighbours, thread.own, point);
    };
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

// Visits the points from(j), j below count (`visit(neighbours, state,
// point)`), and appends the ones it keeps in order: every point is visited in
// a slot of its own, and the kept ones are then copied to the destination on
// all threads, each block of slots from the place that the kept points before
// it leave it.
template <class State, class Visit, class From>
void FilterPoints(size_t count, const From& from, CObjPtCloud& destination, Visit& visit)
{
    const size_t n = count;
    std::vector<CORVAPt> slots(n);
    const std::vector<uint8_t> keep = VisitInParallel<State>(n, slots.data(), from, visit);
    const int threads = orvena::objects::MeshLoopThreads(n, 8 * kPointGrain);
    const auto blocks = static_cast<size_t>(4 * threads);
    const auto blockStart = [n, blocks](size_t b) { return n * b / blocks; };
    std::vector<size_t> start(blocks + 1, 0);
    for (size_t b = 0; b < blocks; ++b)
        start[b + 1] =
            start[b] +
            static_cast<size_t>(std::count(keep.begin() + static_cast<std::ptrdiff_t>(blockStart(b)),
                                           keep.begin() + static_cast<std::ptrdiff_t>(blockStart(b + 1)), uint8_t{1}));
    std::vector<CORVAPt>& out = destination.m_vPoints;
    const size_t base = out.size();
    out.resize(base + start[blocks]);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (size_t b = 0; b < blocks; ++b) {
        size_t at = start[b];
        for (size_t i = blockStart(b); i < blockStart(b + 1); ++i) {
            if (!keep[i])
                continue;
            out[base + at] = slots[i];
            ++at;
        }
    }
}

// FilterPoints for filters that visit only the uncertain points (tag below
// 2) and let the others pass through `pass`: the visits run on a list of
// their own, and the destination is assembled in source order on all
// threads, each block of the source written from the slot that the points
// dropped before it leave it.
template <class State, class Visit, class Pass>
void FilterUncertainPoints(const CObjPtCloud& source, CObjPtCloud& destination, Visit& visit, const Pass& pass)
{
    const std::vector<CORVAPt>& points = source.m_vPoints;
    const size_t n = points.size();
    std::vector<int32_t> uncertain;
    for (size_t i = 0; i < n; ++i)
        if (points[i].tag < CQRXFilterArtefacts::CertainTag)
            uncertain.push_back(static_cast<int32_t>(i));
    std::vector<CORVAPt> visited(uncertain.size());
    const auto from = [&](int j) -> const CORVAPt& {
        return points[static_cast<size_t>(uncertain[static_cast<size_t>(j)])];
    };
    const std::vector<uint8_t> keep = VisitInParallel<State>(uncertain.size(), visited.data(), from, visit);
    // dropped[j]: uncertain points dropped before uncertain point j.
    std::vector<size_t> dropped(uncertain.size() + 1, 0);
    for (size_t j = 0; j < uncertain.size(); ++j)
        dropped[j + 1] = dropped[j] + (keep[j] ? 0 : 1);
    std::vector<CORVAPt>& out = destination.m_vPoints;
    const size_t base = out.size();
    out.resize(base + n - dropped.back());
    const int threads = orvena::objects::MeshLoopThreads(n, 8 * kPointGrain);
    const auto blocks = static_cast<int64_t>(4 * threads);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        const size_t begin = n * static_cast<size_t>(b) / static_cast<size_t>(blocks);
        const size_t end = n * static_cast<size_t>(b + 1) / static_cast<size_t>(blocks);
        auto next =
            static_cast<size_t>(std::lower_bound(uncertain.begin(), uncertain.end(), begin) - uncertain.begin());
        size_t at = begin - dropped[next];
        for (size_t i = begin; i < end; ++i) {
            if (next < uncertain.size() && static_cast<size_t>(uncertain[next]) == i) {
                const bool keepIt = keep[next] != 0;
                if (keepIt)
                    out[base + at] = visited[next];
                ++next;
                if (!keepIt)
                    continue;
            } else {
                out[base + at] = points[i];
                pass(out[base + at]);
            }
            ++at;
        }
    }
}

// The visit of every point (`visit(find, neighbours, state, point)`, where
// find(radius) fills the point's neighbour list through `search`) and the
// destination's bookkeeping. Without `pass` every point is visited, with it
// only the uncertain ones.
template <class State, class Search, class Visit, class Pass>
void FilterWithSearch(const Search& search, const CObjPtCloud& source, CObjPtCloud& destination, uint8_t hasNormals,
                      Visit& visit, const Pass* pass)
{
    using Thread = ThreadState<State, Search>;
    auto bound = BindSearch<State>(search, visit);
    if (pass) {
        FilterUncertainPoints<Thread>(source, destination, bound, *pass);
    } else {
        const std::vector<CORVAPt>& points = source.m_vPoints;
        const auto from = [&points](int j) -> const CORVAPt& { return points[static_cast<size_t>(j)]; };
        FilterPoints<Thread>(points.size(), from, destination, bound);
    }
    FinishDestination(destination, hasNormals);
}

// The frame of the per-point filters through the source's own grid. -1 when
// source and destination are one cloud or the grid cannot be built; a source
// without spacing gives an empty result.
template <class State, class Visit, class Pass>
int RunPointFilter(CObjPtCloud& source, CObjPtCloud& destination, uint8_t hasNormals, float minDot, Visit& visit,
                   const Pass* pass)
{
    if (&source == &destination)
        return CQRXFilterArtefacts::Failed;
    CORVACloudGrid* grid = nullptr;
    const GridState state = SourceGrid(source, grid);
    if (state == GridState::NoMemory)
        return CQRXFilterArtefacts::Failed;
    if (state == GridState::NoSpacing) {
        FinishDestination(destination, hasNormals);
        return CQRXFilterArtefacts::Ok;
    }
    FilterWithSearch<State>(GridSearch(*grid, minDot), source, destination, hasNormals, visit, pass);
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

// The parts of a cloud connected through neighbours within the radius, found
// on all threads by joining every point with its neighbours in a shared
// union-find forest. Being a neighbour is symmetric (one distance, one test,
// and a cell box that holds every point within the radius along each axis),
// so the parts are the ones a flood fill finds, whatever the order of the
// joins. A root is linked below a smaller root only: every part's root is
// its first point, and the roots in cloud order number the parts as the
// flood fill from the first unlabelled point does. The cloud is the count
// points point(i); index(hit) is the i of a point the search found. Element
// i of the result is the first point of point i's part.
class PartForest {
public:
    template <class Search, class Point, class Index>
    std::vector<int32_t> Split(const Search& search, size_t count, const Point& point, const Index& index, float radius)
    {
        const auto n = static_cast<int32_t>(count);
        m_parent = std::vector<std::atomic<int32_t>>(static_cast<size_t>(n));
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), kPointGrain);
#pragma omp parallel num_threads(threads)
        {
            std::vector<CORVAPt*> neighbours;
            neighbours.reserve(kNeighbourReserve);
            typename Search::Scratch scratch;
#pragma omp for schedule(static)
            for (int32_t i = 0; i < n; ++i)
                m_parent[static_cast<size_t>(i)].store(i, std::memory_order_relaxed);
#pragma omp for schedule(dynamic, 1024)
            for (int32_t i = 0; i < n; ++i) {
                search.Find(point(i), radius, neighbours, scratch);
                for (const CORVAPt* q : neighbours) {
                    const int32_t j = index(q);
                    if (j > i)
                        Join(i, j);
                }
            }
        }
        std::vector<int32_t> roots(static_cast<size_t>(n));
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int32_t i = 0; i < n; ++i)
            roots[static_cast<size_t>(i)] = Root(i);
        return roots;
    }

private:
    int32_t Root(int32_t x)
    {
        for (;;) {
            int32_t parent = m_parent[static_cast<size_t>(x)].load(std::memory_order_acquire);
            if (parent == x)
                return x;
            const int32_t grand = m_parent[static_cast<size_t>(parent)].load(std::memory_order_acquire);
            // Halve the path; a failed exchange only means another thread got
            // there first.
            if (grand != parent)
                m_parent[static_cast<size_t>(x)].compare_exchange_weak(parent, grand, std::memory_order_acq_rel);
            x = grand;
        }
    }

    void Join(int32_t a, int32_t b)
    {
        for (;;) {
            a = Root(a);
            b = Root(b);
            if (a == b)
                return;
            if (a < b)
                std::swap(a, b);
            int32_t expected = a;
            if (m_parent[static_cast<size_t>(a)].compare_exchange_strong(expected, b, std::memory_order_acq_rel))
                return;
        }
    }

    std::vector<std::atomic<int32_t>> m_parent;
};

// The kept parts of the parts the forest gave (whether point i belongs to
// one), logged: without a minimum the part with the most points (the one
// found first among equal sizes); with one every part of at least that many
// points, a negative minimum standing for the largest size. The parts are
// numbered by their roots, that is by their first points.
std::vector<uint8_t> KeptParts(const std::vector<int32_t>& roots, std::optional<int> minimum, CORVAMonitor& monitor)
{
    const size_t n = roots.size();
    std::vector<int32_t> sizes(n, 0);
    for (const int32_t root : roots)
        ++sizes[static_cast<size_t>(root)];
    int parts = 0;
    size_t largest = 0;
    for (size_t i = 0; i < n; ++i) {
        if (roots[i] != static_cast<int32_t>(i))
            continue;
        // Strictly larger only: among equal sizes the part found first stays.
        if (parts == 0 || sizes[i] > sizes[largest])
            largest = i;
        ++parts;
    }
    monitor.LogFormat("Result: %d parts\n", parts);
    std::vector<uint8_t> keepRoot(n, 0);
    if (!minimum) {
        if (n > 0)
            keepRoot[largest] = 1;
    } else {
        const int64_t least = *minimum < 0 ? (n > 0 ? sizes[largest] : 0) : *minimum;
        int part = 0;
        for (size_t i = 0; i < n; ++i) {
            if (roots[i] != static_cast<int32_t>(i))
                continue;
            if (sizes[i] >= least) {
                keepRoot[i] = 1;
                monitor.LogFormat("Keeping part %d (%d points)\n", part, sizes[i]);
            }
            ++part;
        }
    }
    std::vector<uint8_t> in(n, 0);
    for (size_t i = 0; i < n; ++i)
        in[i] = keepRoot[static_cast<size_t>(roots[i])];
    return in;
}

// The visit of SmoothCloudNormals.
auto NormalsVisit(const CORVAMathCore& math, float radius, int minimum)
{
    return [&math, radius, minimum](const auto& find, std::vector<CORVAPt*>& neighbours, NoState&, CORVAPt& point) {
        find(radius);
        if (static_cast<int64_t>(neighbours.size()) < minimum)
            return false;
        WriteWeightedNormal(math, neighbours, point);
        return true;
    };
}

// The visit of QuadricFilterCloud (uncertain points only).
auto QuadricVisit(CQRXFilterArtefacts& filter, float radius, int minimum, float limit)
{
    return [&filter, radius, minimum, limit](const auto& find, std::vector<CORVAPt*>& neighbours, QuadricState& state,
                                             CORVAPt& point) {
        find(radius);
        if (static_cast<int64_t>(neighbours.size()) < minimum)
            return false;
        return CheckAgainstQuadric(filter, state.fitter, state.quadric, neighbours, point, limit) ==
               CQRXFilterArtefacts::Ok;
    };
}

// What QuadricFilterCloud does to the certain points: without a limit their
// tags become their distance from a quadric they are not tested against: 0.
struct QuadricPass {
    float limit;
    void operator()(CORVAPt& point) const
    {
        if (limit < 0.0f)
            point.tag = 0;
    }
};

// The steps of FilterCloudArtefacts after the first, on the members of the
// first step's result (ChainSearch): each step measures the members' spacing
// anew, as the member cloud would, and only the last one copies points.
class ArtefactChain {
public:
    // `points` holds the first step's visit of every input point, in input
    // order; the ones it kept (`kept[i]`) are the first members.
    ArtefactChain(const CObjPtCloud& input, const CORVACloudGrid& grid, CObjPtCloud& points,
                  const std::vector<uint8_t>& kept, float minDot)
        : m_points(points.m_vPoints),
          m_origin(Identity(m_points.size())),
          m_search(grid, input, points.m_vPoints, m_origin, minDot)
    {
        m_members.reserve(m_points.size());
        for (size_t i = 0; i < m_points.size(); ++i) {
            if (kept[i])
                m_members.push_back(&m_points[i]);
            else
                m_search.Drop(static_cast<int32_t>(i));
        }
    }

    // Whether the input's grid covers the first step's result: its points
    // lie in the grid's box (a stale box of the input would leave points
    // unfiled).
    static bool Covers(const CORVACloudGrid& grid, const CObjPtCloud& points)
    {
        float inside[6];
        float box[6];
        grid.GetBounds(inside);
        points.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        return points.m_vPoints.empty() || (inside[0] <= box[0] && box[1] <= inside[1] && inside[2] <= box[2] &&
                                            box[3] <= inside[3] && inside[4] <= box[4] && box[5] <= inside[5]);
    }

    // QuadricFilterCloud on the members, radius and limit in their average
    // point distances; a limit of 0 or more leaves the kept points as they
    // are, so the step only drops members.
    void Quadric(CQRXFilterArtefacts& filter, float radiusFactor, float limitFactor)
    {
        const float avg = Spacing();
        if (!HasSpacing(avg)) {
            DropAll();
            return;
        }
        m_search.Ordered(m_box, kGridCellFactor * avg);
        std::vector<int32_t> uncertain;
        for (const CORVAPt* m : m_members)
            if (m->tag < CQRXFilterArtefacts::CertainTag)
                uncertain.push_back(Index(m));
        using Thread = ThreadState<QuadricState, ChainSearch>;
        auto visit = QuadricVisit(filter, radiusFactor * avg, 6, limitFactor * avg);
        auto bound = BindSearch<QuadricState>(m_search, visit);
        std::vector<CORVAPt> visited(uncertain.size());
        const auto from = [&](int j) -> const CORVAPt& {
            return m_points[static_cast<size_t>(uncertain[static_cast<size_t>(j)])];
        };
        const std::vector<uint8_t> keep = VisitInParallel<Thread>(uncertain.size(), visited.data(), from, bound);
        std::vector<uint8_t> stays(m_points.size(), 1);
        for (size_t j = 0; j < uncertain.size(); ++j)
            if (!keep[j])
                stays[static_cast<size_t>(uncertain[j])] = 0;
        Keep([&stays](int32_t m, size_t) { return stays[static_cast<size_t>(m)] != 0; });
    }

    // SplitParts on the members, radius in their average point distances.
    void Parts(CORVAMonitor& monitor, float radiusFactor, std::optional<int> minimum)
    {
        std::optional<ScopedStopwatch> watch;
        if (minimum)
            watch.emplace(&monitor, "Splitting");
        const float avg = Spacing();
        if (!HasSpacing(avg)) {
            DropAll();
            return;
        }
        m_search.Unordered();
        std::vector<int32_t> position(m_points.size(), -1);
        for (size_t k = 0; k < m_members.size(); ++k)
            position[static_cast<size_t>(Index(m_members[k]))] = static_cast<int32_t>(k);
        const CORVAPt* const first = m_points.data();
        const auto point = [this](int32_t k) -> const CORVAPt& { return *m_members[static_cast<size_t>(k)]; };
        const auto index = [&](const CORVAPt* q) { return position[static_cast<size_t>(q - first)]; };
        const std::vector<int32_t> roots = PartForest().Split(m_search, m_members.size(), point, index,
                                                              radiusFactor * avg);
        const std::vector<uint8_t> in = KeptParts(roots, minimum, monitor);
        Keep([&in](int32_t, size_t k) { return in[k] != 0; });
    }

    // SmoothCloudNormals of the members into the destination, radius in
    // their average point distances. Each neighbourhood is summed in the
    // input grid's order: a fixed order, so the result does not depend on
    // the threads, but not the one the member cloud's own grid gives, so the
    // normals agree with that grid's only up to the rounding of the sums.
    // (The quadric steps keep the own grid's order: their limits decide
    // which points stay.)
    void Normals(const CORVAMathCore& math, CObjPtCloud& destination, float radiusFactor, int minimum)
    {
        const float avg = Spacing();
        if (HasSpacing(avg)) {
            m_search.Unordered();
            using Thread = ThreadState<NoState, ChainSearch>;
            auto visit = NormalsVisit(math, radiusFactor * avg, minimum);
            auto bound = BindSearch<NoState>(m_search, visit);
            const auto from = [this](int j) -> const CORVAPt& { return *m_members[static_cast<size_t>(j)]; };
            FilterPoints<Thread>(m_members.size(), from, destination, bound);
        }
        FinishDestination(destination, 1);
    }

private:
    static bool HasSpacing(float avg) { return avg > 0.0f && std::isfinite(avg); }

    static std::vector<int32_t> Identity(size_t n)
    {
        std::vector<int32_t> indices(n);
        for (size_t i = 0; i < n; ++i)
            indices[i] = static_cast<int32_t>(i);
        return indices;
    }

    int32_t Index(const CORVAPt* member) const { return static_cast<int32_t>(member - m_points.data()); }

    // The members' box and average point distance, as the member cloud
    // computes them (the spacing through the input's grid).
    float Spacing()
    {
        std::fill_n(m_box, 6, 0.0f);
        orvena::pointcloud::ComputeRecordBox(m_members, m_box[0], m_box[1], m_box[2], m_box[3], m_box[4], m_box[5]);
        ChainSearch::Scratch scratch;
        const auto point = [this](int i) -> const CORVAPt& { return *m_members[static_cast<size_t>(i)]; };
        const auto prepare = [](const std::vector<int32_t>&, float) { return true; };
        const auto nearest = [&](int i, float maxDistance) {
            return m_search.Nearest(Index(m_members[static_cast<size_t>(i)]), maxDistance, scratch);
        };
        return orvena::objects::EstimatePointSpacing(static_cast<int>(m_members.size()), m_box, point, prepare,
                                                     nearest);
    }

    // Keeps the members for which stays(member, k) holds (k: its place among
    // the members).
    template <class Stays>
    void Keep(const Stays& stays)
    {
        size_t next = 0;
        for (size_t k = 0; k < m_members.size(); ++k) {
            CORVAPt* m = m_members[k];
            if (stays(Index(m), k))
                m_members[next++] = m;
            else
                m_search.Drop(Index(m));
        }
        m_members.resize(next);
    }

    void DropAll()
    {
        Keep([](int32_t, size_t) { return false; });
    }

    std::vector<CORVAPt>& m_points;
    std::vector<int32_t> m_origin;
    ChainSearch m_search;
    std::vector<CORVAPt*> m_members;   // ascending
    float m_box[6] = {0, 0, 0, 0, 0, 0};
};

}   // namespace

CQRXFilterArtefacts::CQRXFilterArtefacts() : m_fNeighbourMinDot(kNoNormalRule) {}

CQRXFilterArtefacts::CQRXFilterArtefacts(float neighbourMinDot) : m_fNeighbourMinDot(neighbourMinDot) {}

CQRXFilterArtefacts::~CQRXFilterArtefacts() {}

// ---- per-point filters ---------------------------------------------------------

int CQRXFilterArtefacts::SmoothCloudNormals(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum)
{
    auto visit = NormalsVisit(*m_pMathCore, radius, minimum);
    return RunPointFilter<NoState>(source, destination, 1, m_fNeighbourMinDot, visit,
                                   static_cast<const PassUnchanged*>(nullptr));
}

int CQRXFilterArtefacts::QuadricFilterCloud(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum,
                                            float limit)
{
    auto visit = QuadricVisit(*this, radius, minimum, limit);
    const QuadricPass pass{limit};
    return RunPointFilter<QuadricState>(source, destination, source.m_bHasNormals, m_fNeighbourMinDot, visit, &pass);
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
    auto visit = [&](const auto& find, std::vector<CORVAPt*>& neighbours, NoState&, CORVAPt& point) {
        find(radius);
        if (static_cast<int64_t>(neighbours.size()) < minimum)
            return false;
        MovePointToNeighbourhood(neighbours, point, shiftLimit, false);
        return true;
    };
    const PassUnchanged pass;
    return RunPointFilter<NoState>(source, destination, source.m_bHasNormals, m_fNeighbourMinDot, visit, &pass);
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
    return GrowPartNearPlane(scratch, cloud, labels, label, stack, radius, std::numeric_limits<float>::infinity());
}

int CQRXFilterArtefacts::GrowPartNearPlane(std::vector<CORVAPt*>& scratch, CObjPtCloud& cloud, std::vector<int>& labels,
                                           int label, std::vector<CORVAPt*>& stack, float radius, float planeDistance)
{
    const bool anyDistance = std::isinf(planeDistance) && planeDistance > 0.0f;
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
        Neighbours(*grid, *point, radius, m_fNeighbourMinDot, scratch);
        const float origin[3] = {point->x, point->y, point->z};
        const float normal[3] = {point->nx, point->ny, point->nz};
        for (CORVAPt* neighbour : scratch) {
            int& mark = labels[static_cast<size_t>(neighbour - first)];
            if (mark >= 0)
                continue;
            const float at[3] = {neighbour->x, neighbour->y, neighbour->z};
            if (anyDistance || std::fabs(m_pMathCore->DistancePointPlane(at, origin, normal)) <= planeDistance) {
                mark = label;
                stack.push_back(neighbour);
            }
        }
    }
    return popped;
}

int CQRXFilterArtefacts::KeepLargestPart(CObjPtCloud& source, CObjPtCloud& destination, float radius)
{
    return SplitParts(source, destination, radius, std::nullopt);
}

int CQRXFilterArtefacts::SplitParts(CObjPtCloud& source, CObjPtCloud& destination, float radius,
                                    std::optional<int> minimum)
{
    std::optional<ScopedStopwatch> watch;
    if (minimum)
        watch.emplace(m_pMonitor, "Splitting");
    if (&source == &destination)
        return Failed;
    CORVACloudGrid* grid = nullptr;
    const GridState state = SourceGrid(source, grid);
    if (state == GridState::NoMemory)
        return Failed;
    if (state == GridState::Ready) {
        const std::vector<CORVAPt>& points = source.m_vPoints;
        const CORVAPt* const first = points.data();
        const auto point = [&points](int32_t i) -> const CORVAPt& { return points[static_cast<size_t>(i)]; };
        const auto index = [first](const CORVAPt* q) { return static_cast<int32_t>(q - first); };
        const std::vector<int32_t> roots = PartForest().Split(GridSearch(*grid, m_fNeighbourMinDot), points.size(),
                                                              point, index, radius);
        const std::vector<uint8_t> in = KeptParts(roots, minimum, *m_pMonitor);
        destination.m_vPoints.reserve(destination.m_vPoints.size() +
                                      static_cast<size_t>(std::count(in.begin(), in.end(), uint8_t{1})));
        for (size_t i = 0; i < points.size(); ++i)
            if (in[i])
                destination.m_vPoints.push_back(points[i]);
    }
    FinishDestination(destination, source.m_bHasNormals);
    return Ok;
}

// ---- filter chains ---------------------------------------------------------------

int CQRXFilterArtefacts::FilterCloudArtefacts(CObjPtCloud& source, CObjPtCloud& destination)
{
    return RunArtefactChain(source, destination, ChainSteps{6.0f, 6, 2.0f, std::nullopt});
}

int CQRXFilterArtefacts::RunArtefactChain(CObjPtCloud& source, CObjPtCloud& destination, const ChainSteps& steps)
{
    if (&source == &destination)
        return Failed;
    CObjPtCloud first;
    CObjPtCloud second;
    // Each step measures its input's spacing anew: a cleared cloud forgets
    // its cached value.
    CORVACloudGrid* grid = nullptr;
    const GridState state = SourceGrid(source, grid);
    if (state == GridState::NoMemory)
        return Failed;
    if (state == GridState::NoSpacing) {
        FinishDestination(destination, 1);
        return Ok;
    }
    // The first step's normals, each point visited in its own slot of
    // `first`; the later steps only drop points, so they run on members of
    // these slots, and the source's grid serves all of them.
    auto normals = NormalsVisit(*m_pMathCore, steps.normalsRadius * source.GetAveragePointDistanceKeepingGrids(),
                                steps.normalsMinimum);
    const GridSearch search(*grid, m_fNeighbourMinDot);
    auto bound = BindSearch<NoState>(search, normals);
    const std::vector<CORVAPt>& points = source.m_vPoints;
    const auto from = [&points](int j) -> const CORVAPt& { return points[static_cast<size_t>(j)]; };
    first.m_vPoints.resize(points.size());
    const std::vector<uint8_t> kept =
        VisitInParallel<ThreadState<NoState, GridSearch>>(points.size(), first.m_vPoints.data(), from, bound);
    FinishDestination(first, 1);
    if (ArtefactChain::Covers(*grid, first)) {
        ArtefactChain chain(source, *grid, first, kept, m_fNeighbourMinDot);
        chain.Quadric(*this, 6.0f, 3.0f);
        chain.Parts(*m_pMonitor, steps.partRadius, steps.partMinimum);
        chain.Quadric(*this, 4.0f, 2.0f);
        chain.Quadric(*this, 3.0f, 1.0f);
        chain.Quadric(*this, 2.0f, 0.5f);
        chain.Normals(*m_pMathCore, destination, steps.normalsRadius, steps.normalsMinimum);
        return Ok;
    }
    // Points outside the source's stored box: each step on its own cloud.
    size_t next = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (kept[i])
            first.m_vPoints[next++] = first.m_vPoints[i];
    first.m_vPoints.resize(next);
    FinishDestination(first, 1);
    float avg = first.GetAveragePointDistanceKeepingGrids();
    if (QuadricFilterCloud(first, second, 6.0f * avg, 6, 3.0f * avg) < 0)
        return Failed;
    first.Clear();
    if (SplitParts(second, first, steps.partRadius * second.GetAveragePointDistanceKeepingGrids(), steps.partMinimum) <
        0)
        return Failed;
    second.Clear();
    avg = first.GetAveragePointDistanceKeepingGrids();
    if (QuadricFilterCloud(first, second, 4.0f * avg, 6, 2.0f * avg) < 0)
        return Failed;
    first.Clear();
    avg = second.GetAveragePointDistanceKeepingGrids();
    if (QuadricFilterCloud(second, first, 3.0f * avg, 6, 1.0f * avg) < 0)
        return Failed;
    second.Clear();
    avg = first.GetAveragePointDistanceKeepingGrids();
    if (QuadricFilterCloud(first, second, 2.0f * avg, 6, 0.5f * avg) < 0)
        return Failed;
    if (SmoothCloudNormals(second, destination, steps.normalsRadius * second.GetAveragePointDistanceKeepingGrids(),
                           steps.normalsMinimum) < 0)
        return Failed;
    return Ok;
}

int CQRXFilterArtefacts::FilterCloudFast(CObjPtCloud& source, CObjPtCloud& destination)
{
    if (&source == &destination)
        return Failed;
    CObjPtCloud normals;
    if (SmoothCloudNormals(source, normals, 6.0f * source.GetAveragePointDistanceKeepingGrids(), 6) < 0)
        return Failed;
    if (KeepLargestPart(normals, destination, 2.0f * normals.GetAveragePointDistanceKeepingGrids()) < 0)
        return Failed;
    return Ok;
}
