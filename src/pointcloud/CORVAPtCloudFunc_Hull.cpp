#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CloudObjectUtils.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::ProcessorThreads;

namespace {

// Below this many points the keys are computed and sorted on one thread
// with the library sort.
constexpr size_t kParallelHullPoints = 65536;
// The sort's passes are bound by memory: more threads than this do not pay.
constexpr int kSortThreads = 4;

// Sorts keys (angle bits above, point index below) ascending: least
// significant digit first, 11 bits a pass, over the bits in use. Each thread
// counts and places one block of the keys; blocks keep their order within a
// digit, so the sort is stable and the result the same on any thread count.
void RadixSort(std::vector<uint64_t>& keys, int bits, int threads)
{
    constexpr int kDigit = 11;
    constexpr size_t kBuckets = size_t{1} << kDigit;
    const size_t n = keys.size();
    threads = std::max(1, std::min<int>({threads, kSortThreads, static_cast<int>(n / 65536) + 1}));
    std::vector<uint64_t> other(n);
    std::vector<size_t> counts(kBuckets * static_cast<size_t>(threads));
    for (int shift = 0; shift < bits; shift += kDigit) {
        const uint64_t* from = keys.data();
        uint64_t* to = other.data();
#pragma omp parallel num_threads(threads)
        {
            const size_t t = static_cast<size_t>(omp_get_thread_num());
            const size_t count = static_cast<size_t>(omp_get_num_threads());
            const size_t first = n * t / count, last = n * (t + 1) / count;
            size_t* mine = counts.data() + t * kBuckets;
            std::fill(mine, mine + kBuckets, 0);
            for (size_t i = first; i < last; ++i)
                ++mine[(from[i] >> shift) & (kBuckets - 1)];
#pragma omp barrier
#pragma omp single
            {
                size_t sum = 0;
                for (size_t d = 0; d < kBuckets; ++d)
                    for (size_t u = 0; u < count; ++u) {
                        size_t& c = counts[u * kBuckets + d];
                        const size_t here = c;
                        c = sum;
                        sum += here;
                    }
            }
            for (size_t i = first; i < last; ++i)
                to[mine[(from[i] >> shift) & (kBuckets - 1)]++] = from[i];
        }
        keys.swap(other);
    }
}

int BitsFor(uint64_t value)
{
    int bits = 0;
    while (value >> bits)
        ++bits;
    return bits;
}

// The stack's edges e = 1 .. top, from S[e - 1] to S[e], by coordinates:
// the start (ax, ay) and the difference (dx, dy), each computed once as the
// cross product of the scan computes it.
struct EdgeStack {
    std::vector<float> ax, ay, dx, dy;
};

// How many of the edges from..to (inclusive) the point lies strictly right
// of: (dx)(qy - ay) - (dy)(qx - ax) < 0, in single precision as written.
__attribute__((always_inline)) inline int CountRightOfLoop(const EdgeStack& edges, size_t from, size_t to, float qx,
                                                           float qy)
{
    const float* ax = edges.ax.data();
    const float* ay = edges.ay.data();
    const float* dx = edges.dx.data();
    const float* dy = edges.dy.data();
    int count = 0;
    for (size_t e = from; e <= to; ++e)
        count += (dx[e] * (qy - ay[e]) - dy[e] * (qx - ax[e]) < 0.0f) ? 1 : 0;
    return count;
}

__attribute__((target("avx2"))) int CountRightOfAvx2(const EdgeStack& edges, size_t from, size_t to, float qx, float qy)
{
    return CountRightOfLoop(edges, from, to, qx, qy);
}

// The wide loop where the processor has it, chosen at the call (the same
// counts either way: no contraction). Not through an ifunc of target_clones,
// whose resolver runs while the program is relocated, before a sanitizer's
// run time is ready for its instrumented code.
int CountRightOf(const EdgeStack& edges, size_t from, size_t to, float qx, float qy)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? CountRightOfAvx2(edges, from, to, qx, qy) : CountRightOfLoop(edges, from, to, qx, qy);
}

// The Graham scan over plane coordinates (z may be null: all 0); the
// indices of the stacked points, s first, or empty without a finite point.
void ScanHull(const CORVAMathCore& math, const float* xs, const float* ys, const float* zs, size_t n,
              std::vector<size_t>& hull)
{
    hull.clear();
    auto finite = [&](size_t i) {
        return std::isfinite(xs[i]) && std::isfinite(ys[i]) && (!zs || std::isfinite(zs[i]));
    };
    // Start point: lowest y, then lowest x, then first; points that are not
    // finite take no part.
    // Each thread finds the first lowest point of its block; the blocks'
    // winners are compared in block order.
    auto lower = [&](size_t i, size_t best) {
        return best == n || ys[i] < ys[best] || (ys[i] == ys[best] && xs[i] < xs[best]);
    };
    const bool parallel = n >= kParallelHullPoints;
    const int threads = parallel ? ProcessorThreads() : 1;
    std::vector<size_t> winners(static_cast<size_t>(threads), n);
#pragma omp parallel num_threads(threads) if (parallel)
    {
        const size_t t = static_cast<size_t>(omp_get_thread_num());
        const size_t count = static_cast<size_t>(omp_get_num_threads());
        size_t best = n;
        for (size_t i = n * t / count; i < n * (t + 1) / count; ++i)
            if (finite(i) && lower(i, best))
                best = i;
        winners[t] = best;
    }
    size_t start = n;
    for (size_t w : winners)
        if (w != n && lower(w, start))
            start = w;
    if (start == n)
        return;
    const float sx = xs[start], sy = ys[start], sz = zs ? zs[start] : 0.0f;

    // Keys: the angle from (1, 0, 0) to the unit vector s -> p, a value in
    // [0, pi] whose bit pattern sorts as the value does; equal angles go by
    // point index.
    const int indexBits = BitsFor(n);
    const uint64_t indexMask = (uint64_t{1} << indexBits) - 1;
    std::vector<uint64_t> keys(n);
    std::vector<uint8_t> used(n, 0);
    const float xAxis[3] = {1.0f, 0.0f, 0.0f};
    auto key = [&](size_t i) {
        if (i == start || !finite(i))
            return;
        float v[3] = {xs[i] - sx, ys[i] - sy, zs ? zs[i] - sz : 0.0f};
        math.Normalize(v[0], v[1], v[2]);
        const float angle = math.AngleBetweenVectors(xAxis, v);
        uint32_t bits;
        std::memcpy(&bits, &angle, sizeof bits);
        keys[i] = (static_cast<uint64_t>(bits) << indexBits) | static_cast<uint64_t>(i);
        used[i] = 1;
    };
    if (parallel) {
        const int64_t count = static_cast<int64_t>(n);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t i = 0; i < count; ++i)
            key(static_cast<size_t>(i));
    } else {
        for (size_t i = 0; i < n; ++i)
            key(i);
    }
    size_t m = 0;
    for (size_t i = 0; i < n; ++i)
        if (used[i])
            keys[m++] = keys[i];
    keys.resize(m);
    if (parallel)
        RadixSort(keys, indexBits + 32, threads);
    else
        std::sort(keys.begin(), keys.end());

    // q is tested against every edge from the top of the stack down to the
    // second one, and one entry leaves the top for every edge it lies
    // strictly right of. On a convex stack that is the removal of the top
    // while q turns clockwise; with ties in angle or copies of s the stack
    // need not be convex, and an edge below one that q does not lie right of
    // can still count.
    // The scan reads the points in sorted order: their coordinates are
    // gathered into that order first (in parallel for large clouds), so that
    // the scan's reads are sequential.
    const size_t m2 = keys.size();
    std::vector<float> px(m2), py(m2);
    auto gather = [&](size_t k) {
        const size_t i = static_cast<size_t>(keys[k] & indexMask);
        px[k] = xs[i];
        py[k] = ys[i];
    };
    if (parallel) {
        const int64_t count = static_cast<int64_t>(m2);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t k = 0; k < count; ++k)
            gather(static_cast<size_t>(k));
    } else {
        for (size_t k = 0; k < m2; ++k)
            gather(k);
    }

    // q is tested against every edge from the top of the stack down to the
    // second one, and one entry leaves the top for every edge it lies
    // strictly right of. On a convex stack that is the removal of the top
    // while q turns clockwise; with ties in angle or copies of s the stack
    // need not be convex, and an edge below one that q does not lie right of
    // can still count. The stack of a scan stays short: its arrays grow as it
    // does.
    EdgeStack edges;
    std::vector<size_t> stack;
    std::vector<float> stackX, stackY;
    auto reserveStack = [&](size_t size) {
        edges.ax.resize(size);
        edges.ay.resize(size);
        edges.dx.resize(size);
        edges.dy.resize(size);
        stack.resize(size);
        stackX.resize(size);
        stackY.resize(size);
    };
    reserveStack(std::min<size_t>(keys.size() + 1, 1024));
    stack[0] = start;
    stackX[0] = sx;
    stackY[0] = sy;
    size_t top = 0;
    for (size_t k = 0; k <= keys.size(); ++k) {
        // The last round closes the hull with q = s, which is not pushed.
        const bool closing = k == keys.size();
        const float qx = closing ? sx : px[k], qy = closing ? sy : py[k];
        if (k > 0 && top >= 2)
            top -= static_cast<size_t>(CountRightOf(edges, 2, top, qx, qy));
        if (closing)
            break;
        if (top + 1 == stack.size())
            reserveStack(2 * stack.size());
        const float ax = stackX[top], ay = stackY[top];
        ++top;
        stack[top] = static_cast<size_t>(keys[k] & indexMask);
        stackX[top] = qx;
        stackY[top] = qy;
        edges.ax[top] = ax;
        edges.ay[top] = ay;
        edges.dx[top] = qx - ax;
        edges.dy[top] = qy - ay;
    }
    hull.assign(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(top + 1));
}

}   // namespace

int CORVAPtCloudFunc::ConvexHull2D(CObjPtCloud& cloud, CObjPtCloud& result)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const size_t n = points.size();
    std::vector<float> xs(n), ys(n), zs(n);
    for (size_t i = 0; i < n; ++i) {
        xs[i] = points[i].x;
        ys[i] = points[i].y;
        zs[i] = points[i].z;
    }
    std::vector<size_t> hull;
    ScanHull(m_MathCore, xs.data(), ys.data(), zs.data(), n, hull);
    if (hull.empty())
        return -1;
    result.ReservePoints(result.GetNumPoints() + static_cast<int>(hull.size()));
    for (size_t i : hull)
        result.AddPoint(points[i]);
    FinishOutput(result);
    return 0;
}

// The steps of flattening the cloud in the plane frame (a transformed copy
// with z = 0), scanning it with ConvexHull2D and mapping the hull back, with
// the plane coordinates of all points and the records of the hull's points
// alone.
int CORVAPtCloudFunc::ConvexHullInViewPlane(CORVAObject& object, const float* viewDirection, CObjPtCloud& result)
{
    auto* cloud = dynamic_cast<CObjPtCloud*>(&object);
    if (!cloud)
        return -1;
    float centre[3];
    object.GetCenter(centre);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(centre, origin, viewDirection, zAxis, R, t, false);
    const std::vector<CORVAPt>& points = cloud->m_vPoints;
    const size_t n = points.size();
    std::vector<float> xs(n), ys(n);
    auto flatten = [&](size_t i) {
        CORVAPt q;
        orvena::objects::TransformCloudPoint(points[i], q, R, t);
        xs[i] = q.x;
        ys[i] = q.y;
    };
    if (n >= kParallelHullPoints) {
        const int64_t count = static_cast<int64_t>(n);
#pragma omp parallel for schedule(static) num_threads(ProcessorThreads())
        for (int64_t i = 0; i < count; ++i)
            flatten(static_cast<size_t>(i));
    } else {
        for (size_t i = 0; i < n; ++i)
            flatten(i);
    }
    std::vector<size_t> hull;
    ScanHull(m_MathCore, xs.data(), ys.data(), nullptr, n, hull);
    if (hull.empty())
        return -1;
    result.ReservePoints(result.GetNumPoints() + static_cast<int>(hull.size()));
    for (size_t i : hull) {
        CORVAPt q;
        orvena::objects::TransformCloudPoint(points[i], q, R, t);
        q.z = 0.0f;
        TransformPointInverse(q, q, R, t);
        result.AddPoint(q);
    }
    FinishOutput(result);
    return 0;
}

int CORVAPtCloudFunc::ConvexHullOfMeshInViewPlane(CObjTriMesh& mesh, const float* viewDirection, CObjPtCloud& result)
{
    CObjPtCloud vertices;
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, vertices);
    return ConvexHullInViewPlane(vertices, viewDirection, result);
}
