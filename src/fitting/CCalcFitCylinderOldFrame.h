#pragma once
// The rotation and residual kernel shared by the iterations of
// CCalcFitCylinderOld (its .cpp files only).

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// What one evaluation gives.
struct Evaluation {
    double sum = 0.0;   // squared residual lengths of the used points
    int used = 0;
};

// Residuals q - s of the local points (3 per point) and, when jacobian is
// not null, the derivatives of s by p0, p1, α, β and, unless the radius is
// held, p4: column-major with leading dimension 3n. Points nearer the axis
// than 1e-4 x p4 keep zero rows.
// On more than one thread the points are evaluated in parallel (each writes
// only its own rows) and the squared lengths then summed on one thread in
// point order, so the result does not depend on the thread count.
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
    // Point i's rows; false for a point too near the axis (zero rows).
    const auto evaluate = [&](size_t i) {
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
    };
    Evaluation e;
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i)
            if (evaluate(i)) {
                for (int k = 0; k < 3; ++k)
                    e.sum += static_cast<double>(residuals[3 * i + k]) * residuals[3 * i + k];
                ++e.used;
            }
        return e;
    }
    const auto count = static_cast<std::ptrdiff_t>(n);
    int used = 0;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : used)
    for (std::ptrdiff_t i = 0; i < count; ++i)
        used += evaluate(static_cast<size_t>(i)) ? 1 : 0;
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
