#pragma once
// Shared machinery of the region-growing detectors (CORVADetectCylinder,
// CORVADetectPlane, CORVADetectSphere): the 3 x 3 single-precision SVD of a
// region's six sums, the store of the normals a detection estimates, and the
// depth-first growth through a cloud's grid.
//
// Point marks during a growth: below 1 not yet examined, 1 not yet examined
// with a valid normal, 2 examined without a usable normal (or rejected before
// its normal was looked at), 3 examined with a valid normal or a member of
// the initial region. A point marked above 1 is not examined again.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"

namespace orvena::fitting {

// Adds `point` to the scatter sums about the running mean (xx, xy, xz, yy,
// yz, zz) of the `count` points before it, and moves the mean to it.
inline void AddToRunningScatter(float* scatter, float* mean, size_t count, const CORVAPt& point)
{
    const float n = static_cast<float>(count);
    const float d[3] = {point.x - mean[0], point.y - mean[1], point.z - mean[2]};
    const float w = n / (n + 1.0f);
    scatter[0] += w * d[0] * d[0];
    scatter[1] += w * d[0] * d[1];
    scatter[2] += w * d[0] * d[2];
    scatter[3] += w * d[1] * d[1];
    scatter[4] += w * d[1] * d[2];
    scatter[5] += w * d[2] * d[2];
    mean[0] = (n * mean[0] + point.x) / (n + 1.0f);
    mean[1] = (n * mean[1] + point.y) / (n + 1.0f);
    mean[2] = (n * mean[2] + point.z) / (n + 1.0f);
}

// Left singular vectors U (column-major, columns in descending order of the
// singular values) and the singular values of the symmetric matrix given by
// its six sums xx, xy, xz, yy, yz, zz, bit for bit as sgesvd with workspace
// 100 gives them (orvena::lapack::SquareSvd3). 0, or the routine's status.
int SymmetricSvd3(const float* sums, float* U, float* sigma);

// The normals one detection estimated, kept apart from the cloud's records,
// which keep the normals they had. A point without an estimate reads its
// record's normal.
class RegionNormals {
public:
    void Reset(const CObjPtCloud& cloud)
    {
        m_pFirst = cloud.m_vPoints.data();
        m_nCount = cloud.m_vPoints.size();
        m_pNormals.reset(new float[3 * m_nCount]);
        m_vValid.assign(m_nCount, 0);
    }
    bool Has(const CORVAPt* p) const { return Index(p) < m_nCount && m_vValid[Index(p)] != 0; }
    void Set(const CORVAPt* p, const float* n)
    {
        const size_t i = Index(p);
        float* out = m_pNormals.get() + 3 * i;
        out[0] = n[0];
        out[1] = n[1];
        out[2] = n[2];
        m_vValid[i] = 1;
    }
    // The estimate when there is one, else the record's own normal.
    const float* Get(const CORVAPt* p) const { return Has(p) ? m_pNormals.get() + 3 * Index(p) : &p->nx; }
    // Estimates the normal of p with the points within the radius
    // (CObjPtCloud::EstimateNormalAtPoint) and keeps it: 0, or -1.
    int Estimate(CObjPtCloud& cloud, const CORVAPt* p, float radius)
    {
        float n[3];
        if (cloud.EstimateNormalAtPoint(static_cast<int>(Index(p)), radius, n) != 0)
            return -1;
        Set(p, n);
        return 0;
    }
    // The same estimate from the points within the radius of p, found by
    // the caller in the grid's order: a plane through at least 5 of them.
    int EstimateFrom(const CORVAPt* p, const std::vector<CORVAPt*>& around)
    {
        float n[3];
        if (NormalFrom(around, m_Fit, n) != 0)
            return -1;
        Set(p, n);
        return 0;
    }
    // The normal EstimateFrom keeps for these points, with the caller's fit:
    // 0, or -1.
    static int NormalFrom(std::span<CORVAPt* const> around, CCalcFitPlane& fit, float* n)
    {
        float centre[3];
        return around.size() < kMinNeighbours || fit.FitPlaneToPointList(around, centre, n) != 0 ? -1 : 0;
    }
    // A copy of the record carrying the estimated normal where there is one.
    CORVAPt Copy(const CORVAPt* p) const
    {
        CORVAPt copy = *p;
        if (Has(p)) {
            const float* n = m_pNormals.get() + 3 * Index(p);
            copy.nx = n[0];
            copy.ny = n[1];
            copy.nz = n[2];
        }
        return copy;
    }

private:
    size_t Index(const CORVAPt* p) const { return static_cast<size_t>(p - m_pFirst); }

    // Fewest points of a normal estimate (as CObjPtCloud::EstimateNormalAtPoint).
    static constexpr size_t kMinNeighbours = 5;

    const CORVAPt* m_pFirst = nullptr;
    size_t m_nCount = 0;
    std::unique_ptr<float[]> m_pNormals;
    std::vector<uint8_t> m_vValid;
    CCalcFitPlane m_Fit;
};

// Appends copies of the points (with the estimated normals, when a store is
// given) to the cloud and recomputes its bounding box.
void CopyPointsToCloud(const std::vector<CORVAPt*>& points, const RegionNormals* normals, CObjPtCloud& cloud);

// Normal estimates computed ahead of a growth on other threads. The growth
// (one thread, in its own order) publishes the points it will examine soon
// (the unexamined ones within the radius of a point it pushed); the helpers
// estimate the newest of them first, each from its points within the radius
// in the grid's order, as RegionNormals::EstimateFrom does, and keep that
// list too. An estimate depends only on the point, so the growth takes a
// ready one where there is one and computes the rest itself: it never waits,
// and its outcome is the one-thread outcome.
class RegionLookahead {
public:
    RegionLookahead(const CORVACloudGrid& grid, CObjPtCloud& cloud, float radius);
    ~RegionLookahead();
    RegionLookahead(const RegionLookahead&) = delete;
    RegionLookahead& operator=(const RegionLookahead&) = delete;

    // Threads for a growth through this cloud: 1 for no helpers.
    static int Threads(const CObjPtCloud& cloud);
    // Runs `walk` on the calling thread while threads - 1 helpers estimate
    // ahead; an exception of the walk comes back once the helpers stopped.
    void Run(int threads, const std::function<void()>& walk);

    // The growth's side. Publishes the points of [first, last) not yet
    // examined (tag below 1).
    void Publish(CORVAPt* const* first, CORVAPt* const* last);
    // True when the estimate of p was ready: `valid` whether it gave a
    // normal (then in n) and `around` its points within the radius.
    bool Take(const CORVAPt* p, bool& valid, float* n, std::vector<CORVAPt*>& around);

private:
    struct Result;
    struct Shared;
    void Help();

    const CORVACloudGrid& m_Grid;
    CORVAPt* m_pFirst;
    float m_fRadius;
    std::unique_ptr<Shared> m_pShared;
};

// The depth-first growth of a cloud region. `members` are the region's
// points; `distanceFirst(q)` (plane) is asked before the normal is looked at,
// `passes(q, n)` holds the kind's tests, `accept(q, n)` adds q to the region
// and updates its shape. -1 when fewer than 3 members start the growth.
//
// A normal is estimated from the points within the grow radius of q, which
// are also the candidates once q is taken from the stack: the list is kept
// with q's stack entry (a stack of its own, as entries leave in reverse
// order) and asked of the grid only once. On a large cloud, helper threads
// estimate ahead (RegionLookahead); the callbacks run on the calling thread,
// in the one-thread order, and the outcome is the one-thread outcome.
//
// With `inner`, it comes back with one flag per cloud point: 1 for a member
// all of whose points within the radius are members too (a point is decided
// when it is examined, so this is known once a member leaves the stack).
template <class DistanceFirst, class Passes, class Accept>
int GrowCloudRegion(CObjPtCloud& cloud, float radius, const std::vector<CORVAPt*>& members, RegionNormals& normals,
                    DistanceFirst&& distanceFirst, Passes&& passes, Accept&& accept,
                    std::vector<uint8_t>* inner = nullptr)
{
    // Marks of `inner`: 1 member, 2 member with no point outside the region
    // within the radius.
    CORVAPt* const first = cloud.m_vPoints.data();
    if (inner) {
        inner->assign(cloud.m_vPoints.size(), 0);
        for (CORVAPt* p : members)
            (*inner)[static_cast<size_t>(p - first)] = 1;
    }
    struct Entry {
        CORVAPt* point;
        size_t first;   // its neighbours in `lists`, or npos for none
    };
    constexpr size_t npos = static_cast<size_t>(-1);
    std::vector<Entry> stack;
    stack.reserve(std::max<size_t>(members.size(), 1000));
    for (CORVAPt* p : members) {
        p->tag = 3;
        stack.push_back({p, npos});
    }
    if (stack.size() < 3)
        return -1;
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    if (!grid)
        return -1;
    // The walk, with estimates from `ahead` when it is given.
    auto walk = [&](RegionLookahead* ahead) {
        std::vector<CORVAPt*> lists, neighbours, around;
        lists.reserve(1 << 16);
        neighbours.reserve(256);
        around.reserve(256);
        while (!stack.empty()) {
            const Entry top = stack.back();
            stack.pop_back();
            neighbours.clear();
            if (top.first != npos) {
                neighbours.assign(lists.begin() + static_cast<std::ptrdiff_t>(top.first), lists.end());
                lists.resize(top.first);
            } else {
                grid->GetPointsInRadius(top.point->x, top.point->y, top.point->z, neighbours, radius);
            }
            for (CORVAPt* q : neighbours) {
                if (q->tag > 1)
                    continue;
                const bool known = q->tag == 1;
                q->tag = known ? 3 : 2;
                if (!distanceFirst(*q))
                    continue;
                if (!known) {
                    bool valid = false;
                    float n[3];
                    if (ahead && ahead->Take(q, valid, n, around)) {
                        if (!valid)
                            continue;
                        normals.Set(q, n);
                    } else {
                        around.clear();
                        grid->GetPointsInRadius(q->x, q->y, q->z, around, radius);
                        if (normals.EstimateFrom(q, around) != 0)
                            continue;
                    }
                    q->tag = 3;
                }
                const float* n = normals.Get(q);
                if (!passes(*q, n))
                    continue;
                accept(q, n);
                if (inner)
                    (*inner)[static_cast<size_t>(q - first)] = 1;
                if (known) {
                    stack.push_back({q, npos});
                } else {
                    stack.push_back({q, lists.size()});
                    lists.insert(lists.end(), around.begin(), around.end());
                    if (ahead)
                        ahead->Publish(around.data(), around.data() + around.size());
                }
            }
            if (inner) {
                bool closed = true;
                for (const CORVAPt* q : neighbours)
                    closed = closed && (*inner)[static_cast<size_t>(q - first)] != 0;
                if (closed)
                    (*inner)[static_cast<size_t>(top.point - first)] = 2;
            }
        }
    };
    const int threads = RegionLookahead::Threads(cloud);
    if (threads > 1) {
        RegionLookahead ahead(*grid, cloud, radius);
        ahead.Run(threads, [&] { walk(&ahead); });
    } else {
        walk(nullptr);
    }
    if (inner)
        for (uint8_t& mark : *inner)
            mark = mark == 2 ? 1 : 0;
    return 0;
}

// The initial region of a cloud detection: the points within the initial
// radius of the seed whose normal can be estimated with the grow radius, in
// the grid's order; the estimates go to the store.
void CollectInitialRegion(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, RegionNormals& normals,
                          std::vector<CORVAPt*>& out);

// Shared start of the cloud detections: the average point distance (computed
// when unknown), the grid of 3 x that distance, every mark set to 0 and the
// normal store sized. -1 (nothing changed) for a seed outside the cloud or
// when no grid can be had.
int PrepareCloudDetection(CObjPtCloud& cloud, int seed, RegionNormals& normals);

// The common start of a detection from a seed: the cloud prepared for it,
// the initial region around the seed given to `region` (at least three
// points), its first shape taken (`shape`, 0 when the region determines one),
// the counts of the initial and the grown region logged unless `quiet`, the
// region grown (`grow`, 0 on success). 0, or -1 when a step fails.
template <class Region, class Shape, class Grow>
int GrowRegionFromSeed(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, Region& region,
                       RegionNormals& normals, bool quiet, Shape shape, Grow grow)
{
    if (PrepareCloudDetection(cloud, seed, normals) != 0)
        return -1;
    region.m_pNormals = &normals;
    std::vector<CORVAPt*> initial;
    CollectInitialRegion(cloud, seed, growRadius, initialRadius, normals, initial);
    if (initial.size() < 3)
        return -1;
    for (CORVAPt* p : initial)
        region.AddPoint(p);
    if (shape() != 0)
        return -1;
    if (!quiet)
        GetMonitor()->LogFormat("Points in initial region: %d\n", static_cast<int>(initial.size()));
    if (grow() != 0)
        return -1;
    if (!quiet)
        GetMonitor()->LogFormat("Points after growing: %d\n", static_cast<int>(region.m_vPoints.size()));
    return 0;
}

}   // namespace orvena::fitting
