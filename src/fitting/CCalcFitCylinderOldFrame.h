#pragma once
// The rotation and residual kernel shared by the iterations of
// CCalcFitCylinderOld (its .cpp files only).

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <emmintrin.h>

#include "core/CFitMath.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::fitting::oldcylinder {

// M = Ry(β)·Rx(α) row by row, with its derivatives by α and β.
struct Rotation {
    float m[9], dA[9], dB[9];

    Rotation(float alpha, float beta)
    {
        const float ca = std::cos(alpha), sa = std::sin(alpha);
        const float cb = std::cos(beta), sb = std::sin(beta);
        const float M[9] = {cb, sb * sa, sb * ca, 0.0f, ca, -sa, -sb, cb * sa, cb * ca};
        const float A[9] = {0.0f, sb * ca, -sb * sa, 0.0f, -sa, -ca, 0.0f, cb * ca, -cb * sa};
        const float B[9] = {-sb, cb * sa, cb * ca, 0.0f, 0.0f, 0.0f, -cb, -sb * sa, -sb * ca};
        for (int i = 0; i < 9; ++i) {
            m[i] = M[i];
            dA[i] = A[i];
            dB[i] = B[i];
        }
    }
    static void Apply(const float* R, const float* q, float* out)
    {
        for (int r = 0; r < 3; ++r)
            out[r] = R[3 * r] * q[0] + R[3 * r + 1] * q[1] + R[3 * r + 2] * q[2];
    }
    static void ApplyTransposed(const float* R, const float* w, float* out)
    {
        for (int c = 0; c < 3; ++c)
            out[c] = R[c] * w[0] + R[3 + c] * w[1] + R[6 + c] * w[2];
    }
};

// The sum over j in order of double(r[j])², rounded after every term as the
// plain loop `s += double(r[j]) * r[j]` rounds it, from several threads.
// The terms are exact and never negative, so the running sum only grows;
// while it stays between two powers of two every step rounds to the same
// grid, so a block of terms adds the sum of each term rounded to that grid
// alone (no term on a half step, where the rounding would depend on the
// sum): those totals are counted in parallel from estimates of the block
// sums and added in order. Blocks where the sum may cross a power of two,
// holds a half step or is not finite are summed one term at a time.
inline double OrderedSquareSum(const float* r, size_t count, int threads)
{
    constexpr size_t kBlock = size_t(1) << 16;
    const size_t blocks = (count + kBlock - 1) / kBlock;
    const auto serial = [r](double s, size_t first, size_t end) {
        for (size_t j = first; j < end; ++j)
            s += static_cast<double>(r[j]) * r[j];
        return s;
    };
    if (threads <= 1 || blocks < 4)
        return serial(0.0, 0, count);
    const auto end = [count](size_t b) { return std::min(count, (b + 1) * kBlock); };
    const auto nb = static_cast<std::ptrdiff_t>(blocks);
    std::vector<double> estimate(blocks);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::ptrdiff_t b = 0; b < nb; ++b)
        estimate[size_t(b)] = serial(0.0, size_t(b) * kBlock, end(size_t(b)));
    // The binade of the running sum over each block (2^(e - 1) <= s < 2^e),
    // where it is sure: the sum and its estimate differ by far less than the
    // margin (each rounds 2 million terms at most 2^-53 apart).
    constexpr double kMargin = 1e-6;
    constexpr int kNone = INT_MIN;
    std::vector<int> binade(blocks, kNone);
    double prefix = 0.0;
    for (size_t b = 0; b < blocks; ++b) {
        const double low = prefix * (1.0 - kMargin), high = (prefix + estimate[b]) * (1.0 + kMargin);
        prefix += estimate[b];
        if (!(low > 0.0) || !std::isfinite(high))
            continue;
        int eLow = 0, eHigh = 0;
        std::frexp(low, &eLow);
        std::frexp(high, &eHigh);
        if (eLow == eHigh && eLow > -900)
            binade[b] = eLow;
    }
    std::vector<int64_t> units(blocks, 0);
    std::vector<char> gridded(blocks, 0);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::ptrdiff_t b = 0; b < nb; ++b) {
        const size_t k = size_t(b);
        if (binade[k] == kNone)
            continue;
        const double unit = std::ldexp(1.0, binade[k] - 53);
        int64_t total = 0;
        bool half = false;
        for (size_t j = k * kBlock; j < end(k) && !half; ++j) {
            const double q = static_cast<double>(r[j]) * r[j] / unit;
            const double whole = std::floor(q), fraction = q - whole;
            half = fraction == 0.5;
            total += static_cast<int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
        }
        units[k] = total;
        gridded[k] = half ? 0 : 1;
    }
    double s = 0.0;
    for (size_t b = 0; b < blocks; ++b)
        s = gridded[b] ? s + static_cast<double>(units[b]) * std::ldexp(1.0, binade[b] - 53)
                       : serial(s, b * kBlock, end(b));
    return s;
}

// Four lanes of single precision (SSE2): each operation rounds every lane
// as the scalar operation would.
struct Lanes {
    __m128 v;
    static Lanes All(float x) { return {_mm_set1_ps(x)}; }
    friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Lanes operator/(Lanes a, Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
};

// Rotation::Apply and ApplyTransposed on four points at once.
inline void ApplyLanes(const float* R, const Lanes* q, Lanes* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = Lanes::All(R[3 * r]) * q[0] + Lanes::All(R[3 * r + 1]) * q[1] + Lanes::All(R[3 * r + 2]) * q[2];
}
inline void ApplyTransposedLanes(const float* R, const Lanes* w, Lanes* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = Lanes::All(R[c]) * w[0] + Lanes::All(R[3 + c]) * w[1] + Lanes::All(R[6 + c]) * w[2];
}

// EvaluateCylinder's rows of the four points from `first` on, every
// operation the one the point-by-point evaluation makes in the same order;
// a bit per point (lowest the first) that is set where the point is used.
// nearAxis: the smallest float whose double is not below the near-axis
// limit, so that rho < nearAxis is double(rho) < limit.
inline int EvaluateFourPoints(const float* local, size_t first, size_t ld, const float* p, const Rotation& R,
                              float nearAxis, float* residuals, float* jacobian, int columnCount)
{
    alignas(16) float in[3][4];
    for (int l = 0; l < 4; ++l)
        for (int k = 0; k < 3; ++k)
            in[k][l] = local[3 * (first + static_cast<size_t>(l)) + static_cast<size_t>(k)];
    const Lanes q[3] = {{_mm_load_ps(in[0])}, {_mm_load_ps(in[1])}, {_mm_load_ps(in[2])}};
    Lanes P[3];
    ApplyLanes(R.m, q, P);
    const Lanes p0 = Lanes::All(p[0]), p1 = Lanes::All(p[1]), p4 = Lanes::All(p[4]);
    const Lanes X = P[0] + p0, Y = P[1] + p1, Z = P[2];
    const Lanes rho = {_mm_sqrt_ps((X * X + Y * Y).v)};
    // Used: not below the limit and above zero (a NaN is neither).
    const __m128 used = _mm_and_ps(_mm_cmpge_ps(rho.v, _mm_set1_ps(nearAxis)), _mm_cmpgt_ps(rho.v, _mm_setzero_ps()));
    const int mask = _mm_movemask_ps(used);
    const auto store = [&](Lanes value, float* out, size_t stride) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, _mm_and_ps(value.v, used));
        for (int l = 0; l < 4; ++l)
            out[stride * static_cast<size_t>(l)] = lanes[l];
    };
    const Lanes w[3] = {p4 * X / rho - p0, p4 * Y / rho - p1, Z};
    Lanes S[3];
    ApplyTransposedLanes(R.m, w, S);
    float* r = residuals + 3 * first;
    for (int k = 0; k < 3; ++k)
        store(q[k] - S[k], r + k, 3);
    if (!jacobian)
        return mask;
    const Lanes rho3 = rho * rho * rho;
    const Lanes xx = p4 * X * X / rho3, yy = p4 * Y * Y / rho3, xy = p4 * X * Y / rho3;
    const auto dW = [&](Lanes dX, Lanes dY, Lanes dZ, Lanes* out) {
        out[0] = yy * dX - xy * dY;
        out[1] = xx * dY - xy * dX;
        out[2] = dZ;
    };
    const Lanes one = Lanes::All(1.0f), zero = Lanes::All(0.0f);
    Lanes columns[5][3];
    {
        Lanes dw[3];
        dW(one, zero, zero, dw);
        dw[0] = dw[0] - one;
        ApplyTransposedLanes(R.m, dw, columns[0]);
        dW(zero, one, zero, dw);
        dw[1] = dw[1] - one;
        ApplyTransposedLanes(R.m, dw, columns[1]);
    }
    const float* dMs[2] = {R.dA, R.dB};
    for (int a = 0; a < 2; ++a) {
        Lanes dP[3], dw[3], t1[3], t2[3];
        ApplyLanes(dMs[a], q, dP);
        dW(dP[0], dP[1], dP[2], dw);
        ApplyTransposedLanes(dMs[a], w, t1);
        ApplyTransposedLanes(R.m, dw, t2);
        for (int k = 0; k < 3; ++k)
            columns[2 + a][k] = t1[k] + t2[k];
    }
    {
        const Lanes dw[3] = {X / rho, Y / rho, zero};
        ApplyTransposedLanes(R.m, dw, columns[4]);
    }
    for (int j = 0; j < columnCount; ++j)
        for (int k = 0; k < 3; ++k)
            store(columns[j][k], jacobian + 3 * first + static_cast<size_t>(k) + static_cast<size_t>(j) * ld, 3);
    return mask;
}

// What one evaluation gives.
struct Evaluation {
    double sum = 0.0;   // squared residual lengths of the used points
    int used = 0;
};

// Point i's rows of EvaluateCylinder, one point alone (rotation R of p[2],
// p[3]; nearAxis = 1e-4 x p[4]); false for a point too near the axis, whose
// rows are zero.
inline bool EvaluatePoint(const std::vector<float>& local, size_t i, size_t ld, const float* p, const Rotation& R,
                          double nearAxis, float* residuals, float* jacobian, bool radiusHeld)
{
    const float* q = &local[3 * i];
    float P[3];
    Rotation::Apply(R.m, q, P);
    P[0] += p[0];
    P[1] += p[1];
    const float X = P[0], Y = P[1], Z = P[2];
    const float rho = std::sqrt(X * X + Y * Y);
    float* r = residuals + 3 * i;
    if (static_cast<double>(rho) < nearAxis || !(rho > 0.0f)) {
        r[0] = r[1] = r[2] = 0.0f;
        if (jacobian)
            for (int j = 0; j < (radiusHeld ? 4 : 5); ++j)
                for (int k = 0; k < 3; ++k)
                    jacobian[3 * i + k + j * ld] = 0.0f;
        return false;
    }
    const float w[3] = {p[4] * X / rho - p[0], p[4] * Y / rho - p[1], Z};
    float s[3];
    Rotation::ApplyTransposed(R.m, w, s);
    for (int k = 0; k < 3; ++k)
        r[k] = q[k] - s[k];
    if (!jacobian)
        return true;
    const float rho3 = rho * rho * rho;
    const float xx = p[4] * X * X / rho3, yy = p[4] * Y * Y / rho3, xy = p[4] * X * Y / rho3;
    // dw for a change (dX, dY, dZ) of the rotated point.
    auto dW = [&](float dX, float dY, float dZ, float* out) {
        out[0] = yy * dX - xy * dY;
        out[1] = xx * dY - xy * dX;
        out[2] = dZ;
    };
    float columns[5][3];
    {
        float dw[3];
        dW(1.0f, 0.0f, 0.0f, dw);
        dw[0] -= 1.0f;
        Rotation::ApplyTransposed(R.m, dw, columns[0]);
        dW(0.0f, 1.0f, 0.0f, dw);
        dw[1] -= 1.0f;
        Rotation::ApplyTransposed(R.m, dw, columns[1]);
    }
    const float* dMs[2] = {R.dA, R.dB};
    for (int a = 0; a < 2; ++a) {
        float dP[3], dw[3], t1[3], t2[3];
        Rotation::Apply(dMs[a], q, dP);
        dW(dP[0], dP[1], dP[2], dw);
        Rotation::ApplyTransposed(dMs[a], w, t1);
        Rotation::ApplyTransposed(R.m, dw, t2);
        for (int k = 0; k < 3; ++k)
            columns[2 + a][k] = t1[k] + t2[k];
    }
    {
        const float dw[3] = {X / rho, Y / rho, 0.0f};
        Rotation::ApplyTransposed(R.m, dw, columns[4]);
    }
    for (int j = 0; j < (radiusHeld ? 4 : 5); ++j)
        for (int k = 0; k < 3; ++k)
            jacobian[3 * i + k + j * ld] = columns[j][k];
    return true;
}

// Residuals q - s of the local points (3 per point) and, when jacobian is
// not null, the derivatives of s by p0, p1, α, β and, unless the radius is
// held, p4: column-major with leading dimension 3n. Points nearer the axis
// than 1e-4 x p4 keep zero rows.
// On more than one thread the points are evaluated in parallel (each writes
// only its own rows) and the squared lengths then summed on one thread in
// point order, so the result does not depend on the thread count. The
// points go four at a time through single-precision lanes that make each
// point's operations in its order (EvaluateFourPoints), so the rows are
// EvaluatePoint's bit for bit.
inline Evaluation EvaluateCylinder(const std::vector<float>& local, const float* p, float* residuals, float* jacobian,
                                   bool radiusHeld)
{
    const Rotation R(p[2], p[3]);
    const size_t n = local.size() / 3;
    const size_t ld = 3 * n;
    const double nearAxis = 1e-4 * static_cast<double>(p[4]);
    // Points per thread from which one more thread pays (about the cost of
    // the face normals per element, three rows each).
    constexpr size_t kGrain = 8192;
    const int threads = orvena::objects::MeshLoopThreads(n, kGrain);
    const auto evaluate = [&](size_t i) {
        return EvaluatePoint(local, i, ld, p, R, nearAxis, residuals, jacobian, radiusHeld);
    };
    // Four points at a time, the last ones one by one; a point too near the
    // axis keeps zero rows either way.
    // (A limit that is not a number holds no point back.)
    float nearLimit = std::isnan(nearAxis) ? -std::numeric_limits<float>::infinity() : static_cast<float>(nearAxis);
    if (static_cast<double>(nearLimit) < nearAxis)
        nearLimit = std::nextafter(nearLimit, std::numeric_limits<float>::infinity());
    const int columnCount = radiusHeld ? 4 : 5;
    const auto evaluateGroup = [&](size_t g) {
        const size_t first = 4 * g;
        if (first + 4 > n) {
            int used = 0;
            for (size_t i = first; i < n; ++i)
                used += evaluate(i) ? 1 : 0;
            return used;
        }
        const int mask = EvaluateFourPoints(local.data(), first, ld, p, R, nearLimit, residuals, jacobian, columnCount);
        return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1) + ((mask >> 3) & 1);
    };
    const size_t groups = (n + 3) / 4;
    Evaluation e;
    if (threads <= 1) {
        for (size_t g = 0; g < groups; ++g)
            e.used += evaluateGroup(g);
        // Skipped points hold zero rows, whose squares (+0) leave the sum as
        // it was: the sum over all rows in order is the sum over the used.
        for (size_t j = 0; j < 3 * n; ++j)
            e.sum += static_cast<double>(residuals[j]) * residuals[j];
        return e;
    }
    const auto count = static_cast<std::ptrdiff_t>(groups);
    int used = 0;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : used)
    for (std::ptrdiff_t g = 0; g < count; ++g)
        used += evaluateGroup(static_cast<size_t>(g));
    // Skipped points hold zero rows: adding their squares (+0) to the sum,
    // which is never negative, leaves it as it was.
    e.used = used;
    e.sum = OrderedSquareSum(residuals, 3 * n, threads);
    return e;
}

// base and top become the feet on the line base -> top of the points with
// the smallest and the largest parameter along it; unchanged without points.
// coords(point, q) writes a point's x y z and returns false for a point to
// pass over.
template <class Points, class Coords>
void TrimAxisToFeet(const Points& points, Coords coords, float* base, float* top)
{
    CFitMath math;
    float tMin = 0.0f, tMax = 0.0f, low[3], high[3];
    bool any = false;
    for (const auto& p : points) {
        float q[3];
        if (!coords(p, q))
            continue;
        float t = 0.0f, foot[3], d2 = 0.0f;
        math.ProjectPointOnLine(q, base, top, &t, foot, &d2);
        if (!any || t < tMin) {
            tMin = t;
            std::copy(foot, foot + 3, low);
        }
        if (!any || t > tMax) {
            tMax = t;
            std::copy(foot, foot + 3, high);
        }
        any = true;
    }
    if (any) {
        std::copy(low, low + 3, base);
        std::copy(high, high + 3, top);
    }
}

}   // namespace orvena::fitting::oldcylinder
