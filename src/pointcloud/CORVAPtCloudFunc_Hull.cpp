#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::IsFinitePoint;
using orvena::pointcloud::ProcessorThreads;

namespace {

// Below this many points the keys are computed and sorted on one thread
// with the library sort.
constexpr size_t kParallelHullPoints = 65536;

// (q - a) x (b - a) turned around: > 0 when q lies left of a -> b.
inline float Cross(const CORVAPt& a, const CORVAPt& b, const CORVAPt& q)
{
    return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
}

// Sorts keys (angle bits above, point index below) ascending: least
// significant digit first, 11 bits a pass, over the bits in use.
void RadixSort(std::vector<uint64_t>& keys, int bits)
{
    constexpr int kDigit = 11;
    constexpr size_t kBuckets = size_t{1} << kDigit;
    std::vector<uint64_t> other(keys.size());
    std::vector<size_t> counts(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::fill(counts.begin(), counts.end(), 0);
        for (uint64_t k : keys)
            ++counts[(k >> shift) & (kBuckets - 1)];
        size_t sum = 0;
        for (size_t& c : counts) {
            const size_t here = c;
            c = sum;
            sum += here;
        }
        for (uint64_t k : keys)
            other[counts[(k >> shift) & (kBuckets - 1)]++] = k;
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

}   // namespace

int CORVAPtCloudFunc::ConvexHull2D(CObjPtCloud& cloud, CObjPtCloud& result)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const size_t n = points.size();
    // Start point: lowest y, then lowest x, then first; points that are not
    // finite take no part.
    size_t start = n;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = points[i];
        if (!IsFinitePoint(p))
            continue;
        if (start == n || p.y < points[start].y || (p.y == points[start].y && p.x < points[start].x))
            start = i;
    }
    if (start == n)
        return -1;
    const CORVAPt& s = points[start];

    // Keys: the angle from (1, 0, 0) to the unit vector s -> p, a value in
    // [0, pi] whose bit pattern sorts as the value does; equal angles go by
    // point index.
    const int indexBits = BitsFor(n);
    const uint64_t indexMask = (uint64_t{1} << indexBits) - 1;
    std::vector<uint64_t> keys(n);
    std::vector<uint8_t> used(n, 0);
    const CORVAMathCore& math = m_MathCore;
    const float xAxis[3] = {1.0f, 0.0f, 0.0f};
    auto key = [&](size_t i) {
        const CORVAPt& p = points[i];
        if (i == start || !IsFinitePoint(p))
            return;
        float v[3] = {p.x - s.x, p.y - s.y, p.z - s.z};
        math.Normalize(v[0], v[1], v[2]);
        const float angle = math.AngleBetweenVectors(xAxis, v);
        uint32_t bits;
        std::memcpy(&bits, &angle, sizeof bits);
        keys[i] = (static_cast<uint64_t>(bits) << indexBits) | static_cast<uint64_t>(i);
        used[i] = 1;
    };
    const bool parallel = n >= kParallelHullPoints;
    if (parallel) {
        const int64_t count = static_cast<int64_t>(n);
#pragma omp parallel for schedule(static) num_threads(ProcessorThreads())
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
        RadixSort(keys, indexBits + 32);
    else
        std::sort(keys.begin(), keys.end());

    // Graham scan. q is tested against every edge from the top of the stack
    // down to the second one, and one entry leaves the top for every edge it
    // lies strictly right of. On a convex stack that is the removal of the
    // top while q turns clockwise; with ties in angle or copies of s the
    // stack need not be convex, and an edge below one that q does not lie
    // right of can still count.
    std::vector<const CORVAPt*> stack;
    stack.reserve(64);
    stack.push_back(&s);
    auto removeFor = [&stack](const CORVAPt& q) {
        const size_t top = stack.size() - 1;
        size_t remove = 0;
        for (size_t e = top; e >= 2; --e)
            if (Cross(*stack[e - 1], *stack[e], q) < 0.0f)
                ++remove;
        stack.resize(stack.size() - remove);
    };
    for (size_t k = 0; k < keys.size(); ++k) {
        const CORVAPt& q = points[static_cast<size_t>(keys[k] & indexMask)];
        if (k > 0)
            removeFor(q);
        stack.push_back(&q);
    }
    removeFor(s);

    result.ReservePoints(result.GetNumPoints() + static_cast<int>(stack.size()));
    for (const CORVAPt* p : stack)
        result.AddPoint(*p);
    FinishOutput(result);
    return 0;
}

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
    CObjPtCloud plane;
    TransformCloud(*cloud, plane, R, t);
    for (CORVAPt& p : plane.m_vPoints)
        p.z = 0.0f;
    CObjPtCloud hull;
    if (ConvexHull2D(plane, hull) != 0)
        return -1;
    TransformCloudInverse(hull, hull, R, t);
    result.ReservePoints(result.GetNumPoints() + hull.GetNumPoints());
    for (const CORVAPt& p : hull.m_vPoints)
        result.AddPoint(p);
    FinishOutput(result);
    return 0;
}

int CORVAPtCloudFunc::ConvexHullOfMeshInViewPlane(CObjTriMesh& mesh, const float* viewDirection, CObjPtCloud& result)
{
    CObjPtCloud vertices;
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, vertices);
    return ConvexHullInViewPlane(vertices, viewDirection, result);
}
