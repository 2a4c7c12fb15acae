#pragma once
// The smallest enclosing sphere of a point set; for points in one plane the
// smallest enclosing circle in that plane.

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <immintrin.h>

namespace orvena::fitting {

// The smallest sphere enclosing a point set, exact up to rounding, in double
// arithmetic: move-to-front over the points with pivoting (the point farthest
// outside the current sphere is taken next). The support grows one point at
// a time; a point that is affinely dependent on the support (on its circle,
// in its plane) adds no condition and is not taken.
class EnclosingSphere {
public:
    using Point = std::array<double, 3>;

    // The points' coordinates, each column of one coordinate (float, as a
    // cloud holds them; the arithmetic is in double, where they are exact).
    EnclosingSphere(std::vector<float> x, std::vector<float> y, std::vector<float> z)
        : xs(std::move(x)),
          ys(std::move(y)),
          zs(std::move(z)),
          next(xs.size() + 1),
          previous(xs.size() + 1),
          moved(xs.size() + 1, 0),
          last(xs.size())
    {
        if (xs.empty())
            return;
        // A ring through the points in their order, closed by the end mark.
        for (size_t i = 0; i <= last; ++i) {
            next[i] = i == last ? 0 : i + 1;
            previous[i] = i == 0 ? last : i - 1;
        }
        double extent = 0.0;
        const Point first = PointAt(0);
        for (size_t i = 0; i < last; ++i)
            extent = std::max(extent, Dist2(PointAt(i), first));
        tiny = 1e-28 * extent;
        Pivot();
    }

    const Point& Centre() const { return current; }
    double RadiusSquared() const { return currentR2; }

private:
    // A place in the move-to-front order: a point's index, or `last` for the
    // end. The points stay where they are; the order is the ring of `next`
    // and `previous`.
    using Iterator = size_t;
    Iterator Begin() const { return next[last]; }

    static double Dist2(const Point& a, const Point& b)
    {
        const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
        return x * x + y * y + z * z;
    }

    Point PointAt(size_t i) const { return {xs[i], ys[i], zs[i]}; }
    double Excess(size_t i) const { return Dist2(PointAt(i), current) - currentR2; }

    bool Push(const Point& p)
    {
        const size_t m = size;
        if (m == 0) {
            origin = p;
            centre[0] = p;
            radius2[0] = 0.0;
        } else {
            Point& v = direction[m];
            for (size_t j = 0; j < 3; ++j)
                v[j] = p[j] - origin[j];
            double a[4] = {0, 0, 0, 0};
            for (size_t i = 1; i < m; ++i) {
                const Point& w = direction[i];
                a[i] = 2.0 / z[i] * (w[0] * v[0] + w[1] * v[1] + w[2] * v[2]);
            }
            for (size_t i = 1; i < m; ++i)
                for (size_t j = 0; j < 3; ++j)
                    v[j] -= a[i] * direction[i][j];
            z[m] = 2.0 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (z[m] < 1e-14 * currentR2 || z[m] <= tiny)
                return false;
            const double e = Dist2(p, centre[m - 1]) - radius2[m - 1];
            const double f = e / z[m];
            for (size_t j = 0; j < 3; ++j)
                centre[m][j] = centre[m - 1][j] + f * v[j];
            radius2[m] = radius2[m - 1] + e * f / 2.0;
        }
        current = centre[m];
        currentR2 = radius2[m];
        ++size;
        return true;
    }

    // The first of the points not yet moved to the front, from `from` on,
    // lying farther outside than `worst`: the points never moved follow the
    // moved ones in their own order, so from the first of them on the order
    // is theirs. One thread, eight points a step: each of eight lanes keeps
    // the first of its largest excesses, the lanes are joined by excess and
    // then by place. A lane's excess grows rarely, so the step tests whether
    // any of its points lies farther out than its lane's best and only then
    // looks at them one by one (a moved point is passed by there). Each
    // excess is formed as Excess forms it (four doubles at once where the
    // processor has AVX2, else two).
    void FarthestUnmoved(Iterator from, double& worst, Iterator& pivot) const
    {
        Lanes lanes;
        for (size_t lane = 0; lane < kLanes; ++lane) {
            lanes.best[lane] = worst;
            lanes.at[lane] = last;
        }
        const size_t stepped = from + (last - from) / kLanes * kLanes;
        if (HasAvx2())
            StepAvx2(from, stepped, lanes);
        else
            StepSse2(from, stepped, lanes);
        for (size_t i = stepped; i < last; ++i)
            Take(i, (i - from) % kLanes, Excess(i), lanes);
        for (size_t lane = 0; lane < kLanes; ++lane)
            if (lanes.at[lane] != last &&
                (lanes.best[lane] > worst || (lanes.best[lane] == worst && lanes.at[lane] < pivot))) {
                worst = lanes.best[lane];
                pivot = lanes.at[lane];
            }
    }

    static constexpr size_t kLanes = 8;
    struct Lanes {
        alignas(32) double best[kLanes];
        Iterator at[kLanes];
    };
    void Take(size_t i, size_t lane, double e, Lanes& lanes) const
    {
        if (moved[i] == 0 && e > lanes.best[lane]) {
            lanes.best[lane] = e;
            lanes.at[lane] = i;
        }
    }
    static bool HasAvx2()
    {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }
    void StepSse2(size_t from, size_t stepped, Lanes& lanes) const
    {
        const __m128d cx = _mm_set1_pd(current[0]), cy = _mm_set1_pd(current[1]), cz = _mm_set1_pd(current[2]);
        const __m128d r2 = _mm_set1_pd(currentR2);
        auto excess = [&](__m128 a, __m128 b, __m128 c) {
            const __m128d dx = _mm_sub_pd(_mm_cvtps_pd(a), cx);
            const __m128d dy = _mm_sub_pd(_mm_cvtps_pd(b), cy);
            const __m128d dz = _mm_sub_pd(_mm_cvtps_pd(c), cz);
            const __m128d d2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
            return _mm_sub_pd(d2, r2);
        };
        __m128d best[4];
        for (size_t k = 0; k < 4; ++k)
            best[k] = _mm_load_pd(&lanes.best[2 * k]);
        for (size_t i = from; i < stepped; i += kLanes) {
            __m128d e[4];
            int beyond = 0;
            for (size_t h = 0; h < 2; ++h) {
                const __m128 x = _mm_loadu_ps(&xs[i + 4 * h]), y = _mm_loadu_ps(&ys[i + 4 * h]),
                             z = _mm_loadu_ps(&zs[i + 4 * h]);
                e[2 * h] = excess(x, y, z);
                e[2 * h + 1] = excess(_mm_movehl_ps(x, x), _mm_movehl_ps(y, y), _mm_movehl_ps(z, z));
            }
            for (size_t k = 0; k < 4; ++k)
                beyond |= _mm_movemask_pd(_mm_cmpgt_pd(e[k], best[k])) << (2 * k);
            if (beyond == 0)
                continue;
            alignas(16) double v[kLanes];
            for (size_t k = 0; k < 4; ++k)
                _mm_store_pd(&v[2 * k], e[k]);
            for (size_t lane = 0; lane < kLanes; ++lane)
                Take(i + lane, lane, v[lane], lanes);
            for (size_t k = 0; k < 4; ++k)
                best[k] = _mm_load_pd(&lanes.best[2 * k]);
        }
    }
    __attribute__((target("avx2"))) void StepAvx2(size_t from, size_t stepped, Lanes& lanes) const
    {
        const __m256d cx = _mm256_set1_pd(current[0]), cy = _mm256_set1_pd(current[1]), cz = _mm256_set1_pd(current[2]);
        const __m256d r2 = _mm256_set1_pd(currentR2);
        auto excess = [&](__m128 a, __m128 b, __m128 c) __attribute__((target("avx2")))
        {
            const __m256d dx = _mm256_sub_pd(_mm256_cvtps_pd(a), cx);
            const __m256d dy = _mm256_sub_pd(_mm256_cvtps_pd(b), cy);
            const __m256d dz = _mm256_sub_pd(_mm256_cvtps_pd(c), cz);
            const __m256d d2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                             _mm256_mul_pd(dz, dz));
            return _mm256_sub_pd(d2, r2);
        };
        __m256d low = _mm256_load_pd(&lanes.best[0]), high = _mm256_load_pd(&lanes.best[4]);
        for (size_t i = from; i < stepped; i += kLanes) {
            const __m256 x = _mm256_loadu_ps(&xs[i]), y = _mm256_loadu_ps(&ys[i]), z = _mm256_loadu_ps(&zs[i]);
            const __m256d e0 = excess(_mm256_castps256_ps128(x), _mm256_castps256_ps128(y), _mm256_castps256_ps128(z));
            const __m256d e1 = excess(_mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1),
                                      _mm256_extractf128_ps(z, 1));
            const int beyond = _mm256_movemask_pd(_mm256_cmp_pd(e0, low, _CMP_GT_OQ)) |
                               (_mm256_movemask_pd(_mm256_cmp_pd(e1, high, _CMP_GT_OQ)) << 4);
            if (beyond == 0)
                continue;
            alignas(32) double v[kLanes];
            _mm256_store_pd(&v[0], e0);
            _mm256_store_pd(&v[4], e1);
            for (size_t lane = 0; lane < kLanes; ++lane)
                Take(i + lane, lane, v[lane], lanes);
            low = _mm256_load_pd(&lanes.best[0]);
            high = _mm256_load_pd(&lanes.best[4]);
        }
    }
    void MoveToFront(Iterator j)
    {
        moved[j] = 1;
        if (supportEnd == j)
            supportEnd = next[j];
        next[previous[j]] = next[j];
        previous[next[j]] = previous[j];
        next[j] = next[last];
        previous[j] = last;
        previous[next[last]] = j;
        next[last] = j;
    }

    // The smallest sphere of the points before `end` with the support on it.
    void Solve(Iterator end)
    {
        supportEnd = Begin();
        if (size == 4)
            return;
        for (Iterator k = Begin(); k != end;) {
            const Iterator j = k;
            k = next[k];
            if (Excess(j) > 0.0 && Push(PointAt(j))) {
                Solve(j);
                --size;
                MoveToFront(j);
            }
        }
    }

    void Pivot()
    {
        Iterator t = next[Begin()];
        Solve(t);
        double oldR2 = -1.0, worst = 0.0;
        do {
            worst = 0.0;
            Iterator pivot = last;
            Iterator k = t;
            for (; k != last && moved[k] != 0; k = next[k]) {
                const double e = Excess(k);
                if (e > worst) {
                    worst = e;
                    pivot = k;
                }
            }
            if (k != last)
                FarthestUnmoved(k, worst, pivot);
            if (worst > 0.0) {
                t = supportEnd;
                if (t == pivot)
                    t = next[t];
                oldR2 = currentR2;
                if (Push(PointAt(pivot))) {
                    Solve(supportEnd);
                    --size;
                }
                MoveToFront(pivot);
            }
        } while (worst > 0.0 && currentR2 > oldR2);
    }

    std::vector<float> xs, ys, zs;
    std::vector<size_t> next, previous;
    // 1 for a point once moved to the front.
    std::vector<uint8_t> moved;
    size_t last = 0;
    Iterator supportEnd = 0;
    size_t size = 0;
    double tiny = 0.0;
    Point origin{}, current{};
    // Below zero: before the first point every point lies outside.
    double currentR2 = -1.0;
    std::array<Point, 4> centre{}, direction{};
    std::array<double, 4> radius2{}, z{};
};

}   // namespace orvena::fitting
