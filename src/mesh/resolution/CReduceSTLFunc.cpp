/*
 * Thins a triangle mesh by removing points one at a time and closing each hole with fewer
 * triangles while the result stays within a tolerance. The input becomes a Cloud of linked
 * records; ReduceCloud repeatedly splits its live points into slabs, reduces the slabs in
 * parallel, then if asked the seam points between them on one thread, and finally purges deleted
 * records. A point is classified, tested against fitted planes and given a trial fill;
 * CommitRemoval changes the mesh only after that fill succeeds. Working lists are per thread and
 * need an open WorkScope. Triangle states 0, 5 and 6 mean visited, settled and not yet oriented.
 */
#include "mesh/resolution/CReduceSTLFunc.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/SymmetricEigen3.h"
#include "mesh/resolution/CReduceSTLFunc_Lists.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"

namespace {

using Point = CReduceSTLFunc::CReducePoint;
using Triangle = CReduceSTLFunc::CReduceTriangle;

// Below this many points in a pass the slabs run on one thread; the result is
// the same either way, since it depends only on the slabs, never on how many
// of them run at once.
constexpr size_t SerialPartPoints = 2000;
// Threads of the split's passes, which do little per point: a larger team
// spends more on starting up and meeting at the barriers than it saves,
// most of all on a busy machine. The split does not depend on it.
constexpr int SplitThreads = 4;

// The working lists of the calling thread's WorkScope.
constinit thread_local CReduceSTLFunc::WorkLists* t_workLists = nullptr;

// The corners of t after p in t's cyclic order.
void CornersAfter(const Triangle* t, const Point* p, Point*& a, Point*& b)
{
    // Keeps the cyclic order, so (p, a, b) has the same orientation as t: for t = (x, p, y) the
    // result is a = y, b = x. The last branch takes p to be p2 without checking, so p must be a
    // corner of t.
    if (t->p0 == p) {
        a = t->p1;
        b = t->p2;
    } else if (t->p1 == p) {
        a = t->p2;
        b = t->p0;
    } else {
        a = t->p0;
        b = t->p1;
    }
}

bool HasCorner(const Triangle* t, const Point* p) { return t->p0 == p || t->p1 == p || t->p2 == p; }

// The corner of t that is neither a nor b.
Point* ThirdCorner(const Triangle* t, const Point* a, const Point* b)
{
    // The last corner is returned without a test, so a and b must both be corners of t and differ
    // from each other.
    if (t->p0 != a && t->p0 != b)
        return t->p0;
    if (t->p1 != a && t->p1 != b)
        return t->p1;
    return t->p2;
}

// Stored normals have unit length or are zero, so this is the cosine of the angle between the two
// faces. A triangle of zero area has a zero normal and gives 0 against any neighbour with finite
// normals, which counts as a crease whenever the feature cosine is positive.
float NormalDot(const Triangle* a, const Triangle* b) { return a->nx * b->nx + a->ny * b->ny + a->nz * b->nz; }

// The result is a length only if the normal is a unit vector. The absolute value makes the sign of
// the normal irrelevant, which matters because a fitted plane has no preferred side. The
// subtraction is done in double so that large coordinates do not swallow small distances.
double PlaneDistance(const Point* p, const float* origin, const float* normal)
{
    return std::fabs((double(p->x) - origin[0]) * normal[0] + (double(p->y) - origin[1]) * normal[1] +
                     (double(p->z) - origin[2]) * normal[2]);
}

// Gives -1 when p is not in the ring; callers compare the index with other positions, so the ring
// must hold a point once for the answer to be meaningful.
int RingPosition(const std::vector<Point*>& ring, const Point* p)
{
    for (size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == p)
            return static_cast<int>(i);
    return -1;
}

void Cross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}   // namespace

// The thread count is kept at 1 or more because it later bounds the size of the OpenMP teams.
CReduceSTLFunc::CReduceSTLFunc() : m_nThreads(std::max(1, omp_get_num_procs())) {}

CReduceSTLFunc::~CReduceSTLFunc() {}

// The outermost scope on a thread allocates the lists and publishes them; scopes nested inside
// find the pointer set and own nothing. The per-point methods can therefore open a scope of their
// own without an allocation for each point when ReduceParts already holds one.
CReduceSTLFunc::WorkScope::WorkScope()
{
    if (!t_workLists) {
        m_pOwn = std::make_unique<WorkLists>();
        t_workLists = m_pOwn.get();
    }
}

// Only the scope that allocated the lists withdraws the pointer. If a nested scope did so, its
// caller would lose the lists in the middle of a removal. The member frees the lists after this
// body has run.
CReduceSTLFunc::WorkScope::~WorkScope()
{
    if (m_pOwn)
        t_workLists = nullptr;
}

// Dereferences without a test, so a WorkScope must be alive on the calling thread. References
// obtained here end with the outermost scope.
CReduceSTLFunc::WorkLists& CReduceSTLFunc::ThreadLists() { return *t_workLists; }

// ---- entry points ------------------------------------------------------------------------

int CReduceSTLFunc::ReduceMesh(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm, float featureCosine,
                               float minimalQuality, int fixedBoundary, int iterations, float maxEdgeLengthMm)
{
    // The callback runs inside ReduceMeshWith once the cloud is built, so the whole progress range
    // of 0 to 1000 belongs to this single reduction.
    return ReduceMeshWith(input, output, toleranceMm, minimalQuality, [&](Cloud* cloud) {
        m_fProgressStart = 0.0f;
        m_fProgressEnd = 1000.0f;
        ReduceCloud(cloud, toleranceMm, featureCosine, minimalQuality, fixedBoundary, iterations, maxEdgeLengthMm,
                    true);
    });
}

int CReduceSTLFunc::ReduceMeshTwoPass(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm,
                                      float featureCosine, float minimalQuality, int fixedBoundary, int iterations,
                                      float maxEdgeLengthMm)
{
    // The two stages share the tolerance: with 0.1 mm the first may use 0.05 and the second gets
    // the remaining 0.05. The second value is found by subtraction, so the two add up to what the
    // caller asked for.
    const float firstTolerance = 0.5f * toleranceMm;
    const float firstCosine = 0.5f * featureCosine;
    return ReduceMeshWith(input, output, toleranceMm, minimalQuality, [&](Cloud* cloud) {
        // A first pass over the slabs alone with half of the tolerance and of
        // the feature cosine, then the rest of the passes with the seams.
        m_fProgressStart = 0.0f;
        m_fProgressEnd = TwoPassSplitProgress;
        ReduceCloud(cloud, firstTolerance, firstCosine, minimalQuality, fixedBoundary, 1, maxEdgeLengthMm, false);
        // The second stage starts its bar where the first one ended, because ReduceCloud counts
        // removed points from zero again at each call. With iterations equal to 1 the second call
        // makes no pass and only resets, reports and purges.
        m_fProgressStart = TwoPassSplitProgress;
        m_fProgressEnd = 1000.0f;
        ReduceCloud(cloud, toleranceMm - firstTolerance, featureCosine - firstCosine, minimalQuality, fixedBoundary,
                    iterations - 1, maxEdgeLengthMm, true);
    });
}

// Common frame of the two mesh entry points: builds the cloud, lets the callback reduce it, writes
// the result back and cleans it up. Exceptions from these steps are turned into the Cancelled or
// Failed return value, so callers must look at the value rather than wait for a throw.
int CReduceSTLFunc::ReduceMeshWith(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm,
                                   float minimalQuality, const std::function<void(Cloud*)>& passes)
{
    CORVAMonitor* monitor = m_pMonitor;
    const int timer = monitor ? monitor->StartTimer() : 0;
    if (m_bLogging && monitor) {
        monitor->Log("*** Start mesh reduction:\n");
        monitor->LogFormat("Reducing tolerance: %f\n", toleranceMm);
        monitor->LogFormat("Minimal triang quality: %f\n", minimalQuality);
    }
    m_fTolerance = toleranceMm;
    // The result is built apart and moved into the output only on success, so
    // that a failed or cancelled reduction leaves the output as it was (the
    // output may also be the input).
    CObjTriMesh result;
    try {
        auto cloud = std::make_unique<Cloud>();
        {
            const int cloudTimer = monitor ? monitor->StartTimer() : 0;
            m_CloudFunc.BuildFromMesh(input, *cloud);
            if (m_bLogging && monitor)
                monitor->StopTimer(cloudTimer, "Template cloud");
        }
        passes(cloud.get());
        m_CloudFunc.WriteToMesh(*cloud, result);
        // The cloud is about to be handed to another thread and destroyed there, so the member
        // must stop pointing at it first.
        m_pCloud = nullptr;
        // Releasing the cloud's records is one free per list: a helper
        // thread does it while the clean-up below, which never touches the
        // cloud, runs here; it is joined at the end of this block. Without
        // a thread the cloud is released right away.
        std::jthread release;
        try {
            release = std::jthread([doomed = std::move(cloud)]() mutable { doomed.reset(); });
        } catch (const std::system_error&) {
        }
        CORVAMeshFunc meshFunc;
        meshFunc.RemoveMultiEdges(result, result);
        meshFunc.ClearSingleVertexConnections(result, result);
        meshFunc.AlignNormals(result, result);
    } catch (const CCancelException&) {
        // The stack has been unwound by now and the cloud with it, so the pointer left by
        // ReduceCloud would dangle. The cancel handler stands before the general one because the
        // first matching handler wins.
        m_pCloud = nullptr;
        if (monitor) {
            monitor->StopTimer(timer, "Total reducing time");
            monitor->Log("Aborted!\n\n");
        }
        return Cancelled;
    } catch (...) {
        m_pCloud = nullptr;
        if (monitor) {
            monitor->StopTimer(timer, "Total reducing time");
            monitor->Log("Failed!\n\n");
        }
        return Failed;
    }
    // Reached only on success. The input has been read completely by this point, so emptying the
    // output does no harm even when both are the same object.
    output.Clear();
    output.SwapGeometry(result);
    if (m_bLogging && monitor) {
        monitor->StopTimer(timer, "Total reducing time");
        monitor->Log("End mesh reduction***\n\n");
    }
    return Success;
}

// Unlike the mesh entry points, this one passes exceptions on to the caller and runs no mesh
// clean-up after the reduction. The output is written only after ReduceCloud has returned, so an
// aborted reduction leaves it as it was.
bool CReduceSTLFunc::ReduceTriangles(const CObjTriMesh& input, CObjTriMesh& output, float toleranceMm,
                                     float featureCosine, float minimalQuality, int fixedBoundary, int iterations,
                                     float maxEdgeLengthMm)
{
    CORVAMonitor* monitor = m_pMonitor;
    m_fTolerance = toleranceMm;
    const int timer = (m_bLogging && monitor) ? monitor->StartTimer() : 0;
    const int inputTriangles = input.GetNumTriangles();
    Cloud cloud;
    m_CloudFunc.BuildFromMesh(input, cloud);
    try {
        ReduceCloud(&cloud, toleranceMm, featureCosine, minimalQuality, fixedBoundary, iterations, maxEdgeLengthMm,
                    true);
    } catch (...) {
        // The cloud is a local object that dies with this call, so the member is cleared before
        // the exception travels on.
        m_pCloud = nullptr;
        throw;
    }
    m_pCloud = nullptr;
    m_CloudFunc.WriteToMesh(cloud, output);
    if (m_bLogging && monitor) {
        char label[96];
        std::snprintf(label, sizeof label, "Time for reducing %d to %d triangles", inputTriangles,
                      output.GetNumTriangles());
        monitor->StopTimer(timer, label);
    }
    return true;
}

// Runs up to the given number of passes over one cloud and purges it at the end. It may be called
// again on the same cloud, since it sets up the states, the counters and the axis order afresh
// each time.
void CReduceSTLFunc::ReduceCloud(Cloud* cloud, float toleranceMm, float featureCosine, float minimalQuality,
                                 int fixedBoundary, int iterations, float maxEdgeLengthMm, bool seams)
{
    m_pCloud = cloud;
    m_fTolerance = toleranceMm;
    m_fMinimalQuality = minimalQuality;
    m_nFixedBoundary = fixedBoundary;
    // Squared once here so that it can be compared with squared lengths; a limit of zero or less
    // is stored as 0.
    m_fSqMaxEdgeLength = maxEdgeLengthMm > 0.0f ? maxEdgeLengthMm * maxEdgeLengthMm : 0.0f;
    const int parts = Slabs;

    // The classification relies on 5 as the resting state: it marks visited triangles with 0 and
    // puts 5 back. OrientFromNeighbour also accepts only neighbours in this state as a guide.
    for (CReduceTriangle* t : cloud->m_vTriangles)
        t->state = 5;
    // The unchanged flags must be dropped here because they record a refusal under the previous
    // tolerance and cosine; a second call with other values has to test those points again.
    for (CReducePoint* p : cloud->m_vPoints) {
        p->state = 0;
        p->unchanged = 0;
    }

    // The estimate of removable points only scales the progress bar.
    const double n = double(cloud->m_vPoints.size());
    // With 1000 points, an average side of 0.5 and a tolerance of 0.1 this gives 1000 - 500 / 11,
    // about 954. A zero tolerance makes the value infinite or not a number, and the next line
    // turns that into 0. The clamp is needed because converting a double outside the range of int
    // is undefined.
    const double estimate = n - n * double(cloud->m_fAvgSideLength) / (double(toleranceMm) * 110.0);
    m_nEstimated = std::isfinite(estimate) ? static_cast<int>(std::clamp(estimate, -2.0e9, 2.0e9)) : 0;
    // No floor of 1: below 100000 triangles every allowed pass runs.
    const int threshold = static_cast<int>(0.00001 * double(cloud->m_vTriangles.size()));

    const float dx = cloud->m_fXMax - cloud->m_fXMin, dy = cloud->m_fYMax - cloud->m_fYMin,
                dz = cloud->m_fZMax - cloud->m_fZMin;
    // Cutting across the longest side gives thick slabs with small borders, so fewer points fall
    // to the seam part, which runs on one thread.
    const int axis = (dx > dy && dx > dz) ? 0 : ((dy > dx && dy > dz) ? 1 : 2);

    m_nRemoved = 0;
    m_vAxisOrder.clear();
    int i = 0;
    while (i < iterations) {
        // The split is redone in each pass because removals change both the set of live points and
        // the triangles that decide who lies on a seam.
        SplitIntoParts(axis, parts);
        // The slabs must be finished before the seam part starts: a seam point has triangles
        // reaching into other slabs, so removing it would alter records that a slab thread may be
        // using.
        int removed = ReduceParts(0, parts, featureCosine);
        if (seams)
            removed += ReduceParts(parts, parts + 1, featureCosine);
        // With 250000 triangles the threshold is 2, so a pass that removes 0 or 1 points ends the
        // loop. That last pass is not counted in i, which the log reports as the number of
        // iterations.
        if (removed < threshold)
            break;
        ++i;
    }
    // The part lists hold raw pointers to points and the axis order holds indices into the point
    // list. Both are dropped before the purge so that neither can refer to a record that is gone
    // or has moved.
    m_vParts.clear();
    m_vAxisOrder.clear();

    if (m_bShowProgress && m_pApp)
        m_pApp->SetProgress(static_cast<int>(m_fProgressEnd));
    if (m_pMonitor)
        m_pMonitor->LogFormat("pts: %d, estimated :%d, reduced: %d\n", static_cast<int>(cloud->m_vPoints.size()),
                              m_nEstimated, m_nRemoved);
    m_CloudFunc.PurgeDeleted(*cloud);
    if (m_bLogging && m_pMonitor)
        m_pMonitor->LogFormat("Remaining triangles: %d, iterations: %d\n", static_cast<int>(cloud->m_vTriangles.size()),
                              i);
}

// ---- slabs ---------------------------------------------------------------------------------

void CReduceSTLFunc::SplitIntoParts(int axis, int parts)
{
    // One list for each slab and a last one for the seam points, so the seam part has the index
    // parts.
    m_vParts.assign(static_cast<size_t>(parts) + 1, {});
    const std::vector<CReducePoint*>& points = m_pCloud->m_vPoints;
    const int splitThreads = std::clamp(m_nThreads, 1, SplitThreads);
    // Points never move, so the order along the axis (ties by index, so that
    // every run gives the same slabs) is sorted once per cloud; each pass
    // takes the points that still have triangles from it.
    if (m_vAxisOrder.size() != points.size())
        SortAlongAxis(axis);
    // Which points still have triangles, read in index order: the walk in
    // axis order below then looks up one byte per point instead of a point
    // record anywhere in memory.
    const auto all = static_cast<int64_t>(points.size());
    // Bytes are used rather than vector<bool>, whose packed bits would make threads writing
    // neighbouring elements race on the same word.
    std::vector<uint8_t> live(points.size());
#pragma omp parallel for schedule(static) num_threads(points.size() < SerialPartPoints ? 1 : splitThreads)
    for (int64_t i = 0; i < all; ++i)
        live[static_cast<size_t>(i)] = !points[static_cast<size_t>(i)]->ring.empty();
    std::vector<CReducePoint*> candidates;
    candidates.reserve(points.size());
    for (int index : m_vAxisOrder)
        if (live[static_cast<size_t>(index)])
            candidates.push_back(points[static_cast<size_t>(index)]);
    const size_t count = candidates.size();
    const auto n = static_cast<int64_t>(count);
    const int threads = count < SerialPartPoints ? 1 : splitThreads;

    // The states hold the slab number meanwhile; the seam test only reads
    // them, so it runs in parallel, and the points are then appended in
    // sorted order.
    std::vector<int> saved(count), destination(count);
    // Rounded up so that the slab number stays below parts: 10 points in 4 parts give slabs of 3,
    // holding points 0-2, 3-5, 6-8 and 9. With no points the value is 0, but then no loop below
    // divides by it.
    const size_t slab = (count + static_cast<size_t>(parts) - 1) / static_cast<size_t>(parts);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < n; ++i) {
        CReducePoint* p = candidates[static_cast<size_t>(i)];
        // The state is borrowed for the slab number, so the old value is kept for the last loop to
        // put back. Corners of live triangles are live points themselves, so each state read by
        // the seam test has been set here; the barrier at the end of this loop guarantees that.
        saved[static_cast<size_t>(i)] = p->state;
        p->state = static_cast<int>(static_cast<size_t>(i) / slab);
    }
    // A point whose triangles all lie in its own slab belongs to the slab;
    // any other goes to the seam part.
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < n; ++i) {
        const CReducePoint* p = candidates[static_cast<size_t>(i)];
        // A point that stays in its slab has neighbours with the same slab number. Removing it
        // changes triangles and ring lists of that slab alone, which lets the slabs run at the
        // same time without locks. The fill joins those same neighbours, so the rule still holds
        // after each removal.
        const int own = p->state;
        int part = own;
        for (const CReduceTriangle* t : p->ring)
            if (t->p0->state != own || t->p1->state != own || t->p2->state != own) {
                part = parts;
                break;
            }
        destination[static_cast<size_t>(i)] = part;
    }
    for (int k = 0; k < parts; ++k)
        m_vParts[static_cast<size_t>(k)].reserve(slab);
    // Appended on one thread in axis order, so the order in which points are visited does not
    // depend on the thread count.
    for (size_t i = 0; i < count; ++i)
        m_vParts[static_cast<size_t>(destination[i])].push_back(candidates[i]);
#pragma omp parallel for schedule(static) num_threads(threads)
    // The real states must be back before any reduction starts, since ReduceParts reads them to
    // recognise removed points.
    for (int64_t i = 0; i < n; ++i)
        candidates[static_cast<size_t>(i)]->state = saved[static_cast<size_t>(i)];
    if (m_bLogging && m_pMonitor)
        m_pMonitor->LogFormat("%c Splitting %zd points in %d parts", "XYZ"[axis], count, parts);
}

// A stable radix sort over the points in index order, on the coordinate's
// bits arranged to sort like the float (-0 taken as +0, which it equals),
// gives that order in two linear passes. A coordinate that is not a number
// has no place in it: then the points are sorted by comparison.
void CReduceSTLFunc::MoveSeamPoints(std::vector<std::vector<CReducePoint*>>& parts, int first, int last)
{
    // The last list is the seam list, so the range first to last must lie before it; an empty or
    // invalid range changes nothing.
    const int count = static_cast<int>(parts.size());
    if (first < 0 || last > count - 1 || first >= last)
        return;
    // Ownership is recorded once before anything moves. Moving a point therefore does not turn its
    // neighbours into seam points in turn, and the outcome does not depend on the order of the
    // lists.
    std::unordered_map<const CReducePoint*, int> owner;
    int total = 0;
    for (int k = first; k < last; ++k) {
        total += static_cast<int>(parts[static_cast<size_t>(k)].size());
        for (const CReducePoint* p : parts[static_cast<size_t>(k)])
            owner.emplace(p, k);
    }
    const auto partOf = [&owner](const CReducePoint* p) {
        const auto it = owner.find(p);
        // A point in none of the listed parts yields -1, which differs from any k, so a triangle
        // touching such a point sends its other corners to the seam.
        return it == owner.end() ? -1 : it->second;
    };
    std::vector<CReducePoint*>& seam = parts.back();
    size_t moved = 0;
    for (int k = first; k < last; ++k)
        std::erase_if(parts[static_cast<size_t>(k)], [&](CReducePoint* p) {
            for (const CReduceTriangle* t : p->ring)
                if (partOf(t->p0) != k || partOf(t->p1) != k || partOf(t->p2) != k) {
                    seam.push_back(p);
                    ++moved;
                    return true;
                }
            return false;
        });
    if (m_bLogging && m_pMonitor)
        m_pMonitor->LogFormat("Moved %zd of %d points\n", moved, total);
}

// Joins runs of neighbouring lists and keeps their order: five lists with a group size of 2 become
// three, made of lists 0 and 1, 2 and 3, and 4 alone. A group size below 2 leaves the lists as
// they are.
void CReduceSTLFunc::MergePartLists(std::vector<std::vector<CReducePoint*>>& parts, int groupSize)
{
    if (groupSize < 2)
        return;
    const size_t group = static_cast<size_t>(groupSize);
    std::vector<std::vector<CReducePoint*>> merged;
    merged.reserve((parts.size() + group - 1) / group);
    for (size_t first = 0; first < parts.size(); first += group) {
        std::vector<CReducePoint*> joined = std::move(parts[first]);
        for (size_t k = first + 1; k < std::min(first + group, parts.size()); ++k)
            joined.insert(joined.end(), parts[k].begin(), parts[k].end());
        merged.push_back(std::move(joined));
    }
    parts = std::move(merged);
}

// Fills m_vAxisOrder with point indices ordered by the chosen coordinate, equal coordinates by
// index. It reads the whole point list of m_pCloud, removed points included; SplitIntoParts
// filters those out later.
void CReduceSTLFunc::SortAlongAxis(int axis)
{
    const std::vector<CReducePoint*>& points = m_pCloud->m_vPoints;
    const size_t n = points.size();
    const auto coordinate = [axis](const CReducePoint* p) { return axis == 0 ? p->x : (axis == 1 ? p->y : p->z); };
    std::vector<uint32_t> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const float f = coordinate(points[i]);
        if (std::isnan(f)) {
            std::vector<std::pair<float, int>> keyed(n);
            for (size_t j = 0; j < n; ++j)
                keyed[j] = {coordinate(points[j]), static_cast<int>(j)};
            std::sort(keyed.begin(), keyed.end());
            m_vAxisOrder.resize(n);
            for (size_t j = 0; j < n; ++j)
                m_vAxisOrder[j] = keyed[j].second;
            return;
        }
        uint32_t bits;
        // Without this step -0 would get the key 0x7FFFFFFF and sort ahead of +0 with 0x80000000,
        // although the two are equal and should be ordered by index.
        const float value = f == 0.0f ? 0.0f : f;
        std::memcpy(&bits, &value, sizeof bits);
        // Positive values get the top bit set and negative ones are inverted, so unsigned order
        // matches float order: -2 becomes 0x3FFFFFFF, -1 becomes 0x407FFFFF and 1 becomes
        // 0xBF800000.
        keys[i] = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    }
    std::vector<int> from(n), to(n);
    for (size_t i = 0; i < n; ++i)
        from[i] = static_cast<int>(i);
    // One slot more than there are 16-bit digits, because counts are stored one place up. After
    // the running sum, start[d] is the number of keys with a smaller digit: for digits 2, 0, 2 the
    // key with 0 goes to place 0 and the two with 2 go to places 1 and 2.
    std::vector<size_t> start(65537);
    // The low half must come first. The second pass keeps the order of keys whose high halves are
    // equal, which is the order the first pass gave them, and starting from index order settles
    // full ties.
    for (int shift : {0, 16}) {
        std::fill(start.begin(), start.end(), size_t{0});
        for (uint32_t key : keys)
            ++start[((key >> shift) & 0xFFFFu) + 1];
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (int i : from)
            to[start[(keys[static_cast<size_t>(i)] >> shift) & 0xFFFFu]++] = i;
        from.swap(to);
    }
    m_vAxisOrder.swap(from);
}

// Visits the points of parts first to last - 1 and returns how many were removed. Parts run in
// parallel, one thread per part at most; the seam part is passed as a range of one and so gets a
// team of one.
int CReduceSTLFunc::ReduceParts(int first, int last, float featureCosine)
{
    CORVAMonitor* monitor = m_pMonitor;
    const int timer = monitor ? monitor->StartTimer() : 0;
    const int removedBefore = m_nRemoved;
    size_t total = 0;
    for (int k = first; k < last; ++k)
        total += m_vParts[static_cast<size_t>(k)].size();
    const int count = std::max(0, last - first);
    const int team = total < SerialPartPoints ? 1 : std::max(1, std::min(m_nThreads, count));
    // Shared outcome of the team: 0 while things go well, 2 after a cancel, 3 after any other
    // exception. Exceptions may not leave an OpenMP region, so the threads store a code here and
    // the throw happens after the region has ended.
    std::atomic<int> status{0};
    int visited = 0;
    {
        ScopedEchoOff echoOff(monitor);
#pragma omp parallel num_threads(team)
        {
            // Each thread's working lists live as long as the region.
            const WorkScope scope;
#pragma omp for schedule(static)
            for (int k = first; k < last; ++k) {
                // An OpenMP loop cannot be left with break, so the remaining parts are skipped one
                // by one once a thread has reported a stop.
                if (status.load() != 0)
                    continue;
                const std::vector<CReducePoint*>& part = m_vParts[static_cast<size_t>(k)];
#pragma omp critical
                visited += static_cast<int>(part.size());
                size_t j = 0;
                CReducePoint* point = nullptr;
                int before = 0;
                try {
                    for (j = 0; j < part.size(); ++j) {
                        // Only thread 0 talks to the application, so progress calls never overlap.
                        // It is also the thread that notices a cancel request; the others learn of
                        // it through the status.
                        if (m_bShowProgress && omp_get_thread_num() == 0 && m_pApp) {
                            int removed;
#pragma omp atomic read
                            removed = m_nRemoved;
                            const float share = m_nEstimated > 0 ? float(removed) / float(m_nEstimated) : 0.0f;
                            // The share comes from an estimate and may exceed 1 or be negative, so
                            // the value is held between start and end. With a range of 0 to 1000,
                            // 300 removed of 954 estimated gives 314.
                            float progress = m_fProgressStart + (m_fProgressEnd - m_fProgressStart) * share;
                            progress = std::trunc(std::min(progress, m_fProgressEnd));
                            progress = std::trunc(std::max(progress, m_fProgressStart));
                            if (m_pApp->SetProgress(static_cast<int>(progress)))
                                throw CCancelException();
                        }
                        if (status.load() != 0)
                            break;
                        // Remembered outside the try block so that the handlers can name the point
                        // that failed and the state it had before.
                        point = part[j];
                        before = point->state;
                        if (before == -1 ||
                            (m_bSkipUnchanged &&
                             std::atomic_ref<int>(point->unchanged).load(std::memory_order_relaxed) == 1))
                            continue;
                        ReduceVertex(point, m_fTolerance, featureCosine);
                        // A successful removal sets the state to -1, so a changed state is the
                        // sign to count the point.
                        if (point->state != before) {
#pragma omp atomic
                            ++m_nRemoved;
                        }
                    }
                } catch (const CCancelException&) {
                    status.store(2);
                } catch (...) {
                    status.store(3);
                    if (monitor) {
                        monitor->LogFormat("Error in part %d, point %d\n", k, static_cast<int>(j));
                        if (point)
                            monitor->LogFormat("state = %d, pPt->state = %d\n", before, point->state);
                        else
                            monitor->Log("pPt = NULL!!\n");
                    }
                }
            }
        }
    }
    const int exType = status.load();
    if (exType != 0) {
        if (m_bLogging && monitor)
            monitor->LogFormat("exType = %d\n", exType);
        if (exType == 2)
            throw CCancelException();
        // Raised on the calling thread after the team has finished, so no other thread is still
        // working on the cloud while the caller unwinds.
        throw std::runtime_error("mesh reduction failed in a slab");
    }
    if (m_bLogging && monitor) {
        char label[96];
        std::snprintf(label, sizeof label, "Reduced %d part(s) with %d points", count, visited);
        monitor->StopTimer(timer, label);
    }
    return m_nRemoved - removedBefore;
}

// ---- one point -----------------------------------------------------------------------------

bool CReduceSTLFunc::ReduceVertex(CReducePoint* p, float toleranceMm, float featureCosine)
{
    // A refusal depends only on p's triangles and its neighbours' triangles;
    // every change to those marks p again (MarkChanged), so until then p
    // can be skipped. Set before the test: a degenerate triangle dropped by
    // the classification marks p again itself.
    std::atomic_ref<int>(p->unchanged).store(1, std::memory_order_relaxed);
    // Opened here so that the call also works outside ReduceParts; within it the thread's existing
    // lists are reused.
    const WorkScope scope;
    return TryRemoveVertex(p, toleranceMm, featureCosine);
}

bool CReduceSTLFunc::TryRemoveVertex(CReducePoint* p, float toleranceMm, float featureCosine)
{
    // The ring lives in the thread's lists and is passed on by reference through the whole
    // removal, so the methods called from here must not use s.ring for anything else.
    WorkLists& s = ThreadLists();
    CReducePoint* f1 = nullptr;
    CReducePoint* f2 = nullptr;
    const int cls = ClassifyVertex(p, featureCosine, s.ring, f1, f2);
    // An empty ring is how the classification rejects a boundary point with a crease or a broken
    // fan, since it still reports ClassBoundary for it. Corner and complex points are kept to
    // preserve the shape and because their surroundings do not form one simple ring.
    if (s.ring.empty() || cls == ClassNone || cls == ClassCorner || cls == ClassComplex)
        return false;
    if (cls == ClassFeatureEdge)
        return TestEdgeVertex(s.ring, p, f1, f2, toleranceMm);

    return cls == ClassBoundary ? RemoveBoundaryPoint(p, s.ring, toleranceMm)
                                : RemoveSimplePoint(p, s.ring, toleranceMm);
}

bool CReduceSTLFunc::RemoveBoundaryPoint(CReducePoint* p, const std::vector<CReducePoint*>& ring, float toleranceMm)
{
    // The ring of a boundary point starts and ends with its two boundary neighbours, so the line
    // between front and back is the new border, and the point must lie close to it.
    if (m_nFixedBoundary == 1 || ring.empty())
        return false;
    const WorkScope scope;
    const double t = toleranceMm;
    if (!(double(SquaredDistanceToLine(p, ring.front(), ring.back())) < t * t))
        return false;
    return RemoveInRingPlane(p, ring, toleranceMm, true);
}

bool CReduceSTLFunc::RemoveSimplePoint(CReducePoint* p, const std::vector<CReducePoint*>& ring, float toleranceMm)
{
    const WorkScope scope;
    return RemoveInRingPlane(p, ring, toleranceMm, false);
}

// Shared test for simple and boundary points: one plane is fitted to the ring, and the points that
// would vanish or have already vanished here must lie close to it. Nothing in the mesh has changed
// when a check returns false.
bool CReduceSTLFunc::RemoveInRingPlane(CReducePoint* p, const std::vector<CReducePoint*>& ring, float toleranceMm,
                                       bool boundary)
{
    const double t = toleranceMm;
    float origin[3], normal[3];
    if (FitRingPlane(ring, origin, normal) != 0)
        return false;
    // The point itself is measured against the plane only when it is
    // interior; a boundary point was measured against its boundary line.
    if (!boundary && !(PlaneDistance(p, origin, normal) < t))
        return false;
    // Tracked points were removed earlier and are carried by the triangle that replaced them.
    // Testing them again keeps small deviations from adding up over many removals.
    for (const CReduceTriangle* tri : p->ring)
        for (const CReducePoint* q : tri->tracked)
            if (!(PlaneDistance(q, origin, normal) < t))
                return false;
    return boundary ? RemoveBoundaryVertex(p, ring, origin, normal) : RemoveSimpleVertex(p, ring, origin, normal);
}

// Walks around p from triangle to triangle, collects the neighbours in order into ring, and counts
// the creases crossed. The class tells TryRemoveVertex which removal applies; f1 and f2 are the
// far ends of the first two creases and are meaningful for ClassFeatureEdge.
int CReduceSTLFunc::ClassifyVertex(CReducePoint* p, float featureCosine, std::vector<CReducePoint*>& ring,
                                   CReducePoint*& f1, CReducePoint*& f2)
{
    ring.clear();
    f1 = nullptr;
    f2 = nullptr;
    for (bool again = true; again;) {
        again = false;
        // Triangles with repeated corners would break the walk. The scan starts over after each
        // deletion because it was running over the very list that the deletion affects.
        for (CReduceTriangle* t : p->ring)
            if (!HasDistinctCorners(t)) {
                m_CloudFunc.DeleteTriangle(t);
                for (CReducePoint* c : {t->p0, t->p1, t->p2})
                    MarkChanged(c);
                again = true;
                break;
            }
    }
    const std::vector<CReduceTriangle*>& tris = p->ring;
    const int k = static_cast<int>(tris.size());
    if (k == 0)
        return ClassNone;

    // The walk marks the triangles it reaches with state 0; every exit puts
    // them back to 5, so that no mark outlives the classification.
    const WorkScope scope;
    std::vector<CReduceTriangle*>& reached = ThreadLists().reached;
    reached.clear();
    const auto finish = [&](int cls) {
        for (CReduceTriangle* t : reached)
            t->state = 5;
        return cls;
    };

    CReduceTriangle* t0 = tris[0];
    CReducePoint* a0 = nullptr;
    CReducePoint* b0 = nullptr;
    CornersAfter(t0, p, a0, b0);
    CReduceTriangle* current = t0;
    CReducePoint* corner = a0;
    int features = 0;
    int steps = 0;
    bool open = false;
    // Each step crosses the edge from p to corner. With four triangles and t0 = (p, a0, b0), the
    // steps give the neighbours c, d, b0, a0, and the fourth step returns to t0, so a closed fan
    // marks t0 as well. An edge with no other triangle ends the walk as open.
    for (; steps < k; ++steps) {
        CReduceTriangle* other = nullptr;
        int sharing = 0;
        for (CReduceTriangle* t : tris)
            if (HasCorner(t, corner)) {
                ++sharing;
                if (t != current)
                    other = t;
            }
        // More than two triangles on one edge means the surface branches there, so no single ring
        // exists.
        if (sharing > 2) {
            ring.clear();
            return finish(ClassComplex);
        }
        if (!other) {
            open = true;
            break;
        }
        other->state = 0;
        reached.push_back(other);
        // A smaller cosine means a sharper bend. The corner is the far end of the edge shared by
        // both triangles, so that edge is the crease.
        if (NormalDot(current, other) < featureCosine) {
            ++features;
            if (features == 1)
                f1 = corner;
            else if (features == 2)
                f2 = corner;
        }
        CReducePoint* next = ThirdCorner(other, p, corner);
        ring.push_back(next);
        current = other;
        corner = next;
    }

    if (open) {
        // t0 and the triangles reached so far number steps + 1, which leaves k - 1 - steps for the
        // walk in the other direction. A crease at a boundary point leads to an empty ring, and
        // the caller then keeps the point.
        if (features > 0 || !CompleteOpenRing(p, t0, a0, b0, featureCosine, ring, k - 1 - steps))
            ring.clear();
        return finish(ClassBoundary);
    }
    // A closed walk that did not reach every triangle went round one of
    // several fans.
    for (const CReduceTriangle* t : tris)
        if (t->state != 0) {
            ring.clear();
            return finish(ClassComplex);
        }
    // A single crease ends at p and does not pass through it, so the point is handled like one on
    // a smooth surface.
    if (features <= 1)
        return finish(ClassSimple);
    if (features >= 3)
        return finish(ClassCorner);
    const int n = static_cast<int>(ring.size());
    const int i1 = RingPosition(ring, f1), i2 = RingPosition(ring, f2);
    const int gap = std::abs(i1 - i2);
    // If the crease ends are neighbours on the ring, one side would hold just two points and have
    // no triangle. In a ring of 6, positions 0 and 5 are neighbours too, which is the case n - 1.
    if (i1 < 0 || i2 < 0 || gap == 1 || gap == n - 1)
        return finish(ClassComplex);
    return finish(ClassFeatureEdge);
}

bool CReduceSTLFunc::CompleteOpenRing(CReducePoint* p, CReduceTriangle* t0, CReducePoint* a0, CReducePoint* b0,
                                      float featureCosine, std::vector<CReducePoint*>& ring, int steps)
{
    // The first walk ran away from a0, so its points are reversed to lead up to a0, b0. With k = 4
    // and one step done, the ring c becomes c, a0, b0 and two more points follow, giving the k + 1
    // points of an open fan of k triangles.
    std::reverse(ring.begin(), ring.end());
    ring.push_back(a0);
    ring.push_back(b0);
    std::vector<CReduceTriangle*>& reached = ThreadLists().reached;
    CReduceTriangle* current = t0;
    CReducePoint* corner = b0;
    // Each of the remaining steps must reach a new triangle across a smooth edge. Completing them
    // proves that the triangles of p form one fan; a false return makes the caller clear the ring.
    for (int i = 0; i < steps; ++i) {
        CReduceTriangle* other = nullptr;
        int sharing = 0;
        for (CReduceTriangle* t : p->ring)
            if (HasCorner(t, corner)) {
                ++sharing;
                if (t != current)
                    other = t;
            }
        // A triangle met again means the walk came round into the other
        // side: not one open fan.
        if (sharing > 2 || !other || other == t0 || other->state == 0 || NormalDot(current, other) < featureCosine)
            return false;
        other->state = 0;
        reached.push_back(other);
        CReducePoint* next = ThirdCorner(other, p, corner);
        ring.push_back(next);
        current = other;
        corner = next;
    }
    return true;
}

bool CReduceSTLFunc::TestEdgeVertex(const std::vector<CReducePoint*>& ring, CReducePoint* p, CReducePoint* f1,
                                    CReducePoint* f2, float toleranceMm)
{
    const double t = toleranceMm;
    // The crease will run straight from f1 to f2 afterwards, so p is measured against that line
    // instead of against a plane.
    if (double(SquaredDistanceToLine(p, f1, f2)) > t * t)
        return false;
    const int i1 = RingPosition(ring, f1), i2 = RingPosition(ring, f2);
    const int lo = std::min(i1, i2), hi = std::max(i1, i2);
    WorkLists& s = ThreadLists();
    // Both halves include the two crease ends. For a ring of 6 with lo = 1 and hi = 4, the first
    // holds positions 1, 2, 3, 4 and the second 4, 5, 0, 1, so their fills meet along the new
    // crease edge.
    s.half1.assign(ring.begin() + lo, ring.begin() + hi + 1);
    s.half2.assign(ring.begin() + hi, ring.end());
    s.half2.insert(s.half2.end(), ring.begin(), ring.begin() + lo + 1);
    float origin1[3], normal1[3], origin2[3], normal2[3];
    if (FitRingPlane(s.half1, origin1, normal1) != 0 || FitRingPlane(s.half2, origin2, normal2) != 0)
        return false;
    for (const CReduceTriangle* tri : p->ring)
        for (const CReducePoint* q : tri->tracked)
            if (!(PlaneDistance(q, origin1, normal1) < t || PlaneDistance(q, origin2, normal2) < t))
                return false;
    return RemoveEdgeVertex(p, ring, lo, hi, origin1, normal1, origin2, normal2);
}

bool CReduceSTLFunc::RemoveSimpleVertex(CReducePoint* p, const std::vector<CReducePoint*>& ring,
                                        const float* planePoint, const float* planeNormal)
{
    WorkLists& s = ThreadLists();
    // Starts above the values it is expected to meet and ends as the lowest quality in the old
    // fan, which RetriangulateRing receives as its reference.
    float quality = 2.0f;
    s.tracked.clear();
    // The list gathers p and the points tracked by its triangles. It must be a copy, because
    // CommitRemoval empties the lists of the old triangles before it hands the points out again.
    s.tracked.push_back(p);
    for (const CReduceTriangle* t : p->ring) {
        quality = std::min(quality, TriangleQuality(t->p0, t->p1, t->p2));
        s.tracked.insert(s.tracked.end(), t->tracked.begin(), t->tracked.end());
    }
    s.corners.clear();
    if (!RetriangulateRing(p, ring, s.corners, planePoint, planeNormal, quality, s.tracked))
        return false;
    CommitRemoval(p, s.corners, s.tracked);
    return true;
}

bool CReduceSTLFunc::RemoveBoundaryVertex(CReducePoint* p, const std::vector<CReducePoint*>& ring,
                                          const float* planePoint, const float* planeNormal)
{
    // The ring runs from one boundary neighbour to the other, so the fill has
    // one triangle fewer than the fan and only one record is left over.
    return RemoveSimpleVertex(p, ring, planePoint, planeNormal);
}

bool CReduceSTLFunc::RemoveEdgeVertex(CReducePoint* p, const std::vector<CReducePoint*>& ring, int lo, int hi,
                                      const float* planePoint1, const float* planeNormal1, const float* planePoint2,
                                      const float* planeNormal2)
{
    // Depends on TestEdgeVertex having just filled s.half1 and s.half2 for the same lo and hi.
    WorkLists& s = ThreadLists();
    const CReducePoint* fa = ring[static_cast<size_t>(lo)];
    const CReducePoint* fb = ring[static_cast<size_t>(hi)];
    float quality1 = 2.0f, quality2 = 2.0f;
    s.tracked1.assign(1, p);
    s.tracked2.assign(1, p);
    s.tracked.assign(1, p);
    for (const CReduceTriangle* t : p->ring) {
        CReducePoint* a = nullptr;
        CReducePoint* b = nullptr;
        CornersAfter(t, p, a, b);
        // The two crease ends are not neighbours on the ring, so a triangle of the fan has at
        // least one other corner, and that one tells its side. With lo = 1 and hi = 4, the
        // triangle on positions 1 and 2 belongs to the first half and the one on 4 and 5 to the
        // second.
        const CReducePoint* inner = (a != fa && a != fb) ? a : b;
        const int at = RingPosition(ring, inner);
        const bool first = at > lo && at < hi;
        const float q = TriangleQuality(t->p0, t->p1, t->p2);
        (first ? quality1 : quality2) = std::min(first ? quality1 : quality2, q);
        std::vector<CReducePoint*>& list = first ? s.tracked1 : s.tracked2;
        list.insert(list.end(), t->tracked.begin(), t->tracked.end());
        s.tracked.insert(s.tracked.end(), t->tracked.begin(), t->tracked.end());
    }
    s.corners.clear();
    // Both fills go into the one corner list and the mesh is changed only after the second has
    // succeeded. A refusal on either side therefore leaves the crease point and its triangles
    // untouched.
    if (!RetriangulateRing(p, s.half1, s.corners, planePoint1, planeNormal1, quality1, s.tracked1))
        return false;
    if (!RetriangulateRing(p, s.half2, s.corners, planePoint2, planeNormal2, quality2, s.tracked2))
        return false;
    CommitRemoval(p, s.corners, s.tracked);
    return true;
}

// Replaces the fan of p by the triangles in corners, three entries each, reusing the old records.
// The arguments may be s.corners and s.tracked, so this method works with s.records, s.pending and
// s.made and leaves those two alone. At least one new triangle is needed, and no more than p has
// now.
void CReduceSTLFunc::CommitRemoval(CReducePoint* p, const std::vector<CReducePoint*>& corners,
                                   const std::vector<CReducePoint*>& tracked)
{
    WorkLists& s = ThreadLists();
    std::vector<CReduceTriangle*>& records = s.records;
    records.assign(p->ring.begin(), p->ring.end());
    // An interior point with 6 neighbours has 6 triangles and a fill of 4, so 4 records are
    // rewritten and 2 deleted at the end.
    const size_t made = corners.size() / 3;
    for (CReduceTriangle* t : records)
        t->tracked.clear();
    p->state = -1;
    // State 6 keeps OrientFromNeighbour from taking direction from a record that is not settled
    // yet. The records leave the ring lists of their old corners before the corners are
    // overwritten, since afterwards those lists could no longer be found.
    for (CReduceTriangle* t : records) {
        t->state = 6;
        for (CReducePoint* c : {t->p0, t->p1, t->p2})
            if (c != p)
                std::erase(c->ring, t);
    }
    for (size_t i = 0; i < made; ++i) {
        CReduceTriangle* t = records[i];
        t->p0 = corners[3 * i];
        t->p1 = corners[3 * i + 1];
        t->p2 = corners[3 * i + 2];
        t->p0->ring.push_back(t);
        t->p1->ring.push_back(t);
        t->p2->ring.push_back(t);
    }
    // Orientation spreads from the settled triangles around the hole inwards;
    // a record that no pass settles keeps the corner order of the fill.
    std::vector<CReduceTriangle*>& pending = s.pending;
    pending.clear();
    for (size_t i = 0; i < made; ++i) {
        CReduceTriangle* t = records[i];
        if (OrientFromNeighbour(t))
            t->state = 5;
        else
            pending.push_back(t);
    }
    RetryOrientation(pending);
    // Normals are computed after the orientation is final, because swapping two corners reverses
    // their direction. A triangle without area gets a zero normal instead of a division by zero.
    for (size_t i = 0; i < made; ++i) {
        CReduceTriangle* t = records[i];
        const double u[3] = {double(t->p1->x) - t->p0->x, double(t->p1->y) - t->p0->y, double(t->p1->z) - t->p0->z};
        const double v[3] = {double(t->p2->x) - t->p0->x, double(t->p2->y) - t->p0->y, double(t->p2->z) - t->p0->z};
        double n[3];
        Cross(u, v, n);
        const double len = std::sqrt(Dot3(n, n));
        const double scale = len > 0.0 ? 1.0 / len : 0.0;
        t->nx = static_cast<float>(n[0] * scale);
        t->ny = static_cast<float>(n[1] * scale);
        t->nz = static_cast<float>(n[2] * scale);
    }
    s.made.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(made));
    // Each removed point moves to the closest new triangle, so later tests near that triangle
    // still measure the original position. The index returned refers to s.made, which must not be
    // empty.
    for (CReducePoint* q : tracked)
        s.made[static_cast<size_t>(NearestNewTriangle(q, s.made))]->tracked.push_back(q);
    for (size_t i = made; i < records.size(); ++i)
        m_CloudFunc.DeleteTriangle(records[i]);
    p->ring.clear();
    // Every ring corner is a corner of a new triangle.
    for (CReducePoint* u : corners)
        MarkChanged(u);
}

void CReduceSTLFunc::MarkChanged(CReducePoint* u)
{
    // A seam point may be marked by the threads of two slabs at once: the
    // flag is only ever cleared here, so relaxed stores suffice.
    std::atomic_ref<int>(u->unchanged).store(0, std::memory_order_relaxed);
    // The neighbours are marked too because a refusal for them depended on triangles around u.
    // This runs after the new triangles have been entered in the rings, so their corners are
    // reached as well.
    for (const CReduceTriangle* t : u->ring)
        for (CReducePoint* c : {t->p0, t->p1, t->p2})
            std::atomic_ref<int>(c->unchanged).store(0, std::memory_order_relaxed);
}

// Copies the orientation of the first settled neighbour on an edge with a count of 2. Returns
// false when none of the three edges offers one, and the caller then has to try again later.
bool CReduceSTLFunc::OrientFromNeighbour(CReduceTriangle* t) const
{
    CReducePoint* const edges[3][2] = {{t->p0, t->p1}, {t->p1, t->p2}, {t->p2, t->p0}};
    for (const auto& edge : edges) {
        int count = 0;
        const CReduceTriangle* n = m_CloudFunc.NeighbourAcrossEdge(t, edge[0], edge[1], count);
        if (!n || n->state != 5 || count != 2)
            continue;
        const CReducePoint* u = edge[0];
        const CReducePoint* v = edge[1];
        // Two triangles with matching orientation run along their shared edge in opposite
        // directions. If t = (a, b, c) meets n = (a, b, d), both go from a to b, so t becomes (b,
        // a, c).
        const bool sameWay = (n->p0 == u && n->p1 == v) || (n->p1 == u && n->p2 == v) || (n->p2 == u && n->p0 == v);
        if (sameWay)
            std::swap(t->p0, t->p1);
        // The edge table still holds the corners from before the swap, so the search has to end
        // here.
        return true;
    }
    return false;
}

// Gives a record new corners, enters it in their rings and orients it at once if a settled
// neighbour exists; otherwise it waits in pending with state 6. The record must already be out of
// the rings of its old corners.
void CReduceSTLFunc::RebuildRecord(CReduceTriangle* t, CReducePoint* a, CReducePoint* b, CReducePoint* c,
                                   std::vector<CReduceTriangle*>& pending) const
{
    t->p0 = a;
    t->p1 = b;
    t->p2 = c;
    a->ring.push_back(t);
    b->ring.push_back(t);
    c->ring.push_back(t);
    if (OrientFromNeighbour(t)) {
        t->state = 5;
    } else {
        t->state = 6;
        pending.push_back(t);
    }
}

void CReduceSTLFunc::RetryOrientation(std::vector<CReduceTriangle*>& pending) const
{
    // Records settled early in a pass can guide later ones in the same pass. In the worst order, a
    // chain of three in which just the last touches a settled triangle, each pass settles one, so
    // as many passes as records are enough. The limit also ends the loop when some records can
    // never be settled.
    for (size_t pass = 0, passes = pending.size(); pass < passes && !pending.empty(); ++pass)
        std::erase_if(pending, [this](CReduceTriangle* t) {
            if (!OrientFromNeighbour(t))
                return false;
            t->state = 5;
            return true;
        });
}

// Equal distances keep the lower index, so the choice is repeatable. An empty list yields 0, which
// is not a valid index then, so callers must pass at least one triangle.
int CReduceSTLFunc::NearestNewTriangle(const CReducePoint* p, const std::vector<CReduceTriangle*>& records)
{
    int nearest = 0;
    float best = 0.0f;
    for (size_t i = 0; i < records.size(); ++i) {
        const CReduceTriangle* t = records[i];
        const float d = SquaredDistanceToTriangle(p, t->p0, t->p1, t->p2);
        if (i == 0 || d < best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

// ---- geometry ------------------------------------------------------------------------------

int CReduceSTLFunc::FitRingPlane(const std::vector<CReducePoint*>& points, float* centroid, float* normal)
{
    const size_t n = points.size();
    if (n < 3)
        return -1;
    double c[3] = {0.0, 0.0, 0.0};
    for (const CReducePoint* p : points) {
        c[0] += p->x;
        c[1] += p->y;
        c[2] += p->z;
    }
    for (double& v : c)
        v /= double(n);
    // Sums the products of the offsets from the centroid; only the upper half is added up and then
    // mirrored. The points spread least along the direction of the smallest eigenvalue, which is
    // therefore the normal. Its sign is arbitrary.
    double A[3][3] = {};
    for (const CReducePoint* p : points) {
        const double d[3] = {p->x - c[0], p->y - c[1], p->z - c[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                A[i][j] += d[i] * d[j];
    }
    A[1][0] = A[0][1];
    A[2][0] = A[0][2];
    A[2][1] = A[1][2];
    double v[3];
    orvena::core::SmallestEigenvector3(A, v);
    for (int i = 0; i < 3; ++i) {
        centroid[i] = static_cast<float>(c[i]);
        normal[i] = static_cast<float>(v[i]);
    }
    return 0;
}

// Measures to the endless line through a and b, not to the segment, so a point beyond either end
// can still give 0. The cross product has the length of d times the distance: for a = (0,0,0), b =
// (2,0,0), p = (1,3,0) this is 36 / 4 = 9.
float CReduceSTLFunc::SquaredDistanceToLine(const CReducePoint* p, const CReducePoint* a, const CReducePoint* b)
{
    const double d[3] = {double(b->x) - a->x, double(b->y) - a->y, double(b->z) - a->z};
    const double w[3] = {double(p->x) - a->x, double(p->y) - a->y, double(p->z) - a->z};
    const double len = Dot3(d, d);
    // When a and b coincide there is no line, and the squared distance to that one point is
    // returned. The negated test also takes this way when the length is not a number.
    if (!(len > 0.0))
        return static_cast<float>(Dot3(w, w));
    double c[3];
    Cross(w, d, c);
    return static_cast<float>(Dot3(c, c) / len);
}
