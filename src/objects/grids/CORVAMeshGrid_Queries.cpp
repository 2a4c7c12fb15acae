// Point queries of the triangle grid: nearest triangle, side of a point,
// vertices and triangles within a radius, triangles cut by a plane.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/Vec3.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

using orvena::core::Dot3;

// A triangle with the bounding box lo..hi certainly lies farther from p
// than bestD2 when this bound exceeds it (BoxFartherThan): the box distance
// is a lower bound of the triangle distance, and the margin (1e-4 of the
// squared distance to the box's far corner) covers the rounding of
// SquaredDistancePointTriangle many times over, so a triangle passed over
// here could never have replaced the best there. Saves the full distance
// computation for most triangles.
inline float BoxBound(const float* p, const float* lo, const float* hi)
{
    float lower = 0.0f, far2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float d = p[a] < lo[a] ? lo[a] - p[a] : (p[a] > hi[a] ? p[a] - hi[a] : 0.0f);
        lower += d * d;
        const float f = std::max(std::fabs(p[a] - lo[a]), std::fabs(p[a] - hi[a]));
        far2 += f * f;
    }
    return lower - 1e-4f * far2;
}

inline bool BoxFartherThan(const float* p, const float* lo, const float* hi, float bestD2)
{
    return BoxBound(p, lo, hi) > bestD2;
}

// BoxFartherThan's bound, lower - 1e-4 far2, for m entries whose box axes
// lie `stride` apart (min x, y, z, then max x, y, z): the same operations in
// the same order, on all entries at once.
inline void BoxBounds(const float* p, const float* boxes, size_t stride, int32_t m, float* bound)
{
    const float* lx = boxes;
    const float* ly = boxes + stride;
    const float* lz = boxes + 2 * stride;
    const float* hx = boxes + 3 * stride;
    const float* hy = boxes + 4 * stride;
    const float* hz = boxes + 5 * stride;
    // max(l - p, p - h, 0) is the ternary of BoxFartherThan (l <= h): the
    // same value, or a zero of either sign, which squares alike. Sums in
    // BoxFartherThan's order (0 + x is x).
    int32_t q = 0;
#if defined(__SSE2__)
    const __m128 px = _mm_set1_ps(p[0]), py = _mm_set1_ps(p[1]), pz = _mm_set1_ps(p[2]);
    const __m128 zero = _mm_setzero_ps(), margin = _mm_set1_ps(1e-4f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    auto gap = [&](__m128 c, __m128 l, __m128 h) {
        return _mm_max_ps(_mm_max_ps(_mm_sub_ps(l, c), _mm_sub_ps(c, h)), zero);
    };
    auto reach = [&](__m128 c, __m128 l, __m128 h) {
        return _mm_max_ps(_mm_and_ps(_mm_sub_ps(c, l), magnitude), _mm_and_ps(_mm_sub_ps(c, h), magnitude));
    };
    for (; q + 4 <= m; q += 4) {
        const __m128 lxq = _mm_loadu_ps(lx + q), lyq = _mm_loadu_ps(ly + q), lzq = _mm_loadu_ps(lz + q);
        const __m128 hxq = _mm_loadu_ps(hx + q), hyq = _mm_loadu_ps(hy + q), hzq = _mm_loadu_ps(hz + q);
        const __m128 dx = gap(px, lxq, hxq), dy = gap(py, lyq, hyq), dz = gap(pz, lzq, hzq);
        const __m128 fx = reach(px, lxq, hxq), fy = reach(py, lyq, hyq), fz = reach(pz, lzq, hzq);
        const __m128 lower = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 far2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)), _mm_mul_ps(fz, fz));
        _mm_storeu_ps(bound + q, _mm_sub_ps(lower, _mm_mul_ps(margin, far2)));
    }
#endif
    for (; q < m; ++q) {
        const float lo[3] = {lx[q], ly[q], lz[q]};
        const float hi[3] = {hx[q], hy[q], hz[q]};
        bound[q] = BoxBound(p, lo, hi);
    }
}

// Bit q set for each of the m (at most 64) bounds that is not greater than
// limit (a bound that is not a number included).
inline uint64_t NotFartherMask(const float* bound, int32_t m, float limit)
{
    uint64_t mask = 0;
    int32_t q = 0;
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(limit);
    for (; q + 4 <= m; q += 4)
        mask |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpngt_ps(_mm_loadu_ps(bound + q), l))) << q;
#endif
    for (; q < m; ++q)
        mask |= static_cast<uint64_t>(!(bound[q] > limit)) << q;
    return mask;
}

// Bounding box of the triangle (A, B, C): lo[3], then hi[3].
inline void TriangleBox(const float* A, const float* B, const float* C, float* box)
{
    for (int a = 0; a < 3; ++a) {
        box[a] = std::min(std::min(A[a], B[a]), C[a]);
        box[3 + a] = std::max(std::max(A[a], B[a]), C[a]);
    }
}

// Per run entry beside the box: the triangle's centroid c, the radius rho
// about c that holds its corners, and its unit normal n (or 0).
constexpr int DiscFloats = 8;

// True when the triangle of `disc` certainly lies farther from p than
// bestD2. With h the height of p over the triangle's plane and l its
// distance from c within the plane, every point of the triangle lies at
// least h² + max(0, l - rho)² (squared) from p: far tighter than the box
// for the triangles beside the nearest one. The normal is stored only for
// well-shaped triangles, where its rounding turns the bound by far less than
// the margin (1e-4 of |p - c|² + rho², as the box test's); without it the
// bound is that of the ball about c, and a sliver (whose distance the math
// core computes less precisely) gets an infinite radius, so that only the
// box test judges it.
inline bool DiscFartherThan(const float* p, const float* disc, float bestD2)
{
    const float pc[3] = {p[0] - disc[0], p[1] - disc[1], p[2] - disc[2]};
    const float rho = disc[3];
    const float L2 = pc[0] * pc[0] + pc[1] * pc[1] + pc[2] * pc[2];
    const float h = pc[0] * disc[4] + pc[1] * disc[5] + pc[2] * disc[6];
    const float h2 = h * h;
    const float e = std::sqrt(std::max(0.0f, L2 - h2)) - rho;
    const float bound = h2 + (e > 0.0f ? e * e : 0.0f);
    return bound - 1e-4f * (L2 + rho * rho) > bestD2;
}

// The disc record of the triangle (A, B, C), in double precision.
inline void TriangleDisc(const float* A, const float* B, const float* C, float* disc)
{
    double c[3], u[3], v[3];
    for (int a = 0; a < 3; ++a) {
        c[a] = (double(A[a]) + double(B[a]) + double(C[a])) / 3.0;
        u[a] = double(B[a]) - double(A[a]);
        v[a] = double(C[a]) - double(A[a]);
    }
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double rho = 0.0, longest2 = 0.0;
    const float* corners[3] = {A, B, C};
    for (int m = 0; m < 3; ++m) {
        const float* P = corners[m];
        const float* Q = corners[(m + 1) % 3];
        double r2 = 0.0, e2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            r2 += (double(P[a]) - c[a]) * (double(P[a]) - c[a]);
            e2 += (double(Q[a]) - double(P[a])) * (double(Q[a]) - double(P[a]));
        }
        rho = std::max(rho, std::sqrt(r2));
        longest2 = std::max(longest2, e2);
    }
    // Twice the area against the longest edge squared: 0.02 keeps the
    // smallest angle above about one degree.
    const bool wellShaped = area2 > 0.02 * longest2 && std::isfinite(area2);
    for (int a = 0; a < 3; ++a) {
        disc[a] = static_cast<float>(c[a]);
        disc[4 + a] = wellShaped ? static_cast<float>(n[a] / area2) : 0.0f;
    }
    disc[3] = wellShaped ? static_cast<float>(rho * (1.0 + 1e-5)) + 1e-6f : HUGE_VALF;
    disc[7] = 0.0f;
}

// The lower bound of the squared distance from p to anything inside the
// cylinder of `cylinder` (centre c, radius rho about the axis through c
// along the unit n, half height tau), less the margin 1e-4 (|p - c|² + rho²
// + tau²) that covers the rounding (as DiscFartherThan's): with h the
// height of p along n and l its distance from the axis, max(0, |h| - tau)²
// + max(0, l - rho)². -inf without a cylinder (rho infinite).
inline float CylinderBound(const float* p, const float* cylinder)
{
    const float pc[3] = {p[0] - cylinder[0], p[1] - cylinder[1], p[2] - cylinder[2]};
    const float rho = cylinder[3], tau = cylinder[7];
    const float L2 = pc[0] * pc[0] + pc[1] * pc[1] + pc[2] * pc[2];
    const float h = pc[0] * cylinder[4] + pc[1] * cylinder[5] + pc[2] * cylinder[6];
    const float above = std::fabs(h) - tau;
    const float e = std::sqrt(std::max(0.0f, L2 - h * h)) - rho;
    const float bound = (above > 0.0f ? above * above : 0.0f) + (e > 0.0f ? e * e : 0.0f);
    return bound - 1e-4f * (L2 + rho * rho + tau * tau);
}

// The cylinder record of a run of m triangles (corners through corner(r, k)):
// the axis the sum of the triangles' disc normals, the centre that of the
// run box, radius and half height from the corners in double precision,
// widened as TriangleDisc widens its radius. None (infinite radius) when
// the normals cancel or a corner is not finite.
template <class Corner>
void RunCylinder(const float* discs, int32_t m, const float* box, Corner&& corner, float* cylinder)
{
    double n[3] = {0.0, 0.0, 0.0};
    for (int32_t r = 0; r < m; ++r)
        for (int a = 0; a < 3; ++a)
            n[a] += double(discs[DiscFloats * r + 4 + a]);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int a = 0; a < 3; ++a) {
        cylinder[a] = static_cast<float>(0.5 * (double(box[a]) + double(box[3 + a])));
        cylinder[4 + a] = length > 0.0 ? static_cast<float>(n[a] / length) : 0.0f;
    }
    // The axis as stored, so that the corners are measured against the one
    // the queries use.
    const double axis[3] = {cylinder[4], cylinder[5], cylinder[6]};
    double rho = 0.0, tau = 0.0;
    bool finite = length > 0.0 && std::isfinite(length);
    for (int32_t r = 0; r < m && finite; ++r)
        for (int k = 0; k < 3; ++k) {
            const float* v = corner(r, k);
            double w[3], w2 = 0.0, h = 0.0;
            for (int a = 0; a < 3; ++a) {
                w[a] = double(v[a]) - double(cylinder[a]);
                w2 += w[a] * w[a];
                h += w[a] * axis[a];
            }
            finite = finite && std::isfinite(w2);
            tau = std::max(tau, std::fabs(h));
            rho = std::max(rho, std::sqrt(std::max(0.0, w2 - h * h)));
        }
    const double axis2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    // A stored axis off unit length by its rounding: the heights and radii
    // above are those along it, scaled by its length; the widening covers it.
    finite = finite && std::fabs(axis2 - 1.0) < 1e-5;
    cylinder[3] = finite ? static_cast<float>(rho * (1.0 + 1e-5)) + 1e-6f : HUGE_VALF;
    cylinder[7] = finite ? static_cast<float>(tau * (1.0 + 1e-5)) + 1e-6f : HUGE_VALF;
}

inline bool FartherThan(const float* p, const float* A, const float* B, const float* C, float bestD2)
{
    float box[6];
    TriangleBox(A, B, C, box);
    return BoxFartherThan(p, box, box + 3, bestD2);
}

}   // namespace

float CORVAMeshGrid::CubeDistance2(const CGridCube& cube, const float* p) const
{
    const float c = m_fCellSize;
    const int idx[3] = {cube.i, cube.j, cube.k};
    float d2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float lo = m_fBounds[2 * a] + idx[a] * c;
        const float hi = lo + c;
        const float d = p[a] < lo ? lo - p[a] : (p[a] > hi ? p[a] - hi : 0.0f);
        d2 += d * d;
    }
    return d2;
}

// The triangles one search has already tested, direct-mapped by index. A
// triangle tested once can never replace the best later (the best distance
// only shrinks), so a repeat in another cell is passed over; a slot taken by
// another triangle only costs a repeated test.
namespace {

// A list of trivially copyable entries whose first N lie in the list itself
// (on the stack of its owner) and only a longer list on the heap; the room
// is kept across clear().
template <class T, size_t N>
class InPlaceList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    InPlaceList() = default;
    InPlaceList(const InPlaceList&) = delete;
    InPlaceList& operator=(const InPlaceList&) = delete;

    void push_back(const T& value)
    {
        if (m_size == m_capacity)
            Grow();
        m_data[m_size++] = value;
    }
    void clear() { m_size = 0; }
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    void Grow()
    {
        std::vector<T> larger(2 * m_capacity);
        std::copy(m_data, m_data + m_size, larger.begin());
        m_heap.swap(larger);
        m_data = m_heap.data();
        m_capacity = m_heap.size();
    }

    T m_inPlace[N];   // left unset: only entries below m_size are read
    T* m_data = m_inPlace;
    size_t m_size = 0;
    size_t m_capacity = N;
    std::vector<T> m_heap;
};

}   // namespace

struct CORVAMeshGrid::TestedTriangles {
    static constexpr int Slots = 256;
    int32_t slot[Slots];
    TestedTriangles() { std::fill(slot, slot + Slots, -1); }
    // True when t was tested before; else records it.
    bool Seen(int32_t t)
    {
        int32_t& s = slot[t & (Slots - 1)];
        if (s == t)
            return true;
        s = t;
        return false;
    }
};

template <bool Facing>
void CORVAMeshGrid::NearestInRun(const CGridCube* cube, const float* p, const float* direction, float maxD2,
                                 const CORVAMeshTri*& best, float& bestD2, float& s, float& t, int& code,
                                 TestedTriangles* tested, const float* cellBox, TieNote* tie, float cellSlack) const
{
    if (!cube)
        return;
    const float cubeD2 = CubeDistance2(*cube, p);
    if (maxD2 < cubeD2 || (best && cubeD2 > bestD2 + cellSlack))
        return;
    // The bound of the run's box never exceeds that of a triangle's box in
    // it (each term of the float sum is as small or smaller, the margin as
    // large or larger): beyond the best, the box test below would pass over
    // every triangle of the run.
    if (best && cellBox && BoxBound(p, cellBox, cellBox + 3) > bestD2)
        return;
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    const CORVAPt* points = m_pMesh->m_vPoints.data();
    const int32_t* run = m_vTriIndices.data() + cube->first;
    if (m_nRunEntries != 0) {
        // The same tests in the same order, the boxes read from the runs' own
        // copy: only the triangles the box test keeps are loaded. The box
        // bound of a block of entries is computed at once (the entries' box
        // axes lie side by side, so the loop runs on vector lanes) and then
        // compared with the best distance of the moment.
        const size_t n = m_nRunEntries;
        const float* boxes = m_pRunBoxes.get() + static_cast<size_t>(cube->first);
        const float* discs = m_pRunDiscs.get() + DiscFloats * static_cast<size_t>(cube->first);
        constexpr int32_t Block = 64;
        float bound[Block];
        for (int32_t r0 = 0; r0 < cube->count; r0 += Block) {
            const int32_t m = std::min(Block, cube->count - r0);
            BoxBounds(p, boxes + r0, n, m, bound);
            // The entries the box test keeps against the best distance at
            // the block's start (all without a best): within the block the
            // best only comes nearer, so the test below passes over every
            // other entry anyway and is made again on these.
            const uint64_t all = m == Block ? ~uint64_t(0) : (uint64_t(1) << m) - 1;
            const uint64_t kept = best ? NotFartherMask(bound, m, bestD2) : all;
            for (uint64_t left = kept; left; left &= left - 1) {
                const int32_t q = __builtin_ctzll(left);
                const int32_t r = r0 + q;
                // The box test first: a triangle it passes over now it passes
                // over wherever it comes again (the bound depends on the
                // point and the triangle alone, the best distance only
                // shrinks), so it need not be recorded as tested.
                if (best && bound[q] > bestD2)
                    continue;
                if (tested && best && tested->Seen(run[r]))
                    continue;
                if (best && DiscFartherThan(p, discs + DiscFloats * r, bestD2))
                    continue;
                const CORVAMeshTri& tri = triangles[run[r]];
                if constexpr (Facing) {
                    if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] < 0.0f)
                        continue;
                }
                float ss, tt;
                int loc;
                const float d2 = m_MathCore.SquaredDistancePointTriangle(p, &points[tri.i0].x, &points[tri.i1].x,
                                                                         &points[tri.i2].x, &ss, &tt, &loc);
                if (!best || d2 < bestD2) {
                    best = &tri;
                    bestD2 = d2;
                    s = ss;
                    t = tt;
                    code = loc;
                    if (tie) {
                        tie->found = false;
                        if (tie->feet)
                            tie->feet->clear();
                    }
                } else if (tie && d2 == bestD2 && &tri != best) {
                    tie->found = true;
                    if (tie->feet)
                        tie->feet->push_back({&tri, ss, tt, loc});
                }
            }
        }
        return;
    }
    // The loop waits on memory (triangle records, then their corners): ask
    // for the run's records at once so that their loads overlap.
    for (int32_t r = 0; r < cube->count; ++r)
        __builtin_prefetch(&triangles[run[r]]);
    for (int32_t r = 0; r < cube->count; ++r) {
        if (r + 1 < cube->count) {
            const CORVAMeshTri& next = triangles[run[r + 1]];
            __builtin_prefetch(&points[next.i0]);
            __builtin_prefetch(&points[next.i1]);
            __builtin_prefetch(&points[next.i2]);
        }
        if (tested && best && tested->Seen(run[r]))
            continue;
        const CORVAMeshTri& tri = triangles[run[r]];
        if constexpr (Facing) {
            if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] < 0.0f)
                continue;
        }
        const float* A = &points[tri.i0].x;
        const float* B = &points[tri.i1].x;
        const float* C = &points[tri.i2].x;
        if (best && FartherThan(p, A, B, C, bestD2))
            continue;
        float ss, tt;
        int loc;
        const float d2 = m_MathCore.SquaredDistancePointTriangle(p, A, B, C, &ss, &tt, &loc);
        if (!best || d2 < bestD2) {
            best = &tri;
            bestD2 = d2;
            s = ss;
            t = tt;
            code = loc;
            if (tie) {
                tie->found = false;
                if (tie->feet)
                    tie->feet->clear();
            }
        } else if (tie && d2 == bestD2 && &tri != best) {
            tie->found = true;
            if (tie->feet)
                tie->feet->push_back({&tri, ss, tt, loc});
        }
    }
}

void CORVAMeshGrid::NearestInCell(const CGridCube* cube, const float* p, float maxD2, const CORVAMeshTri*& best,
                                  float& bestD2, float& s, float& t, int& code) const
{
    NearestInRun<false>(cube, p, nullptr, maxD2, best, bestD2, s, t, code, nullptr);
}

void CORVAMeshGrid::NearestFacingInCell(const CGridCube* cube, const float* p, const float* direction, float maxD2,
                                        const CORVAMeshTri*& best, float& bestD2, float& s, float& t, int& code) const
{
    NearestInRun<true>(cube, p, direction, maxD2, best, bestD2, s, t, code, nullptr);
}

// One nearest-triangle search. The search as defined walks shell after shell
// of cells around the point's cell, the cells of a shell in a fixed order, and
// tests each existing cell against the best distance so far; of equally near
// triangles the first met wins. This searches exactly the cells that walk
// searches, in its order, but finds them without touching the empty and
// out-of-reach ones: a cell is searched only while its cube distance is
// within the reach and, once there is a best triangle, within the best
// distance (NearestInRun's test), and whole faces, blocks and rows that hold
// no cell or lie out of reach are passed over.
template <bool Facing>
struct CORVAMeshGrid::NearestSearch {
    // A cell waiting to be visited, with its box in m_vCellBoxes (null when
    // the grid has none).
    struct PendingCell {
        CGridCube cube;
        const float* box;
    };

    // The one or two slabs of cells along the pair axis that a shell face
    // spans: cell indices w and their squared slab distances dw.
    struct Slabs {
        int count;
        int w[2];
        float dw[2];
    };

    NearestSearch(const CORVAMeshGrid& grid, const float* point, const float* direction, float maxDist)
        : grid(grid), point(point), direction(direction), reach2(maxDist * maxDist)
    {
        grid.CellOf(point, centre);
    }

    // The squared distance a cell must not exceed to be searched.
    float Limit() const { return best && bestD2 < reach2 ? bestD2 : reach2; }

    // Squared distance from the point to the slab of cell index idx on an
    // axis, computed as CubeDistance2 does.
    float AxisD2(int a, int idx) const
    {
        const float lo = grid.m_fBounds[2 * a] + idx * grid.m_fCellSize;
        const float hi = lo + grid.m_fCellSize;
        const float d = point[a] < lo ? lo - point[a] : (point[a] > hi ? point[a] - hi : 0.0f);
        return d * d;
    }

    // Cube distance of the cell with per-axis terms dO (outer axis AO), dN
    // (inner AN) and dW (pair AW), summed in axis order as CubeDistance2
    // sums them (float addition is commutative, not associative). Float
    // sums of non-negative terms never decrease when a term grows, so a term
    // replaced by a smaller one gives a lower bound.
    template <int AO, int AN>
    static float CellD2(float dO, float dN, float dW)
    {
        static_assert(AN == 2 || (AO == 0 && AN == 1), "sweep axes");
        if constexpr (AN == 2)
            return (dO + dW) + dN;
        else
            return (dO + dN) + dW;
    }

    // The clamped index box of shell r.
    void ShellBox(int r, int* lo, int* hi) const
    {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::max(0, centre[a] - r);
            hi[a] = std::min(grid.m_nCells[a] - 1, centre[a] + r);
        }
    }

    bool BoxHasCells(const int* lo, const int* hi) const
    {
        int blo[3], bhi[3];
        for (int a = 0; a < 3; ++a) {
            blo[a] = lo[a] >> grid.m_nBlockShift;
            bhi[a] = hi[a] >> grid.m_nBlockShift;
        }
        return grid.BlocksHaveCells(blo, bhi);
    }

    // Shells that do not reach the grid, or whose box holds no cell, are
    // visited without effect: the first shell up to `last` whose box holds a
    // cell (boxes only grow with r), or -1 when there is none.
    int FirstShellWithCells(int last) const
    {
        int first = 0;
        for (int a = 0; a < 3; ++a)
            first = std::max(first, centre[a] < 0 ? -centre[a] : std::max(0, centre[a] - (grid.m_nCells[a] - 1)));
        if (first > last || grid.m_vCubes.empty())
            return -1;
        int lo[3], hi[3];
        ShellBox(last, lo, hi);
        if (!BoxHasCells(lo, hi))
            return -1;
        int a = first, b = last;   // the box of b holds a cell
        while (a < b) {
            const int mid = a + (b - a) / 2;
            ShellBox(mid, lo, hi);
            if (BoxHasCells(lo, hi))
                b = mid;
            else
                a = mid + 1;
        }
        return a;
    }

    // The clamped box of the previous shell: where clamping cuts the box its
    // border slices repeat cells already visited, which cannot change the
    // result (only a strictly nearer triangle replaces the best).
    void SetPreviousBox(const int* lo, const int* hi)
    {
        for (int a = 0; a < 3; ++a) {
            prev[2 * a] = lo[a];
            prev[2 * a + 1] = hi[a];
        }
    }

    // Visits the waiting cells: first the loads of their runs' triangle
    // records and corners are asked for, then each run is searched.
    void Flush()
    {
        const CORVAMeshTri* triangles = grid.m_pMesh->m_vTriangles.data();
        const CORVAPt* points = grid.m_pMesh->m_vPoints.data();
        const int32_t* indices = grid.m_vTriIndices.data();
        if (grid.m_nRunEntries != 0) {
            // The runs' boxes are contiguous: ask for their cache lines.
            int lines = 512;
            for (const PendingCell& cell : pending) {
                const CGridCube& cube = cell.cube;
                for (int a = 0; a < 6; ++a) {
                    const char* from = reinterpret_cast<const char*>(grid.m_pRunBoxes.get() + a * grid.m_nRunEntries +
                                                                     static_cast<size_t>(cube.first));
                    const char* to = from + 4 * static_cast<size_t>(cube.count);
                    for (const char* line = from; line < to && lines > 0; line += 64, --lines)
                        __builtin_prefetch(line);
                }
            }
            for (const PendingCell& cell : pending)
                grid.NearestInRun<Facing>(&cell.cube, point, direction, reach2, best, bestD2, bs, bt, bcode, &tested,
                                          cell.box, tie, cellSlack);
            pending.clear();
            return;
        }
        int budget = 512;
        for (const PendingCell& cell : pending) {
            const int32_t* run = indices + cell.cube.first;
            const CGridCube& cube = cell.cube;
            for (int32_t r = 0; r < cube.count && budget > 0; ++r, --budget)
                __builtin_prefetch(&triangles[run[r]]);
        }
        budget = 256;
        for (const PendingCell& cell : pending) {
            const int32_t* run = indices + cell.cube.first;
            const CGridCube& cube = cell.cube;
            for (int32_t r = 0; r < cube.count && budget > 0; ++r, --budget) {
                const CORVAMeshTri& tri = triangles[run[r]];
                __builtin_prefetch(&points[tri.i0]);
                __builtin_prefetch(&points[tri.i1]);
                __builtin_prefetch(&points[tri.i2]);
            }
        }
        for (const PendingCell& cell : pending)
            grid.NearestInRun<Facing>(&cell.cube, point, direction, reach2, best, bestD2, bs, bt, bcode, &tested,
                                      nullptr, tie, cellSlack);
        pending.clear();
    }

    // Cell (o, n, w) of a sweep with cube distance d2: queued when it exists,
    // is in reach and was not in the previous shell's box.
    template <int AO, int AN, int AW>
    void VisitCell(int o, int n, int w, float d2)
    {
        if (d2 > Limit())
            return;
        int idx[3];
        idx[AO] = o;
        idx[AN] = n;
        idx[AW] = w;
        // Only a box cut by the grid repeats cells of the previous shell.
        if (clamped && idx[0] >= prev[0] && idx[0] <= prev[1] && idx[1] >= prev[2] && idx[1] <= prev[3] &&
            idx[2] >= prev[4] && idx[2] <= prev[5])
            return;
        CGridCube cube;
        int32_t slot = -1;
        if (!grid.LookupCell(idx[0], idx[1], idx[2], cube, &slot))
            return;
        // A cell whose run box lies beyond the best would be passed over
        // when visited (the best distance only shrinks meanwhile).
        const float* box = grid.m_vCellBoxes.empty() ? nullptr : grid.m_vCellBoxes.data() + 6 * slot;
        if (best && box &&
            (BoxBound(point, box, box + 3) > bestD2 ||
             CylinderBound(point, grid.m_vCellDiscs.data() + 8 * slot) > bestD2))
            return;
        __builtin_prefetch(grid.m_vTriIndices.data() + cube.first);
        pending.push_back({cube, box});
        // Until a first triangle is known nothing prunes: visit at once to
        // get one.
        if (!best)
            Flush();
    }

    // Whether a cell with outer term dO and inner term dN is in reach for
    // either slab (a lower bound for larger terms).
    template <int AO, int AN>
    bool Reaches(const Slabs& slabs, float dO, float dN) const
    {
        const float bound = Limit();
        return !(CellD2<AO, AN>(dO, dN, slabs.dw[0]) > bound) ||
               (slabs.count == 2 && !(CellD2<AO, AN>(dO, dN, slabs.dw[1]) > bound));
    }

    // Whether the blocks ob0..ob1 (outer) by nb0..nb1 (inner) hold a cell in
    // either slab.
    template <int AO, int AN, int AW>
    bool BlocksHold(const Slabs& slabs, int ob0, int ob1, int nb0, int nb1) const
    {
        for (int q = 0; q < slabs.count; ++q) {
            int lo[3], hi[3];
            lo[AO] = ob0;
            hi[AO] = ob1;
            lo[AN] = nb0;
            hi[AN] = nb1;
            lo[AW] = hi[AW] = slabs.w[q] >> grid.m_nBlockShift;
            if (grid.BlocksHaveCells(lo, hi))
                return true;
        }
        return false;
    }

    // The cells (o, n, w) for n from n0 to n1 and each slab w. Cells along z
    // are consecutive bits: with the cell bits only the existing ones of the
    // stretch are visited.
    template <int AO, int AN, int AW>
    void SweepRow(const Slabs& slabs, int o, float dO, int n0, int n1)
    {
        if constexpr (AN == 2) {
            if (grid.m_bCellBits && n1 - n0 < 64) {
                uint64_t bits[2] = {0, 0};
                for (int q = 0; q < slabs.count; ++q) {
                    int idx[3];
                    idx[AO] = o;
                    idx[AW] = slabs.w[q];
                    bits[q] = grid.CellBitsAlongZ(idx[0], idx[1], n0, n1);
                }
                for (uint64_t any = bits[0] | bits[1]; any; any &= any - 1) {
                    const int n = n0 + __builtin_ctzll(any);
                    const float dN = AxisD2(AN, n);
                    for (int q = 0; q < slabs.count; ++q)
                        if ((bits[q] >> (n - n0)) & 1u)
                            VisitCell<AO, AN, AW>(o, n, slabs.w[q], CellD2<AO, AN>(dO, dN, slabs.dw[q]));
                }
                return;
            }
        }
        for (int n = n0; n <= n1; ++n) {
            const float dN = AxisD2(AN, n);
            for (int q = 0; q < slabs.count; ++q)
                VisitCell<AO, AN, AW>(o, n, slabs.w[q], CellD2<AO, AN>(dO, dN, slabs.dw[q]));
        }
    }

    // Cells (o, n, w) of a shell face: o along axis AO from oLo to oHi
    // (outer), n along AN from nLo to nHi (inner), and for each the pair
    // values w0 then w1 (w1 < 0: none) along AW. Blocks of cells are passed
    // over when they hold no cell or lie out of reach.
    template <int AO, int AN, int AW>
    void SweepFace(int oLo, int oHi, int nLo, int nHi, int w0, int w1)
    {
        if (oLo > oHi || nLo > nHi)
            return;
        const int S = grid.m_nBlockShift;
        const Slabs slabs{w1 >= 0 ? 2 : 1, {w0, w1}, {AxisD2(AW, w0), w1 >= 0 ? AxisD2(AW, w1) : 0.0f}};
        if (!BlocksHold<AO, AN, AW>(slabs, oLo >> S, oHi >> S, nLo >> S, nHi >> S))
            return;
        const float dnNearest = AxisD2(AN, std::clamp(centre[AN], nLo, nHi));
        for (int ob = oLo >> S; ob <= (oHi >> S); ++ob) {
            const int o0 = std::max(oLo, ob << S), o1 = std::min(oHi, ((ob + 1) << S) - 1);
            const float dOBlock = AxisD2(AO, std::clamp(centre[AO], o0, o1));
            if (!Reaches<AO, AN>(slabs, dOBlock, dnNearest) ||
                !BlocksHold<AO, AN, AW>(slabs, ob, ob, nLo >> S, nHi >> S))
                continue;
            innerBlocks.clear();
            for (int nb = nLo >> S; nb <= (nHi >> S); ++nb) {
                const int n0 = std::max(nLo, nb << S), n1 = std::min(nHi, ((nb + 1) << S) - 1);
                if (Reaches<AO, AN>(slabs, dOBlock, AxisD2(AN, std::clamp(centre[AN], n0, n1))) &&
                    BlocksHold<AO, AN, AW>(slabs, ob, ob, nb, nb))
                    innerBlocks.push_back(nb);
            }
            for (int o = o0; o <= o1; ++o) {
                const float dO = AxisD2(AO, o);
                if (!Reaches<AO, AN>(slabs, dO, dnNearest))
                    continue;
                for (int nb : innerBlocks) {
                    const int n0 = std::max(nLo, nb << S), n1 = std::min(nHi, ((nb + 1) << S) - 1);
                    // The block's nearest inner slab gives a lower bound.
                    if (Reaches<AO, AN>(slabs, dO, AxisD2(AN, std::clamp(centre[AN], n0, n1))))
                        SweepRow<AO, AN, AW>(slabs, o, dO, n0, n1);
                }
            }
        }
    }

    // Searches shell r; true once its box covers the whole grid (every cell
    // has been visited then).
    bool SearchShell(int r)
    {
        int lo[3], hi[3];
        ShellBox(r, lo, hi);
        const int x0 = lo[0], x1 = hi[0], y0 = lo[1], y1 = hi[1], z0 = lo[2], z1 = hi[2];
        clamped = false;
        for (int a = 0; a < 3; ++a)
            clamped = clamped || centre[a] - r < 0 || centre[a] + r > grid.m_nCells[a] - 1;
        // Shell order: for y, z the cells (x0, y, z), (x1, y, z); then for x
        // strictly inside, z the cells (x, y0, z), (x, y1, z); then for x and y
        // strictly inside the cells (x, y, z0), (x, y, z1).
        SweepFace<1, 2, 0>(y0, y1, z0, z1, x0, x1 > x0 ? x1 : -1);
        SweepFace<0, 2, 1>(x0 + 1, x1 - 1, z0, z1, y0, y1 > y0 ? y1 : -1);
        SweepFace<0, 1, 2>(x0 + 1, x1 - 1, y0 + 1, y1 - 1, z0, z1 > z0 ? z1 : -1);
        Flush();
        SetPreviousBox(lo, hi);
        return x0 == 0 && y0 == 0 && z0 == 0 && x1 == grid.m_nCells[0] - 1 && y1 == grid.m_nCells[1] - 1 &&
               z1 == grid.m_nCells[2] - 1;
    }

    // Shells `first` to `last`, until the best triangle lies within the
    // shells searched.
    void Run(int first, int last)
    {
        if (first > 0) {
            int lo[3], hi[3];
            ShellBox(first - 1, lo, hi);
            SetPreviousBox(lo, hi);
        }
        for (int r = first; r <= last; ++r) {
            if (best) {
                const float ring = static_cast<float>(r - 1) * grid.m_fCellSize;
                if (bestD2 < ring * ring)
                    break;
            }
            if (SearchShell(r))
                break;
        }
    }

    // The search from a first best (a hint): the existing cells of the index
    // box that holds the ball of the best distance about the point, row by
    // row, each searched while its cube lies within the best distance of the
    // moment. The order of the cells does not matter here: only the nearest
    // distance and whether two triangles share it do (the caller goes back
    // to Run on a tie). The cube tests allow cellSlack beyond the best, so
    // that no triangle as near as the best is passed over by the rounding
    // of a cube distance.
    void RunFromBest()
    {
        cellSlack = 1e-4f * bestD2 + 1e-6f * grid.m_fCellSize * grid.m_fCellSize;
        const float radius = std::sqrt(bestD2 + cellSlack) * 1.0001f + 1e-3f * grid.m_fCellSize;
        int lo[3], hi[3];
        if (!grid.GetCellRange(point, radius, lo, hi))
            return;
        const float* boxes = grid.m_vCellBoxes.empty() ? nullptr : grid.m_vCellBoxes.data();
        // The last (side +1) or first (-1) cell index on axis a within the
        // ball, where the other axes take `used` of it: the cube tests decide,
        // this only leaves out the cells beyond the ball.
        auto Along = [&](int a, float used, int side) {
            const float rest = std::sqrt(std::max(0.0f, bestD2 + cellSlack - used)) * 1.0001f +
                               1e-3f * grid.m_fCellSize;
            return CellCoordinate(point[a] - grid.m_fBounds[2 * a] + static_cast<float>(side) * rest, grid.m_fCellSize);
        };
        auto visit = [&](int i, int j, int k, float d2) {
            if (d2 > bestD2 + cellSlack)
                return;
            CGridCube cube;
            int32_t slot = -1;
            if (!grid.LookupCell(i, j, k, cube, &slot))
                return;
            const float* box = boxes ? boxes + 6 * slot : nullptr;
            if (box && (BoxBound(point, box, box + 3) > bestD2 ||
                        CylinderBound(point, grid.m_vCellDiscs.data() + 8 * slot) > bestD2))
                return;
            __builtin_prefetch(grid.m_vTriIndices.data() + cube.first);
            pending.push_back({cube, box});
        };
        for (int i = lo[0]; i <= hi[0]; ++i) {
            const float dI = AxisD2(0, i);
            if (dI > bestD2 + cellSlack)
                continue;
            const int jLo = std::max(lo[1], Along(1, dI, -1)), jHi = std::min(hi[1], Along(1, dI, 1));
            for (int j = jLo; j <= jHi; ++j) {
                const float dIJ = dI + AxisD2(1, j);
                if (dIJ > bestD2 + cellSlack)
                    continue;
                const int kLo = std::max(lo[2], Along(2, dIJ, -1)), kHi = std::min(hi[2], Along(2, dIJ, 1));
                if (grid.m_bCellBits) {
                    for (int k0 = kLo; k0 <= kHi; k0 += 64) {
                        const int k1 = std::min(kHi, k0 + 63);
                        for (uint64_t bits = grid.CellBitsAlongZ(i, j, k0, k1); bits; bits &= bits - 1) {
                            const int k = k0 + __builtin_ctzll(bits);
                            visit(i, j, k, dIJ + AxisD2(2, k));
                        }
                    }
                } else {
                    for (int k = kLo; k <= kHi; ++k)
                        visit(i, j, k, dIJ + AxisD2(2, k));
                }
            }
            Flush();
        }
    }

    const CORVAMeshGrid& grid;
    const float* point;
    const float* direction;
    const float reach2;   // maxDist squared
    int centre[3];
    const CORVAMeshTri* best = nullptr;
    float bestD2 = 0.0f;
    float bs = 0.0f, bt = 0.0f;
    int bcode = 0;
    // With a hint: where the search notes a triangle as near as the best
    // (null without, when nothing is noted).
    TieNote* tie = nullptr;
    TieNote tieNote;
    float cellSlack = 0.0f;   // RunFromBest's allowance beyond the best in the cube tests
    int prev[6] = {0, -1, 0, -1, 0, -1};
    bool clamped = false;   // whether the current shell's box is cut by the grid
    TestedTriangles tested;
    // The cells a shell's sweeps find wait here, in visiting order, while
    // their runs, triangle records and corners load (the search waits on
    // memory far more than it computes); then they are visited in that
    // order, each tested again against the best distance of that moment.
    // Both lists live in the search (a shell rarely finds more cells than
    // they hold in place), not in per-thread storage: worker threads of a
    // team that ends with its thread free such storage only as they exit.
    InPlaceList<PendingCell, 256> pending;
    InPlaceList<int, 64> innerBlocks;
};

template <bool Facing>
CORVAMeshTri* CORVAMeshGrid::FindNearest(const float* point, const float* direction, float maxDist, float& s, float& t,
                                         float& distance, int& location, bool signedDistance, int32_t hint,
                                         std::vector<NearestFoot>* tied) const
{
    if (tied)
        tied->clear();
    if (std::isnan(maxDist))
        return nullptr;
    const float shells = std::ceil(maxDist / m_fCellSize);
    const int last = shells >= static_cast<float>(FarIndex) ? FarIndex : static_cast<int>(shells);
    const CORVAMeshTri* best = nullptr;
    float bestD2 = 0.0f;
    bool found = false;
    // The hint as the first best: every cell and triangle at least as far is
    // passed over from the start. The search ends on the triangle the plain
    // search ends on unless another one lies exactly as near: a triangle's
    // distance does not depend on when it is computed, only a strictly
    // nearer one replaces the best, and a triangle nearer than the best of
    // the moment is passed over by neither search. Which of two equally near
    // triangles the plain search keeps depends on the best distances along
    // its own way: on such a tie the search is made again without the hint.
    if (hint >= 0 && static_cast<size_t>(hint) < m_pMesh->m_vTriangles.size()) {
        const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(hint)];
        bool facing = true;
        if constexpr (Facing)
            facing = !(tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] < 0.0f);
        NearestSearch<Facing> search(*this, point, direction, maxDist);
        float d2 = HUGE_VALF;
        if (facing)
            d2 = m_MathCore.SquaredDistancePointTriangle(point, Position(tri.i0), Position(tri.i1), Position(tri.i2),
                                                         &search.bs, &search.bt, &search.bcode);
        if (facing && d2 <= search.reach2) {
            search.best = &tri;
            search.bestD2 = d2;
            search.tieNote.feet = tied;
            search.tie = &search.tieNote;
            search.RunFromBest();
            // On a tie every triangle as near as the best has been met (none
            // is passed over, see RunFromBest): a caller that asks for them
            // decides whether the choice among them matters.
            if (search.tieNote.found && tied)
                tied->insert(tied->begin(), {search.best, search.bs, search.bt, search.bcode});
            if (!search.tieNote.found || tied) {
                found = true;
                best = search.best;
                bestD2 = search.bestD2;
                s = search.bs;
                t = search.bt;
                location = search.bcode;
            }
        }
    }
    if (!found) {
        NearestSearch<Facing> search(*this, point, direction, maxDist);
        const int first = search.FirstShellWithCells(last);
        if (first < 0)
            return nullptr;
        search.Run(first, last);
        if (!search.best || search.bestD2 > search.reach2)
            return nullptr;
        best = search.best;
        bestD2 = search.bestD2;
        s = search.bs;
        t = search.bt;
        location = search.bcode;
    }
    distance = std::sqrt(bestD2);
    if (signedDistance)
        distance *= static_cast<float>(GetSide(point, best, s, t, location));
    return const_cast<CORVAMeshTri*>(best);
}

CORVAMeshTri* CORVAMeshGrid::FindNearestTriangle(const float* point, float maxDist, float& s, float& t, float& distance,
                                                 int& location, bool signedDistance) const
{
    return FindNearest<false>(point, nullptr, maxDist, s, t, distance, location, signedDistance);
}

CORVAMeshTri* CORVAMeshGrid::FindNearestTriangleNear(const float* point, float maxDist, int32_t hint, float& s,
                                                     float& t, float& distance, int& location,
                                                     bool signedDistance) const
{
    return FindNearest<false>(point, nullptr, maxDist, s, t, distance, location, signedDistance, hint);
}

CORVAMeshTri* CORVAMeshGrid::FindNearestTriangleOrTies(const float* point, float maxDist, int32_t hint, float& s,
                                                       float& t, float& distance, int& location, bool signedDistance,
                                                       std::vector<NearestFoot>& tied) const
{
    return FindNearest<false>(point, nullptr, maxDist, s, t, distance, location, signedDistance, hint, &tied);
}

CORVAMeshTri* CORVAMeshGrid::FindNearestTriangleFacing(const float* point, const float* direction, float maxDist,
                                                       float& s, float& t, float& distance, int& location,
                                                       bool signedDistance) const
{
    return FindNearest<true>(point, direction, maxDist, s, t, distance, location, signedDistance);
}

void CORVAMeshGrid::PrepareNearestSearch()
{
    const size_t n = m_vTriIndices.size();
    if (m_nRunEntries == n && n != 0)
        return;
    // Left uninitialised: the threads write every value (and touch the
    // pages first).
    m_pRunBoxes = std::make_unique_for_overwrite<float[]>(6 * n);
    m_pRunDiscs = std::make_unique_for_overwrite<float[]>(DiscFloats * n);
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    const int64_t count = static_cast<int64_t>(n);
    float* boxes = m_pRunBoxes.get();
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(n))
    for (int64_t e = 0; e < count; ++e) {
        const CORVAMeshTri& tri = triangles[m_vTriIndices[static_cast<size_t>(e)]];
        const size_t at = static_cast<size_t>(e);
        float box[6];
        TriangleBox(Position(tri.i0), Position(tri.i1), Position(tri.i2), box);
        for (int a = 0; a < 6; ++a)
            boxes[static_cast<size_t>(a) * n + at] = box[a];
        TriangleDisc(Position(tri.i0), Position(tri.i1), Position(tri.i2), &m_pRunDiscs[DiscFloats * at]);
    }
    // The run boxes of each cell, at its LookupCell slot: the cells in rank
    // order with the cell bits, else in record order.
    const size_t cells = m_bCellBits ? m_vCellRuns.size() : m_vCubes.size();
    m_vCellBoxes.resize(6 * cells);
    m_vCellDiscs.resize(8 * cells);
    const int64_t cellCount = static_cast<int64_t>(cells);
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(cells))
    for (int64_t c = 0; c < cellCount; ++c) {
        const size_t at = static_cast<size_t>(c);
        const int32_t first = m_bCellBits ? m_vCellRuns[at].first : m_vCubes[at].first;
        const int32_t count = m_bCellBits ? m_vCellRuns[at].count : m_vCubes[at].count;
        float* box = m_vCellBoxes.data() + 6 * at;
        for (int a = 0; a < 3; ++a) {
            box[a] = HUGE_VALF;
            box[3 + a] = -HUGE_VALF;
        }
        bool comparable = true;
        for (int32_t r = first; r < first + count; ++r)
            for (int a = 0; a < 3; ++a) {
                const float lo = boxes[static_cast<size_t>(a) * n + static_cast<size_t>(r)];
                const float hi = boxes[static_cast<size_t>(3 + a) * n + static_cast<size_t>(r)];
                comparable = comparable && !std::isnan(lo) && !std::isnan(hi);
                box[a] = std::min(box[a], lo);
                box[3 + a] = std::max(box[3 + a], hi);
            }
        // A triangle with a corner that is not a number is never passed over
        // by its box: nor is its cell (an unbounded box's bound is -inf).
        if (!comparable)
            for (int a = 0; a < 3; ++a) {
                box[a] = -HUGE_VALF;
                box[3 + a] = HUGE_VALF;
            }
        float* cylinder = m_vCellDiscs.data() + 8 * at;
        const int32_t* run = m_vTriIndices.data() + first;
        RunCylinder(
            m_pRunDiscs.get() + DiscFloats * static_cast<size_t>(first), comparable ? count : 0, box,
            [&](int32_t r, int k) { return Position(triangles[run[r]].Corner(k)); }, cylinder);
    }
    m_nRunEntries = n;
}

int CORVAMeshGrid::GetSide(const float* point, const CORVAMeshTri* tri, float s, float t, int location) const
{
    auto sign = [](float x) { return x >= 0.0f ? 1 : -1; };
    const float* A = Position(tri->i0);
    const float* B = Position(tri->i1);
    const float* C = Position(tri->i2);
    float d[3];
    for (int a = 0; a < 3; ++a)
        d[a] = point[a] - (A[a] + s * (B[a] - A[a]) + t * (C[a] - A[a]));
    const float n[3] = {tri->nx, tri->ny, tri->nz};
    const CORVAMeshEdges* edges = m_pMesh->GetMeshEdges();

    if (edges && location >= 1 && location <= 3) {
        const CORVAMeshTri* other = edges->GetNeighbour(m_pMesh->GetTriangleIndex(tri), location - 1);
        if (other) {
            const float m[3] = {other->nx, other->ny, other->nz};
            const int sn = sign(Dot3(d, n));
            if (sn == sign(Dot3(d, m)))
                return sn;
            const float nm[3] = {n[0] + m[0], n[1] + m[1], n[2] + m[2]};
            return Dot3(d, nm) > 0.0f ? 1 : -1;
        }
    } else if (edges && location >= 4 && location <= 6) {
        const int32_t v = tri->Corner(location - 4);
        if (v >= 0) {
            // Normals of the triangles around the corner, weighted by their
            // angles there (pseudo-normal of the vertex).
            CORVAMeshTri* const* list = nullptr;
            const int count = edges->GetVertexTriangleList(v, list);
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < count; ++i) {
                const CORVAMeshTri* u = list[i];
                const int slot = u->CornerSlot(v);
                const float angle = m_MathCore.AngleAtVertex(Position(u->Corner((slot + 2) % 3)), Position(v),
                                                             Position(u->Corner((slot + 1) % 3)));
                sum[0] += angle * u->nx;
                sum[1] += angle * u->ny;
                sum[2] += angle * u->nz;
            }
            return Dot3(d, sum) > 0.0f ? 1 : -1;
        }
    }
    return sign(Dot3(d, n));
}

int CORVAMeshGrid::GetVerticesInRadius(float x, float y, float z, std::vector<CORVAPt*>& out, float radius)
{
    // Tag 1 marks a vertex already looked at during this call.
    m_vVertexResetList.clear();
    const float p[3] = {x, y, z};
    const float r2 = radius * radius;
    int lo[3], hi[3];
    if (GetCellRange(p, radius, lo, hi)) {
        const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
        CORVAPt* points = m_pMesh->m_vPoints.data();
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    CGridCube found;
                    if (!LookupCell(i, j, k, found))
                        continue;
                    const CGridCube* cube = &found;
                    for (int32_t r = 0; r < cube->count; ++r) {
                        const CORVAMeshTri& tri = triangles[m_vTriIndices[cube->first + r]];
                        for (int corner = 0; corner < 3; ++corner) {
                            CORVAPt& v = points[tri.Corner(corner)];
                            if (v.tag != 0)
                                continue;
                            v.tag = 1;
                            m_vVertexResetList.push_back(&v);
                            const float d[3] = {v.x - x, v.y - y, v.z - z};
                            if (Dot3(d, d) <= r2)
                                out.push_back(&v);
                        }
                    }
                }
    }
    for (CORVAPt* v : m_vVertexResetList)
        v->tag = 0;
    return static_cast<int>(out.size());
}

int CORVAMeshGrid::GetTrianglesInRadius(float x, float y, float z, std::vector<CORVAMeshTri*>& out, float radius)
{
    // Tag 1 marks a triangle already reported; one found too far stays
    // unmarked and is tested again in the next cell that holds it.
    m_vTriResetList.clear();
    const float p[3] = {x, y, z};
    const float r2 = radius * radius;
    int lo[3], hi[3];
    if (GetCellRange(p, radius, lo, hi)) {
        CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    CGridCube found;
                    if (!LookupCell(i, j, k, found))
                        continue;
                    const CGridCube* cube = &found;
                    for (int32_t r = 0; r < cube->count; ++r) {
                        CORVAMeshTri& tri = triangles[m_vTriIndices[cube->first + r]];
                        if (tri.tag != 0)
                            continue;
                        float s, t;
                        int loc;
                        const float d2 = m_MathCore.SquaredDistancePointTriangle(p, Position(tri.i0), Position(tri.i1),
                                                                                 Position(tri.i2), &s, &t, &loc);
                        if (d2 <= r2) {
                            out.push_back(&tri);
                            tri.tag = 1;
                            m_vTriResetList.push_back(&tri);
                        }
                    }
                }
    }
    for (CORVAMeshTri* tri : m_vTriResetList)
        tri->tag = 0;
    return static_cast<int>(m_vTriResetList.size());
}

void CORVAMeshGrid::CollectPlaneCells(const float* planePoint, const float* planeNormal)
{
    m_vCutCells.clear();
    const float c = m_fCellSize;
    // 1.74 cell sizes is about twice the half diagonal of a cube.
    const float reach = 1.74f * c;
    // Every plane section walks all cells: the centres are kept by axis so
    // that the distance pass runs over plain arrays. The distances are the
    // same sums as the math core's plane helpers.
    const size_t n = m_vCubes.size();
    if (m_vCubeCentres.size() != 3 * n) {
        m_vCubeCentres.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            const CGridCube& cube = m_vCubes[i];
            m_vCubeCentres[i] = m_fBounds[0] + (cube.i + 0.5f) * c;
            m_vCubeCentres[n + i] = m_fBounds[2] + (cube.j + 0.5f) * c;
            m_vCubeCentres[2 * n + i] = m_fBounds[4] + (cube.k + 0.5f) * c;
        }
    }
    m_vCubeDistances.resize(n);
    const float* cx = m_vCubeCentres.data();
    const float* cy = cx + n;
    const float* cz = cy + n;
    float* distance = m_vCubeDistances.data();
    const float p0 = planePoint[0], p1 = planePoint[1], p2 = planePoint[2];
    const float n0 = planeNormal[0], n1 = planeNormal[1], n2 = planeNormal[2];
    for (size_t i = 0; i < n; ++i)
        distance[i] = (cx[i] - p0) * n0 + (cy[i] - p1) * n1 + (cz[i] - p2) * n2;

    auto signedDistance = [planePoint, planeNormal](const float* q) {
        const float d[3] = {q[0] - planePoint[0], q[1] - planePoint[1], q[2] - planePoint[2]};
        return Dot3(d, planeNormal);
    };
    for (size_t i = 0; i < n; ++i) {
        if (std::fabs(distance[i]) > reach)
            continue;
        CGridCube& cube = m_vCubes[i];
        const float lo[3] = {m_fBounds[0] + cube.i * c, m_fBounds[2] + cube.j * c, m_fBounds[4] + cube.k * c};
        int positive = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const float q[3] = {lo[0] + ((corner & 1) ? c : 0.0f), lo[1] + ((corner & 2) ? c : 0.0f),
                                lo[2] + ((corner & 4) ? c : 0.0f)};
            if (signedDistance(q) > 0.0f)
                ++positive;
        }
        if (positive >= 1 && positive <= 7)
            m_vCutCells.push_back(&cube);
    }
}

void CORVAMeshGrid::GetTrianglesCutByPlane(const float* planePoint, const float* planeNormal,
                                           std::vector<CORVAMeshTri*>& out)
{
    out.clear();
    if (m_vCutCells.capacity() < 1000)
        m_vCutCells.reserve(1000);
    CollectPlaneCells(planePoint, planeNormal);
    const size_t nT = m_pMesh->m_vTriangles.size();
    CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    const CORVAPt* points = m_pMesh->m_vPoints.data();
    if (m_vTriangleSpheres.size() != 4 * nT) {
        // The tolerance covers the rounding of the distances (a few units in
        // the last place of the coordinates) many times over.
        float extent = 0.0f;
        for (int a = 0; a < 6; ++a)
            extent = std::max(extent, std::fabs(m_fBounds[a]));
        m_fSphereTolerance = 1e-5f * (extent + 1.0f);
        m_vTriangleSpheres.resize(4 * nT);
        for (size_t t = 0; t < nT; ++t) {
            const float* a = &points[triangles[t].i0].x;
            const float* b = &points[triangles[t].i1].x;
            const float* c = &points[triangles[t].i2].x;
            float* sphere = &m_vTriangleSpheres[4 * t];
            float r2 = 0.0f;
            for (int i = 0; i < 3; ++i)
                sphere[i] = (a[i] + b[i] + c[i]) / 3.0f;
            for (const float* v : {a, b, c}) {
                const float d[3] = {v[0] - sphere[0], v[1] - sphere[1], v[2] - sphere[2]};
                r2 = std::max(r2, Dot3(d, d));
            }
            sphere[3] = std::sqrt(r2) * 1.0001f + m_fSphereTolerance;
        }
    }
    const float normalLength = std::sqrt(Dot3(planeNormal, planeNormal));
    const float* spheres = m_vTriangleSpheres.data();

    // Each triangle is tested once, in the first cut cell that holds it; the
    // bit table (cleared per call) says which were. A triangle whose sphere
    // lies wholly on one side has all corners there and is passed over.
    m_vTestedTriangles.assign((nT + 63) / 64, 0);
    uint64_t* tested = m_vTestedTriangles.data();
    m_vPlaneCandidates.clear();
    constexpr int32_t SphereAhead = 8;
    for (const CGridCube* cube : m_vCutCells)
        for (int32_t r = 0; r < cube->count; ++r) {
            if (r + SphereAhead < cube->count)
                __builtin_prefetch(spheres + 4 * static_cast<size_t>(m_vTriIndices[cube->first + r + SphereAhead]));
            const int32_t index = m_vTriIndices[cube->first + r];
            const uint64_t bit = uint64_t{1} << (index & 63);
            if (tested[index >> 6] & bit)
                continue;
            tested[index >> 6] |= bit;
            const float* sphere = spheres + 4 * static_cast<size_t>(index);
            const float dc[3] = {sphere[0] - planePoint[0], sphere[1] - planePoint[1], sphere[2] - planePoint[2]};
            if (std::fabs(Dot3(dc, planeNormal)) > sphere[3] * normalLength)
                continue;
            m_vPlaneCandidates.push_back(index);
        }

    // The candidates' triangles and corners lie anywhere in memory: each is
    // fetched a few candidates ahead of its test.
    constexpr size_t TriangleAhead = 16;
    constexpr size_t CornersAhead = 8;
    const size_t count = m_vPlaneCandidates.size();
    const int32_t* candidates = m_vPlaneCandidates.data();
    for (size_t i = 0; i < count; ++i) {
        if (i + TriangleAhead < count)
            __builtin_prefetch(&triangles[candidates[i + TriangleAhead]]);
        if (i + CornersAhead < count) {
            const CORVAMeshTri& ahead = triangles[candidates[i + CornersAhead]];
            __builtin_prefetch(&points[ahead.i0]);
            __builtin_prefetch(&points[ahead.i1]);
            __builtin_prefetch(&points[ahead.i2]);
        }
        CORVAMeshTri& tri = triangles[candidates[i]];
        int above = 0;
        for (int corner = 0; corner < 3; ++corner) {
            const CORVAPt& q = points[tri.Corner(corner)];
            const float d[3] = {q.x - planePoint[0], q.y - planePoint[1], q.z - planePoint[2]};
            if (Dot3(d, planeNormal) > 0.0f)
                ++above;
        }
        if (above != 0 && above != 3)
            out.push_back(&tri);
    }
}
