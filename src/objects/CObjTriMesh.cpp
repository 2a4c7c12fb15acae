#include "objects/CObjTriMesh.h"

#include <omp.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "objects/CORVAMeshEdges.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"
#include "objects/OrderedFloatSum.h"
#include "objects/ParallelGrow.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"

using orvena::objects::MeshLoopThreads;
namespace LoopGrain = orvena::objects::LoopGrain;

namespace {

// Grid cell sizes within this distance (mm) count as the same request.
constexpr float GridCellTolerance = 0.001f;

inline const float* Pos(const CORVAPt& p) { return &p.x; }

inline float SquaredLength(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// R·v in double precision; R column-major as CORVAQTrafo keeps it.
inline void Rotate(const double* R, double x, double y, double z, double* out)
{
    out[0] = R[0] * x + R[3] * y + R[6] * z;
    out[1] = R[1] * x + R[4] * y + R[7] * z;
    out[2] = R[2] * x + R[5] * y + R[8] * z;
}

// Rᵀ·v in double precision.
inline void RotateTransposed(const double* R, double x, double y, double z, double* out)
{
    out[0] = R[0] * x + R[1] * y + R[2] * z;
    out[1] = R[3] * x + R[4] * y + R[5] * z;
    out[2] = R[6] * x + R[7] * y + R[8] * z;
}

// A copy keeps room for an eighth more elements, as the edge tables do: the
// patches of a few holes appended to a copied mesh then stay in place, and so
// do the tables' pointers to its triangles. Pages past the copied ones are
// not touched until they are used.
template <typename T>
void CopyWithRoom(std::vector<T>& to, const std::vector<T>& from)
{
    if (to.capacity() < from.size()) {
        std::vector<T> fresh;
        fresh.reserve(from.size() + from.size() / 8);
        to.swap(fresh);
    }
    to.assign(from.begin(), from.end());
}

}   // namespace

CObjTriMesh::CObjTriMesh()
{
    m_nKind = kindTriMesh;
    m_nDisplayMode = dispMeshDefault;
    m_nColor = DefaultObjectColour;
}

CObjTriMesh::CObjTriMesh(const CObjTriMesh& other) : CObjTriMesh()
{
    *this = other;
    m_nId = other.m_nId;
    m_nKind = other.m_nKind;
    m_strName = other.m_strName;
    m_nVisible = other.m_nVisible;
    m_nDisplayMode = other.m_nDisplayMode;
    m_strTag = other.m_strTag;
    m_strLabelText = other.m_strLabelText;
    m_fPointSize = other.m_fPointSize;
    m_strStatus = other.m_strStatus;
    m_nColor = other.m_nColor;
    m_nMosaicIndex = other.m_nMosaicIndex;
    m_cDrawFlags = other.m_cDrawFlags;
    std::copy(other.m_fCenter, other.m_fCenter + 3, m_fCenter);
    m_bCenterValid = other.m_bCenterValid;
    m_fTransparency = other.m_fTransparency;
    m_nMosaicFlag = other.m_nMosaicFlag;
}

CObjTriMesh& CObjTriMesh::operator=(const CObjTriMesh& other)
{
    if (this == &other)
        return *this;
    Clear();
    CopyWithRoom(m_vPoints, other.m_vPoints);
    CopyWithRoom(m_vTriangles, other.m_vTriangles);
    m_fAverageEdgeLength = other.m_fAverageEdgeLength;
    m_fMinEdgeLength = other.m_fMinEdgeLength;
    CopyCommonData(other);
    return *this;
}

CObjTriMesh::~CObjTriMesh()
{
    m_pMeshGrid.reset();
    m_pMeshEdges.reset();
    m_pReducedMesh.reset();
}

// ---- life cycle ------------------------------------------------------------------

void CObjTriMesh::DropDerivedTopology()
{
    m_pMeshEdges.reset();
    m_bCreaseNormalsValid = false;
    m_pMeshGrid.reset();
}

void CObjTriMesh::Clear()
{
    m_vTriangles.clear();
    m_vPoints.clear();
    DropDerivedTopology();
    m_fAverageEdgeLength = -1.0f;
    m_fMinEdgeLength = -1.0f;
    m_bCenterValid = 0;
    m_pReducedMesh.reset();
}

void CObjTriMesh::ClearAndFree()
{
    Clear();
    std::vector<CORVAMeshTri>().swap(m_vTriangles);
    std::vector<CORVAPt>().swap(m_vPoints);
}

void CObjTriMesh::SwapGeometry(CObjTriMesh& other)
{
    if (this == &other)
        return;
    m_vTriangles.swap(other.m_vTriangles);
    m_vPoints.swap(other.m_vPoints);
    std::swap_ranges(m_fBBox, m_fBBox + 6, other.m_fBBox);
    std::swap(m_fAverageEdgeLength, other.m_fAverageEdgeLength);
    std::swap(m_fMinEdgeLength, other.m_fMinEdgeLength);
    DropDerivedTopology();
    other.DropDerivedTopology();
}

void CObjTriMesh::SwapGeometryWithAdjacency(CObjTriMesh& other)
{
    if (this == &other)
        return;
    std::unique_ptr<CORVAMeshEdges> mine = std::move(m_pMeshEdges);
    std::unique_ptr<CORVAMeshEdges> theirs = std::move(other.m_pMeshEdges);
    SwapGeometry(other);
    // Swapped vectors keep their storage, so only the owner changes.
    if (theirs)
        theirs->m_pMesh = this;
    if (mine)
        mine->m_pMesh = &other;
    m_pMeshEdges = std::move(theirs);
    other.m_pMeshEdges = std::move(mine);
}

CObjTriMesh& CObjTriMesh::AppendMesh(const CObjTriMesh& other)
{
    if (other.m_vPoints.empty() && other.m_vTriangles.empty())
        return *this;
    if (this == &other) {
        // Appending to itself would read from vectors that grow under it.
        const CObjTriMesh copy(other);
        return AppendMesh(copy);
    }
    const int32_t offset = static_cast<int32_t>(m_vPoints.size());
    const size_t oldPoints = m_vPoints.size(), oldTriangles = m_vTriangles.size();
    const size_t points = other.m_vPoints.size(), triangles = other.m_vTriangles.size();
    const int threads = MeshLoopThreads(points + triangles, LoopGrain::Copy);
    if (threads <= 1) {
        m_vPoints.insert(m_vPoints.end(), other.m_vPoints.begin(), other.m_vPoints.end());
        m_vTriangles.reserve(oldTriangles + triangles);
        for (const CORVAMeshTri& tri : other.m_vTriangles) {
            CORVAMeshTri copy = tri;
            copy.i0 += offset;
            copy.i1 += offset;
            copy.i2 += offset;
            m_vTriangles.push_back(copy);
        }
    } else {
        // Grown first, then filled on all processors: a copy of a large mesh
        // is bound by memory, which one thread does not saturate.
        orvena::objects::ResizeParallel(m_vPoints, oldPoints + points, threads);
        orvena::objects::ResizeParallel(m_vTriangles, oldTriangles + triangles, threads);
        CORVAPt* const pointsTo = m_vPoints.data() + oldPoints;
        CORVAMeshTri* const trianglesTo = m_vTriangles.data() + oldTriangles;
        const CORVAPt* const pointsFrom = other.m_vPoints.data();
        const CORVAMeshTri* const trianglesFrom = other.m_vTriangles.data();
        const int64_t np = static_cast<int64_t>(points), nt = static_cast<int64_t>(triangles);
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static) nowait
            for (int64_t i = 0; i < np; ++i)
                pointsTo[i] = pointsFrom[i];
#pragma omp for schedule(static)
            for (int64_t t = 0; t < nt; ++t) {
                CORVAMeshTri copy = trianglesFrom[t];
                copy.i0 += offset;
                copy.i1 += offset;
                copy.i2 += offset;
                trianglesTo[t] = copy;
            }
        }
    }
    m_bCenterValid = 0;
    m_fAverageEdgeLength = -1.0f;
    m_fMinEdgeLength = -1.0f;
    DropDerivedTopology();
    return *this;
}

void CObjTriMesh::AddVertex(const CORVAPt& point) { m_vPoints.push_back(point); }

void CObjTriMesh::ReserveTrianglesAndPoints(int nTriangles, int nPoints)
{
    if (nTriangles > 0)
        m_vTriangles.reserve(static_cast<size_t>(nTriangles));
    if (nPoints > 0)
        m_vPoints.reserve(static_cast<size_t>(nPoints));
}

// ---- cached measures -----------------------------------------------------------------

namespace {

// The corners of the triangle this many places ahead are asked for early: a
// pass over the triangles waits on the points' reads more than on its
// arithmetic.
constexpr size_t PrefetchAhead = 32;

inline void PrefetchCornersAhead(const CORVAMeshTri* tris, const CORVAPt* points, size_t t, size_t end)
{
    if (t + PrefetchAhead < end) {
        const CORVAMeshTri& next = tris[t + PrefetchAhead];
        __builtin_prefetch(points + next.i0);
        __builtin_prefetch(points + next.i1);
        __builtin_prefetch(points + next.i2);
    }
}

inline void EdgeLengths(const CORVAPt* points, const CORVAMeshTri& tri, float* lengths)
{
    const CORVAPt& p0 = points[tri.i0];
    const CORVAPt& p1 = points[tri.i1];
    const CORVAPt& p2 = points[tri.i2];
    lengths[0] = std::sqrt(SquaredLength(p0, p1));
    lengths[1] = std::sqrt(SquaredLength(p1, p2));
    lengths[2] = std::sqrt(SquaredLength(p2, p0));
}

// The lengths of four triangles' edges, lane j the triangle `first + j`: the
// same products, sums and square roots as EdgeLengths (each lane rounds as
// the scalar operation does), four roots at a time.
inline void EdgeLengthsOfFour(const CORVAPt* points, const CORVAMeshTri* first, __m128& l0, __m128& l1, __m128& l2)
{
    const CORVAPt &a0 = points[first[0].i0], &a1 = points[first[1].i0], &a2 = points[first[2].i0],
                  &a3 = points[first[3].i0];
    const CORVAPt &b0 = points[first[0].i1], &b1 = points[first[1].i1], &b2 = points[first[2].i1],
                  &b3 = points[first[3].i1];
    const CORVAPt &c0 = points[first[0].i2], &c1 = points[first[1].i2], &c2 = points[first[2].i2],
                  &c3 = points[first[3].i2];
    const __m128 ax = _mm_setr_ps(a0.x, a1.x, a2.x, a3.x), ay = _mm_setr_ps(a0.y, a1.y, a2.y, a3.y),
                 az = _mm_setr_ps(a0.z, a1.z, a2.z, a3.z);
    const __m128 bx = _mm_setr_ps(b0.x, b1.x, b2.x, b3.x), by = _mm_setr_ps(b0.y, b1.y, b2.y, b3.y),
                 bz = _mm_setr_ps(b0.z, b1.z, b2.z, b3.z);
    const __m128 cx = _mm_setr_ps(c0.x, c1.x, c2.x, c3.x), cy = _mm_setr_ps(c0.y, c1.y, c2.y, c3.y),
                 cz = _mm_setr_ps(c0.z, c1.z, c2.z, c3.z);
    // SquaredLength(from, to): (dx * dx + dy * dy) + dz * dz with d = to - from.
    auto length = [](__m128 fx, __m128 fy, __m128 fz, __m128 tx, __m128 ty, __m128 tz) {
        const __m128 dx = _mm_sub_ps(tx, fx), dy = _mm_sub_ps(ty, fy), dz = _mm_sub_ps(tz, fz);
        return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
    };
    l0 = length(ax, ay, az, bx, by, bz);
    l1 = length(bx, by, bz, cx, cy, cz);
    l2 = length(cx, cy, cz, ax, ay, az);
}

// The left-to-right float sum of the triangles' edge lengths (each
// triangle's three in corner order), from `sum`: the roots four triangles at
// a time, the sum's chain of additions as in the plain pass. `afterFour(t)`
// runs after the triangles before `t` are summed (work that hides in the
// chain's latency).
template <class AfterFour>
float SumEdgeLengthsInOrder(const CORVAMeshTri* tris, const CORVAPt* points, size_t n, float sum, AfterFour&& afterFour)
{
    size_t t = 0;
    for (; t + 4 <= n; t += 4) {
        for (size_t k = 0; k < 4; ++k)
            PrefetchCornersAhead(tris, points, t + k, n);
        __m128 l0, l1, l2;
        EdgeLengthsOfFour(points, tris + t, l0, l1, l2);
        alignas(16) float l[3][4];
        _mm_store_ps(l[0], l0);
        _mm_store_ps(l[1], l1);
        _mm_store_ps(l[2], l2);
        for (int j = 0; j < 4; ++j) {
            sum += l[0][j];
            sum += l[1][j];
            sum += l[2][j];
        }
        afterFour(t + 4);
    }
    for (; t < n; ++t) {
        float lengths[3];
        EdgeLengths(points, tris[t], lengths);
        sum += lengths[0];
        sum += lengths[1];
        sum += lengths[2];
    }
    return sum;
}

float SumEdgeLengthsInOrder(const CORVAMeshTri* tris, const CORVAPt* points, size_t n, float sum)
{
    return SumEdgeLengthsInOrder(tris, points, n, sum, [](size_t) {});
}

// Folds points [begin, end) into the running box `lo`, `hi` (x, y, z in the
// first three lanes) as the single pass of ComputeBoundingBox does:
// _mm_min_ps(p, lo) is `p < lo ? p : lo`, std::min(lo, p) with its NaNs and
// signed zeros, and so for the maximum.
inline void FoldPointBox(const CORVAPt* points, size_t begin, size_t end, __m128& lo, __m128& hi)
{
    for (size_t i = begin; i < end; ++i) {
        const __m128 p = _mm_loadu_ps(&points[i].x);
        lo = _mm_min_ps(p, lo);
        hi = _mm_max_ps(p, hi);
    }
}

}   // namespace

void CObjTriMesh::ComputeAverageEdgeLengthAndPointBox(float* box)
{
    // A point's x, y, z and nx are consecutive floats: four from x on are
    // read at once, the fourth lane left out.
    const size_t points = m_vPoints.size(), n = m_vTriangles.size();
    const CORVAPt* const p = m_vPoints.data();
    if (points == 0) {
        std::fill(box, box + 6, 0.0f);
        ComputeAverageEdgeLength();
        return;
    }
    __m128 lo = _mm_loadu_ps(&p[0].x), hi = lo;
    float sum = 0.0f;
    if (n > 0) {
        // The points in step with the triangles (a triangle's corners lie
        // mostly near its own share of the points), in their order.
        size_t folded = 0;
        sum = SumEdgeLengthsInOrder(m_vTriangles.data(), p, n, 0.0f, [&](size_t t) {
            const size_t upTo = static_cast<size_t>(static_cast<uint64_t>(t) * points / n);
            FoldPointBox(p, folded, upTo, lo, hi);
            folded = upTo;
        });
        FoldPointBox(p, folded, points, lo, hi);
        m_fAverageEdgeLength = sum / (3.0f * static_cast<float>(n));
    } else {
        FoldPointBox(p, 0, points, lo, hi);
        m_fAverageEdgeLength = 1.0f;
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    for (int c = 0; c < 3; ++c) {
        box[2 * c] = l[c];
        box[2 * c + 1] = h[c];
    }
}

void CObjTriMesh::ComputeAverageEdgeLength()
{
    if (m_vTriangles.empty()) {
        m_fAverageEdgeLength = 1.0f;
        return;
    }
    float sum = 0.0f;
    const size_t n = m_vTriangles.size();
    const int threads = orvena::objects::MeshLoopThreads(n, orvena::objects::LoopGrain::EdgeLengths);
    if (threads <= 1) {
        sum = SumEdgeLengthsInOrder(m_vTriangles.data(), m_vPoints.data(), n, sum);
    } else {
        // The lengths a block of triangles at a time on all processors, each
        // block's multiples taken on its thread for the binade the total is
        // expected in before it (one triangle of each block standing for all
        // of it), then the blocks joined in the order of the single pass; a
        // block whose total turns out elsewhere is made again and added one
        // length after the other. The same float as the single pass on any
        // thread count, in one pass over the mesh without a table of lengths.
        constexpr size_t BlockTriangles = orvena::objects::OrderedSumBlock / 3;
        const size_t blocks = (n + BlockTriangles - 1) / BlockTriangles;
        auto blockLengths = [this, n](size_t block, float* out) {
            const size_t begin = block * BlockTriangles, end = std::min(n, begin + BlockTriangles);
            const CORVAMeshTri* const tris = m_vTriangles.data();
            const CORVAPt* const points = m_vPoints.data();
            for (size_t t = begin; t < end; ++t) {
                PrefetchCornersAhead(tris, points, t, end);
                EdgeLengths(points, tris[t], out + 3 * (t - begin));
            }
            return 3 * (end - begin);
        };
        constexpr int NoBinade = std::numeric_limits<int>::min();
        std::vector<int> binades(blocks, NoBinade);
        std::vector<int64_t> steps(blocks, 0);
        double expected = 0.0;
        for (size_t b = 0; b < blocks; ++b) {
            int binade = 0;
            if (orvena::objects::TotalBinade(static_cast<float>(expected), binade))
                binades[b] = binade;
            const size_t first = b * BlockTriangles;
            float lengths[3];
            EdgeLengths(m_vPoints.data(), m_vTriangles[first], lengths);
            const double sample = static_cast<double>(lengths[0]) + lengths[1] + lengths[2];
            expected += sample * static_cast<double>(std::min(n, first + BlockTriangles) - first);
        }
        const int64_t count = static_cast<int64_t>(blocks);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t b = 0; b < count; ++b) {
            const size_t k = static_cast<size_t>(b);
            if (binades[k] == NoBinade)
                continue;
            float lengths[orvena::objects::OrderedSumBlock];
            const size_t values = blockLengths(k, lengths);
            if (!orvena::objects::BlockStepsInBinade(lengths, values, binades[k], steps[k]))
                binades[k] = NoBinade;
        }
        for (size_t b = 0; b < blocks; ++b) {
            if (binades[b] != NoBinade && orvena::objects::ContinueInBinade(sum, binades[b], steps[b], sum))
                continue;
            float lengths[orvena::objects::OrderedSumBlock];
            const size_t values = blockLengths(b, lengths);
            sum = orvena::objects::SumInOrder(lengths, values, sum);
        }
    }
    m_fAverageEdgeLength = sum / (3.0f * static_cast<float>(n));
}

float CObjTriMesh::GetAverageEdgeLength()
{
    if (m_fAverageEdgeLength < 0.0f)
        ComputeAverageEdgeLength();
    return m_fAverageEdgeLength;
}

void CObjTriMesh::ComputeMinEdgeLength()
{
    if (m_vTriangles.empty())
        return;
    float best = std::numeric_limits<float>::max();
    for (const CORVAMeshTri& tri : m_vTriangles) {
        const CORVAPt& p0 = m_vPoints[tri.i0];
        const CORVAPt& p1 = m_vPoints[tri.i1];
        const CORVAPt& p2 = m_vPoints[tri.i2];
        best = std::min(best, SquaredLength(p0, p1));
        best = std::min(best, SquaredLength(p1, p2));
        best = std::min(best, SquaredLength(p2, p0));
    }
    m_fMinEdgeLength = std::sqrt(best);
}

void CObjTriMesh::ComputeCenter()
{
    if (m_vPoints.empty()) {
        m_fCenter[0] = m_fCenter[1] = m_fCenter[2] = 0.0f;
        return;
    }
    // Offsets from the box midpoint keep the single-precision sums small.
    const float mx = 0.5f * (m_fBBox[0] + m_fBBox[1]);
    const float my = 0.5f * (m_fBBox[2] + m_fBBox[3]);
    const float mz = 0.5f * (m_fBBox[4] + m_fBBox[5]);
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (const CORVAPt& p : m_vPoints) {
        sx += p.x - mx;
        sy += p.y - my;
        sz += p.z - mz;
    }
    const float n = static_cast<float>(m_vPoints.size());
    m_fCenter[0] = mx + sx / n;
    m_fCenter[1] = my + sy / n;
    m_fCenter[2] = mz + sz / n;
}

void CObjTriMesh::ComputeBoundingBox()
{
    if (m_vPoints.empty()) {
        SetBoundingBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Each block starts from the first point, as the single pass does, and
    // the blocks are joined in their order with the same std::min / std::max:
    // a NaN or a signed zero ends up as it would in one pass over all.
    const size_t n = m_vPoints.size();
    const CORVAPt* const points = m_vPoints.data();
    const int blocks = MeshLoopThreads(n, LoopGrain::Scan);
    const float first[6] = {points[0].x, points[0].x, points[0].y, points[0].y, points[0].z, points[0].z};
    auto scan = [points, &first](size_t begin, size_t end, float* box) {
        for (int c = 0; c < 6; ++c)
            box[c] = first[c];
        for (size_t i = begin; i < end; ++i) {
            const CORVAPt& p = points[i];
            box[0] = std::min(box[0], p.x);
            box[1] = std::max(box[1], p.x);
            box[2] = std::min(box[2], p.y);
            box[3] = std::max(box[3], p.y);
            box[4] = std::min(box[4], p.z);
            box[5] = std::max(box[5], p.z);
        }
    };
    float box[6];
    if (blocks <= 1) {
        scan(0, n, box);
    } else {
        std::vector<float> parts(6 * static_cast<size_t>(blocks));
#pragma omp parallel for schedule(static) num_threads(blocks)
        for (int b = 0; b < blocks; ++b)
            scan(n * static_cast<size_t>(b) / static_cast<size_t>(blocks),
                 n * static_cast<size_t>(b + 1) / static_cast<size_t>(blocks), &parts[6 * static_cast<size_t>(b)]);
        for (int c = 0; c < 6; ++c)
            box[c] = first[c];
        for (int b = 0; b < blocks; ++b) {
            const float* part = &parts[6 * static_cast<size_t>(b)];
            for (int c = 0; c < 6; c += 2) {
                box[c] = std::min(box[c], part[c]);
                box[c + 1] = std::max(box[c + 1], part[c + 1]);
            }
        }
    }
    SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}

// ---- derived structures ------------------------------------------------------------------

CORVAMeshGrid* CObjTriMesh::GetMeshGrid(float cellSize)
{
    if (m_pMeshGrid && std::fabs(m_pMeshGrid->GetCellSize() - cellSize) <= GridCellTolerance)
        return m_pMeshGrid.get();
    return BuildMeshGrid(cellSize);
}

CORVAMeshGrid* CObjTriMesh::BuildMeshGrid(float cellSize)
{
    m_pMeshGrid.reset();
    m_pMeshGrid = std::make_unique<CORVAMeshGrid>(this, cellSize);
    return m_pMeshGrid.get();
}

void CObjTriMesh::DeleteMeshGrid() { m_pMeshGrid.reset(); }

void CObjTriMesh::EnsureMeshEdges()
{
    if (!m_pMeshEdges)
        m_pMeshEdges = std::make_unique<CORVAMeshEdges>(this);
}

CORVAMeshEdges* CObjTriMesh::RebuildMeshEdges()
{
    m_pMeshEdges.reset();
    m_pMeshEdges = std::make_unique<CORVAMeshEdges>(this);
    return m_pMeshEdges.get();
}

CORVAMeshEdges* CObjTriMesh::RebuildMeshEdgesAndVertexNormals()
{
    m_pMeshEdges.reset();
    m_pMeshEdges = std::make_unique<CORVAMeshEdges>(this, CORVAMeshEdges::Also::VertexNormals);
    return m_pMeshEdges.get();
}

void CObjTriMesh::DeleteMeshEdges()
{
    m_pMeshEdges.reset();
    m_bCreaseNormalsValid = false;
}

CORVAMeshTri* CObjTriMesh::GetEdgeNeighbour(const CORVAMeshTri* tri, int k, int& outSlot) const
{
    CORVAMeshTri* neighbour = m_pMeshEdges->GetNeighbour(GetTriangleIndex(tri), k);
    if (!neighbour)
        return nullptr;
    const int32_t v = tri->Corner(k);
    if (neighbour->i0 == v)
        outSlot = 2;
    else if (neighbour->i1 == v)
        outSlot = 0;
    else
        outSlot = 1;
    return neighbour;
}

// ---- rigid transform ------------------------------------------------------------------------

void CObjTriMesh::Transform(const CORVAQTrafo& trafo)
{
    const double* R = trafo.m_dR;
    const double tx = trafo.m_dTx, ty = trafo.m_dTy, tz = trafo.m_dTz;
    const int64_t nP = static_cast<int64_t>(m_vPoints.size());
    const int64_t nT = static_cast<int64_t>(m_vTriangles.size());
#pragma omp parallel num_threads(MeshLoopThreads(size_t(nP) + size_t(nT), LoopGrain::Transform))
    {
#pragma omp for schedule(static)
        for (int64_t i = 0; i < nP; ++i) {
            CORVAPt& p = m_vPoints[i];
            double r[3];
            Rotate(R, p.x, p.y, p.z, r);
            p.x = static_cast<float>(r[0] + tx);
            p.y = static_cast<float>(r[1] + ty);
            p.z = static_cast<float>(r[2] + tz);
            Rotate(R, p.nx, p.ny, p.nz, r);
            p.nx = static_cast<float>(r[0]);
            p.ny = static_cast<float>(r[1]);
            p.nz = static_cast<float>(r[2]);
        }
#pragma omp for schedule(static)
        for (int64_t i = 0; i < nT; ++i) {
            CORVAMeshTri& tri = m_vTriangles[i];
            double r[3];
            Rotate(R, tri.nx, tri.ny, tri.nz, r);
            tri.nx = static_cast<float>(r[0]);
            tri.ny = static_cast<float>(r[1]);
            tri.nz = static_cast<float>(r[2]);
        }
    }
    for (size_t i = 0; i + 2 < m_vCreaseNormals.size(); i += 3) {
        double r[3];
        Rotate(R, m_vCreaseNormals[i], m_vCreaseNormals[i + 1], m_vCreaseNormals[i + 2], r);
        m_vCreaseNormals[i] = static_cast<float>(r[0]);
        m_vCreaseNormals[i + 1] = static_cast<float>(r[1]);
        m_vCreaseNormals[i + 2] = static_cast<float>(r[2]);
    }
    ComputeBoundingBox();
    DropPoseCaches(trafo, false);
}

void CObjTriMesh::TransformInverse(const CORVAQTrafo& trafo)
{
    const double* R = trafo.m_dR;
    const double tx = trafo.m_dTx, ty = trafo.m_dTy, tz = trafo.m_dTz;
    const int64_t nP = static_cast<int64_t>(m_vPoints.size());
    const int64_t nT = static_cast<int64_t>(m_vTriangles.size());
#pragma omp parallel num_threads(MeshLoopThreads(size_t(nP) + size_t(nT), LoopGrain::Transform))
    {
#pragma omp for schedule(static)
        for (int64_t i = 0; i < nP; ++i) {
            CORVAPt& p = m_vPoints[i];
            // The difference is rounded to float before the rotation.
            const float dx = static_cast<float>(p.x - tx);
            const float dy = static_cast<float>(p.y - ty);
            const float dz = static_cast<float>(p.z - tz);
            double r[3];
            RotateTransposed(R, dx, dy, dz, r);
            p.x = static_cast<float>(r[0]);
            p.y = static_cast<float>(r[1]);
            p.z = static_cast<float>(r[2]);
            RotateTransposed(R, p.nx, p.ny, p.nz, r);
            p.nx = static_cast<float>(r[0]);
            p.ny = static_cast<float>(r[1]);
            p.nz = static_cast<float>(r[2]);
        }
#pragma omp for schedule(static)
        for (int64_t i = 0; i < nT; ++i) {
            CORVAMeshTri& tri = m_vTriangles[i];
            double r[3];
            RotateTransposed(R, tri.nx, tri.ny, tri.nz, r);
            tri.nx = static_cast<float>(r[0]);
            tri.ny = static_cast<float>(r[1]);
            tri.nz = static_cast<float>(r[2]);
        }
    }
    for (size_t i = 0; i + 2 < m_vCreaseNormals.size(); i += 3) {
        double r[3];
        RotateTransposed(R, m_vCreaseNormals[i], m_vCreaseNormals[i + 1], m_vCreaseNormals[i + 2], r);
        m_vCreaseNormals[i] = static_cast<float>(r[0]);
        m_vCreaseNormals[i + 1] = static_cast<float>(r[1]);
        m_vCreaseNormals[i + 2] = static_cast<float>(r[2]);
    }
    DropPoseCaches(trafo, true);
}

// After a rigid motion the grid and the centre describe the old pose: drop
// the grid (rebuilt on demand) and the centre, and move the reduced drawing
// copy along so that it stays in place over the mesh. Edge lengths and the
// adjacency do not depend on the pose.
void CObjTriMesh::DropPoseCaches(const CORVAQTrafo& trafo, bool inverse)
{
    m_pMeshGrid.reset();
    m_bCenterValid = 0;
    if (m_pReducedMesh) {
        if (inverse)
            m_pReducedMesh->TransformInverse(trafo);
        else
            m_pReducedMesh->Transform(trafo);
    }
}

void CObjTriMesh::RotateCreaseNormals(const float* R, bool inverse)
{
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i + 2 < m_vCreaseNormals.size(); i += 3) {
        float* n = &m_vCreaseNormals[i];
        if (inverse)
            m_pMathCore->InverseTransformPoint(n, n, R, zero);
        else
            m_pMathCore->TransformPoint(n, n, R, zero);
    }
}

// ---- copying into the document -----------------------------------------------------------------

int CObjTriMesh::Duplicate()
{
    if (!m_pDoc)
        return -1;
    auto* copy = new CObjTriMesh();
    *copy = *this;
    m_pDoc->AddObject(this, copy, 1);
    copy->SetStatus("Copied");
    copy->SetDisplayMode(m_nDisplayMode);
    return 0;
}
